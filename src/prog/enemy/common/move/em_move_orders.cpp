/*
 * Carries out orders given to an enemy and plays a set of scripted states: a circuit, a shop
 * greeting, a ride, a puppet, an apparition and a special motion. An order is held in orderKind
 * with its points and unit; EmMoveOrder travels to the order point, and Arrive then sends the
 * state to the steps for that kind or ends the order. Whoever ends an order clears orderKind
 * through DropOrder, as other states return to state 19 while it is set. EmStartKindReturn leads a
 * unit back to the state its start kind asks for.
 */
#include "prog/enemy/common/move/em_move_orders.h"

#include <cmath>

#include "prog/enemy/seam/em_item_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/path/em_path.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/route/route.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// kPi256 is about 0.7 degrees per call and gives the circuit its wide curves; kPi12 is 15 degrees
// and kPi32 about 5.6.
constexpr float kPi = 3.14159265f, kPi12 = 0.2617994f, kPi16 = 0.19634955f, kPi32 = 0.09817477f,
                kPi256 = 0.012271847f, kDeg110 = 1.9198623f;
enum : uint8_t {
  kStand = 0, kWatch = 1, kShout = 13, kWalk = 16, kOrder = 19, kTurn = 21, kHideAway = 26, kRaiseLadder = 66,
  kPost = 80, kPuppet = 72, kStockRun = 96, kAlongFacing = 106, kWatchOutside = 108,
};
enum : uint8_t { kDamageDie = 9, kDieVanish = 3 };
enum : uint32_t {
  kOrderRun = 1, kOrderCall = 2, kOrderLeverReset = 3, kOrderLeverRelease = 4, kOrderVanish = 5,
  kOrderWaitWalk = 6, kOrderWaitRun = 7, kOrderCallInPlace = 8, kOrderLadderTop = 9, kOrderWalk = 10,
  kOrderQuiet = 11, kOrderGroupPoint = 12, kOrderHuntOnSight = 13, kOrderHide = 14, kOrderFar = 15,
};
enum : uint8_t { kHeldTool = 4 };
enum : uint8_t { kVoiceAttack = 1, kVoiceShout = 2 };
enum : uint8_t { kIdMount = 0x3B };
enum : uint32_t { kPlaceTrigger = 0x1, kMountLetGo = 0x2 };
constexpr uint32_t kPadLockLow = 0xEFCF1000u, kPadLockHigh = 0x540u;
constexpr uint32_t kRoot = MOT_PLAY_ROOT_MOTION, kLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
// The fixed circuit (x, z) of sub-state 9.
constexpr float kCircuit[7][2] = {{-11340, 2630}, {-4020, -550}, {-3680, -960}, {1100, -1590},
                                  {1240, 2700},   {-8420, 6720}, {-15600, -6190}};

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }
bool Hunting(const EmCommon* u) { return (u->aiFlags & EM_AI_HUNTING) != 0; }
bool Triggered(const EmCommon* u) { return (u->placeFlags & kPlaceTrigger) != 0; }
// The timer is set to 2, not held, so a state that relies on it has to call this again on each
// call.
void Untouchable(EmCommon* u) { u->hitRecord.timer = 2; }
// Unlike the timer above, the cleared bit stays cleared until something sets HIT_BODY_ON again.
void Unhittable(EmCommon* u) { u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON); }

// With anchor set, the place where the order ended becomes the unit's new anchor; without it the
// old anchor stays.
void DropOrder(EmCommon* u, bool anchor) {
  u->orderKind = 0;
  if (anchor) u->anchorPosition = u->position;
}

// The order unit, while it is the unit the order was given with.
ModelObject* OrderUnit(EmCommon* u) {
  ModelObject* unit = u->orderUnit.Get();
  if (!unit) u->orderUnit.Clear();
  return unit;
}

