// Room 0x206, the held partner: on the first visit the partner hangs from three restraints (set
// objects 12 to 14, each carrying a prop the player shoots down) with two props on the body that kill
// her when hit, as does a gunshot alert at her place. The three down, the scene r206s10 plays, three
// enemies come (entries 96 to 98), she crosses the room, four more enter (entry 103 the carrier that
// patrols five points with an item), two waves follow, she fetches item 163 and walks to the exit,
// and the player takes over the partner. Scene r206s00 and chapter end 8 open the room; a later
// arrival from room 0x20d plays r206s20 with chapter end 9, merges the money and items and makes call
// 16. A one-shot door (area 9), two gates that follow game flags 64 and 65, message areas and a
// camera shot of the partner.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/effect/fade/fade.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/object/model/obj_static_model.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_base.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/motion/motion.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/target/render_tex.h"

namespace {

// Room flags.
enum : uint32_t { kFlagDone = 0, kFlagFirstRestraint = 1, kFlagArrived = 4, kFlagScene00 = 5, kFlagShotUsed = 6 };
enum : uint32_t { kFlagCall16 = 7, kFlagDoor9 = 8, kFlagAfterChapter = 9 };
// Game, progress, status and door-unlock flags.
enum : uint32_t { kGlobalGroup1Gone = 0, kGlobalGate16 = 64, kGlobalGate17 = 65 };
// A status flag number is word times 32 plus bit, so kStatArrived is 3 * 32 + 5 = 101.
enum : uint32_t { kProgressHeld = 24, kProgressArrived = 35, kProgressExit = 68, kStatArrived = 3 * 32 + 5 };
enum : uint32_t { kLock65 = 65, kLock66 = 66, kGameFlagPartnerExit = 0x20000000u };
// kCarrier is an index into group2, not an entry number: Group2Entrance binds index 3 to entry 100
// + 3 = 103.
enum : int { kRestraints = 3, kBodyProps = 2, kItem163 = 163, kCarrierItemArea = 130, kCarrier = 3 };
// kBlockExit is the first of three blocks in a row (29, 30, 31), which is why the next name starts
// at 32.
enum : int { kBlockHeld = 28, kBlockExit = 29, kBlockDeath = 32, kBlockSag = 33, kBlockSagHold = 34 };
// Model blocks are followed by their texture block, so 44 belongs to kBlockCarriedModel and 47 to
// kBlockPlacedModel although neither has a name.
enum : int { kBlockWait = 35, kBlockDeathSagged = 42, kBlockCarriedModel = 43, kBlockPickup = 45 };
enum : int { kBlockPlacedModel = 46, kBlockWaitArmoured = 48, kCostumeArmoured = 2 };
enum : int32_t { kAlertGunshot = 1, kAlertBlast = 7 };
// Unit flags the enemy code gives meaning: 0x10000 a unit the room scripts, 0x200000 one held at its
// place.
enum : uint32_t { kUnitFlagScripted = 0x10000u, kUnitFlagHeldAtPlace = 0x200000u };
constexpr uint32_t kOpaqueBlack = 0x80000000u, kClear = 0;
// Passed as the facing of a walk that asks for no final direction; the walk to the exit is the one
// that gives a real angle.
constexpr float kNoFacing = 193.0f;
constexpr int kRestraintObjects[kRestraints] = {12, 13, 14};
constexpr Vec4 kRestraintAt[kRestraints] = {{0.0f, 1266.0f, 961.0f, 1.0f}, {0.0f, 937.0f, 940.0f, 1.0f},
                                            {0.0f, 608.0f, 913.0f, 1.0f}};
// Patrol steps through these with a modulo of 5, so the size here and that number must change
// together.
constexpr Vec4 kWaypoints[5] = {{9498.0f, 0.0f, -11899.0f, 1.0f}, {-7546.0f, 0.0f, -6617.0f, 1.0f},
                                {10381.0f, 0.0f, -2735.0f, 1.0f}, {-8495.0f, 0.0f, -17240.0f, 1.0f},
                                {8995.0f, 0.0f, -17216.0f, 1.0f}};
constexpr Vec4 kSidePoint{7570.0f, 0.0f, -12074.0f, 1.0f};

// State shared by the room's tasks. sagFrames, voiceCount and the unit references are read without
// being set first, so the block has to arrive zeroed.
struct R206Work {
  ActorHandle group1[3];
  // Entries 100 to 103 in order; Patrol and Waves both steer the carrier through index 3.
  ActorHandle group2[4];
  ActorHandle wave1[2];
  ActorHandle wave2[2];
  RoomUnitRef carriedObj;
  uint32_t carriedEffId;
  // The last voice started, kept so that a falling restraint or the camera shot can cut it off.
  uint32_t voiceSe;
  // Frames until the next voice line: 240 at the start, 90 after a restraint falls or the camera
  // shot, otherwise a random 60 to 119.
  int32_t voiceTimer;
  uint32_t sagFrames;
  int32_t sagLength;
  uint32_t pickupWait;
  uint32_t voiceCount;
  // Index into kWaypoints; Group2Entrance resets it and Patrol moves it on.
  uint32_t waypoint;
  RenderTexSlot* fbTex;
  RoomUnitRef restraints[kRestraints];
  RoomUnitRef bodyProps[kBodyProps];
  MotionData held, exit[3], death, deathSagged, sag, sagHold, wait, pickup;
};
R206Work* g_work = nullptr;

// Restraint k owns room flag 1 + k, so flags 2 and 3 are taken as well; k = 2 gives 3, just below
// kFlagArrived at 4.
bool Down(int k) { return RoomFlagIs(kFlagFirstRestraint + static_cast<uint32_t>(k)); }
int DownCount() { return Down(0) + Down(1) + Down(2); }

EnemyBase* Partner() { return static_cast<EnemyBase*>(g_PartnerUnit); }
uint32_t PartnerState() { return ScePlayerPortGet().PartnerGetStateBits(); }
// Falls back to the origin when there is no partner, so callers can use the result without a test.
Vec4 PartnerAt() { return g_PartnerUnit ? g_PartnerUnit->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }
// A motion whose block did not bind has a null base and is skipped, which leaves her in the motion
// she already plays.
void PartnerMotion(const MotionData& m, uint32_t blend, uint32_t flags) {
  if (ModelObject* p = g_PartnerUnit; p && m.base) ModelMotSet(p, &m, blend, 0, flags, nullptr);
}
void PartnerTo(const Vec4& at) {
  if (ModelObject* p = g_PartnerUnit) ModelSetPos(p, &at);
}
// The first wait gives the new walk order a frame to take hold, as a reached bit left from the
// walk before could end the loop at once. A partner who is gone also ends it.
void WaitArrived() {
  EvtWait(1);
  while (g_PartnerUnit && !(PartnerState() & PARTNER_STATE_GO_TO_REACHED)) EvtWait(1);
}
// Waits a frame before the first test for the same reason as WaitArrived: the routine has only
// just been handed over.
void WaitOwnRoutine() {
  EvtWait(1);
  while (g_PartnerUnit && (PartnerState() & PARTNER_STATE_OWN)) EvtWait(1);
}

// An entry bound (any selector, value 1, not when its kill is booked, the entry marked), with unit
// flag 0x10000 when asked.
bool Bind(ActorHandle* h, int entry, bool scripted) {
  const bool bound = ActorBindEnemy(h, entry, -1, 1, 1, 1);
  RoomTrace("Bind entry %d %s", entry, bound ? "made" : "none");
  if (bound && scripted)
    if (EnemyBase* e = ActorGetEnemy(h)) e->flags |= kUnitFlagScripted;
  return bound;
}

// Live, active characters of ids 0x10 to 0x20.
int CountEnemies() {
  // Counts the whole enemy pool, not just this room's handles, so any live character in the id
  // range holds up the waves and the end of the fight.
  int n = 0;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* u = static_cast<EnemyBase*>(o);
    if (u->id >= 0x10 && u->id <= 0x20 && UnitIsLive(u) && (u->stateBits & (1u << 5))) ++n;
  }
  return n;
}

