/*
 * Moves a creature over walls and ceilings: it gets onto a surface, clings, crawls, attacks from
 * there and drops to the floor. Most functions are one state, run once a frame, with routine[2]
 * holding the step. They share surfaceNormal, whose y tells floor (near 1), wall (near 0) and
 * ceiling (near -1) apart and so picks the attack or drop. Crawling is the hub that the ceiling
 * jumps, the wait and a missed swipe lead back to. Both drops run through the same start, fall and
 * landing helpers.
 */
#include "prog/em/em2d_surface.h"

#include <cmath>

#include "prog/em/em2d.h"
#include "prog/em/em2d_floor.h"
#include "prog/em/em2d_grab.h"
#include "prog/em/em2d_senses.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

constexpr float kPi = kMathPi;
enum : uint16_t { kPlay0 = 0, kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP };
enum : uint8_t { kEventActive = 0x1 };
enum : uint8_t { kPlayerNormal = 0, kPlayerCrouched = 3 };
enum : int { kMissEvent = 11, kSpitSound = 22, kDropSound = 35 };
constexpr float kCrawlRate = 0.4f;
constexpr float kSideMin = kPi / 3.0f, kSideMax = 1.9198623f;

// What a surface state sets every frame: the bits and the state bit 3.
void OnSurface(Em2d* u, uint32_t bits) {
  u->typeFlags |= bits;
  EmFlagSet(u, 3);
}

// The player's place along the body's own z axis, negative behind it. Without a player the answer
// is 0, which passes neither the -500 nor the -8000 test of the callers.
float HeadZ(const Em2d* u) {
  const EnemyBase* p = Em2dPlayer();
  return p ? Em2dToBody(u, p->position).z : 0.0f;
}
float PlayerHeightGap(const Em2d* u) {
  const EnemyBase* p = Em2dPlayer();
  return p ? std::fabs(u->position.y - p->position.y) : 0.0f;
}

// The body turned about its own up axis by `angle` (its place kept).
void TurnAboutUp(Em2d* u, float angle) {
  Mtx44 turn, turned;
  MtxMakeRotAxis(&turn, 'y', angle);
  MtxMul(&u->world, &turn, &turned);  // the turn first, in the body's frame
  u->world = turned;
  u->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
}

// The ceiling jumps' flip: pi about the body's x or z axis.
void Flip(Em2d* u, int axis) {
  // Either axis turns the up axis over. About x the front reverses too (z becomes -z); about z the
  // front stays and the sides change over.
  Mtx44 turn, turned;
  MtxMakeRotAxis(&turn, axis, kPi);
  MtxMul(&u->world, &turn, &turned);
  u->world = turned;
  // The caller has just set position.y to the ceiling's height, while the product still holds the
  // place from before.
  MtxSetTrans(&u->world, &u->position);
  u->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
}

// The drop's and the hanging drop's fall (two moves a frame): on landing the landing motion and step
// `landed`; in the air a grab of the player below; with no floor death 0.
void FallOnto(Em2d* u, uint8_t landed) {
  u->typeFlags |= EM2D_DROPPING;
  const Em2dFallResult r = Em2dFallStep(u, true);
  if (r == EM2D_NO_FLOOR) return;
  if (r == EM2D_LANDED) {
    u->rotation.y = Em2dMatrixYaw(u);
    Em2dLandSound(u);
    Em2dPlay(u, 78, EM_NO_KEYS, 5, kPlay1);
    u->routine[2] = landed;
    return;
  }
  Em2dUpright(u);
  EmTypeStep(u);
  if (!Em2dContactUnder(u)) return;
  u->position.y = Em2dPlayer()->position.y;
  Em2dState(u, !Em2dRandBit() && Em2dPlayerHp() > 299 ? EM2D_GRAB_BITE : EM2D_GRAB_MASH);
}

// 150 a frame along the surface's normal.
Vec4 AwayFromSurface(const Em2d* u) {
  // On a ceiling with the normal (0, -1, 0) this gives (0, -150, 0), straight down; on a wall it
  // pushes the body out sideways.
  const Vec4& n = u->surfaceNormal;
  return Vec4{n.x * 150.0f, n.y * 150.0f, n.z * 150.0f, 0.0f};
}

