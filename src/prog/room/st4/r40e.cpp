// Room 0x40e: the side story's finale. A lift (set object 9 on a mover) runs between two landings from
// areas 1 and 2; the room's introduction (camera 11, music 51) plays once; area 4 introduces the final
// enemy (entry 221), whose defeat is watched until the lift takes the player up for good. The exit at
// area 3 needs five of item 12 (or the skip combination held in the room); taken, it plays r40es00 and
// the ending: the movie on the game display, the bonus notice on the first completion, the save screen
// and the soft reset.
#include <cstring>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/option/results.h"
#include "prog/room/frame/room_ending.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/model/model_data.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/target/render_tex.h"

namespace {

enum : uint32_t { kFlagEnding = 0, kFlagBoss = 1, kFlagLiftUp = 2, kFlagIntro = 3 };
// Global flags: the lift's cameras done, the skip combination held, and flag 2 cleared at the ending.
enum : uint32_t { kGlobalCameras = 0, kGlobalSkipHeld = 1, kGlobalEnding = 2 };
enum : uint32_t { kShopItemTaken = 27, kStatusBossIntro = 70 };
enum : int { kAreaLow = 1, kAreaHigh = 2, kAreaExit = 3, kAreaBoss = 4, kAreaLift = 5, kItemArea = 131 };
enum : int { kLiftObject = 9, kChainObject = 10, kLiftFrames = 210, kLiftPhaseFrame = 90 };
enum : int { kEntryBoss = 221, kEntryAfter = 222, kItemKey = 12, kItemsNeeded = 5 };
enum : uint8_t { kFirstEnemyId = 0x10 };
enum : int { kIntroCamera = 11, kBossCamera = 9, kIntroMusic = 51, kIntroFade = 50 };
enum : int { kMessageAsk = 0, kMessageRefused = 2, kNoticeMessage = 3 };
enum : int { kSoundStart = 0, kSoundStop = 1, kSoundExit = 2 };
enum : int { kRideDown = 0, kRideUp = 1, kRideLast = 2 };
// The first completion's mark (the bonus notice is shown once).
enum : uint32_t { kMarkFinished = 0x20000u };
enum : int32_t { kFbSlotMode = 1 };
constexpr float kChainRate = 0.05f;
constexpr char kEndingScene[] = "event/evd/r40es00.evd";
constexpr char kEndingMovie[] = "movie/ysaend_m.sfd";

struct R40eWork {
  Mover lift;
  RenderTexSlot* fbSlot;
  int32_t musicChannel;
  ActorHandle boss;
};
R40eWork* g_work = nullptr;

// The lift's chain (set object 10's first model data) scrolling at a rate (0 stops it).
void Chain(float rate) {
  ModelObject* chain = SetObjGet(kChainObject);
  if (!chain || !chain->dataList) return;
  chain->dataList->drawFlags |= MODEL_DRAW_UV_SCROLL;
  chain->dataList->uvScroll[2] = rate;
}

void RiderRemove(Mover* lift, const ModelObject* unit) {
  for (ModelObject*& rider : lift->followers)
    if (rider == unit) rider = nullptr;
}

// ---- The lift ------------------------------------------------------------------------------------------

void RideCameras(uint32_t direction) {
  RoomGlobalOff(kGlobalCameras);
  const int cameras[3][2] = {{4, -1}, {6, 7}, {10, -1}};
  for (int camera : cameras[direction > uint32_t{kRideLast} ? uint32_t{kRideLast} : direction])
    if (camera >= 0) {
      RoomCamera(camera);
      RoomCameraWait();
    }
  RoomGlobalOn(kGlobalCameras);
  EvtTaskEnd();
}

void Ride(int direction) {
  R40eWork& w = *g_work;
  ModelObject* player = g_PlayerUnit;
  Chain(direction == kRideDown ? kChainRate : -kChainRate);
  SceEventLock(direction == kRideLast ? 1 : 0);
  RoomGlobalOff(kGlobalCameras);
  MoverSetReverse(&w.lift, direction == kRideDown ? 0 : 1);
  RoomStart(RideCameras, static_cast<uint32_t>(direction));
  if (direction != kRideLast) {
    MoverAddRider(&w.lift, player);
    RoomPauseRun(player, 1);
  }
  RoomSound(kSoundStart);
  if (direction == kRideLast) {
    MoverStep(&w.lift);
    EvtWait(1);
    w.lift.frame = kLiftPhaseFrame;
  }
  // Stepped every frame (the step moves the lift) until it stands and the cameras are done.
  while (MoverStep(&w.lift) | !FlagArrayTest(kGlobalCameras)) EvtWait(1);
  RoomSound(kSoundStop);
  Chain(0.0f);
  RoomPauseRun(player, 0);
  RiderRemove(&w.lift, player);
  CamReturnToArea(0);
  SceEventUnlock(0);
}

void RideTask(uint32_t direction) {
  Ride(static_cast<int>(direction));
  EvtTaskEnd();
}

void LiftSetUp(R40eWork& w) {
  AreaSetCallback(kAreaLow, ROOM_TASK_LEVEL, 0, RideTask, kRideDown, ROOM_TASK_PLAIN);
  AreaSetCallback(kAreaHigh, ROOM_TASK_LEVEL, 0, RideTask, kRideUp, ROOM_TASK_PLAIN);
  MoverInit(&w.lift);
  const Vec4 rise{0.0f, 11656.0f, 0.0f, 0.0f};
  if (ModelObject* lift = RoomSetObjMoved(kLiftObject)) MoverStart(&w.lift, lift, kLiftFrames, &rise, 20.0f, 20.0f);
  else RoomFault("no set object %d", kLiftObject);
  MoverSetParams(&w.lift, 8, 8, 2.0f, 0.5f, 2.0f);
}

// ---- The introduction and the final enemy --------------------------------------------------------------

void IntroEnd(uint32_t) {
  ROOM_CALL(BgmControl, g_work->musicChannel, BGM_FADE, kIntroFade, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Intro(uint32_t) {
  RoomFlagOn(kFlagIntro);
  g_work->musicChannel = ROOM_CALL(BgmPlay, 0, kIntroMusic, BGM_RESUME, 0, 0);
  RoomSkipArm(IntroEnd, -1, 1);
  SceEventLock(0);
  RoomCamera(kIntroCamera);
  RoomCameraWait();
  RoomSkipDisarm();
  IntroEnd(0);
}

void ItemWatch(uint32_t) {
  for (;; EvtWait(1))
    if (!ShopFlagTest(kShopItemTaken) && AreaIsItemTaken(kItemArea) &&
        AreaDropFind(kItemKey, g_SystemWork->game.currentRoom) == 0) {
      RoomTrace("ShopFlagSet %d", kShopItemTaken);
      ShopFlagSet(kShopItemTaken);
    }
}

// The defeat watched; then the lift takes the player up for good.
void AfterBoss(uint32_t) {
  R40eWork& w = *g_work;
  EvtWait(1);
  ROOM_CALL(BgmRoomPlay, 0, 0, 1);
  ActorBindEnemyEx(&w.boss, kEntryBoss, -1, 1);
  while (ActorIsActive(&w.boss)) EvtWait(1);
  ROOM_CALL(BgmRoomStop, 3);
  RoomStart(ItemWatch);
  EvtWait(60);
  RoomFlagOn(kFlagLiftUp);
  Ride(kRideLast);
  AreaEnable(kAreaLift, 0);
  EvtTaskEnd();
}

// Also the skip: entry 222's placement takes entry 221's place, so that the enemy comes back as the
// fight left it.
void BossIntroEnd(uint32_t) {
  R40eWork& w = *g_work;
  SceEventUnlock(0);
  StatFlagClear(kStatusBossIntro);
  CamReturnToArea(0);
  ActorBindEnemyEx(&w.boss, kEntryBoss, -1, 1);
  RoomPauseRun(ActorGetEnemy(&w.boss), 0);
  RoomPauseRun(g_PlayerUnit, 0);
  uint8_t(&set)[256][EM_SET_ENTRY_SIZE] = g_SystemWork->game.enemySet;
  std::memcpy(set[kEntryBoss], set[kEntryAfter], EM_SET_ENTRY_SIZE);
  EmSetEntrySetFlag(kEntryBoss, 1);
  RoomTrace("EnemySetCopy %d %d", kEntryAfter, kEntryBoss);
  RoomStart(AfterBoss);
  EvtTaskEnd();
}

void BossIntro(uint32_t) {
  R40eWork& w = *g_work;
  RoomFlagOn(kFlagBoss);
  while (!ScePlayerIsFree()) EvtWait(1);
  RoomSkipArm(BossIntroEnd, -1, 1);
  SceEventLock(0);
  StatFlagSet(kStatusBossIntro);
  ActorBindEnemy(&w.boss, kEntryBoss, -1, 1, 1, 1);
  RoomPauseRun(ActorGetEnemy(&w.boss), 1);
  RoomPauseRun(g_PlayerUnit, 1);
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 at{22716.0f, -3970.0f, 28044.0f, 1.0f};
    ModelSetPos(player, &at);
  }
  ROOM_CALL(BgmRoomPlay, 0, 0, 1);
  RoomCamera(kBossCamera);
  RoomCameraWait();
  RoomSkipDisarm();
  BossIntroEnd(0);
}

// ---- The exit and the ending -----------------------------------------------------------------------------

void Ending(uint32_t) {
  SceMessagePortGet().LayoutReset();
  RoomEndingHold();
  EvtWait(2);
  RoomGlobalOff(kGlobalEnding);
  RoomEndingMovie(kEndingMovie, ROOM_ENDING_BLACK_HELD);
  if (RoomEndingMark(kMarkFinished, 0)) {
    SceEventLock(0);
    RoomTrace("BonusNotice %d", kNoticeMessage);
    SceGamePortGet().BonusNotice(kNoticeMessage);
    EvtWait(2);
    ResultsHudRestore();
  }
  SceEffectPortGet().FadeSet(2, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  RoomEndingClose(ROOM_ENDING_SAVE_ALWAYS, 0);
  EvtTaskEnd();
}

// The exit refused: the player no longer runs through the pause, the camera and play given back.
void ExitRefused() {
  RoomPauseRun(g_PlayerUnit, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Exit(uint32_t) {
  if (RoomFlagIs(kFlagEnding)) return EvtTaskEnd();
  SceEventLock(0);
  RoomPauseRun(g_PlayerUnit, 1);
  RoomMessage(kMessageAsk, 0);
  if (SceWaitAnswer() != 1) return ExitRefused();
  RoomSound(kSoundExit);
  if (ItemCount(kItemKey) < kItemsNeeded && !FlagArrayTest(kGlobalSkipHeld)) {
    RoomTrace("SceMessage %d", kMessageRefused);
    RoomMessage(kMessageRefused, 0);
    return ExitRefused();
  }
  RoomFlagOn(kFlagEnding);
  // Only an enemy's id: an empty entry (id 0) would name the player.
  const uint8_t boss = EmSetEntryGetType(kEntryBoss);
  if (boss >= kFirstEnemyId) ROOM_CALL(SceRemoveEnemies, boss, -1);
  EvtWait(1);
  ROOM_CALL(SndAmbienceStop, 0, 0);
  ROOM_CALL(SndAmbienceStop, 1, 0);
  RoomPlayScene(kEndingScene, 0);
  EvtWait(1);
  RoomStart(Ending);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// "evt_r40es00_func" and "evt_r40es99_func": black at once at the scene's end.
void SceneEnd(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_END) SceEffectPortGet().FadeSet(2, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 0, 0);
}

}  // namespace

void R40eInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R40eWork& w = *g_work;
  LiftSetUp(w);
  if (RoomFlagIs(kFlagLiftUp)) {
    AreaEnable(kAreaLift, 0);
    if (!ShopFlagTest(kShopItemTaken)) RoomStart(ItemWatch);
  } else {
    ReadModuleGet(EmSetEntryGetType(kEntryBoss), nullptr, 0);
    if (RoomFlagIs(kFlagBoss)) RoomStart(AfterBoss);
    else RoomAreaSet(kAreaBoss, BossIntro);
    MoverSetReverse(&w.lift, 1);
    AreaEnable(kAreaLift, 1);
  }
  EvtRegisterFunc("evt_r40es00_func", SceneEnd);
  EvtRegisterFunc("evt_r40es99_func", SceneEnd);
  if (!RoomFlagIs(kFlagEnding)) RoomAreaSet(kAreaExit, Exit);
  FbTexSlotAllocMode(&w.fbSlot, 0, kFbSlotMode);
  if (!RoomFlagIs(kFlagIntro)) RoomStart(Intro);
}

void R40eFrame() {
  if (g_work && SceSkipKeyHeld(1)) RoomGlobalOn(kGlobalSkipHeld);
}
