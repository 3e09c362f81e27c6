// Type 0x36's waking, hunting, climbing, vaulting, crawling and standing up, and the choice of attack.
#include <cmath>

#include "prog/em/em36.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi = kMathPi;
// In radians these are 135 degrees, 5.625 degrees of turn per call, and 30 degrees.
constexpr float kBehind = 2.3561945f, kTurnStep = 0.09817477f, kAside = 0.5235988f;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
enum : uint32_t { kClimbAttributes = 0x102010, kVaultAttribute = 0x20 };
enum : uint8_t { kAlertDanger = 3 };

uint8_t Rank() { return g_SystemWork->game.rank; }
EnemyBase* Player() { return EmTypePlayer(); }
EnemyBase* Partner() { return static_cast<EnemyBase*>(g_PartnerUnit); }
bool Seen(const Em36* u) { return (u->typeFlags & EM36_SEEN) != 0; }
bool SeenHigh(const Em36* u) { return (u->typeFlags & EM36_SEEN_HIGH) != 0; }
bool ArmDamaged(const Em36* u) { return (u->damagedParts & EM36_ARMS) != 0; }
bool LegDamaged(const Em36* u) { return (u->damagedParts & EM36_LEGS) != 0; }
// Timer slots 4 and 5 belong to the legs, 2 and 3 to the arms (see Em36RegrowCheck). One running
// leg timer is enough to hold back the regrowth of both legs.
bool LegTimersRun(const Em36* u) { return u->regrowTimer[4] != 0 || u->regrowTimer[5] != 0; }
void To(Em36* u, uint8_t sub) { EmSetMoveState(u, sub); }

// Where the victim will stand: his position when the head is damaged (or, unless crawling, at rank
// below 3), else the position predicted `frames` ahead.
Vec4 AimPoint(Em36* u, EnemyBase* victim, float frames, bool rankRule) {
  // Without a victim the unit's own position comes back, so a distance measured to it is zero.
  // Em36ChooseAttack therefore tests for null before it asks.
  if (!victim) return u->position;
  if ((u->damagedParts & EM36_PART_HEAD) || (rankRule && Rank() < 3)) return victim->position;
  Vec4 out = victim->position;
  EmGetRootOffsetPos(&out, frames, victim);
  return out;
}

void TurnToTarget(Em36* u, float max = kTurnStep) { EmTypeTurnTo(u, u->targetPoint, max); }

// Sub-state 20 (second set 19) for the crawl's lunge window.
bool CrawlLunge(Em36* u, bool setRest) {
  EnemyBase* p = Player();
  const Vec4 aim = AimPoint(u, p, 10.0f, false);
  const float d2 = EmFlatDist2(u->position, aim);
  if (Em36SecondSet(u)) {
    // Distances are compared squared: 2.25e6 is 1500 units, at any angle. The other set lunges
    // from 6000 units but must have the player within 30 degrees.
    if (!Seen(u) || !(d2 < 2.25e6f)) return false;
    if (setRest) u->restTimer = 90;
    To(u, EM36_CRAWL_STRIKE);
    return true;
  }
  if (!Seen(u) || !(d2 < 3.6e7f) || !(u->playerYawAbs < kAside)) return false;
  if (setRest) u->restTimer = 90;
  To(u, EM36_CRAWL_LUNGE);
  return true;
}

// The walking states' common checks after the attack choice; true when one changed the state.
bool HuntChecks(Em36* u, bool dash) {
  // The order is a priority, and each test that changes the state must end the chain, or a later
  // one would overwrite its choice. Attacks come first; doors, climbing and vaulting are tried
  // only when nothing else applies.
  if (Em36ChooseAttack(u)) return true;
  if (u->targetYawAbs > kBehind) return To(u, EM36_TURN_AROUND), true;
  if (!dash && u->variant <= 1 && Em36DashTest(u)) return To(u, EM36_DASH), true;
  if (Em36RegrowCheck(u)) return true;
  if (!Em36PlayerAlive()) return To(u, EM36_IDLE), true;
  EmTypeBurstDoors(u);
  if (Em36CheckClimb(u) || Em36CheckVault(u)) return true;
  return false;
}