// The drops' first step: the motion, the velocity off the surface, 6 frames, the sound.
void DropStart(Em2d* u, uint32_t motion, uint32_t keys, const Vec4& velocity) {
  Em2dPlay(u, motion, keys, 5, kPlay1);
  u->velocity = velocity;
  u->stateTimer = 6;
  EmTypeSound(u, kDropSound);
  u->routine[2] = 1;
}

// The drops' steps from 2: the falling motion (and the velocity, when given), the fall onto the floor or
// the player, the landing's end.
void DropFall(Em2d* u, uint32_t motion, const Vec4* velocity) {
  // Steps 0 and 1 belong to the callers. FallOnto moves the step to 5 on landing, so the default
  // branch plays the landing motion out and then picks an approach.
  switch (u->routine[2]) {
    case 2:
      Em2dPlay(u, motion, EM_NO_KEYS, 5, kPlay5);
      if (velocity) u->velocity = *velocity;
      u->routine[2] = 3;
      [[fallthrough]];
    case 3:
    case 4:
      return FallOnto(u, 5);
    default:
      if (EmEnded(EmTypeStep(u))) Em2dChooseApproach(u);
      return;
  }
}

void JumpToCeiling(Em2d* u, uint32_t motion, uint32_t keys, int axis) {
  u->typeFlags |= EM2D_VISIBLE;
  switch (u->routine[2]) {
    case 0:
      Em2dPlay(u, motion, keys, 5, kPlay1);
      u->stateTimer = 10;
      u->routine[2] = 1;
      [[fallthrough]];
    case 1: {
      if (u->stateTimer > 0) {
        --u->stateTimer;
        u->typeFlags |= EM2D_BRACED;
      } else {
        u->typeFlags |= EM2D_AIRBORNE;
        u->hitRecord.timer = 2;
      }
      EmTypeStep(u);
      // The line covers this frame's whole way of a point 1000 above the origin, so a fast rise
      // cannot pass through a thin ceiling between two frames. Without a hit the jump stays in
      // this step.
      const Vec4 from = EmRaised(u->prevPosition, 1000.0f), to = EmRaised(u->position, 1000.0f);
      Vec4 hit;
      if (!HitCheckLine(&HitSysSat, &from, &to, &hit, nullptr, 0, 0)) return;
      // The origin goes up to the ceiling itself, since the flipped body stands on it with its up
      // axis pointing down.
      u->position.y = hit.y;
      Flip(u, axis);
      u->routine[2] = 2;
      return;
    }
    case 2:
      Em2dLandSound(u);
      u->surfaceNormal = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
      Em2dPlay(u, 78, EM_NO_KEYS, 0, kPlay5);
      u->routine[2] = 3;
      [[fallthrough]];
    default:
      OnSurface(u, EM2D_ON_SURFACE | EM2D_VISIBLE);
      Em2dCrawlAlign(u, 1.0f);
      if (!EmCycled(EmTypeStep(u))) return;
      u->surfaceNormal = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
      Em2dState(u, HeadZ(u) < -500.0f ? EM2D_SURFACE_SHIFT : EM2D_CRAWL);
      return;
  }
}

}  // namespace

void Em2dHang(Em2d* u) {
  OnSurface(u, EM2D_ON_SURFACE);
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  if (EmEnterStep(u)) {
    Em2dPlay(u, 69, EM_NO_KEYS, 30, kPlay5);
    u->placeFlags |= EM2D_PLACE_HUNG;
    // With one hit point left, any damage ends the state through the death from a surface.
    u->hp = 1;
  }
  Em2dCrawlAlign(u, kCrawlRate);
  EmTypeStep(u);
  if (u->hp <= 0) Em2dTo(u, EM_ROUTINE_DYING, EM2D_DIE_FROM_SURFACE);
}

void Em2dJumpToCeiling(Em2d* u) { JumpToCeiling(u, 90, 91, 'x'); }
void Em2dJumpToCeilingSide(Em2d* u) { JumpToCeiling(u, 110, 111, 'z'); }

