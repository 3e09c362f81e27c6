// Room 0x212: four floor plates that the characters or two topplers press; all four at once raise
// shutter 27 under a camera cut. Cut-scene r212s00 on area 1 drops it again and starts the falling
// ceiling (set objects 12, 21, 26 and 0), stopped only by shooting the four targets it carries; the
// reunion in area 19 drops shutter 34 and sends the roller (set objects 42 to 44) with two riders,
// crushing whoever stands before it, until both riders are down. A barred door and two one-shot doors.
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_part.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_door.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/view/cam_shake.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Room flags.
enum : uint32_t {
  // The toppler flags are the first of four, one for each plate: toppler A has 5 to 8 and toppler
  // B 9 to 12. PlatesWatch writes them and TopplerPut reads them.
  kFlagScene = 0, kFlagPlates = 1, kFlagRiders = 2, kFlagDoor11 = 3, kFlagDoor12 = 4, kFlagTopplerA = 5,
  kFlagTopplerB = 9,
};
// Game flags.
enum : uint32_t { kGlobalSkipped = 1, kGlobalTargets = 2, kGlobalTarget0 = 3, kGlobalHint = 7, kGlobalRollerStopped = 8 };
enum : uint32_t { kLockBar = 56, kStatPartnerSpawned = 101 };
enum : int { kObjCeiling = 12, kObjCarrier = 21, kObjCeilingWall = 26, kObjCeilingBase = 0, kObjRollerA = 42,
             kObjRollerB = 43, kObjRollerC = 44, kObjRollerMark = 50 };
enum : int { kBlockMain = 1, kBlockWall = 14, kBlockBarModel = 27, kBlockBarTexture = 28, kBlockRide = 29, kBlockRideDeath = 30,
             kBlockReunionBow = 31, kBlockReunionRest = 32, kBlockCall = 33, kBlockReunionTurn = 36 };
enum : int { kAreaMessage = 0, kAreaScene = 1, kAreaPlate0 = 2, kAreaTrapA = 7, kAreaTrapB = 8, kAreaHint = 10,
             kAreaRoller = 13, kAreaReunionPlace = 14, kAreaReunion = 19 };
enum : int { kEntryRiderA = 215, kEntryRiderB = 216, kRiderSelector = 4, kCostumeSpared = 2 };
enum : uint32_t { kGroupReunion = 6, kGroupRoller = 2, kIdleEffectId = 0x800 };
// kCrushReach is a squared distance, 1700 * 1700, so the crush test needs no square root.
constexpr float kCeilingDeadly = -2750.0f, kCrushReach = 2890000.0f, kRollerEnd = 16000.0f;
constexpr Vec4 kTrapSound{-768.0f, 0.0f, -6180.0f, 1.0f};
constexpr Vec4 kPartnerReunion{-15000.0f, 0.0f, 16160.0f, 1.0f};

// The plates: area 2 + k, set object, the toppler's rest point on it.
constexpr int kPlateObjects[4] = {13, 15, 18, 16};
constexpr Vec4 kPlateRest[4] = {{2058.0f, 0.0f, 4099.0f, 1.0f}, {2058.0f, 0.0f, 11891.0f, 1.0f},
                                {-1739.0f, 0.0f, 11891.0f, 1.0f}, {-1739.0f, 0.0f, 4099.0f, 1.0f}};
constexpr uint16_t kPlatesAll = 0xF;
// Taken off the plate's height and also off that of a toppler standing on it, so that the two sink
// together.
constexpr float kPlateSink = 60.0f;
// The toppler's zone-flag bit that bars it from being pushed (beside TOPPLER_ZONE_SET).
constexpr uint8_t kTopplerZoneFixed = 0x20;

// The ceiling's targets: world point, idle effect and its group, destruction effect.
struct TargetRow {
  // Each row has a group of its own, so that ending one target's idle effect leaves the other
  // three running.
  Vec4 at;
  int idle;
  uint32_t group;
  int destruction;
};
constexpr TargetRow kTargets[4] = {{{-2475.0f, 5089.0f, -7240.0f, 1.0f}, 2, 4, 6},
                                   {{1459.0f, 5089.0f, -7240.0f, 1.0f}, 0, 2, 4},
                                   {{-2475.0f, 5089.0f, -3270.0f, 1.0f}, 3, 5, 7},
                                   {{1476.0f, 5089.0f, -3266.0f, 1.0f}, 1, 3, 5}};

// The shutters, in record order: set object, rise, door lock held while up.
enum : int { kShutter27 = 0, kShutter22 = 1, kShutter34 = 2 };
struct ShutterRow {
  // rise is added to the height the object had at set-up; the lock is opened when the shutter is
  // up and closed when it is down.
  int object;
  float rise;
  uint32_t lock;
};
constexpr ShutterRow kShutterRows[3] = {{27, 2900.0f, 58}, {22, 2400.0f, 77}, {34, 2400.0f, 57}};
constexpr float kShutterUp = 30.0f, kShutterFall = -50.0f, kShutterFallGrowth = 10.0f, kShutterShake = 20.0f;
constexpr int kShakeFrames = 5, kHoldFrames = 30;

// object may be used only where part.valid is set, because ShutterInit sets valid after it has
// found the object.
struct Shutter {
  RoomPart part;
  ModelObject* object;
  Vec4 restPos;
  float fallSpeed;
  int32_t timer;
};

struct R212Work {
  // Kept as references and resolved at each use, since a unit can be gone by the next frame.
  RoomUnitRef topplerA, topplerB;
  HitObject* staticMeshes[3];
  HitObject* extraMesh;
  // Plate heights are always worked out from these, so repeated presses cannot make a plate drift.
  float plateRestY[4];
  // Bits 0 to 3 mean that plate k is pressed by anybody, bits 8 to 11 by toppler A and bits 12 to
  // 15 by toppler B. The last two words hold the bits that changed in this frame.
  uint16_t plateNow, platePrev, platePressed, plateReleased;
  ActorHandle riderA, riderB;
  RoomUnitRef targets[4];
  // Read when PartnerCallRoutine reaches its second step, so it must be set before PartnerCall and
  // left alone until then.
  int32_t partnerMessage;
  HitObject* rollerMesh;
  HitObject* rollerWallMesh;
  HitObject* gateWallMesh;
  HitObject* ceilingWallMesh;
  Shutter shutters[3];
  // The sound ReunionEnd stops when the scene is skipped; a later sound of the scene takes the
  // place of the earlier handle.
  uint32_t heldSound;
  MotionData rideMotion, rideDeath;
  MotionData call[3], reunion[3];  // the partner's call (blocks 33 to 35) and reunion (36, 31, 32)
  // 0 means not tried yet, 1 that the six motions are bound, 2 that at least one is missing.
  uint8_t partnerMotions;          // both sets bound (once a visit)
  float spin43, spin44;    // the roller drums' turn a frame about z
  uint8_t noTargetData;    // the core data lacks the prop: nothing to make
  uint8_t gameOver;        // the crush view has run
};
R212Work* g_work = nullptr;