void Walk(Em36* u, bool dash) {
  if (EmEnterStep(u)) {
    const bool second = Em36SecondSet(u);
    if (dash) {
      // The pause comes out as 450 to 899 and the dash counter as 4 to 6; the walk's counter below
      // is 6 to 11.
      if (!second) u->dashPause = 450 + static_cast<int32_t>(EmTypeRand() % 450);
      u->moveCounter = 4 + static_cast<int32_t>(EmTypeRand() % 3);
      EmTypePlay(u, second ? 46 : 40, second ? 47 : 41, 10, kPlay5);
    } else {
      u->moveCounter = 6 + static_cast<int32_t>(EmTypeRand() % 6);
      EmTypePlay(u, second ? 44 : 38, second ? 45 : 39, 10, kPlay5);
    }
  }
  u->typeFlags |= EM36_WALKING;
  TurnToTarget(u);
  const uint16_t s = EmTypeStep(u);
  // The counter drops only when a motion cycle ends with the player in sight. A walk that drew 6
  // roars at the end of the sixth such cycle; cycles without sight of him don't count.
  if (EmCycled(s) && Seen(u) && --u->moveCounter <= 0) {
    u->restTimer = 30;
    return To(u, EM36_ROAR);
  }
  if (HuntChecks(u, dash)) return;
  Em36Growl(u);
  if (!dash && Em36SecondSet(u) && u->frameCount % 60 == 0) Em36Sound(u, 46);
}

// The crawl states' shared end: the leg timers decide.
void CrawlEnd(Em36* u) {
  // Regrowing takes precedence over standing up. If a timer still runs and a leg is still damaged,
  // neither line applies and the caller's state goes on.
  if (!LegTimersRun(u)) return To(u, EM36_REGROW_LEGS);
  if (!LegDamaged(u)) return To(u, EM36_STAND_UP);
}

}  // namespace

// ---- Checks --------------------------------------------------------------------------------------------------

void Em36CheckWake(Em36* u) {
  if (u->typeFlags & EM36_AWAKE) return;
  const float d2 = u->playerDist2;
  const bool seen = Seen(u);
  // Sight reaches 15000 units within 60 degrees of the facing, 5000 at any angle while the player
  // aims, and 3500 at any angle otherwise. A player seen at 4000 units and 90 degrees to the side
  // is noticed only if he aims.
  bool noticed = (seen && d2 < 2.25e8f && u->playerYawAbs < 1.0471976f) ||
                 (seen && StatFlagTest(EM_STAT_PLAYER_AIMING) && d2 < 2.5e7f) || (seen && d2 < 1.225e7f);
  if (!noticed && StatFlagTest(EM_STAT_ENEMY_ALERT) && EmTypeAlertRaised() && seen && u->playerRoute < 25000.0f &&
      EmDist2(u->position, EmTypeAlertPoint()) < 25000.0f * 25000.0f)
    noticed = true;
  // This is the one way of noticing him that needs no line of sight, only a short enough route.
  if (!noticed && StatFlagTest(EM_STAT_NOTICE_FAR) && u->playerRoute < 25000.0f) noticed = true;
  // A pending hit or a running hit timer wakes the unit whatever it has seen. The flag is not
  // cleared here, and the first line skips all tests once it is set.
  if (noticed || (u->hitRecord.state & EM_HIT_PENDING) || u->hitRecord.timer) u->typeFlags |= EM36_AWAKE;
}

