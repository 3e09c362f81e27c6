// What the runtime calls of the effects, lights and screen filters. Defined in prog/effect.
#pragma once

#include <cstdint>

void FadeReset();
void FadeUpdate(int pass);
void PostProcessFrame();
void LightManagerReset();
void EffectWorkReset();
void EffectTableReset();
void EffectCountersReset();
void FilterPipelineInit();
void EffectModelTexturesRelease();
void ScreenFilterSetRelease();
void SysSetDisplaySuspend(int on);

// Starts a fade of slot 0 to 3 between two colours (R, G, B, A bytes, A in the top byte); the float is
// not read. Mode bit 0x80000000 switches the slot off when it ends.
void FadeSet(int slot, uint32_t from, uint32_t to, int frames, float unused, uint32_t mode);

// What the frame draw, the model lights and the shadows use of the effects and the light manager.
struct Vec4;
struct RoomLight;
struct ShadowLight;
void EffParticleDrawAll();
void EffDrawAll();
void FilterPipelineRun();
// Fills the model's four light entries with the room lights chosen for it.
void LightSelectForModel(void* model);
// The afterimage an effect requested this frame (cleared by GameFrameDraw), the second request, and
// the global fade alpha (255 at start) that RenderTargetCompose uses.
struct EffAfterimageRequest {
  int32_t on;
  float alpha;
  float zoom;
};
extern EffAfterimageRequest g_EffAfterimage;
extern int32_t g_EffAfterimage2;
extern uint32_t g_FadeAlpha;
// A light's vector turned by the joint it is attached to (unchanged when it has none); 0 when out is
// null.
int LightVectorToWorld(const RoomLight* light, const Vec4* vector, Vec4* out);
// The current light environment header (ambient floor colours at offsets 0, 92 and 96), or null.
const uint8_t* LightGetEnv();
// The current light environment's byte for model light class 0 or 1 (the diffuse scale's choice).
int LightEnvClassByte(int lightClass);
// The light manager's list as the shadows read it.
const ShadowLight* LightShadowList(uint32_t* count);
// Whether the shadow texture (effect entry 19) is registered.
int EffShadowTextureReady();
// One flat quad in the current effect layer from the frame's sprite records (1 when a record was
// left, 0 when they are used up).
int EffSpriteQuadAdd(const Vec4 corners[4], uint32_t argb, uint32_t textureParam, float blend);

// ---- Used by the game state machine, the title and the bonus modes ------------------------------

void FadeStop(int slot);
// A fade slot's flags word; bit 0 is set while the slot runs.
uint32_t FadeSlotFlags(int slot);
// The room's effect pools and data: particles, effect instances, the room effect bank and areas.
void EffParticlePoolInit(uint32_t count);
void EffInstanceTableInit(uint32_t count);
void EffDataRegister(const uint8_t* block, int bank, int zero);
void EffAreaSet(const uint8_t* block);
void EffAreaSpawnGroup(int list, uint32_t keyLow, uint32_t keyHigh, int value, int group, int mode);
// One effect frame: mode clear, effect update, particle update, prewarm and the end step.
void EffFrame();
// The light manager: started with the core data's lights, then the core, room ("LIT" 0) and second
// room ("LIT" 1) tables at every room load, with its pool size.
void LightManagerInit(const uint8_t* coreLights);
void LightManagerInstall(const uint8_t* core, const uint8_t* room, const uint8_t* room2, uint32_t poolCount);
void LightSetEnv(int environment, int argument);
void LightEnvFinish();
void LightUpdate();
// Screen filters and post-processing.
void ScreenFilterReset();
void PostProcessReset();
void ScreenFilterControlsSet(int first, int second);
void ScreenFilterShutdown();
// A full-screen picture from a texture pack (null releases it), drawn at (0, 0).
void Sprite2DLoadTpl(const void* pack);
void Sprite2DDraw(int width, int height);
// The 2D display size (512 or 640 by 448).
void SysSetDisplayMode(int width, int height);
// On-screen debug text: draws nothing.
void SysDbgPrint(int x, int y, int colour, int attribute, const char* format, ...);

// ---- Used by the scenario engine --------------------------------------------------------------

// Light groups (0 to 255) switched on and off; events switch group 127 off.
void LightGroupEnable(int group);
void LightGroupDisable(int group);
// A light table made the room's light environment (the event player's light sets and tracks).
void LightTableSetEnv(const uint8_t* table);
// The event's light and filter tracks applied at a frame.
void LightTrackApply(const uint8_t* track, float frame);
void FilterTrackApply(const uint8_t* track, float frame);
// Registers a block as an effect bank (events use banks 200 and 201) and gives it back.
void EffDataRegisterBank(const uint8_t* block, int bank);
void EffDataRelease(int bank, int mode);

// ---- Used by the sound system's footsteps ------------------------------------------------------

// Non-zero when footstep `foot` (its sound index / 2) stands in water at the position.
int EffFootWaterTest(int foot, const Vec4* position);
// The footprint effect of a footstep on a floor of that footprint kind.
void EffFootprintSpawn(int foot, int kind, const Vec4* position);
