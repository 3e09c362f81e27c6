// Room 0x31b: three collapsing sections crossed in turn while the brute (enemy-set entry 20) smashes
// their floors. Two floor switches open a section's shutter and start a 30-second countdown; through the
// shutter in time, the section falls away behind the player, too late and it falls under him (game
// over). Between the sections struck props raise blocks, a cart crosses the gap, and the brute is met
// in scenes: the slab, his return, the fight at the slab, his defeat and the final scene of section 2.
#include <cmath>
#include <cstdint>

#include "prog/effect/area/eff_water.h"
#include "prog/effect/fade/fade.h"
#include "prog/enemy/actor/actor_brute.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/player/base/player_base.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/room/frame/room_motion_slot.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_lever.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_mesh.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/hud/countdown.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flags.
enum : uint32_t { kFlagBruteBeaten = 11, kFlagVisited = 12, kFlagCartFar = 13, kFlagSlab = 23, kFlagMusic = 27,
                  kFlagFight = 28, kFlagStruck = 29, kFlagBruteReturned = 31 };
// Game flags of the stay.
enum : uint32_t { kGlobalTimeOut = 0, kGlobalCounting = 1, kGlobalShutterSkipped = 2, kGlobalShutterOpening = 3,
                  kGlobalMusicSpent = 27, kGlobalSlab = 64 };
enum : uint32_t { kStatusScene = 70, kStatusFight = 73, kProgressVisited = 81, kLockBruteDoor = 105 };
enum : int { kEntryBrute = 20, kEtcDoorBrute = 4, kEffectIdRoom = 1, kEffectIdScene = 0x2001, kGroupAmbient = 3,
             kGroupScene = 8, kGroupSwitchFirst = 80, kGroupShutterFirst = 86 };
enum : int { kAreaFirstVisit = 4, kAreaCartNear = 15, kAreaCartFar = 16, kAreaProp3 = 24, kAreaFinal = 34,
             kAreaFight = 35, kAreaBruteDoor = 36, kAreaMusic = 37 };
enum : int { kSlots = 17, kShutterSlots = 3, kPillars = 6, kTiles = 25, kLightGroups = 27 };
enum : int { kSlab = 234, kBlock147 = 147, kBlock193 = 193, kCart = 163, kCartSlot = 16 };
// Each count is a number of one-frame steps. A block rises 2875 units in 30 steps of about 95.8,
// and a shutter slides 4000 units in 60 steps of about 66.7.
enum : int { kShutterFrames = 60, kRiseFrames = 30, kSlabFallFrames = 10, kSlabRiseFrames = 60, kCountdownBeat = 90,
             kCartFadeFrame = 90, kShakeFrames = 10, kShutterDropDelay = 16, kFinalFadeFrame = 250 };
// Room data block numbers. Blocks 30 to 41 index R31bWork::motions after subtracting 30, so they
// must stay within one run of twelve. 35 and 36 fall inside that run but are a model and its
// textures, so their two entries go unused. The hanging prop's blocks lie beyond it and bind into
// hangMotions.
enum : int { kBlockSlabPlayer = 30, kBlockSlab193 = 31, kBlockFall = 32, kBlockFinalPlayer = 33,
             kBlockFinalObjects = 34, kBlockMachineModel = 35, kBlockMachineTextures = 36, kBlockMachineFinal = 37,
             kBlockMachineIdle = 38, kBlockFightPlayer = 39, kBlockMachineShutter = 40, kBlockMachineAfter = 41,
             kBlockHangModel = 42, kBlockHangTextures = 43, kBlockHangIdle = 44, kBlockHangFall = 45,
             kBlockHangTrigger = 46, kFirstMotionBlock = 30, kMotionBlocks = 12 };
// The scene motions' flags: the root's motion (and the player's 0x200 of the scene motions).
enum : uint32_t { kPlayerMotion = MOT_PLAY_ROOT_MOTION | 0x200u, kMachineIdleFlags = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP,
                  kObjectMotion = MOT_PLAY_ROOT_MOTION };
enum : uint32_t { kMessageFlags = 32, kShutterMessageFlags = 0 };
enum : int { kCostumeOneEffect = 4, kLanguageSecond = 1, kNoChannel = -1 };
constexpr float kPi = 3.14159265f, kDegree = kPi / 180.0f;
// Open is closed minus travel: 1277 - 4000 = -2723. The travel equals the 4000-unit width of
// kShutterShape, so an open shutter has moved by its whole width.
constexpr float kShutterClosed = 1277.0f, kShutterTravel = 4000.0f, kShutterOpen = -2723.0f;
// The slab and the blocks travel along y, where larger is higher. The slab's 3000 units take 10
// frames down (300 a frame) and 60 frames up (50 a frame).
constexpr float kBlockLow = 125.0f, kBlockHigh = 3000.0f, kSlabDown = 4313.0f, kSlabUp = 7313.0f;
constexpr float kStandYaw = 1.5f, kCartTop = 100.0f, kCartAccel = 2.0f, kCartSlowest = 10.0f, kCartLead = 4000.0f;
constexpr char kScene[] = "event/evd/r31bs00.evd";
constexpr char kMachineModel[] = "XFile\\Obj\\obm\\obm7100.pmd";
constexpr char kHangModel[] = "XFile\\Obj\\obm\\obm9c00.pmd";

// ---- The tables ----------------------------------------------------------------------------------------

struct Section {
  // How many entries of objects are in use. The rest of the array is zero filler and must not be
  // taken for object numbers.
  int count;
  int objects[23];
  // The switches are numbered through all sections: task argument k means section k / 2, switch k
  // % 2. Argument 3 is thus the second switch of section 1.
  int switchArea[2];
  uint32_t switchFlag[2];
  int switchCamera[2], switchLight[2];
  // openedFlag, shutterFlag and collapseFlag of section s are room flags 3s, 3s + 1 and 3s + 2.
  // AreaShutter refuses to open while openedFlag is clear.
  uint32_t openedFlag, lock;
  int openedPattern, closedGroup;
  int shutterArea, shutter, leaf;
  uint32_t shutterFlag;
  int shutterCamera[2], shutterEffect, shutterPattern;
  uint32_t collapseFlag;
  int collapseCamera;
  // The player's places: after the collapse, during the scene behind the opened shutter, and at
  // the start of the fall when time has run out.
  Vec4 start, walkThrough, fall;
};
// Section 2 differs from the other two. Its shutterEffect is -1 because AreaShutter returns before
// spawning it, and its opened shutter does not start Collapse: the countdown runs on until
// AreaFinal.
constexpr Section kSections[3] = {
    {10, {17, 18, 20, 21, 19, 213, 186, 187, 184, 185}, {17, 18}, {14, 15}, {2, 17}, {13, 12}, 0, 101, 2, 4,
     3, 19, 213, 1, {3, 36}, 4, 3, 2, 11,
     {-10850.0f, 0.0f, 1000.0f, 1.0f}, {-10850.0f, 0.0f, 1500.0f, 1.0f}, {-14000.0f, 0.0f, 0.0f, 1.0f}},
    {12, {47, 48, 50, 51, 49, 214, 192, 193, 198, 195, 197, 200}, {21, 22}, {18, 19}, {25, 24}, {16, 17}, 3, 102,
     4, 5, 6, 49, 214, 4, {8, 37}, 5, 5, 5, 12,
     {8150.0f, 0.0f, 1000.0f, 1.0f}, {8150.0f, 0.0f, 1500.0f, 1.0f}, {5000.0f, 0.0f, 0.0f, 1.0f}},
    {23, {77, 78, 80, 81, 149, 79, 215, 147, 151, 152, 203, 204, 205, 206, 211, 233, 237, 241, 246, 247, 248, 249,
          225},
     {28, 29}, {24, 25}, {27, 29}, {26, 21}, 6, 103, 6, 6, 8, 79, 215, 7, {10, 35}, -1, 7, 8, 13,
     {26650.0f, 0.0f, 1000.0f, 1.0f}, {26650.0f, 0.0f, 1500.0f, 1.0f}, {23500.0f, 0.0f, 0.0f, 1.0f}},
};

// Floor tile t (0 to 24, row by row) of section s: each row in falling order from 26 + 5 * row.
int Tile(int s, int t) { return 26 + 5 * (t / 5) - t % 5 + 30 * s; }

// A prop that raises a block when struck: flag records that it is broken, slot holds the block's
// collision, and light, area and group are what PropHit switches off.
struct Prop {
  int object;
  uint32_t flag;
  int block, slot, light, area, group;
};
// The order is fixed by the callers: an index here is also PropHit's argument and the prop's place
// in R31bWork::props. Indices 0 and 1 belong to section 0, 2 to 4 to section 1, and 5 to section
// 2. The slot is the index plus 5.
constexpr Prop kProps[6] = {{184, 16, 186, 5, 14, 19, 89}, {185, 17, 187, 6, 15, 20, 90},
                                 {195, 20, 192, 7, 18, 23, 91}, {197, 21, 193, 8, 19, 24, 92},
                                 {200, 22, 198, 9, 20, 25, 93}, {152, 26, 151, 10, 22, 30, 94}};
