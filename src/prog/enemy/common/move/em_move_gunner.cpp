/*
 * Runs an enemy that works a mounted gun, as a step machine on routine[2] that each state entry
 * advances once a frame. One pair of states walks to the gun, then cycles through aiming, waiting
 * and a burst; the post state starts at the gun and only cycles. While a gun is present, the
 * aiming and burst steps pin the operator to a stand point on its mount. The gun pointer may be
 * null: timers and motions still run, but no burst can start. stateTimer is shared by the aiming
 * wait and the burst, so each step reloads it on entry.
 */
#include "prog/enemy/common/move/em_move_gunner.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/common/em_common_body.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi = 3.14159265f, kHalfPi = 1.5707964f, kPi16 = 0.19634955f, kDeg4 = 0.06981317f,
                kDeg30 = 0.5235988f, kDeg64 = 1.1170107f;
// Yaw limits in radians a frame: the fast one is twice the slow one, and the post's is four times
// the fast one.
constexpr float kTurnSlow = 0.0007669904f, kTurnFast = 0.001533981f, kTurnPost = 0.006135923f;
enum : uint8_t { kDamageFall = 7 };
constexpr uint32_t kLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
// What a round of the gun costs the player it hits.
constexpr int32_t kGunDamage = 20;

EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }
// The limit must not be negative, since std::clamp needs its lower bound at or below its upper
// one.
float Clamp(float v, float limit) { return std::clamp(v, -limit, limit); }

Vec4 MountPoint(MountedGun* gun, float x, float y, float z) {
  Mtx44 m;
  gun->Matrix(&m, 1);
  const Vec4 local{x, y, z, 1.0f};
  Vec4 out;
  MtxApplyPoint(&m, &local, &out);
  out.w = 1.0f;
  return out;
}
Vec4 StandPoint(MountedGun* gun) { return MountPoint(gun, 0.0f, -1000.0f, 2000.0f); }

// The player in the barrel frame.
Vec4 PlayerInBarrel(MountedGun* gun) {
  Mtx44 m, inverse;
  gun->Matrix(&m, 0);
  MtxInverseRigid(&m, &inverse);
  // With no player the world origin stands in, so callers that must not act on it test
  // g_PlayerUnit themselves.
  const Vec4 p = g_PlayerUnit ? g_PlayerUnit->position : Vec4{0, 0, 0, 1};
  Vec4 out;
  MtxApplyPoint(&inverse, &p, &out);
  return out;
}

// The gun turned toward the player from its pivot by at most limit.
void TurnGun(MountedGun* gun, float limit) {
  if (!g_PlayerUnit) return;
  Vec4 pivot;
  gun->Pivot(&pivot);
  gun->Turn(MathYawStepTo(&pivot, &g_PlayerUnit->position, gun->Yaw(), limit));
}

// The burst may start: a good aim, the player within the half angle and within 20000.
bool Aimed(EmCommon* u, MountedGun* gun, float halfAngle) {
  // The aim is good when the player's y in the barrel frame is near -2000: at -2100 the error is
  // 100 and passes, at -1800 it is 200 and fails.
  const float error = std::fabs(PlayerInBarrel(gun).y + 2000.0f);
  return error < 150.0f && EmPlayerYawAbs(u) < halfAngle && g_PlayerUnit &&
         EmDist2(u->position, g_PlayerUnit->position) < 4e8f;
}

// The gun's shot this frame: the player hurt where its line reaches him.
void Fire(MountedGun* gun) {
  if (!gun->FiresNow() || !g_PlayerUnit) return;
  if (gun->Hits(&g_PlayerUnit->position)) PlTakeHit(1, kGunDamage, 0);
}

void BurstStart(EmCommon* u, MountedGun* gun) {
  EmStartStandMotion(u, 0);
  u->stateTimer = 150;
  u->gunArrived = 0;
  if (gun) {
    gun->Start();
    // The yaw the sweep swings around, taken once here so that the sweep's own turning doesn't
    // shift its centre.
    u->sweepBase = gun->SweepBase();
  }
  u->bodyYaw = 0.0f;
  u->stateCounter = 30;
  u->burstDelay = 15;
}

// The burst: true at its end.
bool Burst(EmCommon* u, MountedGun* gun) {
  // A burst takes 150 frames: 30 of waiting, 90 of sweeping and 30 of rest. The sweep's phase
  // grows 4 degrees a frame, so those 90 frames make one full swing of 11.25 degrees to either
  // side. The first 15 sweep without firing, which leaves 75 in which the gun may fire.
  if (gun) u->position = StandPoint(gun);
  if (u->stateTimer > 30) {
    if (u->stateCounter == 0) {
      if (gun) gun->Sweep(MathSinWrap(u->bodyYaw) * kPi16 + u->sweepBase);
      u->bodyYaw += kDeg4;
      if (u->burstDelay == 0) {
        if (gun) Fire(gun);
      } else {
        --u->burstDelay;
      }
    } else {
      --u->stateCounter;
    }
  }
  MotUpdate(u);
  return --u->stateTimer <= 0;
}

// The operator's fall when its hit points are gone: to one side, into damage sub-state 7.
void DeathOrHand(EmCommon* u) {
  if (u->hp > 0) return EmSetHandPose(u, EM_HAND_OPEN);
  // The fall goes a quarter turn left or right of the facing, at random.
  u->fallYaw = MathWrapAngle(u->rotation.y + ((MathRand() & 1u) ? kHalfPi : -kHalfPi));
  u->routine[0] = EM_ROUTINE_DAMAGE, u->routine[1] = kDamageFall, u->routine[2] = 0, u->routine[3] = 1;
}

