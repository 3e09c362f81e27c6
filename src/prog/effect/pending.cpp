// Least bodies of the area effects and the water surfaces, until they are built.
#include "prog/runtime/services/svc_effect.h"

#include "prog/runtime/memory/vecmath.h"

// The game state machine, the title and the bonus modes.
void EffAreaSet(const uint8_t*) {}
void EffAreaSpawnGroup(int, uint32_t, uint32_t, int, int, int) {}

// The event player's light and filter tracks: nothing is driven yet.
void LightTrackApply(const uint8_t*, float) {}
void FilterTrackApply(const uint8_t*, float) {}

// The water query the camera uses: no water.
#include "prog/world/world_services.h"
bool EffWaterHeight(const Vec4*, float*) { return false; }

// The area effects and the water surfaces (prog/effect/pending.h).
#include "prog/effect/pending.h"
void EffAreaUpdate() {}
int EffWaterInstanceStart(EffInstance*, const uint8_t*) { return 1; }
void EffWaterInstanceMove(EffInstance*) {}
void EffWaterInstanceKill(EffInstance*) {}
int EffAreaSheltered(const Vec4*) { return 0; }
int EffAreaGroupContains(const Vec4*, uint32_t) { return 0; }

// What the player and the characters call: no weather yet, no tracer particle (the room objects' turret).
int EffWeatherExposed(const Vec4*) { return 0; }
int EffTracerSpawn(int, int, const Vec4*, const Vec4*, float, int) { return 0; }

// The light manager's table lights for the sub-screens (prog/menu/menu_services.h, which this library
// cannot include), and the 2D sprite list's file pictures.
void Sprite2DLoadFile(int, const char*) {}