// Returns 1 once it has switched the state, and the caller must then leave at once; 0 means the
// current state goes on. While the partner is the target, the player's tests below are not
// reached, even if the partner is out of sight.
int Em36ChooseAttack(Em36* u) {
  EnemyBase* partner = Partner();
  if ((u->typeFlags & EM36_TARGET_PARTNER) && partner) {
    if (!(u->typeFlags & EM36_PARTNER_SEEN)) return 0;
    const Vec4 aim = AimPoint(u, partner, 18.0f, true);
    if (EmFlatDist2(u->position, aim) < 1500.0f * 1500.0f && std::fabs(aim.y - u->position.y) < 500.0f) {
      // Comparing with the whole mask asks for both arms to be damaged, whereas ArmDamaged is true
      // for either one.
      To(u, (u->damagedParts & EM36_ARMS) == EM36_ARMS ? EM36_REGROW_ARMS : EM36_SWIPE);
      return 1;
    }
    return 0;
  }
  EnemyBase* p = Player();
  if (!p) return 0;
  const Vec4 aim = AimPoint(u, p, 18.0f, true);
  const float h = EmFlatDist2(u->position, aim);
  // Height is measured to where the player stands now, although the flat distance uses the
  // predicted point.
  const float dy = std::fabs(p->position.y - u->position.y);
  // The leap covers 1500 to 3500 units within 45 degrees and needs both arms whole.
  if (u->attackPause == 0 && Seen(u) && !ArmDamaged(u) && h > 2.25e6f && h < 1.225e7f && dy < 250.0f && SeenHigh(u) &&
      u->playerYawAbs < 0.7853982f) {
    const uint32_t draw = EmTypeRand() % 10;
    // Above rank 9 the leap is certain, and at ranks 0 and 1 it never happens. Between them, draws
    // 4 to 9 pass for the second set (six in ten), but only 8 and 9 for the other (two in ten).
    if (Rank() > 9 || (Rank() > 1 && draw >= (Em36SecondSet(u) ? 4u : 8u))) {
      To(u, EM36_LEAP_GRAB);
      return 1;
    }
    Em36RankPause(u);
  }
  if (h < 2.25e6f && dy < 500.0f) {
    // Half of the draws take the grab. A failed draw falls through to the swipe, then to the
    // second set's lunge, which needs neither sight nor arms.
    if (Seen(u) && !ArmDamaged(u) && EmTypeRand() % 10 >= 5 && SeenHigh(u)) {
      To(u, Em36SecondSet(u) ? EM36_LUNGE : EM36_GRAB_REACH);
      return 1;
    }
    if ((u->typeFlags & EM36_CLEAR_LINE) && (u->damagedParts & EM36_ARMS) != EM36_ARMS) {
      To(u, EM36_SWIPE);
      return 1;
    }
    if (Em36SecondSet(u)) {
      To(u, EM36_LUNGE);
      return 1;
    }
    if (Seen(u) && ArmDamaged(u)) {
      To(u, EM36_GRAB_ONE_ARM);
      return 1;
    }
  }
  return 0;
}

int Em36CheckClimb(Em36* u) {
  const Vec4 from = EmFramePoint(u, 0.0f, 500.0f, 0.0f), to = EmFramePoint(u, 0.0f, 500.0f, 500.0f);
  Vec4 hit{}, normal{};
  const uint32_t a = HitCheckLine(&HitSysSat, &from, &to, &hit, &normal, 0, 0);
  if (!(a & kClimbAttributes)) return 0;
  // The normal points out of the wall, so its negative gives the yaw that faces it: a normal of
  // (0, 0, -1) yields yaw 0. An approach more than 30 degrees off that yaw is refused.
  const float yaw = std::atan2(-normal.x, -normal.z);
  if (std::fabs(MathWrapAngle(yaw - u->rotation.y)) > kAside) return 0;
  u->wallYaw = yaw;
  To(u, EM36_CLIMB);
  return 1;
}