bool CostumeSpared() { return g_SystemWork->game.costumeChoice == kCostumeSpared; }
EnemyBase* PartnerUnit() { return dynamic_cast<EnemyBase*>(g_PartnerUnit); }
// Accepts null, so the player and the partner can be passed unchecked.
void Place(ModelObject* unit, const Vec4& at, float yaw) {
  if (!unit) return;
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  ModelSetPos(unit, &at);
  ModelSetRot(unit, &turn);
}

// ---- Collision meshes ----------------------------------------------------------------------------------

HitObject* Mesh(HitSystem* system, int block, int entry, const ModelObject* at = nullptr) {
  uint32_t length = 0;
  const uint8_t* table = RoomDataBlock(block, &length);
  // A missing block gives null and the room goes on; MeshFollow and ReunionEnd test for it.
  if (!table) {
    St2BlockFault(block);
    return nullptr;
  }
  HitObject* o = ROOM_CALL(HitObjCreate, system, table, length, at ? &at->position : nullptr,
                           at ? &at->rotation : nullptr, static_cast<uint32_t>(entry));
  if (!o) RoomFault("st2/r212.dat: block %d entry %d", block, entry);
  return o;
}
void MeshFollow(HitObject* mesh, const ModelObject* o) {
  if (mesh && o) HitObjSetMatrix(mesh, &o->position, &o->rotation);
}

// ---- The shutters --------------------------------------------------------------------------------------

void Area10Message(uint32_t);

Shutter& Sh(int k) { return g_work->shutters[k]; }
uint32_t ShutterSound(Shutter& s, int n) { return RoomSound(n, &s.object->position, s.object); }
// For the forms that move a shutter at once: its areas are on while it is down and off while it is
// up.
void ShutterAreas(int k, bool on) {
  if (k == kShutter22) RoomAreasEnable({9, 10}, on);
  if (k == kShutter34) AreaEnable(22, on);
  if (k == kShutter27) {
    AreaEnable(15, on);
    if (!on) AreaEnable(6, 0);  // area 6 stays off once the plates are solved
  }
}

// Has to run before the other shutter routines, which need the rest position. Without its set
// object a shutter stays invalid, and they pass it over.
void ShutterInit(int k) {
  Shutter& s = Sh(k);
  s.object = RoomSetObjMoved(kShutterRows[k].object);
  if (!s.object) return RoomFault("no set object %d", kShutterRows[k].object);
  s.restPos = s.object->position;
  if (k == kShutter22) RoomAreaSet(kAreaHint, Area10Message);
  s.part.valid = 1;
}

// Starts from the rest position and not from the present height, so it can cut short a movement or
// be repeated without harm. Settling the part also releases a task in ShutterWait.
void ShutterUpNow(int k) {
  Shutter& s = Sh(k);
  if (!s.part.valid) return;
  s.object->position = s.restPos;
  s.object->position.y += kShutterRows[k].rise;
  ShutterAreas(k, false);
  RoomPartSettle(&s.part, ROOM_PART_AT_END1);
  RoomDoorUnlockOn(kShutterRows[k].lock);
}
void ShutterDownNow(int k) {
  Shutter& s = Sh(k);
  if (!s.part.valid) return;
  s.object->position = s.restPos;
  ShutterAreas(k, true);
  RoomPartSettle(&s.part, ROOM_PART_AT_END0);
  RoomDoorUnlockOff(kShutterRows[k].lock);
}

// Called once a frame by ShutterFrame while the part is on its way up; the block for step 0 runs
// in the first frame alone.
void ShutterRise(int k) {
  Shutter& s = Sh(k);
  if (s.part.step == 0) {
    if (k == kShutter22) AreaEnable(kAreaHint, 0);
    s.part.sound = ShutterSound(s, k == kShutter22 ? 14 : k == kShutter34 ? 10 : 6);
    s.part.step = 1;
  }
  const float top = s.restPos.y + kShutterRows[k].rise;
  s.object->position.y += kShutterUp;
  // The shutter must pass the top before it is clamped. A rise of 2900 does so on the 97th step of
  // 30; a rise of 2400 is exactly reached on the 80th and finishes on the 81st.
  if (s.object->position.y <= top) return;
  if (k == kShutter22) AreaEnable(9, 0);
  if (k == kShutter34) AreaEnable(22, 0);
  if (k == kShutter27) RoomAreasEnable({15, 6}, 0);
  ShutterSound(s, k == kShutter22 ? 15 : k == kShutter34 ? 11 : 7);
  s.object->position = s.restPos;
  s.object->position.y = top;
  RoomPartSettle(&s.part, ROOM_PART_AT_END1);
  RoomDoorUnlockOn(kShutterRows[k].lock);
}

