/*
 * Answers position queries from a stored override point while one is set, otherwise from the live
 * placement, whose yaw is read and dropped.
 */
#include "prog/effect/player/eff_player.h"

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/vecmath.h"

namespace {
bool g_pointSet = false;
Vec4 g_point{};
}  // namespace

void PlPositionSet(const Vec4* point) {
  g_pointSet = point != nullptr;
  if (point) g_point = *point;
}

int PlPositionGet(Vec4* out) {
  if (g_pointSet) {
    *out = g_point;
    return 1;
  }
  float position[4] = {};
  float yaw = 0.0f;
  // On this failure out is left unwritten.
  if (!PlayerPlacementGet(position, &yaw)) return 0;
  *out = Vec4{position[0], position[1], position[2], position[3]};
  return 1;
}
