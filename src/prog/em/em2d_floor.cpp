/*
 * Runs the creature's move states on the floor and in free float: waiting, approaching, turning,
 * attacking, recovering, gliding and diving. A state sets its values on entry, then every frame
 * moves the body, steps the motion and reads the motion's event bits, and picks the next state
 * when the motion ends or a rule applies. On the floor the flow returns to Em2dWait or
 * Em2dChooseApproach, in the air to Em2dFloatChoose. attackPause holds back new attacks, damageSum
 * is shared with the damage intake, and stateValue and stateTimer mean something different in each
 * state, so each entry must set those it uses.
 */
#include "prog/em/em2d_floor.h"

#include <cmath>

#include "prog/em/em2d.h"
#include "prog/em/em2d_grab.h"
#include "prog/em/em2d_senses.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = kMathPi;
enum : uint16_t {
  kPlay0 = 0, kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay4 = MOT_PLAY_LOOP, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP,
  kPlay65 = kPlay1 | MOT_PLAY_MIRRORED, kPlay64 = MOT_PLAY_MIRRORED,
};
// Bits of the playing motion's key table. Their sense depends on the state: the active bit opens
// the claw's hit, fires the spit, lets the leap look for its wall, or ends the rearing up.
enum : uint8_t { kEventActive = 0x1, kEventContact = 0x2, kEventRelease = 0x4, kEventRear = 0x8, kEventTurn = 0x10 };
enum : int { kMissEvent = 11, kSpitSound = 22, kSwoopSound = 35, kLandSound = 4 };
// 60 and 110 degrees.
constexpr float kSideMin = kPi / 3.0f, kSideMax = 1.9198623f;

// None of these bits is carried over by the step, so every float state has to raise them again
// each frame.
constexpr uint32_t kFloatBits = EM2D_FLOATING | EM2D_AIRBORNE | EM2D_MAY_CALL;

bool Entered(Em2d* u) { return EmEnterStep(u); }
bool Ended(uint16_t status) { return EmEnded(status); }

// What a float state sets every frame (and the state bit 3).
void FloatBits(Em2d* u, uint32_t bits = kFloatBits) {
  u->typeFlags |= bits;
  EmFlagSet(u, 3);
}

float Rank() { return g_SystemWork->game.rank; }

float AbovePlayer(const Em2d* u) {
  // Without a player the difference is 0, which reads as level with him.
  const EnemyBase* p = Em2dPlayer();
  return p ? u->position.y - p->position.y : 0.0f;
}
float AboveFloor(const Em2d* u) { return u->position.y - Em2dFloorBelow(u->position); }
float CeilingAbove(const Em2d* u) { return Em2dCeilingHeight(u) - u->position.y; }

// The aim count of the wait and the approach: above 5 frames a draw of 0 in 4 leaps to the wall.
bool AimLeap(Em2d* u) {
  if (!Em2dPlayerAimsAtMe(u)) {
    u->aimedCount = 0;
    return false;
  }
  // The first draw comes on the sixth aimed frame in a row. The count is raised before the test,
  // and no draw is made until it passes 5.
  if (++u->aimedCount > 5 && Em2dDraw4() == 0) {
    Em2dState(u, EM2D_LEAP_TO_WALL);
    return true;
  }
  return false;
}

// The end of an attack: a miss raises rank event 11.
void Missed(Em2d* u) {
  // Works only for attacks that cleared hitDone on entry; otherwise an older hit would hide the
  // miss.
  if (!u->hitDone) GameRankEvent(kMissEvent);
}

// The motion's root step of this frame scaled and turned about the vertical, then applied.
void GlideRoot(Em2d* u) {
  Vec4 step, turn;
  MotBlendSample(u, &u->motion, 0, &step, &turn);
  const float c = std::cos(u->glideTurn), s = std::sin(u->glideTurn), k = u->stateValue;
  // A forward step of 10 with a turn of pi/2 and a factor of 1.5 becomes 15 along x and 0 along z.
  // The height is scaled but not turned.
  const Vec4 scaled{(step.x * c + step.z * s) * k, step.y * k, (step.z * c - step.x * s) * k, 1.0f};
  MotApplyRootDelta(u, &scaled, &turn);
}

// Runs linearly from a to b as the random number goes from 0 to 1.
float RandIn(float a, float b) { return a + (b - a) * MathRandF(); }

// The glides 29 to 33: motion, speed factor and yaw offset at the start; every frame the scaled root
// step, the turn toward the goal, the floor; at the end the chooser.
void Glide(Em2d* u, bool doors = false, bool underCeiling = false) {
  FloatBits(u);
  // The motion is stepped first, so that GlideRoot samples the root movement of this frame.
  const uint16_t status = EmTypeStep(u);
  GlideRoot(u);
  EmTypeTurnTo(u, u->goal, kPi / 32.0f);
  // Comes after the movement, which may have carried the body below the floor.
  Em2dRaiseToFloor(u);
  if (underCeiling) {
    const float ceiling = Em2dCeilingHeight(u);
    // Keeps 2500 units free overhead. Em2dRise is chosen only with more than 4000, so it has at
    // least 1500 to climb.
    if (u->position.y > ceiling - 2500.0f) u->position.y = ceiling - 2500.0f;
  }
  if (doors) Em2dBashDoors(u);
  if (Ended(status)) Em2dFloatChoose(u);
}

