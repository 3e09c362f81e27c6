/*
 * Chooses the next move of a member by writing its routine through EmSetMove. EmCheckNotice alerts
 * a member that is not hunting and passes it to EmNoticeReact, which picks a first reaction or
 * falls through to EmChooseAction. That runs down a priority list: orders, start kinds, held
 * object and armour, then backing off, closing in and pursuit, with the hunt as the last resort.
 * The steps share the member's flags, timers and route distances, and an earlier step that answers
 * 1 ends the choice. The alarm and rest checks stand outside this chain.
 */
#include "prog/enemy/family/decide/em_decide.h"

#include <cmath>

#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_sense.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kDeg22_5 = 0.3926991f, kDeg45 = 0.7853982f, kDeg60 = 1.0471976f, kDeg90 = 1.5707964f;
constexpr float kDeg157_5 = 2.7488937f;
enum : uint32_t {
  kStatus2Shot = 0x20000000u,       // a shot was fired this frame
  kStatus2Alarm = 0x80000000u,      // the room is on alert
  kStatus1Noise = 0x800000u,        // a loud noise
  kStatus2PlayerHeld = 0x8000u,
};
enum : uint32_t { kPlaceNoHearing = 0x10, kPlaceCharge = 0x20, kPlaceAware = 0x40, kPlaceAlert = 0x80, kPlacePost = 0x400 };
enum : uint8_t { kVoiceWake = 113 };
enum : uint32_t { kPlaceFarThrow = 0x10000 };
// The postures and states in which a member does not answer an alarm.
constexpr uint32_t kAlarmDeaf = EM_AI_IN_DAMAGE | EM_AI_LYING | EM_AI_SCALE_ONE | EM_AI_BUSY_STATE | EM_AI_PARTNER_HELD |
                                EM_AI_POSTURE_6 | EM_AI_POSTURE_5 | EM_AI_BG_MASKED | EM_AI_POSTURE_4 |
                                EM_AI_POSTURE_4_SURVIVE;
// Pins the combined value, so a renumbered or added flag stops the build instead of silently
// changing who answers an alarm.
static_assert(kAlarmDeaf == 0x101B6818u);
enum : uint16_t { kRoomHighA = 0x101, kRoomHighB = 0x111, kRoomHighC = 0x400, kRoomHighD = 0x500, kRoomHighE = 0x504 };
// The four lookout points of the high rooms, chosen at random.
const Vec4 kLookouts[4] = {{13913, 215, 322, 1}, {10172, 215, 1311, 1}, {14208, 215, -11076, 1}, {23407, 1215, -1110, 1}};
enum : uint32_t { kGoalLookout = 12 };

// Behaviour kinds that the crowd rules do not hold while the target is still far off, and that may
// use held kind 9 at any route distance.
bool Stays(uint8_t guard) { return guard == 2 || guard == 6 || guard == 7; }

// The order modes that keep the long sight range.
bool WideSight(uint32_t mode) { return mode == 0 || mode == 6 || mode == 7 || (mode >= 10 && mode <= 13) || mode == 15; }

// Goes for the second object when the hand is empty or holds kind 5; any other held object blocks
// the switch.
bool SecondObjectFirst(EmCommon* u) {
  if (!u->heldObject2.Get() || EmHasMountOrProp(u) || (u->heldObject.Get() && u->heldKind != 5)) return false;
  u->DropHeldObject();
  EmSetMove(u, EM_MOVE_TAKE_SECOND);
  return true;
}

// The members in front of this one by a route distance (with the partner chasers only when asked).
int CountCloser(EmCommon* u, uint32_t route, bool partnerChasers) {
  // The comparison is strict, so neither the member itself nor one at an equal distance counts as
  // closer.
  int n = 0;
  EmForEachMember(u, true, [&](EmCommon* m) {
    if (partnerChasers && !(m->aiFlags & EM_AI_PARTNER_TARGET)) return false;
    if (m->routeDist[route] < u->routeDist[route]) ++n;
    return false;
  });
  return n;
}

}  // namespace

// Step 0 restarts the move even when the member is already in it, which is why repeated holds go
// through EmHoldUnlessHolding.
void EmSetMove(EmCommon* u, uint8_t sub, uint8_t argument) {
  u->routine[0] = EM_ROUTINE_NORMAL, u->routine[1] = sub, u->routine[2] = 0, u->routine[3] = argument;
}

