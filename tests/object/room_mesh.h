// The room-object tests' room: a floor at y 0 and a wall at x 3000 facing -x, both reaching 20000
// either way, as one collision mesh for both collision systems (also read by the room-object fuzz
// target, which has no test framework).
#pragma once

#include <cstdint>
#include <vector>

#include "world/world_fixtures.h"

namespace objtest {

// The floor and wall mesh; the floor's triangles carry the attribute word.
inline std::vector<uint8_t> RoomMesh(uint32_t floorAttributes = 0) {
  constexpr float R = 20000.0f, W = 3000.0f, H = 5000.0f;
  worldtest::MeshShape s;
  s.vertices = {{-R, 0, -R, 1}, {-R, 0, R, 1}, {R, 0, R, 1}, {R, 0, -R, 1},
                {W, 0, -R, 1},  {W, 0, R, 1},  {W, H, R, 1}, {W, H, -R, 1}};
  s.triangles = {{{0, 1, 2}, floorAttributes}, {{0, 2, 3}, floorAttributes}, {{4, 5, 6}}, {{4, 6, 7}}};
  s.leaves = {{-R, -R, 2 * R, 2 * R, {{0, 1}, {}, {2, 3}}}};
  return worldtest::HitMesh(s);
}

}  // namespace objtest