// Noticed on the way or while waiting: the order dropped and the start kind's state (16 the default).
void NoticedOnOrder(EmCommon* u, bool alertOthers) {
  // The order has to go before the state changes, or the next state would find it still pending.
  DropOrder(u, true);
  u->actionPick = static_cast<uint8_t>(MathRand() % 11);
  if (alertOthers) EmAlertFromNeighbours(u);
  EmStartKindReturn(u, kWalk);
}

bool NoticesOnOrder(EmCommon* u) { return EmCheckNotice(u, 2) && Hunting(u); }

// Order kinds 12 and 13: the prey in clear sight within 1500 in height and 4000.
bool PreyInSight(const EmCommon* u) {
  const auto near = [u](const ModelObject* prey, float dist2) {
    // The distance is compared squared, 1.6e7 being 4000 times 4000. A height difference of
    // exactly 1500 still passes, a distance of exactly 4000 does not.
    return prey && std::fabs(prey->position.y - u->position.y) <= 1500.0f && dist2 < 1.6e7f;
  };
  if ((u->aiFlags & EM_AI_SEES_PLAYER) && near(g_PlayerUnit, u->playerDist2)) return true;
  // The partner counts only while it is a target and is seen; the player needs to be seen only.
  return (u->aiFlags & EM_AI_PARTNER_TARGET) && (u->aiFlags & EM_AI_SEES_PARTNER) && near(g_PartnerUnit, u->partnerDist2);
}

void HuntNow(EmCommon* u) {
  u->StartHunting();
  DropOrder(u, false);
  EmChooseAction(u);
}

// The rules on the way to the order point.
void OnTheWay(EmCommon* u) {
  // Kinds not listed here, such as the call, the levers, vanishing, the ladder and hiding, are
  // carried through whatever the enemy sees on the way.
  switch (u->orderKind) {
    case kOrderWaitWalk: case kOrderWaitRun: case kOrderWalk: case kOrderQuiet: case kOrderFar:
      if (NoticesOnOrder(u)) NoticedOnOrder(u, true);
      break;
    case kOrderGroupPoint: case kOrderHuntOnSight:
      if (PreyInSight(u)) HuntNow(u);
      break;
    default: break;
  }
}

// What the order kind asks at its destination.
void Arrive(EmCommon* u) {
  // Either ends the order and sets a new move, or keeps the state and moves routine[2] to the
  // steps that do the work: 2 for the levers, 4 for vanishing, 8 for waiting.
  switch (u->orderKind) {
    case kOrderRun: case kOrderWalk: case kOrderQuiet: case kOrderFar: case kOrderHuntOnSight:
      DropOrder(u, true);
      return EmStartKindReturn(u);
    case kOrderCall:
      DropOrder(u, true);
      return EmSetMoveStep(u, kShout, 0, 0);
    case kOrderLeverReset: case kOrderLeverRelease:
      // If the lever unit is gone by now there is nothing to operate, and the order ends here.
      if (OrderUnit(u)) {
        u->routine[2] = 2;
        return;
      }
      DropOrder(u, false);
      return EmStartKindReturn(u);
    case kOrderVanish: u->routine[2] = 4; return;
    case kOrderWaitWalk: case kOrderWaitRun: u->routine[2] = 8; return;
    case kOrderLadderTop:
      DropOrder(u, false);
      // The device check may itself put the enemy into state 66. The chooser runs only if it did
      // not, so that it does not replace that move.
      if (!EmDeviceAhead(u) || !EmInMove(u, kRaiseLadder)) EmChooseAction(u);
      return;
    case kOrderGroupPoint: return HuntNow(u);
    case kOrderHide:
      DropOrder(u, false);
      return EmSetMoveStep(u, kHideAway, 0, 1);
    default: return;  // the enemy stays at the destination
  }
}

