/*
 * Runs the shotguns' ready routine: aim in, hold with side steps, a shot of many pellets followed
 * by the pump, and reload. It reuses the single family's hold and re-aim pieces with the shotgun
 * slots. PlSpreadPellet lays out the pellets in the space of the hand, and Pellets turns each into
 * world space and fires it as a shot of its own. The aim-in may run faster than normal, so each
 * way out of it puts motion.speed back to 1.
 */
#include "prog/player/family/spread.h"

#include <cmath>

#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/family/family.h"
#include "prog/player/family/single.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/player/weapon/pl_lock_on.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/camera/cam_follow.h"

namespace {

enum : int { kPartGun = 4, kPartHand = 10, kPartFoot = 20 };
constexpr float kPi = 3.1415927f;
constexpr float kWeapon8Speed = 1.4f, kPumpFrom = 10.0f, kShotReach = 6000.0f, kLevelAim = 0.1f;
constexpr float kRingX = 234.5f, kCentreX = -15.5f, kY = -24.0f, kZ = 38.33f;
constexpr float kRingStep = 150.0f, kSpreadStep = 1500.0f, kCentreSpread = 100.0f, kRange = -50000.0f;
// Six unit directions 60 degrees apart. The first number scales the z offset and the second the y
// offset.
constexpr float kRing[6][2] = {{0.866f, 0.5f}, {-0.866f, 0.5f}, {0.866f, -0.5f}, {-0.866f, -0.5f}, {0.0f, 1.0f},
                               {0.0f, -1.0f}};

HeldWeapon* Main(PlayerBase* p) { return p->weaponHolder.mainWeapon; }
uint8_t Weapon() { return g_SystemWork->game.weaponId; }

void Released(PlayerBase* p) {
  p->motion.speed = 1.0f;
  PlFamilyRelease(p, true);
}

// ---- Step 0: aim in -------------------------------------------------------------------------------

constexpr const WepFamilySlots& kSlots = kWepSlotsShotgun;

void AimInStart(PlayerBase* p) {
  p->stateWork[PL_WORD_CUE] = 0;
  p->weaponHolder.pumpCountdown = 0;
  p->weaponHolder.aimPitchStep = 0.0f;
  PlFamilyPitchFromCamera(p);
  PlAimYawOffsetSet(p, 0.0f);
  PlHeadLookSet(&p->headLook, PlPair{}, PlPair{}, 0);
  p->weaponHolder.aimYawPending = CamTakeAimYaw();
  PlLockOnAcquire(p);
  // Under the action mark the aim-in plays without root motion.
  const uint32_t flags = (p->playerFlags & PL_FLAG_ACTION_MARK) ? MOT_PLAY_LOOP : MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
  PlFamilyAimStart(p, WepAimInSet(kSlots), 3, flags);
  if (Weapon() == WEAPON_SHOTGUN_8) p->motion.speed = kWeapon8Speed;
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  p->routine[3] = 1;
}

void AimInTurn(PlayerBase* p) {
  if (PlFamilyFrame(p) >= 5.0f) PlAimUpdate(p);
  const float f = PlFamilyFrame(p);
  if (f >= 1.7f && f <= 2.3f) PlFamilyAimCue(p);
  PlFamilyAimInTurn(p);
  PlFamilyMotionStep(p);
  if (PlFamilyFrame(p) >= (Weapon() == WEAPON_SHOTGUN_8 ? 8.0f : 10.0f)) {
    // The speed goes back to normal before the hold, or its poses would run at weapon 8's faster
    // rate.
    p->motion.speed = 1.0f;
    PlFamilySound(p, 2, 9, kPartHand);
    PlFamilyTo(p, 1, 0);
  }
  PlFamilyBlendSmooth(p);
}

void AimInSettle(PlayerBase* p) {
  if (PlMotionEnded(PlFamilyMotionStep(p))) {
    PlFamilySound(p, 5, 0, kPartFoot);
    PlFamilyTo(p, 1, 0);
  }
  PlFamilyBlendSmooth(p);
}

constexpr PlFamilyStep kAimIn[] = {AimInStart, AimInTurn, AimInSettle};

void AimIn(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kAimIn, 3)) return;
  if (!PlFamilyMayAct()) {
    Released(p);
    return;
  }
  if (PlFamilyReloadRequest(p, 1, false))
    p->motion.speed = 1.0f;
  else
    PlFamilyAimPoint(p, true);
}

// ---- Step 1: aim hold ---------------------------------------------------------------------------------

