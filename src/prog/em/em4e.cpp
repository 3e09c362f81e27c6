/*
 * Runs a turret enemy that turns toward a target and attacks, either with bursts of instant line
 * shots or, as the cannon variant, with one flying shell at a time. Each frame Move handles a lost
 * shell and damage, writes the aim to the joints, steps the motion, and then runs the current
 * state, which may change the aim. The states normally alternate between idling and firing, with
 * scripted motions as a third. The room's operations steer the same fields from outside: aim,
 * timing, flags and the step counters in routine. A dying unit refuses those orders.
 */
#include "prog/em/em4e.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/seam/world_effect_port.h"
#include "prog/world/view/cam_shake.h"

const char EM4E_MODULE_FILE[] = "rel\\em4e.rel";
const EmAttackParam EM4E_GUN_HIT = {100.0f, 0, 1000, 0, 0, 0};
const EmAttackParam EM4E_SHELL_HIT = {250.0f, 0, 100, 0, 0, 0};

namespace {

static_assert(sizeof(Em4e) <= ENEMY_UNIT_SIZE, "the class fits the pool's slot");

constexpr float kDeg = kMathPi / 180.0f;
enum : uint32_t { kGunModel = 3, kGunTexture = 4, kCannonModel = 5, kCannonTexture = 6 };
enum : uint32_t { kGunEffects = 9, kCannonEffects = 10 };
enum : uint32_t { kAimGun = 11, kRestGun = 12, kBurst = 14, kBurstEnd = 15, kAimCannon = 16, kRestCannon = 17 };
enum : uint32_t { kCannonShot = 19 };
enum : uint32_t { kShellModel = 7, kShellTexture = 8 };
enum : int { kTurretJoint = 4, kBarrelJoint = 5 };
enum : int { kRoomSounds = 6 };
enum : int {
  kSoundShell = 4, kSoundShellEnd = 5, kSoundStartB = 6, kSoundScriptEnd = 7, kSoundStartA = 8, kSoundImpact = 10,
  kSoundPlayerHit = 21, kSoundShellFlight = 26, kSoundHeavyHit = 29, kSoundLoop = 36, kSoundDie = 19,
};
enum : int { kEffectMuzzle = 0, kEffectImpact = 1, kEffectPlayerHit = 2, kEffectTracer = 3, kEffectDie = 4 };
enum : int { kEffectHit = 5, kEffectSmoke = 6, kEffectShell = 7 };
enum : uint8_t { kKindDense = 16, kKindTenth = 15, kKindTenfold = 13 };
enum : uint32_t { kShellFlags = 0xC0000000u };
constexpr uint16_t kPlayLoop = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP, kPlayOnce = MOT_PLAY_ROOT_MOTION;
constexpr uint16_t kPlayScript = 17;

int Bank(const Em4e* u) { return u->variant == EM4E_CANNON ? EM4E_CANNON_BANK : EM4E_GUN_BANK; }
bool Dying(const Em4e* u) { return u->routine[0] == EM_ROUTINE_DYING; }
bool Cannon(const Em4e* u) { return u->variant == EM4E_CANNON; }

void Effect(Em4e* u, int number) { EmTypeEffect(u, Bank(u), number, 0, u->effectGroup); }
uint32_t RoomSound(Em4e* u, int index, const Vec4* at = nullptr) { return EmTypeSoundOf(u, kRoomSounds, index, at); }

// The guard matters because both Fire and Em4eStartAutoFire ask for the loop. A second start would
// overwrite the only handle, and LoopSoundStop could no longer end the first sound.
void LoopSoundStart(Em4e* u) {
  if (u->loopPlaying) return;
  u->loopSound = RoomSound(u, kSoundLoop);
  u->loopPlaying = 1;
}
void LoopSoundStop(Em4e* u) {
  EmTypeSoundStop(&u->loopSound);
  u->loopPlaying = 0;
}

// A point in joint n's frame (the unit's own without the joint).
Vec4 JointPoint(Em4e* u, int joint, const Vec4& local) {
  Vec4 out = u->position;
  const ModelPart* part = ModelGetJoint(u, joint);
  MtxApplyPoint(part ? &part->world : &u->world, &local, &out);
  out.w = 1.0f;
  return out;
}

// The frames of a motion of the package (0 when it is absent).
int FrameCount(const Em4e* u, uint32_t slot) {
  MotionData m;
  if (!EmPackMotion(u, EmPackSlotOffset(slot), &m)) return 0;
  // The frame count is the low 14 bits of the word. The upper bits are masked off, so 0x4010 gives
  // 16 frames.
  return MotDataFrameWord(&m) & 0x3FFF;
}

// The pitch toward the target from joint 5, clamped to the barrel's limits.
float WantedPitch(Em4e* u) {
  const Vec4 from = JointPoint(u, kBarrelJoint, Vec4{0, 0, 0, 1});
  const Vec4 to = Em4eTarget(u);
  const float dy = to.y - from.y;
  const float h = EmPlanarDistance(from, to);
  // Upward pitch is negative, hence the minus sign and the swapped limits. A target 1000 higher at
  // a planar distance of 500 asks for about -63 degrees: the gun stops at -50, the cannon takes it
  // as it is.
  return std::clamp(-std::atan2(dy, h), -Em4ePitchUp(u), Em4ePitchDown(u));
}
float WantedYaw(const Em4e* u) {
  const Vec4 to = Em4eTarget(u);
  // The result is relative to the body, as turretYaw is, so the body's own rotation is taken off.
  // The turret's present yaw is not; Em4eAimOrder subtracts that itself.
  return MathWrapAngle(MathYawTo(&u->position, &to) - u->rotation.y);
}

// Move calls this before the state runs, so an aim changed by Em4eTrack reaches the joints on the
// next frame.
void PoseJoints(Em4e* u) {
  if (ModelPart* turret = ModelGetJoint(u, kTurretJoint)) {
    turret->extraRotation[0] = 0.0f, turret->extraRotation[1] = u->turretYaw, turret->extraRotation[2] = 0.0f;
    turret->partFlags |= PART_EXTRA_ROTATION;
  }
  if (ModelPart* barrel = ModelGetJoint(u, kBarrelJoint)) {
    barrel->extraRotation[0] = u->barrelPitch, barrel->extraRotation[1] = 0.0f, barrel->extraRotation[2] = 0.0f;
    barrel->partFlags |= PART_EXTRA_ROTATION;
  }
}

// A gun shot on every third frame of a burst.
void BurstFrame(Em4e* u) {
  // The counter runs 0, 1, 2, and the shot comes on 0. Whoever starts a burst sets it to 0 so that
  // the first frame fires.
  if (u->fireCounter == 0) Em4eGunShot(u);
  u->fireCounter = static_cast<uint8_t>((u->fireCounter + 1) % 3);
}

// Closes one hundredth of the remaining gap each frame: 100 units off becomes 99, then 98.01. It
// slows as it nears home and cannot overshoot. Only Idle calls it.
void Drift(Em4e* u) {
  u->position.x += (u->home.x - u->position.x) * 0.01f;
  u->position.y += (u->home.y - u->position.y) * 0.01f;
  u->position.z += (u->home.z - u->position.z) * 0.01f;
}

// ---- Sub-states ---------------------------------------------------------------------------------------

void Idle(Em4e* u) {
  Drift(u);
  if (u->routine[2] == 0) {
    // The awake flag is tested only in this first step. Once the aim countdown has begun, it runs
    // on into Fire even if the flag is cleared.
    if (!(u->placeFlags & EM4E_AWAKE)) return;
    u->routine[2] = 1;
    // Waking uses up the start sound, so a scripted motion played later stays without it.
    u->startSoundDone = 1;
    EmTypePlay(u, Cannon(u) ? kAimCannon : kAimGun, EM_NO_KEYS, 0, kPlayLoop);
    // Only the low byte of aimFrames is kept: 150 gives 150 frames, 256 gives 0. A count of 0,
    // also forced by shotNow, goes to Fire in this same call.
    u->routine[3] = u->shotNow ? 0 : static_cast<uint8_t>(u->aimFrames & 0xFF);
    u->shotNow = 0;
  }
  if (u->routine[3] > 0) {
    Em4eTrack(u);
    --u->routine[3];
  }
  if (u->routine[3] == 0) EmSetMoveState(u, EM4E_FIRE);
}

// Step 0 starts the aim or burst motion, step 1 tracks through a wait, step 2 is the gun's burst,
// and step 3 waits for the closing motion. The cannon goes from step 1 straight to 3.
void Fire(Em4e* u) {
  // One shell at a time: the cannon stays in step 0 while its last shell exists. The slot test
  // keeps the aim motion from being restarted every frame.
  if (Cannon(u) && u->routine[2] == 0 && u->shell.Get()) {
    if (u->ownSlot != kAimCannon) EmTypePlay(u, kAimCannon, EM_NO_KEYS, 5, kPlayOnce);
    return;
  }
  switch (u->routine[2]) {
    case 0:
      u->routine[2] = 1;
      if (Cannon(u)) {
        EmTypePlay(u, kAimCannon, EM_NO_KEYS, 0, kPlayOnce);
        // The shot motion's length counts as part of the interval. With an interval of 150 and a
        // 40-frame motion, 110 is left, and the random part makes the wait 118 to 133 frames. The
        // sum is then cut to a byte.
        const int wait = std::max(0, u->fireInterval - FrameCount(u, kCannonShot));
        u->routine[3] = static_cast<uint8_t>(wait + 8 + (EmTypeRand() & 0xF));
      } else {
        EmTypePlay(u, kBurst, EM_NO_KEYS, 0, kPlayLoop);
        u->routine[3] = 32;
        LoopSoundStart(u);
      }
      return;
    case 1:
      Em4eTrack(u);
      // A count of 32 returns 31 times and goes on at the 32nd call. A count already at 0, as
      // Em4eSetFireTiming leaves it, goes on at once.
      if (u->routine[3] > 0 && --u->routine[3] > 0) return;
      if (Cannon(u)) {
        EmTypePlay(u, kCannonShot, EM_NO_KEYS, 0, kPlayOnce);
        Em4eFireShell(u);
        u->routine[2] = 3;
      } else {
        // Byte arithmetic, kept: a fire interval short of the end motion wraps to a long burst.
        const uint8_t interval = static_cast<uint8_t>(u->fireInterval & 0xFF);
        const uint8_t end = static_cast<uint8_t>(FrameCount(u, kBurstEnd) & 0xFF);
        // The 32 frames already waited and the end motion are taken out of the interval. With 150
        // and a 20-frame end motion the burst lasts 98 frames, which is 33 shots; with an interval
        // of 40, -12 wraps to 244.
        u->routine[3] = static_cast<uint8_t>(interval - end - 32);
        u->fireCounter = 0;
        u->routine[2] = 2;
      }
      return;
    case 2:
      Em4eTrack(u);
      // The shot comes before the countdown, so even a burst whose count is 0 fires once.
      BurstFrame(u);
      if (u->routine[3] > 0 && --u->routine[3] > 0) return;
      EmTypePlay(u, kBurstEnd, EM_NO_KEYS, 0, kPlayOnce);
      u->routine[2] = 3;
      return;
    default:
      if (!EmEnded(u->motionStatus)) return;
      if (!Cannon(u)) LoopSoundStop(u);
      EmSetMoveState(u, EM4E_IDLE);
      return;
  }
}

void ScriptMotion(Em4e* u) {
  // Em4ePlayMotion can clear the motion while this state is running; this line then returns the
  // unit to Idle.
  if (u->scriptMotion == EM4E_NO_MOTION) return EmSetMoveState(u, EM4E_IDLE);
  if (EmEnterStep(u)) {
    if (u->scriptMotion == EM4E_ROOM_MOTION) EmTypePlayData(u, &u->roomMotion, 0, kPlayScript);
    else EmTypePlay(u, static_cast<uint32_t>(u->scriptMotion), EM_NO_KEYS, 0, kPlayScript);
    if (!u->startSoundDone) {
      u->startSoundDone = 1;
      u->startSound = RoomSound(u, u->startKind == 1 ? kSoundStartB : kSoundStartA);
      // A start sound begun while asleep is marked here, and Move cuts it off once the unit wakes.
      if (!(u->placeFlags & EM4E_AWAKE)) u->stopStartOnWake = 1;
    }
    return;
  }
  if (!EmEnded(u->motionStatus)) return;
  u->scriptMotion = EM4E_NO_MOTION;
  EmSetMoveState(u, EM4E_IDLE);
  RoomSound(u, kSoundScriptEnd);
}

void RunMove(Em4e* u) {
  // The state number is the index, so the order must match the EM4E_ state constants.
  static void (*const kStates[EM4E_STATES])(Em4e*) = {Idle, Fire, ScriptMotion};
  EmDispatch(u, kStates);
}

// Called every frame once the unit is dead, but the work is done only on the first. The unit is
// hidden and stops colliding; it is not released here.
void Die(Em4e* u) {
  if (!EmEnterStep(u)) return;
  EmTypeEffectAt(u, Bank(u), kEffectDie, u->position, &u->rotation);
  LoopSoundStop(u);
  RoomSound(u, kSoundDie);
  u->flags &= ~EM_OBJ_DRAWN;
  EmTypeCollision(u, false);
}

void AutoFireStep(Em4e* u) {
  Em4eTrack(u);
  BurstFrame(u);
}

// ---- The shell and the damage -------------------------------------------------------------------------

void ShellWatch(Em4e* u) {
  // A shell that is still held but can no longer be fetched has just ended. Until then its
  // position is saved each frame, because the blast needs a place after the object is gone.
  if (!u->shell.Held()) return;
  if (ModelObject* s = u->shell.Get()) {
    u->shellLast = s->position;
    return;
  }
  // This must come before Clear, since the shell's pointer is the key that finds its effects.
  EmEffectKillGroup(u->effectGroup, u->shell.unit);
  u->shell.Clear();
  EmTypeEffectAt(u, EM4E_CANNON_BANK, kEffectImpact, u->shellLast);
  EmTypeSoundStop(&u->shellSound);
  RoomSound(u, kSoundShellEnd, &u->shellLast);
  SystemWorkGame& g = g_SystemWork->game;
  g.status1 |= EM4E_STATUS1_SHELL_BLAST;
  const Vec4 blast{u->shellLast.x, u->shellLast.y + EM4E_BLAST_LIFT, u->shellLast.z, 1.0f};
  EmShotPortGet().WepShoot(nullptr, &blast, &blast, EM4E_BLAST_KIND, WEP_SHOT_NO_IMPACT | WEP_SHOT_NOT_COUNTED,
                           EM4E_BLAST_REACH);
  g.status2 |= STATUS2_MOVES_PENDING;
  // The recorded point is the shell's own last position, without the lift given to the blast.
  float* p = g_SystemWork->lastShotPoint;
  p[0] = u->shellLast.x, p[1] = u->shellLast.y, p[2] = u->shellLast.z, p[3] = 1.0f;
  g_SystemWork->explosiveShot = 1;
}

void TakeDamage(Em4e* u) {
  if (Dying(u) || !EmTypeTakeHit(u)) return;
  const uint8_t kind = u->hitRecord.kind;
  EmHitSetTimer(&u->hitRecord, 0, kind == kKindDense ? 17 : 1);
  EmApplyDamage(u, Em4eHitDamage(u, kind, EmTypeHitNear(u)), 0);
  EmSpawnHitEffect(u, Bank(u), kEffectHit, 0, 0, u->effectGroup);
  if (kind == kKindTenth) RoomSound(u, kSoundHeavyHit);
  if (u->hp > 0) {
    // smokeThreshold starts as the full hp, so a unit with 1000 begins to smoke below 500. Setting
    // it to 0 makes this happen once.
    if (u->smokeThreshold > 0 && u->hp < u->smokeThreshold / 2) {
      Effect(u, kEffectSmoke);
      u->smokeThreshold = 0;
    }
    return;
  }
  // An unbreakable unit goes to sleep when its hp runs out. Idle then holds at its first step, and
  // Move takes no more damage for it until it is woken.
  if (u->placeFlags & EM4E_UNBREAKABLE) {
    u->placeFlags &= ~EM4E_AWAKE;
    return EmSetMoveState(u, EM4E_IDLE);
  }
  EmEffectKillGroup(u->effectGroup, u);
  EmSetRoutine(u, EM_ROUTINE_DYING, 0);
  EmTypeRecordKill(u);
}

// ---- Init -------------------------------------------------------------------------------------------

void Init(Em4e* u) {
  const bool cannon = Cannon(u);
  if (!EmTypeSetBody(u, cannon ? kCannonModel : kGunModel, cannon ? kCannonTexture : kGunTexture,
                     cannon ? "XFile\\Em\\em4b\\em4b00.pmd" : "XFile\\Em\\em4e\\em4e00.pmd"))
    return;
  if (u->startKind == 1)
    for (int j : {2, 1, 8}) {
      if (j == 8 && cannon) continue;
      if (ModelPart* part = ModelGetJoint(u, j)) part->position = Vec4{0, 0, 0, 1};
    }
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{3000.0f, 3000.0f, 3000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 1, &centre, &size, 4);
  HitBodyInit(&u->body, 0.0f, 1000.0f, 0.0f, 600.0f, 600.0f, 600, 1000.0f, 0, 0x2000, 10);
  HitBodySetMode(&u->body, 3);
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  if (cannon) {
    HitShapeInitEx(u, 0, 0, 0, 1100, 1000, 1600, 5, HIT_SHAPE_ACTIVE);
    HitShapeAddEx(u, &u->shapes[0], 0, 0, -200, 800, 2600, 1300, 5, HIT_SHAPE_ACTIVE);
  } else {
    HitShapeInitEx(u, 0, 0, 0, 1200, 1700, 1300, 5, HIT_SHAPE_ACTIVE);
    HitShapeAddEx(u, &u->shapes[0], 0, 0, 0, 1200, 2400, 900, 5, HIT_SHAPE_ACTIVE);
    HitShapeAddEx(u, &u->shapes[1], 0, -400, 600, 600, 2600, 600, 6, HIT_SHAPE_ACTIVE);
  }
  EmTypeRegisterEffects(u, kGunEffects, EM4E_GUN_BANK);
  EmTypeRegisterEffects(u, kCannonEffects, EM4E_CANNON_BANK);
  u->effectGroup = static_cast<uint8_t>(WorldEffectPortGet().EffIdAlloc());
  // Drift pulls back to this point, so the unit must be in its place before its first Move. The hp
  // must be set by then too, as the smoke threshold copies it.
  u->home = u->position;
  EmFlagSet(u, 5);
  u->smokeThreshold = u->hp;
  u->scriptMotion = EM4E_NO_MOTION;
  u->fireInterval = u->aimFrames = 150;
  u->gunSound = EM4E_GUN_SOUND;
  EmSetMoveState(u, EM4E_IDLE);
  const bool aiming = u->startKind == 1;
  EmTypePlay(u, cannon ? (aiming ? kAimCannon : kRestCannon) : (aiming ? kAimGun : kRestGun), EM_NO_KEYS, 0, kPlayLoop);
  // Move's init branch does neither a motion step nor a state call, so both are done here for the
  // first frame.
  u->motionStatus = EmTypeStep(u);
  RunMove(u);
}

}  // namespace