bool EmInMove(const EmCommon* u, uint8_t sub) { return u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] == sub; }

bool EmHoldUnlessHolding(EmCommon* u) {
  if (EmInMove(u, EM_MOVE_HOLD)) return false;
  EmSetMove(u, EM_MOVE_HOLD);
  return true;
}

// Tries sight, then a busy ally, then hearing, then a hit or the alert flag; one success is
// enough. A member already hunting is left alone, so the reaction does not restart.
int EmCheckNotice(EmCommon* u, int flag) {
  if ((u->aiFlags & EM_AI_HUNTING) || (EmArmoured(u) && flag == 2)) return 0;
  const uint32_t status1 = g_SystemWork->game.status1, status2 = g_SystemWork->game.status2;
  const bool wide = WideSight(u->orderKind);
  bool alerted = false;
  if (EmSees(u)) {
    const float range = wide ? 15000.0f : 6000.0f;
    // Within 3500 sight works in every direction, and on room alert within 5000. Beyond that the
    // player must be within 60 degrees: one seen behind the member at 4000 goes unnoticed by sight
    // unless the alert is on.
    alerted = (u->playerDist2 < range * range && u->yawToPursuit[1] <= kDeg60) || u->playerDist2 < 3500.0f * 3500.0f ||
              ((status2 & kStatus2Alarm) && u->playerDist2 < 5000.0f * 5000.0f);
    // Cancels the sighting only; the tests below can still alert the member.
    if (flag && std::fabs(EmPlayerHeightDiff(u)) > 2000.0f) alerted = false;
  }
  if (!alerted && EmCommonAllyBusy(u)) alerted = true;
  // Hearing needs one of the wide-sight order modes and a route to the player shorter than 25000.
  if (!alerted && !(u->placeFlags & kPlaceNoHearing) && wide && u->routeDist[EM_ROUTE_PLAYER] < 25000.0f) {
    Vec4 shot;
    // A shot also needs sight of the player and a last shot point within 25000 of the member; the
    // loud noise needs neither.
    if ((status2 & kStatus2Shot) && EmSees(u) && EmShotPortGet().WepLastShotPoint(&shot) && EmDist2(shot, u->position) < 25000.0f * 25000.0f)
      alerted = true;
    if (status1 & kStatus1Noise) alerted = true;
  }
  if (!alerted && (EmHitIsActive(&u->hitRecord) || (u->placeFlags & kPlaceAlert))) alerted = true;
  if (!alerted) return 0;
  EmNoticeReact(u);
  return 1;
}

// StartHunting comes first because EmCommonCheckHeldAttack refuses a member without the hunting
// flag.
void EmNoticeReact(EmCommon* u) {
  u->StartHunting();
  // These members start hunting but keep their present routine.
  if (u->em60Object.Get() || u->variant == 2 || EmArmoured(u) || u->heldKind == 8 ||
      (u->aiFlags & EM_AI_HEAD_DESTROYED))
    return;
  if (SecondObjectFirst(u)) return;
  if (EmCommonCheckHeldAttack(u) || EmCommonCheckWake(u)) return;
  if (EmCommonNoOtherInState13(u)) {
    if (u->yawToPursuit[1] >= kDeg90) {
      // While the turn cooldown runs, the member keeps its routine rather than choosing an action
      // with the target behind it.
      if (u->turnCooldown <= 0) EmSetMove(u, EM_MOVE_TURN, 1);
      return;
    }
    // Calls out from 3000 on, but between 3000 and 7000 only if the player is not facing it. At
    // 5000 with the player facing, it goes straight to its action.
    if (u->playerDist2 >= 3000.0f * 3000.0f && (u->playerDist2 >= 7000.0f * 7000.0f || !EmPlayerFaces(u, kDeg45))) {
      EmSetMove(u, EM_MOVE_CALL_OUT);
      return;
    }
  }
  EmChooseAction(u);
}