// Falls with a growing speed, shakes 5 frames at rest, then holds 30 frames with its door locked.
void ShutterFall(int k) {
  Shutter& s = Sh(k);
  if (k == kShutter27) return ShutterDownNow(k);  // lowered only at once
  switch (s.part.step) {
    case 0:
      // Shutter 27 has already left above, so here the choice is between shutters 22 and 34.
      AreaEnable(k == kShutter22 ? 9 : 22, 1);
      s.fallSpeed = kShutterFall;
      s.part.sound = ShutterSound(s, k == kShutter22 ? 16 : 12);
      s.part.step = 1;
      [[fallthrough]];
    case 1:
      s.object->position.y += s.fallSpeed;
      s.fallSpeed -= kShutterFallGrowth;
      // The fall grows 50, 60, 70 and so on; from 2400 up, the sum passes the rest height in the
      // 18th frame (2430), and the overshoot is clamped.
      if (s.object->position.y >= s.restPos.y) return;
      s.object->position.y = s.restPos.y;
      if (k == kShutter22) AreaEnable(kAreaHint, 1);
      ShutterSound(s, k == kShutter22 ? 17 : 13);
      s.timer = kShakeFrames;
      s.part.step = 3;
      [[fallthrough]];
    case 3:
      // Each shake starts again from the rest position, so the random offsets do not add up.
      s.object->position = s.restPos;
      s.object->position.x += kShutterShake * MathRandSF();
      s.object->position.y += kShutterShake * MathRandF();
      s.object->position.z += kShutterShake * MathRandSF();
      // The timer of 5 lets five shaken frames through, the landing frame being the first; the
      // sixth pass puts the object back exactly at rest and begins the hold.
      if (s.timer > 0) {
        --s.timer;
        return;
      }
      s.object->position = s.restPos;
      s.timer = kHoldFrames;
      s.part.step = 4;
      return;
    default:
      RoomDoorUnlockOff(kShutterRows[k].lock);
      // The part counts as down only at the 30th call, so a task in ShutterWait also waits out the
      // hold.
      if (--s.timer > 0) return;
      RoomPartSettle(&s.part, ROOM_PART_AT_END0);
  }
}

// Movement happens here and nowhere else: RoomPartStart just asks for it, and the shutter advances
// with the next frames.
void ShutterFrame(int k) {
  Shutter& s = Sh(k);
  if (!s.part.valid) return;
  if (s.part.routine == ROOM_PART_TO_END1) ShutterRise(k);
  else if (s.part.routine == ROOM_PART_TO_END0) ShutterFall(k);
}
void ShutterWait(int k, int32_t state) {
  while (Sh(k).part.valid && Sh(k).part.state != state) EvtWait(1);
}

// ---- The plates ----------------------------------------------------------------------------------------

EnemyBase* Toppler(const RoomUnitRef& ref) { return RoomUnit<EnemyBase>(ref); }
// Used once the plates are solved, so that a toppler can no longer be pushed off its plate. The
// cast gives null for a missing unit or one of another type.
void TopplerFix(EnemyBase* t) {
  if (auto* tp = dynamic_cast<EmToppler*>(t)) tp->zoneFlags |= kTopplerZoneFixed;
}
void TopplersShow(bool on) {
  RoomUnitShow(Toppler(g_work->topplerA), on);
  RoomUnitShow(Toppler(g_work->topplerB), on);
}

// Runs each frame in two passes: the first gathers who stands where, the second moves plates and
// topplers by the changes alone.
void PlatesUpdate() {
  R212Work& w = *g_work;
  EnemyBase* a = Toppler(w.topplerA);
  EnemyBase* b = Toppler(w.topplerB);
  w.plateNow = 0;
  for (int k = 0; k < 4; ++k) {
    const int area = kAreaPlate0 + k;
    const auto on = [area](const ModelObject* u) { return u && AreaHasObject(area, u); };
    if (on(g_PlayerUnit) || on(g_PartnerUnit) || on(a) || on(b)) w.plateNow |= 1u << k;
    if (on(a)) w.plateNow |= 1u << (8 + k);
    if (on(b)) w.plateNow |= 1u << (12 + k);
  }
  // If toppler A joins the player on plate 0, the word goes from 0x0001 to 0x0101 and pressed is
  // 0x0100: the toppler sinks, but the plate, already down, neither moves nor sounds.
  w.platePressed = w.plateNow & ~w.platePrev;
  w.plateReleased = w.platePrev & ~w.plateNow;
  w.platePrev = w.plateNow;
  for (int k = 0; k < 4; ++k) {
    ModelObject* plate = SetObjGet(kPlateObjects[k]);
    const bool down = w.platePressed & (1u << k), up = w.plateReleased & (1u << k);
    if (plate && (down || up)) {
      plate->position.y = w.plateRestY[k] - (down ? kPlateSink : 0.0f);
      plate->Update();
      RoomSound(down ? 8 : 9, &plate->position, plate);
    }
    for (int t = 0; t < 2; ++t) {
      EnemyBase* unit = t ? b : a;
      const uint16_t bit = static_cast<uint16_t>(1u << ((t ? 12 : 8) + k));
      if (!unit) continue;
      // Unlike the plate, a toppler is moved relative to its own height. This balances because
      // press and release of the same bit can only alternate.
      if (w.platePressed & bit) unit->position.y -= kPlateSink;
      if (w.plateReleased & bit) unit->position.y += kPlateSink;
    }
  }
}

void PlatesCutEnd(uint32_t) {
  // After a skip the shutter is still on its way, so it is put at the top at once.
  if (FlagArrayTest(kGlobalSkipped)) ShutterUpNow(kShutter27);
  CamReturnToArea(0);
  TopplersShow(true);
  SceEventUnlock(0);
  RoomSnapshotSave();
  EvtTaskEnd();
}

// The debug key combination solves the plates too (the key itself is refused while sysFlags bit 0x8).
void PlatesWatch(uint32_t) {
  while (!RoomFlagIs(kFlagPlates)) {
    if ((g_work->plateNow & kPlatesAll) == kPlatesAll || SceSkipKeyHeld(0)) RoomFlagOn(kFlagPlates);
    else EvtWait(1);
  }
  // Stores which toppler stands on which plate, so that TopplerPut can set it there on a later
  // entry. Plates held down by the characters leave no such record.
  for (int k = 0; k < 4; ++k) {
    if (g_work->plateNow & (1u << (8 + k))) RoomFlagOn(kFlagTopplerA + k);
    if (g_work->plateNow & (1u << (12 + k))) RoomFlagOn(kFlagTopplerB + k);
  }
  SceEventLock(0);
  RoomCamera(3);
  // The topplers are hidden for the camera cut; PlatesCutEnd shows them again, skipped or not.
  TopplersShow(false);
  TopplerFix(Toppler(g_work->topplerA));
  TopplerFix(Toppler(g_work->topplerB));
  RoomPartStart(&Sh(kShutter27).part, ROOM_PART_TO_END1);
  RoomSkipArm(PlatesCutEnd, kGlobalSkipped);
  ShutterWait(kShutter27, ROOM_PART_AT_END1);
  RoomCameraWait();
  // The skip is disarmed first, so PlatesCutEnd cannot run both from the skip and from the call
  // below.
  RoomSkipDisarm();
  PlatesCutEnd(0);
}

