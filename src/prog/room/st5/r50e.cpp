// Room 0x50e: a chapter's start. The first entry shows chapter card 22, plays r50es00 and, unless it was
// skipped, r50es01, then opens the map screen. Five one-shot doors, the double door of EtcModel doors 3
// and 8 held until the second ambush, a restart point taken once, and two ambushes: the first when the
// player steps into area 30, the second once the first wave has thinned to four and 5400 frames have
// passed or shop flags 118 to 121 are all set (never while global flag 70 holds it). The music follows
// the common enemies.
#include "prog/effect/area/eff_area.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/emitter/snd_emitter.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"

namespace {

enum : uint32_t {
  kFlagEntered = 0,
  kFlagAmbush2 = 1,
  kFlagFirstSceneSkipped = 2,
  kFlagAmbush1 = 3,
  kFlagCheckpoint = 5,
};
enum : uint32_t { kGlobalCleared = 0, kGlobalWave2Bound = 1, kGlobalHoldAmbush2 = 70 };
enum : uint16_t { kRoom = 0x50e };
enum : int { kCard = 22, kActors = 15, kAmbush2Wait = 5400, kAmbush2Thinned = 4 };
enum : int { kAreaAmbush1 = 30, kAreaLocked = 31, kAreaCheckpoint = 32 };
enum : int { kDoorA = 3, kDoorB = 8 };
constexpr char kScene00[] = "event/evd/r50es00.evd", kScene01[] = "event/evd/r50es01.evd";

struct R50eWork {
  ActorHandle actors[kActors];  // handle n on entry n (9 unused)
};
R50eWork* g_work = nullptr;

const St5Door kDoors[5] = {{18, 134, 13, 6, 3, 91, 135, -1, -1},
                           {19, 137, 14, 9, 3, 91, 136, -1, -1},
                           {20, 132, 15, 8, 6, 91, 137, -1, -1},
                           {21, 135, 16, 7, 3, 91, 138, -1, -1},
                           {24, 144, 19, 11, 23, 25, 158, 159, -1}};

void Black() { SceEffectPortGet().FadeSet(1, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0); }
// Gives null both when the lookup fails and when it yields no door, so every caller here tests the
// result before using the door.
EnemyBase* Door(int n) {
  EnemyBase* door = nullptr;
  return EtcGetDoor(n, &door) ? door : nullptr;
}
ActorHandle* Actor(int n) { return &g_work->actors[n]; }
// Entry n bound to handle n (any selector, spawn check, marked); running while paused when asked.
void Bind(int n, bool pauseRun) {
  ActorBindEnemy(Actor(n), n, -1, 1, 1, 1);
  if (pauseRun) ActorSetPauseRun(Actor(n), 1);
}
// Both ends are included: Ambush1End passes 0 and 8 for nine handles, Ambush2End 10 and 14 for
// five, which steps over the unused handle 9.
void PauseRun(int first, int last, uint8_t on) {
  for (int n = first; n <= last; ++n) ActorSetPauseRun(Actor(n), on);
}
void Send(int n, float x, float y, float z) {
  const Vec4 at{x, y, z, 1.0f};
  ActorCallOp16(Actor(n), &at, 1);
}

// Uses the same pair 0x10, 0x20 that WaitAmbush2 counts with, so the music and the second ambush
// look at the same kind of enemy.
bool CommonFighting() { return St5Fighting(0x10, 0x20); }
void BattleMusic(uint32_t) { St5BattleMusic(CommonFighting); }

// ---- The chapter start ------------------------------------------------------------------------------------

void ChapterStart(uint32_t) {
  EvtWait(1);
  SceEventLock(0);
  St5ChapterCardShow(kCard, 1);
  SceEventUnlock(0);
  SceEventLock(0);
  RoomPlayScene(kScene00, 0);
  // Scene00 raises this flag when r50es00 reports the skipped phase, so the test has to come after
  // that scene has been played.
  if (!RoomFlagIs(kFlagFirstSceneSkipped)) RoomPlayScene(kScene01, 0);
  EvtPlacePlayer(37424.0f, 0.0f, -37641.0f, -1.11f);
  SceEventUnlock(0);
  Black();
  ROOM_CALL(AreaTrigger, 149);
  EvtWait(1);
  Black();
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
  for (int stream : {0, 1}) ROOM_CALL(SndAmbienceStart, stream, 0);
  ROOM_CALL(SsRequest, SS_REQUEST_MAP, 1);
  // The wait comes before the test, so at least one frame passes after the map request even when
  // the status flag is already set.
  do EvtWait(1);
  while (!StatFlagTest(SS_STAT_MAY_OPEN));
  // R50eInit turned emitters 0 and 1 off for the first entry; they come back only here, once the
  // wait on the map request is over.
  for (int n : {0, 1}) ROOM_CALL(SndEmitterEnable, n, 1);
  EvtTaskEnd();
}

void Scene00(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_SKIPPED) RoomFlagOn(kFlagFirstSceneSkipped);
}
// Asks for black from within the scene's end phase, since ChapterStart's own call to Black comes
// only after the player has been placed.
void Scene01(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_END) Black();
}