// Whole and broken pillars are paired by index, and R31bFrame uses the brute's pillar number as
// that index, so both lists must keep the same order.
constexpr int kPillarWhole[kPillars] = {203, 204, 205, 206, 211, 233};
constexpr int kPillarBroken[kPillars] = {237, 241, 246, 247, 248, 249};

// The blocks' outlines (x, z corners) and heights. Shape 3's first corner is meant to stand at -1275.
struct Shape {
  float corners[4][2];
  float height;
};
constexpr Shape kShapes[5] = {
    {{{-1700.0f, -100.0f}, {1700.0f, -100.0f}, {1700.0f, 100.0f}, {-1700.0f, 100.0f}}, 2500.0f},
    {{{-100.0f, -1700.0f}, {100.0f, -1700.0f}, {100.0f, 1700.0f}, {-100.0f, 1700.0f}}, 2500.0f},
    {{{-2200.0f, -100.0f}, {2200.0f, -100.0f}, {2200.0f, 100.0f}, {-2200.0f, 100.0f}}, 3500.0f},
    {{{-1275.0f, -100.0f}, {1375.0f, -100.0f}, {1375.0f, 100.0f}, {-1375.0f, 100.0f}}, 2500.0f},
    {{{-1325.0f, -100.0f}, {1325.0f, -100.0f}, {1325.0f, 100.0f}, {-1325.0f, 100.0f}}, 2500.0f},
};
constexpr Shape kShutterShape{{{-130.0f, -2000.0f}, {130.0f, -2000.0f}, {130.0f, 2000.0f}, {-130.0f, 2000.0f}},
                              5000.0f};
// Collision attributes: the main system's, the enemy-only walls'.
enum : uint32_t { kAttrMain = 0, kAttrEnemyWall = 64 };