int Em36CheckVault(Em36* u) {
  // The line checks run only when the stuck count ends in 5, so at 5, 15, 25 and so on, not on
  // each stuck frame.
  if (StatFlagTest(EM36_STAT_NO_VAULT) || u->stuckFrames % 10 != 5) return 0;
  const Vec4 from = EmFramePoint(u, 0.0f, 500.0f, 0.0f), to = EmFramePoint(u, 0.0f, 500.0f, 800.0f);
  Vec4 hit{}, normal{};
  if (!(HitCheckLine(&HitSysSat, &from, &to, &hit, &normal, 0, 0) & kVaultAttribute)) return 0;
  // The facing snaps to the wall, and the matrix is rebuilt before the side probes, which are
  // taken in the unit's own frame. The new facing stays even if both probes are blocked.
  u->rotation.y = std::atan2(-normal.x, -normal.z);
  u->CalcMatrix();
  const auto blocked = [&](float x) {
    const Vec4 a = EmFramePoint(u, x, 1200.0f, 0.0f), b = EmFramePoint(u, x, 1200.0f, 800.0f);
    return (HitCheckLine(&HitSysSat, &a, &b, nullptr, nullptr, 0, 0) & kVaultAttribute) != 0;
  };
  const bool right = blocked(-300.0f), left = blocked(300.0f);
  if (right && left) return 0;
  u->sidePoint = u->position;
  // The shift goes away from the blocked side: a hit at x -300 moves the vault to x +300. With
  // neither side blocked, sidePoint stays at the unit and no shift results.
  if (right) u->sidePoint = EmFramePoint(u, 300.0f, 0.0f, 0.0f);
  else if (left) u->sidePoint = EmFramePoint(u, -300.0f, 0.0f, 0.0f);
  To(u, EM36_VAULT);
  return 1;
}

int Em36AvoidAlert(Em36* u) {
  if ((u->hitRecord.state & EM_HIT_PENDING) || u->hp <= 0 || (u->typeFlags & EM36_CRIPPLED)) return 0;
  if (!g_AlertEventPool.entries) return 0;
  Vec4 at{};
  if (AlertEventFind(&g_AlertEventPool, u->position, &at) != kAlertDanger) return 0;
  if (u->typeFlags & EM36_RECOIL_ON_HIT) {
    EmSetRoutine(u, EM_ROUTINE_DAMAGE, EM36_RECOIL);
    return 1;
  }
  // A limit of pi leaves the yaw difference uncut, so a result of 90 degrees or more means the
  // danger lies behind.
  const bool behind = std::fabs(MathYawStepTo(&u->position, &at, u->rotation.y, kPi)) >= kPi / 2.0f;
  EmSetMoveState(u, EM36_SIDE_STEP, behind ? 1 : 0);
  u->sidePoint = at;
  return 1;
}

int Em36RegrowCheck(Em36* u) {
  // Both arm timers must have run out, even when only one arm is damaged.
  if (u->regrowTimer[2] != 0 || u->regrowTimer[3] != 0 || !ArmDamaged(u)) return 0;
  To(u, EM36_REGROW_ARMS);
  return 1;
}

// ---- Move states ------------------------------------------------------------------------------------------------

void Em36Idle(Em36* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 37, EM_NO_KEYS, 30, kPlay5);
  u->typeFlags |= EM36_WALKING;
  EmTypeStep(u);
  if (!Em36PlayerAlive()) return;
  Em36CheckWake(u);
  if ((u->typeFlags & EM36_AWAKE) && u->restTimer == 0) {
    uint8_t sub = 0;
    if (u->targetYawAbs > kBehind) sub = EM36_TURN_AROUND;
    // Beyond 3000 units this overrides the turn chosen above. A target behind at 2000 units gives
    // a turn, one at 4000 a chase, whose own checks can still turn the unit around.
    if (u->playerDist2 > 9.0e6f) sub = EM36_CHASE;
    if (sub) return To(u, sub);
  }
  if (Em36RegrowCheck(u)) return;
  Em36Growl(u);
}

void Em36Chase(Em36* u) { Walk(u, false); }
void Em36Dash(Em36* u) { Walk(u, true); }

void Em36TurnAround(Em36* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 42, 43, 3, kPlay1);
    u->turnTarget = MathWrapAngle(u->rotation.y + kPi);
  }
  // The correction is measured from the yaw at which the half turn should end, not from the
  // current facing. Adding it to both values bends the whole turn towards a moving target.
  const float step = MathYawStepTo(&u->position, &u->targetPoint, u->turnTarget, kTurnStep);
  u->turnTarget = MathWrapAngle(u->turnTarget + step);
  u->rotation.y = MathWrapAngle(u->rotation.y + step);
  const uint16_t s = EmTypeStep(u);
  if (Em36ChooseAttack(u)) return;
  Em36Growl(u);
  if (EmCycled(s)) Em36AfterDash(u);
}