void FrameStart(EmCommon* u) {
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  EmFlagSet(u, EM_STATE_AIRBORNE);
}

// Sub-states 82 and 83 (the blind side beyond X -32000).
void Operate(EmCommon* u, bool blindSide) {
  FrameStart(u);
  MountedGun* gun = u->gunObject;
  switch (u->routine[2]) {
    case 0:
      // Starts 3000 units short of the stand point along the mount's z axis; until arrival only
      // the looping root motion brings the operator closer.
      if (gun) u->position = MountPoint(gun, 0.0f, -1000.0f, -1000.0f);
      u->hitRecord.timer = 30;
      EmMoveMotion(u, 0x2b8, 0x2bc, 3, kLoop);
      u->stateTimer = 90;
      u->gunArrived = 0;
      u->routine[2] = 1;
      [[fallthrough]];
    case 1:
      MotUpdate(u);
      if (!gun) {
        if (--u->stateTimer <= 0) u->routine[2] = 2;
        break;
      }
      if (!u->gunArrived) {
        // Arrival means within 100 units, height ignored. stateTimer keeps its 90 until then, so a
        // long walk doesn't use up the settling time.
        if (EmFlatDist2(u->position, StandPoint(gun)) < 10000.0f) {
          EmStartStandMotion(u, 10);
          u->gunArrived = 1;
          gun->Start();
        }
      } else if (u->stateTimer > 0) {
        --u->stateTimer;
        const Vec4 stand = StandPoint(gun);
        // Takes a tenth of the remaining gap each frame; after 90 frames under a ten-thousandth of
        // it is left, so pinning the position in step 3 causes no visible jump.
        u->position.x += (stand.x - u->position.x) * 0.1f;
        u->position.y += (stand.y - u->position.y) * 0.1f;
        u->position.z += (stand.z - u->position.z) * 0.1f;
      } else {
        u->routine[2] = 2;
      }
      break;
    case 2:
      EmStartStandMotion(u, 10);
      u->stateTimer = 90;
      u->routine[2] = 3;
      break;
    case 3: {
      if (gun) {
        u->position = StandPoint(gun);
        const Vec4 local = PlayerInBarrel(gun);
        // Rank 4 and above doubles both the vertical aiming limit and the turning speed.
        const bool high = EmRank() >= 4;
        gun->AimLateral(Clamp(local.x, 50.0f));
        float vertical = Clamp(local.y + 2000.0f, high ? 50.0f : 25.0f);
        if (blindSide && g_PlayerUnit && g_PlayerUnit->position.x > -32000.0f) {
          vertical = 50.0f;
          // Keeps the wait from running out while the player is beyond the line, so a burst comes
          // about 30 frames after he crosses back at the earliest.
          u->stateTimer = std::max(u->stateTimer, 30);
        }
        gun->AimVertical(vertical);
        TurnGun(gun, high ? kTurnFast : kTurnSlow);
      }
      if (u->stateTimer > 0)
        --u->stateTimer;
      else if (gun && Aimed(u, gun, kDeg30))
        u->routine[2] = 4;
      MotUpdate(u);
      break;
    }
    case 4:
      BurstStart(u, gun);
      u->routine[2] = 5;
      break;
    default:
      if (Burst(u, gun)) u->routine[2] = 2;
      break;
  }
  // Runs after the step, so a death overrides whatever step was chosen this frame, even in
  // mid-burst.
  DeathOrHand(u);
}

}  // namespace

void EmMoveGunner(EnemyBase* base) { Operate(AsCommon(base), false); }
void EmMoveGunnerFar(EnemyBase* base) { Operate(AsCommon(base), true); }

void EmMoveGunnerPost(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  FrameStart(u);
  MountedGun* gun = u->gunObject;
  switch (u->routine[2]) {
    case 0:
      EmStartStandMotion(u, 0);
      u->stateTimer = 90;
      u->routine[2] = 1;
      break;
    case 1: {
      if (gun) {
        u->position = StandPoint(gun);
        float v = Clamp(PlayerInBarrel(gun).y + 2000.0f, 200.0f);
        // A missing player counts as x 0, which falls on the near side and holds the gun.
        const float x = g_PlayerUnit ? g_PlayerUnit->position.x : 0.0f;
        const bool nearSide = x > -31000.0f;
        // Above -31000 the gun is held whatever the flag says; from there down to -53000 only
        // while flag 0 is clear. At x -40000, for example, setting the flag lets the gun track
        // him. While held, the wait stays near 100 frames and the gun doesn't turn toward him.
        if ((x > -53000.0f && !FlagArrayTest(0)) || nearSide) {
          if (nearSide) u->hitRecord.timer = 2;
          v = 200.0f;
          u->stateTimer = std::max(u->stateTimer, 100);
          gun->Hold();
        } else {
          TurnGun(gun, kTurnPost);
        }
        gun->AimVertical(v);
      }
      if (u->stateTimer > 0)
        --u->stateTimer;
      else if (gun && Aimed(u, gun, kDeg64))
        u->routine[2] = 2;
      MotUpdate(u);
      break;
    }
    case 2:
      BurstStart(u, gun);
      u->routine[2] = 3;
      break;
    default:
      // Going back to step 0 reloads the 90-frame wait before the next burst.
      if (Burst(u, gun)) u->routine[2] = 0;
      break;
  }
  DeathOrHand(u);
}