// Light patterns: the groups switched off after all 27 are on (pattern 0 and others: none).
struct Pattern {
  int count;
  int groups[24];
};
// Opening a section uses patterns 2, 4 and 6, its shutter 3, 5 and 7. Patterns 3 and 5 match the
// groups that Section0 and Section1 switch off by hand when their section is already gone, so keep
// those lists in step.
constexpr Pattern kPatterns[9] = {
    {0, {}},
    {3, {7, 8, 9}},
    {7, {2, 8, 9, 12, 13, 14, 15}},
    {8, {2, 7, 8, 9, 12, 13, 14, 15}},
    {13, {2, 3, 7, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
    {14, {2, 3, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
    {17, {2, 3, 4, 7, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 26}},
    {18, {2, 3, 4, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 26}},
    {22, {2, 3, 4, 5, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26}},
};

// The cart's two ends; a ride from end d arrives at the other, the player facing the ride's yaw.
constexpr Vec4 kCartEnds[2] = {{80250.0f, 10547.0f, -21375.0f, 1.0f}, {-8875.0f, 10547.0f, -21375.0f, 1.0f}};
// Indexed by the end the ride starts from. End 0 lies at x 80250 and its ride goes toward negative
// x, hence three quarters of a turn; the ride back faces a quarter turn.
constexpr float kCartYaw[2] = {3.0f * kPi / 2.0f, kPi / 2.0f};

struct R31bWork {
  // Slots 0 to 2 are the shutters, 5 to 10 the props' blocks, 11 block 147 and 12 the slab. Slots
  // 13 to 16 are filled on the enemy side alone, from collision block 14, and 16 travels with the
  // cart.
  HitObject* wallHits[kSlots];
  HitObject* wallHitsEnemy[kSlots];
  // Closed positions, taken by MakeShutter before a shutter has moved. SectionDone puts the
  // collision back here although the model has slid open and fallen.
  Vec4 shutterRest[kShutterSlots];
  ActorHandle brute;
  RoomUnitRef props[6];
  // Where block 193 stood before the slab scene moved it to the origin. SlabEnd needs its x and z
  // to set the block down again.
  Vec4 slabSaved;
  // Switches thrown in the section now being crossed. One counter serves all three sections, so
  // SwitchEnd clears it when it reaches two.
  int32_t switchCount;
  // Handle of the movement sound now running, zero for none. The end handlers read it to tell
  // whether a movement was cut short, so a task clears it before it arms its skip.
  uint32_t loopSound;
  // kNoChannel until a scene starts music; test for it before passing the channel on.
  int32_t bgmChannel;
  RoomUnitRef machine;
  float cartShift;  // the world's shift along x while the cart arrives (the scene's shift word)
  MotionData motions[kMotionBlocks];  // blocks 30 to 41, bound when first played
  MotionData hangMotions[3];
};
R31bWork* g_work = nullptr;

// ---- Small steps ---------------------------------------------------------------------------------------

void Lights(int pattern) {
  SceEffectPort& fx = SceEffectPortGet();
  // Each call starts from all groups on, so earlier single LightOff calls are lost unless the
  // pattern repeats them.
  for (int g = 0; g < kLightGroups; ++g) fx.LightGroupEnable(static_cast<uint32_t>(g));
  // A number outside the table, such as the -1 used by callers, leaves all 27 groups on.
  if (pattern < 0 || pattern > 8) return;
  RoomTrace("Lights %d", pattern);
  for (int k = 0; k < kPatterns[pattern].count; ++k)
    fx.LightGroupDisable(static_cast<uint32_t>(kPatterns[pattern].groups[k]));
}
void LightOff(int group) { SceEffectPortGet().LightGroupDisable(static_cast<uint32_t>(group)); }
void LightOn(int group) { SceEffectPortGet().LightGroupEnable(static_cast<uint32_t>(group)); }

// Nothing is returned: the id and group given here are the sole means of removing the effect later
// through EffectsEnd, so effects that must end apart need different groups.
void Effect(ModelObject* owner, const Vec4* at, const Vec4* rotation, int bank, int number, uint32_t id, int group) {
  RoomTrace("EffSpawn %d %d", bank, number);
  SceEffectPortGet().EffSpawn(owner, -1, at, rotation, bank, number, id, static_cast<uint32_t>(group), nullptr,
                              nullptr);
}
// Particles, effects and effect objects are removed by separate calls, so all three are needed to
// clear a group.
void EffectsEnd(uint32_t id, int group) {
  SceEffectPort& fx = SceEffectPortGet();
  RoomTrace("EffKill %d", group);
  fx.EffKillParticles(id, static_cast<uint32_t>(group), nullptr);
  fx.EffKill(id, static_cast<uint32_t>(group), nullptr);
  fx.EffKillObjects(id, static_cast<uint32_t>(group), nullptr);
}

// A missing object yields the origin, so sounds and collision still get a usable point with w at
// 1.
Vec4 At(int object) {
  const ModelObject* o = SetObjGet(object);
  return o ? o->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}
void SetY(ModelObject* o, float y) {
  if (!o) return;
  const Vec4 at{o->position.x, y, o->position.z, 1.0f};
  ModelSetPos(o, &at);
}
void SetZ(ModelObject* o, float z) {
  if (!o) return;
  const Vec4 at{o->position.x, o->position.y, z, 1.0f};
  ModelSetPos(o, &at);
}
// Pitch and roll are cleared, not kept; just the yaw survives from the caller.
void Place(ModelObject* o, const Vec4& at, float yaw) {
  if (!o) return;
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  ModelSetPos(o, &at);
  ModelSetRot(o, &turn);
}
// Scenes call this before a motion that moves the root, so that the motion starts from the room's
// origin and not from the unit's last place.
void PlaceZero(ModelObject* o) { Place(o, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 0.0f); }

// The slot's two collision objects put at the object's place and turn.
void Follow(int slot, const ModelObject* o) {
  if (!o) return;
  for (HitObject* h : {g_work->wallHits[slot], g_work->wallHitsEnemy[slot]})
    if (h) HitObjSetMatrix(h, &o->position, &o->rotation);
}
// Clears the enabled bit in the enemy system alone. The slot's collision in the main system is
// left as it was.
void EnemyWallOff(int slot) {
  if (HitObject* h = g_work->wallHitsEnemy[slot]) h->state &= static_cast<uint8_t>(~HIT_OBJ_ENABLED);
}

// A running movement sound replaced by its stop sound (at the point).
void LoopStop(int stopSound, const Vec4* at) {
  // With no handle held this is silent, so an end handler can call it whether or not a movement
  // was under way.
  if (!g_work->loopSound) return;
  RoomSoundStop(&g_work->loopSound);
  RoomSound(stopSound, at);
}

// The block must lie between 30 and 41. Block 39, for instance, uses motions[9], which is bound on
// its first use.
bool Play(ModelObject* unit, int block, uint32_t flags) {
  return RoomMotionPlay(unit, &g_work->motions[block - kFirstMotionBlock], block, 0, flags);
}
void WaitMotion(ModelObject* unit) {
  while (!RoomMotionEnded(unit)) EvtWait(1);
}

// Null when there is no player unit or when it is not an EnemyBase, so test the result.
EnemyBase* PlayerBody() { return dynamic_cast<EnemyBase*>(g_PlayerUnit); }
// Takes control from the player for a scene. Each scene that calls it must release him with
// RoomPauseRun(g_PlayerUnit, 0) on the normal and on the skipped path.
void PlayerBegin() {
  if (g_PlayerUnit) SceUnitEventBegin(g_PlayerUnit);
  RoomPauseRun(g_PlayerUnit, 1);
}
void PlayerAt(const Vec4& at, float yaw) { Place(g_PlayerUnit, at, yaw); }
// Takes x and z from the cart but keeps the player's own height.
void PlayerFollow(const ModelObject* cart, float yaw) {
  ModelObject* p = g_PlayerUnit;
  if (!p || !cart) return;
  Place(p, Vec4{cart->position.x, p->position.y, cart->position.z, 1.0f}, yaw);
}
// Looked up through the handle at each use and null when no brute is bound. Don't keep the pointer
// across a wait.
ModelObject* Brute() { return ActorGet(&g_work->brute); }
void BruteOrder(int order) {
  RoomTrace("BruteOrder %d", order);
  ActorBruteOrder(&g_work->brute, order);
}
void BruteHold(int on) {
  if (on) ActorSetStatus(&g_work->brute, 1);
  ActorSetPauseRun(&g_work->brute, static_cast<uint8_t>(on));
}
// Must be matched by SceneEnd, which undoes the two steps in reverse order. Switches, shutters,
// collapses and the cart take the event lock without the status flag.
void SceneBegin() {
  StatFlagSet(kStatusScene);
  SceEventLock(0);
}
void SceneEnd() {
  SceEventUnlock(0);
  StatFlagClear(kStatusScene);
}

// ---- Blocks, shutters and props ------------------------------------------------------------------------

HitObject* Proc(HitSystem* system, const ModelObject* o, const Shape& shape, uint32_t attributes) {
  // The outline lies at height 0 around the object's own origin; the object's position and
  // rotation carry it into the room.
  Vec4 corners[4];
  for (int k = 0; k < 4; ++k) corners[k] = Vec4{shape.corners[k][0], 0.0f, shape.corners[k][1], 1.0f};
  return ROOM_CALL(HitObjCreateProc, system, &o->position, &o->rotation, corners, shape.height, attributes,
                   HIT_PROC_BOX);
}
// The same outline goes into two systems: the main one with attribute 0 and the enemies' own with
// 64. This is what lets EnemyWallOff open the way for enemies alone. If the object is missing,
// neither slot is filled.
void MakeWalls(int object, const Shape& shape, int slot) {
  const ModelObject* o = SetObjGet(object);
  if (!o) return RoomFault("no set object %d", object);
  g_work->wallHits[slot] = Proc(&HitSysSat, o, shape, kAttrMain);
  g_work->wallHitsEnemy[slot] = Proc(&HitSysEat, o, shape, kAttrEnemyWall);
}
// Shape numbers outside the table give no corners and no height: no walls.
void MakeBlock(int shape, int object, int slot) {
  if (shape < 0 || shape >= 5) return;
  MakeWalls(object, kShapes[shape], slot);
}
// Must run while the shutter is still closed, since the place read here becomes its rest position.
void MakeShutter(int object, int slot) {
  MakeWalls(object, kShutterShape, slot);
  g_work->shutterRest[slot] = At(object);
}
// The set object supplies just the place and turn. A separate unit put there takes the hits, and
// CheckProp asks that unit each frame.
void MakeProp(int object, int prop) {
  const ModelObject* o = SetObjGet(object);
  if (!o) return RoomFault("no set object %d", object);
  EnemyBase* unit = St3CommonProp(o->position, o->rotation, ST3_PROP_REPORTS_HITS);
  if (!unit) return;
  RoomUnitSet(&g_work->props[prop], unit);
  HitShapeInitEx(unit, 0.0f, -400.0f, -150.0f, 300.0f, 800.0f, 150.0f, 0, 1);
}
EnemyBase* PropUnit(int prop) { return RoomUnit<EnemyBase>(g_work->props[prop]); }
void PropHp(int prop, int16_t hp) {
  if (EnemyBase* u = PropUnit(prop)) u->hp = hp;
}

// The final state of a raised block. It sets the exact height, because the rising loop stops one
// step short of it.
void BlockRaised(const Prop& p) {
  ModelObject* block = RoomSetObjMoved(p.block);
  SetY(block, kBlockHigh);
  Follow(p.slot, block);
  const Vec4 at = At(p.block);
  LoopStop(5, &at);
  AreaEnable(p.area, 0);
}

void PropHit(uint32_t argument) {
  const Prop& p = kProps[argument];
  RoomFlagOn(kFlagStruck);
  if (RoomFlagIs(p.flag)) return EvtTaskEnd();
  // Set before the first wait, so a second task started for the same prop ends at the test above.
  RoomFlagOn(p.flag);
  LightOff(p.light);
  RoomSetObjShow(p.object, false);
  AreaEnable(p.area, 0);
  EffectsEnd(kEffectIdRoom, p.group);
  if (const ModelObject* o = SetObjGet(p.object)) {
    // The effect faces the opposite way from the prop: half a turn is added and the angle wrapped
    // back into range.
    const Vec4 turn{o->rotation.x, MathWrapAngle(o->rotation.y + kPi), o->rotation.z, 0.0f};
    Effect(nullptr, &o->position, &turn, 1, 2, kEffectIdRoom, 2);
  }
  // Cleared before the block is looked up. If the block is missing, BlockRaised then finds no
  // handle left over from another movement.
  g_work->loopSound = 0;
  PropHp(static_cast<int>(argument), 0);
  ModelObject* block = RoomSetObjMoved(p.block);
  if (block) {
    g_work->loopSound = RoomSound(4, &block->position, block);
    // The last step, i = 29, reaches 125 + 2875 * 29 / 30, about 2904; BlockRaised sets the full
    // 3000. The collision follows on each frame so that it rises with the model.
    for (int i = 0; i < kRiseFrames; ++i) {
      SetY(block, kBlockLow + (kBlockHigh - kBlockLow) * static_cast<float>(i) / static_cast<float>(kRiseFrames));
      Follow(p.slot, block);
      EvtWait(1);
    }
    RoomSound(5, &block->position);
    RoomSoundStop(&g_work->loopSound);
  }
  BlockRaised(p);
  EvtTaskEnd();
}

// Polled by R31bFrame. The prop's flag ends the polling once PropHit has run, and a hit report
// other than 1 is ignored.
void CheckProp(uint32_t flag, int prop) {
  if (RoomFlagIs(flag)) return;
  EnemyBase* u = PropUnit(prop);
  if (!u || EmAnimPropGetHit(u) != 1) return;
  RoomSound(8, &u->position);
  RoomStart(PropHit, static_cast<uint32_t>(prop));
}

// One call lowers the section by one step, so callers repeat it each frame: 500 units a frame in
// the shutter scene, 900 in the collapse. Linked parts are lowered one by one. The shutter is in
// the object list too and falls with the rest, but no collision is moved here.
void DropSection(int s, float step) {
  const Section& sec = kSections[s];
  auto lower = [step](int n) {
    for (ModelObject* o = RoomSetObjMoved(n); o; o = SetObjGetPrevPart(o)) {
      const Vec4 at{o->position.x, o->position.y - step, o->position.z, 1.0f};
      ModelSetPos(o, &at);
    }
  };
  for (int k = 0; k < sec.count; ++k) lower(sec.objects[k]);
  for (int t = 0; t < kTiles; ++t) lower(Tile(s, t));
}

void HideSection(int s) {
  const Section& sec = kSections[s];
  for (int k = 0; k < sec.count; ++k) RoomSetObjShow(sec.objects[k], false);
  for (int t = 0; t < kTiles; ++t) RoomSetObjShow(Tile(s, t), false);
  // Enemy collision slots to switch off, by section: the wall from block 14, the shutter, then the
  // blocks. Section 0 has one slot fewer, and -1 fills the gap.
  static constexpr int kOff[3][5] = {{13, 0, 5, 6, -1}, {14, 1, 7, 8, 9}, {15, 2, 10, 11, 12}};
  for (int slot : kOff[s])
    if (slot >= 0) EnemyWallOff(slot);
  if (s == 0) RoomAreasEnable({138, 141}, 0);
  if (s == 1) RoomAreasEnable({140, 142}, 0);
}

// ---- The sections --------------------------------------------------------------------------------------

void Collapse(uint32_t s);
// Declared early because the countdown, the shutter's end and the collapse refer to one another.
void SectionDone(uint32_t s);

void Countdown(uint32_t s) {
  // This flag keeps the task alive and must be on before the loop tests it. AreaShutter clears it
  // for sections 0 and 1, AreaFinal for section 2; the loop then ends and hides the counter.
  RoomGlobalOn(kGlobalCounting);
  CountdownShow();
  CountdownInit(0, 30, 0);
  CountdownSetWarning(0, 10, 0);
  CountdownSetFlags(COUNTDOWN_RUNNING);
  for (int frame = 0; FlagArrayTest(kGlobalCounting); ++frame) {
    // Reaching zero does not count while a shutter is opening, so a player who got there in time
    // is not failed during the scene. In section 2 the test applies again after ShutterEnd, as its
    // countdown still runs.
    if (CountdownRunning() && CountdownGetFrames() == 0 && !FlagArrayTest(kGlobalShutterOpening)) {
      RoomGlobalOn(kGlobalTimeOut);
      RoomStart(Collapse, s);
      return EvtTaskEnd();
    }
    // Sounds on frames 0, 90, 180 and so on.
    if (frame % kCountdownBeat == 0) RoomSound(10);
    EvtWait(1);
  }
  CountdownSetFlags(0);
  CountdownHide();
  CountdownHide();
  EvtTaskEnd();
}

void BruteReturns(uint32_t);

// The switch's end, also its skip: its light off; with both switches the section opens.
void SwitchEnd(uint32_t k) {
  R31bWork& w = *g_work;
  const int s = static_cast<int>(k / 2);
  const Section& sec = kSections[s];
  LightOff(sec.switchLight[k % 2]);
  bool opened = false;
  // The second switch opens the section. Resetting the counter here makes the next section start
  // again from zero.
  if (w.switchCount >= 2) {
    w.switchCount = 0;
    RoomFlagOn(sec.openedFlag);
    RoomDoorUnlockOn(sec.lock);
    Lights(sec.openedPattern);
    EffectsEnd(kEffectIdRoom, sec.closedGroup);
    // Section s gets effect 14 + s in group 86 + s, the group that ShutterEffectsEnd removes
    // later.
    Effect(nullptr, nullptr, nullptr, 1, 14 + s, kEffectIdRoom, kGroupShutterFirst + s);
    RoomStart(Countdown, static_cast<uint32_t>(s));
    opened = true;
  }
  EffectsEnd(kEffectIdRoom, kGroupSwitchFirst + static_cast<int>(k));
  BruteOrder(3);
  // Switch 4, the first of section 2, also raises block 147. Height and collision are set here
  // again so that a skipped scene ends in the same state, and the brute's return starts on both
  // paths.
  if (k == 4) {
    ModelObject* block = RoomSetObjMoved(kBlock147);
    SetY(block, kBlockHigh);
    Follow(11, block);
    const Vec4 at = At(kBlock147);
    LoopStop(5, &at);
    RoomStart(BruteReturns);
  }
  // This replaces the pattern chosen above: the fight in section 2 has all light groups on.
  if (opened && s == 2) {
    Lights(-1);
    SceEffectPortGet().LightSetEnv(33, -1);
    StatFlagSet(kStatusFight);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void AreaSwitch(uint32_t k) {
  R31bWork& w = *g_work;
  const Section& sec = kSections[k / 2];
  const uint32_t flag = sec.switchFlag[k % 2];
  if (RoomFlagIs(flag)) return EvtTaskEnd();
  // Flag and area are dealt with before any wait, so the switch can't be counted twice.
  RoomFlagOn(flag);
  AreaEnable(sec.switchArea[k % 2], 0);
  // Raised before the messages are chosen, so a value of 2 below means that this is the second
  // switch.
  ++w.switchCount;
  SceEventLock(1);
  // A skip runs SwitchEnd with the same k as the normal path. What must hold after the scene
  // therefore belongs in SwitchEnd, not in the steps below.
  EvtSetSkip(1, SwitchEnd, k, -1, 1);
  w.loopSound = 0;
  RoomCamera(sec.switchCamera[k % 2]);
  const Vec4* player = g_PlayerUnit ? &g_PlayerUnit->position : nullptr;
  RoomSound(3, player);
  if (w.switchCount >= 2) {
    RoomMessage(1, kMessageFlags);
    RoomSound(2, player);
    RoomMessage(6, kMessageFlags);
  } else {
    RoomMessage(0, kMessageFlags);
  }
  if (k == 4) {
    RoomCamera(15);
    if (ModelObject* block = RoomSetObjMoved(kBlock147)) {
      w.loopSound = RoomSound(4, &block->position, block);
      for (int i = 0; i < kRiseFrames; ++i) {
        SetY(block, kBlockLow + (kBlockHigh - kBlockLow) * static_cast<float>(i) / static_cast<float>(kRiseFrames));
        Follow(11, block);
        EvtWait(1);
      }
      RoomSound(5, &block->position);
      RoomSoundStop(&w.loopSound);
    }
    RoomCameraWait();
  }
  // Disarm before calling the end handler directly, or a late skip could run it a second time. The
  // other scenes keep the same order.
  RoomSkipDisarm();
  SwitchEnd(k);
}

// The place comes from the caller because it can differ from the model's: after a collapse the
// collision returns to the closed place while the model is gone.
void ShutterCollision(int s, const Vec4& at) {
  const ModelObject* o = SetObjGet(kSections[s].shutter);
  const Vec4 turn = o ? o->rotation : Vec4{};
  for (HitObject* h : {g_work->wallHits[s], g_work->wallHitsEnemy[s]})
    if (h) HitObjSetMatrix(h, &at, &turn);
}

void ShutterEffectsEnd(int s) {
  EffectsEnd(kEffectIdRoom, kGroupShutterFirst + s);
  // Section 1 also ends group 92, which belongs to prop 3.
  if (s == 1) EffectsEnd(kEffectIdRoom, 92);
}

// The shutter's end, also its skip: both leaves open; sections 0 and 1 then collapse (at once when the
// scene was skipped).
void ShutterEnd(uint32_t argument) {
  const int s = static_cast<int>(argument);
  const Section& sec = kSections[s];
  if (g_work->loopSound) RoomSoundStop(&g_work->loopSound);
  // AreaShutter's last step leaves the leaves near -2656, and a skip may leave them anywhere, so
  // both are set to the exact open position.
  SetZ(RoomSetObjMoved(sec.shutter), kShutterOpen);
  SetZ(RoomSetObjMoved(sec.leaf), kShutterOpen);
  // The collision moves only now. While the leaves slide it stays at the closed place.
  if (const ModelObject* o = SetObjGet(sec.shutter)) ShutterCollision(s, o->position);
  Lights(sec.shutterPattern);
  RoomGlobalOff(kGlobalShutterOpening);
  ShutterEffectsEnd(s);
  if (s != 2) {
    BruteOrder(s);
    // The skip itself sets this flag. SectionDone then does the rest at once: it hides the
    // section, places the player and releases the lock.
    if (FlagArrayTest(kGlobalShutterSkipped)) {
      RoomPauseRun(g_PlayerUnit, 0);  // a skip in the walk-through leaves the player held otherwise
      SectionDone(argument);
      return EvtTaskEnd();
    }
    RoomStart(Collapse, argument);
  }
  RoomPauseRun(g_PlayerUnit, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void AreaShutter(uint32_t argument) {
  R31bWork& w = *g_work;
  const int s = static_cast<int>(argument);
  const Section& sec = kSections[s];
  // Switches not both thrown yet: a sound and a message at the shutter, and nothing changes.
  if (!RoomFlagIs(sec.openedFlag)) {
    const Vec4 at = At(sec.shutter);
    RoomSound(1, &at);
    SceMessage(3, kShutterMessageFlags, 1, 100, RoomMessageY());
    EvtWait(1);
    return EvtTaskEnd();
  }
  // Once time has run out the shutter can't save the player, and an opened one must not replay its
  // scene.
  if (FlagArrayTest(kGlobalTimeOut) || RoomFlagIs(sec.shutterFlag)) return EvtTaskEnd();
  RoomFlagOn(sec.shutterFlag);
  AreaEnable(sec.shutterArea, 0);
  // Sections 0 and 1 are won at this point. Section 2 keeps counting until AreaFinal.
  if (s != 2) RoomGlobalOff(kGlobalCounting);
  SceEventLock(0);
  // Holds off the time-out in Countdown until ShutterEnd clears it.
  RoomGlobalOn(kGlobalShutterOpening);
  w.loopSound = 0;
  EvtSetSkip(1, ShutterEnd, argument, static_cast<int>(kGlobalShutterSkipped), 1);
  RoomCamera(sec.shutterCamera[0]);
  ModelObject* shutter = RoomSetObjMoved(sec.shutter);
  ModelObject* leaf = RoomSetObjMoved(sec.leaf);
  if (shutter) w.loopSound = RoomSound(9, &shutter->position, shutter);
  for (int i = 0; i < kShutterFrames; ++i) {
    const float z = kShutterClosed - kShutterTravel * static_cast<float>(i) / static_cast<float>(kShutterFrames);
    SetZ(shutter, z);
    SetZ(leaf, z);
    EvtWait(1);
  }
  RoomCameraWait();
  ShutterEffectsEnd(s);
  // Section 2 shows the machine in place of the walk-through, and no collapse follows here.
  if (s == 2) {
    RoomCamera(sec.shutterCamera[1]);
    if (ModelObject* machine = RoomUnit<ModelObject>(w.machine)) {
      RoomSound(18, &machine->position);
      RoomPauseRun(machine, 1);
      PlaceZero(machine);
      Play(machine, kBlockMachineShutter, kObjectMotion);
    }
    EvtWait(120);
    RoomSkipDisarm();
    return ShutterEnd(argument);
  }
  RoomCamera(sec.shutterCamera[1]);
  Effect(nullptr, nullptr, nullptr, 1, sec.shutterEffect, kEffectIdScene, 0);
  PlayerBegin();
  PlayerAt(sec.walkThrough, kStandYaw);
  RoomSound(15);
  // The floor begins to fall on frame 16 and goes on for as long as the camera moves, so the
  // camera's length decides how far it drops.
  for (int frame = 1; !CamMoveDone(); ++frame) {
    if (frame >= kShutterDropDelay) DropSection(s, 500.0f);
    EvtWait(1);
  }
  RoomPauseRun(g_PlayerUnit, 0);
  RoomSkipDisarm();
  ShutterEnd(argument);
}

// With the background and push bits off the player can drop through the floor. Collapse clears
// them for the fall and SectionDone restores them on the same time-out path.
void SetPlayerBodyBits(bool on) {
  if (EnemyBase* body = PlayerBody()) {
    if (on) body->body.flags |= HIT_BODY_BACKGROUND | HIT_BODY_PUSH;
    else body->body.flags &= ~(HIT_BODY_BACKGROUND | HIT_BODY_PUSH);
  }
}

void SectionDone(uint32_t argument) {
  const int s = static_cast<int>(argument);
  const Section& sec = kSections[s];
  // Set again because a skipped shutter scene arrives here without passing through Collapse.
  RoomFlagOn(sec.collapseFlag);
  HideSection(s);
  // HideSection has disabled just the enemy side of this slot. Moving the pair to the closed place
  // shuts the main system's way back into the missing section.
  ShutterCollision(s, g_work->shutterRest[s]);
  if (FlagArrayTest(kGlobalTimeOut)) {
    SetPlayerBodyBits(true);
    RoomTrace("GameOverStart 0 0");
    SceGamePortGet().GameOverStart(0, GAME_OVER_KIND_AUTO);
  } else {
    PlayerAt(sec.start, kStandYaw);
    CamReturnToArea(0);
    SceEventUnlock(0);
  }
  EvtTaskEnd();
}

void Collapse(uint32_t argument) {
  const int s = static_cast<int>(argument);
  const Section& sec = kSections[s];
  // Both the countdown and the shutter can start this task, and the flag lets one of them through.
  if (RoomFlagIs(sec.collapseFlag)) return EvtTaskEnd();
  RoomFlagOn(sec.collapseFlag);
  SceEventLock(0);
  // Out of time: the fall motion plays to its end before the section starts to drop, and no skip
  // is armed. A player who made it through gets a skippable scene instead.
  if (FlagArrayTest(kGlobalTimeOut)) {
    RoomSound(16);
    PlayerBegin();
    SetPlayerBodyBits(false);
    PlayerAt(sec.fall, 0.0f);
    Play(g_PlayerUnit, kBlockFall, kPlayerMotion);
    WaitMotion(g_PlayerUnit);
    RoomPauseRun(g_PlayerUnit, 0);
    ShutterEffectsEnd(s);
    RoomSound(15);
  } else {
    EvtSetSkip(1, SectionDone, argument, -1, 1);
  }
  RoomCamera(sec.collapseCamera);
  while (!CamMoveDone()) {
    DropSection(s, 900.0f);
    EvtWait(1);
  }
  RoomSkipDisarm();
  SectionDone(argument);
}

// ---- The cart ------------------------------------------------------------------------------------------

void CartWalls(const ModelObject* cart) {
  // The cart has collision in the enemy system alone, in slot 16.
  if (HitObject* h = g_work->wallHitsEnemy[kCartSlot]; h && cart) HitObjSetMatrix(h, &cart->position, &cart->rotation);
}
void CartTurn(ModelObject* cart, float z) {
  const Vec4 turn{cart->rotation.x, cart->rotation.y, z, 0.0f};
  ModelSetRot(cart, &turn);
}
// Ten frames of shake, the factor falling from 1 by 0.2 a frame to no less than 0.1; then no turn.
void CartShake(ModelObject* cart) {
  if (!cart) return;
  for (int k = 0; k < kShakeFrames; ++k) {
    CartTurn(cart, MathRandSF() * std::fmax(1.0f - 0.2f * static_cast<float>(k), 0.1f) * kDegree);
    EvtWait(1);
  }
  const Vec4 still{};
  ModelSetRot(cart, &still);
}

void CartEnd(uint32_t d) {
  SceEffectPortGet().FadeStop(2);
  ModelObject* cart = RoomSetObjMoved(kCart);
  if (cart) {
    const Vec4 still{};
    // Index 1 - d is the end opposite to the start, so a skipped ride also finishes at the arrival
    // with the player on the cart.
    ModelSetPos(cart, &kCartEnds[1 - d]);
    ModelSetRot(cart, &still);
    PlayerFollow(cart, kCartYaw[d]);
    CartWalls(cart);
    LoopStop(12, &cart->position);
  }
  g_work->cartShift = 0.0f;
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void AreaCart(uint32_t d) {
  R31bWork& w = *g_work;
  if (d == 0) {
    // Flag and areas change before the ride. A skip thus leaves them right, and CartSetUp puts the
    // cart at the matching end on the next entry.
    RoomFlagOn(kFlagCartFar);
    AreaEnable(kAreaCartNear, 0);
    AreaEnable(kAreaCartFar, 1);
  } else {
    RoomFlagOff(kFlagCartFar);
    AreaEnable(kAreaCartNear, 1);
    AreaEnable(kAreaCartFar, 0);
  }
  SceEventLock(0);
  EvtSetSkip(1, CartEnd, d, -1, 1);
  w.loopSound = 0;
  ModelObject* cart = RoomSetObjMoved(kCart);
  if (!cart) {
    RoomFault("no set object %d", kCart);
    RoomSkipDisarm();
    return CartEnd(d);
  }
  RoomPauseRun(cart, 1);
  ModelSetPos(cart, &kCartEnds[d]);
  PlayerFollow(cart, kCartYaw[d]);
  RoomCamera(d == 0 ? 31 : 32);
  w.loopSound = RoomSound(11, &cart->position, cart);
  CartShake(cart);
  // The ride from end 1 (x -8875) to end 0 (x 80250) goes toward positive x, the other toward
  // negative x.
  const float direction = d == 1 ? 1.0f : -1.0f;
  float v = 0.0f;
  bool fading = false;
  for (int n = 0;; ++n) {
    // The outward leg has no fixed end point. It stops once the fade begun on frame 90 has
    // finished, and the jump to the other side happens behind black.
    if (fading && !(SceEffectPortGet().FadeSlotFlags(2) & FADE_RUNNING)) break;
    // Gains 2 a frame, so the top speed of 100 is reached on the 50th frame.
    v = std::fmin(v + kCartAccel, kCartTop);
    const Vec4 at{cart->position.x + direction * v, cart->position.y, cart->position.z, 1.0f};
    ModelSetPos(cart, &at);
    PlayerFollow(cart, kCartYaw[d]);
    if (n == kCartFadeFrame) {
      SceEffectPortGet().FadeSet(2, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 30, 0);
      RoomTrace("FadeSet 2 out");
      fading = true;
    }
    EvtWait(1);
  }
  RoomPauseRun(cart, 1);
  const float decel = MathDecelDistance(v, kCartAccel);
  const Vec4& arrival = kCartEnds[1 - d];
  // The cart reappears short of the arrival by the braking distance plus 4000, which gives about
  // 40 frames at full speed before it brakes.
  const Vec4 lead{arrival.x - direction * (decel + kCartLead), arrival.y, arrival.z, 1.0f};
  ModelSetPos(cart, &lead);
  PlayerFollow(cart, kCartYaw[d]);
  v = kCartTop;
  CamReturnToArea(0);
  SceEffectPortGet().FadeSet(2, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, 30, FADE_MODE_END_OFF);
  for (;;) {
    // The floor of 10 keeps the cart moving even if braking would stop it early; otherwise the
    // loop might never reach the arrival.
    if (std::fabs(arrival.x - cart->position.x) < decel) v = std::fmax(v - kCartAccel, kCartSlowest);
    float x = cart->position.x + direction * v;
    // The comparison depends on the direction, and x is then clamped so that the cart can't
    // overshoot its end.
    const bool reached = direction > 0.0f ? x >= arrival.x : x <= arrival.x;
    if (reached) x = arrival.x;
    const Vec4 at{x, cart->position.y, cart->position.z, 1.0f};
    ModelSetPos(cart, &at);
    PlayerFollow(cart, kCartYaw[d]);
    if (reached) break;
    // The signed movement of this frame: -100 at full speed toward negative x. CartEnd returns it
    // to zero.
    w.cartShift = direction * v;
    EvtWait(1);
  }
  RoomSound(12, &cart->position);
  RoomSoundStop(&w.loopSound);  // the ride's loop sound ends with its stop sound
  CartShake(cart);
  RoomSkipDisarm();
  CartEnd(d);
}

// ---- The brute's scenes --------------------------------------------------------------------------------

void BruteBind() {
  ActorBindEnemy(&g_work->brute, kEntryBrute, -1, 0, 1, 1);
  RoomTrace("ActorBindEnemy %d %s", kEntryBrute, Brute() ? "made" : "none");
}

// For entries after the first visit. On the first visit AreaFirstVisit binds the brute itself,
// once its scene is over.
void BindBrute(uint32_t) {
  EvtWait(1);
  BruteBind();
  if (Brute()) BruteOrder(4);
  EvtTaskEnd();
}

void SlabEnd(uint32_t) {
  // Section1 left prop 3 with no health and its area off. Both are restored now, so the prop can
  // be struck from here on.
  PropHp(3, 1);
  AreaEnable(kAreaProp3, 1);
  ModelObject* slab = RoomSetObjMoved(kBlock193);
  if (slab) {
    // The block goes back to its saved x and z but at the low height of 125, ready for prop 3 to
    // raise it.
    const Vec4 at{g_work->slabSaved.x, kBlockLow, g_work->slabSaved.z, 1.0f};
    ModelSetPos(slab, &at);
    Follow(8, slab);
    ModelUpdateBindPose(slab, 1);
  }
  ActorSetPauseRun(&g_work->brute, 0);
  BruteOrder(6);
  RoomPauseRun(g_PlayerUnit, 0);
  PlayerAt(Vec4{-1450.0f, 0.0f, 113.0f, 1.0f}, -0.48f);
  SceneEnd();
  EvtTaskEnd();
}

void Slab(uint32_t) {
  if (RoomFlagIs(kFlagSlab)) return EvtTaskEnd();
  RoomFlagOn(kFlagSlab);
  SceneBegin();
  LightOn(19);
  BruteHold(1);
  PlayerBegin();
  ModelObject* p = g_PlayerUnit;
  if (p) {
    Place(p, p->position, kPi);
    Play(p, kBlockSlabPlayer, kPlayerMotion);
    PlayerAt(Vec4{-2357.5f, p->position.y, -36.0f, 1.0f}, kPi);
    RoomSound(14, &p->position);
  }
  if (ModelObject* slab = RoomSetObjMoved(kBlock193)) {
    // Save before PlaceZero overwrites the position. The skip is armed after this block because
    // SlabEnd reads the saved value.
    g_work->slabSaved = slab->position;
    PlaceZero(slab);
    Play(slab, kBlockSlab193, kObjectMotion);
  }
  EvtSetSkip(1, SlabEnd, 0, -1, 1);
  WaitMotion(p);
  RoomSkipDisarm();
  SlabEnd(0);
}

void BruteReturnsEnd(uint32_t) {
  ActorSetPauseRun(&g_work->brute, 0);
  BruteOrder(7);
  RoomPauseRun(g_PlayerUnit, 0);
  if (g_PlayerUnit) SceUnitEventEnd(g_PlayerUnit, 0);
  CamReturnToArea(0);
  SceneEnd();
  EvtTaskEnd();
}

// Started by SwitchEnd after the first switch of section 2. The flag keeps it from playing twice.
void BruteReturns(uint32_t) {
  if (RoomFlagIs(kFlagBruteReturned)) return EvtTaskEnd();
  RoomFlagOn(kFlagBruteReturned);
  SceneBegin();
  RoomCamera(34);
  BruteHold(1);
  PlayerBegin();
  PlayerAt(Vec4{12696.0f, 0.0f, 7280.0f, 1.0f}, -2.4f);
  EvtSetSkip(1, BruteReturnsEnd, 0, -1, 1);
  RoomCameraWait();
  RoomSkipDisarm();
  BruteReturnsEnd(0);
}

// The slab's collision follows it.
void SlabAt(float y) {
  ModelObject* slab = RoomSetObjMoved(kSlab);
  SetY(slab, y);
  Follow(12, slab);
}
void SlabMove(float from, float to, int frames) {
  const Vec4 at = At(kSlab);
  g_work->loopSound = RoomSound(4, &at);
  for (int i = 0; i < frames; ++i) {
    // The loop stops one step short: with 10 frames from 7313 its last height is 4613. The SlabAt
    // call after it sets the exact end.
    SlabAt(from + (to - from) * static_cast<float>(i) / static_cast<float>(frames));
    EvtWait(1);
  }
  SlabAt(to);
  RoomSoundStop(&g_work->loopSound);
  RoomSound(5, &at);
}

void BgmStop() {
  if (g_work->bgmChannel != kNoChannel) SceSoundPortGet().BgmControl(g_work->bgmChannel, BGM_STOP, 0, 0);
}

void FightEnd(uint32_t) {
  BgmStop();
  EffectsEnd(kEffectIdScene, kGroupScene);
  // A skip may come before or during the slab's fall, so its lowered height is set outright.
  SlabAt(kSlabDown);
  const Vec4 at = At(kSlab);
  LoopStop(5, &at);
  if (ModelObject* p = g_PlayerUnit) {
    ModelUpdateBindPose(p, 0);
    ModelMotUpdate(p);
  }
  RoomPauseRun(g_PlayerUnit, 0);
  PlayerAt(Vec4{54117.0f, 4266.0f, 13190.0f, 1.0f}, -2.147f);
  BruteOrder(5);
  ActorSetPauseRun(&g_work->brute, 0);
  StatFlagClear(kStatusFight);
  SceneEnd();
  EvtTaskEnd();
}

void AreaFight(uint32_t) {
  if (RoomFlagIs(kFlagFight)) return EvtTaskEnd();
  RoomFlagOn(kFlagFight);
  // Locks the brute's door for the fight; BruteDefeatedEnd unlocks it again.
  RoomDoorUnlockOff(kLockBruteDoor);
  SceneBegin();
  StatFlagSet(kStatusFight);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  g_work->bgmChannel = EvtBgmStart(1, 53);
  PlayerBegin();
  PlaceZero(g_PlayerUnit);
  Play(g_PlayerUnit, kBlockFightPlayer, kPlayerMotion);
  BruteOrder(4);
  if (ModelObject* b = Brute()) b->flags |= UNIT_DATA_BOUND;
  BruteHold(1);
  Effect(g_PlayerUnit, nullptr, nullptr, 1, 11, kEffectIdScene, kGroupScene);
  Effect(Brute(), nullptr, nullptr, 1, 12, kEffectIdScene, kGroupScene);
  EvtWait(1);
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  EvtSetSkip(1, FightEnd, 0, -1, 1);
  // The slab's fall is timed against the player's motion: 293 frames in, it drops over 10 frames,
  // and then the rest of the motion is waited out.
  EvtWait(293);
  SlabMove(kSlabUp, kSlabDown, kSlabFallFrames);
  WaitMotion(g_PlayerUnit);
  RoomSkipDisarm();
  FightEnd(0);
}

// Leaves the slab up, the door released and its area off, the state SlabSetUp builds when the room
// is entered after the defeat.
void BruteDefeatedEnd(uint32_t) {
  SlabAt(kSlabUp);
  const Vec4 at = At(kSlab);
  LoopStop(5, &at);
  ActorSetPauseRun(&g_work->brute, 0);
  EnemyBase* door = nullptr;
  if (EtcGetDoor(kEtcDoorBrute, &door) && door) ROOM_CALL(EmDoorRelease, door);
  AreaEnable(kAreaBruteDoor, 0);
  RoomDoorUnlockOn(kLockBruteDoor);
  PlayerAt(Vec4{55080.0f, 4266.0f, 13710.0f, 1.0f}, -2.718f);
  if (g_PlayerUnit) g_PlayerUnit->Update();
  SceneEnd();
  EvtTaskEnd();
}

void BruteDefeated(uint32_t) {
  // R31bFrame may start this task on several frames while the brute has no health left; this test
  // lets the first one through.
  if (RoomFlagIs(kFlagBruteBeaten)) return EvtTaskEnd();
  RoomFlagOn(kFlagBruteBeaten);
  SceneBegin();
  SceSoundPortGet().BgmRoomStop(3);
  ActorSetPauseRun(&g_work->brute, 1);
  while (!ActorBruteReady(&g_work->brute)) EvtWait(1);
  RoomCamera(30);
  SlabMove(kSlabDown, kSlabUp, kSlabRiseFrames);
  RoomCameraWait();
  BruteDefeatedEnd(0);
}

// Runs on a skip only. The normal path of AreaMusic leaves the music playing.
void MusicEnd(uint32_t) {
  SceEffectPort& fx = SceEffectPortGet();
  // An instant black followed by a 10-frame fade in covers the cut back to the player's camera.
  fx.FadeSet(0, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  if (g_work->bgmChannel != kNoChannel) {
    EvtBgmStop(g_work->bgmChannel);
    g_work->bgmChannel = kNoChannel;
  }
  fx.FadeSet(0, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, 10, FADE_MODE_END_OFF);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void AreaMusic(uint32_t) {
  if (RoomFlagIs(kFlagMusic)) return EvtTaskEnd();
  RoomFlagOn(kFlagMusic);
  AreaEnable(kAreaMusic, 0);
  SceEventLock(1);
  EvtSetSkip(1, MusicEnd, 0, -1, 1);
  g_work->bgmChannel = SceSoundPortGet().BgmPlay(0, 46, BGM_RESUME, 0, 0);
  RoomTrace("BgmPlay 46");
  RoomCamera(40);
  RoomCameraWait();
  RoomSkipDisarm();
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// Every section-2 object and its linked parts.
template <class Step>
void EachSection2Unit(Step step) {
  const Section& sec = kSections[2];
  for (int k = 0; k < sec.count; ++k)
    for (ModelObject* o = SetObjGet(sec.objects[k]); o; o = SetObjGetPrevPart(o)) step(o);
}
// Hides the models but touches no collision, so Section2 switches the enemy slots off itself.
void HideSection2() {
  const Section& sec = kSections[2];
  for (int k = 0; k < sec.count; ++k) RoomSetObjShow(sec.objects[k], false);
  for (int t = 0; t < kTiles; ++t) RoomSetObjShow(Tile(2, t), false);
}

void FinalEnd(uint32_t) {
  BgmStop();
  HideSection(2);
  SceSoundPortGet().BgmRoomStop(3);
  if (PlayerBase* player = PlPlayer()) ROOM_CALL(PlSetMotionByHealth, player, PL_MT_IDLE, PL_MT_HURT_IDLE, 0, 0, 4);
  if (g_PlayerUnit) ModelMotUpdate(g_PlayerUnit);
  RoomPauseRun(g_PlayerUnit, 0);
  PlayerAt(Vec4{37120.0f, 4265.0f, -1500.0f, 1.0f}, 0.72f);
  if (ModelObject* b = Brute()) b->flags &= ~UNIT_DATA_BOUND;
  ActorSetPauseRun(&g_work->brute, 0);
  Play(RoomUnit<ModelObject>(g_work->machine), kBlockMachineAfter, kObjectMotion);
  HideSection2();
  EffectsEnd(kEffectIdScene, kGroupScene);
  Lights(-1);
  StatFlagClear(kStatusFight);
  SceEffectPortGet().FadeSet(2, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, 40, FADE_MODE_END_OFF);
  CamReturnToArea(0);
  SceneEnd();
  // Saved after the flags, places and lights are settled, so the snapshot holds the finished
  // state.
  RoomSnapshotSave();
  EvtTaskEnd();
}

void AreaFinal(uint32_t) {
  // The collapse flag is shared with Collapse. Whichever sets it first, this scene or a time-out,
  // shuts the other out.
  if (RoomFlagIs(kSections[2].collapseFlag)) return EvtTaskEnd();
  RoomFlagOn(kSections[2].collapseFlag);
  AreaEnable(kAreaFinal, 0);
  RoomGlobalOff(kGlobalCounting);
  SceneBegin();
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  g_work->bgmChannel = EvtBgmStart(1, 52);
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  EvtSetSkip(1, FinalEnd, 0, -1, 1);
  BruteOrder(2);
  ActorSetPauseRun(&g_work->brute, 1);
  PlaceZero(Brute());
  if (ModelObject* machine = RoomUnit<ModelObject>(g_work->machine)) {
    RoomPauseRun(machine, 1);
    PlaceZero(machine);
    Play(machine, kBlockMachineFinal, kObjectMotion);
  }
  PlayerBegin();
  PlaceZero(g_PlayerUnit);
  Play(g_PlayerUnit, kBlockFinalPlayer, kPlayerMotion);
  Effect(nullptr, nullptr, nullptr, 1, 10, kEffectIdScene, kGroupScene);
  RoomSetObjsShow({77, 149, 152}, false);
  // One motion block drives each object of the section and its linked parts; the active flag is
  // set before it plays.
  EachSection2Unit([](ModelObject* o) {
    o->flags |= UNIT_ACTIVE;
    Play(o, kBlockFinalObjects, kPlayerMotion);
  });
  for (int t = 0; t < kTiles; ++t) RoomSetObjShow(Tile(2, t), false);
  for (int k = 0; k < kPillars; ++k) RoomSetObjsShow({kPillarWhole[k], kPillarBroken[k]}, false);
  for (int j = 0; !RoomMotionEnded(g_PlayerUnit); ++j) {
    // The fade and the music stop begin on frame 250, but the scene lasts until the player's
    // motion has ended.
    if (j == kFinalFadeFrame) {
      SceEffectPortGet().FadeSet(2, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 30, 0);
      SceSoundPortGet().BgmRoomStop(3);
    }
    EvtWait(1);
  }
  RoomCameraWait();
  EvtWait(20);
  RoomSkipDisarm();
  FinalEnd(0);
}

// ---- The first visit -----------------------------------------------------------------------------------

// The section structures hidden before the first visit: the sections' objects (less 186 and 225), every
// floor tile, then the blocks 186, 187, 192, 193, 198, 147 and 151.
template <class Step>
void EachHiddenBeforeVisit(Step step) {
  for (int s = 0; s < 3; ++s)
    for (int k = 0; k < kSections[s].count; ++k) {
      const int n = kSections[s].objects[k];
      if (n != 186 && n != 225) step(n);
    }
  // The lowest tile number of each section. Tile() gives 26 down to 22 for the first row, so
  // section 0 covers 22 to 46, section 1 52 to 76 and section 2 82 to 106.
  for (int base : {22, 52, 82})
    for (int t = 0; t < kTiles; ++t) step(base + t);
  // Apart from 186 these were already passed above as section objects, so step must allow the same
  // number twice.
  for (int n : {186, 187, 192, 193, 198, 147, 151}) step(n);
}

void Scene00(EventInstance* e, uint32_t) {
  // Phase 0 swaps the room's objects for the scene and phase 2 swaps them back. The ambient
  // effects ended here are spawned again by AreaFirstVisit.
  if (e->phase == 0) {
    EffectsEnd(kEffectIdScene, kGroupAmbient);
    RoomSetObjsShow({130, 244}, false);
    RoomSetObjShow(107, true);
  } else if (e->phase == 2) {
    RoomSetObjsShow({130, 244}, true);
    RoomSetObjShow(107, false);
  }
}

void AreaFirstVisit(uint32_t) {
  if (RoomFlagIs(kFlagVisited)) return EvtTaskEnd();
  RoomFlagOn(kFlagVisited);
  AreaEnable(kAreaFirstVisit, 0);
  SceEventLock(0);
  EvtPlacePlayer(-21730.0f, 0.0f, 3800.0f, 2.81f);
  RoomPlayScene(kScene, 0);
  Lights(1);
  PlayerAt(Vec4{-21730.0f, 0.0f, 3800.0f, 1.0f}, 2.81f);
  SceEventUnlock(0);
  RoomProgressOn(kProgressVisited);
  GameRankFloor();
  BruteBind();
  Effect(nullptr, nullptr, nullptr, 1, 3, kEffectIdScene, kGroupAmbient);
  if (g_SystemWork->game.costume != kCostumeOneEffect) Effect(g_PlayerUnit, nullptr, nullptr, 3, 42, kEffectIdRoom, 15);
  Effect(g_PlayerUnit, nullptr, nullptr, 3, 43, kEffectIdRoom, 15);
  // Shows exactly what R31bInit hid before the first visit.
  EachHiddenBeforeVisit([](int n) { RoomSetObjShow(n, true); });
  RoomSetObjsShow({5, 135}, false);
  EvtTaskEnd();
}

// ---- Set-up --------------------------------------------------------------------------------------------

void EnemyWalls() {
  uint32_t length = 0;
  const uint8_t* block = RoomDataBlock(14, &length);
  if (!block) return RoomFault("collision block 14");
  // The entries run backwards: slot 13 takes entry 4 and the cart's slot 16 takes entry 1.
  constexpr int kEntries[4] = {4, 3, 2, 1};
  for (int k = 0; k < 4; ++k) {
    g_work->wallHitsEnemy[13 + k] =
        ROOM_CALL(HitObjCreate, &HitSysEat, block, length, nullptr, nullptr, static_cast<uint32_t>(kEntries[k]));
    if (!g_work->wallHitsEnemy[13 + k]) RoomFault("collision block 14 entry %d", kEntries[k]);
  }
}

void Pillars() {
  for (int k = 0; k < kPillars; ++k) {
    RoomSetObjShow(kPillarWhole[k], true);
    RoomSetObjShow(kPillarBroken[k], false);
  }
}

void Machine() {
  const Vec4 at{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  ModelObject* machine = RoomSetObjFromBlocks(kBlockMachineModel, kBlockMachineTextures, at, still, kMachineModel);
  if (!machine) return;
  RoomUnitSet(&g_work->machine, machine);
  machine->flags |= UNIT_FIXED_BOUND;
  Play(machine, kBlockMachineIdle, kMachineIdleFlags);
}

void HangingProp() {
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(kBlockHangModel, &modelLength);
  uint8_t* texture = RoomDataBlock(kBlockHangTextures, &textureLength);
  if (!model || !texture) return RoomFault("hanging prop blocks %d and %d", kBlockHangModel, kBlockHangTextures);
  const Vec4 at{92385.0f, 9383.0f, -8372.0f, 1.0f}, turn{0.0f, 1.57f, 0.0f, 0.0f};
  EnemyBase* prop =
      ROOM_CALL(EmAnimPropCreate, PlacementData{model, modelLength, texture, textureLength}, &at, &turn, 2);
  if (!prop) return;
  ModelPmdAttach(kHangModel, prop, nullptr, MODEL_PMD_CLASS_ROOM);
  // The motions live in the room's work because the prop is handed pointers to them. It gets none
  // unless all three bind.
  MotionData* m = g_work->hangMotions;
  if (RoomMotionBind(&m[0], kBlockHangIdle) && RoomMotionBind(&m[1], kBlockHangTrigger) &&
      RoomMotionBind(&m[2], kBlockHangFall))
    EmAnimPropSetMotions(prop, &m[0], &m[1], &m[2]);
}

void SectionEffects(std::initializer_list<std::pair<int, int>> numbersAndGroups) {
  for (const auto& [number, group] : numbersAndGroups) Effect(nullptr, nullptr, nullptr, 1, number, kEffectIdRoom, group);
}

void Section0() {
  if (RoomFlagIs(kSections[0].collapseFlag)) {
    // All groups come on first, then the listed ones go off, which gives the same lights as
    // pattern 3.
    Lights(-1);
    for (int g : {2, 7, 8, 9, 12, 13, 14, 15}) LightOff(g);
    return HideSection(0);
  }
  MakeBlock(0, 186, 5);
  MakeBlock(0, 187, 6);
  MakeProp(184, 0);
  MakeProp(185, 1);
  RoomAreaSet(17, AreaSwitch);
  AreaSetCallback(18, ROOM_TASK_LEVEL, 0, AreaSwitch, 1, 1);
  RoomAreaSet(3, AreaShutter);
  SectionEffects({{6, 4}, {18, 80}, {19, 81}, {24, 90}, {25, 89}});
}

void Section1() {
  if (RoomFlagIs(kSections[1].collapseFlag)) {
    Lights(-1);
    for (int g : {2, 3, 7, 8, 9, 12, 13, 14, 15, 16, 17, 18, 19, 20}) LightOff(g);
    return HideSection(1);
  }
  MakeBlock(0, 192, 7);
  MakeBlock(1, 193, 8);
  MakeBlock(4, 198, 9);
  MakeProp(195, 2);
  MakeProp(197, 3);
  MakeProp(200, 4);
  AreaSetCallback(21, ROOM_TASK_LEVEL, 0, AreaSwitch, 2, 1);
  AreaSetCallback(22, ROOM_TASK_LEVEL, 0, AreaSwitch, 3, 1);
  AreaSetCallback(6, ROOM_TASK_LEVEL, 0, AreaShutter, 1, 1);
  // Block 193 starts raised, and prop 3 stays dead until the slab scene brings the block down.
  ModelObject* slab = RoomSetObjMoved(kBlock193);
  SetY(slab, kBlockHigh);
  Follow(8, slab);
  LightOff(19);
  PropHp(3, 0);
  AreaEnable(kAreaProp3, 0);
  SectionEffects({{7, 5}, {20, 83}, {21, 82}, {26, 92}, {27, 93}, {29, 91}});
}

void Section2() {
  if (RoomFlagIs(kSections[2].collapseFlag)) {
    HideSection2();
    for (int slot : {15, 2, 10, 11, 12}) EnemyWallOff(slot);
    return Lights(-1);
  }
  MakeBlock(0, 151, 10);
  MakeBlock(3, 147, 11);
  MakeProp(152, 5);
  AreaSetCallback(28, ROOM_TASK_LEVEL, 0, AreaSwitch, 4, 1);
  AreaSetCallback(29, ROOM_TASK_LEVEL, 0, AreaSwitch, 5, 1);
  AreaSetCallback(8, ROOM_TASK_LEVEL, 0, AreaShutter, 2, 1);
  RoomAreaSet(kAreaFinal, AreaFinal);
  // Block 147 starts low and waits for switch 4. MakeBlock must come first so that Follow has
  // collision to move.
  ModelObject* block = RoomSetObjMoved(kBlock147);
  SetY(block, kBlockLow);
  Follow(11, block);
  Machine();
  Pillars();
  SectionEffects({{8, 6}, {9, 7}, {22, 84}, {23, 85}, {28, 94}});
}

void SlabSetUp() {
  EnemyBase* door = nullptr;
  const bool hasDoor = EtcGetDoor(kEtcDoorBrute, &door) && door;
  // Until the brute is beaten the slab has collision and the door is closed; afterwards the door
  // is released and no slab walls are made.
  if (!RoomFlagIs(kFlagBruteBeaten)) {
    MakeBlock(2, kSlab, 12);
    RoomAreaSet(kAreaFight, AreaFight);
    if (hasDoor) ROOM_CALL(EmDoorClose, door);
  } else {
    if (hasDoor) ROOM_CALL(EmDoorRelease, door);
    AreaEnable(kAreaBruteDoor, 0);
  }
  SlabAt(kSlabUp);
}

void CartSetUp() {
  RoomAreaSet(kAreaCartNear, AreaCart);
  AreaSetCallback(kAreaCartFar, ROOM_TASK_LEVEL, 0, AreaCart, 1, 1);
  // The flag remembers the last ride: the cart stands at that end, and the area for riding from
  // there is the one enabled.
  const bool far = RoomFlagIs(kFlagCartFar);
  AreaEnable(kAreaCartNear, far ? 0 : 1);
  AreaEnable(kAreaCartFar, far ? 1 : 0);
  ModelObject* cart = RoomSetObjMoved(kCart);
  if (!cart) return RoomFault("no set object %d", kCart);
  ModelSetPos(cart, &kCartEnds[far ? 1 : 0]);
  CartWalls(cart);
}

}  // namespace

void R31bInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R31bWork& w = *g_work;
  ROOM_CALL(EffWaterQueryBlock, 1);
  Lights(-1);
  EnemyWalls();
  ROOM_CALL(ReadModuleGet, EmSetEntryGetType(kEntryBrute), nullptr, 0);
  if (!RoomFlagIs(kFlagVisited)) EachHiddenBeforeVisit([](int n) { RoomSetObjShow(n, false); });
  else RoomSetObjsShow({5, 135}, false);
  St3LeverPair(5, 7, 9);
  St3LeverPair(6, 8, 10);
  EvtRegisterFunc("evt_r31bs00_func", Scene00);
  // Shutters and enemy walls must exist before the section calls, because a collapsed section
  // switches off the enemy side of those slots.
  for (int s = 0; s < kShutterSlots; ++s) MakeShutter(kSections[s].shutter, s);
  // Keep the crossing order. A collapsed section resets the lights, so the furthest one that has
  // fallen decides how the room is lit.
  Section0();
  Section1();
  Section2();
  SlabSetUp();
  RoomDoorUnlockOn(kLockBruteDoor);
  CartSetUp();
  if (!RoomFlagIs(kFlagVisited)) RoomAreaSet(kAreaFirstVisit, AreaFirstVisit);
  else RoomStart(BindBrute);
  if (!FlagArrayTest(kGlobalMusicSpent)) RoomAreaSet(kAreaMusic, AreaMusic);
  w.switchCount = 0;
  Effect(nullptr, nullptr, nullptr, 1, 3, kEffectIdScene, kGroupAmbient);
  w.bgmChannel = kNoChannel;
  HangingProp();
  // The language chooses between two sets of areas; the set for the other case is switched off.
  if (g_OptionWork->language == kLanguageSecond) RoomAreasEnable({132, 134, 135, 136, 137}, 0);
  else RoomAreasEnable({148, 149}, 0);
}

void R31bFrame() {
  R31bWork* w = g_work;
  // The polling below matters only between the first visit and the brute's defeat.
  if (!w || RoomFlagIs(kFlagBruteBeaten) || !RoomFlagIs(kFlagVisited)) return;
  if (!RoomFlagIs(kSections[0].collapseFlag)) {
    CheckProp(kProps[0].flag, 0);
    CheckProp(kProps[1].flag, 1);
  }
  if (!RoomFlagIs(kSections[1].collapseFlag))
    for (int p : {2, 3, 4}) CheckProp(kProps[p].flag, p);
  if (!RoomFlagIs(kSections[2].collapseFlag)) CheckProp(kProps[5].flag, 5);
  if (!Brute()) return;
  const int t = ActorBruteTile(&w->brute);
  // The tile number counts through all three sections, 25 to each. Number 31 is section 1, tile 6,
  // which Tile() turns into object 26 + 5 - 1 + 30 = 60.
  if (t != ACTOR_BRUTE_NO_TILE && t / kTiles < 3) RoomSetObjShow(Tile(t / kTiles, t % kTiles), false);
  const int k = ActorBrutePillar(&w->brute);
  if (k >= 0 && k < kPillars) {
    RoomSetObjShow(kPillarWhole[k], false);
    RoomSetObjShow(kPillarBroken[k], true);
  }
  // The game flag stays a mere request: Slab sets its own room flag at once, and that ends the
  // restarts.
  if (!RoomFlagIs(kFlagSlab) && FlagArrayTest(kGlobalSlab)) RoomStart(Slab);
  if (RoomFlagIs(kFlagFight) && ActorGetHp(&w->brute) <= 0) RoomStart(BruteDefeated);
}
