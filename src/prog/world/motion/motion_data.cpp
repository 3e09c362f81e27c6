/*
 * Turns raw motion and frame-table bytes into checked views and samples their tracks at a given
 * time. MotionDataBind measures every track once with MotTrackSize and fills its output only when
 * all of them fit. The accessors and MotEvalTrack then read without further length checks, so they
 * depend on that bind. MotEvalTrack runs EvalChannel for x, y and z in turn, each call returning
 * the size that leads to the next channel. The caller's key-index caches are the only state
 * carried between evaluations.
 */
#include "prog/world/motion/motion_data.h"

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/world/maths/game_math.h"

namespace {

// Integer key fields count ten-thousandths: an s16 of 15708 reads as 1.5708, and an s8 spans only
// -0.0128 to 0.0127.
constexpr float kKeyUnit = 0.0001f;
constexpr uint32_t kFrameTableHeader = 4;
constexpr uint32_t kFrameTableEntry = 4;

// Key sizes by kind; -1 where no reader exists.
constexpr int8_t kKeySize[16] = {12, 8, 6, -1, 10, 6, 4, -1, 9, 5, 3, -1, -1, -1, -1, 4};

float S16(const uint8_t* p) { return static_cast<int16_t>(DwrLoadLE16(p)) * kKeyUnit; }
float S8(const uint8_t* p) { return static_cast<int8_t>(p[0]) * kKeyUnit; }

struct Key {
  float value, in, out;
};

// In kinds 0 to 10 the low two bits choose the tangent format (float, s16, s8) and the next two
// the value format, so kind 6 is an s16 value with s8 tangents. Kind 15 is a lone float with zero
// tangents.
Key ReadKey(const uint8_t* p, uint8_t kind) {
  switch (kind) {
    case 0: return {RoomBlockLoadF32(p), RoomBlockLoadF32(p + 4), RoomBlockLoadF32(p + 8)};
    case 1: return {RoomBlockLoadF32(p), S16(p + 4), S16(p + 6)};
    case 2: return {RoomBlockLoadF32(p), S8(p + 4), S8(p + 5)};
    case 4: return {S16(p), RoomBlockLoadF32(p + 2), RoomBlockLoadF32(p + 6)};
    case 5: return {S16(p), S16(p + 2), S16(p + 4)};
    case 6: return {S16(p), S8(p + 2), S8(p + 3)};
    case 8: return {S8(p), RoomBlockLoadF32(p + 1), RoomBlockLoadF32(p + 5)};
    case 9: return {S8(p), S16(p + 1), S16(p + 3)};
    case 10: return {S8(p), S8(p + 1), S8(p + 2)};
    case 15: return {RoomBlockLoadF32(p), 0.0f, 0.0f};
    default: return {0.0f, 0.0f, 0.0f};
  }
}

uint32_t Align4(uint32_t n) { return (n + 3u) & ~3u; }

// Evaluates one channel at time t; returns the byte size of the channel.
uint32_t EvalChannel(const uint8_t* p, uint8_t kind, float t, float end, uint32_t flags, bool linear, float* out,
                     uint16_t* cache) {
  const uint32_t c = DwrLoadLE16(p);
  const uint32_t size = static_cast<uint32_t>(kKeySize[kind]);
  const uint8_t* times = p + 2;
  const uint8_t* keys = times + 2 * c;
  const uint32_t bytes = 2 + 2 * c + size * c;
  // An empty channel still takes its 2 count bytes, and returning them keeps the next channel in
  // step.
  if (c == 0) return bytes;
  auto time = [&](uint32_t k) { return static_cast<float>(DwrLoadLE16(times + 2 * k)); };
  auto key = [&](uint32_t k) { return ReadKey(keys + size * k, kind); };
  const bool useCache = !(flags & MOT_EVAL_NO_CACHE);

  // Only one length is taken off: with end 30, a looping t of 32 becomes 2. The hint then points
  // near the end of the keys, so the search restarts at key 0.
  if (end <= t) {
    if ((flags & MOT_EVAL_LOOP) && !(flags & MOT_EVAL_NO_WRAP)) {
      t -= end;
      if (useCache) *cache = 0;
    } else {
      *out = key(c - 1).value;
      return bytes;
    }
  }

  uint32_t k = useCache ? *cache : 0;
  // A hint left by a channel with more keys may lie past this one's last key.
  if (k >= c) k = 0;
  // At most c keys are visited, which ends the search when no pair brackets t. With keys at 10 and
  // 20 and t = 5 it looks at 0, then 1, gives up, and key 0 holds.
  for (uint32_t step = 0; step < c; ++step) {
    const float tk = time(k);
    if (tk == t) {
      *out = key(k).value;
      if (useCache) *cache = static_cast<uint16_t>(k);
      return bytes;
    }
    if (tk < t) {
      // After the last key n goes round to 0. With ascending times that earlier time fails the t <
      // tn test, so nothing blends across the loop point.
      const uint32_t n = k + 1 < c ? k + 1 : 0;
      const float tn = time(n);
      if (t < tn) {
        const Key a = key(k), b = key(n);
        const float u = (t - tk) / (tn - tk);
        if (linear) {
          *out = (1.0f - u) * a.value + u * b.value;
        } else {
          const float values[2] = {a.value, b.value};
          const float tangents[2] = {a.out, b.in};
          *out = MathHermite(values, tangents, u);
        }
        if (useCache) *cache = static_cast<uint16_t>(k);
        return bytes;
      }
    }
    if (flags & MOT_EVAL_SEARCH_BACK)
      k = k == 0 ? c - 1 : k - 1;
    else if (tk > t)
      k = k == 0 ? c - 1 : k - 1;
    else
      k = k + 1 < c ? k + 1 : 0;
  }
  // The keys do not bracket the time: the nearest end key holds.
  *out = key(t <= time(0) ? 0 : c - 1).value;
  return bytes;
}

}  // namespace