// A point set by script comes first, then the player, 1400 above its position. With no player the
// unit's own position is returned, so callers get a valid point.
Vec4 Em4eTarget(const Em4e* u) {
  if (u->scriptTarget) return u->targetPoint;
  const EnemyBase* p = EmTypePlayer();
  if (!p) return u->position;
  return Vec4{p->position.x, p->position.y + 1400.0f, p->position.z, 1.0f};
}

float Em4ePitchUp(const Em4e* u) { return (Cannon(u) ? 80.0f : 50.0f) * kDeg; }
float Em4ePitchDown(const Em4e* u) { return (Cannon(u) ? 22.0f : 16.0f) * kDeg; }

// The rate falls with distance: 0.0196 radians (1.125 degrees) a frame up to 5000 units, half that
// at 10000. The floor of 5000 keeps close targets from giving a huge rate or a division by zero.
float Em4eTurnRate(float distance) { return 0.019634955f / (0.0002f * std::max(distance, 5000.0f)); }

void Em4eTrack(Em4e* u) {
  const Vec4 to = Em4eTarget(u);
  // A timed order from Em4eAimOrder takes precedence and ignores where the target is now. Its
  // count falls only when this method runs, so it waits while the turret isn't tracking.
  if (u->aimLeft > 0) {
    u->turretYaw = MathWrapAngle(u->turretYaw + u->aimYawStep);
    u->barrelPitch += u->aimPitchStep;
    --u->aimLeft;
    return;
  }
  const float yaw = u->rotation.y + u->turretYaw;
  const float step = MathYawStepTo(&u->position, &to, yaw, Em4eTurnRate(EmPlanarDistance(u->position, to)));
  u->turretYaw = MathWrapAngle(u->turretYaw + step);
  // Each frame covers a tenth of the gap: from 0 toward -30 degrees the pitch goes to -3, then
  // -5.7.
  u->barrelPitch = 0.9f * u->barrelPitch + 0.1f * WantedPitch(u);
  u->barrelPitch = std::clamp(u->barrelPitch, -Em4ePitchUp(u), Em4ePitchDown(u));
}