void GlideEnter(Em2d* u, uint32_t motion, uint32_t flags, float speed, float turn, int start = 0) {
  // A glide moves by its root step alone, so leftover velocity is dropped and cannot push the next
  // Em2dFloat. Call this on entry, before Glide reads stateValue and glideTurn.
  u->velocity = Vec4{};
  Em2dPlay(u, motion, EM_NO_KEYS, 5, flags, start);
  u->stateValue = speed;
  u->glideTurn = turn;
}

}  // namespace

// ---- Shared pieces ---------------------------------------------------------------------------------------

void Em2dSettle(Em2d* u) {
  const Vec4 before = u->position;
  u->position.x += u->velocity.x, u->position.y += u->velocity.y, u->position.z += u->velocity.z;
  u->velocity.y -= 20.0f;
  // The probe starts from the place before the move; from below the floor it could miss it. At
  // rest the body falls 20 units every second frame and is put back at once.
  const float floor = Em2dFloorBelow(before);
  if (floor > u->position.y) {
    u->position.y = floor;
    u->velocity.y = 0.0f;
  }
}

// With twice, the velocity is added two times a frame but gravity once: from -100 the body drops
// 100 and then 120. The floor is probed between the two additions, or from the starting place with
// underPrevious. The velocity is not cleared on landing.
Em2dFallResult Em2dFall(Em2d* u, bool twice, bool underPrevious) {
  const Vec4 before = u->position;
  u->position.x += u->velocity.x, u->position.y += u->velocity.y, u->position.z += u->velocity.z;
  u->velocity.y -= 20.0f;
  const float floor = Em2dFloorBelow(underPrevious ? before : u->position);
  if (twice) u->position.x += u->velocity.x, u->position.y += u->velocity.y, u->position.z += u->velocity.z;
  // Exactly at floor height still counts as falling.
  if (floor <= u->position.y) return EM2D_FALLING;
  u->position.y = floor;
  // A floor height this low stands for no floor at all, and the position has been set to it by
  // then.
  return floor <= -99000.0f ? EM2D_NO_FLOOR : EM2D_LANDED;
}

void Em2dNoFloor(Em2d* u) {
  // Raised before the state change, so it is already set when Em2dDissolve reaches its item drop.
  u->flags |= EM_OBJ_NO_DROP;
  Em2dTo(u, EM_ROUTINE_DYING, EM2D_DISSOLVE);
}

// On no floor the unit is already in its death when this returns, so callers must change state
// only on EM2D_LANDED.
Em2dFallResult Em2dFallStep(Em2d* u, bool twice, bool underPrevious) {
  const Em2dFallResult r = Em2dFall(u, twice, underPrevious);
  if (r == EM2D_NO_FLOOR) Em2dNoFloor(u);
  return r;
}

// Beyond 120 degrees it turns on the spot first, else it walks and turns on the way.
void Em2dChooseApproach(Em2d* u) { Em2dState(u, u->goalYawAbs > 2.0f * kPi / 3.0f ? EM2D_TURN_AROUND : EM2D_APPROACH); }

// The pause shrinks as the rank grows: a rank of 5 gives 60 frames and 10 or more gives none, so
// Em2dWait may attack again at once.
int32_t Em2dPauseA() {
  const float r = Rank();
  return r >= 10 ? 0 : r >= 7 ? 30 : r >= 4 ? 60 : r >= 2 ? 75 : 100;
}
// Differs from Em2dPauseA only from rank 7 up, with 45 and 30 in place of 30 and 0.
int32_t Em2dPauseB() {
  const float r = Rank();
  return r >= 10 ? 30 : r >= 7 ? 45 : r >= 4 ? 60 : r >= 2 ? 75 : 100;
}

// Used at the start of an attack. Half of the time the sum already stands at the 200 that several
// reactions wait for, so the first hit can break the attack.
int32_t Em2dRandDamageSum() { return Em2dRandBit() ? 200 : 0; }

bool Em2dMirrored(const Em2d* u) { return (u->motion.playFlags & MOT_PLAY_MIRRORED) != 0; }

int Em2dArmAttack(Em2d* u, int record) {
  if (!(EmTypeEvents(u) & kEventActive)) return 0;
  // A mirrored motion strikes with the other arm: parts 11 to 13 instead of 7 to 9. The results of
  // all three are joined, so one touch is enough.
  const int first = Em2dMirrored(u) ? 11 : 7;
  int hit = 0;
  for (int j = first; j < first + 3; ++j) hit |= Em2dAttackHit(u, record, j);
  return hit;
}

float Em2dMatrixYaw(const Em2d* u) {
  // The body's forward axis laid on the floor plane: +z gives 0 and +x gives pi/2.
  const Vec4 ahead = Em2dBodyVector(u, 0.0f, 0.0f, 1.0f);
  return std::atan2(ahead.x, ahead.z);
}

void Em2dRaiseToFloor(Em2d* u) {
  const float floor = Em2dFloorBelow(u->position);
  // Only lifts; a body above the floor is left where it is.
  if (u->position.y < floor) u->position.y = floor;
}

void Em2dTurnToPlayer(Em2d* u, float max) {
  if (const EnemyBase* p = Em2dPlayer()) EmTypeTurnTo(u, p->position, max);
}