// Steps 0 and 1: on the way, in the order's gait.
void Travel(EmCommon* u) {
  const uint32_t kind = u->orderKind;
  if (u->routine[2] == 0) {
    // Three kinds walk and the rest run, but the ladder kind walks while turning at the faster
    // rate below.
    if (kind == kOrderWaitWalk || kind == kOrderLadderTop || kind == kOrderWalk) {
      EmStartWalkMotion(u, 7);
    } else {
      u->routine[3] = 0;
      if (!EmCommonSetRunMotion(u)) EmStartWalkMotion(u, 5);
    }
    u->routine[2] = 1;
  }
  EmTurnToward(u, u->pursuitPoint, kind == kOrderWaitWalk || kind == kOrderWalk ? kPi32 : kPi12);
  MotUpdate(u);
  EmHeadlessRule(u, false);
  // Death is tested before arrival, so a unit that dies on the last stretch does not start on the
  // order's task.
  if (EmDeathRule(u)) return;
  if (EmOrderArrived(u)) return Arrive(u);
  // A point more than 110 degrees off calls for the turning state, unless a turn was made too
  // recently. The order is not dropped, so it is still set after the turn.
  if (u->turnCooldown > 0 || u->yawToPursuit[1] <= kDeg110) return OnTheWay(u);
  EmSetMoveStep(u, kTurn, 0, 0);
}

// Steps 2 and 3: the operate motion at the order unit; its key frame works the lever chain.
void Operate(EmCommon* u) {
  if (u->routine[2] == 2) {
    EmMoveMotion(u, 0x270, 0x274, 5, kRoot);
    u->routine[2] = 3;
  }
  ModelObject* unit = OrderUnit(u);
  // If the unit disappears during the motion, the motion plays to its end without turning, and no
  // lever is worked.
  if (unit) EmTurnToward(u, unit->position, kPi16);
  const bool ended = EmMotionEnded(MotUpdate(u));
  // Dropping the order inside this block makes the lever work once, even if the event holds for
  // several frames.
  if (EmKeyEvent(u, 0x1) && u->orderKind) {
    if (unit && u->orderKind == kOrderLeverReset) EmObjemPortGet().EmLeverResetChain(unit);
    if (unit && u->orderKind == kOrderLeverRelease) EmObjemPortGet().EmLeverReleaseChain(unit);
    DropOrder(u, false);
  }
  if (!ended) return;
  u->orderUnit.Clear();
  EmStartKindReturn(u);
}

// Steps 4 and 5: the vanishing motion with 0 hit points, then death sub-state 3.
void Vanish(EmCommon* u) {
  // The facing is set at once, and the unit can no longer be hit from the first frame, as its hit
  // points are already 0 while the motion still plays.
  if (u->routine[2] == 4) {
    EmMoveMotion(u, 0x8c, 0x90, 3, kRoot);
    u->rotation.y = MathYawTo(&u->position, &u->orderFacePoint);
    DropOrder(u, false);
    Unhittable(u);
    u->hp = 0;
    u->routine[2] = 5;
  }
  if (!EmMotionEnded(MotUpdate(u))) return;
  // Written directly into the routine words, because this leaves the move states altogether;
  // EmMoveOrder sees the changed routine[0] and skips its tail.
  u->routine[0] = EM_ROUTINE_DYING, u->routine[1] = kDieVanish, u->routine[2] = u->routine[3] = 0;
}

// Steps 6 and 7: the call motion in place, facing the order's face point.
void CallInPlace(EmCommon* u) {
  // Reached without travelling, since EmMoveOrder sends this order kind from step 0 straight to
  // step 6.
  if (u->routine[2] == 6) {
    EmMoveMotion(u, 0x1cc, 0x1d0, 10, EmPlacementMirror(u, kRoot));
    u->routine[2] = 7;
  }
  EmTurnToward(u, u->orderFacePoint, kPi16);
  const bool ended = EmMotionEnded(MotUpdate(u));
  if (EmKeyEvent(u, 0x20)) EmCommonVoiceEx(u, u->soundSet[kVoiceShout], EM_SOUND_CATEGORY);
  if (EmKeyEvent(u, 0x8)) u->aiFlags |= EM_AI_SPINE_REVERSE;
  if (!ended) return;
  DropOrder(u, false);
  EmChooseAction(u);
}