// ---- The partner's wait callbacks (her own routine, called every frame with her) -------------------

void OwnEnter(EnemyBase* p) {
  // routine[2] is the step of her current routine. On step 0 the body stops colliding with the
  // background and pushing, so the scripted motion is not disturbed; OwnLeave restores both.
  if (p->routine[2] == 0) p->body.flags &= ~(HIT_BODY_BACKGROUND | HIT_BODY_PUSH);
}
void OwnLeave(EnemyBase* p) {
  // Every step byte goes back to 0, because the next routine handed to her takes step 0 as its
  // start.
  for (uint8_t& b : p->routine) b = 0;
  p->body.flags |= HIT_BODY_BACKGROUND | HIT_BODY_PUSH;
  PartnerCommand(7, 0);
}

void PartnerWait(EnemyBase* p) {
  OwnEnter(p);
  if (p->routine[2] == 0) {
    PartnerMotion(g_work->wait, 25, 1);
    p->routine[2] = 1;
  } else if (RoomMotionEnded(p)) {
    OwnLeave(p);
  }
}

// Plays exit[0] to exit[2] in turn while drawing her to a fixed spot. Each frame closes 15 percent
// of the gap, so 100 units off becomes 85, then 72.25; she eases in and never overshoots.
void PartnerExit(EnemyBase* p) {
  OwnEnter(p);
  const Vec4 target{5529.0f, 0.0f, -19612.0f, 1.0f};
  p->position.x += (target.x - p->position.x) * 0.15f;
  p->position.z += (target.z - p->position.z) * 0.15f;
  const uint8_t step = p->routine[2];
  if (step == 0) {
    PartnerMotion(g_work->exit[0], 10, 1);
    RoomSound(13, &p->position, p);
    p->routine[2] = 1;
  } else if (RoomMotionEnded(p)) {
    // Step 3 means exit[2] has just ended. Leaving here also keeps exit[step] inside its three
    // entries.
    if (step >= 3) return OwnLeave(p);
    PartnerMotion(g_work->exit[step], 10, 1);
    p->routine[2] = static_cast<uint8_t>(step + 1);
  }
  p->rotation.y = 2.35f;
}