void EmChooseAction(EmCommon* u) {
  if (u->heldKind == 12)
    if (ModelObject* held = u->heldObject.Get())
      if (const ModelPart* tip = ModelGetJoint(held, 2); tip && tip->scale.x == 0.0f) u->DropHeldObject();
  // A standing order outranks everything below, even the hold for a player without health.
  if (u->orderKind) {
    EmSetMove(u, EM_MOVE_GOAL);
    return;
  }
  switch (u->startKind) {
    case 25: EmSetMove(u, 72); return;
    case 35: case 60:
      // Kinds 35 and 60 keep their own move until the player's route distance from the home point
      // falls below the territory radius. Clearing startKind then makes the release permanent,
      // whereas the other kinds return to their move on each call.
      if (u->routeDist[EM_ROUTE_HOME_PLAYER] >= u->territoryRadius) {
        EmSetMove(u, u->startKind == 35 ? 79 : 104);
        return;
      }
      u->startKind = 0;
      break;
    case 36: EmSetMove(u, 80); return;
    case 37: EmSetMove(u, 80, 1); return;
    case 43: EmSetMove(u, 80, 2); return;
    case 54: EmSetMove(u, 96); return;
    case 62: EmSetMove(u, 106); return;
    case 64: EmSetMove(u, 108); return;
    default: break;
  }
  if (SecondObjectFirst(u) || EmCommonCheckHeldAttack(u) || EmCommonCheckWake(u)) return;
  if (g_SystemWork->game.playerHp <= 0) {
    EmSetMove(u, EM_MOVE_HOLD);
    return;
  }
  // Must stay ahead of the behaviour 3 test, or an alerted member of that kind would hold instead
  // of closing in.
  if (u->placeFlags & kPlaceAlert) {
    EmSetMove(u, EM_MOVE_CLOSE_IN);
    return;
  }
  if (u->behaviourKind == 3) {
    EmHoldUnlessHolding(u);
    return;
  }
  if (u->turnCooldown <= 0 && u->yawToTarget[1] > kDeg157_5) {
    EmSetMove(u, EM_MOVE_TURN);
    return;
  }
  const bool bundle = u->heldKind == 8 || u->heldKind == 12;
  if (bundle && u->playerDist2 < 3000.0f * 3000.0f && EmRank() < 10 && !(u->flags & EM_FLAG_ON_PLATFORM)) {
    // A nonzero attackDelay also makes EmCommonDecideAttack answer 0, so no attack starts while it
    // runs.
    u->attackDelay = 120;  // the flee timer
    EmSetMove(u, EM_MOVE_CLOSE_IN);
    return;
  }
  // With the player in sight the carrier waits for its throw; without sight it goes on to the
  // approach rules.
  if (bundle && EmSees(u)) {
    EmSetMove(u, EM_MOVE_HOLD);
    return;
  }
  if (EmTryBackOff(u) || EmTryCloseIn(u)) return;
  if (u->variant == 22) {
    EmSetMove(u, EM_MOVE_SWING_CHAIN);
    return;
  }
  if (EmTryPursuit(u)) return;
  // Slot 0 to 10 for the hunt, against 0 to 2 when pursuit or an alert closes in.
  u->flankSlot = static_cast<uint8_t>(MathRand() % 11);
  EmSetMove(u, EM_MOVE_HUNT);
}

int EmTryPursuit(EmCommon* u) {
  // A burning fuse overrides every refusal below, including rank and crowd.
  if (EmFuseBurns(u)) {
    EmSetMove(u, EM_MOVE_CLOSE_IN);
    return 1;
  }
  if (EmArmoured(u) || EmHasMountOrProp(u) || ((u->placeFlags & kPlacePost) && !u->orderKind) ||
      (u->placeFlags & kPlaceAware) || EmRank() < 2)
    return 0;
  if (!(u->placeFlags & kPlaceAlert) && u->behaviourKind == 3) return EmHoldUnlessHolding(u) ? 1 : 0;
  // A returning member skips the distance, sight and crowd tests and closes in at once.
  if (!(u->aiFlags & EM_AI_RETURNING)) {
    const float near = EmRank() >= 7 ? 2000.0f : 3500.0f;
    // Too near, still waiting or without sight means no pursuit. Up to rank 6 the player must also
    // be facing the member within 22.5 degrees.
    if (u->playerDist2 < near * near || u->waitTimer || !EmSees(u) || (EmRank() <= 6 && !EmPlayerFaces(u, kDeg22_5)))
      return 0;
    int crowd = 0;
    EmForEachMember(u, true, [&](EmCommon* m) {
      if (m->playerDist2 < 3500.0f * 3500.0f) ++crowd;
      return false;
    });
    // The number of members allowed within 3500 of the player: at rank 8 three still let this one
    // in, a fourth keeps it out. At rank 5 the limit is 1, or 2 with familyStyle.
    const int limit = EmRank() >= 10 ? 6 : EmRank() >= 7 ? 3 : u->familyStyle ? 2 : EmRank() >= 4 ? 1 : 0;
    if (crowd > limit) return 0;
  }
  u->flankSlot = static_cast<uint8_t>(MathRand() % 3);
  EmSetMove(u, EM_MOVE_CLOSE_IN);
  return 1;
}