// Steps 8 and 9: the waiting motion until it ends or the player is noticed.
void Wait(EmCommon* u) {
  if (u->routine[2] == 8) {
    EmMoveMotion(u, 0xaa8, 0xaac, 10, kRoot);
    u->routine[2] = 9;
  }
  // The end of the motion is tested before the notice, so in a frame with both the enemy returns
  // to standing. Noticing here does not alert the neighbours, unlike noticing on the way.
  if (EmMotionEnded(MotUpdate(u))) {
    DropOrder(u, true);
    return EmSetMoveStep(u, kStand, 0, 0);
  }
  if (NoticesOnOrder(u)) NoticedOnOrder(u, false);
}

// The mount (a live unit of id 0x3B) found and joined; false when none is.
bool TryRideTarget(EmCommon* u) {
  EnemyBase* mount = nullptr;
  EmForEachUnitOfId(kIdMount, [&](EnemyBase* m) { return (mount = m) != nullptr; });
  if (!mount) return false;
  // The link is made on both sides: the rider keeps the mount in boundUnit, and the mount is told
  // of its rider.
  u->boundUnit.Set(mount);
  EmTypePortGet().Em3BLink(mount, u);
  return true;
}

// The rider held at a point below joint 0 of its mount, facing along it.
void OnMount(EmCommon* u, EnemyBase* mount, float below) {
  const ModelPart* joint = ModelGetJoint(mount, 0);
  // A mount without joint 0 is followed by its own world matrix.
  const Mtx44& m = joint ? joint->world : mount->world;
  const Vec4 local{0.0f, below, 0.0f, 1.0f};
  MtxApplyPoint(&m, &local, &u->position);
  u->position.w = 1.0f;
  // Takes the yaw from the x and z parts of the matrix's z axis and drops pitch and roll, so the
  // rider stays upright on a tilting mount. An axis of x 1 and z 0 gives a quarter turn.
  u->rotation = Vec4{0.0f, std::atan2(m.m[8], m.m[10]), 0.0f, 0.0f};
}

void StandFromRandomFrame(EmCommon* u, uint32_t blend) {
  EmMoveMotion(u, 0x14, 0, blend, kLoop);
  const float count = MotGetFrameCount(&u->motion);
  // The count is kept as 0 for an empty motion, and the test below then avoids a remainder by
  // zero. With 40 frames the start lies between 0 and 39.
  const int frames = count >= 1.0f ? static_cast<int>(count) : 0;
  if (frames > 0 && u->motion.data)
    MotSet(u, &u->motion, u->motion.data, nullptr, blend, kLoop, static_cast<int>(MathRand() % static_cast<uint32_t>(frames)));
}

}  // namespace

void EmStartKindReturn(EmCommon* u, int fallback) {
  // Start kinds 0x24, 0x25 and 0x2b share state 80 and differ in the last argument, 0, 1 or 2. A
  // start kind not listed uses the fallback, and a negative fallback means watching for behaviours
  // 1 and 3 and standing for the others.
  switch (u->startKind) {
    case 0x19: return EmSetMoveStep(u, kPuppet, 0, 0);
    case 0x24: return EmSetMoveStep(u, kPost, 0, 0);
    case 0x25: return EmSetMoveStep(u, kPost, 0, 1);
    case 0x2b: return EmSetMoveStep(u, kPost, 0, 2);
    case 0x36: return EmSetMoveStep(u, kStockRun, 0, 0);
    case 0x3e: return EmSetMoveStep(u, kAlongFacing, 0, 0);
    case 0x40: return EmSetMoveStep(u, kWatchOutside, 0, 0);
    default: break;
  }
  if (fallback >= 0) return EmSetMoveStep(u, static_cast<uint8_t>(fallback), 0, 0);
  EmSetMoveStep(u, u->behaviourKind == 1 || u->behaviourKind == 3 ? kWatch : kStand, 0, 0);
}

