// Room 0x50a: four walls that the room's type-0x2b enemies break (the type sets game-flag bits 0 to 3);
// a broken wall stays open for good (room flags 0 to 3). The first step into area 2 shows entry 19 in
// a cut-in; the music follows the type's live members, the camera area after the cut-in their count.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "dwr/files/dwr_stream.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_areas.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Runs four breakable walls and a one-time cut-in as room tasks that share the work block behind
// g_work. R50aInit builds the collision of all four walls, then brings the room into line with its
// saved flags; Walls polls the game flags after that and sends each new break through WallBreak to
// WallOpen. Re-entry calls WallOpen directly, so an already broken wall opens without sound or
// effect. The cut-in is armed while room flag 6 is clear, and R50aFrame sets camera area 1 and
// areas 4 and 5 to match.
enum : uint32_t { kFlagCutIn = 6 };
enum : uint8_t { kTypeBreaker = 0x2b };
enum : int { kEntryShown = 19, kEntryPlaced = 18, kEventMusic = 76 };
// The event music opened, not played: the cut-in plays it.
constexpr uint32_t kMusicOpened = BGM_RESUME & ~static_cast<uint32_t>(BGM_PLAY);
constexpr float kHalfPi = 1.5707964f;

// The lists only refer to arrays that live as long as kWalls itself, so a copy of a Wall must not
// outlive the one it came from.
struct Wall {
  Vec4 at;
  float yaw;
  int mainBlock, enemyBlock;
  Vec4 point;  // of the break's sound and effect
  float breakYaw;
  std::initializer_list<int> hidden;
  int fse[2];  // walls 0 and 1: the floor-sound entries switched off (-1 none)
  std::initializer_list<int> off, on;
};
// The index is also the game flag and the room flag number, so reordering the rows would open the
// wrong walls. Walls 0 and 1 share collision blocks 30 and 31, set apart only by position and yaw.
// breakYaw is close to the wall's own yaw for these two (-3.2184 plus a full turn is 3.0648,
// against 3.0543), but half a turn away for walls 2 and 3.
const Wall kWalls[4] = {
    {{13389.0f, -56.0f, 38152.0f, 1.0f}, -3.2184f, 30, 31, {13370.0f, -70.0f, 38135.0f, 1.0f}, 3.0543f, {4, 5},
     {0, 2}, {128, 132}, {131, 135}},
    {{20505.0f, -56.0f, 36293.0f, 1.0f}, -2.9025f, 30, 31, {20500.0f, -60.0f, 36273.0f, 1.0f}, 3.3685f, {6, 7},
     {1, 3}, {134, 137, 171}, {136, 138, 172}},
    {{1579.0f, 0.0f, 35259.0f, 1.0f}, 0.7774f, 32, 32, {1329.0f, 0.0f, 35360.0f, 1.0f}, -2.3562f, {14, 15, 16},
     {-1, -1}, {}, {}},
    {{44737.0f, 0.0f, 37383.0f, 1.0f}, kHalfPi, 32, 32, {44629.0f, 0.0f, 37658.0f, 1.0f}, -kHalfPi, {18, 17, 19},
     {-1, -1}, {}, {}},
};

// wallHits belong to HitSysSat and wallHitsEnemy to HitSysEat, and each must be deleted from its
// own system. eventBgm is filled only while the cut-in is still to come.
struct R50aWork {
  HitObject* wallHits[4];
  HitObject* wallHitsEnemy[4];
  ActorHandle cutinActor;
  int32_t eventBgm;
  MotionData traverse;
};
R50aWork* g_work = nullptr;

// Returns null after reporting a missing block; WallCollisionDelete accepts that null, so the wall
// can still be opened later.
HitObject* WallCollision(HitSystem* system, int block, const Wall& w) {
  uint32_t length = 0;
  const uint8_t* mesh = RoomDataBlock(block, &length);
  if (!mesh) {
    RoomFault("wall collision block %d", block);
    return nullptr;
  }
  const Vec4 turn{0.0f, w.yaw, 0.0f, 0.0f};
  return ROOM_CALL(HitObjCreate, system, mesh, length, &w.at, &turn, 0);
}
// Takes the address of the field so that it can clear it, which makes a second delete do nothing.
void WallCollisionDelete(HitSystem* system, HitObject** object) {
  if (*object) HitObjDelete(system, *object);
  *object = nullptr;
}

