// Room 0x308: a machine switched off at area 1's question, after which the latched door of area 3 opens
// through its one-time prompt; a lock at area 4 that takes item 132; and entry 88's enemy, which comes
// out in a short camera sequence once the player carries item 197 and is fought against a timer of 1800
// frames (or 270 frames after its death) that ends in a closing message. The room music plays while
// any enemy lives.
#include "prog/effect/data/eff_element.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/player/base/player_base.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagOff = 0, kFlagDoor = 1, kFlagEnemyOut = 2, kFlagLock = 3 };
enum : int { kEntry = 88, kItemArea = 128, kAfterLock = 131, kFightFrames = 1800, kAfterDeath = 270 };
enum : uint16_t { kItem132 = 132, kItem197 = 197 };
enum : int { kObjTiltA = 10, kObjTiltB = 11, kObjLatch = 20, kObjDoor = 21, kObjSwitch = 22, kDoorKind = 19 };
enum : uint32_t { kEffectId = 0x2001 };
// The machine's four effects (number n in group n + 2).
enum : int { kRunning = 0, kOff = 1, kAsking = 2, kStopping = 3 };
enum : int { kSsEventMode = 1, kSoundLoop = 2 };
constexpr float kTilt = 0.7853982f, kLatchTurn = -3.1415927f;

struct R308Work {
  ActorHandle enemy;
  // Counts up to kFightFrames while the enemy lives. FightEndMessage reads it after the timer has
  // stopped to learn how the fight ended, so it must keep its value until then.
  int32_t fightFrames;
  uint32_t loopSound;  // 0 when none plays
};
R308Work* g_work = nullptr;

// The machine shows one of its four effects: the other three groups ended first.
void Machine(int shown) {
  // Showing kAsking (2) ends groups 2, 3 and 5, then starts effect 2 in group 4, so two looks of
  // the machine never overlap.
  for (int n = 0; n < 4; ++n)
    if (n != shown) RoomEffectsEnd(static_cast<uint32_t>(n + 2));
  RoomEffect(nullptr, 1, shown, kEffectId, static_cast<uint32_t>(shown + 2));
}

void TiltObjects() {
  for (const auto& [n, z] : {std::pair{int{kObjTiltA}, kTilt}, std::pair{int{kObjTiltB}, -kTilt}})
    if (ModelObject* o = SetObjGet(n)) {
      // x and y are kept and z is set to a fixed angle, not added to, so tilting twice gives the
      // same pose. EnemyIntro and EnemyIntroDone both rely on this.
      const Vec4 rotation{o->rotation.x, o->rotation.y, z, 0.0f};
      ModelSetRot(o, &rotation);
    }
}

ModelObject* ItemModel() { return AreaGetItemUnit(kItemArea); }
EnemyBase* Player() { return static_cast<EnemyBase*>(g_PlayerUnit); }

// ---- The latched door --------------------------------------------------------------------------------

void LatchDoor(int doorSound, int latchSound) {
  // The attach result decides whether the latch turns, by half a turn about z. The door itself is
  // animated whether or not the attach succeeded.
  const bool latched = St3LatchAttach(kObjDoor, kObjLatch);
  if (latchSound >= 0) RoomSound(latchSound);
  if (latched) St3LatchTurn(kObjLatch, Vec4{0.0f, 0.0f, kLatchTurn, 0.0f});
  SceDoorAnimate(kDoorKind, 0, doorSound, kObjDoor, kObjLatch, -1);
}

void Door3Open(uint32_t argument) {
  if (argument == kItemArea) LatchDoor(10, 9);
}

// The counterpart of Door3Open for a door already opened: the latch is attached but neither turned
// nor heard. It runs as a task and so has to end itself, which Door3Open does not do.
void Door3SetOpen(uint32_t argument) {
  if (argument == kItemArea) {
    St3LatchAttach(kObjDoor, kObjLatch);
    SceDoorAnimate(kDoorKind, 1, 10, kObjDoor, kObjLatch, -1);
  }
  EvtTaskEnd();
}

// ---- The machine -------------------------------------------------------------------------------------

