// What the runtime calls of the effects, lights and screen filters. Defined in prog/effect.
#pragma once

#include <cstdint>

// The boot installs the effects' answers to the enemy code (EmEffectPort).
void EffEnemyPortInstall();
// The fades: all four slots cleared (soft reset); one of the frame loop's two passes (0 before the
// message windows, 1 after them).
void FadeReset();
void FadeUpdate(int pass);
// The frame draw: the frame's draw requests bucket by bucket (ordering tables 0 to 15), with the
// environment fog and the screen passes; once a frame after the message windows.
void FrameDrawRequests();
// The frame's 2D sprite list starts again (the top of every frame); its next sprite as a quad of a
// colour over the whole screen (the world's screen fill), null when the list is used up.
void Sprite2DFrameReset();
class DwrSprite;
DwrSprite* Sprite2DFullScreen(uint32_t colour);
// The light manager's routine table, and its reset: with the table when a new game starts, null at a
// soft reset.
struct LightRoutineTable;
const LightRoutineTable* LightRoutinesGet();
void LightManagerReset(const LightRoutineTable* routines);
// The effect system: its work record forgotten and the particle types registered again (every soft
// reset), built with banks 0 and 213 (every room load; 0 without room for it), the instance table
// forgotten, every effect texture released (soft reset and program end).
void EffSoftReset();
int EffSystemInit();
void EffTableReset();
void EffTexturesReleaseAll();
// The effects' per-frame render-node pools from their start again.
void EffectCountersReset();
// The screen filters: the ten created (every soft reset), released (program end).
void FilterPipelineInit();
void ScreenFilterSetRelease();
void SysSetDisplaySuspend(int on);

// Starts a fade of slot 0 to 3 between two colours (R, G, B, A bytes, A in the top byte) and answers
// the slot; the float is not read. A negative mode switches the slot off when it ends, bit 0x1 puts
// it in the second pass, bit 0x2 holds the start colour two frames longer.
int FadeSet(int slot, uint32_t from, uint32_t to, int frames, float unused, uint32_t mode);

// What the frame draw, the model lights and the shadows use of the effects and the light manager.
struct Vec4;
struct RoomLight;
struct ShadowLight;
int EffParticleDrawAll();
void EffDrawAll();
void FilterPipelineRun();
// Fills the model's four light entries with the room lights chosen for it.
void LightSelectForModel(void* model);
// The light when it is a live node of the light manager's pool now, else null (a model keeps its
// choice between frames; the pool goes with the room).
const RoomLight* LightLiveNode(const RoomLight* light);
// The afterimage the glare filter requested this frame (lowered by GameFrameDraw before the filters
// run), the second request, and the global fade alpha (255 at start) that RenderTargetCompose uses.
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
// The applied light environment header (100 bytes; ambient floor colours at offsets 0, 92 and 96).
const uint8_t* LightGetEnv();
// The applied environment's shading byte for model light class 0 or 1 (0 to 5; the diffuse scale's choice).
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
// The room's effect pools and data: particles, effect instances, the room effect bank (the block
// with its length, checked whole) and areas.
int EffPoolCreate(uint32_t count);
int EffTableCreate(uint32_t count);
int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode);
// The room's "EAR" area list of `length` bytes; the area effects of a bank's area-list rows (bank,
// area group id, effect group, lowest and highest effect-area group, pre-run).
int EffAreaListSet(const uint8_t* list, uint32_t length);
int EffAreaSpawnGroup(int bank, uint32_t areaGroup, uint32_t group, int low, int high, int prerun);
// One effect frame: mode clear, effect update, particle update, prewarm and the end step.
void EffFrame();
// The light manager: its fade curves when a new game starts, then at every room load the default
// (core), room ("LIT" 0) and second room ("LIT" 1) tables with the size of its pool, the environment
// and the room-independent light; one light frame a room frame.
struct LightTableBlock {
  const uint8_t* data;  // null: none
  uint32_t length;
};
void LightCurvePackSet(const uint8_t* pack, uint32_t length);
void LightManagerSetTables(LightTableBlock core, LightTableBlock room, LightTableBlock room2, uint32_t poolCount);
// Applies environment n of the current table (fade flags: 0x80 the environment's own fade frames,
// else the low byte); 1 when an environment was applied.
int LightSetEnv(int environment, int fadeFlags);
void LightAddRoomIndependent();
int LightUpdate();
// The screen filters switched on and reset (every room load); the frame's afterimage requests and the
// global fade alpha back to rest (every room load); the frozen frame on or off with its keep flag
// (room leave and load); the filters switched off (before the slow door fade).
void FilterResetAll();
void PostProcessReset();
void FreezeSet(int on, int keep);
void ScreenFilterShutdown();
// The 2D texture slots from the pictures of a texture pack of `length` bytes (picture i into slot i);
// every slot is released first, so null only releases them. A refused pack leaves them empty.
void Sprite2DLoadTpl(void* pack, uint32_t length);
// Every 2D texture slot released, then the picture file loaded into the slot by its extension ("argb",
// "bmp", "tga"); a file that does not load, or a slot past the slots, leaves them all empty and is
// named once.
void Sprite2DLoadFile(int slot, const char* name);
// Slot 0's picture over the console 2D rectangle from (0, 0) of the given size.
void Sprite2DDraw(int width, int height);
// The 2D display size (512 or 640 by 448).
void SysSetDisplayMode(int width, int height);
// On-screen debug text: draws nothing.
void SysDbgPrint(int x, int y, int colour, int attribute, const char* format, ...);
void SysDbgPrintEx(int a, int b, int c, int x, int y, int colour, int attribute, const char* format, ...);

