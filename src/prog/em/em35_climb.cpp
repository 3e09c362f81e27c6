// Type 0x35's climbing form (variant 1): the move sub-states 15 to 34 on the lattice and the floor lines,
// its strikes, the entrance, the retreat to a lair point and the settle there.
#include <cmath>

#include "prog/em/em35.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = kMathPi;
constexpr uint16_t kPlay0 = 0;
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
constexpr uint16_t kMirror1 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED;
enum : int { kRankMissed = 11 };

// The parts are struck one by one; the wide lists are added to the narrow ones, not used in their
// place.
constexpr int kClaws[4] = {8, 9, 10, 31}, kWideClaws[5] = {43, 44, 45, 46, 47};
constexpr int kBacks[4] = {14, 15, 16, 34}, kWideBacks[5] = {37, 38, 39, 40, 41};

EnemyBase* Player() { return EmTypePlayer(); }
bool Within(const Em35* u, float d) { return EmWithin(u->playerDist2, d); }
// Without a player the gap is huge, so the callers' tests for less than 500 fail and no close
// attack is picked.
float HeightGap(const Em35* u) {
  const EnemyBase* p = Player();
  return p ? std::fabs(u->position.y - p->position.y) : 1.0e9f;
}
// True while the motion holds its strike event up and nothing has been hit yet, so one attack
// lands at most once.
bool Striking(const Em35* u) { return (EmTypeEvents(u) & EM35_EV0) && !u->strikeLanded; }

template <size_t N>
void Strikes(Em35* u, int type, const int (&parts)[N]) {
  for (int p : parts) Em35Strike(u, type, p);
}
void Claws(Em35* u, bool wide) {
  if (!Striking(u)) return;
  Strikes(u, 8, kClaws);
  if (wide) Strikes(u, 8, kWideClaws);
}
void Backs(Em35* u, bool wide) {
  if (!Striking(u)) return;
  Strikes(u, 9, kBacks);
  if (wide) Strikes(u, 9, kWideBacks);
}

void Look(Em35* u) { u->typeFlags |= EM35_ACT_LOOK; }

// An attack's end: landed, the move after a strike; else the miss reported (when `report`) and decide.
void EndAttack(Em35* u, bool report) {
  // This reads what Em35Strike left behind, so an attack must clear strikeLanded when it starts; a
  // stale 1 would shut its strikes and pass here for a hit.
  if (u->strikeLanded) return Em35ClimbAfterStrike(u);
  if (report) GameRankEvent(kRankMissed);
  Em35ClimbDecide(u);
}

// A plain move: the motion at step 0, decide at its end.
void Plain(Em35* u, uint32_t motion, uint32_t keys, uint32_t blend, uint32_t flags) {
  if (EmEnterStep(u)) EmTypePlay(u, motion, keys, blend, flags);
  Look(u);
  if (EmCycled(EmTypeStep(u))) Em35ClimbDecide(u);
}

// The state's argument picks the side: nonzero plays the motion mirrored. SlideAlong also takes
// its direction from it.
uint32_t ByArgument(const Em35* u) { return u->routine[3] ? kMirror1 : kPlay1; }

void ClingIdle(Em35* u) {
  if (EmEnterStep(u)) EmTypePlay(u, Em35Coin() ? 72 : 71, EM_NO_KEYS, 10, kPlay5);
  Look(u);
  if (!EmCycled(EmTypeStep(u))) return;
  // The way down is rolled before the way up. With the player beyond 5000 and both ways open, that
  // gives 1/4 down, 3/4 * 1/4 = 3/16 up, and 9/16 go on to the general decision.
  if (EmTypeRand() % 4 == 0 && !Within(u, 5000.0f) && Em35CanGoDown(u)) return EmSetMoveState(u, EM35_DROP_DOWN);
  if (EmTypeRand() % 4 == 0 && !Within(u, 5000.0f) && Em35CanGoUp(u)) return EmSetMoveState(u, EM35_CLIMB_UP);
  Em35ClimbDecide(u);
}