// ---- The doors -----------------------------------------------------------------------------------------

void DoorAnimate(uint32_t argument, int mode) {
  // The argument doubles as the door's number: 6 takes kind 4 with sound 91, the other door, 62,
  // kind 17 with sound 27. At once means no sound.
  const int kind = argument == 6 ? 4 : 17, sound = argument == 6 ? 91 : 27;
  RoomTrace("SceDoorAnimate %d %d %d %u", kind, mode, mode ? -1 : sound, argument);
  SceDoorAnimate(kind, mode, mode ? -1 : sound, static_cast<int>(argument), -1, -1);
}
void DoorOpen(uint32_t argument) { DoorAnimate(argument, 0); }
void DoorOpenAtOnce(uint32_t argument) {
  DoorAnimate(argument, 1);
  EvtTaskEnd();
}

// Watches the barred door until its bar is gone, then opens lock 56. If the door itself
// disappears, the loop ends too, but the lock is left alone.
void DoorBar(uint32_t) {
  RoomUnitRef door;
  RoomUnitSet(&door, St2DoorBar(0, kBlockBarModel, kBlockBarTexture));
  while (const EnemyBase* d = RoomUnit<EnemyBase>(door)) {
    if (!EmDoorHasBar(d)) break;
    EvtWait(1);
  }
  if (RoomUnit<EnemyBase>(door)) RoomDoorUnlockOn(kLockBar);
  EvtTaskEnd();
}

// ---- The partner's hints -------------------------------------------------------------------------------

bool AnyTargetDown() {
  // The targets use game flags 3 to 6, which Targets sets as they are shot.
  for (int i = 0; i < 4; ++i)
    if (FlagArrayTest(kGlobalTarget0 + i)) return true;
  return false;
}
// The partner's scripted motions, bound at their first use: one line names an absent block, and the
// routines then run without their motions.
bool PartnerMotionsBind() {
  R212Work& w = *g_work;
  // The first attempt decides for the whole visit: a later call returns its result and does not
  // bind again.
  if (w.partnerMotions) return w.partnerMotions == 1;
  bool all = true;
  // The bind stands before "&& all", so the remaining motions are still tried after one has
  // failed.
  for (int k = 0; k < 3; ++k) all = St2MotionBind(&w.call[k], kBlockCall + k) && all;
  // Listed in the order PartnerReunionRoutine plays them, not in block order.
  constexpr int kReunion[3] = {kBlockReunionTurn, kBlockReunionBow, kBlockReunionRest};
  for (int k = 0; k < 3; ++k) all = St2MotionBind(&w.reunion[k], kReunion[k]) && all;
  w.partnerMotions = all ? 1 : 2;
  return all;
}
void PartnerMotion(EnemyBase* p, const MotionData& m, uint32_t blend, uint32_t start, uint32_t flags) {
  // A motion that was not bound has no base, and the partner then keeps the one she has.
  if (m.base) ModelMotSet(p, &m, blend, start, flags, nullptr);
}
// A step waits for its motion's end; without the motions it goes on at once.
bool PartnerMotionDone(const EnemyBase* p) { return g_work->partnerMotions != 1 || RoomMotionEnded(p); }

// The partner's call (her routine, every frame; the step is routine byte 2): the call motions, the
// message of `partnerMessage` without waiting and room sound 19 at her, the windows closed, her turn
// toward set object 21; with costume 2 she takes no hit while she calls.
void PartnerCallRoutine(EnemyBase* p) {
  R212Work& w = *g_work;
  // A reference into the routine bytes, so the clearing in the last step resets the step as well.
  uint8_t& step = p->routine[2];
  // One step at most is taken in a frame. Without the motions the call is over in four frames, and
  // its message is closed in the frame after it was opened.
  if (step == 0) {
    if (CostumeSpared()) EmHitSetTimer(&p->hitRecord, 0, 128);
    PartnerMotion(p, w.call[0], 10, 0, 1);
    step = 1;
  } else if (step == 1 && PartnerMotionDone(p)) {
    PartnerMotion(p, w.call[1], 10, 0, 1);
    RoomMessage(w.partnerMessage, SCE_STYLE_NO_WAIT);
    RoomSound(19, &p->position, p);
    step = 2;
  } else if (step == 2 && PartnerMotionDone(p)) {
    PartnerMotion(p, w.call[2], 10, 0, 1);
    SceMessagePortGet().MesCloseAll();
    step = 3;
  } else if (step == 3 && PartnerMotionDone(p)) {
    if (CostumeSpared()) EmHitClear(&p->hitRecord);
    for (uint8_t& b : p->routine) b = 0;
  }
  // Done in every frame of the call, whatever the step; the turn step is an eighth of pi, or 22.5
  // degrees.
  if (const ModelObject* carrier = SetObjGet(kObjCarrier))
    p->rotation.y = MathYawStepTo(&p->position, &carrier->position, p->rotation.y, 0.3926991f);
}

// The partner's reunion (her routine): the turn, the bow with her call sound, then the rest motion.
void PartnerReunionRoutine(EnemyBase* p) {
  R212Work& w = *g_work;
  // Step 3 has no branch of its own, so the rest motion goes on until something else takes her
  // over.
  uint8_t& step = p->routine[2];
  if (step == 0) {
    PartnerMotion(p, w.reunion[0], 10, 0, 1);
    step = 1;
  } else if (step == 1 && PartnerMotionDone(p)) {
    PartnerMotion(p, w.reunion[1], 10, 0, 1);
    ROOM_CALL(SndSeRequestEnemy, 3, &p->position.x, 3, 0, 0, nullptr);
    step = 2;
  } else if (step == 2 && PartnerMotionDone(p)) {
    PartnerMotion(p, w.reunion[2], 0, 0, 5);
    step = 3;
  }
}