// ---- Floor states ----------------------------------------------------------------------------------------

void Em2dWait(Em2d* u) {
  u->typeFlags |= EM2D_VISIBLE;
  if (Entered(u)) {
    // The argument picks the waiting motion.
    if (u->routine[3]) Em2dPlay(u, 69, EM_NO_KEYS, 10, kPlay5);
    else Em2dPlay(u, 14, 15, 10, kPlay5);
    u->velocity = Vec4{};
  }
  Em2dSettle(u);
  EmTypeStep(u);
  if (Em2dPlayerHp() > 0) {
    Em2dCheckAlert(u);
    // Surfaces are tried before the walk, and the calls stop at the first that succeeds, which has
    // then set the state itself.
    if ((u->typeFlags & EM2D_ALERTED) && !(u->typeFlags & EM2D_RETURNING) && u->attackPause == 0) {
      if (Em2dTryCeilingJumpSide(u) || Em2dTryRearUp(u) || Em2dFindWallJump(u)) return;
      return Em2dChooseApproach(u);
    }
    // Reached while the attack pause runs or the creature is returning, so aiming at it can still
    // drive it off to a wall.
    if ((u->typeFlags & EM2D_ALERTED) && AimLeap(u)) return;
    if (!(u->typeFlags & EM2D_ALERTED)) u->aimedCount = 0;
  }
  Em2dCheckFall(u);
}

void Em2dApproach(Em2d* u) {
  u->typeFlags |= EM2D_VISIBLE;
  if (Entered(u)) {
    if (Em2dDraw4() == 0 || u->routine[3]) Em2dPlay(u, 19, 20, 5, kPlay5);
    else Em2dPlay(u, 17, 18, 10, kPlay5);
    // Chosen once per approach: 0 the lunge, 1 the spit, 2 the roar that leads to the finisher.
    // While the spit pause runs, 1 is ruled out.
    u->attackChoice = u->spitPause > 0 ? 0 : static_cast<int32_t>(Em2dRandBit());
    // Replaces the first choice in about one approach in three, once the player is below 700 hit
    // points.
    if (Em2dPlayerHp() < 700 && Em2dRandByte() % 3 == 0) u->attackChoice = 2;
    u->velocity = Vec4{};
  }
  Em2dSettle(u);
  EmTypeTurnTo(u, (u->typeFlags & EM2D_RETURNING) ? u->goal : u->moveTarget, kPi / 16.0f);
  EmTypeStep(u);
  Em2dBashDoors(u);
  if (Em2dTryVault(u) || Em2dTryClimbWall(u)) return;
  if (u->typeFlags & EM2D_RETURNING) {
    // On the way home no attack is considered; within 2000 units of the leash point the creature
    // waits.
    if (EmPlanarDistance(u->position, u->leashHome) < 2000.0f) Em2dState(u, EM2D_WAIT);
    return;
  }
  if (AimLeap(u)) return;
  const float d2 = u->playerDist2;
  const bool ahead = u->moveYawAbs < kPi / 4.0f, overDrop = (u->typeFlags & EM2D_OVER_DROP) != 0;
  // 2.25e6 is 1500 squared: near and in front it holds, otherwise it waits out the pause.
  if (u->attackPause > 0) return Em2dState(u, d2 < 2.25e6f && ahead ? EM2D_HOLD : EM2D_WAIT);
  const EnemyBase* player = Em2dPlayer();
  if ((u->typeFlags & EM2D_SEES_PLAYER) && player && std::fabs(u->position.y - player->position.y) < 500.0f) {
    if (d2 < 4.0e6f && ahead) {
      // At a rank below 2 about half of the swipes are given up for a 30 frame pause.
      if (Rank() < 2 && Em2dRandByte() % 10 > 4) {
        u->attackPause = 30;
        return Em2dState(u, EM2D_WAIT);
      }
      // Over a drop no swipe starts, and the tests further down still get their turn.
      if (!overDrop) return Em2dState(u, EM2D_SWIPE);
    } else if (Em2dOnScreen(u)) {
      bool skip = false;
      if (Rank() < 2) {
        if (u->chargePause > 0) skip = true;
        else if (Em2dRandByte() % 10 > 4) u->chargePause = 150;
      }
      if (!skip && u->chargePause == 0) {
        int choice = u->attackChoice;
        // This variant does not spit; its choice turns into the lunge.
        if (choice == 1 && u->variant == EM2D_VARIANT_PALE) choice = 0;
        // Between 3000 and 4000 units, for the spit and the roar. The lunge below takes 2500 to
        // 3500.
        const bool far = d2 > 9.0e6f && d2 < 1.6e7f && ahead && !overDrop;
        if (choice == 1 && far) return Em2dState(u, EM2D_SPIT);
        if (choice == 2 && far) return Em2dState(u, EM2D_ROAR);
        if (choice == 0 && d2 > 6.25e6f && d2 < 1.225e7f && ahead && !overDrop) return Em2dState(u, EM2D_LUNGE);
      }
    }
  }
  if (!(u->typeFlags & EM2D_CRAWLED_OUT) && !(u->placeFlags & EM2D_PLACE_NO_SURFACES) &&
      (g_SystemWork->game.frameCounter & 3) != (u->setNumber & 3u) &&
      Em2dProbe(u, Vec4{0, 500, 0, 1}, Vec4{0, 500, 1000, 1}, EM2D_PROBE_MASK, nullptr, nullptr) &&
      !Em2dNearDropMarker(u)) {
    u->surfaceNormal = Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    return Em2dState(u, EM2D_CRAWL);
  }
  // Within 1200 units and 60 to 110 degrees to the side, the player is too close to be turned to
  // by walking, so the creature stops and holds.
  if (player && d2 < 1.44e6f && std::fabs(u->world.m[13] - player->position.y) < 500.0f && u->moveYawAbs > kSideMin &&
      u->moveYawAbs < kSideMax) {
    u->rotation.y = Em2dMatrixYaw(u);
    return Em2dState(u, EM2D_HOLD);
  }
  ++u->idleFrames;
  if (Em2dCheckFall(u)) return;
  // One try in every ten blocked frames, at counts 9, 19, 29 and so on.
  if (u->blockedFrames % 10 == 9) Em2dTryRearUp(u);
}