void LeapAcross(Em35* u) {
  if (EmEnterStep(u)) {
    // The clawing leap needs the player within 30 degrees, 7000 units and 500 of height, a won
    // coin and a rank of 2 or more. routine[3] then records which leap is running, and so whether
    // Claws or Backs tests the hits below.
    if (u->relYawAbs < kPi / 6.0f && Within(u, 7000.0f) && HeightGap(u) < 500.0f && Em35Coin() &&
        g_SystemWork->game.rank > 1) {
      u->routine[3] = 1;
      EmTypePlay(u, 111, 112, 3, u->relYaw < 0.0f ? kMirror1 : kPlay1);
    } else {
      u->routine[3] = 0;
      EmTypePlay(u, 77, 78, 3, kPlay1);
    }
    u->strikeLanded = u->promptTaken = 0;
  }
  Look(u);
  // The step's result is kept until the strikes have been tested, so a hit on the motion's last
  // frame still counts when EndAttack reads strikeLanded.
  const uint16_t s = EmTypeStep(u);
  if (u->routine[3]) Claws(u, false);
  else Backs(u, false);
  if ((EmTypeEvents(u) & EM35_EV2) && u->relYawAbs < kPi / 2.0f && Within(u, 5000.0f))
    Em35Prompt(u, 19, Em35DodgeReach, 1, 3);
  if (EmCycled(s)) EndAttack(u, false);
}

void LeapUp(Em35* u) { Plain(u, 123, 124, 3, kPlay1); }
void LeapDown(Em35* u) { Plain(u, 125, 126, 3, kPlay1); }
void LeapAcrossTwo(Em35* u) { Plain(u, 127, 128, 3, kPlay1); }

void LeapBack(Em35* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 79, 80, 3, kPlay1);
  Look(u);
  if (!EmCycled(EmTypeStep(u))) return;
  const float e = u->relYawAbs;
  // The tests run from nearest to farthest. At distance 2500 a yaw of 0.2 is under 15 degrees and
  // gives the spin; a yaw of 0.5 gives the pounce on a won coin and otherwise the wide sweep,
  // whose limit of 0.9076 is 52 degrees.
  if (Within(u, 5500.0f) && HeightGap(u) < 500.0f) {
    if (Within(u, 1500.0f)) return EmSetMoveState(u, EM35_CLAW_NEAR);
    if (Within(u, 3000.0f) && e < kPi / 12.0f) return EmSetMoveState(u, EM35_SPIN_STRIKE);
    if (Within(u, 3000.0f) && Em35Coin()) return EmSetMoveState(u, EM35_POUNCE);
    if (e < 0.90757126f) return EmSetMoveState(u, EM35_WIDE_SWEEP);
  }
  // The argument 1 is handed on, so leaps follow one another for as long as the way behind is open
  // and no attack above was chosen.
  if (u->routine[3] && Em35CanCrossBehind(u)) return EmSetRoutine(u, EM_ROUTINE_NORMAL, EM35_LEAP_BACK, 0, 1);
  if (Em35Coin() && Em35CanGoDown(u)) return EmSetMoveState(u, EM35_DROP_DOWN);
  if (!Em35Coin()) return EmSetMoveState(u, EM35_CLING_IDLE);
  if (Em35CanGoUp(u)) return EmSetMoveState(u, EM35_CLIMB_UP);
  EmSetMoveState(u, EM35_CLING_IDLE);
}

void TurnAround(Em35* u) { Plain(u, 89, 90, 10, kPlay1); }
void ShuffleShort(Em35* u) { Plain(u, 81, 82, 10, ByArgument(u)); }
void ShuffleLong(Em35* u) { Plain(u, 83, 84, 10, ByArgument(u)); }

void SlideAlong(Em35* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 95, 96, 10, ByArgument(u));
    // The distance comes back squared, hence the root. Taking off 1500 stops the slide short of
    // the end; the offset lies along the unit's own x axis, negated for the mirrored side, and is
    // then turned into world space.
    float s = std::sqrt(Em35EndDistance(u->beam, u->position, u->rotation.y, u->routine[3])) - 1500.0f;
    if (u->routine[3]) s = -s;
    const Vec4 dir{s, 0.0f, 0.0f, 0.0f};
    MtxApplyVector(&u->world, &dir, &u->dropVelocity);
  }
  Look(u);
  // dropVelocity holds the way still to go, not a speed. Each frame covers a tenth of it: 1000
  // units left give steps of 100, 90, 81, and about nine tenths are done after 22 frames.
  u->position.x += 0.1f * u->dropVelocity.x, u->position.y += 0.1f * u->dropVelocity.y;
  u->position.z += 0.1f * u->dropVelocity.z;
  u->dropVelocity.x *= 0.9f, u->dropVelocity.y *= 0.9f, u->dropVelocity.z *= 0.9f;
  if (EmCycled(EmTypeStep(u))) Em35ClimbDecide(u);
}