void Em4eAimNow(Em4e* u) {
  // Drops a timed order in progress; its remaining steps would otherwise be added to the new aim.
  u->aimLeft = 0;
  u->turretYaw = WantedYaw(u);
  u->barrelPitch = WantedPitch(u);
}

int Em4eHitDamage(const Em4e* u, uint8_t kind, bool near) {
  // Kinds above 48 do no damage. The division drops the remainder, so for kind 15 a base of 95
  // becomes 9 and anything under 10 becomes 0.
  int damage = kind <= 48 ? EmGetDamage(u, kind, near ? 1 : 0) : 0;
  if (kind == kKindTenth) damage /= 10;
  if (kind == kKindTenfold) damage *= 10;
  return damage;
}

void Em4eGunShot(Em4e* u) {
  EmTypeEffect(u, EM4E_GUN_BANK, kEffectMuzzle, 0, u->effectGroup);
  RoomSound(u, u->gunSound);
  const Vec4 start = JointPoint(u, kBarrelJoint, Vec4{0.0f, 375.0f, 5000.0f, 1.0f});
  // The random offset applies at 50000 units ahead, so the scatter widens with distance.
  const Vec4 end = JointPoint(u, kBarrelJoint, Vec4{1000.0f * MathRandSF(), 1000.0f * MathRandSF(), 50000.0f, 1.0f});
  EmShotPortGet().WepShoot(nullptr, &start, &end, 12, WEP_SHOT_NO_IMPACT | WEP_SHOT_NOT_COUNTED, 6000.0f);
  Vec4 point{}, normal{};
  uint32_t wall = 0;
  // A hit on the player ends the shot here, without the wall impact and tracer below.
  if (PlHitTestShot(&start, &end, &point, &normal, &wall)) {
    EmTypeVibrate(7);
    RoomSound(u, kSoundPlayerHit, &point);
    CamShakeStart(0, 0, 5, 22.0f, 2);
    PlSpawnHitEffect(0, EM4E_GUN_BANK, kEffectPlayerHit);
    PlTakeAttack(u, &EM4E_GUN_HIT, &start, &end);
    return;
  }
  Vec4 impact = end;
  Vec4 hit{};
  // If the line meets nothing, the far end stands in as the impact point, and the effects still
  // play.
  if (HitCheckLine(&HitSysSat, &start, &end, &hit, &normal, 0, 0)) impact = hit;
  const float dx = end.x - start.x, dy = end.y - start.y, dz = end.z - start.z;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  // Moves the impact 30 units further along the shot: a hit at z 8000, fired straight along z,
  // becomes 8030. The length test avoids a division by zero.
  if (length > 0.0f) impact = Vec4{impact.x + 30.0f * dx / length, impact.y + 30.0f * dy / length,
                                   impact.z + 30.0f * dz / length, 1.0f};
  const Vec4 along{-std::atan2(dy, std::sqrt(dx * dx + dz * dz)), std::atan2(dx, dz), 0.0f, 0.0f};
  EmTypeEffectAt(u, EM4E_GUN_BANK, kEffectImpact, impact, &along);
  EmTypeEffectAt(u, EM4E_GUN_BANK, kEffectTracer, start, &along);
  RoomSound(u, kSoundImpact, &impact);
}

