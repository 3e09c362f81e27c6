// Least bodies of the effects, lights and screen filters, until they are built.
#include "prog/runtime/services/svc_effect.h"

#include "prog/effect/pending.h"
#include "prog/runtime/memory/vecmath.h"

// The event player's light and filter tracks: nothing is driven yet.
void LightTrackApply(const uint8_t*, float) {}
void FilterTrackApply(const uint8_t*, float) {}

// The player's position as the effects read it: a position tests set, else the world's player unit.
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
namespace {
bool g_playerSet = false;
Vec4 g_player{};
}  // namespace
void PlPositionSet(const Vec4* point) {
  g_playerSet = point != nullptr;
  if (point) g_player = *point;
}
int PlPositionGet(Vec4* out) {
  if (g_playerSet) {
    *out = g_player;
    return 1;
  }
  if (!g_PlayerUnit || !UnitIsLive(g_PlayerUnit)) return 0;
  *out = g_PlayerUnit->position;
  return 1;
}

// The room objects' turret: no tracer particle yet.
int EffTracerSpawn(int, int, const Vec4*, const Vec4*, float, int) { return 0; }

// The player's water byte (the room's water check): nothing is set yet.
void EffPlayerInWater() {}