void ClimbUp(Em35* u) { Plain(u, 85, 86, 10, kPlay1); }

void DropDown(Em35* u) {
  if (EmEnterStep(u)) {
    // A player behind gets motion 97 and one in front 87, or 113 when he is also within 3000 and
    // 60 degrees and the rank is at least 2. The key number is the motion's number plus one.
    uint32_t m = 97;
    if (u->relYawAbs < kPi / 2.0f)
      m = (Within(u, 3000.0f) && u->relYawAbs < kPi / 3.0f && g_SystemWork->game.rank >= 2) ? 113 : 87;
    EmTypePlay(u, m, m + 1, 10, kPlay1);
    u->strikeLanded = u->promptTaken = 0;
  }
  Look(u);
  const uint16_t s = EmTypeStep(u);
  Claws(u, true);
  if ((EmTypeEvents(u) & EM35_EV2) && Within(u, 3000.0f)) Em35Prompt(u, 19, Em35DodgeReach, 1, 3);
  if (EmCycled(s)) EndAttack(u, false);
}

// Starts an attack on the player's side and notes that side in routine[3], which the caller reads
// on later frames to choose the striking limbs. In ClawNear a yaw of -0.5 plays 101 mirrored,
// stores 1 and strikes with Backs.
void SideStart(Em35* u, uint32_t front, uint32_t back, bool frontWhen) {
  const uint32_t m = frontWhen ? front : back;
  const bool left = u->relYaw < 0.0f;
  u->routine[3] = left ? 1 : 0;
  EmTypePlay(u, m, m + 1, 3, left ? kMirror1 : kPlay1);
  u->strikeLanded = 0;
}

void ClawNear(Em35* u) {
  if (EmEnterStep(u)) SideStart(u, 101, 99, u->relYawAbs < kPi / 2.0f);
  Look(u);
  const uint16_t s = EmTypeStep(u);
  if (u->routine[3]) Backs(u, false);
  else Claws(u, false);
  if (EmCycled(s)) EndAttack(u, true);
}

void Pounce(Em35* u) {
  if (EmEnterStep(u)) {
    // The test is the reverse of ClawNear's: 133 is for a player behind, 103 for one in front.
    SideStart(u, 133, 103, u->relYawAbs > kPi / 2.0f);
    Em35Effect(u, 6);
  }
  Look(u);
  const uint16_t s = EmTypeStep(u);
  if (u->routine[3]) Backs(u, true);
  else Claws(u, true);
  if (EmCycled(s)) EndAttack(u, true);
}

void SpinStrike(Em35* u) {
  if (EmEnterStep(u)) {
    const bool left = u->relYaw < 0.0f;
    // The side is stored the other way round from SideStart: 0 is the player on the negative yaw
    // side, unmirrored, with the claws striking.
    u->routine[3] = left ? 0 : 1;
    EmTypePlay(u, 109, 110, 3, left ? kPlay1 : kMirror1);
    Em35Effect(u, 6);
    u->strikeLanded = 0;
  }
  Look(u);
  const uint16_t s = EmTypeStep(u);
  if (Striking(u)) {
    if (u->routine[3] == 0) {
      Strikes(u, 10, kClaws);
      Strikes(u, 10, kWideClaws);
    } else {
      Strikes(u, 11, kBacks);
      Strikes(u, 11, kWideBacks);
    }
  }
  if (EmCycled(s)) EndAttack(u, true);
}