void HoldStart(PlayerBase* p) {
  PlFamilyAimStart(p, kSlots.hold, 3, MOT_PLAY_LOOP);
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  PlFamilyMotionStep(p);
  p->routine[3] = 1;
}

// This is called from Hold in the frame the ready is released, so the step table needs no lower
// entry.
void Lower(PlayerBase* p) {
  PlFamilyLowerMotion(p, 3, kSlots);
  PlFamilyMotionStep(p);
}

void HoldMotion(PlayerBase* p) { PlSingleHoldMotionSides(p, kSlots); }

// Both side steps share one function. They sit at 2 and 3 so that the finish stays at 4, where
// Pump hands over.
constexpr PlFamilyStep kHold[] = {HoldStart, HoldMotion, PlFamilySideStep, PlFamilySideStep,
                                  PlSingleHoldFinish};

void Hold(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kHold, 5)) return;
  PlAimUpdate(p);
  PlReadyFrameCommon(p, 1, 0, 0);
  if (!PlFamilyMayAct()) {
    if (p->playerFlags & PL_FLAG_ACTION_MARK)
      PlFamilyEnter(p, PL_NORMAL_CROUCH_LOOK, 0, 0);
    else
      Lower(p);
    return;
  }
  if (PlFamilyFireRequest(p, 3, false)) PlFamilyTo(p, 2, 0);
}

// ---- Step 2: fire and pump ----------------------------------------------------------------------------

void Pellets(PlayerBase* p) {
  // One angle is carried through the whole loop, so each pellet's direction depends on those
  // before it and they must be made in order.
  float angle = MathRandSF();
  const int n = PlSpreadPellets(Weapon());
  for (int i = 0; i < n; ++i) {
    const PlPellet pellet = PlSpreadPellet(i, &angle);
    // The water test is done for the first pellet only, so a shot gives one splash sound and not
    // one for each pellet. With no weapon in hand the player's position stands in for the muzzle.
    if (i == 0) {
      const Vec4& muzzle = Main(p) ? Main(p)->muzzle : p->position;
      float water = 0.0f;
      if (PlEffectPortGet().EffWaterHeight(&muzzle, &water) && muzzle.y <= water)
        SndSeRequest(2, 11, &muzzle.x, 0, 0, nullptr);
    }
    // The start is transformed as a point and the direction as a direction, so the hand's position
    // is added only once.
    const Vec4 start = PlFamilyInPart(p, kPartHand, pellet.start, false),
               direction = PlFamilyInPart(p, kPartHand, pellet.direction, true);
    const Vec4 end{start.x + direction.x, start.y + direction.y, start.z + direction.z, 1.0f};
    EmShotPortGet().WepShoot(p, &start, &end, Weapon(), pellet.flags, kShotReach);
  }
}

void Shot(PlayerBase* p) {
  HeldWeapon* w = Main(p);
  WepUseShot(w);
  // The fire poses and the body pose come before the pellets, which are placed from the hand part.
  PlFamilyFirePoses(p, kSlots.fire);
  PlFamilyPose(p);
  Pellets(p);
  p->stateWork[PL_WORD_FIRED] = p->stateWork[PL_WORD_LOCKOUT] = 1;
  WepSetState(w, WEP_STATE_FIRE);
  PlFamilyShotRecoil(p);
  p->routine[3] = 1;
}

float PumpFrame() {
  // The player kind is tested first: kind 2 gets frame 37 with weapon 8 as well, not 32.
  if (g_SystemWork->game.playerKind == PL_KIND_2) return 37.0f;
  return Weapon() == WEAPON_SHOTGUN_8 ? 32.0f : 40.0f;
}

void Pump(PlayerBase* p) {
  const bool ready = PlFamilyMayAct();
  // From the pump's frame 10 the aim follows the player again, but only while the ready is held.
  if (PlFamilyFrame(p) >= kPumpFrom && ready) PlAimUpdate(p);
  PlFamilyMotionStep(p);
  if (PlFamilyFrame(p) >= kPumpFrom) PlFamilyPose(p);
  if (PlFamilyFrame(p) < PumpFrame()) return;
  if (ready && PlFireHeld() && !WepHasShot(Main(p))) PlFamilySound(p, 2, 3, kPartGun);
  // The hold's finish plays out the rest of the pump, and a new shot may be asked for during it.
  PlFamilyTo(p, 1, 4);
}

constexpr PlFamilyStep kFire[] = {Shot, Pump};

void Fire(PlayerBase* p) { PlFamilyRunSubStep(p, kFire, 2); }