void Em4eFireShell(Em4e* u) {
  EmTypeEffect(u, EM4E_CANNON_BANK, kEffectMuzzle, 0, u->effectGroup);
  RoomSound(u, kSoundShell);
  const Vec4 start = JointPoint(u, kBarrelJoint, Vec4{0.0f, 375.0f, 5000.0f, 1.0f});
  // The shell is aimed off the barrel's line, to a random side and downward. A random value of 0.5
  // for both gives 2500 sideways and 3500 down at 50000 units ahead.
  const float side = (EmTypeRand() & 1) ? 1.0f : -1.0f;
  const Vec4 aim = JointPoint(u, kBarrelJoint, Vec4{side * (1000.0f * MathRandSF() + 2000.0f),
                                                    -3000.0f * MathRandSF() - 2000.0f, 50000.0f, 1.0f});
  uint32_t modelLength = 0, textureLength = 0;
  const uint8_t* model = CoreDataSlot(kShellModel, &modelLength);
  const uint8_t* texture = CoreDataSlot(kShellTexture, &textureLength);
  const EmBlock m{const_cast<uint8_t*>(model), model ? modelLength : 0, 0};
  const EmBlock t{const_cast<uint8_t*>(texture), texture ? textureLength : 0, 0};
  const Vec4 turn{u->rotation.x + u->barrelPitch, u->rotation.y + u->turretYaw, 0.0f, 0.0f};
  EmObjectPort& objects = EmObjectPortGet();
  ModelObject* s = objects.ObjCreateDebris(u, m, t, &start, &turn, kShellFlags, &EM4E_SHELL_HIT);
  // Without an object the shell reference is left alone, so ShellWatch sets off no blast and Fire
  // has nothing new to wait for.
  if (!s) return;
  const float dx = aim.x - start.x, dy = aim.y - start.y, dz = aim.z - start.z;
  const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
  const Vec4 velocity = length > 0.0f ? Vec4{1000.0f * dx / length, 1000.0f * dy / length, 1000.0f * dz / length, 0.0f}
                                      : Vec4{0.0f, 0.0f, 1000.0f, 0.0f};
  objects.ObjDebrisSetMotion(s, &velocity, 0.0f, 100.0f, 300);
  u->shell.Set(s);
  // Saved at once, so a shell that ends before the next ShellWatch still has a blast position.
  u->shellLast = s->position;
  u->shellSound = SndSeRequest(kRoomSounds, kSoundShellFlight, &s->position.x, 0, 0, &s->flags);
  EmEffectSpawn(s, -1, nullptr, nullptr, EM4E_CANNON_BANK, kEffectShell, 0, u->effectGroup, s);
}