void Em2dTurnAround(Em2d* u) {
  u->typeFlags |= EM2D_VISIBLE;
  if (Entered(u)) {
    Em2dPlay(u, 25, 26, 5, u->goalYaw < 0.0f ? kPlay1 : kPlay65);
    // The heading expected at the end of the half turn. The corrections go to this value and to
    // the rotation alike, so the creature ends facing its goal.
    u->stateValue = u->rotation.y + kPi;
    u->velocity = Vec4{};
  }
  Em2dSettle(u);
  if (EmTypeEvents(u) & kEventTurn) {
    // From yaw 0 with the goal at 3.0 the expected end is 3.1416: the first event frame corrects
    // by -0.0982 and the second by the remaining -0.0434.
    const float step = MathYawStepTo(&u->position, &u->goal, u->stateValue, kPi / 32.0f);
    u->stateValue = MathWrapAngle(u->stateValue + step);
    u->rotation.y = MathWrapAngle(u->rotation.y + step);
  }
  if (Ended(EmTypeStep(u))) Em2dChooseApproach(u);
  Em2dCheckFall(u);
}

void Em2dLeapToWall(Em2d* u) {
  u->typeFlags |= EM2D_VISIBLE;
  if (Entered(u)) {
    const bool right = Em2dProbe(u, Vec4{0, 500, 0, 1}, Vec4{2000, 500, 0, 1}, EM2D_PROBE_MASK, nullptr, nullptr) != 0;
    const bool left = Em2dProbe(u, Vec4{0, 500, 0, 1}, Vec4{-2000, 500, 0, 1}, EM2D_PROBE_MASK, nullptr, nullptr) != 0;
    bool bit = Em2dRandBit();
    if (right) bit = false;
    // A wall on the left always gives the mirrored leap, even with one on the right too. A wall on
    // the right alone gives the plain leap, and with neither the random bit decides.
    Em2dPlay(u, 21, 22, 5, !left && !bit ? kPlay1 : kPlay65);
  }
  switch (u->routine[2]) {
    case 1: {
      const uint16_t status = EmTypeStep(u);
      if ((EmTypeEvents(u) & kEventActive) && !(u->placeFlags & EM2D_PLACE_NO_SURFACES)) {
        const FrameObject* j0 = ModelGetPart(u, 0);
        const Vec4 from = j0 ? j0->jointWorld : u->position;
        // Looks 800 units to the side the leap goes to, from part 0, which the motion carries away
        // from the unit's position.
        const Vec4 to = EmYawFramePoint(from, u->rotation.y, Em2dMirrored(u) ? -800.0f : 800.0f, 0.0f, 0.0f);
        Vec4 hit, normal;
        if (HitCheckLine(&HitSysSat, &from, &to, &hit, &normal, 0, EM2D_PROBE_MASK) && !Em2dNearDropMarker(u)) {
          u->position = Vec4{hit.x, hit.y, hit.z, 1.0f};
          u->surfaceNormal = Vec4{normal.x, normal.y, normal.z, 0.0f};
          // The surface motion starts in the next frame, from the new place and normal.
          u->routine[2] = 2;
          return;
        }
      }
      // No wall came within reach, or surfaces are forbidden here: the leap ends as a plain
      // sidestep.
      if (Ended(status)) Em2dChooseApproach(u);
      return;
    }
    case 2:
      Em2dPlay(u, 78, EM_NO_KEYS, 5, kPlay1);
      EmTypeSound(u, kLandSound);
      u->routine[2] = 3;
      [[fallthrough]];
    default:
      u->typeFlags |= EM2D_ON_SURFACE;
      EmFlagSet(u, 3);
      Em2dSnapToSurface(u);
      if (Ended(EmTypeStep(u))) Em2dState(u, EM2D_CRAWL);
      return;
  }
}

void Em2dHold(Em2d* u) {
  // With an argument, as after a swipe that hit, the creature does not raise its visible bit.
  if (!u->routine[3]) u->typeFlags |= EM2D_VISIBLE;
  if (Entered(u)) {
    Em2dPlay(u, 23, 24, 5, kPlay1);
    u->velocity = Vec4{};
  }
  Em2dSettle(u);
  if (!Ended(EmTypeStep(u))) return;
  u->attackPause = Em2dPauseA();
  Em2dState(u, EM2D_WAIT);
}