int EmCommonCheckCrowd(EmCommon* u) {
  if (!EmChasesPartner(u)) return 0;
  const bool high = EmRank() >= 4;
  const int ahead = CountCloser(u, EM_ROUTE_PARTNER, true);
  // Holding needs at least four closer members from rank 4 on, and two below it.
  if (ahead <= (high ? 3 : 1)) return 0;
  const float d = u->routeDist[EM_ROUTE_PARTNER];
  if (Stays(u->behaviourKind) && d > (high ? 4000.0f : 6000.0f)) return 0;
  // Up to 8000 the crowd holds the member; between 8000 and 12000 only with more than seven ahead.
  // At 9000 five ahead let it go on, eight make it hold. Beyond 12000 it keeps coming.
  if ((ahead > 7 || d <= 8000.0f) && d <= 12000.0f) {
    EmSetMove(u, EM_MOVE_HOLD);
    return 1;
  }
  return 0;
}

int EmTryCloseIn(EmCommon* u) {
  if (u->orderKind) {
    EmSetMove(u, EM_MOVE_GOAL);
    return 1;
  }
  // Partner chasers leave here, so the distance and crowd rules below concern the player only.
  if ((u->placeFlags & kPlaceAware) || EmChasesPartner(u) || u->variant == 22) return 0;
  if ((u->placeFlags & kPlaceAlert) || EmFuseBurns(u)) {
    if (u->placeFlags & kPlaceAlert) u->flankSlot = static_cast<uint8_t>(MathRand() % 3);
    EmSetMove(u, EM_MOVE_CLOSE_IN);
    return 1;
  }
  const uint16_t room = g_SystemWork->game.currentRoom;
  const ModelObject* player = g_PlayerUnit;
  // For a player above height 6000 in these rooms: within 6000 the member is sent to a random
  // lookout point, from there to 12000 it holds.
  if ((room == kRoomHighA || room == kRoomHighB || room == kRoomHighC || room == kRoomHighD || room == kRoomHighE) &&
      player && player->position.y > 6000.0f && u->playerDist2 < 12000.0f * 12000.0f) {
    if (u->playerDist2 < 6000.0f * 6000.0f) {
      // Answers 0 although an order was given, so EmChooseAction still picks a move in this call.
      u->OrderGoTo(&kLookouts[MathRand() % 4], kGoalLookout);
      return 0;
    }
    EmSetMove(u, EM_MOVE_HOLD);
    return 1;
  }
  if (u->behaviourKind == 3) {
    EmHoldUnlessHolding(u);
    return 1;
  }
  if (EmTryGoHome(u)) return 1;
  // A member of kind 0 that has not hunted yet waits near its territory: with a radius of 5000 it
  // holds while the player's route from the home point is over 7000.
  if (u->behaviourKind == 0 && !u->huntedOnce &&
      u->routeDist[EM_ROUTE_HOME_PLAYER] > u->territoryRadius + 2000.0f) {
    EmSetMove(u, EM_MOVE_HOLD);
    return 1;
  }
  if (EmChasesPartner(u)) return EmCommonCheckCrowd(u);
  if (EmArmoured(u)) return 0;
  const int ahead = CountCloser(u, EM_ROUTE_PLAYER, false);
  if (ahead < 4) return 0;
  const float d = u->routeDist[EM_ROUTE_PLAYER];
  if (Stays(u->behaviourKind) && d > (EmRank() >= 4 ? 4000.0f : 6000.0f)) return 0;
  // The same distance rule as in EmCommonCheckCrowd, with fewer than eight ahead as the boundary.
  if ((ahead < 8 && d > 8000.0f) || d > 12000.0f) return 0;
  EmSetMove(u, EM_MOVE_HOLD);
  return 1;
}