void Em2dClimbWall(Em2d* u) {
  u->typeFlags |= EM2D_VISIBLE;
  switch (u->routine[2]) {
    case 0:
      Em2dPlay(u, 71, 72, 10, kPlay5);
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      u->rotation.y = MathWrapAngle(u->rotation.y + MathAngleStep(u->rotation.y, u->wallYaw, kPi / 8.0f));
      if (EmCycled(EmTypeStep(u))) u->routine[2] = 2;
      return;
    case 2:
      Em2dPlay(u, 71, 72, 10, kPlay5);
      u->stateTimer = 30;
      u->routine[2] = 3;
      [[fallthrough]];
    default:
      OnSurface(u, EM2D_ON_SURFACE);
      Em2dCrawlAlign(u, kCrawlRate);
      EmTypeStep(u);
      // A normal's y above 0.7 means within about 45 degrees of level. The 30 frames keep the
      // climb from ending on the floor it starts from, where that test already holds.
      if (!EmTimerRun(u->stateTimer) || u->surfaceNormal.y <= 0.7f) return;
      u->rotation.y = Em2dMatrixYaw(u);
      Em2dChooseApproach(u);
      return;
  }
}

void Em2dCeilingWait(Em2d* u) {
  OnSurface(u, EM2D_ON_SURFACE | EM2D_VISIBLE);
  if (EmEnterStep(u)) Em2dPlay(u, 69, EM_NO_KEYS, 30, kPlay5);
  Em2dCrawlAlign(u, kCrawlRate);
  EmTypeStep(u);
  // Once alerted it crawls as soon as attackPause is 0; during the pause it only shifts for a
  // player more than 8000 behind. The distance alert needs the player within 7000 (4.9e7 is its
  // square).
  if (u->typeFlags & EM2D_ALERTED) {
    if (u->attackPause == 0) Em2dState(u, EM2D_CRAWL);
    else if (HeadZ(u) < -8000.0f) Em2dState(u, EM2D_SURFACE_SHIFT);
  } else if (u->playerDist2 < 4.9e7f) {
    u->typeFlags |= EM2D_ALERTED;
  }
}

void Em2dCrawl(Em2d* u) {
  OnSurface(u, EM2D_ON_SURFACE | EM2D_VISIBLE);
  if (EmEnterStep(u)) {
    Em2dPlay(u, 71, 72, 10, kPlay5);
    u->crawlTurnFrames = 0;
    // A nonzero routine[3] asks for a turn toward wallPoint first; the yaw is stored once, here,
    // and worked off over the next 60 to 119 frames.
    if (u->routine[3]) {
      u->crawlTurn = Em2dLocalYaw(u, u->wallPoint);
      u->crawlTurnFrames = static_cast<int32_t>(60 + Em2dRandByte() % 60);
    }
    u->stateCount = static_cast<int32_t>(8 + Em2dDraw4());
  }
  const EnemyBase* player = Em2dPlayer();
  // Without a player y is -100000, which fails the attack box's y test, and z is 0, which does not
  // call for the shift.
  const Vec4 head = player ? Em2dToBody(u, EmRaised(player->position, 1800.0f)) : Vec4{0, -100000, 0, 1};
  const bool stored = u->crawlTurnFrames > 0;
  // At most pi/32 a frame. A stored turn of pi/2 is used up after 16 frames, and for the rest of
  // crawlTurnFrames the body runs straight on without following headYaw.
  const float turn = MathAngleStep(0.0f, stored ? u->crawlTurn : u->headYaw, kPi / 32.0f);
  TurnAboutUp(u, turn);
  if (stored) {
    u->crawlTurn -= turn;
    --u->crawlTurnFrames;
  }
  Em2dCrawlAlign(u, kCrawlRate);
  // Read after the alignment, so the choices below rest on this frame's surface.
  const float ny = u->surfaceNormal.y;
  if (EmCycled(EmTypeStep(u))) {
    // Each finished motion cycle uses one count. At 0 the wait starts only on a floor or ceiling;
    // on a wall the crawl goes on until the surface levels out.
    if (u->stateCount > 0) {
      --u->stateCount;
    } else if (ny > 0.9f || ny < -0.9f) {
      u->attackPause = static_cast<int32_t>(30 + Em2dRandByte() % 30);
      return Em2dState(u, EM2D_CEILING_WAIT);
    }
  }
  const float d2 = u->playerDist2;
  // The attack box lies ahead of the body, tested with a point 1800 above the player's place. A
  // floor gives the swipe, a ceiling within 500 the spit or drop, a wall or a farther ceiling the
  // surface swipe; normals in between give none.
  if ((u->typeFlags & EM2D_SEES_PLAYER) && head.x > -300.0f && head.x < 300.0f && head.y > 0.0f && head.y < 2200.0f &&
      head.z > 0.0f && head.z < 2000.0f) {
    if (ny > 0.9f) {
      if (!(u->typeFlags & EM2D_OVER_DROP)) {
        u->rotation.y = Em2dMatrixYaw(u);
        return Em2dState(u, EM2D_SWIPE);
      }
    } else if (d2 < 2.5e5f && ny < -0.9f) {
      return Em2dState(u, PlayerHeightGap(u) < 4000.0f ? EM2D_CEILING_SPIT : EM2D_DROP);
    } else if (ny < -0.9f || std::fabs(ny) < 0.1f) {
      return Em2dState(u, EM2D_SURFACE_SWIPE);
    }
  }
  if (ny < -0.9f && d2 < 2.5e5f)
    return Em2dState(u, PlayerHeightGap(u) < 4000.0f && Em2dRandByte() % 10 > 4 ? EM2D_CEILING_SPIT : EM2D_DROP);
  if (u->typeFlags & (EM2D_CRAWLED_OUT | EM2D_RETURNING)) return Em2dState(u, EM2D_DROP);
  if (head.z < -8000.0f) Em2dState(u, EM2D_SURFACE_SHIFT);
  if (Em2dNearDropMarker(u) || Em2dEdgeAhead(u)) return Em2dState(u, EM2D_DROP);
  if (ny > 0.9f && player && d2 < 1.44e6f && std::fabs(u->world.m[13] - player->position.y) < 500.0f &&
      u->moveYawAbs > kSideMin && u->moveYawAbs < kSideMax) {
    u->rotation.y = Em2dMatrixYaw(u);
    return Em2dState(u, EM2D_HOLD);
  }
  ++u->idleFrames;
}