bool EmOrderArrived(const EmCommon* u) {
  // Both sides are squared to save a root: a reach of 500 compares with 250000, the far order's
  // 3000 with 9000000.
  const float reach = u->orderKind == kOrderFar ? 3000.0f : 500.0f;
  return EmDist2(u->position, u->orderPoint) < reach * reach;
}

// ---- 19: carry out an order ------------------------------------------------------------------------

void EmMoveOrder(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  EmHeadTrack(u);
  // The bit is left out for an enemy with a held tool or an em60Object.
  if (!(u->heldKind == kHeldTool && u->heldObject.Get()) && !u->em60Object.Get()) u->aiFlags |= EM_AI_ON_THE_MOVE;
  if (u->routine[2] == 0 && u->orderKind == kOrderCallInPlace) u->routine[2] = 6;
  switch (u->routine[2]) {
    case 0: case 1: Travel(u); break;
    case 2: case 3: Operate(u); break;
    case 4: case 5: Vanish(u); break;
    case 6: case 7: CallInPlace(u); break;
    default: Wait(u); break;
  }
  // Travel and Vanish can turn the unit over to dying, and the normal tail must not run on it
  // then.
  if (u->routine[0] == EM_ROUTINE_NORMAL) EmFrameTail(u, false, false);
}

// ---- 9: circuit with a lead object -----------------------------------------------------------------

void EmMoveCircuit(EnemyBase* base) {
  // Walks a closed ring of seven points, with stateCounter2 as the index of the current one and
  // stateCounter as the delay to the next effect. The lead object is placed again on each call,
  // after the enemy has moved.
  EmCommon* u = AsCommon(base);
  ModelObject* lead = u->droppedObject.Get();
  if (u->routine[2] == 0) {
    EmMoveMotion(u, 0x6e0, 0x6e4, 3, kLoop);
    if (lead && u->droppedObjectMotion) MotSet(lead, &lead->motion, u->droppedObjectMotion, nullptr, 0, MOT_PLAY_LOOP, 0);
    u->stateCounter2 = 0;
    u->stateCounter = 5 + static_cast<int32_t>(MathRand() % 15);
    u->routine[2] = 1;
  }
  // An index out of range falls back to 0, which keeps the table access within its seven rows.
  const int index = u->stateCounter2 >= 0 && u->stateCounter2 < 7 ? u->stateCounter2 : 0;
  // The point takes the enemy's own height, as the table holds only x and z.
  const Vec4 point{kCircuit[index][0], u->position.y, kCircuit[index][1], 1.0f};
  RouteAgent self{u->position, u->body.flags, u->id, &u->route};
  RouteNextPoint(self, &point, &u->pursuitPoint, 0, nullptr);
  u->yawToPursuit[0] = MathYawStepTo(&u->position, &u->pursuitPoint, u->rotation.y, kPi);
  u->yawToPursuit[1] = std::fabs(u->yawToPursuit[0]);
  EmTurnToward(u, u->pursuitPoint, kPi256);
  // Within 1000 on the ground the next point is taken, and after index 6 comes 0 again.
  if (EmFlatDist2(u->position, point) < 1.0e6f) u->stateCounter2 = (index + 1) % 7;
  MotUpdate(u);
  // Both exits come before the lead object is placed, so it stays where it was when the enemy
  // breaks off.
  if (EmCheckNotice(u, 0)) return;
  if (Hunting(u)) return EmChooseAction(u);
  EmSetHandPose(u, EM_HAND_OPEN);
  if (!lead) return u->droppedObject.Clear();
  lead->position = EmFramePoint(u, 0.0f, 0.0f, 1700.0f);
  lead->rotation = u->rotation;
  if (--u->stateCounter > 0) return;
  // The next effect follows after 15 to 44 calls; the first one came after 5 to 19.
  u->stateCounter = 15 + static_cast<int32_t>(MathRand() % 30);
  EmEffectSpawn(lead, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 22, 0, u->effectGroups[0], lead);
}