int EmTryGoHome(EmCommon* u) {
  // Going home needs at least half health and a player both 3000 or more away by route and outside
  // the territory.
  if ((u->aiFlags & EM_AI_RETURNING) || (u->behaviourKind != 1 && u->behaviourKind != 3) || u->hp < u->hpMax / 2 ||
      u->routeDist[EM_ROUTE_PLAYER] < 3000.0f || u->routeDist[EM_ROUTE_HOME_PLAYER] < u->territoryRadius)
    return 0;
  if (EmDist2(u->position, u->anchorPosition) <= 2500.0f * 2500.0f) return EmHoldUnlessHolding(u) ? 1 : 0;
  // The flag makes later calls answer 0, so the place of departure is stored once per return.
  u->aiFlags |= EM_AI_RETURNING;
  u->returnFrom = u->position;
  EmSetMove(u, EM_MOVE_HOLD);
  return 1;
}

int EmTryGrabPlayer(EmCommon* u) {
  if (EmSharedTest(u->sharedCounters, 6) || u->attackCooldown || (g_SystemWork->game.status2 & kStatus2PlayerHeld) ||
      u->em60Object.Get() || u->variant == 2 || EmArmoured(u) || u->variant == 24 || g_SystemWork->game.playerHp <= 0)
    return 0;
  // The hand must be empty unless the member chases the partner or holds kind 9.
  if (!EmSees(u) || !(!u->heldObject.Get() || EmChasesPartner(u) || u->heldKind == 9) ||
      std::fabs(EmPlayerHeightDiff(u)) > 300.0f)
    return 0;
  // The charge covers 2000 to 3500 in front of a player who faces the member. Losing the coin toss
  // bars it by a cooldown of 300 to 599, so the toss is not repeated on the next call.
  if (!(u->placeFlags & kPlaceCharge) && u->grabCooldown == 0 && !EmChasesPartner(u) && EmRank() >= 4 &&
      u->playerDist2 >= 2000.0f * 2000.0f && u->playerDist2 <= 3500.0f * 3500.0f && u->yawToPursuit[1] <= kDeg45 &&
      EmPlayerFaces(u, 0.5235988f)) {
    if (MathRand() & 1u) {
      u->grabCooldown = 300 + static_cast<int32_t>(MathRand() % 300);  // the melee delay
    } else {
      EmSetMove(u, EM_MOVE_CHARGE);
      return 1;
    }
  }
  // A player running at the member is reached for from 2000 instead of 1100.
  if (u->playerDist2 > 1100.0f * 1100.0f && !(EmCommonPlayerRunsAt(u) && u->playerDist2 <= 2000.0f * 2000.0f)) return 0;
  if (!g_PlayerUnit || !EmMainClearAbove(u, g_PlayerUnit, 1500.0f)) return 0;
  // The same hesitation as HoldBack in the attack checks: ranks 0 and 1 hold half the time, but
  // not when already holding.
  if (EmRank() >= 2 || EmInMove(u, EM_MOVE_HOLD) || MathRand() % 10 < 5) {
    EmSetMove(u, EM_MOVE_REACH);
    return 1;
  }
  u->attackCooldown = 30;
  EmSetMove(u, EM_MOVE_HOLD);
  return 1;
}

int EmCommonCheckHeldAttack(EmCommon* u) {
  if (!(u->aiFlags & EM_AI_HUNTING) || !u->heldObject.Get()) return 0;
  // Once the tool runs this answers 0, so the other decisions get their turn.
  if (u->heldKind == 4 && !(u->aiFlags & EM_AI_TOOL_RUNNING)) {
    EmSetMove(u, EM_MOVE_TOOL_ATTACK);
    return 1;
  }
  // A fuse timer already set blocks a second start. The height limit of 500 falls away with the
  // far-throw flag.
  if (u->heldKind == 9 && !u->fuseTimer && (u->routeDist[EM_ROUTE_PLAYER] < 15000.0f || Stays(u->behaviourKind)) &&
      EmSees(u) && ((u->placeFlags & kPlaceFarThrow) || EmPlayerHeightDiff(u) <= 500.0f)) {
    EmSetMove(u, EM_MOVE_FUSE_ATTACK);
    return 1;
  }
  return 0;
}