// The aim is worked out once on entry and kept in sweepAim; this state does not call Look, and the
// unit's own yaw is left alone.
void WideSweep(Em35* u) {
  if (EmEnterStep(u)) {
    u->sweepAim = 0.0f, u->layerBlend = 10, u->layerFrame = 0, u->strikeLanded = 0;
    const EnemyBase* p = Player();
    // The yaw is measured from a point offset from the unit's root, so a near player gives a
    // different angle than relYaw would.
    const Vec4 at = EmFramePoint(u, -87.72f, 0.0f, 678.9f);
    float m = p ? MathYawStepTo(&at, &p->position, u->rotation.y, kPi) : 0.0f;
    if (m > 0.0f) m *= 1.3f;
    m = m < -kPi / 4.0f ? -kPi / 4.0f : m > kPi / 4.0f ? kPi / 4.0f : m;
    // The limit of 45 degrees times this factor is 255, with the sign turned. A yaw of 0.3 grows
    // to 0.39 and gives about -126.6, while -0.3 is not enlarged and gives about 97.4. The clamp
    // below catches rounding.
    m *= -324.6761f;
    u->sweepAim = m < -255.0f ? -255.0f : m > 255.0f ? 255.0f : m;
    EmTypePlay(u, 105, 106, u->layerBlend, kPlay1);
  }
  if (u->layerBlend > 0) --u->layerBlend;
  ++u->layerFrame;
  const uint16_t s = EmTypeStep(u);
  if (Striking(u)) {
    Strikes(u, 12, kClaws);
    Strikes(u, 12, kWideClaws);
  }
  if (EmCycled(s)) EndAttack(u, true);
}

// Runs on its own steps in routine[2]: place and play, wait for the end, hold for the timer, play
// the second motion, then hand over to Em35ClimbDecide. The held flag is raised on each call and
// dropped just before that decision.
void Entrance(Em35* u) {
  u->typeFlags |= EM35_ACT_HELD;
  switch (u->routine[2]) {
    case 0:
      if (g_SystemWork->game.currentRoom == EM35_ROOM) {
        u->rotation = Vec4{0.0f, kPi, 0.0f, 0.0f};
        u->position = Vec4{36500.0f, -8000.0f, -57970.0f, 1.0f};
        // The matrix must be rebuilt from the new place first, because EmFramePoint offsets from
        // the unit's frame. prevPosition gets the same point, so the jump does not count as
        // movement.
        u->CalcMatrix();
        u->position = u->prevPosition = EmFramePoint(u, 267.97f, 0.0f, -96.05f);
      }
      EmTypePlay(u, 135, EM_NO_KEYS, 0, kPlay1);
      u->routine[2] = 1;
      return;
    case 1:
      if (!EmCycled(EmTypeStep(u))) return;
      u->timerA = 90;
      u->routine[2] = 2;
      return;
    case 2:
      EmTypeStep(u);
      if (!EmTimerRun(u->timerA)) return;
      EmTypePlay(u, 136, EM_NO_KEYS, 0, kPlay1);
      u->routine[2] = 3;
      return;
    default:
      if (!EmCycled(EmTypeStep(u))) return;
      u->typeFlags &= ~EM35_ACT_HELD;
      u->flags |= UNIT_CHAIN_RESEAT;
      EmEffectSpawn(u, -1, nullptr, nullptr, EM35_BANK, 4, 1, u->effectGroup, u);
      Em35ClimbDecide(u);
      return;
  }
}

void RetreatEffects(Em35* u) {
  // Counted up before the tests, so the first effect comes on the third frame; on each sixth frame
  // both are spawned.
  ++u->counterB;
  if (u->counterB % 3 == 0) Em35Effect(u, 12);
  if (u->counterB % 6 == 0) Em35Effect(u, 13);
}

void Retreat(Em35* u) {
  if (EmEnterStep(u)) {
    // The argument is the frame the motion starts on: RetreatTurn passes 34 and ClimbFlinch passes
    // 10.
    EmTypePlay(u, 73, 74, 10, kPlay5, u->routine[3]);
    u->counterB = 0;
    u->timerC = static_cast<int32_t>(EmTypeRand() % 30);
    // The damage states switch background collision on, so the retreat has to clear it again each
    // time it is entered.
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  }
  u->typeFlags |= EM35_ACT_LOOK | EM35_ACT_GUARD;
  RetreatEffects(u);
  if (u->timerC > 0) --u->timerC;
  if (u->timerC == 0) {
    u->timerC = static_cast<int32_t>(EmTypeRand() % 30 + 60);
    const Vec4 at = Em35PartPos(u, 0);
    EmTypeSound(u, 64, &at);
  }
  int goal;
  // Above the floor level of -6000 the goal is one of two fixed points, split at x 35000; below
  // it, the nearest floor lair.
  if (u->position.y < -6000.0f) goal = Em35NearestFloorLair(u->position);
  else goal = u->position.x < 35000.0f ? 3 : 4;
  Vec4 route = Em35LairPoints[goal];
  RouteAgent agent{u->position, u->body.flags, u->id, &u->route};
  RouteNextPoint(agent, &Em35LairPoints[goal], &route, 0, nullptr);
  // The turn is at most 15 degrees a frame towards the next route point, and the walk itself comes
  // from the motion's root.
  u->rotation.y = MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &route, u->rotation.y, kPi / 12.0f));
  EmTypeStep(u);
  // Height is left out of the arrival test. The goal's index goes along as the argument, and
  // Settle uses it to find the same point.
  if (EmFlatDist2(u->position, Em35LairPoints[goal]) < 1000.0f * 1000.0f)
    EmSetRoutine(u, EM_ROUTINE_NORMAL, EM35_SETTLE, 0, static_cast<uint8_t>(goal));
}

