/*
 * Chooses an enemy to lock on to and pulls the aim toward it. PlLockOnFind walks the live enemy
 * pool, drops what PlLockOnValid refuses and keeps the lowest PlLockOnScore. PlLockOnAcquire and
 * PlLockOnSwitch store the result and start a countdown, which PlLockOnStep spends on calls of
 * PlLockOnAim; that function writes the aim state and yaw offset shared with the aim code.
 */
#include "prog/player/weapon/pl_lock_on.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/player_base.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Squared distances, to spare the root: 10000, 15000 and 4000 units.
constexpr float kDefaultLimit = 1.0e8f, kFar = 2.25e8f, kNear = 1.6e7f;
constexpr float kConeFront = 0.8726646f;  // 50 degrees
constexpr float kConeDoor = 1.0471976f;   // 60 degrees
// Each addend outweighs the distances of the tiers below it, so the tier decides before the
// distance: an enemy at the side at 1000 (1.0e6 + 1.0e10) beats one ahead at 5000 (2.5e7 +
// 4.0e10).
constexpr float kFarAdd = 1.6e11f, kFrontFarAdd = 4.0e10f, kSideAdd = 1.0e10f, kSideFarAdd = 9.0e10f;
constexpr float kPi = 3.1415927f;
constexpr float kTurnMax = 0.5235988f, kOffsetMax = 0.20943952f, kBodyStep = 0.05235988f;
constexpr float kPullPitchGain = 1.2732395f, kPullPitchMax = 0.05f, kPullNear = 400.0f;
enum : uint8_t { kIdDoor = 0x51, kIdItemBox = 0x53, kLastAlly = 15 };
enum : uint32_t { kSightMask = 2048, kStateIgnored = 0x2, kStateActive = 0x20 };
enum : uint8_t { kLockCountdown = 10 };
enum : int { kPartEye = 3, kPartHand = 10 };

float Dist2(const Vec4& a, const Vec4& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return x * x + y * y + z * z;
}

EnemyBase* Find(PlayerBase* p, EnemyBase* excluded) {
  const Vec4 eye = PlPartPosition(p, kPartEye);
  return PlLockOnFind(&eye, excluded, 0.0f);
}

}  // namespace

bool PlLockOnOption() { return g_OptionWork->optionBits & PL_OPTION_LOCK_ON; }

// The field tests come first and the line check last, so the collision query runs only for units
// that pass the rest. Doors and item boxes must also lie within the facing cone.
bool PlLockOnValid(EnemyBase* u, const Vec4* eye) {
  if (!u || !UnitIsLive(u) || !(u->flags & UNIT_FLAG_HITTABLE) || u->id <= kLastAlly || u->hp <= 0) return false;
  if ((u->stateBits & kStateIgnored) || !(u->stateBits & kStateActive) || !u->parts) return false;
  const PlayerBase* p = PlPlayer();
  if ((u->id == kIdDoor || u->id == kIdItemBox) && (!p || !UnitIsFacing(p, u, kConeDoor))) return false;
  const Vec4 aim = PlUnitAimPoint(u);
  return HitCheckLine(&HitSysEat, eye, &aim, nullptr, nullptr, 0, kSightMask) == 0;
}

float PlLockOnScore(const Vec4* eye, EnemyBase* u, float limit) {
  if (limit == 0.0f) limit = kDefaultLimit;
  const float d = Dist2(*eye, PlUnitAimPoint(u));
  if (d > limit) return kPlLockNever;
  if (d > kFar) return d + kFarAdd;
  const PlayerBase* p = PlPlayer();
  if (p && UnitIsFacing(p, u, kConeFront)) return d > kNear ? d + kFrontFarAdd : d;
  return d > kNear ? d + kSideFarAdd : d + kSideAdd;
}

// A score of kPlLockNever cannot pass the strict comparison, and on a tie the earlier unit in the
// list stays. The excluded unit comes back when nothing else qualifies, so switching with a single
// enemy in sight keeps the lock.
EnemyBase* PlLockOnFind(const Vec4* eye, EnemyBase* excluded, float limit) {
  EnemyBase* best = nullptr;
  float bestScore = kPlLockNever;
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    EnemyBase* u = static_cast<EnemyBase*>(b);
    if (u == excluded || !PlLockOnValid(u, eye)) continue;
    const float score = PlLockOnScore(eye, u, limit);
    if (score < bestScore) best = u, bestScore = score;
  }
  if (best) return best;
  return excluded && PlLockOnValid(excluded, eye) ? excluded : nullptr;
}

void PlLockOnAcquire(PlayerBase* p) {
  EnemyBase* target = PlLockOnOption() ? Find(p, nullptr) : nullptr;
  p->lockTarget.Set(target);
  p->weaponHolder.lockCountdown = target ? kLockCountdown : 0;
}

void PlLockOnSwitch(PlayerBase* p) {
  EnemyBase* target = PlLockOnOption() ? Find(p, p->lockTarget.Get()) : nullptr;
  p->lockTarget.Set(target);
  if (target) p->weaponHolder.lockCountdown = kLockCountdown;
}

// Moving the stick ends the pull for good, not just for this frame; the d-pad does not. The
// countdown drops only on calls that really pulled.
void PlLockOnStep(PlayerBase* p) {
  uint8_t& countdown = p->weaponHolder.lockCountdown;
  if (g_PadChannels[0].button & (PAD_STICK_LEFT | PAD_STICK_RIGHT | PAD_STICK_DOWN | PAD_STICK_UP)) countdown = 0;
  if (!p->lockTarget.Get() || !countdown || !PlLockOnOption()) return;
  PlLockOnAim(p, 1.0f, 0);
  --countdown;
}

void PlLockOnAim(PlayerBase* p, float speed, int mode) {
  EnemyBase* target = p->lockTarget.Get();
  if (!target) return;
  const Vec4 aim = PlUnitAimPoint(target), hand = PlPartPosition(p, kPartHand);
  const float dx = aim.x - hand.x, dz = aim.z - hand.z;
  const float flat = std::sqrt(dx * dx + dz * dz);
  if (flat > kPullNear) {
    const float offset = PlAimYawOffset(p);
    // Speed 1 is capped at 0.5236 radians (30 degrees) a call, speed 0.03 gives 0.094. Wrapping
    // the difference first makes the turn take the shorter way round.
    const float step = std::min(speed * kPi, kTurnMax);
    const float diff = std::clamp(MathWrapAngle(std::atan2(dx, dz) - (p->rotation.y + offset)), -step, step);
    if (mode == 1) {
      // The upper body takes the turn while it has room, then the body moves by a fixed step:
      // offset 0.18 with a turn of 0.02 becomes 0.2, but with 0.05 it would pass 0.2094, so the
      // body turns 0.0524 and the offset stays.
      if (std::fabs(offset + diff) <= kOffsetMax)
        PlAimYawOffsetSet(p, offset + diff);
      else
        p->rotation.y += diff > 0.0f ? kBodyStep : -kBodyStep;
    } else {
      p->rotation.y += diff;
    }
  }
  PlAimState& a = g_PlAim;
  // Pitch is pulled even within the near distance that stops the yaw pull, by at most 0.05 a call.
  const float e = std::clamp(std::atan2(aim.y - hand.y, flat) * kPullPitchGain - a.value, -kPullPitchMax, kPullPitchMax);
  a.target = std::clamp(a.target + e, -1.0f, 1.0f);
  if (a.rate == 0.0f) a.value = a.target;
}