void Em2dSurfaceSwipe(Em2d* u) {
  OnSurface(u, EM2D_ON_SURFACE | EM2D_ATTACKING);
  if (EmEnterStep(u)) {
    const EnemyBase* p = Em2dPlayer();
    const bool high = p && Em2dToBody(u, p->position).y > 1000.0f;
    if (high) Em2dPlay(u, 27, 28, 10, kPlay1);
    else Em2dPlay(u, 119, 120, 10, kPlay1);
    u->routine[3] = high ? 0 : 1;
    u->idleFrames = 0;
    u->stateTimer = 10;
    u->hitDone = 0;
  }
  Em2dCrawlAlign(u, kCrawlRate);
  const uint16_t status = EmTypeStep(u);
  if (EmTypeEvents(u) & kEventActive) {
    // The high swipe tests indices 7 to 9, the low one 11 to 13; routine[3] keeps the choice made
    // at the start.
    const int first = u->routine[3] ? 11 : 7;
    for (int j = first; j < first + 3; ++j) Em2dAttackHit(u, EM2D_ATTACK_SURFACE, j);
  }
  if (!EmEnded(status)) return;
  if (!u->hitDone) {
    GameRankEvent(kMissEvent);
    return Em2dState(u, EM2D_CRAWL);
  }
  u->attackPause = Em2dPauseB();
  Em2dState(u, EM2D_CEILING_WAIT);
}

void Em2dCeilingSpit(Em2d* u) {
  OnSurface(u, EM2D_ON_SURFACE | EM2D_ATTACKING);
  switch (u->routine[2]) {
    case 0:
      Em2dPlay(u, 69, EM_NO_KEYS, 10, kPlay5);
      EmTypeEffect(u, EM2D_BANK, 7);
      u->spitSound = EmTypeSound(u, kSpitSound);
      u->stateTimer = 30;
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      Em2dCrawlAlign(u, kCrawlRate);
      EmTypeStep(u);
      if (EmTimerRun(u->stateTimer)) u->routine[2] = 2;
      return;
    case 2:
      Em2dPlay(u, 31, 32, 10, kPlay1);
      u->idleFrames = 0;
      u->damageSum = Em2dRandDamageSum();
      u->spitPause = static_cast<int32_t>(300 + Em2dRandByte() % 150);
      u->routine[2] = 3;
      [[fallthrough]];
    default: {
      Em2dCrawlAlign(u, kCrawlRate);
      const uint16_t status = EmTypeStep(u);
      // The window is 0.6 wide, so a motion advancing one frame at a time meets it once, at 23,
      // and one shot is fired.
      if (EmTypeFrameWithin(u, 22.7f, 23.3f)) {
        EmTypeEffect(u, EM2D_BANK, 9);
        Em2dSpitShot(u, true);
      }
      if (!EmEnded(status)) return;
      u->damageSum = 0;
      u->attackPause = Em2dPauseB();
      Em2dState(u, EM2D_CEILING_WAIT);
      return;
    }
  }
}