// The partner's call is her scripted routine; the trace names the message.
void PartnerCall() {
  if (!g_PartnerUnit) return;
  RoomTrace("PartnerCall %d", g_work->partnerMessage);
  // The result can be ignored: with a motion missing the routine still shows its message and runs
  // to its end.
  PartnerMotionsBind();
  ROOM_CALL(PartnerSetOwnRoutine, PartnerCallRoutine, nullptr);
}

// Follows Area10Message by 150 frames, and stays silent if a target has been shot by then.
void HintAfterMessage(uint32_t) {
  EvtWait(150);
  g_work->partnerMessage = 3;
  if (!AnyTargetDown()) PartnerCall();
  EvtTaskEnd();
}

// Runs from the start of the trap. After 750 frames it gives message 5, unless game flag 7 shows
// that Area10Message came first or a target is down; at 1050 frames it gives message 4 unless all
// four targets are down.
void HintTimer(uint32_t) {
  EvtWait(750);
  if (!FlagArrayTest(kGlobalHint)) {
    RoomGlobalOn(kGlobalHint);
    g_work->partnerMessage = 5;
    if (!AnyTargetDown()) PartnerCall();
  }
  EvtWait(300);
  if (!FlagArrayTest(kGlobalTargets)) {
    g_work->partnerMessage = 4;
    PartnerCall();
  }
  EvtTaskEnd();
}

// The message comes at each use of the area, the partner's follow-up once, guarded by game flag 7.
void Area10Message(uint32_t) {
  RoomMessage(2, 0);
  if (!FlagArrayTest(kGlobalHint)) {
    RoomGlobalOn(kGlobalHint);
    RoomStart(HintAfterMessage);
  }
  EvtTaskEnd();
}

// ---- The ceiling and its targets -----------------------------------------------------------------------

constexpr int kCeilingParts[4] = {kObjCeiling, kObjCeilingWall, kObjCarrier, kObjCeilingBase};
// The four parts move by the same amount and so stay together; the targets are attached to the
// carrier among them.
void CeilingLower(float by) {
  for (int n : kCeilingParts)
    if (ModelObject* o = SetObjGet(n)) o->position.y -= by;
}
void CeilingHold(bool on) {
  for (int n : kCeilingParts) {
    ModelObject* o = SetObjGet(n);
    if (!o) continue;
    if (on) o->flags |= UNIT_MOVER_ATTACHED;
    else o->flags &= ~UNIT_MOVER_ATTACHED;
  }
  // Set with the hold and not taken back when the hold ends.
  if (ModelObject* base = SetObjGet(kObjCeilingBase); base && on) base->flags |= UNIT_FIXED_BOUND;
}

// Target k on the carrier; false while the pool refuses it (made again next frame).
bool TargetMake(int k) {
  ModelObject* carrier = SetObjGet(kObjCarrier);
  if (!carrier || g_work->noTargetData) return false;
  PlacementData data{};
  // Without the prop data the attempt is given up for good; otherwise TargetsEnsure would try
  // again each frame.
  if (!St2CoreProp(&data)) {
    g_work->noTargetData = 1;
    return false;
  }
  const TargetRow& r = kTargets[k];
  // The table holds world points, while the target is attached to the carrier, so the carrier's
  // position is taken off.
  const Vec4 at{r.at.x - carrier->position.x, r.at.y - carrier->position.y, r.at.z - carrier->position.z, 1.0f};
  EnemyBase* target = ROOM_CALL(EmAnimPropCreate, data, &at, nullptr, 1);
  if (!target) return false;
  EmAnimPropAttach(target, carrier, 0, 0);
  HitShapeInit(target, 0.0f, 0.0f, 0.0f, 400.0f, 0.0f, 0, 1);
  RoomEffect(target, 1, r.idle, kIdleEffectId, r.group);
  RoomUnitSet(&g_work->targets[k], target);
  return true;
}
// Makes a target only if it is neither shot nor present, so one the pool refused is tried again,
// and one already shot does not come back.
void TargetsEnsure() {
  for (int k = 0; k < 4; ++k)
    if (!FlagArrayTest(kGlobalTarget0 + k) && !RoomUnit<EnemyBase>(g_work->targets[k])) TargetMake(k);
}
bool TargetsAllDown() {
  for (int k = 0; k < 4; ++k)
    if (!FlagArrayTest(kGlobalTarget0 + k)) return false;
  return true;
}

// Runs from entry, before the scene has started the trap, so the targets hang in place from the
// beginning.
void Targets(uint32_t) {
  for (;;) {
    TargetsEnsure();
    for (int k = 0; k < 4; ++k) {
      EnemyBase* t = RoomUnit<EnemyBase>(g_work->targets[k]);
      if (FlagArrayTest(kGlobalTarget0 + k) || !t || EmAnimPropGetHit(t) != 1) continue;
      RoomGlobalOn(kGlobalTarget0 + k);
      RoomEffectsEnd(kTargets[k].group);
      RoomEffect(SetObjGet(kObjCarrier), 1, kTargets[k].destruction, 1, 0);
      RoomSound(18, &t->position);
    }
    if (TargetsAllDown()) break;
    // Stepping into area 7 or 8 while a target is left lowers shutter 22; the raise after the loop
    // opens the way again.
    if (AreaIsTouched(kAreaTrapA) || AreaIsTouched(kAreaTrapB)) RoomPartStart(&Sh(kShutter22).part, ROOM_PART_TO_END0);
    EvtWait(1);
  }
  // This flag ends the loop of CeilingTrap and keeps back the last message of HintTimer.
  RoomGlobalOn(kGlobalTargets);
  RoomPartStart(&Sh(kShutter22).part, ROOM_PART_TO_END1);
  EvtTaskEnd();
}

// The ceiling at the deadly height: dropped out of view under camera 8, then the game over. Runs once:
// a second lock and camera every frame would stack the event lock.
void CeilingCrush() {
  g_work->gameOver = 1;
  RoomSound(22, &kTrapSound);
  SceEventLock(0);
  RoomCamera(8);
  // Two speeds one after the other: from exactly -2750 it takes 26 frames of 30 units to -3530,
  // then 15 frames of 100 to -5030.
  while (RoomSetObjY(kObjCeiling) >= -3500.0f) {
    CeilingLower(30.0f);
    EvtWait(1);
  }
  while (RoomSetObjY(kObjCeiling) >= -5000.0f) {
    CeilingLower(100.0f);
    EvtWait(1);
  }
  CamShakeStart(0, 0, 10, 10.0f, 2);
  RoomSound(21, &kTrapSound);
  ROOM_CALL(SceGamePortGet().GameOverStart, 45, GAME_OVER_KIND_AUTO);
}

