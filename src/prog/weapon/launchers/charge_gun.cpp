/*
 * Works a gun that fires when a charge is released, through raise, charge, fire and lower states
 * that advance by the inherited step. Bits in classCounter tie them together: StateCharge follows
 * the charging and charged bits, StateFire turns the charged bit into the kind of shot, and
 * PerFrame restores the ready bit once recovery has run out. Charging leaves effects and a sound
 * behind, so StateFire, StateLower and PutAway each stop both. Shot makes the hit tests, spawns
 * the blast and keeps the shot statistics.
 */
#include "prog/weapon/launchers/charge_gun.h"

#include <cmath>

#include "prog/enemy/lib/em_hit_test.h"
#include "prog/player/base/player_base.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/weapon/base/weapon_data.h"
#include "prog/weapon/seam/wep_effect_port.h"
#include "prog/weapon/seam/wep_player_port.h"
#include "prog/weapon/seam/wep_sound_port.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace {

enum : int { kBank = 87, kMuzzleJoint = 8 };
enum : int32_t { kRecoveryFrames = 60, kChargeFrames = 60 };
constexpr float kMuzzleReach = 800.0f, kBeamReach = 50000.0f, kBeamRadius = 6000.0f;
enum : int { kKind = 46 };

// The rows with WEP_BIND_CLEAR cover the entries 57 to 66 that launcher 14 binds in its own table;
// this gun gives them no number.
constexpr WepEntryBind kBind[] = {{0, 10},
                                  {1, 24},
                                  {2, 13},
                                  {3, 25},
                                  {6, 15},
                                  {7, 26},
                                  {8, 14},
                                  {9, 27},
                                  {11, 16},
                                  {12, 28},
                                  {13, 11},
                                  {14, 29},
                                  {15, 12},
                                  {16, 30},
                                  {87, 23},
                                  {88, 32},
                                  {91, 22},
                                  {92, 31},
                                  {57, WEP_BIND_CLEAR},
                                  {58, WEP_BIND_CLEAR},
                                  {61, WEP_BIND_CLEAR},
                                  {63, WEP_BIND_CLEAR},
                                  {64, WEP_BIND_CLEAR},
                                  {65, WEP_BIND_CLEAR},
                                  {66, WEP_BIND_CLEAR}};

Vec4 Origin(const Mtx44& m) { return Vec4{m.m[12], m.m[13], m.m[14], 1.0f}; }
Vec4 Point(const Mtx44& m, float x, float y, float z) {
  const Vec4 local{x, y, z, 1.0f};
  Vec4 out{};
  MtxApplyPoint(&m, &local, &out);
  out.w = 1.0f;
  return out;
}
// The w of 0 keeps the matrix translation out, so the result is an offset to add to a point,
// whereas Point uses w 1 and gives a place in the world.
Vec4 Direction(const Mtx44& m, float x, float y, float z) {
  const Vec4 local{x, y, z, 0.0f};
  Vec4 out{};
  MtxApplyVector(&m, &local, &out);
  out.w = 0.0f;
  return out;
}

}  // namespace

bool WepChargeGun46::Load(PlayerBase* p) {
  itemId = 65;
  if (!LoadOnJoint9(p, 7, 6, "XFile\\Em\\wep\\wep5200.pmd")) return false;
  idleMotion = WepSlotMotion(35);
  ReturnToIdle();
  recoveryLimit = kRecoveryFrames, chargeLimit = kChargeFrames;
  recovery = chargeCounter = 0;
  WepSetSway(this, kWepSwayDefault);
  return true;
}

void WepChargeGun46::SetupOwner(PlayerBase* p) { WepBindEntries(p, kBind); }

void WepChargeGun46::GaugeTimers(int32_t timer[2], int32_t limit[2]) const {
  timer[0] = recovery, limit[0] = recoveryLimit;
  timer[1] = chargeCounter, limit[1] = chargeLimit;
}

// Counts recovery up only while the ready bit is clear. StateFire clears the bit and zeroes the
// counter, so with a limit of 60 the 60th call after a shot sets the bit again, and the counter
// then rests at the limit, which keeps the gauge full.
void WepChargeGun46::PerFrame() {
  if (classCounter & WEP_CHARGE_READY) return;
  if (++recovery >= recoveryLimit) {
    recovery = recoveryLimit;
    classCounter |= WEP_CHARGE_READY;
  }
}

// Group and owner must match those StateCharge spawns with. The blast effects in Shot carry group
// 0 and no owner, so they do not belong to this set.
void WepChargeGun46::KillChargeEffects() {
  PlayerBase* p = OwnerPlayer();
  WepEffectPortGet().EffKillParticles(0, WEP_EFFECT_GROUP, p, p);
  WepEffectPortGet().EffKill(0, WEP_EFFECT_GROUP, p);
  WepEffectPortGet().EffKillObjects(0, WEP_EFFECT_GROUP, p);
}

