// Room 0x502: a pedestal (area 10) with a seven-position dial. Set as its table wants, the dial opens
// two sliding gates; the item then taken from the pedestal raises a platform (set object 200), and an
// item placed back (60 or 118, chosen on the item screen) closes the gates and lowers it; 118 then 60
// opens door lock 130 and shows the reward. Enemy groups come in by areas 28, 2, 6 and 29 (the last
// under a moving camera, after the old ones are cleared), a marked enemy's fall shows an item, and a
// struck prop answers with a message.
#include <cmath>

#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/light/light_manager.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_dial.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/camera_view.h"

namespace {

// Room flags.
enum : uint32_t {
  // Flag 4 goes on when the prize is taken and off again when item 60 is placed. Flags 3 and 8 go
  // on together when 118 is placed, and this room never clears them.
  kFlagReward = 2, kFlagItem118 = 3, kFlagTaken = 4, kFlagSolved = 5, kFlagRodeOnce = 7, kFlagModel140 = 8,
  kFlagWatch20 = 9, kFlagCheckpoint = 10, kFlagArea28 = 11, kFlagArea6 = 12, kFlagArea29 = 13, kFlagGatesOpen = 17,
};
// Global flags: the dial's lamps 0 to 6, the placement, the cut-in's end, the item to show.
enum : uint32_t { kGlobalPlacing = 8, kGlobalCutinDone = 11, kGlobalShowItem = 64 };
// Game flags 2 and 3 (held while an item is placed and while the platform rides), stop flags 0 and 3.
enum : uint32_t { kGameFlagsPlacing = GAME_FLAG_PARTNER_ONLY | GAME_FLAG_FREEZE_PLAYER };
enum : uint32_t { kStopFlagA = 32 + 0, kStopFlagB = 32 + 3 };
// 116 is set on entry while the dial is unsolved and cleared when 118 is placed; 115 is cleared
// when 60 is placed; ProgressTask waits on 114 first, then on 115.
enum : uint32_t { kShop114 = 114, kShop115 = 115, kShop116 = 116 };
enum : uint32_t { kProgressHint = 187, kProgress188 = 188, kProgress189 = 189, kLockReward = 130 };
enum : uint16_t { kItemA = 60, kItemB = 118 };
enum : uint8_t { kModule66 = 66 };
enum : int {
  kAreaPedestal = 10, kAreaPrize = 130, kAreaModel140 = 140, kAreaReward = 150, kAreaCutin = 133,
  kPrizeLabel = 40, kPedestalLabel = 1, kHandles = 35,
};
enum : int { kDial = 49, kGateA = 50, kGateB = 51, kPlatform = 200, kMessageBase = 2 };
// LiftTask starts its effect under this room and group pair, and LiftEnd kills by the same pair,
// so the two must stay in step.
enum : uint32_t { kEffRoom = 1, kEffCutin = 0xC01, kGroupLift = 4 };
constexpr float kPi = 3.14159265f;
// The platform's step and travel belong together: 25 steps of 132 make 3300. Changing one of them,
// or the loop count in LiftTask, makes the platform jump when LiftEnd sets its final height.
constexpr float kGateTravel = 220.0f, kPlatformTravel = 3300.0f, kPlatformStep = 132.0f;
constexpr float kPrizeScale = 0.7f, kPrizeTilt = 1.570796f;
constexpr float kCullDistSq = 3000.0f;
// Where the actors of handles 17 and 21 are sent in LiftStart, and where LiftEnd puts them
// outright, so a skipped ride leaves them in the same places as a watched one.
constexpr Vec4 kPlatformA{44010.0f, 10780.0f, -25640.0f, 0.0f}, kPlatformB{42740.0f, 10800.0f, -25240.0f, 0.0f};

// The room's state for one visit. What must outlast the visit is kept in the room flags, from
// which R502Init builds the scene again.
struct R502Work {
  uint8_t ambienceInside;
  // Height of the lowered platform, taken in R502Init after the platform has been moved down; both
  // ends of the ride are computed from it.
  float platformLowY;
  // Indexed by fixed numbers throughout the room, so a number used by one event must not be reused
  // by another while its actor is still wanted.
  ActorHandle handles[kHandles];
  // The running lift sound, or 0 when there is none to stop; LiftEnd hands it to RoomSoundStop.
  uint32_t liftSound;
  // The prop standing on the raised platform. LiftEnd looks it up through the reference, so it
  // makes no second prop while one exists and releases nothing when it is gone.
  RoomUnitRef platformProp;
  RoomDial dial;  // the dial, its position and its lamps' effect groups
};
R502Work* g_work = nullptr;

ActorHandle* H(int n) { return &g_work->handles[n]; }
bool Global(uint32_t n) { return FlagArrayTest(n) != 0; }
// Sets or clears just the given bits and leaves the rest: flags 1 with bits 6 become 7 when on,
// and 1 again when off. There is no count of holders, so one clear ends the hold for everyone who
// set the bit.
void GameFlags(uint32_t bits, bool on) {
  uint32_t& flags = g_SystemWork->room.gameFlags;
  flags = on ? flags | bits : flags & ~bits;
}
// Without a player unit the result is the origin, so orders sent then aim at the origin.
Vec4 PlayerAt() { return g_PlayerUnit ? g_PlayerUnit->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }
// The player's position is read once, at the call; a target that should follow the player needs
// the order sent again.
void SendToPlayer(int h, uint32_t order) {
  const Vec4 at = PlayerAt();
  ActorCallOp16(H(h), &at, order);
}
// The tag stays 0 except for the three actors of Area28, which pass 1.
void Bind(int h, int entry, uint8_t tag = 0) {
  RoomTrace("ActorBindEnemy %d %d", h, entry);
  ActorBindEnemy(H(h), entry, -1, tag, 1, 1);
}
// The camera scenes switch this on for the actors they show and off in their end handlers; the two
// lists must match, or an actor keeps the setting after the scene.
void PauseRun(std::initializer_list<int> handles, uint8_t on) {
  for (int h : handles) ActorSetPauseRun(H(h), on);
}

// ---- The pedestal's models ------------------------------------------------------------------------

ModelObject* PickupOf(int area) { return AreaGetItemUnit(area); }
// The prize as the pedestal shows it: small, laid down, running through the world pause.
void PrizeLaid(int area) {
  ModelObject* unit = PickupOf(area);
  if (!unit) return;
  const Vec4 scale{kPrizeScale, kPrizeScale, kPrizeScale, 1.0f};
  ModelSetScale(unit, &scale);
  Vec4 turn = unit->rotation;
  turn.x = -kPrizeTilt;
  ModelSetRot(unit, &turn);
  RoomPauseRun(unit, 1);
}
// Turns the model to -67.5 degrees (-1.178097 radians) and trades its pickup volume for a static
// one. The update at the end applies the pose at once instead of leaving it to a later frame.
void RewardPose(ModelObject* unit) {
  if (!unit) return;
  unit->volume.flags = static_cast<uint8_t>((unit->volume.flags & ~OBJ_VOLUME_PICKUP) | OBJ_VOLUME_STATIC);
  Vec4 turn = unit->rotation;
  turn.y = -1.178097f;
  ModelSetRot(unit, &turn);
  RoomPauseRun(unit, 1);
  unit->Update();
}

// ---- Gates and dial --------------------------------------------------------------------------------

// Mode 0 opens the gates (flag 17), mode 1 closes them; other modes do nothing.
void Gates(int mode) {
  if (mode != 0 && mode != 1) return;
  mode == 0 ? RoomFlagOn(kFlagGatesOpen) : RoomFlagOff(kFlagGatesOpen);
  // The sign gives the direction of travel. The flag has already changed by now, and R502Init
  // reads it on the next entry to decide whether the gates stand open from the start.
  RoomDialGates(g_work->dial, mode == 0 ? 1.0f : -1.0f);
}

// Brings an angle into the range -pi to pi: 4.712 (three quarters of a turn) becomes -1.571.
float Wrapped(float a) { return std::remainder(a, 2.0f * kPi); }

void LiftStart(int direction);
void PedestalArea(uint32_t);

// Runs in place of PedestalArea once ArmTake has armed the pedestal. It puts PedestalArea and its
// label back before the ride, so the next use of the pedestal asks for an item to be placed.
void PedestalTake(uint32_t) {
  // Undoes PrizeLaid before the item is picked up: the tilt of -1.570796 plus 1.570796 gives 0,
  // and the scale goes from 0.7 back to 1.
  if (ModelObject* prize = PickupOf(kAreaPrize)) {
    Vec4 turn = prize->rotation;
    turn.x += kPrizeTilt;
    ModelSetRot(prize, &turn);
    const Vec4 scale{1.0f, 1.0f, 1.0f, 1.0f};
    ModelSetScale(prize, &scale);
  }
  ROOM_CALL(AreaTrigger, kAreaPrize);
  // The pedestal stays off during the ride; LiftEnd turns it on again.
  AreaEnable(kAreaPedestal, 0);
  RoomAreaSet(kAreaPedestal, PedestalArea);
  AreaSetPromptLabel(kAreaPedestal, kPedestalLabel);
  LiftStart(0);
  RoomFlagOn(kFlagTaken);
  EvtTaskEnd();
}
// Area 10 has one handler at a time, so this takes the pedestal away from PedestalArea until
// PedestalTake gives it back.
void ArmTake() {
  RoomAreaSet(kAreaPedestal, PedestalTake);
  AreaSetPromptLabel(kAreaPedestal, kPrizeLabel);
}

// The item screen over the event.
void ItemScreen() { ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, 1); }

