/*
 * Finds one channel in a packed track block by walking over the channels before it, then samples
 * its keys at a frame.
 */
#include "prog/effect/data/eff_track.h"

#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "prog/world/view/camera_view.h"

namespace {

float F32At(const uint8_t* p) {
  const uint32_t v = DwrLoadLE32(p);
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}

}  // namespace

bool EffTrackSample(const uint8_t* block, uint32_t length, uint32_t channel, float frame, float* out) {
  if (!block || length < 4 || channel >= DwrLoadLE32(block)) return false;
  uint32_t at = 4;
  for (uint32_t n = 0;; ++n) {
    if (length - at < 4) return false;
    const int32_t count = static_cast<int32_t>(DwrLoadLE32(block + at));
    // A negative key count is taken as no keys, so the walk steps over its 4-byte header; three
    // keys take 4 + 48 = 52 bytes. The 64-bit sum cannot wrap, and the check below keeps at within
    // length.
    const uint64_t bytes = 4 + uint64_t{count > 0 ? static_cast<uint32_t>(count) : 0u} * EFF_TRACK_KEY_SIZE;
    if (bytes > length - at) return false;
    if (n == channel) {
      if (count <= 0) return false;
      const uint8_t* keys = block + at + 4;
      const float first = F32At(keys), last = F32At(keys + (count - 1) * EFF_TRACK_KEY_SIZE);
      if (frame < first || frame > last) return false;
      *out = MathTableLerpBlock(block + at, static_cast<uint32_t>(bytes), frame);
      return true;
    }
    at += static_cast<uint32_t>(bytes);
  }
}
