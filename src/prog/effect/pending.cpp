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
void LightManagerInit(const uint8_t*) {}
void LightManagerInstall(const uint8_t*, const uint8_t*, const uint8_t*, uint32_t) {}
void LightSetEnv(int, int) {}
void LightEnvFinish() {}
void LightUpdate() {}
void ScreenFilterReset() {}
void PostProcessReset() {}
void ScreenFilterControlsSet(int, int) {}
void ScreenFilterShutdown() {}

// The screen filter the camera uses: no filter yet.
#include "prog/world/world_services.h"
void FilterType2Set(int, float, int, int) {}

// The screen filters of the room's look.
#include "prog/effect/pending.h"
int FogFilterEnabled() { return 0; }
void FogFilterPass() {}
int FreezeEnabled() { return 0; }
void FreezePass() {}

// The light manager's effect lights and the screen filters' requests (prog/effect/pending.h).
uint32_t LightCollect(const void**, uint32_t, uint32_t) { return 0; }
void FilterGlareSet(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, float, float, float, float) {}
void FilterColorSet(int32_t, float, float, float, uint8_t, int8_t) {}
void ParticleFieldStart(uint32_t, uint8_t, uint8_t, uint8_t, uint8_t, float, uint8_t, const Vec4*, const Vec4*, float,
                        uint8_t) {}

// The player's position.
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