// Chooses by the flags. Prize taken and 118 not yet placed: message and item screen. Dial already
// solved: the gates open without asking again. Otherwise the dial is asked, and solving it opens
// the gates and arms the taking.
void PedestalArea(uint32_t) {
  R502Work& w = *g_work;
  if (!ScePlayerIsFree()) return EvtTaskEnd();
  if (RoomFlagIs(kFlagTaken) && !RoomFlagIs(kFlagItem118)) {
    SceEventLock(1);
    RoomCamera(5);
    EvtWait(1);
    RoomMessage(7, 0);
    RoomGlobalOff(kGlobalPlacing);
    SceEventUnlock(0);
    // The item screen opens just when there is something to place; with neither item in hand the
    // player gets the message alone.
    if (ItemCount(kItemA) == 1 || ItemCount(kItemB) == 1) {
      FadeToBlack(1, 0, 0);
      ItemScreen();
    }
    CamReturnToArea(0);
    return EvtTaskEnd();
  }
  SceEventLock(0);
  // Reached after item 60 was put back: Place closed the gates and cleared the taken flag, but the
  // solved flag stays, so the dial need not be set a second time.
  if (RoomFlagIs(kFlagSolved)) {
    LightEnableGroup127();
    RoomCamera(5);
    Gates(0);
    ArmTake();
    CamReturnToArea(0);
    SceEventUnlock(0);
    return EvtTaskEnd();
  }
  LightEnableGroup127();
  if (RoomDialAsk(&w.dial, 5)) {
    RoomFlagOn(kFlagSolved);
    Gates(0);
    AreaEnable(2, 1);
    ArmTake();
  }
  // The dial is put to rest whether it was solved or left.
  RoomDialRest(&w.dial);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// Registers PedestalArea on area 10, so a caller that wants the prize ready for taking has to call
// ArmTake after this, as R502Init does.
void DialSetUp() {
  RoomDialSetUp(&g_work->dial, kDial, kGateA, kGateB, kMessageBase);
  const int shown = RoomFlagIs(kFlagTaken) ? kAreaModel140 : kAreaPrize;
  AreaEnable(shown, 1);
  PrizeLaid(shown);
  RoomAreaSet(kAreaPedestal, PedestalArea);
}

// ---- The platform ----------------------------------------------------------------------------------

// The hit-zone prop of core data slots 7 and 8 (variant 1); null without them.
EnemyBase* CoreProp(const Vec4& at, const Vec4& turn) {
  uint32_t ml = 0, tl = 0;
  const uint8_t* model = CoreDataSlot(7, &ml);
  const uint8_t* texture = CoreDataSlot(8, &tl);
  if (!model || !texture) return nullptr;
  // The prop reads its model data; the core package stays as loaded.
  const PlacementData data{const_cast<uint8_t*>(model), ml, const_cast<uint8_t*>(texture), tl};
  return ROOM_CALL(EmAnimPropCreate, data, &at, &turn, 1);
}

ModelObject* Platform() { return RoomSetObjMoved(kPlatform); }
// The update after the new height brings the model in line within the same frame.
void PlatformAt(float y) {
  RoomSetObjSetY(kPlatform, y);
  if (ModelObject* p = SetObjGet(kPlatform)) p->Update();
}
// Each frame's step of the ride; the skip lands on the same end.
void LiftEnd(uint32_t direction) {
  R502Work& w = *g_work;
  SceEffectPortGet().EffKillParticles(kEffRoom, kGroupLift, nullptr);
  RoomSoundStop(&w.liftSound);
  if (direction == 0) {
    RoomUnitShow(Platform(), true);
    AreaEnable(20, 1);
    const ModelObject* platform = SetObjGet(kPlatform);
    EnemyBase* prop = nullptr;
    if (platform && !RoomUnitGet(w.platformProp)) {
      Vec4 turn = platform->rotation;
      // A quarter turn from the platform's own heading, wrapped: a platform at 3.0 radians gives
      // 4.571, which becomes -1.712.
      turn.y = Wrapped(turn.y + kPi / 2.0f);
      prop = CoreProp(platform->position, turn);
    }
    if (prop) {
      HitBodyInit(&prop->body, 0.0f, 0.0f, 0.0f, 300.0f, 1500.0f, 1500, 1500.0f, 0, 2, 0);
      HitBodySetMode(&prop->body, 3);
      prop->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
      RoomUnitSet(&w.platformProp, prop);
    }
    RoomAreasEnable({27, 21, 22}, 1);
    // An absolute height, not a last step, so a skip after 10 of the 25 steps still ends at the
    // full 3300 above the low position.
    PlatformAt(w.platformLowY + kPlatformTravel);
  } else {
    if (BaseObject* prop = RoomUnitGet(w.platformProp)) g_EnemyPool.Release(prop);
    w.platformProp = RoomUnitRef{};
    // Areas 21 and 22 were already turned off in Place before the ride down; with these two, all
    // four areas enabled by the raised end are off again.
    RoomAreasEnable({20, 27}, 0);
    PlatformAt(w.platformLowY);
    RoomUnitShow(Platform(), false);
  }
  // The first ride is the one with the two extra actors. The flag goes on here, at the end,
  // because LiftStart and LiftTask both test it and must see the same answer during one ride.
  if (!RoomFlagIs(kFlagRodeOnce)) {
    for (const auto& [h, at] : {std::pair{17, kPlatformA}, std::pair{21, kPlatformB}}) {
      ActorSetPos(H(h), &at);
      ActorSetPauseRun(H(h), 0);
    }
    RoomFlagOn(kFlagRodeOnce);
  }
  GameFlags(GAME_FLAG_FREEZE_PLAYER, false);
  SceCharactersEventEnd(0);
  ObjPoolEventEnd();
  SceEventUnlock(0);
  CamReturnToArea(0);
  AreaEnable(kAreaPedestal, 1);
  // Once 118 lies on the pedestal it has no further use, so the enable just above is taken back.
  if (RoomFlagIs(kFlagModel140)) AreaEnable(kAreaPedestal, 0);
  RoomTrace("LiftEnd %u", direction);
  EvtTaskEnd();
}

// Raises or lowers the platform in 25 relative steps, then hands over to LiftEnd. The first ride
// has a lead-in of 40 frames with camera 19 and the actors of handles 17 and 21; later rides start
// at once under camera 20.
void LiftTask(uint32_t direction) {
  R502Work& w = *g_work;
  GameFlags(GAME_FLAG_FREEZE_PLAYER, true);
  SceEventLock(0);
  // Cleared before the skip is armed, so a skip during the lead-in does not pass on a sound left
  // from an earlier ride.
  w.liftSound = 0;
  if (!RoomFlagIs(kFlagRodeOnce)) {
    for (int h = 0; h < kHandles; ++h)
      if (ActorIsActive(H(h)) && ActorTestOp(H(h))) ActorCallOp13(H(h));
    RoomCamera(19);
    PauseRun({17, 21}, 1);
    Vec4 at{};
    ActorGetPos(H(17), &at);
    SndSeRequestEnemy(58, &at.x, 66, 0, 0, nullptr);
    if (ModelObject* p = g_PlayerUnit) EvtPlacePlayer(p->position.x, p->position.y, p->position.z, 0.11f);
    // Armed ahead of the waits so the lead-in can be skipped too; the direction goes along because
    // LiftEnd needs it.
    EvtSetSkip(1, LiftEnd, direction, -1, 1);
    EvtWait(2);
    EvtWait(38);
  } else {
    RoomCamera(20);
    EvtSetSkip(1, LiftEnd, direction, -1, 1);
  }
  const bool up = direction == 0;
  if (up) RoomUnitShow(Platform(), true);
  w.liftSound = RoomSound(up ? 36 : 38);
  RoomEffect(nullptr, 1, up ? 17 : 18, kEffRoom, kGroupLift);
  for (int f = 0; f < 25; ++f) {
    PlatformAt(RoomSetObjY(kPlatform) + (up ? kPlatformStep : -kPlatformStep));
    EvtWait(1);
  }
  // From here the closing sound takes over, and LiftEnd has no running sound left to stop.
  w.liftSound = 0;
  RoomSound(up ? 37 : 39);
  RoomCameraWait();
  // The skip is disarmed before the direct call; otherwise LiftEnd could run a second time for the
  // same ride.
  RoomSkipDisarm();
  LiftEnd(direction);
}

// Opens the event for characters and objects, which LiftEnd closes with the matching end calls,
// and starts the ride as a task of its own. On the first ride it also binds the two actors, since
// LiftTask works on their handles.
void LiftStart(int direction) {
  SceCharactersEventBegin();
  ObjPoolEventBegin();
  SysFlagClear(kStopFlagA);
  SysFlagClear(kStopFlagB);
  ROOM_CALL(EffKillAll);
  if (RoomFlagIs(kFlagRodeOnce)) {
    RoomCamera(20);
  } else {
    RoomCamera(19);
    Bind(17, 151);
    Bind(21, 155);
    ActorCallOp16(H(17), &kPlatformA, 12);
    ActorCallOp16(H(21), &kPlatformB, 12);
  }
  RoomStart(LiftTask, static_cast<uint32_t>(direction));
}

// ---- The items placed ------------------------------------------------------------------------------

void FinalStep() {
  RoomDoorUnlockOn(kLockReward);
  EvtWait(1);
  RoomFlagOn(kFlagReward);
  AreaEnable(4, 0);
  AreaEnable(24, 1);
  SceEventLock(1);
  RoomCamera(22);
  EvtWait(20);
  AreaEnable(kAreaReward, 1);
  RewardPose(PickupOf(kAreaReward));
  RoomSound(8);
  RoomMessage(8, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
}

// Puts one item on the pedestal, closes the gates and sends the platform down. Item 60 restores
// the prize so it can be taken again; any other value is handled as 60 too, so callers pass one of
// the two items.
void Place(uint16_t item) {
  const bool b = item == kItemB;
  SceEventLock(1);
  LightEnableGroup127();
  RoomGlobalOn(kGlobalPlacing);
  GameFlags(kGameFlagsPlacing, true);
  AreaEnable(kAreaPedestal, 0);
  RoomCamera(5);
  EvtWait(20);
  RoomSound(b ? 9 : 8);
  if (b) {
    RoomFlagOn(kFlagItem118);
    RoomFlagOn(kFlagModel140);
    ShopFlagClear(kShop116);
    AreaEnable(kAreaModel140, 1);
    RoomPauseRun(PickupOf(kAreaModel140), 1);
  } else {
    RoomFlagOff(kFlagTaken);
    ShopFlagClear(kShop115);
    AreaEnable(kAreaPrize, 1);
    PrizeLaid(kAreaPrize);
  }
  RoomAreasEnable({21, 22}, 0);
  EvtWait(1);
  if (b) GameFlags(GAME_FLAG_PARTNER_ONLY, true);
  SceMessage(b ? 10 : 11, 32, 1, SCE_MESSAGE_X, RoomMessageY());
  SceWaitMessage();
  Gates(1);
  CamReturnToArea(0);
  // Both bits are released before LiftStart. LiftTask sets the freeze bit again for the ride, and
  // clearing it after the start could free the player while the platform moves.
  GameFlags(kGameFlagsPlacing, false);
  SceEventUnlock(0);
  LiftStart(1);
  // Just the first placing of 118 enables area 29 and saves. The flag goes on before the save, and
  // from then on Area2 brings in nobody.
  if (b && !RoomFlagIs(kFlagCheckpoint)) {
    RoomFlagOn(kFlagCheckpoint);
    AreaEnable(29, 1);
    RoomSnapshotSave();
  }
}

// Polls for used items each frame. With 118 then 60, the first pass places 118 and sets its flag,
// and the use of 60 then leaves the loop for FinalStep. With 60 first, it is simply put back and
// the loop goes on.
void ItemsTask(uint32_t) {
  for (;; EvtWait(1)) {
    const bool a = ItemTakeUsed(kItemA), b = ItemTakeUsed(kItemB);
    if (a && RoomFlagIs(kFlagItem118)) break;
    if (a) Place(kItemA);
    if (b) Place(kItemB);
  }
  FinalStep();
  EvtTaskEnd();
}

// ---- Messages, progress, sound -------------------------------------------------------------------

void HintArea(uint32_t) {
  if (!ScePlayerIsFree()) return EvtTaskEnd();
  ROOM_CALL(SceMessageEx, 0, 22, 7, 4);
  RoomProgressOn(kProgressHint);
  if (ItemCount(kItemA) == 1) {
    SceEffectPortGet().FadeSet(1, 0x00000000u, 0xff000000u, 0, 0);
    ItemScreen();
  }
  CamReturnToArea(0);
  EvtTaskEnd();
}

void Message6Area(uint32_t) {
  if (!ScePlayerIsFree()) return EvtTaskEnd();
  RoomSound(5);
  RoomMessage(6, 0);
  EvtTaskEnd();
}

// Two stages in order: flag 114 gives progress 188, then 118 placed and flag 115 set in the same
// frame give 189. Placing 60 clears 115, so it has to be set again before the second stage can
// pass.
void ProgressTask(uint32_t) {
  while (!ShopFlagTest(kShop114)) EvtWait(1);
  RoomProgressOn(kProgress188);
  for (EvtWait(1); !(RoomFlagIs(kFlagItem118) && ShopFlagTest(kShop115)); EvtWait(1)) {
  }
  RoomProgressOn(kProgress189);
  EvtTaskEnd();
}

void AmbienceTask(uint32_t) {
  R502Work& w = *g_work;
  EvtWait(1);
  // Matches the two starts below: ambience 1 at full and 0 lowered, as inside area 5. If the
  // player begins outside, the first pass sees the difference and swaps them over the fade time of
  // 2000.
  w.ambienceInside = 1;
  ROOM_CALL(SndAmbienceStart, 0, 1);
  ROOM_CALL(SndAmbienceStart, 1, 0);
  for (;; EvtWait(1)) {
    const bool touching = AreaIsTouched(5) != 0;
    if (touching == (w.ambienceInside != 0)) continue;
    w.ambienceInside = touching ? 1 : 0;
    const int loud = touching ? 1 : 0, quiet = touching ? 0 : 1;
    RoomTrace("Ambience %d quiet", quiet);
    SndAmbienceRestoreVolume(loud, 2000);
    SndAmbienceSetVolume(quiet, 1, 2000);
  }
}

// Runs as its own task beside the ambience; the two numbers are the room's arguments to the shared
// fight music routine.
void MusicTask(uint32_t) { RoomFightMusic(0x40, 0x4F); }

// ---- The enemy events ------------------------------------------------------------------------------

// Unit kinds the far cull never takes: the handles' ids and variants, and two handles by number.
bool CullSpared(int h, const EnemyBase* e) {
  if (h == 6 || h == 7) return true;
  for (uint8_t v : {22, 2, 5, 6, 10, 13})
    if (e->variant == v) return true;
  for (uint8_t id : {75, 78, 59})
    if (e->id == id) return true;
  return (e->placeFlags & ACTOR_STATUS_NO_CULL) != 0;
}

// Releases, while more hostiles than `keep` are active, the farthest qualifying unit of handles 0 to
// n - 1 (marked killed); the passes made.
int CullFar(int keep, int n, int unseen) {
  // Counted once, so it sets the most passes allowed: 9 hostiles with 6 to keep give up to 3
  // releases. Fewer follow when a pass finds nobody who qualifies.
  const int hostiles = SceCountHostiles();
  if (keep >= hostiles) return 0;
  int passes = 0;
  for (; passes < hostiles - keep; ++passes) {
    int best = -1;
    float bestDist = kCullDistSq;
    for (int h = 0; h < n; ++h) {
      EnemyBase* e = ActorIsActive(H(h)) ? ActorGetEnemy(H(h)) : nullptr;
      if (!e || CullSpared(h, e)) continue;
      const float d = ActorGetPlayerDistSq(H(h));
      // The best distance starts at the threshold, so a unit must be beyond it to count; on a tie
      // the lower handle wins.
      if (d <= bestDist) continue;
      if (unseen == 1) {
        // A sphere of radius 1000 around a point 1000 above the unit's position; with unseen at 1,
        // a unit whose sphere is in view is left alone so it does not vanish before the player's
        // eyes.
        const Vec4 centre{e->position.x, e->position.y + 1000.0f, e->position.z, 1.0f};
        if (CamSphereInView(&centre, 1000.0f, CamGetFrustum())) continue;
      }
      best = h, bestDist = d;
    }
    if (best < 0) break;
    RoomTrace("Cull %d", best);
    // The kill is recorded first, while the handle still leads to the unit.
    EmRecordKill(ActorGetEnemy(H(best)));
    ActorRelease(H(best));
  }
  return passes;
}

// Every bound unit of handles 0 to n - 1 but character id 59 marked killed and released.
void ReleaseGroup(int n) {
  for (int h = 0; h < n; ++h) {
    EnemyBase* e = ActorIsActive(H(h)) ? ActorGetEnemy(H(h)) : nullptr;
    if (!e || e->id == 59) continue;
    EmRecordKill(e);
    ActorRelease(H(h));
  }
}

void Area28(uint32_t) {
  RoomFlagOn(kFlagArea28);
  Bind(13, 147, 1);
  EvtWait(1);
  Bind(18, 152, 1);
  EvtWait(1);
  Bind(19, 153, 1);
  EvtTaskEnd();
}

// Handles 14 and 15 get the same entries as in R502Init. When such a bind leaves the handle
// inactive, entry 53 or 51 comes in on handle 5 or 4 instead.
void Area2(uint32_t) {
  if (RoomFlagIs(kFlagCheckpoint)) return EvtTaskEnd();
  Bind(14, 148);
  EvtWait(1);
  Bind(15, 149);
  if (!ActorIsActive(H(14))) Bind(5, 53);
  EvtWait(1);
  if (!ActorIsActive(H(15))) Bind(4, 51);
  EvtTaskEnd();
}

// Reached by the skip and by the normal end. The global flag set here is what Watch20Task waits
// for, so both ways must pass through it.
void CutinEnd(uint32_t) {
  CamReturnToArea(0);
  PauseRun({20, 6, 7}, 0);
  RoomPauseRun(PickupOf(kAreaCutin), 0);
  SceEventUnlock(0);
  RoomGlobalOn(kGlobalCutinDone);
  EvtTaskEnd();
}

void CutinTask(uint32_t) {
  SceEventLock(1);
  LightEnableGroup127();
  if (ModelObject* model = PickupOf(kAreaCutin)) {
    RoomPauseRun(model, 1);
    RoomEffect(model, 0, 45, kEffCutin, 0);
  }
  PauseRun({20, 6, 7}, 1);
  RoomCamera(23);
  RoomEffect(nullptr, 1, 20, kEffRoom, 0);
  EvtSetSkip(1, CutinEnd, 0, -1, 1);
  RoomCameraWait();
  RoomSkipDisarm();
  CutinEnd(0);
}

// Follows handle 20 until ActorTestOp holds or its routine leaves the pair 1, 0, then calls
// handles 6 and 7 into action. If the handle goes inactive first, the flag stays off and the other
// two get no call.
void Watch20Task(uint32_t) {
  if (RoomFlagIs(kFlagWatch20)) return EvtTaskEnd();
  EvtWait(30);
  bool seen = false;
  for (; ActorIsActive(H(20)); EvtWait(1)) {
    const EnemyBase* e = ActorGetEnemy(H(20));
    if (ActorTestOp(H(20))) {
      if (seen) break;
      seen = true;
      RoomFlagOn(kFlagWatch20);
      // The item scene needs the global flag and the actor in routine 1 or in sub-routine 14;
      // without them the two helpers are called straight away.
      if (Global(kGlobalShowItem) && e && (e->routine[0] == 1 || e->routine[1] == 14)) {
        RoomStart(CutinTask);
        while (!Global(kGlobalCutinDone)) EvtWait(1);
      }
      ActorCallOp12(H(6));
      ActorCallOp12(H(7));
    } else if (e && (e->routine[0] != 1 || e->routine[1] != 0)) {
      RoomFlagOn(kFlagWatch20);
      ActorCallOp12(H(6));
      ActorCallOp12(H(7));
      break;
    }
  }
  EvtTaskEnd();
}

void Area6(uint32_t) {
  RoomFlagOn(kFlagArea6);
  // Makes space first: hostiles beyond 6 are released as far as they qualify, then three more
  // actors come in.
  CullFar(6, kHandles, 1);
  Bind(20, 154);
  EvtWait(1);
  Bind(6, 85);
  EvtWait(1);
  Bind(7, 86);
  EvtWait(2);
  // Started after the binds, because the task gives up as soon as handle 20 is inactive.
  RoomStart(Watch20Task);
  EvtTaskEnd();
}

// Read in pairs by index: handle 27 takes entry 92, handle 30 takes entry 77. Both lists must keep
// the same length and order.
constexpr int kGroup29[6] = {27, 28, 29, 30, 25, 26};
constexpr int kEntries29[6] = {92, 93, 94, 77, 90, 91};

void Area29End(uint32_t) {
  SceEventUnlock(0);
  CamReturnToArea(0);
  while (ActorGetAction(H(29)) == 8) EvtWait(1);
  SendToPlayer(29, 12);
  for (int h : kGroup29) ActorSetPauseRun(H(h), 0);
  EvtTaskEnd();
}

void Area29(uint32_t) {
  if (RoomFlagIs(kFlagArea29)) return EvtTaskEnd();
  // Set before the wait for the player, so another trigger during the wait ends at once instead of
  // bringing the group in twice.
  RoomFlagOn(kFlagArea29);
  while (!ScePlayerIsFree()) EvtWait(1);
  // Clears the created mark of entry 10 so that the call below can bring it in anew.
  g_SystemWork->game.enemySet[10][EM_SET_ENTRY_STATE] &= static_cast<uint8_t>(~EM_SET_STATE_CREATED);
  RoomTrace("ActorFindEnemy 10");
  ActorFindEnemy(10, -1, 0, 1, 1);
  SceEventLock(0);
  // Must come before the binds: the new group sits on handles 25 to 30, inside the range this
  // empties.
  ReleaseGroup(kHandles);
  for (int i = 0; i < 6; ++i) {
    Bind(kGroup29[i], kEntries29[i]);
    ActorCallOp12(H(kGroup29[i]));
  }
  for (int h : {27, 28, 30}) SendToPlayer(h, 12);
  for (int h : kGroup29) ActorSetPauseRun(H(h), 1);
  SendToPlayer(29, 8);
  RoomCamera(25);
  EvtSetSkip(1, Area29End, 0, -1, 1);
  RoomCameraWait();
  RoomSkipDisarm();
  Area29End(0);
}

// When ActorTestOp first holds for handle 33, handle 3 is sent to the player's position 75 frames
// later. If 33 goes inactive before that, no order is given.
void Task33(uint32_t) {
  for (; ActorIsActive(H(33)); EvtWait(1)) {
    if (!ActorTestOp(H(33))) continue;
    EvtWait(75);
    SendToPlayer(3, 11);
    break;
  }
  EvtTaskEnd();
}

void PropTask(uint32_t) {
  const Vec4 at{36794.0f, 24251.0f, -23146.0f, 1.0f}, turn{0.0f, -1.192008f, 0.0f, 0.0f};
  EnemyBase* prop = CoreProp(at, turn);
  if (!prop) {
    RoomFault("no prop from core data slots 7 and 8");
    return EvtTaskEnd();
  }
  HitShapeInitEx(prop, 0.0f, 0.0f, 500.0f, 1000.0f, 3000.0f, 1000.0f, 0, 1);
  RoomUnitRef ref;
  RoomUnitSet(&ref, prop);
  // The prop is looked up again through its reference on each pass, so the task ends quietly once
  // the prop is gone instead of using a stale pointer.
  for (;; EvtWait(1)) {
    EnemyBase* p = RoomUnit<EnemyBase>(ref);
    if (!p) return EvtTaskEnd();
    if (EmAnimPropGetHit(p) != 1) continue;
    const int kind = EmAnimPropGetHitKind(p);
    const Vec4 at = p->position;
    // Hit kinds 13, 15, 18 and 19 give sound 13, the others 12: kind 15 plays 13, kind 4 plays 12.
    RoomSound(kind == 13 || kind == 15 || kind == 18 || kind == 19 ? 13 : 12, &at);
    SceEventLock(1);
    ROOM_CALL(SceMessageEx, 1, 21, 0, 4);
    CamReturnToArea(0);
    SceEventUnlock(0);
  }
}

}  // namespace

// Rebuilds the room from its flags, then starts the tasks and binds the first enemies. The work
// block comes first, since the tasks and handles live on it.
void R502Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R502Work& w = *g_work;
  RoomStart(AmbienceTask);
  RoomStart(MusicTask);
  ROOM_CALL(ReadModuleGet, kModule66, nullptr, 0);
  RoomAreasEnable({168, 169, 170, 171, 172, 30}, 0);
  DialSetUp();
  if (RoomFlagIs(kFlagReward)) {
    AreaEnable(kAreaReward, 1);
    RewardPose(PickupOf(kAreaReward));
  } else {
    RoomAreaSet(4, HintArea);
    RoomAreasEnable({24, kAreaReward}, 0);
  }
  // The latest stage is tested first, because the solved flag is still on after 118 was placed. In
  // between, gates left open are set to their full travel at once, without the sliding motion.
  if (RoomFlagIs(kFlagModel140)) {
    AreaEnable(kAreaPedestal, 0);
    AreaEnable(kAreaModel140, 1);
    RoomPauseRun(PickupOf(kAreaModel140), 1);
  } else if (RoomFlagIs(kFlagSolved)) {
    if (RoomFlagIs(kFlagGatesOpen)) {
      ArmTake();
      RoomDialGatesAt(g_work->dial, kGateTravel);
    }
  } else {
    ShopFlagSet(kShop116);
  }
  if (!RoomFlagIs(kFlagArea28)) RoomAreaSet(28, Area28);
  RoomAreaSet(2, Area2);
  if (!RoomFlagIs(kFlagCheckpoint)) AreaEnable(29, 0);
  RoomAreaSet(29, Area29);
  RoomAreasEnable({2, 20}, 0);
  RoomAreaSet(1, Message6Area);
  if (!RoomFlagIs(kFlagArea6)) RoomAreaSet(6, Area6);
  AreaEnable(27, 0);
  RoomStart(Task33);
  RoomStart(PropTask);
  RoomStart(ItemsTask);
  RoomStart(ProgressTask);
  AreaSetPromptStyle(4, 1);
  if (ModelObject* p = Platform()) {
    RoomUnitShow(p, false);
    // The platform is placed in its raised position, so it starts hidden and 3300 lower: placed at
    // 5000, it waits at 1700 and a ride up returns it to 5000.
    PlatformAt(p->position.y - kPlatformTravel);
  }
  RoomAreasEnable({21, 22}, 0);
  // Has to follow the move above; read earlier, it would hold the raised height and the rides
  // would end 3300 too high.
  w.platformLowY = RoomSetObjY(kPlatform);
  // Paired by index with the entries below: handle 3 takes entry 45, handle 33 takes 96. Task33
  // depends on both, so they must be bound before its first pass.
  constexpr int kBoundHandles[12] = {3, 10, 11, 12, 31, 14, 15, 33, 32, 22, 23, 24};
  constexpr int kBoundEntries[12] = {45, 119, 145, 146, 87, 148, 149, 96, 95, 156, 157, 158};
  for (int i = 0; i < 12; ++i) Bind(kBoundHandles[i], kBoundEntries[i]);
}

// Nothing is needed here, as the room's running work is done by the tasks started in R502Init.
void R502Frame() {}