// A broken wall: its collisions and set objects gone; walls 0 and 1 switch floor sounds and areas.
void WallOpen(int n) {
  const Wall& w = kWalls[n];
  WallCollisionDelete(&HitSysSat, &g_work->wallHits[n]);
  WallCollisionDelete(&HitSysEat, &g_work->wallHitsEnemy[n]);
  RoomSetObjsShow(w.hidden, false);
  for (int e : w.fse)
    if (e >= 0) RoomFseEnable(static_cast<uint8_t>(e), 0);
  // Wall 0, for example, trades areas 128 and 132 for 131 and 135; the empty lists of walls 2 and
  // 3 change nothing.
  RoomAreasEnable(w.off, 0);
  RoomAreasEnable(w.on, 1);
  RoomTrace("WallOpen %d", n);
}

// The break as it happens: walls 0 and 1 sound (the breaker's bank), every wall its effect.
void WallBreak(int n) {
  const Wall& w = kWalls[n];
  if (n < 2) {
    RoomTrace("SndSeRequest 8 27");
    const float at[4] = {w.point.x, w.point.y, w.point.z, 1.0f};
    SceSoundPortGet().SndSeRequest(8, 27, at, kTypeBreaker, 0, nullptr);
  }
  const Vec4 turn{0.0f, w.breakYaw, 0.0f, 0.0f};
  const int effect = n < 2 ? 5 : 3;
  RoomTrace("EffSpawn 1 %d", effect);
  SceEffectPortGet().EffSpawn(nullptr, -1, &w.point, &turn, 1, effect, 0, 0, nullptr, nullptr);
  WallOpen(n);
}

// Loops for the whole visit and so has no EvtTaskEnd.
void Walls(uint32_t) {
  for (;; EvtWait(1))
    for (uint32_t n = 0; n < 4; ++n)
      if (FlagArrayTest(n) && !RoomFlagIs(n)) {
        // Set before the break, this keeps the wall from breaking again on the next pass while its
        // game flag is still up.
        RoomFlagOn(n);
        WallBreak(static_cast<int>(n));
      }
}

bool BreakerFighting() { return St5Fighting(kTypeBreaker, kTypeBreaker); }
void BattleMusic(uint32_t) { St5BattleMusic(BreakerFighting); }