// ---- 70: shop greeting -----------------------------------------------------------------------------

void EmMoveShopGreeting(EnemyBase* base) {
  // Opens the lantern during the greeting, waits for the shop request, then plays the same things
  // backwards. The frame windows fix when the lantern model and the extra change within each
  // motion.
  EmCommon* u = AsCommon(base);
  switch (u->routine[2]) {
    case 0:
      EmMoveMotion(u, 0x294, 0, 10, kRoot);
      PadLock(kPadLockLow, kPadLockHigh);
      u->voiceHandles[0] = EmSoundRequest(u, 8, 0x84, u->position);
      u->routine[2] = 1;
      break;
    case 1:
      Untouchable(u);
      if (EmInFrameWindow(u, 36.0f)) {
        EmSetLanternModel(u, 1);
        EmSoundRequest(u, 8, 0x86, u->position);
      }
      if (EmInFrameWindow(u, 41.0f)) EmShowVariant6Extra(u, 1);
      EmTurnToPlayer(u, kPi32);
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 2;
      break;
    case 2:
      // Asked again on each call until the request is accepted; the motion is not updated
      // meanwhile.
      if (EmItemPortGet().SsRequest(EM_SS_REQUEST_SHOP, 0)) u->routine[2] = 3;
      break;
    case 3:
      EmMoveMotion(u, 0x29c, 0, 10, kRoot);
      EmSoundRequest(u, 8, 0x86, u->position);
      u->voiceHandles[0] = EmSoundRequest(u, 8, 0x9a, u->position);
      // The input lock flag is cleared when the closing motion starts, not when it ends.
      g_SystemWork->room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
      u->routine[2] = 4;
      break;
    default:
      if (EmInFrameWindow(u, 34.0f)) EmSetLanternModel(u, 0);
      if (EmInFrameWindow(u, 27.0f)) EmShowVariant6Extra(u, 0);
      if (EmMotionEnded(MotUpdate(u))) EmSetMoveStep(u, kStand, 0, 0);
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 71: ride --------------------------------------------------------------------------------------

void EmMoveRide(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  Unhittable(u);
  // Fetched before the switch, so a mount joined in step 1 is first seen on the next call.
  EnemyBase* mount = u->boundUnit.Get();
  switch (u->routine[2]) {
    case 0:
      EmMoveMotion(u, 0x6e8, 0, 0, kLoop);
      u->scaleTarget = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
      u->boundUnit.Clear();
      u->routine[2] = 1;
      break;
    case 1:
      MotUpdate(u);
      if (TryRideTarget(u)) u->routine[2] = 2;
      break;
    case 2:
      EmMoveMotion(u, 0x6e8, 0, 0, kLoop);
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      // A mount that is gone (or whose slot another unit took) ends the ride where the rider is.
      if (mount) OnMount(u, mount, 0.0f);
      MotUpdate(u);
      // The ride ends with the rider's hit points, with the mount itself, or with bit 0x2 of the
      // mount's placement flags. Step 4 then sets the hit points to 0 and clears the awake state.
      if (u->hp < 1 || !mount || (mount->placeFlags & kMountLetGo)) u->routine[2] = 4;
      break;
    case 4:
      EmMoveMotion(u, 0x6ec, 0, 3, kRoot);
      u->hp = 0;
      EmFlagClear(u, EM_STATE_AWAKE);
      u->routine[2] = 5;
      [[fallthrough]];
    default:
      // The dead rider is still carried, now 100 below the joint, as long as the mount exists.
      if (mount) OnMount(u, mount, -100.0f);
      MotUpdate(u);
      break;
  }
}

// ---- 72: idle puppet -------------------------------------------------------------------------------

void EmMovePuppet(EnemyBase* base) {
  // Stands in a loop until triggered, lets the current motion run to its end and begins again at
  // step 0. State 19 can interrupt it at any step, and start kind 0x19 leads back here afterwards.
  EmCommon* u = AsCommon(base);
  u->aiFlags |= EM_AI_WAIT_CUE;
  switch (u->routine[2]) {
    case 0:
      StandFromRandomFrame(u, 10);
      u->hp = 1;
      u->routine[2] = 1;
      break;
    case 1:
      u->aiFlags |= EM_AI_HEAD_TRACK;
      MotUpdate(u);
      if (Triggered(u)) {
        // The trigger is used up, so the next cue needs the bit to be set again.
        u->placeFlags &= ~kPlaceTrigger;
        u->routine[2] = 2;
      }
      break;
    default:
      u->routine[2] = 3;
      if (EmMotionEnded(MotUpdate(u))) u->routine[2] = 0;
      break;
  }
  if (u->orderKind) return EmSetMoveStep(u, kOrder, 0, 0);
  EmSetHandPose(u, EM_HAND_OPEN);
}

// ---- 73: apparition --------------------------------------------------------------------------------

void EmMoveApparition(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  u->aiFlags |= EM_AI_WAIT_CUE;
  Unhittable(u);
  Untouchable(u);
  // Hides the unit without ending the state: the motion runs on after this until its own end.
  const auto gone = [u] {
    u->drawAlpha = 0.0f;
    u->flags &= ~EM_FLAG_DRAWN;
    u->aiFlags |= EM_AI_INACTIVE;
  };
  switch (u->routine[2]) {
    case 0:
      EmMoveMotion(u, 0x14, 0, 0, kLoop);
      u->flags &= ~EM_FLAG_DRAWN;
      // Culling and the distance test are off while the apparition plays and are put back in the
      // last step.
      u->motion.stateFlags &= ~(EM_MOTION_CULLED | EM_MOTION_DISTANCE_TEST);
      u->routine[2] = 1;
      break;
    case 1:
      MotUpdate(u);
      if (Triggered(u)) {
        u->placeFlags &= ~kPlaceTrigger;
        u->flags |= EM_FLAG_DRAWN;
        u->routine[2] = 2;
      }
      break;
    case 2:
      u->stateTimer = 150;
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      // The timer hides the unit on the 151st call of this step if the motion is still running.
      // Hit points go to 0 only at the end of the motion, whichever comes first.
      if (u->stateTimer == 0)
        gone();
      else
        --u->stateTimer;
      if (EmMotionEnded(MotUpdate(u))) {
        u->hp = 0;
        gone();
        u->motion.stateFlags |= EM_MOTION_CULLED | EM_MOTION_DISTANCE_TEST;
        u->routine[2] = 4;
      }
      break;
    default: break;
  }
}

// ---- 110: special motion ---------------------------------------------------------------------------

void EmMoveSpecialMotion(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 0);
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      MotUpdate(u);
      // The unit stands until both the motion and its keys are present; if they already are, the
      // special motion starts on the first call.
      if (!u->specialMotion[0] || !u->specialKeys[0]) break;
      EmMoveSpecial(u, 0, true, 0, kRoot);
      EmCommonVoiceEx(u, u->soundSet[kVoiceAttack], EM_SOUND_CATEGORY);
      EmSoundRequest(u, 8, 0xb3, u->position);
      EmEffectSpawn(u, -1, nullptr, nullptr, 1, 17, 0, u->effectGroups[0], u);
      u->routine[2] = 3;
      break;
    default:
      if (EmMotionEnded(MotUpdate(u))) {
        // The chooser is the second choice, used when EmCommonGoalToTurn returns false.
        if (!EmCommonGoalToTurn(u)) EmChooseAction(u);
      } else if (EmKeyEvent(u, 0x1)) {
        EmSoundRequest(u, 6, 9, u->position);
      }
      break;
  }
  EmSetHandPose(u, EM_HAND_OPEN);
}
