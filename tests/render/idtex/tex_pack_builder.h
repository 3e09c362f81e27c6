// Synthetic console texture packs: a 16-byte header, the 48-byte picture headers, then each
// picture's pixels and palette, in the layout the runtime's pack reader checks.
#pragma once

#include <cstdint>
#include <vector>

#include "dwr/files/dwr_stream.h"

namespace texpack {

struct Picture {
  uint16_t width, height, depth;  // depth code: 8, 9, 10, other
  uint16_t flags = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette;  // empty: none
};

// The console storage mode of a depth code (which sizes the runtime checks).
inline uint32_t Psm(uint16_t depth) { return depth == 8 ? 20 : depth == 9 ? 19 : depth == 10 ? 2 : 0; }

inline std::vector<uint8_t> Build(const std::vector<Picture>& pictures) {
  const uint32_t table = 16;
  std::vector<uint8_t> out(table + 48 * pictures.size(), 0);
  DwrStoreLE32(out.data() + 4, static_cast<uint32_t>(pictures.size()));
  DwrStoreLE32(out.data() + 8, table);
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Picture& p = pictures[i];
    const uint32_t pixelAt = static_cast<uint32_t>(out.size());
    out.insert(out.end(), p.pixels.begin(), p.pixels.end());
    while (out.size() % 16) out.push_back(0);
    const uint32_t paletteAt = p.palette.empty() ? 0 : static_cast<uint32_t>(out.size());
    out.insert(out.end(), p.palette.begin(), p.palette.end());
    uint8_t* h = out.data() + table + 48 * i;
    DwrStoreLE16(h + 0, p.width);
    DwrStoreLE16(h + 2, p.height);
    DwrStoreLE16(h + 4, p.depth);
    DwrStoreLE16(h + 6, p.flags);
    DwrStoreLE32(h + 32, pixelAt);
    DwrStoreLE32(h + 36, paletteAt);
    DwrStoreLE32(h + 40, Psm(p.depth) << 20);
  }
  return out;
}

// Console colours (red in the low byte) as little-endian words.
inline std::vector<uint8_t> Words(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i) DwrStoreLE32(out.data() + 4 * i, words[i]);
  return out;
}

// A block of form 11 holding the packs under the set ids, and with `anims` one animation record per
// set (its flip-book frame count at byte 8).
inline std::vector<uint8_t> Block11(const std::vector<std::pair<uint8_t, std::vector<uint8_t>>>& sets,
                                    const std::vector<uint16_t>& anims = {}) {
  const uint32_t n = static_cast<uint32_t>(sets.size());
  const uint32_t list = 32, packs = list + 4 + 8 * n, records = packs + 4 * (n + 1);
  std::vector<uint8_t> out(records + (anims.empty() ? 0 : 4 * (n + 1)), 0);
  DwrStoreLE32(out.data(), 11);
  DwrStoreLE32(out.data() + 4, list);
  DwrStoreLE32(out.data() + 24, packs);
  if (!anims.empty()) DwrStoreLE32(out.data() + 28, records);
  DwrStoreLE32(out.data() + list, n);
  for (uint32_t i = 0; i < n; ++i) {
    out[list + 4 + 8 * i] = sets[i].first;
    while (out.size() % 16) out.push_back(0);
    DwrStoreLE32(out.data() + packs + 4 * (i + 1), static_cast<uint32_t>(out.size() - packs));
    out.insert(out.end(), sets[i].second.begin(), sets[i].second.end());
  }
  for (uint32_t i = 0; i < n && i < anims.size(); ++i) {
    DwrStoreLE32(out.data() + records + 4 * (i + 1), static_cast<uint32_t>(out.size() - records));
    std::vector<uint8_t> record(12, 0);
    DwrStoreLE16(record.data() + 8, anims[i]);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

}  // namespace texpack