void CeilingTrap(uint32_t) {
  RoomSound(20, &kTrapSound);
  RoomSetObjsShow({kObjCeilingWall, kObjCeiling, kObjCarrier}, true);
  CeilingHold(true);
  CamShakeStart(0, 0, 3000, 5.0f, 2);
  RoomStart(HintTimer);
  // The loop is left only through the targets' flag. Once CeilingCrush has run, it just waits and
  // lowers nothing more.
  for (int n = 0; !FlagArrayTest(kGlobalTargets); ++n) {
    if (!g_work->gameOver) {
      if (n % 10 == 0) RoomEffect(nullptr, 1, 8, 1, 0);
      CeilingLower(2.0f);
      if (RoomSetObjY(kObjCeiling) <= kCeilingDeadly) CeilingCrush();
    }
    EvtWait(1);
  }
  // With the targets down the ceiling stays at the height it has reached; only shake, music and
  // hold are ended.
  RoomSound(21, &kTrapSound);
  BgmRoomStop(2);
  ROOM_CALL(BgmSetRoomSoundSet, 0x212, 1);
  CamShakeStop(0);
  EvtWait(2);
  CeilingHold(false);
  EvtTaskEnd();
}

// Attached to area 0 by Area1Scene and taken off by RidersWatch when the riders are dealt with.
void Area0Message(uint32_t) {
  SceMessageEx(118, -1, -1, SCE_MESSAGE_EX_QUESTION);
  EvtTaskEnd();
}