// Plays the pickup once and then holds its end: the counter moves only on frames where the motion
// has ended, so she leaves on the 31st of them.
void PartnerPickup(EnemyBase* p) {
  OwnEnter(p);
  if (p->routine[2] == 0) {
    PartnerMotion(g_work->pickup, 25, 1);
    g_work->pickupWait = 0;
    p->routine[2] = 1;
  } else if (RoomMotionEnded(p) && ++g_work->pickupWait > 30) {
    OwnLeave(p);
  }
}

// ---- Props, objects and small scripts -----------------------------------------------------------------

EnemyBase* MakeProp(const Vec4& at, int variant) {
  PlacementData data;
  if (!St2CoreProp(&data)) return nullptr;
  return ROOM_CALL(EmAnimPropCreate, data, &at, nullptr, variant);
}

void PlaceObject() {
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  if (ModelObject* o = RoomSetObjFromBlocks(kBlockPlacedModel, kBlockPlacedModel + 1, zero, still,
                                            "XFile\\Obj\\obm\\obma000.pmd")) {
    o->flags |= UNIT_FIXED_BOUND | UNIT_ROOM_LIT;
    RoomPauseRun(o, 1);
    o->lightMask = 4;
    RoomEffect(o, 1, 3, 1, 0);
  }
  // Outside the test on purpose of order: area 11 comes on even when the model could not be made,
  // and R206Init has switched it off before.
  AreaEnable(11, 1);
}

// Polls until the carrier's item is taken, then hides the carried model and ends its effects.
// Carrier must fill carriedObj and carriedEffId before starting this task.
void ItemWatch(uint32_t) {
  while (!AreaIsItemTaken(kCarrierItemArea)) EvtWait(1);
  if (ModelObject* o = RoomUnit<ModelObject>(g_work->carriedObj)) RoomUnitShow(o, false);
  RoomEffectsEnd(g_work->carriedEffId);
  EvtTaskEnd();
}

// Shared by the animated step and the finish, so the door gets the same position and turn
// whichever way the one-shot is reached.
void Door9Move(int atOnce) {
  SceDoorAnimate(21, atOnce, 21, 9, -1, -1);
  ModelObject* door = SetObjGet(9);
  if (!door) return;
  const Vec4 at{-401.0f, 8028.0f, -4054.0f, 1.0f}, turn{1.5592f, 1.42932f, 0.0f, 0.0f};
  ModelSetPos(door, &at);
  ModelSetRot(door, &turn);
  // Part 0's own rotation is cleared so that it adds nothing to the turn set on the whole door.
  if (ModelPart* part = RoomModelPart(door, 0)) part->rotation = Vec4{};
}
void Door9Step(uint32_t) { Door9Move(0); }
void Door9Finish(uint32_t) {
  Door9Move(1);
  EvtTaskEnd();
}

// The item area that holds item 163, or null.
const AreaRecord* Item163Area() {
  // The kind is tested before the item id, since that field has its meaning only in an item area's
  // record. The first match wins.
  for (const AreaRecord* a = AreaFirst(); a; a = AreaNext(a))
    if (AreaKindOf(a) == AREA_KIND_ITEM && AreaU16(a, AREA_ITEM_ID) == kItem163) return a;
  return nullptr;
}

void HideItemArea(uint32_t) {
  EvtWait(1);
  if (const AreaRecord* area = Item163Area()) AreaEnable(AreaIdOf(area), 0);
  EvtTaskEnd();
}

void Area7Pass(uint32_t) {
  // The callback is removed before the trigger, so that triggering the area cannot lead back into
  // this function.
  AreaClearCallback(7);
  AreaTrigger(7);
  EvtTaskEnd();
}
void OpenMessage(int message, uint32_t flags) {
  RoomTrace("MesOpen %d", message);
  MesOpen(static_cast<uint16_t>(message), 100, static_cast<int16_t>(RoomMessageY()), flags, 0, 0, 4);
}
void AreaMessage118(uint32_t) {
  OpenMessage(118, 1);
  EvtTaskEnd();
}
void Area6Message(uint32_t) {
  RoomMessage(6, 0);
  EvtTaskEnd();
}

// Serves both as the skip handler and as the normal end of Area8Camera, so it must undo everything
// that function set up: camera, lock and the partner's pause setting.
void Area8End(uint32_t) {
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomPauseRun(g_PartnerUnit, 0);
  RoomFlagOn(kFlagShotUsed);
  EvtTaskEnd();
}
void Area8Camera(uint32_t) {
  if (RoomFlagIs(kFlagShotUsed)) return EvtTaskEnd();
  // Holds VoiceStep back for 90 frames, so that no random voice line covers the one played for
  // this shot.
  g_work->voiceTimer = 90;
  RoomSoundStop(&g_work->voiceSe);
  RoomPauseRun(g_PartnerUnit, 1);
  SceEventLock(1);
  const Vec4 at = PartnerAt();
  g_work->voiceSe = RoomSound(5, &at, g_PartnerUnit);
  RoomCamera(9);
  RoomSkipArm(Area8End, -1);
  RoomCameraWait();
  // Disarmed before the direct call below, so that a late skip cannot run the ending a second
  // time.
  RoomSkipDisarm();
  Area8End(0);
}