void Em2dSwipe(Em2d* u) {
  u->typeFlags |= EM2D_ATTACKING;
  if (Entered(u)) {
    // Mirrored by the side the target lies on, which also decides the arm Em2dArmAttack tests.
    Em2dPlay(u, 33, 34, 10, u->moveYaw < 0.0f ? kPlay1 : kPlay65);
    u->idleFrames = 0;
    u->velocity = Vec4{};
    // Tracks the player for 15 frames at up to 9 degrees each, 135 in all; after that the swipe
    // can be sidestepped.
    u->stateTimer = 15;
    u->hitDone = 0;
    u->damageSum = Em2dRandDamageSum();
  }
  Em2dSettle(u);
  if (u->stateTimer > 0) {
    --u->stateTimer;
    Em2dTurnToPlayer(u, kPi / 20.0f);
  }
  const uint16_t status = EmTypeStep(u);
  // Follows the motion step, so that the events and the claw belong to this frame.
  Em2dArmAttack(u, EM2D_ATTACK_SWIPE);
  if (!Ended(status)) return;
  Missed(u);
  // Takes back the 200 that the entry may have planted.
  u->damageSum = 0;
  u->attackPause = Em2dPauseB();
  // The hold sets attackPause again from Em2dPauseA at its end.
  if (u->hitDone) Em2dState(u, EM2D_HOLD, 1);
  else Em2dState(u, EM2D_WAIT);
}

void Em2dSpit(Em2d* u) {
  u->typeFlags |= EM2D_ATTACKING;
  if (Entered(u)) {
    Em2dPlay(u, 31, 32, 10, kPlay1);
    u->stateTimer = 10;
    u->idleFrames = 0;
    u->damageSum = Em2dRandDamageSum();
    // 300 to 449 frames in which Em2dApproach does not choose the spit again.
    u->spitPause = static_cast<int32_t>(300 + Em2dRandByte() % 150);
    EmTypeEffect(u, EM2D_BANK, 2);
    u->spitSound = EmTypeSound(u, kSpitSound);
    u->velocity = Vec4{};
  }
  Em2dSettle(u);
  if (u->stateTimer > 0) {
    --u->stateTimer;
    Em2dTurnToPlayer(u, kPi / 32.0f);
  }
  const uint16_t status = EmTypeStep(u);
  if (EmTypeEvents(u) & kEventActive) {
    EmTypeEffect(u, EM2D_BANK, 3);
    Em2dSpitShot(u, false);
  }
  if (!Ended(status)) return;
  u->damageSum = 0;
  u->attackPause = Em2dPauseB();
  Em2dState(u, EM2D_WAIT);
}

void Em2dRoar(Em2d* u) {
  u->typeFlags |= EM2D_ATTACKING;
  if (Entered(u)) Em2dPlay(u, 51, 52, 5, kPlay1);
  const uint16_t status = EmTypeStep(u);
  // The release event may cut the roar short; the motion's end is the fallback.
  if (Ended(status) || (EmTypeEvents(u) & kEventRelease)) Em2dState(u, EM2D_FINISHER);
}

void Em2dFinisher(Em2d* u) {
  u->typeFlags |= EM2D_ATTACKING;
  if (Entered(u)) {
    Em2dPlay(u, 29, 30, 10, u->moveYaw < 0.0f ? kPlay1 : kPlay65);
    u->idleFrames = 0;
    u->stateTimer = 5;
    u->hitDone = 0;
    u->damageSum = Em2dRandDamageSum();
  }
  if (u->stateTimer > 0) {
    --u->stateTimer;
    Em2dTurnToPlayer(u, kPi / 16.0f);
    Em2dCounterPrompt(u);
  }
  const uint16_t status = EmTypeStep(u);
  // The hit test stops once hitDone is set, and other results than the player's bit do not kill.
  if (!u->hitDone && (Em2dArmAttack(u, EM2D_ATTACK_FINISHER) & EM2D_HIT_PLAYER)) {
    // The strike kills outright, whatever hit points the player has left.
    g_SystemWork->game.playerHp = 0;
    Em2dKillEffects(u);
  }
  if (!Ended(status)) return;
  Missed(u);
  u->damageSum = 0;
  u->attackPause = Em2dPauseB();
  Em2dState(u, EM2D_WAIT);
}

void Em2dLunge(Em2d* u) {
  u->typeFlags |= EM2D_ATTACKING;
  if (Entered(u)) {
    Em2dPlay(u, 53, 54, 5, kPlay1);
    u->stateTimer = 30;
    u->hitDone = 0;
    u->idleFrames = 0;
    u->damageSum = Em2dRandDamageSum();
  }
  if (u->stateTimer > 0) {
    --u->stateTimer;
    Em2dTurnToPlayer(u, kPi / 12.0f);
    Em2dCounterPrompt(u);
  }
  const uint16_t status = EmTypeStep(u);
  // While this bit is up, a hit or blast knocks the creature down instead of making it flinch or
  // stagger.
  if (EmTypeEvents(u) & kEventRear) u->typeFlags |= EM2D_REARING;
  if (!Ended(status)) return;
  Missed(u);
  u->damageSum = 0;
  u->attackPause = 100;
  // 150 to 299 frames without another ranged attack or lunge from Em2dApproach.
  u->chargePause = static_cast<int32_t>(150 + Em2dRandByte() % 150);
  u->attackPause = Em2dPauseB();
  Em2dState(u, EM2D_WAIT);
}