void Area1Scene(uint32_t) {
  // Lasting from here on: SetupObjects then neither offers area 1 again nor starts Targets, and
  // leaves shutter 27 down although the plates are solved.
  RoomFlagOn(kFlagScene);
  SceEventLock(0);
  RoomPlayScene("event/evd/r212s00.evd", 0);
  EvtPlacePlayer(1628.86f, 2.1748f, -4288.25f, 2.46986f);
  const Vec4 at{-508.0f, 0.0f, -2166.0f, 1.0f};
  Place(g_PlayerUnit, at, -2.68f);
  if (g_PartnerUnit) {
    Place(g_PartnerUnit, at, -2.68f);
    ScePlayerPortGet().PartnerCommand(1, 0);
  }
  ShutterDownNow(kShutter27);
  RoomStart(CeilingTrap);
  RoomAreaSet(kAreaMessage, Area0Message);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Scene00(EventInstance*, uint32_t) {}

// ---- The roller and its riders -------------------------------------------------------------------------

constexpr int kRoller[3] = {kObjRollerA, kObjRollerB, kObjRollerC};
// Holding needs no flag change here, just RoomSetObjMoved on the three objects; the release also
// clears their attached flag.
void RollerHold(bool on) {
  for (int n : kRoller) {
    ModelObject* o = RoomSetObjMoved(n);
    if (o && !on) o->flags &= ~UNIT_MOVER_ATTACHED;
  }
}
void Spin(int n, float rate) {
  if (ModelObject* o = SetObjGet(n)) o->rotation.z += rate;
}

// Hit points 1, the pending hit dropped and a kind-18 blast at the unit.
void Crush(ModelObject* unit, bool player) {
  // The hit points are lowered both in the game's record and on the unit, and the blast comes
  // last, so it meets a victim with 1 hit point left.
  if (player) g_SystemWork->game.playerHp = 1;
  else g_SystemWork->game.partnerHp = 1;
  if (auto* e = dynamic_cast<EnemyBase*>(unit)) {
    e->hp = 1;
    EmHitClear(&e->hitRecord);
  }
  RoomTrace("Crush %s", player ? "player" : "partner");
  const Vec4 at = unit->position;
  ROOM_CALL(EmShotPortGet().WepShoot, nullptr, &at, &at, 18, 3, 3000.0f);
}
float Squared(float a, float b, float c = 0.0f) { return a * a + b * b + c * c; }
// The crush below 1700 of the last drum (x and z; the partner's height over the player's counts too).
bool RollerCrushes(const ModelObject* drum) {
  // Unless area 13 is touched, neither the player nor the partner can be crushed.
  if (!AreaIsTouched(kAreaRoller) || !g_PlayerUnit) return false;
  const Vec4& p = g_PlayerUnit->position;
  // At 800 in x and 1400 in z the sum is 2600000, below 2890000, and the player is crushed; at 800
  // and 1600 it is 3200000 and he is not. The player is tested first, and one crush ends the test.
  if (Squared(p.x - drum->position.x, p.z - drum->position.z) < kCrushReach) {
    Crush(g_PlayerUnit, true);
    return true;
  }
  ModelObject* partner = g_PartnerUnit;
  if (CostumeSpared() || !partner) return false;
  const Vec4& q = partner->position;
  // A partner 1000 away on the floor plan but 1400 above the player gives 2960000 and is spared.
  if (Squared(q.x - drum->position.x, q.z - drum->position.z, q.y - p.y) >= kCrushReach) return false;
  Crush(partner, false);
  return true;
}

void RollerRun(uint32_t) {
  RollerHold(true);
  CamShakeStart(0, 0, 3000, 10.0f, 2);
  RoomEffect(nullptr, 1, 10, kIdleEffectId, kGroupRoller);
  // The starting rates are 60 times the step of the run-down below, so its 60 frames bring both
  // drums to rest: 0.135 and -0.165 a frame fall to about zero.
  g_work->spin43 = 60.0f * 0.00225f, g_work->spin44 = -60.0f * 0.00275f;
  for (;;) {
    ModelObject* drum = SetObjGet(kObjRollerC);
    if (!drum) break;
    for (int n : kRoller)
      if (ModelObject* o = SetObjGet(n)) o->position.z += 40.0f;
    Spin(kObjRollerB, g_work->spin43);
    Spin(kObjRollerC, g_work->spin44);
    // The meshes follow once the drum has moved, so that they match this frame's position.
    MeshFollow(g_work->rollerMesh, drum);
    MeshFollow(g_work->rollerWallMesh, drum);
    // A crush and the end of the track stop the roller alike, with the same run-down after either.
    if (RollerCrushes(drum) || drum->position.z >= kRollerEnd) break;
    EvtWait(1);
  }
  CamShakeStop(0);
  RoomEffectsEnd(kGroupRoller);
  RoomEffect(nullptr, 1, 11, 1, 0);
  if (ModelObject* drum = SetObjGet(kObjRollerC)) RoomSound(1, &drum->position, drum);
  for (int i = 0; i < 60; ++i) {
    g_work->spin43 -= 0.00225f, g_work->spin44 += 0.00275f;
    Spin(kObjRollerB, g_work->spin43);
    Spin(kObjRollerC, g_work->spin44);
    EvtWait(1);
  }
  RollerHold(false);
  // With costume 2 this flag releases RidersWatch even if a rider is still active.
  RoomGlobalOn(kGlobalRollerStopped);
  BgmRoomStop(2);
  EvtTaskEnd();
}

// The timer is short and has to be renewed, so RidersWatch calls this in each frame of its waits.
void PartnerGuard() {
  if (!CostumeSpared()) return;
  if (EnemyBase* p = PartnerUnit()) EmHitSetTimer(&p->hitRecord, 0, 10);
}

void RidersWatch(uint32_t) {
  while (ActorIsActive(&g_work->riderA) || ActorIsActive(&g_work->riderB)) {
    if (CostumeSpared() && FlagArrayTest(kGlobalRollerStopped)) break;
    PartnerGuard();
    EvtWait(1);
  }
  // On a later entry this flag makes SetupObjects park the roller and leave out the riders and the
  // reunion.
  RoomFlagOn(kFlagRiders);
  RoomPartStart(&Sh(kShutter34).part, ROOM_PART_TO_END1);
  // ShutterWait would not do here, because the partner's guard must be renewed while the shutter
  // rises.
  while (Sh(kShutter34).part.valid && Sh(kShutter34).part.state != ROOM_PART_AT_END1) {
    PartnerGuard();
    EvtWait(1);
  }
  EvtWait(5);
  ScePlayerPortGet().PartnerCommand(1, 0);
  AreaClearCallback(kAreaMessage);
  EvtTaskEnd();
}

// Lets the riders and the partner go on through pauses; Reunion turns it on and ReunionEnd off
// again.
void KeepRunning(int on) {
  ActorSetPauseRun(&g_work->riderA, static_cast<uint8_t>(on));
  ActorSetPauseRun(&g_work->riderB, static_cast<uint8_t>(on));
  RoomPauseRun(g_PartnerUnit, on);
}

void ReunionEnd(uint32_t) {
  // A skip can come at any point of the scene, so what it would have left behind is set here
  // directly: the shutter down, the mark hidden, the roller's sound started, the effects and the
  // held sound ended.
  if (FlagArrayTest(kGlobalSkipped)) {
    ShutterDownNow(kShutter34);
    RoomSetObjShow(kObjRollerMark, false);
    if (ModelObject* drum = SetObjGet(kObjRollerC)) RoomSound(0, &drum->position, drum);
    RoomEffectsEnd(kGroupReunion);
    RoomSoundStop(&g_work->heldSound);
  }
  // The player is moved only if standing in area 14; elsewhere the position is kept.
  if (AreaIsTouched(kAreaReunionPlace)) Place(g_PlayerUnit, Vec4{-15140.0f, 0.0f, 19300.0f, 1.0f}, 3.09f);
  ScePlayerPortGet().PartnerCommand(5, 0);
  Place(g_PartnerUnit, kPartnerReunion, 0.0f);
  if (EnemyBase* p = PartnerUnit(); p && PartnerMotionsBind()) PartnerMotion(p, g_work->reunion[2], 0, 0, 5);
  KeepRunning(0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  if (HitObject* gate = g_work->gateWallMesh) gate->state &= static_cast<uint8_t>(~HIT_OBJ_ENABLED);
  // The roller and the watch on its riders start here, after the lock is given back, so the chase
  // cannot begin during the scene.
  RoomStart(RollerRun);
  RoomStart(RidersWatch);
  EvtTaskEnd();
}

void EnemySound(int index) {
  g_work->heldSound = ROOM_CALL(SndSeRequestEnemy, index, nullptr, 17, 0, 0, nullptr);
}

void Reunion(uint32_t) {
  while (!g_PartnerUnit || !AreaHasObject(kAreaReunion, g_PartnerUnit)) EvtWait(1);
  // Up to here the task has only waited for the partner, not the player, to stand in area 19.
  BgmRoomPlay(1, 0, 1);
  SceEventLock(0);
  KeepRunning(1);
  Place(g_PartnerUnit, kPartnerReunion, 0.0f);
  PartnerMotionsBind();
  ROOM_CALL(PartnerSetOwnRoutine, PartnerReunionRoutine, nullptr);
  RoomCamera(9);
  RoomSkipArm(ReunionEnd, kGlobalSkipped);
  RoomEffect(nullptr, 1, 13, 1, kGroupReunion);
  RoomPartStart(&Sh(kShutter34).part, ROOM_PART_TO_END0);
  // For a shutter starting fully up this takes 53 frames: 18 falling, 5 more until the shaking
  // ends and 30 of hold.
  ShutterWait(kShutter34, ROOM_PART_AT_END0);
  EvtWait(30);
  // The roller's sound rides with its drum.
  if (ModelObject* drum = SetObjGet(kObjRollerC)) g_work->heldSound = RoomSound(0, &drum->position, drum);
  RoomEffect(nullptr, 1, 9, 1, kGroupRoller);
  RoomCamera(4);
  EvtWait(10);
  g_work->heldSound = RoomSound(2);
  RoomSetObjShow(kObjRollerMark, false);
  RoomCameraWait();
  RoomCamera(5);
  EnemySound(26);
  RoomCameraWait();
  RoomCamera(6);
  EnemySound(78);
  RoomCameraWait();
  RoomSkipDisarm();
  ReunionEnd(0);
}

void RidersBind() {
  const bool motions = RoomMotionBind(&g_work->rideMotion, kBlockRide) && RoomMotionBind(&g_work->rideDeath, kBlockRideDeath);
  ModelObject* mount = SetObjGet(kObjRollerA);
  int seat = 0;
  for (ActorHandle* h : {&g_work->riderA, &g_work->riderB}) {
    const int entry = seat ? kEntryRiderB : kEntryRiderA;
    // The rider is bound first, whatever became of the motions: without them or the mount it is
    // still placed, just with no scripted ride.
    if (ActorBindEnemy(h, entry, kRiderSelector, 0, 1, 1) && motions && mount)
      if (auto* rider = dynamic_cast<EmCommon*>(ActorGet(h)))
        rider->SetScriptRide(&g_work->rideMotion, &g_work->rideDeath, mount, seat);
    // Counted even if the bind failed, so rider B keeps entry 216 and seat 1 when rider A is
    // missing.
    ++seat;
  }
}

// ---- Set-up --------------------------------------------------------------------------------------------

void TopplerTake(RoomUnitRef* ref, int instance, float a, float b, float c, float d) {
  EnemyBase* t = nullptr;
  // On failure the reference stays unset, and the plate routines then pass this toppler over.
  if (!EtcGetToppler(instance, &t) || !t) return;
  EmTopplerSetZone(t, a, b, c, d);
  RoomUnitSet(ref, t);
}
void TopplerPut(const RoomUnitRef& ref, uint32_t firstFlag) {
  EnemyBase* t = Toppler(ref);
  // Goes through all four plates, so with more than one flag set the last plate wins. The toppler
  // keeps its own yaw.
  for (int k = 0; k < 4 && t; ++k) {
    if (!RoomFlagIs(firstFlag + k)) continue;
    Place(t, kPlateRest[k], t->rotation.y);
    TopplerFix(t);
  }
}

void SetupObjects() {
  RoomSetObjShow(kObjCeilingWall, false);
  g_work->ceilingWallMesh = Mesh(&HitSysEat, kBlockWall, 2, SetObjGet(kObjCeilingWall));
  if (!RoomFlagIs(kFlagScene)) {
    RoomAreaSet(kAreaScene, Area1Scene);
    EvtRegisterFunc("evt_r212s00_func", Scene00);
    RoomStart(Targets);
  }
  AreaEnable(9, 0);
  TopplerTake(&g_work->topplerA, 5, 4600.0f, 2800.0f, 7256.0f, 2800.0f);
  TopplerTake(&g_work->topplerB, 6, 5300.0f, 2800.0f, 6556.0f, 2800.0f);
  if (RoomFlagIs(kFlagPlates)) {
    AreaEnable(6, 0);
    // Shutter 27 stands open on entry only between the solving of the plates and the cut-scene.
    if (!RoomFlagIs(kFlagScene)) ShutterUpNow(kShutter27);
    TopplerPut(g_work->topplerA, kFlagTopplerA);
    TopplerPut(g_work->topplerB, kFlagTopplerB);
  } else {
    RoomStart(PlatesWatch);
    if (!StatFlagTest(kStatPartnerSpawned) && g_PlayerUnit) {
      StatFlagSet(kStatPartnerSpawned);
      const Vec4& at = g_PlayerUnit->position;
      const float point[4] = {at.x, at.y, at.z, 1.0f};
      ROOM_CALL(ScePlayerPortGet().PartnerSpawn, 1, point, g_PlayerUnit->rotation.y);
      ScePlayerPortGet().PartnerCommand(1, 0);
    }
  }
  // k = 0, 1, 2 takes entries 8, 7 and 6 of the block.
  for (int k = 0; k < 3; ++k) g_work->staticMeshes[k] = Mesh(&HitSysSat, kBlockMain, 8 - k);
  g_work->extraMesh = Mesh(&HitSysSat, kBlockMain, 9);
  // Must be read before the first PlatesUpdate, which lowers the plates from these heights.
  for (int k = 0; k < 4; ++k) g_work->plateRestY[k] = RoomSetObjY(kPlateObjects[k]);
  ShutterUpNow(kShutter34);
  if (RoomFlagIs(kFlagRiders)) {
    // Where the roller stands after its run; the last drum is parked at 16017, just past the end
    // of the track at 16000.
    constexpr float kParked[3] = {13363.0f, 15384.0f, 16017.0f};
    for (int i = 0; i < 3; ++i)
      if (ModelObject* o = SetObjGet(kRoller[i])) {
        o->position.z = kParked[i];
        o->Update();
        o->flags &= ~UNIT_MOVER_ATTACHED;
      }
    RoomSetObjShow(kObjRollerMark, false);
    RoomEffect(nullptr, 1, 12, 1, 0);
  } else {
    RidersBind();
    RoomStart(Reunion);
  }
  // Follows the parking above, so the meshes are made at the drum's final place; on a later entry
  // no RollerRun moves them.
  const ModelObject* drum = SetObjGet(kObjRollerC);
  if (!drum) RoomFault("no set object %d", kObjRollerC);
  g_work->rollerMesh = Mesh(&HitSysSat, kBlockMain, 1, drum);
  g_work->rollerWallMesh = Mesh(&HitSysEat, kBlockWall, 3, drum);
  g_work->gateWallMesh = Mesh(&HitSysEat, kBlockWall, 1);
}

}  // namespace

void R212Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  // The three set-ups come first, because ShutterUpNow does nothing to a shutter that is not yet
  // valid.
  for (int k = 0; k < 3; ++k) ShutterInit(k);
  ShutterUpNow(kShutter22);
  ShutterUpNow(kShutter34);
  SetupObjects();
  RoomStart(DoorBar);
  // The arguments 6 and 62 are the door numbers DoorAnimate chooses its kind and sound by.
  SceAreaOneShot(11, 129, kFlagDoor11, 10, DoorOpen, DoorOpenAtOnce, 6, 0);
  SceAreaOneShot(12, 128, kFlagDoor12, 11, DoorOpen, DoorOpenAtOnce, 62, 0);
}

void R212Frame() {
  if (!g_work) return;
  PlatesUpdate();
  for (int k = 0; k < 3; ++k) ShutterFrame(k);
  // Done each frame, so the mesh comes down with the ceiling whichever routine lowers it.
  MeshFollow(g_work->ceilingWallMesh, SetObjGet(kObjCeiling));
}