void Em36Climb(Em36* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 143, 144, 3, kPlay1);
  u->typeFlags |= EM36_NO_REACTION | EM36_LEDGE_MASK;
  EmFlagSet(u, 3);
  const float d = MathWrapAngle(u->wallYaw - u->rotation.y);
  // The limit is 11.25 degrees per call. Em36CheckClimb admits at most 30 degrees of error, so
  // three such steps cover it.
  const float lim = 0.19634955f;
  u->rotation.y = MathWrapAngle(u->rotation.y + (d > lim ? lim : d < -lim ? -lim : d));
  const uint16_t s = EmTypeStep(u);
  if (u->routine[2] == 1) {
    bool top = EmCycled(s);
    if (!top && !(EmTypeEvents(u) & EM36_EV_LEDGE)) {
      // The floor is probed at the new x and z but from the previous height. A floor above the
      // unit means it has passed the edge, so it is lifted onto it and the climb ends early.
      const Vec4 probe{u->position.x, u->prevPosition.y, u->position.z, 1.0f};
      const float y = EmTypeFloorAt(probe);
      if (y > u->position.y) u->position.y = y, top = true;
    }
    if (top) {
      EmTypePlay(u, 145, EM_NO_KEYS, 3, kPlay1);
      // Step 2 keeps the floor test from running again; the state then waits for the final motion
      // to end.
      u->routine[2] = 2;
    }
    return;
  }
  if (!EmCycled(s)) return;
  if (!Em36PlayerAlive()) return To(u, EM36_IDLE);
  To(u, u->targetYawAbs > kBehind ? EM36_TURN_AROUND : EM36_CHASE);
}

void Em36Vault(Em36* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 50, 51, 3, kPlay1);
    // From here sidePoint is no longer a world point but the sideways offset still to be covered.
    u->sidePoint = Vec4{u->sidePoint.x - u->position.x, 0.0f, u->sidePoint.z - u->position.z, 0.0f};
  }
  u->typeFlags |= EM36_NO_REACTION;
  EmFlagSet(u, 3);
  // Each call covers a fifth of what remains: an offset of 300 moves 60, then 48, leaving 192. The
  // shift thus eases out while the vault plays.
  const Vec4 step{u->sidePoint.x * 0.2f, 0.0f, u->sidePoint.z * 0.2f, 0.0f};
  u->position.x += step.x, u->position.z += step.z;
  u->sidePoint.x -= step.x, u->sidePoint.z -= step.z;
  if (EmCycled(EmTypeStep(u))) To(u, LegDamaged(u) ? EM36_CRAWL_IDLE : EM36_STAND_UP);
}

void Em36Roar(Em36* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 48, 49, 10, kPlay1);
  u->typeFlags |= EM36_WALKING;
  if (EmTypeEvents(u) & EM36_EV_HIT) u->typeFlags |= EM36_GLOW;
  if (EmCycled(EmTypeStep(u))) To(u, Em36PlayerAlive() ? EM36_CHASE : EM36_IDLE);
}

void Em36SideStep(Em36* u) {
  if (EmEnterStep(u)) {
    if (u->routine[3] == 1) EmTypePlay(u, 88, 89, 5, Em36Mirror());
    else EmTypePlay(u, 148, 149, 5, Em36Mirror()), u->moveCounter = 20;
    Em36Voice(u, 56);
  }
  u->typeFlags |= EM36_WALKING;
  // The chase is entered without asking whether the player lives, since HuntChecks sends the unit
  // back to idle if he does not.
  if (EmCycled(EmTypeStep(u))) To(u, EM36_CHASE);
}

