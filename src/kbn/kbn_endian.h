// Little-endian loads and stores: the one implementation every multi-byte field of a stored format goes
// through (the platform layer and the game reach it as DwrLoadLE* / DwrStoreLE*, dwr/files/dwr_stream.h).
#pragma once

#include <cstdint>

inline uint16_t KbnLoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

inline uint32_t KbnLoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t KbnLoadU64(const uint8_t* p) {
  return static_cast<uint64_t>(KbnLoadU32(p)) | (static_cast<uint64_t>(KbnLoadU32(p + 4)) << 32);
}

inline void KbnStoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void KbnStoreU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

inline void KbnStoreU64(uint8_t* p, uint64_t v) {
  KbnStoreU32(p, static_cast<uint32_t>(v));
  KbnStoreU32(p + 4, static_cast<uint32_t>(v >> 32));
}