// ---- The room's operations -------------------------------------------------------------------------

void Em4eKill(Em4e* u) {
  // The check keeps a kill from being recorded twice. The unbreakable flag is not consulted, so
  // this ends such units as well.
  if (Dying(u)) return;
  u->hp = 0;
  EmTypeRecordKill(u);
  EmSetRoutine(u, EM_ROUTINE_DYING, 0);
}

void Em4ePlayMotion(Em4e* u, int32_t motion) {
  if (Dying(u)) return;
  u->scriptMotion = motion;
  // Clearing the motion changes no state by itself: only a running ScriptMotion notices it, and an
  // idle or firing unit carries on.
  if (motion != EM4E_NO_MOTION) EmSetMoveState(u, EM4E_SCRIPT_MOTION);
}

void Em4ePlayRoomMotion(Em4e* u, const MotionData* motion) {
  if (Dying(u)) return;
  if (!motion) return Em4ePlayMotion(u, EM4E_NO_MOTION);
  // The struct is copied, so the caller's pointer is not kept.
  u->roomMotion = *motion;
  Em4ePlayMotion(u, EM4E_ROOM_MOTION);
}

void Em4eSetFireTiming(Em4e* u, int32_t interval, int32_t aimFrames) {
  if (Dying(u)) return;
  u->fireInterval = interval;
  u->aimFrames = aimFrames;
  u->shotNow = 1;
  // Cuts short the wait in progress, be it aiming, the delay before a shot or a burst. shotNow
  // stays set until Idle next starts its count, so that aim is skipped too.
  u->routine[3] = 0;
}

