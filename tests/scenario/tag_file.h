// Tagged-block files built by code (room data, module data), free of the test framework so that the
// fuzz targets can write them as seeds.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace scenario_test {

using Bytes = std::vector<uint8_t>;

inline void PutLE16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutLE32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutF32(Bytes& b, size_t at, float f) {
  uint32_t v;
  std::memcpy(&v, &f, sizeof v);
  PutLE32(b, at, v);
}
inline std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }

struct Block {
  std::string tag;  // three letters (a fourth character, when given, is the fourth tag byte)
  Bytes bytes;
};

// count, three zero words, the offsets, the tags, then the blocks in order.
inline Bytes TagFile(const std::vector<Block>& blocks) {
  const uint32_t n = static_cast<uint32_t>(blocks.size());
  Bytes file(16 + 8 * n, 0);
  PutLE32(file, 0, n);
  for (uint32_t j = 0; j < n; ++j) {
    PutLE32(file, 16 + 4 * j, static_cast<uint32_t>(file.size()));
    for (size_t c = 0; c < 4; ++c) file[16 + 4 * n + 4 * j + c] = c < blocks[j].tag.size() ? blocks[j].tag[c] : 0;
    file.insert(file.end(), blocks[j].bytes.begin(), blocks[j].bytes.end());
  }
  return file;
}

}  // namespace scenario_test