void Gates(uint32_t) {
  EnemyBase *gate16 = nullptr, *gate17 = nullptr;
  if (!EtcGetGate(16, &gate16) || !EtcGetGate(17, &gate17)) return EvtTaskEnd();
  // The loop below outlives this setup, so it looks the gates up through references on each pass
  // and skips one that is gone.
  RoomUnitRef refs[2];
  RoomUnitSet(&refs[0], gate16);
  RoomUnitSet(&refs[1], gate17);
  // Both gates start shut whatever their flags say; a gate whose flag is already on is opened by
  // the loop.
  EmGateSetClosed(gate16);
  EmGateSetClosed(gate17);
  const uint32_t flags[2] = {kGlobalGate16, kGlobalGate17};
  for (;;) {
    for (int g = 0; g < 2; ++g) {
      EnemyBase* gate = RoomUnit<EnemyBase>(refs[g]);
      if (!gate) continue;
      // The flag is compared with the settled states only. A gate that is still moving is left
      // alone, and a flag changed meanwhile is acted on once it stops.
      const bool open = FlagArrayTest(flags[g]) != 0;
      const int state = EmGateGetState(gate);
      if (open && state == GATE_CLOSED)
        ROOM_CALL(EmGateOpen, gate, 0);
      else if (!open && state == GATE_OPEN)
        ROOM_CALL(EmGateClose, gate, 0);
    }
    EvtWait(1);
  }
}

// ---- The arrival and the after-chapter step -------------------------------------------------------------