// A handle of 0 means no sound is held; clearing it makes a second call harmless.
void WepChargeGun46::StopChargeSound() {
  if (chargeSound) WepSoundPortGet().SndSeStop(chargeSound);
  chargeSound = 0;
}

// Raising drops any earlier charge, then step 2 simply holds until the state is changed from
// outside.
void WepChargeGun46::StateRaise() {
  switch (step) {
    case 0:
      Play(47);
      GripToBody();
      classCounter &= static_cast<uint8_t>(~WEP_CHARGE_FLAGS);
      chargeCounter = 0;
      step = 1;
      break;
    case 1:
      if (MotionEnded()) step = 2;
      break;
    default:
      break;
  }
}

void WepChargeGun46::StateCharge() {
  PlayerBase* p = OwnerPlayer();
  switch (step) {
    case 0:
      GripToHand();
      Play(35);
      step = 1;
      break;
    case 1:
      if (!(classCounter & WEP_CHARGE_CHARGING)) break;
      // Stop the old sound before its handle is overwritten, since afterwards nothing here could
      // stop it.
      StopChargeSound();
      chargeSound = WepSoundAtObject(this, 4);
      Play(36);
      WepEffectPortGet().EffSpawn(this, -1, nullptr, nullptr, kBank, 3, 0, WEP_EFFECT_GROUP, p, nullptr);
      classTally = 0;
      step = 2;
      break;
    case 2:
      if (classTally % 6 == 0)
        WepEffectPortGet().EffSpawn(this, -1, nullptr, nullptr, kBank, 1, 0, WEP_EFFECT_GROUP, p, nullptr);
      if (classTally % 12 == 0) WepVibrate(10);
      // The tally starts at 0, so effects come at 0, 6, 12 and vibration at 0, 12, 24. It stops at
      // 127, where 127 % 6 is 1 and 127 % 12 is 7, so a tally stuck at the cap triggers neither.
      if (classTally < INT8_MAX) ++classTally;
      if (classCounter & WEP_CHARGE_CHARGED) {
        WepVibrate(0);
        WepSoundAtObject(this, 6);
        WepEffectPortGet().EffSpawn(this, -1, nullptr, nullptr, kBank, 4, 0, WEP_EFFECT_GROUP, p, nullptr);
        step = 3;
      }
      break;
    default:
      // The tally is carried over from step 2: at 8 or more the first pass here vibrates at once,
      // and after that every ninth pass does.
      if (++classTally >= 9) {
        classTally = 0;
        WepVibrate(10);
      }
      break;
  }
}

void WepChargeGun46::StateFire() {
  if (step == 0) {
    KillChargeEffects();
    StopChargeSound();
    GripToHand();
    // Read the charged bit before the flags are cleared below; it picks the shot, the motion and
    // the vibration.
    const bool charged = classCounter & WEP_CHARGE_CHARGED;
    Shot(charged);
    Play(charged ? 33 : 37, 5);
    WepVibrate(charged ? 11 : 7);
    WepShotNoise();
    // Clearing the ready bit together with recovery = 0 is what makes PerFrame start counting
    // again.
    classCounter &= static_cast<uint8_t>(~(WEP_CHARGE_FLAGS | uint8_t{WEP_CHARGE_READY}));
    chargeCounter = recovery = 0;
    step = 1;
  }
  if (MotionEnded()) state = step = 0;
}

void WepChargeGun46::StateLower() {
  if (step == 0) {
    KillChargeEffects();
    StopChargeSound();
    Play(48, 5);
    GripToBody();
    classCounter &= static_cast<uint8_t>(~WEP_CHARGE_FLAGS);
    chargeCounter = 0;
    step = 1;
    return;
  }
  if (MotionEnded()) state = step = 0;
}

// Recovery and the ready bit are left alone, so putting the gun away neither restarts nor skips
// the wait after a shot.
void WepChargeGun46::PutAway() {
  WeaponBase::PutAway();
  GripToBody();
  ReturnToIdle();
  state = step = 0;
  KillChargeEffects();
  StopChargeSound();
  Play(35, 5);
  SetupOwnerMotions();
  classCounter &= static_cast<uint8_t>(~WEP_CHARGE_FLAGS);
  chargeCounter = 0;
}