void Em2dSurfaceShift(Em2d* u) {
  OnSurface(u, EM2D_ON_SURFACE | EM2D_VISIBLE);
  if (EmEnterStep(u)) Em2dPlay(u, 25, 26, 5, kPlay0);
  u->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
  const uint16_t status = EmTypeStep(u);
  Vec4 step, turn;
  // The root step is sampled by hand: its turn goes into the matrix in the body's own frame, since
  // a yaw in rotation.y cannot describe a body on a wall, and the move follows.
  MotBlendSample(u, &u->motion, 0, &step, &turn);
  Mtx44 r, turned;
  MtxMakeRotXYZ(&r, &turn);
  MtxMul(&u->world, &r, &turned);
  u->world = turned;
  MotApplyRootDelta(u, &step, &turn);
  Em2dCrawlAlign(u, kCrawlRate);
  if (EmEnded(status)) Em2dState(u, EM2D_CEILING_WAIT);
}

void Em2dDrop(Em2d* u) {
  if (u->routine[2] != 5) u->typeFlags |= EM2D_AIRBORNE;
  u->typeFlags |= EM2D_VISIBLE;
  EmFlagSet(u, 3);
  switch (u->routine[2]) {
    case 0:
      // Off a wall or ceiling the body is pushed along the normal; on a near-level floor, such as
      // at an edge, it hops 80 up and 80 forward in its own frame.
      DropStart(u, 74, 75, u->surfaceNormal.y <= 0.9f ? AwayFromSurface(u) : Em2dBodyVector(u, 0, 80, 80));
      [[fallthrough]];
    case 1:
      u->typeFlags |= EM2D_DROPPING;
      Em2dCrawlAlign(u, kCrawlRate);
      EmTypeStep(u);
      if (EmTimerRun(u->stateTimer)) u->routine[2] = 2;
      return;
    default:
      return DropFall(u, 79, nullptr);
  }
}

void Em2dHangWait(Em2d* u) {
  OnSurface(u, EM2D_VISIBLE | EM2D_HANGING);
  if (EmEnterStep(u)) Em2dPlay(u, 70, EM_NO_KEYS, 30, kPlay5);
  EmTypeStep(u);
  if (!(u->placeFlags & EM2D_PLACE_WAKE)) {
    const EnemyBase* p = Em2dPlayer();
    const bool crouched = p && p->routine[0] == kPlayerNormal && p->routine[1] == kPlayerCrouched;
    if (u->playerDist2 >= (crouched ? 2.5e7f : 9.0e6f)) return;
  }
  u->typeFlags |= EM2D_ALERTED;
  Em2dState(u, EM2D_DROP_FROM_HANG);
}

void Em2dDropFromHang(Em2d* u) {
  OnSurface(u, EM2D_AIRBORNE);
  switch (u->routine[2]) {
    case 0:
      DropStart(u, 76, EM_NO_KEYS, AwayFromSurface(u));
      [[fallthrough]];
    case 1:
      u->typeFlags |= EM2D_DROPPING;
      if (EmEnded(EmTypeStep(u))) u->routine[2] = 2;
      return;
    default: {
      const Vec4 down{0.0f, -200.0f, 0.0f, 0.0f};
      return DropFall(u, 77, &down);
    }
  }
}

// No exit is chosen here: the state lasts until something else changes it.
void Em2dSurfaceIdle(Em2d* u) {
  OnSurface(u, EM2D_ON_SURFACE | EM2D_VISIBLE);
  if (EmEnterStep(u)) Em2dPlay(u, 71, 72, 10, kPlay5);
  Em2dCrawlAlign(u, kCrawlRate);
  EmTypeStep(u);
}