void Em4eStartAutoFire(Em4e* u) {
  // A repeated order is ignored, so the motion and the shot rhythm don't start over.
  if (Dying(u) || u->hp <= 0 || (u->placeFlags & EM4E_AUTO_FIRE)) return;
  u->placeFlags |= EM4E_AUTO_FIRE;
  if (Cannon(u)) EmTypePlay(u, kAimCannon, EM_NO_KEYS, 0, kPlayOnce);
  else EmTypePlay(u, kBurst, EM_NO_KEYS, 0, kPlayLoop);
  LoopSoundStart(u);
  u->fireCounter = 0;
}

void Em4eStopAutoFire(Em4e* u) {
  if (Dying(u) || u->hp <= 0) return;
  u->placeFlags &= ~EM4E_AUTO_FIRE;
  LoopSoundStop(u);
  EmSetMoveState(u, EM4E_IDLE);
}

void Em4eAimOrder(Em4e* u, const Vec4* point, int frames) {
  if (Dying(u) || u->hp <= 0) return;
  u->scriptTarget = point ? 1 : 0;
  if (point) u->targetPoint = *point;
  // Zero or negative frames aim at once, which also keeps the divisions below from dividing by
  // zero.
  if (frames <= 0) return Em4eAimNow(u);
  u->aimLeft = frames;
  u->aimPitchStep = (WantedPitch(u) - u->barrelPitch) / static_cast<float>(frames);
  // Wrapping the difference picks the shorter way round: from 170 to -170 degrees is +20, not
  // -340, so 10 frames take 2 degrees each.
  u->aimYawStep = MathWrapAngle(WantedYaw(u) - u->turretYaw) / static_cast<float>(frames);
}