void RetreatTurn(Em35* u) {
  if (EmEnterStep(u)) {
    EmTypePlay(u, 131, 132, 10, kPlay1, u->routine[3]);
    u->counterB = 0;
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  }
  u->typeFlags |= EM35_ACT_LOOK | EM35_ACT_GUARD;
  RetreatEffects(u);
  if (EmCycled(EmTypeStep(u))) EmSetRoutine(u, EM_ROUTINE_NORMAL, EM35_RETREAT, 0, 34);
}

void Settle(Em35* u) {
  if (EmEnterStep(u)) {
    const bool floor = u->position.y < -6000.0f;
    EmTypePlay(u, floor ? 129 : 75, floor ? 130 : 76, 5, kPlay0);
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    // The final yaw is whichever of 0 and 180 degrees is nearer: 1.0 goes to 0, 2.0 goes to pi.
    u->turnGoal = std::fabs(u->rotation.y) > kPi / 2.0f ? kPi : 0.0f;
    // An argument beyond the table falls back to lair 0, which keeps the lookup in bounds.
    const uint8_t lair = u->routine[3] < EM35_LAIRS ? u->routine[3] : 0;
    const Vec4 to = EmYawFramePoint(Em35LairPoints[lair], u->turnGoal, 0.0f, 0.0f, -73.81f);
    u->dropVelocity = Vec4{to.x - u->position.x, to.y - u->position.y, to.z - u->position.z, 0.0f};
    u->hitDamage = 0;
  }
  Look(u);
  if (!(EmTypeEvents(u) & EM35_EV2)) u->typeFlags |= EM35_ACT_GUARD;
  u->rotation.y = MathWrapAngle(u->rotation.y + MathAngleStep(u->rotation.y, u->turnGoal, kPi / 16.0f));
  // Each frame covers a twentieth of what is left, so about 5 percent remains after 60 frames. The
  // rest is added in one go when the motion ends, so the unit stops exactly on the lair point
  // whatever the motion's length.
  const Vec4 step{0.05f * u->dropVelocity.x, 0.05f * u->dropVelocity.y, 0.05f * u->dropVelocity.z, 0.0f};
  u->position.x += step.x, u->position.y += step.y, u->position.z += step.z;
  u->dropVelocity.x -= step.x, u->dropVelocity.y -= step.y, u->dropVelocity.z -= step.z;
  if (!EmCycled(EmTypeStep(u))) return;
  u->rotation.y = u->turnGoal;
  u->position.x += u->dropVelocity.x, u->position.y += u->dropVelocity.y, u->position.z += u->dropVelocity.z;
  u->dropVelocity = Vec4{};
  Em35ClimbDecide(u);
}

}  // namespace

// The table must keep the order of the sub-state constants, as sub-state 15 is entry 0. Anything
// outside the climbing range is turned away before the index is formed.
void Em35ClimbState(Em35* u) {
  static void (*const kClimb[EM35_MOVE_STATES - EM35_CLING_IDLE])(Em35*) = {
      ClingIdle, LeapAcross, LeapUp,  LeapDown,  LeapAcrossTwo, LeapBack,  TurnAround,  ShuffleShort,
      ShuffleLong, SlideAlong, ClimbUp, DropDown, ClawNear,      Pounce,    SpinStrike,  WideSweep,
      Entrance,  Retreat,    RetreatTurn, Settle,
  };
  const uint8_t sub = u->routine[1];
  if (sub < EM35_CLING_IDLE || sub >= EM35_MOVE_STATES) return;
  kClimb[sub - EM35_CLING_IDLE](u);
}