// Returns the summed results of the hit tests, but the statistics rise by one shot and at most one
// hit, however many spheres or beams struck.
int WepChargeGun46::Shot(bool charged) {
  PlayerBase* p = OwnerPlayer();
  const FrameObject* muzzlePart = ModelGetPart(this, kMuzzleJoint);
  // These are references to the live part matrices, not copies, so an update made before they are
  // used shows in the points. Without the part, the weapon's own matrix serves.
  const Mtx44& muzzle = muzzlePart ? muzzlePart->world : world;
  const FrameObject* rootPart = ModelGetPart(this, 0);
  const Mtx44& root = rootPart ? rootPart->world : world;
  int hits = 0;
  Vec4 record = Origin(muzzle);
  if (!charged) {
    if (p) p->kind46LineSwitch = 0;
    const Vec4 from = Point(muzzle, kMuzzleReach, 0.0f, 0.0f);
    // The gun fires along its negative x axis. The spheres span x -6300 to 300, -3300 to 300 and
    // -1100 to 500, so together the blast widens with distance.
    static constexpr struct {
      float x, radius;
    } kSpheres[] = {{-3000.0f, 3300.0f}, {-1500.0f, 1800.0f}, {-300.0f, 800.0f}};
    for (const auto& sphere : kSpheres) {
      const Vec4 centre = Point(root, sphere.x, 0.0f, 0.0f);
      // Set before the wall test, so the sound and the recorded shot point end up at the last
      // sphere's centre, x -300, even when a wall blocks it.
      record = centre;
      // A wall between the muzzle side and the centre cancels this sphere alone; the others are
      // still tried.
      if (HitCheckLine(&HitSysEat, &from, &centre, nullptr, nullptr, 0, EM_WALL_MASK)) continue;
      hits += WepPlayerPortGet().WepShoot(nullptr, &centre, &centre, kKind, 0, sphere.radius);
    }
    WepEffectPortGet().EffSpawn(this, -1, nullptr, nullptr, kBank, 0, 0, 0, nullptr, nullptr);
    WepSound(2, &record);
  } else {
    if (p) {
      p->kind46LineSwitch = 1;
      ModelLinkPartMatrices(p);
    }
    static constexpr struct {
      float y, z;
    } kBeams[] = {{0.0f, 0.0f}, {100.0f, 0.0f}, {-100.0f, 0.0f}, {0.0f, 100.0f}, {0.0f, -100.0f}};
    for (const auto& beam : kBeams) {
      // The start lies at x 800, opposite to the direction of fire, so a beam runs from 800 to
      // -49200 in muzzle space. The side offset enters both start and reach: a beam starting at y
      // 100 ends at y 200.
      const Vec4 start = Point(muzzle, kMuzzleReach, beam.y, beam.z);
      const Vec4 reach = Direction(muzzle, -kBeamReach, beam.y, beam.z);
      const Vec4 end{start.x + reach.x, start.y + reach.y, start.z + reach.z, 1.0f};
      hits += WepPlayerPortGet().WepShoot(p, &start, &end, kKind, 0, kBeamRadius);
    }
    const Vec4 origin = Origin(muzzle);
    const Vec4 reach = Direction(muzzle, -kBeamReach, 0.0f, 0.0f);
    const Vec4 end{origin.x + reach.x, origin.y + reach.y, origin.z + reach.z, 1.0f};
    static constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
    BeamDraw(&origin, &end, kWhite);
    const Vec4 v = Direction(muzzle, -1000.0f, 0.0f, 0.0f);
    // Yaw comes first; turning the direction back by it leaves x at 0 and the horizontal length in
    // z, from which pitch follows. For (707, 707, 0) yaw is 90 degrees, turned is (0, 707, 707)
    // and pitch is -45 degrees.
    const float yaw = MathWrapAngle(std::atan2(v.x, v.z));
    const float c = std::cos(-yaw), s = std::sin(-yaw);
    const Vec4 turned{v.x * c + v.z * s, v.y, -v.x * s + v.z * c, 0.0f};
    const float pitch = MathWrapAngle(-std::atan2(turned.y, turned.z));
    const Vec4 rotation{pitch, yaw, 0.0f, 0.0f};
    WepEffectPortGet().EffSpawn(nullptr, -1, &origin, &rotation, kBank, 8, 0, 0, nullptr, nullptr);
    WepEffectPortGet().EffSpawn(this, -1, nullptr, nullptr, kBank, 5, 0, 0, nullptr, nullptr);
    WepSound(0, &origin);
    record = origin;
  }
  StatFlagSet(WEP_STAT_SHOT_NOISE);
  StatFlagSet(WEP_STAT_IMPACT);
  SystemWork& sw = *g_SystemWork;
  sw.lastShotPoint[0] = record.x, sw.lastShotPoint[1] = record.y, sw.lastShotPoint[2] = record.z;
  sw.lastShotPoint[3] = 1.0f;
  sw.explosiveShot = 1;
  SystemWorkGame& tally = sw.game;
  if (hits > 0) ++tally.chapterHits, ++tally.totalHits;
  ++tally.chapterShots, ++tally.totalShots;
  return hits;
}

// Only the drawn beam is cut at the first wall; Shot hands its hit segments over at full length.
// With no wall in the way, the end effect appears at the far end.
void WepChargeGun46::BeamDraw(const Vec4* start, const Vec4* end, const uint8_t rgba[4]) {
  Vec4 stop = *end;
  Vec4 hit{}, normal{};
  if (HitCheckLine(&HitSysEat, start, end, &hit, &normal, 0, EM_WALL_MASK)) stop = hit;
  for (int element = 0; element < 3; ++element)
    WepEffectPortGet().EffParticleAlong(kBank, 2, element, start, &stop, rgba);
  WepEffectPortGet().EffSpawn(nullptr, -1, &stop, nullptr, kBank, 6, 0, 0, nullptr, nullptr);
}