// ---- The ambushes ---------------------------------------------------------------------------------------

bool ShopFlagsSet() {
  for (uint32_t n = 118; n <= 121; ++n)
    if (!ShopFlagTest(n)) return false;
  return true;
}

void Ambush2(uint32_t);
void WaitAmbush2(uint32_t) {
  // The wait sits in the loop header so that continue still gives up the frame. The countdown
  // drops once a pass, from 5400 to 5399 on the first, and stays at 0 after the 5400th. Time
  // therefore runs on while flag 70 or a fifth enemy holds the ambush back, and the ambush can
  // start on the first pass without either.
  for (int countdown = kAmbush2Wait;; EvtWait(1)) {
    if (countdown > 0) --countdown;
    if (FlagArrayTest(kGlobalHoldAmbush2) || SceCountEnemies(0x10, 0x20) > kAmbush2Thinned) continue;
    if (countdown == 0 || ShopFlagsSet()) break;
  }
  RoomStart(Ambush2);
  EvtTaskEnd();
}

// Common end of the first ambush, entered as the skip handler or called directly once the camera
// has finished. Whatever Ambush1 leaves open, namely the event lock, the camera and the running
// while paused, has to be closed here so that both ways leave the same state.
void Ambush1End(uint32_t) {
  PauseRun(0, 8, 0);
  RoomStart(WaitAmbush2);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Ambush1(uint32_t) {
  SceEventLock(1);
  // Raised at the start, so that a later entry no longer arms area 30 in R50eInit.
  RoomFlagOn(kFlagAmbush1);
  Bind(0, true);
  Bind(1, true);
  Send(1, 27253.0f, 3215.0f, -24624.0f);
  for (int n = 2; n <= 8; ++n) Bind(n, true);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  // Armed only after all nine enemies are bound, because Ambush1End works on handles 0 to 8 and
  // binds none of them itself.
  RoomSkipArm(Ambush1End, -1);
  RoomCamera(13);
  RoomCameraWait();
  RoomSkipDisarm();
  Ambush1End(0);
}

// Common end of the second ambush, for a skip as well as for the full run. It has to supply what a
// skip may have cut off: entries 11 to 14 are bound here if Ambush2 had not got to them.
void Ambush2End(uint32_t) {
  ActorCallOp12(Actor(10));
  if (!FlagArrayTest(kGlobalWave2Bound))
    for (int n = 11; n <= 14; ++n) Bind(n, false);
  PauseRun(10, 14, 0);
  CamReturnToArea(0);
  RoomStart(BattleMusic);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Ambush2(uint32_t) {
  while (!ScePlayerIsFree()) EvtWait(1);
  SceEventLock(1);
  // The doors are released, the message area is turned off and the flag is raised before the skip
  // is armed, so Ambush2End need not repeat any of it.
  for (int n : {kDoorA, kDoorB})
    if (EnemyBase* door = Door(n)) ROOM_CALL(EmDoorRelease, door);
  AreaEnable(kAreaLocked, 0);
  RoomFlagOn(kFlagAmbush2);
  Bind(10, true);
  Send(10, 35340.0f, 0.0f, -23422.0f);
  RoomSkipArm(Ambush2End, -1);
  RoomCamera(14);
  EvtWait(15);
  // Marks the four binds below as made. A skip during the 15 frames before leaves the flag clear
  // and Ambush2End binds them; a later skip finds it set and does not bind them twice.
  RoomGlobalOn(kGlobalWave2Bound);
  for (int n = 11; n <= 14; ++n) Bind(n, true);
  while (ActorGetAction(Actor(10)) != 0) EvtWait(1);
  RoomSound(5);
  ActorCallOp12(Actor(10));
  RoomCameraWait();
  RoomSkipDisarm();
  Ambush2End(0);
}

// ---- Doors and the restart point -----------------------------------------------------------------------

void Locked(uint32_t) {
  RoomSound(6);
  RoomMessage(1, 0);
  EvtTaskEnd();
}

void Checkpoint(uint32_t) {
  if (!RoomFlagIs(kFlagCheckpoint)) {
    // Raised before the save, so that the room flags already show the restart point as taken when
    // the snapshot is made.
    RoomFlagOn(kFlagCheckpoint);
    RoomSnapshotSave();
  }
  EvtTaskEnd();
}

void EntryMarks() {
  RoomAreasEnable({4, 5, 2}, 0);
  RoomSetObjShow(143, false);
  RoomFlagOn(kFlagEntered);
}

}  // namespace

void R50eInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  // Read before EntryMarks raises the flag at the end of this function; read after it, every entry
  // would look like a later one and the chapter start would not run.
  const bool entered = RoomFlagIs(kFlagEntered);
  if (!entered) St5ChapterCardLoad();
  ROOM_CALL(ReadModuleGet, EmSetEntryGetType(0), nullptr, 0);
  if (!RoomFlagIs(kFlagAmbush1)) RoomAreaSet(kAreaAmbush1, Ambush1);
  AreaEnable(28, 0);
  RoomSetObjShow(166, false);
  FlagArrayClear(kGlobalCleared);
  RoomSetObjsShow({51,  52,  70,  75,  80,  84,  85,  86,  89,  90,  92,  93,  94,  95,  96,  99,  100, 101, 102,
                   104, 105, 106, 109, 110, 111, 112, 113, 114, 118, 119, 120, 121, 122, 123, 124, 125, 126, 128,
                   129, 130, 145, 146, 147, 156, 157, 158, 159, 160},
                  true);
  const Vec4 fromA{17000.0f, 87.0f, -3600.0f, 1.0f}, fromB{-1100.0f, 0.0f, -39000.0f, 1.0f};
  if (EnemyBase* door = Door(6)) ROOM_CALL(EmDoorOpenFrom, door, &fromA, 0, 1, 1);
  if (EnemyBase* door = Door(7)) ROOM_CALL(EmDoorOpenFrom, door, &fromB, 0, 1, 1);
  RoomSetObjShow(81, false);
  RoomSetObjsShow({82, 83}, true);
  AreaEnable(27, 0);
  St5DoorsArm(kDoors, 5);
  RoomSetObjShow(161, false);
  ROOM_CALL(EffAreaForceGroups, 2048);
  // A later entry sets the room's sounds at once. On the first entry ChapterStart does so after
  // its scenes, and the battle music waits for Ambush2End.
  if (entered) {
    ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
    RoomStart(BattleMusic, 0, ROOM_TASK_SYSTEM_PAUSE);
  } else {
    for (int n : {0, 1}) ROOM_CALL(SndEmitterEnable, n, 0);
    // Both handlers are registered before the task that plays the scenes is started.
    EvtRegisterFunc("evt_r60es00_func", Scene00);
    EvtRegisterFunc("evt_r60es01_func", Scene01);
    RoomStart(ChapterStart, 0, ROOM_TASK_SYSTEM_PAUSE);
  }
  if (!RoomFlagIs(kFlagAmbush2)) {
    for (int n : {kDoorA, kDoorB})
      if (EnemyBase* door = Door(n)) ROOM_CALL(EmDoorClose, door);
    RoomAreaSet(kAreaLocked, Locked);
  }
  if (!RoomFlagIs(kFlagCheckpoint)) RoomAreaSet(kAreaCheckpoint, Checkpoint);
  EnemyBase* a = Door(kDoorA);
  EnemyBase* b = Door(kDoorB);
  // Linking needs both doors, so nothing is linked when either lookup gave null.
  if (a && b) ROOM_CALL(EmDoorLinkPair, a, b);
  EntryMarks();
}

void R50eFrame() {}