// ---- Used by the scenario engine --------------------------------------------------------------

// Light groups (0 to 255) switched on and off; events switch group 127 off.
void LightGroupEnable(uint32_t group);
void LightGroupDisable(uint32_t group);
// An event's own light table current (null data: room table 1 again).
void LightUseTable(LightTableBlock table);
// The event player's light and filter tracks at a frame (prog/effect/data/eff_track.h).
void LightTrackApply(const uint8_t* track, uint32_t length, float frame);
void FilterTrackApply(const uint8_t* track, uint32_t length, float frame);

// ---- Used by the scenery placements ---------------------------------------------------------------

// The texture data of effect model slot n with its length; 0 for an empty slot.
int EffModelGet(int slot, const uint8_t** textures, uint32_t* length);

// ---- Used by the sound system's footsteps ------------------------------------------------------

// Non-zero when footstep `foot` (its sound index / 2) stands in water at the position.
int EffFootInWater(int foot, const Vec4* position);
// The footstep effect of step kind `foot` on a floor of that surface number.
int EffFootstepSpawn(int foot, int surface, const Vec4* position);

// ---- Used by the player and the characters --------------------------------------------------------

// The impact effect of a shot on a surface (the parameter row of the surface's attribute).
int EffHitSurface(const Vec4* point, const Vec4* normal, int row, int kind);
// The water impact of a shot where it meets the surface.
void EffSpawnShotSplash(const Vec4* position);

// Used by the weapons: a particle of one element of an effect at a point with its two size values
// scaled (its blend plain with `plain`), and one laid from start along end - start with its colour
// scaled by rgba / 255, drawn as a ray from its first frame (1 when made); the underwater blast at a
// position (bank 0 number 21, bank 1 number 47 in rooms 0x10A, 0x10B, 0x11A and 0x11B).
int EffParticleAtPoint(int bank, int number, int element, const Vec4* point, float sizeFactor, int plain);
int EffParticleAlong(int bank, int number, int element, const Vec4* start, const Vec4* end, const uint8_t rgba[4]);
void EffWaterBlast(const Vec4* position);

// The live effect-spawned objects and particles of an id, group and tag (0 or null: any) killed; the
// number killed.
class ModelObject;
uint32_t EffKillObjects(uint32_t effectId, uint32_t group, const void* tag);
uint32_t EffKillParticles(uint32_t effectId, uint32_t group, const void* tag, const ModelObject* owner);
// The effects spawned while an event played (masked ids 0x3001, then 0x2001) killed: particles,
// instances and effect objects.
void EffKillEventEffects();
// Gives back a use of an effect bank (a mode other than 1 drops every use).
int EffDataRelease(int bank, int mode);
// 1 when the room's weather is on and the point lies in no sheltered area.
int EffWeatherExposed(const Vec4* point);
// A tracer: the first element's particle of effect (bank, number) flying from `from` toward `to` at the
// speed per frame (flag: the particle's mark); 1 when one was made.
int EffTracerSpawn(int bank, int number, const Vec4* from, const Vec4* to, float speed, int flag);
