// Least bodies of the effects, lights and screen filters, until they are built.
#include "prog/runtime/services/svc_effect.h"

#include "prog/runtime/memory/vecmath.h"

#include "prog/runtime/memory/work.h"

void FadeReset() {}
void FadeUpdate(int) {}
void PostProcessFrame() {}
void LightManagerReset() {}
void EffectWorkReset() {}
void EffectTableReset() {}
void EffectCountersReset() {}
void FilterPipelineInit() {}
void EffectModelTexturesRelease() {}
void ScreenFilterSetRelease() {}

void SysSetDisplaySuspend(int on) {
  if (on)
    g_SystemWork->sysFlags |= 0x40000u;
  else
    g_SystemWork->sysFlags &= ~0x40000u;
}
void FadeSet(int, uint32_t, uint32_t, int, float, uint32_t) {}

void EffParticleDrawAll() {}
void EffDrawAll() {}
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
int EffShadowTextureReady() { return 0; }
int EffSpriteQuadAdd(const Vec4*, uint32_t, uint32_t, float) { return 0; }

// The game state machine, the title and the bonus modes.
void FadeStop(int) {}
uint32_t FadeSlotFlags(int) { return 0; }
void EffParticlePoolInit(uint32_t) {}
void EffInstanceTableInit(uint32_t) {}
void EffDataRegister(const uint8_t*, int, int) {}
void EffAreaSet(const uint8_t*) {}
void EffAreaSpawnGroup(int, uint32_t, uint32_t, int, int, int) {}
void EffFrame() {}
void LightManagerInit(const uint8_t*) {}
void LightManagerInstall(const uint8_t*, const uint8_t*, const uint8_t*, uint32_t) {}
void LightSetEnv(int, int) {}
void LightEnvFinish() {}
void LightUpdate() {}
void ScreenFilterReset() {}
void PostProcessReset() {}
void ScreenFilterControlsSet(int, int) {}
void ScreenFilterShutdown() {}
void Sprite2DLoadTpl(const void*) {}
void Sprite2DDraw(int, int) {}
void SysSetDisplayMode(int, int) {}
void SysDbgPrint(int, int, int, int, const char*, ...) {}

// The sound system's footsteps.
int EffFootWaterTest(int, const Vec4*) { return 0; }
void EffFootprintSpawn(int, int, const Vec4*) {}

// The water query and the screen filter the camera uses: no water, no filter yet.
#include "prog/world/world_services.h"
bool EffWaterHeight(const Vec4*, float*) { return false; }
void FilterType2Set(int, float, int, int) {}

// What the world core's helpers start.
void EffSpawn(ModelObject*, int, const Vec4*, const Vec4*, int, int, uint32_t, uint32_t, const void*, const void*) {}
uint32_t EffIdAlloc() { return 0; }
void EffKill(uint32_t, uint32_t, const void*) {}

// The light manager's table lights and groups, and the 2D sprite list's quads, for the sub-screens.
// (declared in prog/menu/menu_services.h, which this library cannot include)
void* LightAddFromTable(const void*, int, int, uint32_t) { return nullptr; }
void LightNodeRelease(void*) {}
void LightGroupDisable(int) {}
int Sprite2DQuad(int, float, float, float, float, float) { return 0; }
void Sprite2DLoadFile(int, const char*) {}