void SwitchDone(uint32_t) {
  R308Work& w = *g_work;
  AreaEnable(3, 1);
  AreaEnable(2, 0);
  Machine(kOff);
  // A skip can arrive before Area1Switch has stopped the loop, so the stop is repeated here.
  RoomSoundStop(&w.loopSound);
  RoomPauseRun(ItemModel(), 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area1Switch(uint32_t) {
  R308Work& w = *g_work;
  SceEventLock(1);
  Machine(kAsking);
  RoomCamera(2);
  SceMessage(0, SCE_STYLE_CAMERA, 1, SCE_MESSAGE_X, RoomMessageY());
  // An answer other than 1 puts back the running effect, the camera and the lock and leaves
  // kFlagOff clear, so the question can be asked again.
  if (SceWaitAnswer() != 1) {
    Machine(kRunning);
    CamReturnToArea(0);
    SceEventUnlock(0);
    return EvtTaskEnd();
  }
  if (RoomFlagIs(kFlagOff)) {
    // Switched off meanwhile: the question's effect, camera and lock are given back.
    Machine(kOff);
    CamReturnToArea(0);
    SceEventUnlock(0);
    return EvtTaskEnd();
  }
  // Set before the skip is armed, so a skipped sequence also leaves the machine off, and R308Init
  // finds it off on the next entry.
  RoomFlagOn(kFlagOff);
  AreaEnable(1, 0);
  RoomSkipArm(SwitchDone, -1);
  RoomPauseRun(ItemModel(), 1);
  if (const ModelObject* source = SetObjGet(kObjSwitch)) RoomSound(0, &source->position);
  RoomSoundStop(&w.loopSound);
  RoomSound(4);
  RoomSound(5);
  RoomCamera(6);
  Machine(kStopping);
  RoomCameraWait();
  // Disarmed before the direct call, so that SwitchDone cannot run a second time through the skip.
  RoomSkipDisarm();
  SwitchDone(0);
}

// ---- The lock ------------------------------------------------------------------------------------------

void Area4Lock(uint32_t) {
  if (RoomFlagIs(kFlagLock)) return EvtTaskEnd();
  SceMessageEx(8, 8, -1, AREA_MESSAGE_KEEP_CAMERA);
  // The item screen is requested only while the player holds item 132. Using the item there is
  // noticed by WaitItem132, which has been polling since R308Init, not by this task.
  if (ItemCount(kItem132) != 0) ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, kSsEventMode);
  CamReturnToArea(0);
  EvtTaskEnd();
}

// Polls once a frame until item 132 is reported as used, then shows the message, uses one up and
// sets kFlagLock. That flag stops Area4Lock and keeps R308Init from setting up the lock again.
void WaitItem132(uint32_t) {
  if (RoomFlagIs(kFlagLock)) return EvtTaskEnd();
  while (!ItemTakeUsed(kItem132)) EvtWait(1);
  SceMessageEx(9, 8, 11, AREA_MESSAGE_KEEP_CAMERA);
  ItemUseOne(kItem132);
  RoomFlagOn(kFlagLock);
  RoomAreasEnable({4, 5}, 0);
  // Area 131 was disabled in R308Init while the lock held, so it has to be enabled before it is
  // triggered.
  AreaEnable(kAfterLock, 1);
  AreaTrigger(kAfterLock);
  CamReturnToArea(0);
  EvtTaskEnd();
}

// ---- The enemy and its fight -------------------------------------------------------------------------------

void Area0Message(uint32_t) {
  SceMessageEx(4, 4, 8, 0);
  EvtTaskEnd();
}

// Waits for the player to be idle before taking the event lock, so the closing message does not
// cut into a move.
void FightEndMessage(uint32_t) {
  while (!PlIsIdleState(Player())) EvtWait(1);
  SceEventLock(1);
  // A timer that ran to 1800 selects message 7; an enemy killed at frame 900 leaves 900 in the
  // counter and selects message 6.
  const bool outlasted = g_work->fightFrames >= kFightFrames;
  RoomTrace("Fight over: %s", outlasted ? "outlasted" : "killed");
  SceMessageCam(outlasted ? 7 : 6, 4, 7);
  // Takes away Area0Message, which EnemyIntro had put on area 0 for the length of the fight.
  AreaClearCallback(0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void FightTimer(uint32_t) {
  R308Work& w = *g_work;
  EvtWait(1);
  while (w.fightFrames < kFightFrames && ActorGetHp(&w.enemy) > 0) {
    ++w.fightFrames;
    EvtWait(1);
  }
  // Only a dead enemy brings the 270 frame delay; when the time runs out with the enemy alive, the
  // closing message starts at once.
  if (ActorGetHp(&w.enemy) <= 0) EvtWait(kAfterDeath);
  RoomStart(FightEndMessage);
  EvtTaskEnd();
}

void BindEnemy() {
  R308Work& w = *g_work;
  ActorBindEnemy(&w.enemy, kEntry, -1, 0, 1, 1);
}

// Common end of the intro, whether watched or skipped. It binds the enemy again because a skip may
// come before EnemyIntro has done so, and it clears the effect flag that EnemyIntro sets.
void EnemyIntroDone(uint32_t) {
  R308Work& w = *g_work;
  BindEnemy();
  ActorSetStatus(&w.enemy, 1);
  ActorSetPauseRun(&w.enemy, 0);
  g_SystemWork->game.enemySet[kEntry][EM_SET_ENTRY_START_KIND] = 0;
  // The timer starts here and not in EnemyIntro, so the camera sequence takes nothing from the
  // 1800 frames.
  RoomStart(FightTimer, 0, EVT_ATTR_WORLD);
  TiltObjects();
  SceEventUnlock(0);
  StatFlagClear(STAT_FLAG_EFF_PAUSE_SPAWN);
  EvtTaskEnd();
}

void EnemyIntro(uint32_t) {
  R308Work& w = *g_work;
  if (RoomFlagIs(kFlagEnemyOut)) return EvtTaskEnd();
  // Set before the sequence starts, so the enemy comes out once. On a later entry R308Init binds
  // it directly and no longer waits for item 197.
  RoomFlagOn(kFlagEnemyOut);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  SceEventLock(0);
  StatFlagSet(STAT_FLAG_EFF_PAUSE_SPAWN);
  w.fightFrames = 0;
  RoomAreaSet(0, Area0Message);
  SceMessageCam(5, 4, 6);
  RoomSkipArm(EnemyIntroDone, -1);
  RoomCamera(5);
  BindEnemy();
  ActorSetPauseRun(&w.enemy, 1);
  RoomCameraWait();
  TiltObjects();
  ActorSetStatus(&w.enemy, 1);
  RoomCamera(7);
  RoomCameraWait();
  RoomSkipDisarm();
  StatFlagClear(STAT_FLAG_EFF_PAUSE_SPAWN);
  EnemyIntroDone(0);
}

void WaitItem197(uint32_t) {
  if (RoomFlagIs(kFlagEnemyOut)) return EvtTaskEnd();
  while (ItemCount(kItem197) == 0) EvtWait(1);
  RoomStart(EnemyIntro);
  EvtTaskEnd();
}

}  // namespace

void R308Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R308Work& w = *g_work;
  SceAreaOneShot(3, kItemArea, kFlagDoor, 3, Door3Open, Door3SetOpen, kItemArea, 1);
  w.loopSound = 0;
  if (RoomFlagIs(kFlagOff)) {
    AreaEnable(3, 1);
    AreaEnable(2, 0);
    Machine(kOff);
  } else {
    RoomAreaSet(1, Area1Switch);
    AreaEnable(3, 0);
    AreaEnable(2, 1);
    Machine(kRunning);
  }
  // The module for the enemy's type is requested before the branch below, which may bind the enemy
  // straight away.
  ROOM_CALL(ReadModuleGet, EmSetEntryGetType(kEntry), nullptr, 0);
  if (RoomFlagIs(kFlagEnemyOut)) {
    TiltObjects();
    BindEnemy();
    ActorSetStatus(&w.enemy, 1);
  } else {
    RoomStart(WaitItem197);
  }
  if (!RoomFlagIs(kFlagLock)) {
    RoomAreaSet(4, Area4Lock);
    RoomStart(WaitItem132);
    AreaEnable(kAfterLock, 0);
  }
  EnemyBase* gate = nullptr;
  if (EtcGetGate(0, &gate) && gate) ROOM_CALL(EmGateHoldOpen, gate);
  RoomStart(St3MusicWatch);
  // Started last and only for a machine still on; the handle was zeroed above, so a machine
  // already off keeps 0 here.
  if (!RoomFlagIs(kFlagOff)) w.loopSound = RoomSound(kSoundLoop);
}

void R308Frame() {}
