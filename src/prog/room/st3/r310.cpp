// Room 0x310: two hanging carriers (set objects 3 and 4) that the player and the partner grab together;
// a carrier travels along x only while both hang (game flags 0 and 1). Carrier B stops at x -12500 (room
// flag 2), carrier A at -23300, where it falls for good (room flag 1) and an enemy comes in. Levers 1
// and 2 drive gate 0, levers 4 and 5 gate 3; a lever left off while the player waits in its area is
// reset after 449 frames. Pulling lever 1 the first time shows its enemy in a short scene.
#include <cmath>
#include <cstdint>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_base.h"
#include "prog/room/frame/room_motion_slot.h"
#include "prog/room/frame/room_common.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_lever.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/seam/world_player_port.h"

namespace {

// Drives two carriers with chained event tasks. An area task moves the carrier and starts the
// player's ride task, and the ride starts the partner's task once the player hangs. The three talk
// through two global flags, the room flags and the slots in the work block, so each end of a ride
// must clear its flag and slot. Side holds what differs between the carriers, which lets both
// share the same code. Panels, levers and the first visit run as separate tasks, all set up by
// R310Init once the work block is taken.
enum : uint32_t { kFlagScene = 0, kFlagFellA = 1, kFlagArrivedB = 2 };
enum : uint32_t { kGlobalPlayerHangs = 0, kGlobalPartnerHangs = 1, kGlobalLeverItem = 2 };
enum : uint32_t { kStatusPartnerRoom = 101, kStatusLeverScene = 70 };
enum : int { kCarrierA = 3, kCarrierB = 4, kPanelA = 8, kPanelB = 10 };
enum : int { kAreaRideA = 1, kAreaRideB = 6, kAreaNearA = 2, kAreaNearB = 7, kAreaDoor = 4, kAreaPanelA = 8,
             kAreaPanelB = 9, kAreaLeverA = 11, kAreaLeverB = 10, kAreaPastB = 14, kAreaItem = 133 };
// The five motion blocks are consecutive because Play finds a motion's slot by subtracting
// kFirstBlock.
enum : int { kBlockPlayerGrab = 27, kBlockPlayerHang = 28, kBlockPlayerDrop = 29, kBlockPartnerGrab = 30,
             kBlockPartnerHang = 31, kFirstBlock = 27, kBlocks = 5 };
enum : int { kEntryFaller = 105, kEntryFallerAfter = 125, kEntryLever = 90, kEntryLeverItem = 190,
             kEntryLeverAfter = 124 };
enum : int { kSoundTravel = 85, kSoundStop = 1, kSoundCrash = 0, kSoundLever = 2, kSoundPanelClose = 19,
             kSoundPanelOpen = 20 };
enum : int { kLever1 = 1, kLever2 = 2, kGate0 = 0, kLever4 = 4, kLever5 = 5, kGate3 = 3 };
// The unit flag the first visit's end sets on the player and the partner.
enum : uint32_t { kUnitAfterScene = 0x200000u };
enum : int { kCommandStay = 0, kCommandFollow = 1, kCommandHold = 5, kEnemyTypeMusic = 0x36 };
enum : int { kLeverPatience = 449, kPartnerWait = 90, kRideSteps = 12, kFallDelay = 30, kStopSoundWait = 5 };
// The turn limit is per frame, about 10 degrees. The carrier step is also per frame, so 1000 units
// take 100 frames.
constexpr float kHalfPi = 1.5707964f, kTurnMax = 0.1745f, kCarrierStep = 10.0f, kReach = 500.0f;
constexpr float kEndA = -23300.0f, kEndB = -12500.0f, kPastB = -13200.0f;
// kNearSq is 4000 squared, since it is compared with a squared distance; kGoalNear is a plain
// distance and is squared where it is used.
constexpr float kNearSq = 16000000.0f, kGoalNear = 300.0f, kGoalZ = 800.0f, kNoFacing = 193.0f;
// Where carrier A lies on later visits: at its end x, with the same quarter turn about z that
// CarrierFall finishes with.
constexpr Vec4 kFallenAt{-23300.0f, -1008.0f, -25845.0f, 1.0f}, kFallenTurn{0.0f, 0.0f, kHalfPi, 0.0f};

// One carrier and the ride on it: B travels toward +x, A toward -x.
struct Side {
  // nearArea tells which side of the carrier the player came from, and so picks the z values for
  // him and the partner.
  int object, rideArea, nearArea;
  uint32_t doneFlag;
  // direction is the sign of the travel along x, and end is tested with it. zNear and zFar are the
  // player's two hanging places; partnerZNear is the partner's offset from him on the near side,
  // negated on the far side.
  float direction, end, yaw, zNear, zFar, partnerZNear;
  TaskEntry ride, partner;
};
// Declared ahead because the two constant sides below hold the addresses of these tasks.
void RideA(uint32_t);
void RideB(uint32_t);
void PartnerA(uint32_t);
void PartnerB(uint32_t);
// On the near side the player hangs at z -26400 and the partner's goal is 800 further, -25600,
// which is zFar. On the far side the two places are swapped.
constexpr Side kSideA{kCarrierA, kAreaRideA, kAreaNearA, kFlagFellA, -1.0f, kEndA, -kHalfPi, -26400.0f, -25600.0f,
                      kGoalZ, RideA, PartnerA};
constexpr Side kSideB{kCarrierB, kAreaRideB, kAreaNearB, kFlagArrivedB, 1.0f, kEndB, kHalfPi, -16400.0f, -17100.0f,
                      -kGoalZ, RideB, PartnerB};

// State shared by the room's tasks. Both carriers use the same ride and partner slots, so the
// script started in each slot is recorded beside it.
struct R310Work {
  RoomUnitRef carrierA, carrierB;
  EventTaskSlot* rideTask;
  EventTaskSlot* partnerTask;
  TaskEntry rideScript, partnerScript;  // what the two slots were started with
  // Zero while no travel sound plays; CarrierTravel tests it so as to start the sound once and not
  // on each frame.
  uint32_t moveSound;
  // Whether the partner was waiting before the ride, taken before PartnerRide changes her command.
  uint8_t partnerWasHeld;
  ActorHandle leverEnemy;
  MotionData motions[kBlocks];  // blocks 27 to 31, bound when first played (a motion keeps its data's address)
};
// Null until R310Init takes the block. The helpers below use it without a test, so they may run
// only after that.
R310Work* g_work = nullptr;

EnemyBase* Partner() { return static_cast<EnemyBase*>(g_PartnerUnit); }
// Fetched anew from the reference on each use, as the object may be gone after a wait; callers
// must test for null.
ModelObject* Carrier(const Side& s) {
  return RoomUnit<ModelObject>(s.object == kCarrierA ? g_work->carrierA : g_work->carrierB);
}
bool PlayerInEvent() { return (ScePlayerPortGet().PlGetStatus() & PL_STATUS_EVENT) != 0; }
uint32_t PartnerBits() { return ScePlayerPortGet().PartnerGetStateBits(); }
bool RideRuns() { return RoomTaskRuns(g_work->rideTask, g_work->rideScript); }
bool PartnerRuns() { return RoomTaskRuns(g_work->partnerTask, g_work->partnerScript); }

// Only blocks 27 to 31 have a slot here; another number would index outside the array.
bool Play(ModelObject* unit, int block, uint32_t blend, uint32_t flags) {
  return RoomMotionPlay(unit, &g_work->motions[block - kFirstBlock], block, blend, flags);
}
// Rewrites z alone and keeps the current x, so the shift made by CarrierMove is not undone while a
// rider is held in line.
void HoldZ(ModelObject* unit, float z) {
  if (!unit) return;
  const Vec4 at{unit->position.x, unit->position.y, z, 1.0f};
  ModelSetPos(unit, &at);
}
// One frame's part of a turn, limited by kTurnMax. Unlike HoldZ and Face it does not test for
// null, so the caller must hold a unit.
void TurnToward(ModelObject* unit, float yaw) {
  const Vec4 turn{unit->rotation.x, unit->rotation.y + MathAngleStep(unit->rotation.y, yaw, kTurnMax),
                  unit->rotation.z, 0.0f};
  ModelSetRot(unit, &turn);
}
// Sets the yaw outright, which takes up what TurnToward has left when the grab motion ends.
void Face(ModelObject* unit, float yaw) {
  if (!unit) return;
  const Vec4 turn{unit->rotation.x, yaw, unit->rotation.z, 0.0f};
  ModelSetRot(unit, &turn);
}
// Gives the partner back the order she had before the ride: stay if she was waiting, otherwise
// follow.
void PartnerRelease() { St3PartnerCommand(g_work->partnerWasHeld == 1 ? kCommandStay : kCommandFollow); }

// ---- The carriers' travel ----------------------------------------------------------------------------------

// The travel sound ended: with a position, the stop sound there first and 5 frames.
void StopMoveSound(const Vec4* at) {
  R310Work& w = *g_work;
  // With no travel sound there is no stop sound and no wait either. Otherwise the wait means that
  // this must run in an event task.
  if (!w.moveSound) return;
  if (at) {
    RoomSound(kSoundStop, at);
    EvtWait(kStopSoundWait);
  }
  RoomSoundStop(&w.moveSound);
}

// The carrier and whoever hangs on it moved by dx (the riders go with their handles).
void CarrierMove(ModelObject* carrier, float dx) {
  // The riders are shifted by the same step as the carrier because they are separate units; a
  // missing one is passed over.
  for (ModelObject* u : {carrier, g_PlayerUnit, g_PartnerUnit}) {
    if (!u) continue;
    const Vec4 at{u->position.x + dx, u->position.y, u->position.z, 1.0f};
    ModelSetPos(u, &at);
  }
}

// Runs as its own task so that CarrierAEnd can bring in the enemy while the carrier is still
// falling.
void CarrierFall(uint32_t) {
  ModelObject* carrier = RoomSetObjMoved(kCarrierA);
  if (!carrier) return EvtTaskEnd();
  // First a steady tilt of 2 degrees a frame until past 45 degrees, with no drop yet.
  while (carrier->rotation.z <= 0.7853982f) {
    carrier->rotation.z += 0.034906585f;
    EvtWait(1);
  }
  const float startY = carrier->position.y;
  float step = 0.034906585f, speed = 0.0f;
  // The tilt and the drop end separately, and the loop lasts until both are over. The drop per
  // frame grows by 13 from 0: after 12 frames it is 858, after 13 it is 1014, which passes 1000
  // and ends it.
  while (carrier->rotation.z < kHalfPi || carrier->position.y >= startY - 1000.0f) {
    if (carrier->rotation.z < kHalfPi) {
      // The growing step would pass the quarter turn, so the angle is capped there; the loop's
      // test relies on reaching that value.
      carrier->rotation.z = std::fmin(carrier->rotation.z + step, kHalfPi);
      step += 0.01f;
    }
    if (carrier->position.y >= startY - 1000.0f) {
      const Vec4 at{carrier->position.x, carrier->position.y - speed, carrier->position.z, 1.0f};
      ModelSetPos(carrier, &at);
      speed += 13.0f;
    }
    EvtWait(1);
  }
  RoomEffect(nullptr, 1, 0, 0, 0);
  RoomSound(kSoundCrash, &carrier->position);
  // The same areas are switched off in CarriersSet when the room is entered with the carrier
  // already fallen.
  RoomAreasEnable({0, 12, 3}, 0);
  EvtTaskEnd();
}

// The end of carrier A's travel: it falls, and after 30 frames entry 105 comes in (its later visits as
// entry 125).
void CarrierAEnd() {
  // Set before the fall and the waits: Ride sees it and ends the hanging, and a later visit finds
  // the carrier down even if this task did not finish.
  RoomFlagOn(kFlagFellA);
  RoomStart(CarrierFall, 0, ROOM_TASK_SYSTEM_PAUSE);
  EvtWait(kFallDelay);
  // The result is used just for the trace; the placement below is changed whether or not the enemy
  // was made.
  const EnemyBase* made = ActorFindEnemy(kEntryFaller, -1, 1, 1, 1);
  RoomTrace("ActorFindEnemy %d %s", kEntryFaller, made ? "made" : "none");
  if (St3PlacementCopy(kEntryFaller, kEntryFallerAfter)) EmSetEntrySetFlag(kEntryFaller, 1);
}

// Area 1 or 6: the player's ride started, the carrier moved while both hang.
void CarrierTravel(const Side& s) {
  R310Work& w = *g_work;
  // Off during the ride so that the area does not start a second one. It comes back on at the
  // bottom, but not after an arrival, which returns earlier.
  AreaEnable(s.rideArea, 0);
  w.rideScript = s.ride;
  w.rideTask = RoomStart(s.ride);
  RoomSoundStop(&w.moveSound);
  while (RideRuns()) {
    ModelObject* carrier = Carrier(s);
    if (!carrier) break;
    // The player's flag comes on first, and the carrier stands still until the partner hangs too.
    if (FlagArrayTest(kGlobalPlayerHangs) && FlagArrayTest(kGlobalPartnerHangs)) {
      CarrierMove(carrier, kCarrierStep * s.direction);
      if (!w.moveSound) w.moveSound = RoomSound(kSoundTravel, &carrier->position, carrier);
      const float x = carrier->position.x;
      // Carrier B passes this point 700 units, or 70 steps, before its end.
      if (s.direction > 0.0f && x > kPastB) AreaEnable(kAreaPastB, 0);
      // Multiplying by the direction makes one test serve both ways. For A at -23310 it gives -1 x
      // -10 = 10, an arrival; at exactly -23300 it gives 0 and one more step is taken.
      if (s.direction * (x - s.end) > 0.0f) {
        const Vec4 at = carrier->position;
        StopMoveSound(&at);
        // Carrier A's end sets its own flag along with the fall; B just needs the flag. Either
        // flag makes Ride let the player go.
        if (s.doneFlag == kFlagFellA) CarrierAEnd();
        else RoomFlagOn(s.doneFlag);
        return EvtTaskEnd();
      }
    } else if (w.moveSound) {
      // One of the two no longer hangs: the sound stops, but the loop goes on while the ride task
      // runs.
      const Vec4 at = carrier->position;
      StopMoveSound(&at);
    }
    EvtWait(1);
  }
  // The player let go (his ride ended in the same frame): the carrier stops with the stop sound.
  ModelObject* carrier = Carrier(s);
  if (carrier) {
    const Vec4 at = carrier->position;
    StopMoveSound(&at);
  } else {
    StopMoveSound(nullptr);
  }
  AreaEnable(s.rideArea, 1);
  EvtTaskEnd();
}
void AreaCarrierA(uint32_t) { CarrierTravel(kSideA); }
void AreaCarrierB(uint32_t) { CarrierTravel(kSideB); }

// ---- The player's and the partner's hanging ------------------------------------------------------------

// The player grabs the carrier, hangs while the grab button is held and lets go.
void Ride(const Side& s) {
  R310Work& w = *g_work;
  ModelObject* player = g_PlayerUnit;
  // Null when there is no player or the unit is of another type; the body flag is then left alone.
  EnemyBase* body = dynamic_cast<EnemyBase*>(player);
  if (player) SceUnitEventBegin(player);
  if (body) body->body.flags |= HIT_BODY_BACKGROUND;
  ROOM_CALL(PlShowWeapon, 1, 0);
  bool hung = false;
  float z = 0.0f;
  if (player) {
    Play(player, kBlockPlayerGrab, 10, MOT_PLAY_ROOT_MOTION);
    const Vec4 from = player->position;
    // The area is read once, at the start of the grab, while the player still stands beside the
    // carrier.
    const float toZ = AreaIsTouched(s.nearArea) ? s.zNear : s.zFar;
    // For carrier A the x step is -500 / 12, about -41.7 a frame; z covers whatever distance is
    // left to the chosen place.
    const Vec4 step{s.direction * kReach / static_cast<float>(kRideSteps), 0.0f, (toZ - from.z) / static_cast<float>(kRideSteps), 0.0f};
    // The step of 1/12 of the distance is taken 12 times at most, so that a longer grab does not overshoot.
    for (int k = 0; PlayerInEvent(); ++k) {
      if (RoomMotionEnded(player)) {
        hung = true;
        break;
      }
      if (k < kRideSteps) {
        const Vec4 at{player->position.x + step.x, player->position.y, player->position.z + step.z, 1.0f};
        ModelSetPos(player, &at);
      }
      TurnToward(player, s.yaw);
      EvtWait(1);
    }
    // The z reached at the end of the grab is the one held from here on, rather than the goal.
    z = player->position.z;
  }
  if (hung) {
    Face(player, s.yaw);
    HoldZ(player, z);
    // Must be read before the partner's task starts, since that task orders her to hold.
    w.partnerWasHeld = (WorldPlayerPortGet().PartnerGetFollowState() & PARTNER_FOLLOW_WAITING) ? 1 : 0;
    w.partnerScript = s.partner;
    w.partnerTask = RoomStart(s.partner, 0, ROOM_TASK_SYSTEM_PAUSE);
    Play(player, kBlockPlayerHang, 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    RoomGlobalOn(kGlobalPlayerHangs);
    // The global is read again each frame, as the player's unit may vanish during a wait.
    while (PlayerInEvent() && (player = g_PlayerUnit)) {
      // The ride also ends when the partner's task is over, for instance after she gave up coming.
      if (RoomFlagIs(s.doneFlag) || !PartnerRuns()) break;
      if (!(g_PadWork.ON & ROOM_PAD_ACTION)) {
        // Cleared before the drop motion so that the carrier does not travel on while the player
        // lets go.
        RoomGlobalOff(kGlobalPlayerHangs);
        Play(player, kBlockPlayerDrop, 0, MOT_PLAY_ROOT_MOTION);
        while ((player = g_PlayerUnit) && !RoomMotionEnded(player) && PlayerInEvent()) {
          HoldZ(player, z);
          EvtWait(1);
        }
        break;
      }
      HoldZ(player, z);
      EvtWait(1);
    }
  }
  // Each way out of the ride passes here, including those that left the flag on.
  RoomGlobalOff(kGlobalPlayerHangs);
  // A killed task does not reach its own ending, so its flag, slot and the partner's order are put
  // right here. If she ended by herself she has done this already.
  if (PartnerRuns()) {
    RoomGlobalOff(kGlobalPartnerHangs);
    EvtTaskKill(w.partnerTask);
    w.partnerTask = nullptr;
    PartnerRelease();
  }
  ROOM_CALL(PlShowWeapon, 0, 0);
  if ((player = g_PlayerUnit)) SceUnitEventEnd(player, 2);
  // Cleared before the task ends, so that CarrierTravel finds no ride running and stops.
  w.rideTask = nullptr;
  EvtTaskEnd();
}
void RideA(uint32_t) { Ride(kSideA); }
void RideB(uint32_t) { Ride(kSideB); }

// For the exits before she is told to hold: there is no order to undo. The empty slot tells Ride
// to end.
void PartnerGiveUp() {
  g_work->partnerTask = nullptr;
  EvtTaskEnd();
}

// The partner comes to the player's side of the carrier, grabs it and hangs until hurt or called off.
void PartnerRide(const Side& s) {
  R310Work& w = *g_work;
  EnemyBase* p = Partner();
  ModelObject* player = g_PlayerUnit;
  if (!p || !player) return PartnerGiveUp();
  // Captures by reference, so each call uses the units as last read in the loop. Height counts
  // too, as the distance is taken in three dimensions.
  auto near = [&]() {
    const float dx = p->position.x - player->position.x, dy = p->position.y - player->position.y,
                dz = p->position.z - player->position.z;
    return dx * dx + dy * dy + dz * dz < kNearSq;
  };
  int waited = 0;
  for (; !near(); ++waited) {
    // She has 90 frames to come within 4000 units of the player; after that the ride is given up,
    // with a message in language 0.
    if (waited >= kPartnerWait) {
      if (g_OptionWork->language == 0) RoomMessage(0, 0);
      return PartnerGiveUp();
    }
    EvtWait(1);
    if (!(p = Partner()) || !(player = g_PlayerUnit)) return PartnerGiveUp();
  }
  while ((p = Partner()) && (PartnerBits() & PARTNER_STATE_HURT)) EvtWait(1);
  if (!p || !(player = g_PlayerUnit)) return PartnerGiveUp();
  // Puts her on the other side of the carrier from the player. For A, with him near at -26400, the
  // goal is -25600; with him far at -25600 it is -26400.
  const float sign = AreaIsTouched(s.nearArea) ? 1.0f : -1.0f;
  const Vec4 goal{player->position.x, player->position.y, player->position.z + sign * s.partnerZNear, 1.0f};
  ROOM_CALL(PartnerGoTo, goal.x, goal.y, goal.z, kNoFacing, 0);
  const float gx = p->position.x - goal.x, gz = p->position.z - goal.z;
  // Already within 300 units of the goal, she is not made to report that she reached it; one frame
  // is enough.
  if (gx * gx + gz * gz >= kGoalNear * kGoalNear) {
    while (Partner() && !(PartnerBits() & PARTNER_STATE_GO_TO_REACHED)) EvtWait(1);
  } else {
    EvtWait(1);
  }
  while (Partner() && !(PartnerBits() & (PARTNER_STATE_STANDING | PARTNER_STATE_FOLLOWING))) EvtWait(1);
  // Ordered only once she stands or follows again, so that the walk is over before the grab motion
  // starts.
  St3PartnerCommand(kCommandHold);
  const uint32_t off = PARTNER_STATE_HURT | PARTNER_STATE_NO_CALL;
  bool hung = false;
  if ((p = Partner())) {
    Play(p, kBlockPartnerGrab, 10, MOT_PLAY_ROOT_MOTION);
    // Being hurt or not callable ends the grab as well, and hung stays false.
    while ((p = Partner()) && !(PartnerBits() & off)) {
      if (RoomMotionEnded(p)) {
        hung = true;
        break;
      }
      const Vec4 at{p->position.x + s.direction * kReach / static_cast<float>(kRideSteps), p->position.y, p->position.z, 1.0f};
      ModelSetPos(p, &at);
      TurnToward(p, s.yaw);
      EvtWait(1);
    }
  }
  if (hung && (p = Partner())) {
    Face(p, s.yaw);
    Play(p, kBlockPartnerHang, 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    // The carrier starts to move from here, as the player's flag is already on.
    RoomGlobalOn(kGlobalPartnerHangs);
    const float z = p->position.z;
    while ((p = Partner()) && !(PartnerBits() & off)) {
      HoldZ(p, z);
      EvtWait(1);
    }
  }
  // Also reached when the grab failed. With the slot emptied, Ride stops on its next pass.
  RoomGlobalOff(kGlobalPartnerHangs);
  w.partnerTask = nullptr;
  PartnerRelease();
  EvtTaskEnd();
}
void PartnerA(uint32_t) { PartnerRide(kSideA); }
void PartnerB(uint32_t) { PartnerRide(kSideB); }

void CarriersSet() {
  R310Work& w = *g_work;
  // Each carrier is set by its own room flag. The ride handler is set just for one that has not
  // finished its travel.
  if (ModelObject* a = RoomSetObjMoved(kCarrierA)) {
    RoomUnitSet(&w.carrierA, a);
    if (RoomFlagIs(kFlagFellA)) {
      RoomAreasEnable({0, 12, 3}, 0);
      // Placed and turned directly, so the fall is not played again.
      ModelSetPos(a, &kFallenAt);
      ModelSetRot(a, &kFallenTurn);
    } else {
      RoomAreaSet(kAreaRideA, AreaCarrierA);
      for (int area : {1, 0, 12, 2}) AreaAttach(area, a, 0);
    }
  } else {
    RoomFault("no set object %d", kCarrierA);
  }
  if (ModelObject* b = RoomSetObjMoved(kCarrierB)) {
    RoomUnitSet(&w.carrierB, b);
    if (RoomFlagIs(kFlagArrivedB)) {
      // The ride area and the near area are not attached here, as B has no ride left; these two
      // still go with it.
      for (int area : {5, 13}) AreaAttach(area, b, 0);
      AreaEnable(kAreaPastB, 0);
      // Only x is changed to the end of the travel; height and z stay those of the set object.
      const Vec4 at{kEndB, b->position.y, b->position.z, 1.0f};
      ModelSetPos(b, &at);
    } else {
      RoomAreaSet(kAreaRideB, AreaCarrierB);
      for (int area : {6, 5, 13, 7}) AreaAttach(area, b, 0);
    }
  } else {
    RoomFault("no set object %d", kCarrierB);
  }
}

// ---- The panels the partner swings, the door and the levers ----------------------------------------------

void SwingPanel(int object, uint32_t argument) {
  // A non-zero argument closes the panel, zero opens it. The sound plays even when the object has
  // no part to turn.
  ModelPart* part = RoomSetObjPart(object);
  if (argument != 0) {
    RoomSound(kSoundPanelClose, nullptr, g_PartnerUnit);
    if (!part) return;
    // From -2.0948 it takes 11 steps of 0.2 to pass 0, ending at about 0.105; the line after the
    // loop sets it back to exactly 0.
    while (part->rotation.z <= 0.0f) {
      part->rotation.z += 0.2f;
      EvtWait(1);
    }
    part->rotation.z = 0.0f;
    return;
  }
  RoomSound(kSoundPanelOpen, nullptr, g_PartnerUnit);
  if (!part) return;
  const float target = object == kPanelA ? -2.0948f : -1.745f;
  // The step itself grows: 0.1, 0.2, 0.3 and so on. From 0, six steps reach -2.1, past the target
  // of either panel, and the angle is then set to the target.
  for (float step = 0.1f; part->rotation.z >= target; step += 0.1f) {
    part->rotation.z -= step;
    EvtWait(1);
  }
  part->rotation.z = target;
}
void HookPanelA(uint32_t argument) {
  SwingPanel(kPanelA, argument);
  EvtTaskEnd();
}
void HookPanelB(uint32_t argument) {
  SwingPanel(kPanelB, argument);
  EvtTaskEnd();
}

// Using the door counts as B's arrival, so on the next entry the carrier stands at its end even if
// it was not ridden there.
void DoorHook(uint32_t) { RoomFlagOn(kFlagArrivedB); }

// Levers 1 and 4: left off while the player stands in their areas, reset past 449 frames (each frame
// from then on).
void LeverWatch(uint32_t) {
  struct Watch {
    int lever, area, frames;
  } watches[2] = {{kLever1, kAreaLeverA, 0}, {kLever4, kAreaLeverB, 0}};
  for (;; EvtWait(1)) {
    for (Watch& k : watches) {
      EnemyBase* lever = St3Lever(k.lever);
      // The count must be unbroken: turning the lever on, leaving the area or losing the lever
      // starts it again from 0. The first reset comes on frame 450, since the test is for more
      // than 449.
      if (!lever || EmLeverIsOn(lever) || !AreaIsTouched(k.area)) {
        k.frames = 0;
      } else if (++k.frames > kLeverPatience) {
        ROOM_CALL(EmLeverResetChain, lever);
      }
    }
  }
}

void FightMusic(uint32_t) { RoomFightMusic(kEnemyTypeMusic, -1); }

// ---- The first visit and lever 1's scene ------------------------------------------------------------------

void LeverSceneEnd(uint32_t) {
  // Ends the scene both when it is skipped and when it runs out, so it must undo the lock, the
  // status, the camera and the enemy's pause setting by itself.
  R310Work& w = *g_work;
  SceEventUnlock(0);
  StatFlagClear(kStatusLeverScene);
  CamReturnToArea(0);
  ActorBindEnemyEx(&w.leverEnemy, kEntryLever, -1, 1);
  ActorSetPauseRun(&w.leverEnemy, 0);
  // The enemy is released and made again from placement 190, then given the area's item. This must
  // come before the last copy, which changes the same entry for later.
  if (FlagArrayTest(kGlobalLeverItem)) {
    CamClearCurrent();
    ActorRelease(&w.leverEnemy);
    const int8_t selector = g_SystemWork->game.enemySetList;
    if (selector >= 0) EmSetKillBitClear(kEntryLever, selector);
    St3PlacementCopy(kEntryLever, kEntryLeverItem);
    ActorBindEnemyEx(&w.leverEnemy, kEntryLever, -1, 1);
    ModelObject* unit = ActorGet(&w.leverEnemy);
    AreaRecord* item = AreaFind(kAreaItem);
    if (unit && item) ROOM_CALL(AreaItemHandToWaiter, item, unit);
  }
  RoomSound(kSoundLever);
  if (St3PlacementCopy(kEntryLever, kEntryLeverAfter)) EmSetEntrySetFlag(kEntryLever, 1);
  EvtTaskEnd();
}

void LeverScene(uint32_t) {
  R310Work& w = *g_work;
  // Bound before the wait, so the enemy is there by the time the lever is pulled.
  ActorBindEnemy(&w.leverEnemy, kEntryLever, -1, 1, 1, 1);
  if (!St3Lever(kLever1)) return EvtTaskEnd();
  // The loop also ends when the lever is gone, so its presence is tested again below.
  for (EnemyBase* lever; (lever = St3Lever(kLever1)) && !EmLeverIsOn(lever);) EvtWait(1);
  if (!St3Lever(kLever1)) return EvtTaskEnd();
  EvtWait(30);
  RoomSkipArm(LeverSceneEnd, -1);
  RoomEffect(nullptr, 1, 1, 1, 0);
  SceEventLock(1);
  StatFlagSet(kStatusLeverScene);
  CamClearCurrent();
  ActorBindEnemyEx(&w.leverEnemy, kEntryLever, -1, 1);
  ActorSetStatus(&w.leverEnemy, 1);
  ActorSetPauseRun(&w.leverEnemy, 1);
  // Waits for the enemy's motion to finish; a missing enemy or motion ends the wait at once.
  for (ModelObject* e; (e = ActorGet(&w.leverEnemy)) && e->motion.data && e->motion.status == MOT_STATUS_RUNNING;)
    EvtWait(1);
  // Taken off before the direct call, so that a skip cannot run the ending a second time.
  RoomSkipDisarm();
  LeverSceneEnd(0);
}

void FirstVisit(uint32_t) {
  // LeverScene is started just from this task, so it belongs to the first visit as well.
  if (RoomFlagIs(kFlagScene)) return EvtTaskEnd();
  RoomFlagOn(kFlagScene);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  RoomPlayScene("event/evd/r310s00.evd", 0);
  EvtPlacePlayer(-7212.79f, -0.00195f, -26901.2f, -0.55549f);
  if (g_PlayerUnit) {
    // Replaces the position from the call above; the facing given there is kept.
    const Vec4 at{-6877.0f, 0.0f, -25923.0f, 1.0f};
    ModelSetPos(g_PlayerUnit, &at);
    g_PlayerUnit->flags |= kUnitAfterScene;
  }
  if (g_PartnerUnit) g_PartnerUnit->flags |= kUnitAfterScene;
  RoomStart(LeverScene);
  ROOM_CALL(BgmSetRoomSoundSet, 0x310, 1);
  EvtTaskEnd();
}

void Scene00(EventInstance* e, uint32_t) {
  // Called for each phase and frame of the event; it acts on two frames of the first cut alone,
  // for the fade.
  if (e->phase != EVT_PHASE_FRAME || e->cut != 0) return;
  if (e->frame == 0) FadeToBlack(2, 0);
  if (e->frame == 50) FadeFromBlack(2, 40);
}

}  // namespace

void R310Init() {
  // Without the block nothing below may run, since the tasks and CarriersSet use it.
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  if (g_PlayerUnit && !g_PartnerUnit)
    ROOM_CALL(ScePlayerPortGet().PartnerSpawn, 1, &g_PlayerUnit->position.x, g_PlayerUnit->rotation.y);
  StatFlagSet(kStatusPartnerRoom);
  // Entry 105 comes in at the end of A's travel, so the module for its type is asked for on entry.
  ROOM_CALL(ReadModuleGet, EmSetEntryGetType(kEntryFaller), nullptr, 0);
  EvtRegisterFunc("evt_r310s00_func", Scene00);
  if (!RoomFlagIs(kFlagScene)) RoomStart(FirstVisit, 0, ROOM_TASK_SYSTEM_PAUSE);
  St3LeverPair(kLever1, kLever2, kGate0);
  St3LeverPair(kLever4, kLever5, kGate3);
  RoomStart(LeverWatch);
  RoomStart(FightMusic);
  CarriersSet();
  AreaSetDoorHook(kAreaDoor, DoorHook, 0);
  AreaSetPartnerHook(kAreaPanelA, HookPanelA);
  AreaSetPartnerHook(kAreaPanelB, HookPanelB);
}

// Nothing is done per frame here; the room's work is in its event tasks.
void R310Frame() {}
