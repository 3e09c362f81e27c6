// Least bodies of the effects, lights and screen filters, until they are built.
#include "prog/runtime/services/svc_effect.h"

#include "prog/runtime/memory/vecmath.h"

#include "prog/runtime/memory/work.h"

void FadeReset() {}
void FadeUpdate(int) {}
void PostProcessFrame() {}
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
EffAfterimageRequest g_EffAfterimage = {0, 1.0f, 1.0f};
int32_t g_EffAfterimage2 = 0;
uint32_t g_FadeAlpha = 255;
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

// What the light manager hands to the screen filters: kept as given.
#include "prog/effect/light/light_services.h"
LightFilterGiven g_LightFilterGiven;
void FogFilterSet(int enable, float nearZ, float farZ, int mode, uint32_t colour, float level) {
  LightFilterGiven& g = g_LightFilterGiven;
  g.fogEnable = enable, g.fogNear = nearZ, g.fogFar = farZ, g.fogMode = mode, g.fogColour = colour, g.fogLevel = level;
  ++g.fogCalls;
}
void FogFilterSetRange(int32_t a, int32_t b) {
  g_LightFilterGiven.fogRange[0] = a;
  g_LightFilterGiven.fogRange[1] = b;
}
void GlareSetEnabled(int on) { g_LightFilterGiven.glareOn = on; }
void GlareSetSecond(int on) { g_LightFilterGiven.glareSecond = on; }
void GlareSetLevel(int level) {
  if (level <= 2) g_LightFilterGiven.glareLevel = level;
}
void GlareSetColour(const uint8_t rgb[3]) {
  for (int i = 0; i < 3; ++i) g_LightFilterGiven.glareColour[i] = rgb[i];
}
