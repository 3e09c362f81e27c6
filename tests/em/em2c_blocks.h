// The room blocks of the type 0x2C tests, free of the test framework (the fuzz target builds its
// seeds on them): planes of the main collision system and the room's marker points.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "enemy/enemy_packs.h"
#include "prog/enemy/family/path/emi_block.h"

namespace em2c_test {

using enemy_test::Bytes;

// A plane of the main collision system: four corners, its face normal by their winding.
struct Plane {
  Vec4 corners[4];
};
// A floor at height y (its face up) and a ceiling at height y (its face down), both over the square of
// half size h. The line tests meet a face only from the side it faces.
inline Plane Floor(float y, float h = 20000.0f) {
  return {{{-h, y, -h, 1}, {h, y, -h, 1}, {h, y, h, 1}, {-h, y, h, 1}}};
}
inline Plane Ceiling(float y, float h = 20000.0f) {
  return {{{-h, y, -h, 1}, {-h, y, h, 1}, {h, y, h, 1}, {h, y, -h, 1}}};
}

// Marker point bytes of the room's "EMI" block.
struct Marker {
  float x, z;
  uint8_t kind;
};
inline Bytes EmiBlock(const std::vector<Marker>& points) {
  Bytes b(EMI_HEADER_SIZE + EMI_POINT_SIZE * points.size(), 0);
  const uint32_t n = static_cast<uint32_t>(points.size());
  std::memcpy(b.data(), &n, 4);
  for (size_t i = 0; i < points.size(); ++i) {
    uint8_t* p = b.data() + EMI_HEADER_SIZE + EMI_POINT_SIZE * i;
    const float xyzw[4] = {points[i].x, 0.0f, points[i].z, 1.0f};
    std::memcpy(p, xyzw, 16);
    p[20] = points[i].kind;
  }
  return b;
}

}  // namespace em2c_test
