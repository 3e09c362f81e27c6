// Least bodies of the effects, lights and screen filters, until they are built.
#include "prog/runtime/services/svc_effect.h"

#include "prog/runtime/memory/vecmath.h"

void FilterPipelineInit() {}
void ScreenFilterSetRelease() {}

void FilterPipelineRun() {}
EffAfterimageRequest g_EffAfterimage = {0, 1.0f, 1.0f};
int32_t g_EffAfterimage2 = 0;
uint32_t g_FadeAlpha = 255;

// The game state machine, the title and the bonus modes.
void EffAreaSet(const uint8_t*) {}
void EffAreaSpawnGroup(int, uint32_t, uint32_t, int, int, int) {}
void ScreenFilterReset() {}
void PostProcessReset() {}
void ScreenFilterControlsSet(int, int) {}
void ScreenFilterShutdown() {}

// The water query and the screen filter the camera uses: no water, no filter yet.
#include "prog/world/world_services.h"
bool EffWaterHeight(const Vec4*, float*) { return false; }
// The room objects' ripple on the water: no water yet.
#include "prog/object/common/obj_calls.h"
void EffWaterRipple(const Vec4*, float) {}
void FilterType2Set(int, float, int, int) {}

// The screen filters of the room's look.
#include "prog/effect/pending.h"
int FogFilterEnabled() { return 0; }
void FogFilterPass() {}
int FreezeEnabled() { return 0; }
void FreezePass() {}

// The area effects and the water surfaces (prog/effect/pending.h).
void EffAreaUpdate() {}
int EffWaterInstanceStart(EffInstance*, const uint8_t*) { return 1; }
void EffWaterInstanceMove(EffInstance*) {}
void EffWaterInstanceKill(EffInstance*) {}
int EffAreaSheltered(const Vec4*) { return 0; }
int EffAreaGroupContains(const Vec4*, uint32_t) { return 0; }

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

// What the player and the characters call: no weather yet.
int EffWeatherExposed(const Vec4*) { return 0; }