void AfterChapter(uint32_t) {
  // Set at the start, because R206Init starts this task again whenever the room was arrived at and
  // this flag is still off.
  RoomFlagOn(kFlagAfterChapter);
  SystemWorkGame& g = g_SystemWork->game;
  // The second purse is emptied after the merge, so a repeat adds nothing: 1000 and 250 become
  // 1250 and 0.
  g.money += g.otherMoney;
  g.otherMoney = 0;
  if (ROOM_CALL(ItemTransferOwner)) {
    ROOM_CALL(SsRequest, SS_REQUEST_PAUSE, SS_REQUEST_CASE);
    EvtWait(1);
  } else {
    // Clears every fade slot, among them the black ArrivalScene holds in slot 1, before a 3-frame
    // fade brings the picture back.
    for (uint32_t slot = 0; slot < FADE_SLOTS; ++slot) FadeStop(static_cast<int>(slot));
    FadeSet(0, kOpaqueBlack, kClear, 3, 0.0f, 0x80000002u);
  }
  PartnerTo(Vec4{266.479f, 8000.0f, -19078.8f, 1.0f});
  RoomFlagOn(kFlagCall16);
  ROOM_CALL(SsCommCall, 16, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  EvtTaskEnd();
}

// The three scenes share this empty callback; R206Init registers it under each scene's own name.
void Scene(EventInstance*, uint32_t) {}

void ArrivalScene(uint32_t) {
  RoomDoorUnlockOn(kLock65);
  RoomDoorUnlockOn(kLock66);
  EvtWait(1);
  RoomPlayScene("event/evd/r206s20.evd", 0);
  EvtPlacePlayer(-129.028f, 8000.0f, -19090.3f, 1.2882f);
  ROOM_CALL(SceChapterEnd, 9, -1);
  // Black to black over 0 frames: the screen is simply held dark until AfterChapter takes over.
  FadeSet(1, kOpaqueBlack, kOpaqueBlack, 0, 0.0f, 0);
  RoomStart(AfterChapter);
  EvtTaskEnd();
}

// ---- The held-partner sequence --------------------------------------------------------------------------

// The partner killed: by a body prop's hit or a gunshot alert at her place (not in the armoured
// outfit).
bool PartnerShot() {
  // Tested before anything else, so in the armoured outfit neither a hit on a body prop nor an
  // alert can kill her.
  if (PartnerCostume() == kCostumeArmoured || !g_PartnerUnit) return false;
  for (const RoomUnitRef& ref : g_work->bodyProps)
    if (EnemyBase* prop = RoomUnit<EnemyBase>(ref); prop && EmAnimPropGetHit(prop) == 1) return true;
  const int32_t kind = AlertEventFind(&g_AlertEventPool, g_PartnerUnit->position, nullptr);
  return kind == kAlertGunshot || kind == kAlertBlast;
}

void VoiceStep() {
  if (--g_work->voiceTimer > 0) return;
  // 60 plus a remainder of 0 to 59 gives 60 to 119 frames between lines.
  g_work->voiceTimer = 60 + static_cast<int32_t>(MathRand() % 60);
  int sound = 6;
  // Once the camera shot is used, every ninth line is sound 5: the count reaches 9, passes the
  // test and starts again from 0.
  if (RoomFlagIs(kFlagShotUsed) && ++g_work->voiceCount > 8) {
    sound = 5;
    g_work->voiceCount = 0;
  }
  const Vec4 at = PartnerAt();
  g_work->voiceSe = RoomSound(sound, &at, g_PartnerUnit);
}

// Each restraint whose prop ended this frame: one (6, 10) for the frame, and none for the last one.
void RestraintsStep() {
  // Taken before this frame's falls. With 0 or 1 down, the first prop to fall also plays sound 10;
  // with 2 down the last one falls without it, and several in one frame play it once.
  const int before = DownCount();
  bool fell = false;
  for (int k = 0; k < kRestraints; ++k) {
    EnemyBase* prop = RoomUnit<EnemyBase>(g_work->restraints[k]);
    if (Down(k) || !prop || EmAnimPropGetHit(prop) != 1) continue;
    RoomFlagOn(kFlagFirstRestraint + static_cast<uint32_t>(k));
    St2EffectAt(nullptr, prop->position, 1, 0, 0, 0);
    RoomSetObjShow(kRestraintObjects[k], false);
    RoomSoundStop(&g_work->voiceSe);
    ModelObject* object = SetObjGet(kRestraintObjects[k]);
    const Vec4 at = object ? object->position : prop->position;
    RoomSound(4, &at);
    if (before < 2 && !fell) RoomSound(10, &at);
    fell = true;
    g_work->voiceTimer = 90;
  }
}

void SagStep(bool* sagging) {
  // Only restraints 0 and 1 matter here; she does not sag while either still holds, even with the
  // third one down.
  if (!Down(0) || !Down(1)) return;
  if (!*sagging) {
    *sagging = true;
    PartnerMotion(g_work->sag, 0, 1);
    // The low 14 bits of the frame word are the motion's length in frames.
    g_work->sagLength = static_cast<int32_t>(g_work->sag.frameWord & 0x3FFF);
    // The same radii as in Main but shorter shapes, 1190 and 1120 in place of 1400 and 1600, to
    // match the sagging body.
    const float lengths[kBodyProps] = {1190.0f, 1120.0f};
    const float radii[kBodyProps] = {130.0f, 60.0f};
    for (int k = 0; k < kBodyProps; ++k)
      if (auto* prop = RoomUnit<ModelObject>(g_work->bodyProps[k]))
        HitShapeInitEx(prop, 0.0f, 0.0f, 0.0f, radii[k], lengths[k], 70.0f, 0, 1);
  }
  // An exact match, so the holding motion starts once. With a length of 40 it starts on the 41st
  // call, the count having begun at 0.
  if (static_cast<int32_t>(g_work->sagFrames) == g_work->sagLength) PartnerMotion(g_work->sagHold, 0, 5);
  ++g_work->sagFrames;
}

void HeldLoop() {
  bool sagging = false;
  while (DownCount() < kRestraints) {
    VoiceStep();
    // -1 marks her as dead. From then on no restraint falls, and SagStep cannot replace the death
    // motion with its own.
    if (g_SystemWork->game.partnerHp != -1) {
      // Restraints go before the death test, so a fall in the same frame already counts when the
      // death motion is chosen by her pose.
      RestraintsStep();
      SagStep(&sagging);
      if (PartnerShot()) {
        g_SystemWork->game.partnerHp = -1;
        RoomTrace("PartnerKilled");
        PartnerMotion(Down(0) && Down(1) ? g_work->deathSagged : g_work->death, 0, 1);
      }
    }
    EvtWait(1);
  }
}

void Waves() {
  ActorHandle* carrier = &g_work->group2[kCarrier];
  bool redirected = false;
  // Sends her back to the middle at most once, on the first frame she is found still on her way.
  const auto redirect = [&] {
    if (!redirected && !(PartnerState() & PARTNER_STATE_GO_TO_REACHED)) {
      redirected = true;
      PartnerGoTo(0.0f, 0.0f, -2300.0f, kNoFacing, 0);
    }
  };
  int wave = 0;
  // Killing the carrier early cancels the waves not yet called.
  while (ActorIsActive(carrier) && wave < 2) {
    redirect();
    // At most two enemies are left, the carrier included, when a pair is brought in: entries 92
    // and 93 first, then 94 and 95.
    if (CountEnemies() < 3) {
      const Vec4 at = PartnerAt();
      ActorCallOp16(carrier, &at, 8);
      ActorHandle* pair = wave == 0 ? g_work->wave1 : g_work->wave2;
      for (int k = 0; k < 2; ++k)
        if (Bind(&pair[k], (wave == 0 ? 92 : 94) + k, true)) ActorEngage(&pair[k]);
      // Counted even if a binding was refused, so an entry that cannot come is not tried again.
      ++wave;
    }
    EvtWait(1);
  }
  // Main goes on to the item only when no enemy is left, whichever group it came from.
  while (CountEnemies() > 0) {
    redirect();
    EvtWait(1);
  }
}

// Leads the carrier from point to point with members 0 and 2 behind it. Once it is down or the
// last one left, the second loop drives those two at the partner.
void Patrol(uint32_t) {
  ActorHandle* carrier = &g_work->group2[kCarrier];
  int countdown = 0;
  // Matches no waypoint, so the first arrival at point 0 counts as new.
  uint32_t doneFor = ~0u;
  for (uint32_t frame = 1; ActorIsActive(carrier); ++frame) {
    if (const ModelObject* unit = ActorGet(carrier)) {
      const Vec4& w = kWaypoints[g_work->waypoint];
      const float dx = unit->position.x - w.x, dz = unit->position.z - w.z, d2 = dx * dx + dz * dz;
      // Distances are compared squared. Beyond 2500 the carrier keeps walking; inside 1000 it gets
      // one order aimed at the partner per waypoint; between the two only the countdown runs.
      if (d2 >= 2500.0f * 2500.0f) {
        ActorCallOp16(carrier, &w, 1);
      } else {
        if (d2 < 1000.0f * 1000.0f && doneFor != g_work->waypoint) {
          doneFor = g_work->waypoint;
          const Vec4 at = PartnerAt();
          ActorCallOp16(carrier, &at, 8);
        }
        // The countdown is set to 89 on frame 420 at the first point, or by a hit from frame 600
        // on; continued hits keep resetting it. It reaches 1 after 88 more frames inside the ring.
        const bool hit = ActorHitIsActive(carrier);
        if ((frame == 420 && g_work->waypoint == 0) || (frame >= 600 && hit))
          countdown = 89;
        else if (countdown > 0)
          --countdown;
        if (countdown == 1) {
          // Wraps from point 4 to point 0. Member 1 is not among those sent on.
          g_work->waypoint = (g_work->waypoint + 1) % 5;
          for (int m : {3, 0, 2}) ActorCallOp16(&g_work->group2[m], &kWaypoints[g_work->waypoint], 1);
        }
      }
    }
    const int n = CountEnemies();
    if (n == 0) break;
    if (n == 1) {
      ActorSetMode(carrier, 0);
      const Vec4 at = PartnerAt();
      ActorCallOp16(carrier, &at, 1);
      // Only ever lowers the last one's health: 1200 becomes 700, while 300 stays 300.
      if (EnemyBase* e = ActorGetEnemy(carrier); e && e->hp > 700) e->hp = 700;
      break;
    }
    EvtWait(1);
  }
  for (;;) {
    // This loop has no end of its own. With two left, both of them members 0 and 2, only member 0
    // is sent in; a lone survivor of the pair is sent whichever it is. The 360-frame waits space
    // the orders out.
    const int n = CountEnemies();
    const Vec4 at = PartnerAt();
    if (n == 1) {
      for (int m : {0, 2})
        if (ActorIsActive(&g_work->group2[m])) {
          ActorSetStatus(&g_work->group2[m], 0x40);
          ActorCallOp16(&g_work->group2[m], &at, 1);
        }
      EvtWait(360);
    } else if (n == 2 && ActorIsActive(&g_work->group2[0]) && ActorIsActive(&g_work->group2[2])) {
      ActorSetStatus(&g_work->group2[0], 0x40);
      ActorCallOp16(&g_work->group2[0], &at, 1);
      EvtWait(360);
    }
    EvtWait(1);
  }
}

void PartnerScene(int message, int sound) {
  // The pause setting goes on before the lock and comes off after it, since Main has just given
  // her the exit routine to play during this shot.
  RoomPauseRun(g_PartnerUnit, 1);
  SceEventLock(1);
  g_SystemWork->room.gameFlags &= ~kGameFlagPartnerExit;
  RoomCamera(3);
  RoomCameraWait();
  EvtWait(50);
  RoomSound(sound);
  OpenMessage(message, 0x2000052u);
  EvtWait(10);
  EvtWait(55);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomPauseRun(g_PartnerUnit, 0);
}

void Carrier() {
  ActorHandle* carrier = &g_work->group2[kCarrier];
  ModelObject* unit = ActorGet(carrier);
  if (!unit) return;
  uint32_t modelLength = 0, textureLength = 0;
  uint8_t* model = RoomDataBlock(kBlockCarriedModel, &modelLength);
  uint8_t* texture = RoomDataBlock(kBlockCarriedModel + 1, &textureLength);
  // Reports the block that is missing: 43 if the model is absent, otherwise 44.
  if (!model || !texture) return St2BlockFault(model ? kBlockCarriedModel + 1 : kBlockCarriedModel);
  const Vec4 at{0.0f, -2.0f, 180.0f, 1.0f};
  ModelObject* carried = ROOM_CALL(ObjCreateModel, model, modelLength, texture, textureLength, &at, nullptr);
  if (!carried) return;
  RoomPauseRun(carried, 1);
  ModelPmdAttach("XFile\\Obj\\obm\\obm4300.pmd", carried, nullptr, MODEL_PMD_CLASS_ROOM);
  ObjSetOwner(carried, unit, 2);
  // Reference and effect group are stored before ItemWatch starts, because that task reads both.
  RoomUnitSet(&g_work->carriedObj, carried);
  g_work->carriedEffId = RoomEffectGroup();
  RoomStart(ItemWatch);
}

void Group2Entrance() {
  g_work->waypoint = 0;
  // Indices 0 to 2 get the scripted unit flag; the carrier at index 3 does not.
  for (int m = 0; m < 4; ++m) Bind(&g_work->group2[m], 100 + m, m != kCarrier);
  Carrier();
  for (int m : {0, 1, 3}) ActorSetPauseRun(&g_work->group2[m], 1);
  EnemyBase* gate17 = nullptr;
  if (EtcGetGate(17, &gate17)) {
    RoomPauseRun(gate17, 1);
    // Gates is running too: it shuts this gate again once it reads open, unless game flag 65 is
    // on.
    ROOM_CALL(EmGateOpen, gate17, 0);
  }
  SceEventLock(1);
  RoomCamera(4);
  ActorHandle* carrier = &g_work->group2[kCarrier];
  ActorCallOp16(carrier, &kWaypoints[0], 1);
  while (ActorGetAction(carrier) != 0) EvtWait(1);
  ActorCallOp16(carrier, &kWaypoints[0], 8);
  ActorCallOp16(&g_work->group2[0], &kWaypoints[0], 1);
  ActorCallOp16(&g_work->group2[1], &kSidePoint, 1);
  ActorCallOp16(&g_work->group2[2], &kSidePoint, 1);
  ActorEngage(&g_work->group2[1]);
  ActorEngage(&g_work->group2[2]);
  EvtWait(55);
  CamReturnToArea(0);
  SceEventUnlock(0);
  for (ActorHandle& h : g_work->group2) ActorSetPauseRun(&h, 0);
}

void BindMotions() {
  // A block that fails to bind is not reported here; PartnerMotion later skips the motion.
  St2MotionBind(&g_work->held, kBlockHeld);
  for (int k = 0; k < 3; ++k) St2MotionBind(&g_work->exit[k], kBlockExit + k);
  St2MotionBind(&g_work->death, kBlockDeath);
  St2MotionBind(&g_work->deathSagged, kBlockDeathSagged);
  St2MotionBind(&g_work->sag, kBlockSag);
  St2MotionBind(&g_work->sagHold, kBlockSagHold);
  St2MotionBind(&g_work->wait, PartnerCostume() == kCostumeArmoured ? int{kBlockWaitArmoured} : int{kBlockWait});
  St2MotionBind(&g_work->pickup, kBlockPickup);
}

// The whole sequence in order, started afresh on each visit until kFlagDone is set. Only the
// restraints and the opening scene are remembered, so with all three down HeldLoop returns at once
// and r206s10 plays again.
void Main(uint32_t) {
  RoomProgressOn(kProgressHeld);
  BindMotions();
  for (int k = 0; k < kRestraints; ++k) {
    // A restraint shot down on an earlier visit stays hidden and gets no prop; RestraintsStep
    // passes over it.
    if (Down(k)) {
      RoomSetObjShow(kRestraintObjects[k], false);
      continue;
    }
    RoomTrace("RestraintProp %d", kRestraintObjects[k]);
    if (EnemyBase* prop = MakeProp(kRestraintAt[k], 0)) {
      RoomUnitSet(&g_work->restraints[k], prop);
      HitShapeInitEx(prop, 0.0f, -40.0f, -30.0f, 390.0f, 120.0f, 180.0f, 0, 1);
    }
  }
  const float radii[kBodyProps] = {130.0f, 60.0f}, lengths[kBodyProps] = {1400.0f, 1600.0f};
  for (int k = 0; k < kBodyProps; ++k)
    if (EnemyBase* prop = MakeProp(PartnerAt(), 1)) {
      RoomUnitSet(&g_work->bodyProps[k], prop);
      HitShapeInitEx(prop, 0.0f, 0.0f, 0.0f, radii[k], lengths[k], 70.0f, 0, 1);
    }
  EvtWait(1);
  if (!RoomFlagIs(kFlagScene00)) {
    // Set before the scene plays, so coming back does not repeat the scene or its chapter end.
    RoomFlagOn(kFlagScene00);
    RoomPlayScene("event/evd/r206s00.evd", 0);
    EvtPlacePlayer(-8693.65f, 7999.99f, -9546.19f, 0.81035f);
    ROOM_CALL(SceChapterEnd, 8, -1);
  }
  PlaceObject();
  ScePlayerPortGet().PartnerCommand(5, 0);
  PartnerMotion(g_work->held, 0, 5);
  PartnerTo(Vec4{0.0f, 0.0f, 900.0f, 1.0f});
  g_work->voiceTimer = 240;
  HeldLoop();
  EvtWait(1);  // the frame after the last restraint
  // Area 8 goes off and its flag on together, so the camera shot can start neither now nor on a
  // later visit.
  AreaEnable(8, 0);
  RoomFlagOn(kFlagShotUsed);
  RoomPlayScene("event/evd/r206s10.evd", 0);
  EvtPlacePlayer(138.406f, 6499.99f, -11483.8f, -0.43981f);
  FadeSet(2, kOpaqueBlack, kClear, 30, 0.0f, 0x80000000u);
  PartnerTo(Vec4{0.0f, 0.0f, -1000.0f, 1.0f});
  if (EnemyBase* p = Partner()) {
    // Her routine steps and hit record are wiped, so nothing from the time she hung there carries
    // into the walk.
    for (uint8_t& b : p->routine) b = 0;
    EmHitClear(&p->hitRecord);
  }
  PartnerGoTo(0.0f, 0.0f, -2000.0f, kNoFacing, 1);
  for (int m = 0; m < 3; ++m) Bind(&g_work->group1[m], 96 + m, true);
  RoomAreaSet(5, AreaMessage118);
  // Waits before counting, so the three just bound have a frame to show up as active.
  do EvtWait(1);
  while (CountEnemies() > 0);
  RoomGlobalOn(kGlobalGroup1Gone);
  PartnerSetOwnRoutine(PartnerWait, nullptr);
  WaitOwnRoutine();
  PartnerGoTo(4316.0f, 0.0f, -6652.0f, kNoFacing, 1);
  WaitArrived();
  PartnerGoTo(0.0f, 0.0f, -2300.0f, kNoFacing, 0);
  PartnerGoTo(5250.0f, 0.0f, -19342.0f, kNoFacing, 0);
  WaitArrived();
  PartnerSetOwnRoutine(PartnerExit, nullptr);
  PartnerScene(2, 11);
  Group2Entrance();
  // Started after the entrance, since Patrol needs the group's handles and ends its first loop as
  // soon as the carrier is not active.
  RoomStart(Patrol);
  PartnerGoTo(4316.0f, 0.0f, -6652.0f, kNoFacing, 0);
  Waves();
  // Without an area for item 163 the whole fetch is skipped and she goes straight to the exit.
  if (const AreaRecord* record = Item163Area()) {
    const int area = AreaIdOf(record);
    const Vec4 at = AreaVec(record, AREA_ITEM_POSITION);
    PartnerGoTo(at.x, at.y, at.z, kNoFacing, 0);
    WaitArrived();
    PartnerSetOwnRoutine(PartnerPickup, nullptr);
    // The item area goes off 10 frames into the pickup motion, so the item vanishes while she
    // reaches for it.
    EvtWait(10);
    AreaEnable(area, 0);
    EvtWait(15);
    RoomSound(12);
    OpenMessage(4, 0x2000052u);
    WaitOwnRoutine();
  }
  PartnerGoTo(5316.0f, 0.0f, -18975.0f, 2.27f, 0);
  WaitArrived();
  RoomPauseRun(g_PartnerUnit, 1);
  SceEventLock(0);
  PartnerTo(Vec4{5669.0f, 0.0f, -19307.0f, 1.0f});
  if (ModelObject* p = g_PartnerUnit) p->flags |= kUnitFlagHeldAtPlace;
  RoomCamera(3);
  EvtWait(1);
  RoomSound(3);
  RoomMessage(5, 2);
  if (g_PartnerUnit) StatFlagClear(kStatArrived);
  RoomProgressOn(kProgressExit);
  ROOM_CALL(PlSetKind, 1);
  AreaTrigger(0);
  // Set at the very end: leaving the room any earlier makes the next visit run Main again.
  RoomFlagOn(kFlagDone);
  SceEventUnlock(0);
  EvtTaskEnd();
}

}  // namespace