// Reached either as the skip handler or by the direct call at the end of CutIn, so it must undo
// the whole set-up by itself. It ends the task, and nothing placed after the call in CutIn would
// run.
void CutInEnd(uint32_t) {
  // The effects are looked up by unit, so they have to go before ActorRelease gives up the handle
  // below.
  if (ModelObject* unit = ActorGet(&g_work->cutinActor)) {
    SceEffectPort& fx = SceEffectPortGet();
    fx.EffKillParticles(1, 0, unit);
    fx.EffKill(1, 0, unit);
    fx.EffKillObjects(1, 0, unit);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  ActorSetPauseRun(&g_work->cutinActor, 0);
  if (ModelObject* p = g_PlayerUnit) {
    const Vec4 at{219.0f, 0.0f, 25932.0f, 1.0f}, turn{0.0f, 3.1f, 0.0f, 0.0f};
    ModelSetPos(p, &at);
    ModelSetRot(p, &turn);
  }
  ROOM_CALL(GameRankFloor);
  ActorRelease(&g_work->cutinActor);
  ActorHandle placed{};
  ROOM_CALL(ActorBindEnemy, &placed, kEntryPlaced, -1, 1, 1, 1);
  // Moves the new unit away from the start position that EntryRewrite stored in entry 18; the two
  // sets of numbers differ on purpose of neither matching the other.
  const Vec4 at{529.26f, -25.64f, 5624.71f, 1.0f}, turn{0.0f, -0.3f, 0.0f, 0.0f};
  ActorSetPos(&placed, &at);
  ActorSetRot(&placed, &turn);
  EvtTaskEnd();
}

// Entry 18 made to stand at (-1650, 80, 30780), turned 16292 of 32768 a turn, when it is made.
void EntryRewrite() {
  // Points into the enemy set itself, so the edit must come before CutInEnd binds entry 18.
  uint8_t* e = g_SystemWork->game.enemySet[kEntryPlaced];
  e[EM_SET_ENTRY_STATE] |= EM_SET_STATE_ENABLED;
  e[EM_SET_ENTRY_START_KIND] = 1;
  const int16_t at[3] = {-165, 8, 3078};
  // Positions are stored in tens, low byte first: -165 stands for -1650 and is written as 5B FF.
  for (int i = 0; i < 3; ++i) DwrStoreLE16(e + EM_SET_ENTRY_POSITION + 2 * i, static_cast<uint16_t>(at[i]));
  // The offset of 2 selects the second 16-bit word of the rotation; the first and third keep their
  // values.
  DwrStoreLE16(e + EM_SET_ENTRY_ROTATION + 2, 16292);
  RoomTrace("EnemySetEntry %d", kEntryPlaced);
}

void CutIn(uint32_t) {
  RoomFlagOn(kFlagCutIn);
  ROOM_CALL(ActorBindEnemy, &g_work->cutinActor, kEntryShown, -1, 1, 1, 1);
  EntryRewrite();
  SceEventLock(0);
  BgmControl(g_work->eventBgm, BGM_CONTROL_PLAY, 0, 0);
  ActorSetPauseRun(&g_work->cutinActor, 1);
  // Armed only once the actor is bound, entry 18 rewritten and the event locked, because CutInEnd
  // relies on all three.
  RoomSkipArm(CutInEnd, -1);
  RoomCamera(2);
  RoomCameraWait();
  // Disarmed before the direct call, so that a late skip cannot run CutInEnd a second time.
  RoomSkipDisarm();
  CutInEnd(0);
}

void Message(uint32_t) {
  SceMessageEx(0, -1, 4, 0);
  EvtTaskEnd();
}
// Area 10, switched off by R50aInit, comes on only after this wait.
void Delay(uint32_t) {
  EvtWait(86);
  AreaEnable(10, 1);
  EvtTaskEnd();
}

}  // namespace

void R50aInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  AreaEnable(3, 0);
  RoomSetObjsShow({35, 36}, false);
  AreaSetPromptStyle(6, 1);
  St5TraverseSet(3, 33, &g_work->traverse);
  ROOM_CALL(ReadModuleGet, kTypeBreaker, nullptr, 0);
  RoomStart(Walls);
  // Collision is made for broken walls too; the next loop removes it again through WallOpen, so
  // the two loops must stay in this order.
  for (int n = 0; n < 4; ++n) {
    g_work->wallHits[n] = WallCollision(&HitSysSat, kWalls[n].mainBlock, kWalls[n]);
    g_work->wallHitsEnemy[n] = WallCollision(&HitSysEat, kWalls[n].enemyBlock, kWalls[n]);
  }
  for (uint32_t n = 0; n < 4; ++n) {
    if (RoomFlagIs(n))
      WallOpen(static_cast<int>(n));
    else
      RoomAreasEnable(kWalls[n].on, 0);
  }
  if (!RoomFlagIs(kFlagCutIn)) {
    g_work->eventBgm = ROOM_CALL(BgmPlay, 1, kEventMusic, kMusicOpened, 0, 0);
    RoomAreaSet(2, CutIn);
  }
  RoomStart(BattleMusic, 0, ROOM_TASK_SYSTEM_PAUSE);
  RoomAreaSet(1, Message);
  RoomAreaSet(11, Delay);
  AreaEnable(10, 0);
}

// Sets areas 4 and 5 on every call after the cut-in, so a change made to them elsewhere would be
// overwritten.
void R50aFrame() {
  if (!g_work) return;
  if (!RoomFlagIs(kFlagCutIn)) return CamAreaSetState(1, 0, 0);
  const bool fighting = SceCountEnemies(kTypeBreaker, -1) != 0;
  CamAreaSetState(1, 0, fighting ? 1 : 0);
  RoomAreasEnable({4, 5}, fighting ? 0 : 1);
}