int MotKeySize(uint8_t kind) { return kind < 16 ? kKeySize[kind] : -1; }

int MotTrackSize(const uint8_t* track, uint32_t available, uint8_t kind) {
  const int size = MotKeySize(kind);
  if (size < 0 || !track) return -1;
  uint64_t at = 0;
  for (int channel = 0; channel < 3; ++channel) {
    if (at + 2 > available) return -1;
    const uint32_t c = DwrLoadLE16(track + at);
    at += 2 + uint64_t{c} * (2 + static_cast<uint32_t>(size));
    if (at > available) return -1;
  }
  return static_cast<int>(at);
}

int MotionDataBind(MotionData* out, const uint8_t* block, uint32_t length, const char* name) {
  *out = MotionData{};
  if (!block) return (RoomBlockRefuse(name, "no motion data"), 0);
  if (length < 3) return (RoomBlockRefuse(name, "%u bytes, shorter than a motion header", length), 0);
  const uint32_t n = block[2];
  // With n = 5 the descriptors and joints end at 18, Align4 gives 20 and the offsets start at 24.
  const uint32_t table = Align4(3 + 3 * n) + 4;
  if (!RoomBlockFits(length, table, n, 4))
    return (RoomBlockRefuse(name, "%u track offsets from offset %u do not fit in its %u bytes", n, table, length), 0);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t kind = block[3 + 2 * i + 1] >> 4;
    const uint32_t at = DwrLoadLE32(block + table + 4 * i);
    // The kind is checked first because EvalChannel casts its size to unsigned, where -1 would
    // become a huge stride.
    if (MotKeySize(kind) < 0)
      return (RoomBlockRefuse(name, "track %u uses key kind %u, which has no reader", i, kind), 0);
    if (at >= length || MotTrackSize(block + at, length - at, kind) < 0)
      return (RoomBlockRefuse(name, "track %u at offset %u does not fit in its %u bytes", i, at, length), 0);
  }
  // The view keeps pointing into block, which has to outlive it.
  out->base = block;
  out->length = length;
  out->frameWord = DwrLoadLE16(block);
  out->trackCount = static_cast<uint8_t>(n);
  out->offsetTable = table;
  return 1;
}

// None of these accessors checks track, which must be below trackCount.
uint8_t MotTrackTarget(const MotionData* data, uint32_t track) { return data->base[3 + 2 * track]; }
uint8_t MotTrackEncoding(const MotionData* data, uint32_t track) { return data->base[3 + 2 * track + 1]; }
uint8_t MotTrackJoint(const MotionData* data, uint32_t track) {
  return data->base[3 + 2 * data->trackCount + track];
}
const uint8_t* MotTrackAddress(const MotionData* data, uint32_t track) {
  return data->base + DwrLoadLE32(data->base + data->offsetTable + 4 * track);
}

int MotFrameTableBind(MotFrameTable* out, const uint8_t* block, uint32_t length, const char* name) {
  *out = MotFrameTable{};
  if (!block || length < kFrameTableHeader)
    return (RoomBlockRefuse(name, "%u bytes, shorter than a frame-table header", block ? length : 0), 0);
  const uint32_t m = DwrLoadLE16(block);
  if (!RoomBlockFits(length, kFrameTableHeader, m, kFrameTableEntry))
    return (RoomBlockRefuse(name, "%u frame entries do not fit in its %u bytes", m, length), 0);
  out->entries = block + kFrameTableHeader;
  out->count = static_cast<uint16_t>(m);
  out->flags = block[2];
  return 1;
}

void MotEvalTrack(const MotEvalState* state, float out[3], uint16_t caches[3], bool linear) {
  if (MotKeySize(state->kind) < 0 || !state->track) return;
  const uint8_t* p = state->track;
  for (int channel = 0; channel < 3; ++channel)
    p += EvalChannel(p, state->kind, state->time, state->end, state->flags, linear, &out[channel], &caches[channel]);
}