void Em2dLungeGrabCheck(Em2d* u) {
  if (u->hp <= 0 || !(EmTypeEvents(u) & kEventContact) || !Em2dContactFront(u)) return;
  // Above 300 hit points it is always the bite; at 300 or below the two grabs are equally likely.
  Em2dState(u, Em2dRandBit() || Em2dPlayerHp() > 300 ? EM2D_GRAB_BITE : EM2D_GRAB_MASH);
}

void Em2dPause(Em2d* u) {
  u->typeFlags |= EM2D_PAUSING;
  // Starts no motion of its own, so the last pose of the stagger or fall is held for 30 to 59
  // frames.
  if (Entered(u)) u->pauseTimer = static_cast<int32_t>(30 + Em2dRandByte() % 30);
  EmTypeStep(u);
  if (!EmTimerRun(u->pauseTimer)) return;
  if (!Em2dTryCeilingJump(u)) Em2dState(u, EM2D_RECOVER);
}

void Em2dRecover(Em2d* u) {
  u->typeFlags |= EM2D_VISIBLE;
  if (Entered(u)) {
    // The hurt bit tells which pose the creature gets up from.
    if (u->typeFlags & EM2D_HURT) Em2dPlay(u, 43, 44, 5, kPlay1);
    else Em2dPlay(u, 65, 66, 5, kPlay1);
  }
  if (!Ended(EmTypeStep(u))) return;
  u->damageSum = 0;
  if (Em2dPlayerAimsAtMe(u)) Em2dState(u, EM2D_LEAP_TO_WALL);
  else Em2dChooseApproach(u);
}

void Em2dVault(Em2d* u) {
  switch (u->routine[2]) {
    case 0:
      // Played without root motion, because step 1 samples the root step and applies it itself, at
      // half length across the floor while the active event lasts.
      Em2dPlay(u, 53, 55, 5, kPlay0);
      u->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      u->rotation.y = MathWrapAngle(u->rotation.y + MathAngleStep(u->rotation.y, u->wallYaw, kPi / 16.0f));
      const uint16_t status = EmTypeStep(u);
      Vec4 step, turn;
      MotBlendSample(u, &u->motion, 0, &step, &turn);
      if (EmTypeEvents(u) & kEventActive) {
        step.x *= 0.5f, step.z *= 0.5f;
        u->typeFlags |= EM2D_AIRBORNE;
      }
      MotApplyRootDelta(u, &step, &turn);
      if (Ended(status)) u->routine[2] = 2;
      return;
    }
    case 2:
      Em2dPlay(u, 53, 56, 5, kPlay4);
      u->velocity = Vec4{0.0f, -450.0f, 30.0f, 0.0f};
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
      u->typeFlags |= EM2D_AIRBORNE;
      EmTypeStep(u);
      // If there is no floor the unit is already dying, and its step must not be touched.
      if (Em2dFallStep(u, false) == EM2D_LANDED) u->routine[2] = 4;
      return;
    case 4:
      Em2dPlay(u, 53, 57, 5, kPlay1);
      u->routine[2] = 5;
      [[fallthrough]];
    default:
      if (Ended(EmTypeStep(u))) Em2dChooseApproach(u);
      return;
  }
}

// ---- The float family ----------------------------------------------------------------------------------

