// Least bodies of the effects, lights and screen filters, until they are built.
#include "prog/runtime/services/svc_effect.h"

#include "prog/runtime/memory/vecmath.h"

void LightManagerReset() {}
void FilterPipelineInit() {}
void ScreenFilterSetRelease() {}

void FilterPipelineRun() {}
void LightSelectForModel(void*) {}
EffAfterimageRequest g_EffAfterimage = {0, 1.0f, 1.0f};
int32_t g_EffAfterimage2 = 0;
uint32_t g_FadeAlpha = 255;
int LightVectorToWorld(const RoomLight*, const Vec4* vector, Vec4* out) {
  if (!out) return 0;
  *out = *vector;
  return 1;
}
const uint8_t* LightGetEnv() { return nullptr; }
int LightEnvClassByte(int) { return 0; }
const ShadowLight* LightShadowList(uint32_t* count) {
  *count = 0;
  return nullptr;
}

// The game state machine, the title and the bonus modes.
void EffAreaSet(const uint8_t*) {}
void EffAreaSpawnGroup(int, uint32_t, uint32_t, int, int, int) {}
void LightManagerInit(const uint8_t*) {}
void LightManagerInstall(const uint8_t*, const uint8_t*, const uint8_t*, uint32_t) {}
void LightSetEnv(int, int) {}
void LightEnvFinish() {}
void LightUpdate() {}
void ScreenFilterReset() {}
void PostProcessReset() {}
void ScreenFilterControlsSet(int, int) {}
void ScreenFilterShutdown() {}

// The water query and the screen filter the camera uses: no water, no filter yet.
#include "prog/world/world_services.h"
bool EffWaterHeight(const Vec4*, float*) { return false; }
void FilterType2Set(int, float, int, int) {}

// The screen filters of the room's look.
#include "prog/effect/pending.h"
int FogFilterEnabled() { return 0; }
void FogFilterPass() {}
int FreezeEnabled() { return 0; }
void FreezePass() {}

// The light manager's effect lights, the area effects and the water surfaces (prog/effect/pending.h).
uint32_t LightCollect(const void**, uint32_t, uint32_t) { return 0; }
void EffAreaUpdate() {}
int EffWaterInstanceStart(EffInstance*, const uint8_t*) { return 1; }
void EffWaterInstanceMove(EffInstance*) {}
void EffWaterInstanceKill(EffInstance*) {}
int EffAreaSheltered(const Vec4*) { return 0; }
int EffAreaGroupContains(const Vec4*, uint32_t) { return 0; }