int EmCommonCheckWake(EmCommon* u) {
  if (!EmArmoured(u)) return 0;
  if (!(u->aiFlags & EM_AI_HUNTING)) {
    if (!EmCommonPickChasePoint(u)) return 0;
    u->StartHunting();
    u->waitTimer = 0;
  }
  // With both part states at 2 the wake move is skipped and the member goes for its chase point.
  if (u->partStates[0] == 2 && u->partStates[1] == 2) {
    if (!EmCommonPickChasePoint(u) || EmChasesPartner(u)) return 0;
    if (EmTryPropThrow(u)) return 1;
    // The test for closing in keeps the voice and the move from restarting on each call.
    if (EmDist2(u->position, u->pursuitPoint) > 4000.0f * 4000.0f && !EmInMove(u, EM_MOVE_CLOSE_IN)) {
      EmCommonVoice(u, kVoiceWake);
      u->flankSlot = 0;
      EmSetMove(u, EM_MOVE_CLOSE_IN);
      return 1;
    }
    return 0;
  }
  if (EmTryPropThrow(u)) return 1;
  EmSetMove(u, EM_MOVE_WAKE_A);
  return 1;
}

int EmCommonCheckRest(EmCommon* u) {
  if (!EmArmoured(u)) return 0;
  if (EmCommonPickChasePoint(u)) {
    // Each call that finds a chase point refills the timer, so the rest comes on the 150th call in
    // a row without one. At 0 it stays idle until a point is found again.
    u->restTimer = 150;
    return 0;
  }
  if (u->restTimer == 0 || --u->restTimer != 0) return 0;
  EmSetMove(u, EM_MOVE_REST);
  return 1;
}

int EmCommonCheckAlarm(EmCommon* u) {
  static constexpr uint8_t kBusyMoves[] = {64, 65, 67, 68, 69, 72};
  if ((u->hitRecord.state & EM_HIT_PENDING) || u->hp <= 0 || u->em60Object.Get() || u->variant == 2 || EmArmoured(u) ||
      u->variant == 6 || u->startKind == 45 || u->startKind == 55 || u->startKind == 56 || u->usedObject.Get() ||
      (u->aiFlags & kAlarmDeaf))
    return 0;
  for (uint8_t s : kBusyMoves)
    if (EmInMove(u, s)) return 0;
  if (u->routine[0] == EM_ROUTINE_DAMAGE && (u->routine[1] == 16 || (u->routine[1] >= 18 && u->routine[1] <= 21))) return 0;
  Vec4 point;
  // The live object was ruled out above, so a reference still held here means it is gone.
  if (u->em60Object.Held()) {
    point = EmFramePoint(u, 0.0f, 1000.0f, 1000.0f);  // the guard object was destroyed
  } else if (AlertEventFind(&g_AlertEventPool, u->position, &point) != 3) {
    return 0;
  }
  // More than 90 degrees off the facing gives the move argument 1.
  const bool behind = std::fabs(MathYawDelta(&u->position, &point, u->rotation.y)) > kDeg90;
  u->alarmPoint = point;
  EmSetMove(u, EM_MOVE_ALARM, behind ? 1 : 0);
  // The alarm interrupts the use of a device: a ladder that still exists is released, and the
  // reference is cleared in either case.
  if (u->aiFlags & EM_AI_DEVICE_IN_USE) {
    if (ModelObject* ladder = u->deviceObject.Get()) EmObjectPortGet().ObjLadderRelease(ladder);
    u->deviceObject.Clear();
  }
  return 1;
}

void EmSetAttackCooldown(EmCommon* u, int flag) {
  const uint8_t r = EmRank();
  const int16_t n = r <= 1 ? 75 : r <= 3 ? 45 : 30;
  u->attackCooldown = n;
  if (!flag) return;
  // Value 6 bars the attacks that test the token and value 8 the leap and rush throws; without the
  // flag only this member waits.
  EmSharedSet(u->sharedCounters, 6, static_cast<uint16_t>(n));
  EmSharedSet(u->sharedCounters, 8, static_cast<uint16_t>(n));
}