void Em36CrawlIdle(Em36* u) {
  if (EmEnterStep(u)) {
    if (Em36SecondSet(u) || EmTypeRand() % 10 > 4) EmTypePlay(u, 117, 118, 10, kPlay5);
    else EmTypePlay(u, 97, EM_NO_KEYS, 10, kPlay5);
  }
  u->typeFlags |= EM36_CRIPPLED | EM36_WALKING | EM36_TILT;
  const uint16_t s = EmTypeStep(u);
  Em36Growl(u);
  if (EmCycled(s)) {
    if (Em36SecondSet(u) && u->playerDist2 > 2.25e6f && Em36PlayerAlive()) return To(u, EM36_CRAWL_ADVANCE);
    // Returning to step 0 runs the entry block again, so the idle motion is drawn anew after each
    // cycle.
    u->routine[2] = 0;
    return;
  }
  if (LegTimersRun(u) && LegDamaged(u)) {
    if (!Em36PlayerAlive()) return;
    if (u->restTimer == 0 && CrawlLunge(u, true)) return;
    if (u->playerYawAbs > kAside) To(u, EM36_CRAWL_TURN);
    return;
  }
  // Reached only when no leg timer runs or no leg is damaged, so CrawlEnd is certain to change the
  // state here.
  CrawlEnd(u);
}

void Em36CrawlAdvance(Em36* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 160, 161, 10, kPlay5);
  u->typeFlags |= EM36_CRIPPLED | EM36_WALKING | EM36_TILT;
  TurnToTarget(u);
  const uint16_t s = EmTypeStep(u);
  Em36Growl(u);
  if (!EmCycled(s)) {
    // A lunge may break into the cycle, but turning, stopping and regrowing wait for its end.
    if (u->restTimer == 0) CrawlLunge(u, true);
    return;
  }
  if (u->playerYawAbs > kAside) return To(u, EM36_CRAWL_TURN);
  // The advance stops within 1000 units, while the idle crawl starts it only beyond 1500. The gap
  // keeps the two states from alternating at one distance.
  if (!Em36PlayerAlive() || u->playerDist2 < 1.0e6f) return To(u, EM36_CRAWL_IDLE);
  CrawlEnd(u);
}

void Em36CrawlTurn(Em36* u) {
  if (EmEnterStep(u)) {
    const bool left = u->playerYaw < 0.0f;
    // One motion serves both directions, mirrored for a player at positive yaw.
    EmTypePlay(u, 115, 116, 10, left ? kPlay1 : (MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED));
    u->turnTarget = MathWrapAngle(u->rotation.y + (left ? -kPi / 2.0f : kPi / 2.0f));
  }
  u->typeFlags |= EM36_CRIPPLED | EM36_WALKING | EM36_TILT;
  // Steering is limited to the part of the motion that carries the turn event.
  if (EmTypeEvents(u) & EM36_EV_TURN) {
    const float step = MathYawStepTo(&u->position, &u->targetPoint, u->turnTarget, kTurnStep);
    u->turnTarget = MathWrapAngle(u->turnTarget + step);
    u->rotation.y = MathWrapAngle(u->rotation.y + step);
  }
  const uint16_t s = EmTypeStep(u);
  Em36Growl(u);
  if (!EmCycled(s)) {
    if (u->restTimer == 0 && Seen(u) && u->playerYawAbs < kAside) {
      const Vec4 aim = AimPoint(u, Player(), 10.0f, false);
      // This range is 4000 units for both sets, and no rest time is set, unlike in CrawlLunge.
      if (EmFlatDist2(u->position, aim) < 1.6e7f) To(u, Em36SecondSet(u) ? EM36_CRAWL_STRIKE : EM36_CRAWL_LUNGE);
    }
    return;
  }
  if (!LegTimersRun(u)) return To(u, EM36_REGROW_LEGS);
  To(u, u->playerYawAbs > kAside ? EM36_CRAWL_TURN : EM36_CRAWL_IDLE);
}

void Em36StandUp(Em36* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 105, 106, 5, kPlay1);
  u->typeFlags |= EM36_NO_REACTION;
  // The crippled flag follows the motion's event on each call. It is cleared once more at the end,
  // as the last step may have carried the event and Em36AvoidAlert ignores crippled units.
  if (EmTypeEvents(u) & EM36_EV_STAND) u->typeFlags |= EM36_CRIPPLED;
  else u->typeFlags &= ~EM36_CRIPPLED;
  if (!EmCycled(EmTypeStep(u))) return;
  u->typeFlags &= ~EM36_CRIPPLED;
  Em36AfterDash(u);
}
