/*
 * Adapts the services of the room, player, effect and collision code to the plain float-array
 * signatures of the SndNeighbours table. Most wrappers widen three floats into a Vec4 point and
 * forward the call, while services whose signatures already fit go into kDefaults directly.
 * SndNeighboursGet hands out the one mutable table by reference, so a replaced entry stays in
 * force for later callers until SndNeighboursReset copies the defaults back.
 */
#include "prog/sound/work/snd_neighbours.h"

#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/services/svc_effect.h"
#include "prog/runtime/services/svc_enemy.h"
#include "prog/runtime/services/svc_scenario.h"
#include "prog/runtime/services/svc_world.h"
#include "prog/world/collision/hit_system.h"

namespace {

// The attribute bits of the walls that stop a sound's line of sight.
constexpr uint32_t kEnemyWallAttributes = 0x404000u;

Vec4 ToVec(const float p[3]) {
  Vec4 v{};
  v.x = p[0];
  v.y = p[1];
  v.z = p[2];
  v.w = 1.0f;
  return v;
}

const uint8_t* RoomBlockOfRoomData(const char* tag, uint32_t* length) {
  // Zeroed before the null checks, so a caller that gets null because there is no room data also
  // reads length 0.
  if (length) *length = 0;
  if (!g_SystemWork || !g_SystemWork->roomData) return nullptr;
  return GetDataExt(g_SystemWork->roomData, tag, 0, length);
}

bool PlayerPosition(float out[3]) {
  float p[4];
  float yaw = 0.0f;
  // Without a player the function leaves here and out keeps its old contents.
  if (!PlayerPlacementGet(p, &yaw)) return false;
  out[0] = p[0];
  out[1] = p[1];
  out[2] = p[2];
  return true;
}

const FseEntry* FseFind(uint8_t kind, const float position[3], uint8_t mask) {
  const Vec4 v = ToVec(position);
  return RoomFseFind(kind, &v, mask);
}

bool AreaContains(const FseEntry* area, const float position[3]) {
  Vec4 v = ToVec(position);
  // Only the local copy is raised: a position at y 100 is tested at y 400.
  v.y += 300.0f;
  return area && AreaShapeContains(area->shape, &v) != 0;
}

bool LineBlocked(const float from[3], const float to[3]) {
  const Vec4 a = ToVec(from), b = ToVec(to);
  Vec4 point{}, normal{};
  return HitCheckLine(&HitSysEat, &a, &b, &point, &normal, 0, kEnemyWallAttributes) != 0;
}

int FootWater(int foot, const float position[3]) {
  const Vec4 v = ToVec(position);
  return EffFootInWater(foot, &v);
}

void Footprint(int foot, int kind, const float position[3]) {
  const Vec4 v = ToVec(position);
  EffFootstepSpawn(foot, kind, &v);
}

constexpr SndNeighbours kDefaults = {RoomFindState, RoomBlockOfRoomData, PlayerPosition, PartnerExists, FseFind,
                                     AreaContains,  LineBlocked,   FootWater,           Footprint,      SndEmitterUpdate};

SndNeighbours g_neighbours = kDefaults;

}  // namespace

SndNeighbours& SndNeighboursGet() { return g_neighbours; }
void SndNeighboursReset() { g_neighbours = kDefaults; }