void Em2dFloat(Em2d* u) {
  FloatBits(u);
  if (Entered(u)) {
    Em2dPlay(u, 92, EM_NO_KEYS, 5, kPlay5);
    // Random phases and a separate rate per axis, 5 to 15, 4 to 7 and 7 to 10 degrees a frame,
    // keep the drift from repeating visibly.
    for (float& p : u->bobPhase) p = MathRandSF() * kPi;
    u->bobRate[0] = RandIn(0.08726647f, 0.2617994f);
    u->bobRate[1] = RandIn(0.06981317f, 0.12217305f);
    u->bobRate[2] = RandIn(0.12217305f, 0.17453294f);
    u->stateValue = 0.0f;
  }
  if (u->typeFlags & EM2D_ALERTED) Em2dTurnToPlayer(u, kPi / 32.0f);
  u->velocity = Vec4{u->velocity.x * 0.8f, u->velocity.y * 0.8f, u->velocity.z * 0.8f, u->velocity.w * 0.8f};
  u->position.x += u->velocity.x, u->position.y += u->velocity.y, u->position.z += u->velocity.z;
  float* axes[3] = {&u->position.x, &u->position.y, &u->position.z};
  for (int i = 0; i < 3; ++i) {
    u->bobPhase[i] += u->bobRate[i];
    *axes[i] += std::sin(u->bobPhase[i]) * u->stateValue * 50.0f;
  }
  // The amplitude eases from 0 toward 1 as 0, 0.05, 0.0975 and so on, so the bobbing sets in
  // without a jump. At full size it moves an axis by up to 50 units a frame.
  u->stateValue = u->stateValue * 0.95f + 0.05f;
  Em2dRaiseToFloor(u);
  const uint16_t status = EmTypeStep(u);
  const float d2 = u->playerDist2;
  // Most frames land here; only the end of a motion cycle with a draw of 0 in 4 makes the creature
  // change place unprompted.
  if (!EmCycled(status) || Em2dDraw4() != 0) {
    Em2dCheckAlert(u);
    if ((u->typeFlags & EM2D_ALERTED) && u->attackPause == 0 && Em2dPackAllows(u)) {
      if (Rank() < 2 && Em2dRandByte() % 10 > 4) u->attackPause = 30;
      if (u->attackPause == 0) return Em2dFloatChoose(u);
    }
  } else if (!(u->typeFlags & EM2D_ALERTED)) {
    return Em2dState(u, EM2D_GLIDE_C);
  } else {
    if (AbovePlayer(u) < 0.0f && d2 > 9.0e6f && Em2dDraw4() == 0 && CeilingAbove(u) > 4000.0f)
      return Em2dState(u, EM2D_RISE);
    if (AbovePlayer(u) > 3000.0f && d2 > 9.0e6f && Em2dDraw4() == 0) return Em2dState(u, EM2D_SINK);
    return Em2dState(u, EM2D_GLIDE_C);
  }
  if (Em2dPlayerAimsAtMe(u)) {
    // After more than 15 aimed frames in a row it dodges: down if high and near, up if there is
    // room and distance, else to the side.
    if (++u->aimedCount > 15) {
      if (Em2dRandBit() && AboveFloor(u) > 2000.0f && AbovePlayer(u) > 1000.0f && Em2dRandBit() && d2 < 9.0e6f)
        return Em2dState(u, EM2D_SINK);
      if (Em2dRandBit() && AbovePlayer(u) < 5000.0f && d2 > 9.0e6f && Em2dRandBit() && CeilingAbove(u) > 4000.0f)
        return Em2dState(u, EM2D_RISE);
      return Em2dState(u, EM2D_GLIDE_C);
    }
  } else {
    u->aimedCount = 0;
  }
  // Within 4000 units, 20 degrees and less than 1000 above the player. The swipe needs more than
  // 3500 units; nearer it is always the charge.
  if (d2 < 1.6e7f && u->moveYawAbs < kPi / 9.0f && AbovePlayer(u) < 1000.0f)
    Em2dState(u, Em2dRandBit() && d2 > 1.225e7f ? EM2D_GLIDE_SWIPE : EM2D_GLIDE_CHARGE);
}

void Em2dFloatChoose(Em2d* u) {
  const float d2 = u->playerDist2;
  if (u->typeFlags & EM2D_RETURNING) return Em2dState(u, EM2D_GLIDE);
  const float above = AbovePlayer(u);
  if (u->attackPause == 0 && d2 < 9.0e6f && u->moveYawAbs < kPi / 4.0f && above > -200.0f && above < 1000.0f) {
    Em2dRandByte();
    return Em2dState(u, EM2D_GLIDE_CHARGE);
  }
  // Being aimed at makes it dodge in about three cases out of ten.
  if (Em2dPlayerAimsAtMe(u) && Em2dRandByte() % 10 > 6) return Em2dState(u, EM2D_GLIDE_C);
  if (u->attackPause == 0 && Em2dPackAllows(u) && (u->typeFlags & EM2D_ALERTED)) {
    // The glides turn only slowly, so a goal more than 90 degrees away is faced first.
    if (u->goalYawAbs > kPi / 2.0f) return Em2dState(u, EM2D_GLIDE_TURN);
    if (AboveFloor(u) > 2000.0f && above > 1000.0f && (Em2dRandBit() || d2 < 9.0e6f)) return Em2dState(u, EM2D_SINK);
    if (above < 1000.0f && d2 > 9.0e6f && Em2dDraw4() == 0 && CeilingAbove(u) > 4000.0f)
      return Em2dState(u, EM2D_RISE);
    if (Em2dTryDive(u)) return;
    if (Em2dDraw4() != 0 && d2 > 1.6e7f) return Em2dState(u, EM2D_GLIDE);
    return Em2dState(u, Em2dDraw4() != 0 ? EM2D_GLIDE_C : EM2D_GLIDE_B);
  }
  if (d2 >= 1.6e7f) {
    // Without this pause Em2dFloat could call the chooser again in the very next frame.
    u->attackPause = 30;
    return Em2dState(u, EM2D_FLOAT);
  }
  Em2dState(u, EM2D_GLIDE_B);
}

void Em2dGlide(Em2d* u) {
  if (Entered(u)) {
    const float d2 = u->playerDist2;
    // Beyond 10000 units the factor is 1.5 to 3, nearer 0.5 to 1.5.
    const float speed = d2 > 1.0e8f ? 1.5f + 1.5f * MathRandF() : 0.5f + MathRandF();
    const float turn = d2 > 3.6e7f ? RandIn(-kPi / 6.0f, kPi / 6.0f) : 0.0f;
    // The state's argument is the start frame of the motion; Em2dRearUp passes 10 to skip its
    // beginning.
    GlideEnter(u, 102, kPlay0, speed, turn, u->routine[3]);
  }
  Glide(u, true);
}

void Em2dGlideB(Em2d* u) {
  if (Entered(u)) {
    const float speed = 0.5f + MathRandF();
    GlideEnter(u, 103, kPlay0, speed, RandIn(-kPi / 6.0f, kPi / 6.0f));
  }
  Glide(u);
}