void Em4eSetGunSound(Em4e* u, int flag) {
  if (Dying(u) || Cannon(u)) return;
  u->gunSound = flag ? EM4E_GUN_SOUND_B : EM4E_GUN_SOUND;
}

void Em4e::Move() {
  if (routine[0] == EM_ROUTINE_INIT) {
    // Flags set before the first Move are lost here, so the room must wake the unit afterwards.
    placeFlags = 0;
    Init(this);
  } else {
    if (stopStartOnWake && (placeFlags & EM4E_AWAKE)) {
      EmTypeSoundStop(&startSound);
      stopStartOnWake = 0;
    }
    // Runs even when the cannon is dying, so a shell in flight still explodes after its turret is
    // gone.
    if (Cannon(this)) ShellWatch(this);
    if (placeFlags & EM4E_AWAKE) TakeDamage(this);
    PoseJoints(this);
    // Fire and ScriptMotion read this status later in the same frame to see whether their motion
    // has ended, so the step comes before them.
    motionStatus = Dying(this) ? 0 : EmTypeStep(this);
    static void (*const kRoutines[])(Em4e*) = {nullptr, RunMove, nullptr, Die};
    // Also catches hp that ran out without TakeDamage. Die is called directly, so death starts in
    // this same frame.
    if (hp <= 0 && !(placeFlags & EM4E_UNBREAKABLE)) {
      if (!Dying(this)) EmSetRoutine(this, EM_ROUTINE_DYING, 0);
      Die(this);
    } else if (!Cannon(this) && (placeFlags & EM4E_AUTO_FIRE)) {
      AutoFireStep(this);
    } else if (routine[0] < 4 && kRoutines[routine[0]]) {
      kRoutines[routine[0]](this);
    }
  }
  if (routine[0] == EM_ROUTINE_REMOVE) {
    // The slot goes back to the pool here, so nothing may touch the unit after it; hence the
    // return.
    g_EnemyPool.ReleaseNow(this);
    return;
  }
  HitBodyStep(&body);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em4e, EM4E_MODULE_FILE);
