// Room 0x201: a platform (set object 92) raised once by area 34 and lowered again carrying the three
// items placed at its slots (30, 31, 57); a shutter (set object 83) raised once item 195 is used and
// lowered by the fight with entry 86; a gate (scenery instance 16) opened by a one-way lever (28) with
// a short scene; two hanging noise makers that can be brought down; two one-shot drops (set objects 99
// and 64); entry 86's intro and fight; the guards 87, 91, 92 and the walkers 88, 89, 90; an item shown
// by camera; a warning area; and the scene r201s00.
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/light/light_manager.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/props/obj_noise_maker.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flags.
enum : uint32_t {
  // Set when the fight of area 16 ends. Together with kFlagGateOpen it decides whether the guards
  // of area 12 are armed, and the event that finishes second does the arming.
  kFlagEnemy86Down = 0,
  // The state the shutter should have on the next entry. kGlobalShutterUp tells where the set
  // object stands now, and ShutterSetup brings the two into line.
  kFlagShutterUp = 1,
  kFlagIntroSeen = 2,
  kFlagWarning = 4,
  kFlagGateOpen = 5,
  // The three values must stay consecutive, because the code reaches a slot's flag as kFlagSlot0 +
  // slot.
  kFlagSlot0 = 6,  // 6, 7, 8: slots 0, 1, 2
  kFlagPlatformRaised = 9,
  kFlagHangingA = 10,  // 10, 11: hanging objects A, B
  kFlagDropA = 12,
  kFlagDropB = 13,
};
// Game, progress and door-unlock flags.
enum : uint32_t { kGlobalShutterUp = 1, kGlobalSkipped = 2, kGlobalGateQuiet = 3, kGlobalGateOpened = 4 };
enum : uint32_t { kProgressScene = 15, kProgressArea37 = 35, kProgressPlatformDown = 69 };
enum : uint32_t { kLockKey195 = 16, kLockPlatformDown = 52, kLockShutterUp = 67 };
// Set objects, scenery instances, entries.
enum : int { kObjShutter = 83, kObjFight = 87, kObjPlatform = 92, kInstanceGate = 16, kInstanceLever = 28 };
enum : int { kEntry86 = 86, kSelector = 2 };
enum : int { kBlockMotion1 = 28, kBlockMotion2 = 29, kBlockHangingModel = 30, kBlockHangingTexture = 31 };
enum : uint16_t { kItemSlot0 = 30, kItemSlot1 = 31, kItemSlot2 = 57, kItemKey = 195 };
enum : int { kItemAreaPickup = 128, kItemAreaSlot0 = 148 };
enum : uint8_t { kModule27 = 27 };
// The light-set bits of a slot item's light mask: lit as a pickup, not as an item.
enum : uint8_t { kLightPickup = 0x10, kLightItem = 0x20 };

// At 57.7778 a frame the 2600 rise takes about 45 frames. The fall starts with a step of 0 and
// gains 20 a frame, so it takes 17.
constexpr float kShutterRise = 2600.0f, kShutterStepUp = 57.7778f, kShutterStepGrowth = 20.0f;
constexpr float kShutterOpenHeight = 1600.0f;
constexpr float kPlatformDrop = -6012.0f;
constexpr uint32_t kPlatformFrames = 120;
constexpr float kPi = 3.1415927f;
const Vec4 kGateSoundPos{41100.0f, 3500.0f, -41000.0f, 1.0f};

// State shared by the room's tasks and by the scene ends. Whatever a skipped scene's end needs has
// to live here, since it can't see the locals of the script it replaces.
struct R201Work {
  RoomUnitRef lever;
  RoomUnitRef gate;
  // Taken by LeverWatch before the closed gate's effect is started in it, so that GateSet can
  // later kill that effect by its group.
  uint32_t gateEffectGroup;
  uint32_t gateLoopSound, gateLoopSound2;
  // The shutter's resting height, read in ShutterSetup. Both end positions are measured from it,
  // so it must be read before the shutter is moved.
  float shutterBaseY;
  Vec4 gateSoundPos;
  ActorHandle walker88, walker89, walker90;
  ActorHandle guard87, guard91, guard92;
  RoomUnitRef slotItem[3];
  RoomUnitRef hanging[2];
  // Kept between moves: the set-up form of PlatformMove starts it, the run form steps it, and
  // PlatformSkipped finishes it.
  Mover platformMover;
  int32_t bgmChannel;
  uint32_t platformSound;
  uint32_t platformEffectGroup;
  MotionData eventMotion1, eventMotion2;
};
R201Work* g_work = nullptr;

void EffectsKill(uint32_t group) {
  // A zero group is passed over, so no kill with group 0 goes out from here.
  if (group) SceEffectPortGet().EffKill(0, group, nullptr);
}