void Em2dGlideC(Em2d* u) {
  if (Entered(u)) {
    uint32_t motion = 104;
    if (Em2dPlayerAimsAtMe(u)) {
      // Under aim it takes another motion and a longer hit timer than the 1 or 17 the damage
      // intake sets.
      motion = 112;
      u->hitRecord.timer = 30;
    }
    const uint32_t flags = Em2dRandBit() ? kPlay64 : kPlay0;
    const float speed = 0.5f + MathRandF();
    GlideEnter(u, motion, flags, speed, RandIn(-kPi / 6.0f, kPi / 6.0f));
  }
  Glide(u, true);
}

void Em2dRise(Em2d* u) {
  if (Entered(u)) GlideEnter(u, 105, kPlay0, 0.5f + 0.5f * MathRandF(), 0.0f);
  Glide(u, false, true);
}

void Em2dSink(Em2d* u) {
  if (Entered(u)) GlideEnter(u, 106, kPlay1, 0.5f + 0.5f * MathRandF(), 0.0f);
  Glide(u);
}

void Em2dGlideTurn(Em2d* u) {
  FloatBits(u);
  if (Entered(u)) {
    Em2dPlay(u, 107, EM_NO_KEYS, 5, Em2dRandBit() ? kPlay65 : kPlay1);
    // The same scheme as Em2dTurnAround, but corrected from the first frame on and not only during
    // an event.
    u->stateValue = u->rotation.y + kPi;
  }
  const float step = MathYawStepTo(&u->position, &u->goal, u->stateValue, kPi / 32.0f);
  u->stateValue = MathWrapAngle(u->stateValue + step);
  u->rotation.y = MathWrapAngle(u->rotation.y + step);
  Em2dRaiseToFloor(u);
  if (Ended(EmTypeStep(u))) Em2dFloatChoose(u);
}

void Em2dGlideSwipe(Em2d* u) {
  FloatBits(u, kFloatBits | EM2D_ATTACKING);
  if (Entered(u)) {
    Em2dPlay(u, 117, 118, 5, Em2dRandBit() ? kPlay65 : kPlay1);
    u->stateTimer = 15;
    u->hitDone = 0;
    EmTypeSound(u, kSwoopSound);
  }
  if (u->stateTimer > 0) {
    --u->stateTimer;
    Em2dTurnToPlayer(u, kPi / 32.0f);
  }
  Em2dRaiseToFloor(u);
  const uint16_t status = EmTypeStep(u);
  Em2dArmAttack(u, EM2D_ATTACK_SWIPE);
  if (!Ended(status)) return;
  // Set before the chooser runs, which then cannot pick a charge and is left with a dodge, a short
  // glide or floating.
  u->attackPause = 30;
  Em2dFloatChoose(u);
}

void Em2dGlideCharge(Em2d* u) {
  u->typeFlags |= EM2D_FLOATING | EM2D_AIRBORNE | EM2D_ATTACKING;
  if (Entered(u)) {
    Em2dPlay(u, 102, EM_NO_KEYS, 5, kPlay1);
    EmTypeSound(u, kSwoopSound);
  }
  Em2dTurnToPlayer(u, kPi / 32.0f);
  Em2dRaiseToFloor(u);
  if (!Ended(EmTypeStep(u))) return;
  // Getting this far means no latch took over during the charge, so it counts as a miss.
  GameRankEvent(kMissEvent);
  u->attackPause = 30;
  Em2dFloatChoose(u);
}

void Em2dLatchCheck(Em2d* u) {
  if (u->hp <= 0 || !Em2dContactTall(u)) return;
  // Contact alone decides here; the two latches are drawn evenly whatever hit points the player
  // has.
  Em2dState(u, Em2dRandBit() ? EM2D_LATCH_MASH : EM2D_LATCH_BITE);
}

void Em2dRearUp(Em2d* u) {
  if (Entered(u)) {
    Em2dPlay(u, 53, 54, 5, kPlay1);
    u->stateValue = 0.0f;
  }
  EmTypeStep(u);
  const uint8_t events = EmTypeEvents(u);
  if (events & kEventRear) u->typeFlags |= EM2D_REARING;
  // The active event marks the lift-off: the creature leaves the floor family for the float family
  // in the middle of the motion.
  if (events & kEventActive) Em2dState(u, EM2D_GLIDE, 10);
}

void Em2dDive(Em2d* u) {
  FloatBits(u, EM2D_FLOATING | EM2D_AIRBORNE);
  switch (u->routine[2]) {
    case 0:
      Em2dPlay(u, 53, 56, 5, kPlay4);
      u->velocity = Vec4{0.0f, -100.0f, 0.0f, 0.0f};
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      EmTypeStep(u);
      // Touching the floor brings the landing motion, and its end leads back to the floor states.
      if (Em2dFallStep(u, false) == EM2D_LANDED) u->routine[2] = 2;
      return;
    case 2:
      Em2dPlay(u, 53, 57, 5, kPlay1);
      u->routine[2] = 3;
      [[fallthrough]];
    default:
      if (Ended(EmTypeStep(u))) Em2dChooseApproach(u);
      return;
  }
}