void R206Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  SceAreaOneShot(9, 128, kFlagDoor9, 10, Door9Step, Door9Finish, 0, 0);
  AreaSetPromptLabel(9, 1);
  ROOM_CALL(ReadModuleGet, g_SystemWork->game.enemySet[96][EM_SET_ENTRY_ID], nullptr, 0);
  // Off by default; PlaceObject switches it on, at once if the room is done or else from Main.
  AreaEnable(11, 0);
  if (RoomFlagIs(kFlagDone)) {
    PlaceObject();
  } else {
    const float at[4] = {0.0f, 0.0f, 900.0f, 1.0f};
    // Spawned before Main starts, because Main places the body props at her position.
    ROOM_CALL(ScePlayerPortGet().PartnerSpawn, 1, at, -3.14f);
    RoomStart(Main);
    RoomStart(Gates);
  }
  // Picks up an arrival whose scene was played but whose follow-up never ran. It must stay above
  // the next block, which sets kFlagArrived; the other way round, a first arrival would start
  // AfterChapter here and again from ArrivalScene.
  if (RoomFlagIs(kFlagArrived) && !RoomFlagIs(kFlagAfterChapter)) {
    FadeToBlack(1, 0);
    RoomStart(AfterChapter);
  }
  if (g_SystemWork->game.previousRoom == 0x20d && !RoomFlagIs(kFlagArrived)) {
    RoomFlagOn(kFlagArrived);
    RoomStart(ArrivalScene);
    RoomProgressOn(kProgressArrived);
    StatFlagSet(kStatArrived);
  }
  EvtRegisterFunc("evt_r206s00_func", Scene);
  EvtRegisterFunc("evt_r206s10_func", Scene);
  EvtRegisterFunc("evt_r206s20_func", Scene);
  RoomSetObjShow(8, false);
  // Holds only after the arrival; on earlier visits the else branch below replaces it with message
  // 118.
  RoomAreaSet(7, Area7Pass);
  // Read again after the block above may have set it, so the first arrival already gets the later
  // state.
  if (RoomFlagIs(kFlagArrived)) {
    RoomAreaSet(6, Area6Message);
    RoomSetObjsShow({12, 13, 14}, false);
    RoomStart(HideItemArea);
  } else {
    RoomAreaSet(7, AreaMessage118);
  }
  if (!RoomFlagIs(kFlagShotUsed)) RoomAreaSet(8, Area8Camera);
  FbTexSlotAllocMode(&g_work->fbTex, 0, 2);
}

// Nothing to do per frame: the room's work runs in the tasks and area callbacks set up by
// R206Init.
void R206Frame() {}