// ---- Step 4: reload ---------------------------------------------------------------------------------

void ReloadStart(PlayerBase* p) {
  PlFamilyPlay(p, PlFamilyReloadMotion(kSlots), 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  PlFamilyMotionStep(p);
  p->weaponHolder.pumpCountdown = 0;
  p->weaponHolder.reloading = 1;
  WepSetState(Main(p), WEP_STATE_RELOAD);
  p->routine[3] = 1;
}

void ReloadPlay(PlayerBase* p) {
  PlFamilyMotionStep(p);
  const bool done = PlFamilyFrame(p) >= PlReloadDoneFrame();
  const bool ready = PlFamilyMayAct();
  if (done && !ready) {
    p->weaponHolder.reloading = 0;
    if (p->playerFlags & PL_FLAG_ACTION_MARK) {
      PlFamilyEnter(p, PL_NORMAL_CROUCH_LOOK, 0, 0);
    } else {
      // Without the action mark a released reload goes to standing with a 9-frame blend, not
      // through Lower.
      p->idleBlendFrames = 9;
      PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 2);
    }
    return;
  }
  // A tilted aim goes on to the re-aim at the done frame. A level one waits until one frame before
  // the last, so with a last frame of 60 it leaves from 59.
  if (std::fabs(g_PlAim.value) > kLevelAim) {
    if (done) p->routine[3] = 2;
  } else if (PlFamilyFrame(p) >= PlFamilyLastFrame(p) - 1.0f) {
    p->weaponHolder.reloading = 0;
    PlFamilyTo(p, 1, 0);
  }
}

void ReAimStart(PlayerBase* p) { PlSingleReAimStart(p, kSlots); }

void ReAim(PlayerBase* p) {
  // The tilted path left ReloadPlay with reloading still 1, so it is cleared here before the
  // shared re-aim runs.
  p->weaponHolder.reloading = 0;
  PlSingleReAim(p);
}

constexpr PlFamilyStep kReload[] = {ReloadStart, ReloadPlay, ReAimStart, ReAim};

void Reload(PlayerBase* p) { PlFamilyRunSubStep(p, kReload, 4); }

constexpr PlFamilyStep kSteps[] = {AimIn, Hold, Fire, nullptr, Reload};

}  // namespace

// One centre pellet plus full rings of six: 13 is two rings, 19 is three.
int PlSpreadPellets(uint32_t weapon) { return weapon == WEAPON_SHOTGUN_8 ? 19 : 13; }

PlPellet PlSpreadPellet(int i, float* angle) {
  PlPellet out{};
  // The centre pellet has its own start and a small random spread, carries no flags and leaves the
  // angle alone.
  if (i == 0) {
    out.start = Vec4{kCentreX, kY, kZ, 1.0f};
    out.direction = Vec4{kRange, kCentreSpread * MathRandSF(), kCentreSpread * MathRandSF(), 0.0f};
    out.flags = 0;
    return out;
  }
  // k is the ring, m a finer count that grows every three pellets. For i = 8, k is 2, m is 3 and
  // the ring entry is (-0.866, 0.5), so y is -24 + 150 = 126 and z is 38.33 - 259.8 = -221.47.
  const int k = (i - 1) / 6 + 1, m = (i - 1) / 3 + 1;
  const float f = kRing[(i - 1) % 6][0], e = kRing[(i - 1) % 6][1];
  const float y = kY + kRingStep * k * e, z = kZ + kRingStep * k * f;
  out.start = Vec4{kRingX, y, z, 1.0f};
  *angle += MathRandF() + kPi;
  // The angle has just moved by half a turn plus a random amount, which throws neighbouring
  // pellets to different sides. The circle's radius is 1500 times m, so 1500 for pellets 1 to 3
  // and 9000 for 16 to 18, over a length of 50000.
  out.direction = Vec4{kRange, kSpreadStep * m * std::sin(*angle) + y, kSpreadStep * m * std::cos(*angle) + z, 0.0f};
  // Of the ring pellets only each fourth goes without the no-impact flag: 4, 8 and 12, and also 16
  // for weapon 8.
  out.flags = WEP_SHOT_SPREAD | (i % 4 != 0 ? WEP_SHOT_NO_IMPACT : 0);
  return out;
}

void WepFamilySpread(PlayerBase* p) {
  PlFamilyRunStep(p, kSteps, 5);
  PlLockOnStep(p);
  // The countdown runs after the step whatever the step was, and it stops at 0.
  if (p->weaponHolder.pumpCountdown > 0) --p->weaponHolder.pumpCountdown;
}