// ---- The platform -----------------------------------------------------------------------------------

ModelObject* SlotItem(int slot) { return RoomUnit<ModelObject>(g_work->slotItem[slot]); }

// The platform's move: the set-up form puts it down or up at once; the run form moves it there.
void PlatformMove(bool down, bool setUp) {
  ModelObject* platform = SetObjGet(kObjPlatform);
  if (!platform) return RoomFault("no set object %d", kObjPlatform);
  Mover* m = &g_work->platformMover;
  // The set-up form has to run first on each entry, since the run form only turns and steps a
  // mover that has already been started.
  if (setUp) {
    g_work->platformEffectGroup = RoomEffectGroup();
    MoverInit(m);
    const Vec4 offset{0.0f, kPlatformDrop, 0.0f, 0.0f};
    MoverStart(m, platform, kPlatformFrames, &offset, 10.0f, 10.0f);
    MoverSetParams(m, 10, 10, 2.0f, 0.5f, 2.0f);
    AreaEnable(26, down ? 0 : 1);
    // The direction is left ready for the next move. The offset points down, so a platform set
    // down next runs it backwards (1) and one set up next runs it forwards (0), the same values
    // the run form sets.
    MoverSetReverse(m, down ? 1 : 0);
    return;
  }
  // The handle is kept so that PlatformSkipped can stop the travel sound when the scene is cut
  // short.
  g_work->platformSound = RoomSound(18);
  if (down) {
    // The items become riders only for the way down, so that they sink with the platform. On the
    // way up there is nothing to carry yet.
    for (int slot = 0; slot < 3; ++slot) MoverAddRider(m, SlotItem(slot));
    MoverSetReverse(m, 0);
    RoomEffect(nullptr, 1, 8, 1, g_work->platformEffectGroup);
  } else {
    MoverSetReverse(m, 1);
    RoomEffect(nullptr, 1, 9, 1, g_work->platformEffectGroup);
  }
  while (MoverStep(m)) EvtWait(1);
  // Area 26 is on while the platform is up. It changes after the last step here, and again in
  // PlatformSkipped because a skip never gets this far.
  AreaEnable(26, down ? 0 : 1);
  RoomSound(19);
}

// After a skipped platform scene: the move finished at once.
void PlatformSkipped(bool down) {
  // The end functions run both after a skip and at the normal close of the script. This flag,
  // cleared before it is handed to RoomSkipArm, tells the two apart; without it a finished move
  // would be finished twice.
  if (!FlagArrayTest(kGlobalSkipped)) return;
  RoomSoundStop(&g_work->platformSound);
  RoomEffectsEnd(g_work->platformEffectGroup);
  MoverFinish(&g_work->platformMover);
  AreaEnable(26, down ? 0 : 1);
}

void PlatformRaiseEnd(uint32_t) {
  PlatformSkipped(false);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area34PlatformRaise(uint32_t) {
  // Set before the move starts, so that a skipped scene still counts as done: PlatformSetup then
  // puts the platform up at once and leaves area 34 unarmed.
  RoomFlagOn(kFlagPlatformRaised);
  // Lock 52 stays off while the platform is up, and PlatformLowerEnd turns it on again.
  RoomDoorUnlockOff(kLockPlatformDown);
  RoomGlobalOff(kGlobalSkipped);
  RoomSkipArm(PlatformRaiseEnd, kGlobalSkipped);
  SceEventLock(1);
  ROOM_CALL(EffKillAll);
  RoomCamera(10);
  EvtWait(15);
  PlatformMove(false, false);
  EvtWait(15);
  RoomCameraWait();
  CamReturnToArea(0);
  // Disarmed before the direct call, so that a late skip can't run the end a second time.
  RoomSkipDisarm();
  PlatformRaiseEnd(0);
}

void PlatformLowerEnd(uint32_t) {
  PlatformSkipped(true);
  // The lasting results sit in this end function and not in SlotWatch, because a skip leaves
  // SlotWatch and comes straight here. The models are hidden now; on a later entry PlatformSetup
  // turns their areas off instead.
  for (int slot = 0; slot < 3; ++slot) RoomUnitShow(SlotItem(slot), false);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomProgressOn(kProgressPlatformDown);
  RoomDoorUnlockOn(kLockPlatformDown);
  EvtTaskEnd();
}

int SlotsPlaced() {
  int n = 0;
  // Adds up the flag tests, so it counts on RoomFlagIs giving 0 or 1. Flags 6 and 8 set and 7
  // clear give 2.
  for (uint32_t slot = 0; slot < 3; ++slot) n += RoomFlagIs(kFlagSlot0 + slot);
  return n;
}

// Message 3 before the first item, 4 while some are missing; true (no message) once all three are in.
bool SlotMessage() {
  const int placed = SlotsPlaced();
  if (placed == 3) return true;
  RoomMessage(placed == 0 ? 3 : 4, 0);
  return false;
}

bool SlotPlace(int slot) {
  SceEventLock(0);
  RoomCamera(13);
  EvtWait(15);
  RoomSound(20);
  // The flag goes on before SlotMessage counts, so the item just placed is included. The first
  // item therefore gives message 4, and the third gives no message and a true result.
  RoomFlagOn(kFlagSlot0 + static_cast<uint32_t>(slot));
  AreaEnable(kItemAreaSlot0 + slot, 1);
  RoomCameraWait();
  const bool all = SlotMessage();
  CamReturnToArea(0);
  SceEventUnlock(0);
  return all;
}

void SlotWatch(uint32_t) {
  for (bool all = false; !all;) {
    const uint16_t items[3] = {kItemSlot0, kItemSlot1, kItemSlot2};
    // The items may be used in any order. The third one ends both loops through `all`, with no
    // further wait. PlatformSetup starts this task only while a slot is still empty, so starting
    // from false is right.
    for (int slot = 0; slot < 3 && !all; ++slot)
      if (ItemTakeUsed(items[slot])) all = SlotPlace(slot);
    if (!all) EvtWait(1);
  }
  // Turned off before the platform moves, so that the slot prompt can't start another camera scene
  // during the descent.
  AreaEnable(27, 0);
  RoomGlobalOff(kGlobalSkipped);
  SceEventLock(0);
  RoomCamera(14);
  EvtWait(15);
  RoomSkipArm(PlatformLowerEnd, kGlobalSkipped);
  PlatformMove(true, false);
  EvtWait(15);
  RoomCameraWait();
  RoomSkipDisarm();
  PlatformLowerEnd(0);
}

void Area27Slots(uint32_t) {
  SceEventLock(0);
  RoomCamera(13);
  EvtWait(15);
  SlotMessage();
  RoomCameraWait();
  // The item screen opens only if the player carries at least one of the three. Placing is not
  // done here: SlotWatch notices the item once it has been used.
  if (ItemCount(kItemSlot0) > 0 || ItemCount(kItemSlot1) > 0 || ItemCount(kItemSlot2) > 0) St2ItemScreen();
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The three placed items' pickup models, at their slots on the platform, lit as pickups; each shown
// once its slot's flag is set.
void SlotItemsSetup() {
  const Vec4 at[3] = {{141.0f, 3908.0f, -31679.0f, 1.0f},
                      {517.0f, 3908.0f, -31679.0f, 1.0f},
                      {858.0f, 3908.0f, -31679.0f, 1.0f}};
  for (int slot = 0; slot < 3; ++slot) {
    // The areas are switched on before their units are asked for. Once the models are placed, all
    // three go off again, and those whose slot flag is set come back on.
    AreaEnable(kItemAreaSlot0 + slot, 1);
    ModelObject* unit = AreaGetItemUnit(kItemAreaSlot0 + slot);
    RoomUnitSet(&g_work->slotItem[slot], unit);
    if (!unit) continue;
    ModelSetPos(unit, &at[slot]);
    unit->SetPauseRun(1);
    // Swaps the two light bits and keeps the rest: a mask of 0x21 becomes 0x11.
    unit->lightMask = static_cast<uint8_t>((unit->lightMask & ~kLightItem) | kLightPickup);
  }
  for (int slot = 0; slot < 3; ++slot) AreaEnable(kItemAreaSlot0 + slot, 0);
  for (int slot = 0; slot < 3; ++slot)
    if (RoomFlagIs(kFlagSlot0 + static_cast<uint32_t>(slot))) AreaEnable(kItemAreaSlot0 + slot, 1);
}

void PlatformSetup() {
  // Three cases: not yet raised, so down and waiting for area 34; raised with all three items in,
  // so down for good; raised with slots still empty, so up.
  if (!RoomFlagIs(kFlagPlatformRaised)) {
    PlatformMove(true, true);
    RoomAreaSet(34, Area34PlatformRaise);
  } else if (SlotsPlaced() == 3) {
    PlatformMove(true, true);
    RoomAreasEnable({kItemAreaSlot0, kItemAreaSlot0 + 1, kItemAreaSlot0 + 2}, 0);
    return;
  } else {
    PlatformMove(false, true);
  }
  // Reached by both unfinished cases, so the item watch also runs while the platform is still
  // down.
  SlotItemsSetup();
  RoomStart(SlotWatch);
  RoomAreaSet(27, Area27Slots);
}

// ---- The shutter ------------------------------------------------------------------------------------

void ShutterTask(uint32_t raising) {
  // Runs beside ShutterMove, which moves the object while this task watches its height. If the set
  // object disappears, the wait ends as well and the passage is opened.
  if (raising) {
    RoomFlagOn(kFlagShutterUp);
    RoomDoorUnlockOn(kLockShutterUp);
    while (RoomSetObjY(kObjShutter) - g_work->shutterBaseY < kShutterOpenHeight && SetObjGet(kObjShutter)) EvtWait(1);
    AreaEnable(10, 0);
  } else {
    RoomFlagOff(kFlagShutterUp);
    RoomDoorUnlockOff(kLockShutterUp);
    // The passage is closed at once, before the shutter has come down, whereas on the way up it
    // opens late.
    AreaEnable(10, 1);
    // When area 42 is touched, the partner is moved clear of the falling shutter, keeping her x
    // and taking a fixed height and z.
    if (g_PartnerUnit && AreaIsTouched(42)) {
      const Vec4 at{g_PartnerUnit->position.x, 2000.0f, -37000.0f, 1.0f};
      ModelSetPos(g_PartnerUnit, &at);
    }
  }
  EvtTaskEnd();
}

// Up by 57.7778 a frame to 2600 over its base, or down by a step growing 20 a frame; `atOnce` puts it
// there (up) or only opens the passage under it (down).
void ShutterMove(bool up, bool atOnce) {
  // Nothing happens if the shutter already has the wanted state. The flag changes before the
  // movement, so a repeated request during the move also ends here and starts no second loop.
  if (up == (FlagArrayTest(kGlobalShutterUp) != 0)) return;
  if (up)
    RoomGlobalOn(kGlobalShutterUp);
  else
    RoomGlobalOff(kGlobalShutterUp);
  if (!RoomSetObjMoved(kObjShutter)) return RoomFault("no set object %d", kObjShutter);
  const float base = g_work->shutterBaseY, top = base + kShutterRise;
  if (atOnce) {
    AreaEnable(10, up ? 0 : 1);
    if (up) RoomSetObjSetY(kObjShutter, RoomSetObjY(kObjShutter) + kShutterRise);
    return;
  }
  RoomSound(up ? 36 : 38);
  // Started before the loop, since it has to follow the height while the shutter is still
  // travelling.
  RoomStart(ShutterTask, up ? 1 : 0);
  RoomEffect(nullptr, 1, up ? 10 : 11, 1, 0);
  // The object is looked up again after each wait, so the loop ends if it has gone.
  for (float step = 0.0f; SetObjGet(kObjShutter); EvtWait(1)) {
    float y = RoomSetObjY(kObjShutter);
    if (up) {
      y += kShutterStepUp;
      if (y > top) {
        RoomSetObjSetY(kObjShutter, top);
        RoomSound(37);
        return;
      }
    } else {
      // The first pass moves nothing. After 16 passes the fall is 0 + 20 + ... + 300 = 2400, and
      // the 17th would make it 2720, past the 2600 available, so the height is set to the base
      // exactly.
      y -= step;
      step += kShutterStepGrowth;
      if (y < base) {
        RoomSetObjSetY(kObjShutter, base);
        RoomSound(39);
        return;
      }
    }
    RoomSetObjSetY(kObjShutter, y);
  }
}

void Key195Watch(uint32_t) {
  while (!ItemTakeUsed(kItemKey)) EvtWait(1);
  SceEventLock(0);
  RoomPauseRun(g_PlayerUnit, 1);
  RoomPauseRun(g_PartnerUnit, 1);
  RoomDoorUnlockOn(kLockKey195);
  AreaEnable(11, 0);
  SceMessageEx(1, -1, 1, 0);
  RoomPauseRun(g_PlayerUnit, 0);
  RoomPauseRun(g_PartnerUnit, 0);
  SceEventUnlock(0);
  // ShutterTask sets these two as well, but only after the snapshot. Setting them here makes the
  // snapshot hold the raised state, which ShutterSetup can restore at once.
  RoomFlagOn(kFlagShutterUp);
  RoomDoorUnlockOn(kLockShutterUp);
  RoomSnapshotSave();
  EvtWait(12);
  ShutterMove(true, false);
  EvtTaskEnd();
}

void Area11Message(uint32_t) { St2LockedMessage(0, kItemKey); }

void Area17ShutterClose(uint32_t) {
  // Armed by the fight and switched off when it ends. If area 17 is never entered, the shutter
  // stays up and the fight's end has no need to raise it.
  SceEventLock(1);
  RoomCamera(5);
  EvtWait(15);
  ShutterMove(false, false);
  RoomCameraWait();
  EvtWait(15);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// ---- The gate and the lever ---------------------------------------------------------------------------

EnemyBase* Gate() { return RoomUnit<EnemyBase>(g_work->gate); }
EnemyBase* Lever() { return RoomUnit<EnemyBase>(g_work->lever); }

void GateSound(bool stop) {
  g_work->gateSoundPos = kGateSoundPos;
  if (!stop) {
    g_work->gateLoopSound = RoomSound(10, &g_work->gateSoundPos);
    g_work->gateLoopSound2 = RoomSound(11, &g_work->gateSoundPos);
    return;
  }
  // Pairs each loop with its closing sound: 10 ends with 12, and 11 with 13. A zero handle means
  // that loop isn't held, so its closing sound is left out too.
  for (auto [handle, end] : {std::pair{&g_work->gateLoopSound, 12}, std::pair{&g_work->gateLoopSound2, 13}}) {
    if (!*handle) continue;
    RoomSoundStop(handle);
    RoomSound(end, &g_work->gateSoundPos);
  }
}

void GateSet(bool open) {
  g_work->gateSoundPos = kGateSoundPos;
  EnemyBase* gate = Gate();
  if (open) {
    RoomFlagOn(kFlagGateOpen);
    if (gate) ROOM_CALL(EmGateOpen, gate, 0);
    EffectsKill(g_work->gateEffectGroup);
    RoomEffect(nullptr, 1, 3, 1, 0);
    // Opening switches off both sides' areas, whichever one had been chosen when the gate was
    // closed.
    RoomAreasEnable({0, 1, 3, 40, 5}, 0);
    return;
  }
  RoomFlagOff(kFlagGateOpen);
  if (gate) ROOM_CALL(EmGateClose, gate, 0);
  RoomEffect(nullptr, 1, 0, 1, g_work->gateEffectGroup);
  RoomAreasEnable({3, 40, 5}, 1);
  // One of areas 0 and 1 is chosen by the side the gate is approached from. The other is not
  // switched off here: R201Init has turned both off beforehand. From the far side, doors 3 and 40
  // are also turned by half a turn.
  const bool far = AreaIsTouched(2) != 0;
  AreaEnable(far ? 1 : 0, 1);
  RoomDoorYaw(3, far ? kPi : 0.0f);
  RoomDoorYaw(40, far ? kPi : 0.0f);
}

void Area12Guards(uint32_t);

void LeverSceneEnd(uint32_t) {
  // The two game flags record how far the scene got, so after a skip only the missing steps are
  // made up. After a full run both are set and neither step is repeated.
  if (!FlagArrayTest(kGlobalGateQuiet)) GateSound(true);
  if (!FlagArrayTest(kGlobalGateOpened)) GateSet(true);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomPauseRun(g_PlayerUnit, 0);
  // The other half of the test is in Area16Enemy86Fight: if the fight is won last, the guards are
  // armed there.
  if (RoomFlagIs(kFlagEnemy86Down)) RoomAreaSet(12, Area12Guards);
  EvtTaskEnd();
}

void LeverScene(uint32_t) {
  RoomPauseRun(g_PlayerUnit, 1);
  RoomPauseRun(Lever(), 1);
  RoomSkipArm(LeverSceneEnd, -1);
  SceEventLock(1);
  RoomCamera(6);
  // Each progress flag is set just before its step with no wait between, so a skip can't fall
  // between the two.
  RoomGlobalOn(kGlobalGateQuiet);
  GateSound(true);
  RoomSound(12);
  RoomSound(13);
  EvtWait(60);
  RoomGlobalOn(kGlobalGateOpened);
  GateSet(true);
  RoomCameraWait();
  RoomSkipDisarm();
  LeverSceneEnd(0);
}

void LeverWatch(uint32_t) {
  g_work->gateEffectGroup = RoomEffectGroup();
  GateSound(false);
  GateSet(false);
  // The lever is looked up anew each frame, and an absent one simply keeps the task waiting.
  for (EnemyBase* lever; !(lever = Lever()) || !EmLeverIsOn(lever);) EvtWait(1);
  RoomSound(35);
  RoomStart(LeverScene);
  EvtTaskEnd();
}

// ---- Entry 86 ---------------------------------------------------------------------------------------

void Enemy86IntroEnd(uint32_t) {
  ActorHandle h;
  // Bound afresh, because the handle in Area15Enemy86Intro is a local of the script that a skip
  // cuts off. The music channel comes from g_work for the same reason.
  ActorBindEnemyEx(&h, kEntry86, -1, 1);
  ActorSetPauseRun(&h, 0);
  BgmControl(g_work->bgmChannel, BGM_FADE, 200, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area15Enemy86Intro(uint32_t) {
  RoomSkipArm(Enemy86IntroEnd, -1);
  SceEventLock(1);
  ROOM_CALL(EffKillAll);
  // Set at the start, so that an intro that was skipped is not shown again on the next entry.
  RoomFlagOn(kFlagIntroSeen);
  ActorHandle h;
  ActorBindEnemyEx(&h, kEntry86, kSelector, 0);
  ActorSetPauseRun(&h, 1);
  g_work->bgmChannel = ROOM_CALL(BgmPlay, 0, 30, BGM_RESUME, 0, 0);
  RoomCamera(9);
  RoomCameraWait();
  RoomCamera(7);
  RoomCameraWait();
  RoomSkipDisarm();
  Enemy86IntroEnd(0);
}

void Area16Enemy86Fight(uint32_t) {
  ActorHandle h;
  ActorBindEnemyEx(&h, kEntry86, kSelector, 0);
  ActorSetStatus(&h, 1);
  RoomEffect(nullptr, 1, 4, 0, 0);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  AreaEnable(41, 1);
  RoomAreaSet(17, Area17ShutterClose);
  EvtWait(17);
  // Hidden for the rest of the stay. On entries after the fight R201Init hides it straight away.
  RoomSetObjShow(kObjFight, false);
  while (ActorIsActive(&h)) {
    // The skip combination held: the fight's shortcut.
    if (SceSkipKeyHeld(0) && ActorGet(&h)) ActorSetHp(&h, 1);
    EvtWait(1);
  }
  RoomFlagOn(kFlagEnemy86Down);
  // The shutter is raised only if area 17 had brought it down; otherwise the camera scene is left
  // out.
  if (!FlagArrayTest(kGlobalShutterUp)) {
    SceEventLock(0);
    RoomCamera(5);
    EvtWait(15);
    ShutterMove(true, false);
    RoomCameraWait();
    EvtWait(15);
    CamReturnToArea(0);
    SceEventUnlock(0);
  }
  RoomAreasEnable({41, 17}, 0);
  ROOM_CALL(BgmRoomStop, 3);
  if (RoomFlagIs(kFlagGateOpen)) RoomAreaSet(12, Area12Guards);
  EvtTaskEnd();
}

// ---- The guards and the walkers ---------------------------------------------------------------------

void MoveOrder(const ActorHandle* h, int area, uint32_t command) {
  const Vec4 centre = RoomAreaCentre(area);
  ActorCallOp16(h, &centre, command);
}
void WhileActing(const ActorHandle* h) {
  while (ActorGetAction(h)) EvtWait(1);
}

void Walkers(uint32_t) {
  while (!AreaIsTouched(18) && !AreaIsTouched(22)) EvtWait(1);
  ActorBindEnemyEx(&g_work->walker88, 88, kSelector, 0);
  ActorBindEnemyEx(&g_work->walker89, 89, kSelector, 0);
  ActorBindEnemyEx(&g_work->walker90, 90, kSelector, 0);
  ActorSetStatus(&g_work->walker90, 1);
  EvtWait(60);
  MoveOrder(&g_work->walker88, 19, 1);
  EvtWait(15);
  MoveOrder(&g_work->walker89, 20, 1);
  // With the waits added up, walker 88 leaves at frame 60 and 89 at frame 75. From frame 225 on,
  // 90 is held back for as long as it is both live and linked.
  EvtWait(150);
  while (ActorIsLive(&g_work->walker90) && ActorIsLinked(&g_work->walker90)) EvtWait(1);
  MoveOrder(&g_work->walker90, 21, 1);
  EvtTaskEnd();
}

void Area12Guards(uint32_t) {
  ActorBindEnemyEx(&g_work->guard87, 87, kSelector, 0);
  ActorBindEnemyEx(&g_work->guard91, 91, kSelector, 0);
  ActorBindEnemyEx(&g_work->guard92, 92, kSelector, 0);
  RoomStart(Walkers);
  MoveOrder(&g_work->guard87, 13, 2);
  // The action is read straight after the order, with no wait between. An action of zero at that
  // moment would end the wait at once and send the next two guards immediately.
  WhileActing(&g_work->guard87);
  MoveOrder(&g_work->guard91, 24, 11);
  MoveOrder(&g_work->guard92, 24, 11);
  EvtWait(30);
  MoveOrder(&g_work->guard87, 23, 1);
  WhileActing(&g_work->guard87);
  ActorHold(&g_work->guard87);
  ActorSetStatus(&g_work->guard87, 0x10);
  EvtTaskEnd();
}

// ---- The hanging objects, the drops, the pickup, the scene and the warning ---------------------------

void HangingWatch(uint32_t) {
  // The order matters: area 36 belongs to object A and 35 to object B.
  const int areas[2] = {36, 35};
  for (int k = 0; k < 2; ++k)
    if (RoomFlagIs(kFlagHangingA + static_cast<uint32_t>(k))) AreaEnable(areas[k], 0);
  if (g_OptionWork->language != 0) RoomAreasEnable({35, 36}, 0);
  while (!RoomFlagIs(kFlagHangingA) || !RoomFlagIs(kFlagHangingA + 1)) {
    for (int k = 0; k < 2; ++k) {
      const uint32_t flag = kFlagHangingA + static_cast<uint32_t>(k);
      ModelObject* unit = RoomUnit<ModelObject>(g_work->hanging[k]);
      // An object that is missing while its flag is clear is passed over, and the task then goes
      // on polling for the whole stay.
      if (RoomFlagIs(flag) || !unit || !ObjNoiseMakerIsBroken(unit)) continue;
      RoomFlagOn(flag);
      AreaEnable(areas[k], 0);
    }
    EvtWait(1);
  }
  EvtTaskEnd();
}

// Hanging objects A and B (room objects of kind 20 from blocks 30 and 31), each while its flag is clear.
void HangingCreate() {
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(kBlockHangingModel, &modelLength);
  uint8_t* texture = RoomDataBlock(kBlockHangingTexture, &textureLength);
  const Vec4 at[2] = {{27273.0f, 178.0f, -33277.0f, 1.0f}, {26972.0f, 178.0f, -50004.0f, 1.0f}};
  const Vec4 turn[2] = {{0.0f, kPi, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
  for (int k = 0; k < 2; ++k) {
    if (RoomFlagIs(kFlagHangingA + static_cast<uint32_t>(k))) continue;
    // Tested after the flag, so missing blocks are reported only when an object still has to be
    // made.
    if (!model || !texture) return RoomFault("hanging object blocks %d and %d", kBlockHangingModel, kBlockHangingTexture);
    ModelObject* unit = ROOM_CALL(ObjCreateNoiseMaker, PlacementData{model, modelLength, texture, textureLength},
                                  &at[k], &turn[k]);
    if (!unit) RoomFault("hanging object %c", 'A' + k);
    RoomUnitSet(&g_work->hanging[k], unit);
  }
}

struct Drop {
  int kind, setObject;
  Vec4 position, rotation;
};
const Drop kDrops[2] = {
    {21, 99, {4569.0f, 8756.0f, -44044.0f, 1.0f}, {1.5707964f, -0.39f, 0.0f, 0.0f}},
    {22, 64, {24520.0f, 2000.0f, -22563.0f, 1.0f}, {-1.5707964f, -0.23f, 0.0f, 0.0f}},
};

void DropObject(uint32_t which, bool atOnce) {
  // The mask keeps the index inside the two rows. DropUse and DropDone get it from the last
  // argument but one of SceAreaOneShot in R201Init.
  const Drop& d = kDrops[which & 1u];
  SceDoorAnimate(d.kind, atOnce ? 1 : 0, atOnce ? -1 : 21, d.setObject, -1, -1);
  ModelObject* object = SetObjGet(d.setObject);
  if (!object) return RoomFault("no set object %d", d.setObject);
  // The part's own turn is cleared, so that the final pose comes from the model's rotation alone.
  if (ModelPart* part = RoomSetObjPart(d.setObject)) part->rotation = Vec4{};
  ModelSetPos(object, &d.position);
  ModelSetRot(object, &d.rotation);
}
void DropUse(uint32_t which) { DropObject(which, false); }
void DropDone(uint32_t which) {
  DropObject(which, true);
  // DropDone ends its task itself, while DropUse just returns to its caller. The two callbacks are
  // not interchangeable.
  EvtTaskEnd();
}

void Area32ItemPickup(uint32_t) {
  SceEventLock(0);
  ROOM_CALL(LightGroupEnable, 127);
  RoomCamera(12);
  RoomCameraWait();
  AreaTrigger(kItemAreaPickup);
  while (!AreaIsItemTaken(kItemAreaPickup)) EvtWait(1);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area8Cutscene(uint32_t) {
  // Set first because Area9Warning checks it each frame: a warning still counting then ends
  // without its second sound.
  RoomProgressOn(kProgressScene);
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  EvtWait(2);
  RoomPlayScene("event/evd/r201s00.evd", EVT_PLAY_KEEP_PLAYER);
  SceEventUnlock(0);
  SsCommResetRandom(4);
  EvtTaskEnd();
}

void Area9Warning(uint32_t) {
  RoomFlagOn(kFlagWarning);
  RoomSound(3);
  for (int i = 0; i < 120; ++i) {
    if (GameProgressFlagTest(kProgressScene)) return EvtTaskEnd();
    EvtWait(1);
  }
  RoomSound(3);
  EvtTaskEnd();
}

// ---- The set-up's steps ------------------------------------------------------------------------------

// Entry 86 bound (not when its kill is booked; placed again on later entries) with its event motions.
void Enemy86Setup() {
  ActorHandle h;
  if (ActorBindEnemy(&h, kEntry86, kSelector, 0, 1, 1)) {
    // Both binds are done before the test, so the second is tried even if the first fails. The
    // motions are handed over only as a pair.
    const bool first = RoomMotionBind(&g_work->eventMotion1, kBlockMotion1);
    const bool second = RoomMotionBind(&g_work->eventMotion2, kBlockMotion2);
    if (first && second) ActorSetEventMotions(&h, &g_work->eventMotion1, &g_work->eventMotion2);
  }
  RoomAreaSet(16, Area16Enemy86Fight);
}

void ShutterSetup() {
  // Must come before the branches below, which may raise the shutter from this height.
  g_work->shutterBaseY = RoomSetObjY(kObjShutter);
  if (!RoomDoorUnlockIs(kLockKey195)) {
    if (FlagArrayTest(kGlobalShutterUp)) {
      FlagArrayClear(kGlobalShutterUp);
      RoomSetObjMoved(kObjShutter);
      AreaEnable(10, 1);
    }
    RoomAreaSet(11, Area11Message);
    RoomStart(Key195Watch);
  } else if (RoomFlagIs(kFlagShutterUp) && !FlagArrayTest(kGlobalShutterUp)) {
    // The room flag says up but the object is still down, for instance after a restored snapshot,
    // so it is put up without sound or effect. When both flags agree, nothing is done.
    FlagArraySet(kGlobalShutterUp);
    AreaEnable(10, 0);
    RoomSetObjSetY(kObjShutter, g_work->shutterBaseY + kShutterRise);
  } else if (!RoomFlagIs(kFlagShutterUp) && FlagArrayTest(kGlobalShutterUp)) {
    FlagArrayClear(kGlobalShutterUp);
    RoomSetObjMoved(kObjShutter);
    AreaEnable(10, 1);
  }
}

void GateSetup() {
  EnemyBase* lever = nullptr;
  EnemyBase* gate = nullptr;
  if (!EtcGetLever(kInstanceLever, &lever)) RoomFault("no lever at instance %d", kInstanceLever);
  if (!EtcGetGate(kInstanceGate, &gate)) RoomFault("no gate at instance %d", kInstanceGate);
  RoomUnitSet(&g_work->lever, lever);
  RoomUnitSet(&g_work->gate, gate);
  // Without both units nothing is armed: the lever isn't watched and the gate's areas are left as
  // they are.
  if (!lever || !gate) return;
  ROOM_CALL(EmLeverSetMode1, lever);  // one-way
  if (!RoomFlagIs(kFlagGateOpen)) {
    EmGateSetClosed(gate);
    EmLeverSetOff(lever);
    RoomStart(LeverWatch);
  } else {
    EmGateSetOpen(gate);
    EmLeverSetOn(lever);
    RoomAreasEnable({0, 1, 3, 40, 5}, 0);
  }
}

}  // namespace

void R201Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  // Needed before GateSetup, because closing the gate switches on just one of these two areas.
  RoomAreasEnable({0, 1}, 0);
  PlatformSetup();
  if (GameProgressFlagTest(kProgressArea37)) {
    AreaEnable(7, 0);
    AreaEnable(37, 1);
    AreaSetPromptStyle(37, 1);
  } else {
    AreaEnable(37, 0);
  }
  if (!AreaIsItemTaken(kItemAreaPickup)) {
    RoomAreaSet(32, Area32ItemPickup);
    AreaEnable(kItemAreaPickup, 1);
    RoomPauseRun(AreaGetItemUnit(kItemAreaPickup), 1);
  }
  AreaEnable(41, 0);
  if (!RoomFlagIs(kFlagIntroSeen)) RoomAreaSet(15, Area15Enemy86Intro);
  const SystemWorkGame& game = g_SystemWork->game;
  if (!RoomFlagIs(kFlagEnemy86Down)) {
    Enemy86Setup();
  } else {
    RoomSetObjShow(kObjFight, false);
    // On a later visit the guards are armed only after a resume or when arriving from one of two
    // room values. With any other previous room, area 12 stays unarmed even though both flags are
    // set.
    const bool resumed = (g_SystemWork->sysFlags & SYS_FLAG_RESUME) || game.previousRoom == 0x203 ||
                         game.previousRoom == 0xfff;
    if (resumed && RoomFlagIs(kFlagGateOpen)) RoomAreaSet(12, Area12Guards);
  }
  ShutterSetup();
  GateSetup();
  ROOM_CALL(ReadModuleGet, kModule27, nullptr, 0);
  if (!GameProgressFlagTest(kProgressScene)) RoomAreaSet(8, Area8Cutscene);
  if (!RoomFlagIs(kFlagWarning)) RoomAreaSet(9, Area9Warning);
  HangingCreate();
  RoomStart(HangingWatch);
  SceAreaOneShot(38, 143, kFlagDropA, 16, DropUse, DropDone, 0, 0);
  SceAreaOneShot(39, 144, kFlagDropB, 17, DropUse, DropDone, 1, 0);
  AreaSetPromptLabel(38, 1);
  AreaSetPromptLabel(39, 1);
}

void R201Frame() {}
