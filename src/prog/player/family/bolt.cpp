/*
 * Runs a bolt weapon's readied states: WepFamilyBoltAction picks a step from kSteps by routine[2]
 * each frame, and steps with several phases pick a sub-step by routine[3]. Whether the bolt has
 * been worked is kept in one bit of the weapon's classCounter. Shot sets it when the magazine runs
 * dry, Cycle clears it, and Hold reads it to choose between the fire step and the reload step. The
 * bit lives on the weapon, so it outlasts the step that set it.
 */
#include "prog/player/family/bolt.h"

#include "prog/player/base/pl_flags.h"
#include "prog/player/family/family.h"
#include "prog/player/family/single.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/weapon/pl_aim.h"

namespace {

enum : int { kPartGun = 4 };
// PlFamilyLowerSingle only tests for a nonzero sub-step, so both values start the lowering motion
// at frame 3 with a blend of 5.
enum : uint8_t { kLowerLate = 6, kLowerAfterShot = 13 };

HeldWeapon* Main(PlayerBase* p) { return p->weaponHolder.mainWeapon; }
HeldWeapon* OffHand(PlayerBase* p) { return p->weaponHolder.subWeapon; }
// False without a weapon. The mark says the bolt is uncycled, not that the magazine is empty:
// after a refill it stays set until Cycle runs.
bool Unloaded(PlayerBase* p) { return Main(p) && (Main(p)->classCounter & WEP_MARK_UNLOADED); }

// The bolt cycled: the shot shown on the weapon again and the unloaded mark gone.
void Cycle(PlayerBase* p) {
  Wep50SetShotVisible(Main(p), 1);
  if (HeldWeapon* w = Main(p)) w->classCounter &= static_cast<uint8_t>(~WEP_MARK_UNLOADED);
  PlFamilySound(p, 2, 21, kPartGun);
}

// ---- Step 0: aim in -------------------------------------------------------------------------------

constexpr const WepFamilySlots& kSlots = kWepSlotsBoltAction;

void AimInStart(PlayerBase* p) { PlBoltAimInStart(p, kSlots); }

void AimInTurn(PlayerBase* p) {
  PlFamilyAimInTurn(p);
  const uint16_t status = PlFamilyMotionStep(p);
  if (PlFamilyPassed(p, 10.0f)) PlFamilySound(p, 2, 9, kPartGun);
  if (PlMotionEnded(status)) PlFamilyTo(p, 1, 0);
}

constexpr PlFamilyStep kAimIn[] = {AimInStart, AimInTurn, PlBoltAimInSettle};

void AimIn(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kAimIn, 3)) return;
  // Tested after the sub-step, so letting go overrides a move to the hold made in the same frame.
  if (!PlFamilyMayAct()) {
    PlFamilyRelease(p, false, kLowerLate);
    return;
  }
  if (!PlFamilyReloadRequest(p, 1, false)) PlFamilyAimPoint(p, false);
}

// ---- Step 1: aim hold ---------------------------------------------------------------------------------

void HoldStart(PlayerBase* p) { PlSingleHoldStart(p, kSlots); }
void HoldMotion(PlayerBase* p) { PlSingleHoldMotionSides(p, kSlots); }

// Both side steps share one routine, which tells them apart by the sub-step number 2 or 3.
constexpr PlFamilyStep kHold[] = {HoldStart, HoldMotion, PlFamilySideStep, PlFamilySideStep,
                                  PlSingleHoldFinish};

void Hold(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kHold, 5)) return;
  PlReadyFrameCommon(p, 1, 0, 0);
  PlAimUpdate(p);
  if (!PlFamilyMayAct()) {
    if (p->playerFlags & PL_FLAG_ACTION_MARK)
      PlFamilyEnter(p, PL_NORMAL_CROUCH_LOOK, 0, 0);
    else
      PlFamilyLowerSingle(p, kSlots);
    return;
  }
  const bool loaded = WepHasShot(Main(p));
  const bool pressed = PlFirePressed();
  // Fire held counts as well as a new press, so holding it through the fire step shoots again on
  // return here.
  if ((pressed || PlFireHeld()) && loaded) {
    if (Unloaded(p)) {
      p->weaponHolder.reloadFlags |= PL_RELOAD_REQUESTED;
      p->stateWork[PL_WORD_RELOAD_ENTRY] = 0;
      PlFamilyTo(p, 4, 0);
    } else {
      PlFamilyTo(p, 2, 0);
    }
    return;
  }
  // A press gets here only with no shot loaded. It just clicks; unlike PlFamilyFireRequest, it
  // starts no reload by itself.
  if (pressed) PlFamilySound(p, 2, 2, kPartGun);
  PlFamilyReloadRequest(p, 1, false);
}

// ---- Step 2: fire -------------------------------------------------------------------------------------

void Shot(PlayerBase* p) {
  HeldWeapon* w = Main(p);
  WepUseShot(w);
  // Asked after WepUseShot, so it tells what is left: from two shots the cycling motion plays,
  // from one the plain fire motion and the mark.
  if (WepHasShot(w)) {
    PlFamilyAimStart(p, kWepFireCycle, 0, MOT_PLAY_LOOP);
  } else {
    PlFamilyAimStart(p, kSlots.fire, 0, MOT_PLAY_LOOP);
    if (w) w->classCounter |= WEP_MARK_UNLOADED;
  }
  PlFamilyMotionStep(p);
  p->stateWork[PL_WORD_LOCKOUT] = p->stateWork[PL_WORD_FIRED] = 1;
  WepSetState(w, WEP_STATE_FIRE);
  PlFamilyShotRecoil(p);
  p->routine[3] = 1;
}

void CycleInFire(PlayerBase* p) {
  const uint16_t status = PlFamilyMotionStep(p);
  const bool loaded = !Unloaded(p);
  if (loaded) {
    if (PlFamilyPassed(p, 22.0f)) WepSetShowFlag(OffHand(p), 1, 1);
    if (PlFamilyPassed(p, 32.0f)) {
      WepSetShowFlag(OffHand(p), 1, 0);
      Cycle(p);
    }
    if (PlFamilyPassed(p, 50.0f)) PlFamilySound(p, 2, 22, kPartGun);
    if (PlFamilyPassed(p, 55.0f)) PlFamilySound(p, 2, 23, kPartGun);
    if (PlFamilyPassed(p, 71.0f)) PlFamilySound(p, 2, 9, kPartGun);
  }
  if (PlMotionEnded(status))
    PlFamilyTo(p, 1, 0);
  else if (PlFamilyFrame(p) >= (loaded ? 65.0f : 25.0f) && !PlFamilyMayAct())
    PlFamilyTo(p, 3, kLowerAfterShot);
}

constexpr PlFamilyStep kFire[] = {Shot, CycleInFire};

void Fire(PlayerBase* p) { PlFamilyRunSubStep(p, kFire, 2); }

void Lower(PlayerBase* p) { PlFamilyLowerSingle(p, kSlots); }

// ---- Step 4: reload or cycle --------------------------------------------------------------------------

void ReloadStart(PlayerBase* p) {
  PlFamilyPlay(p, WepDataPair(kSlots.reload[0]), 3, MOT_PLAY_ROOT_MOTION);
  WepSetState(Main(p), WEP_STATE_RELOAD);
  p->routine[3] = 1;
}

// The same bolt events as in CycleInFire, each 13 frames earlier: 22 becomes 9, 32 becomes 19, 71
// becomes 58.
void ReloadPlay(PlayerBase* p) {
  const uint16_t status = PlFamilyMotionStep(p);
  if (PlFamilyPassed(p, 9.0f)) WepSetShowFlag(OffHand(p), 1, 1);
  if (PlFamilyPassed(p, 19.0f)) {
    WepSetShowFlag(OffHand(p), 1, 0);
    Cycle(p);
  }
  if (PlFamilyPassed(p, 37.0f)) PlFamilySound(p, 2, 22, kPartGun);
  if (PlFamilyPassed(p, 42.0f)) PlFamilySound(p, 2, 23, kPartGun);
  if (PlFamilyPassed(p, 58.0f)) PlFamilySound(p, 2, 9, kPartGun);
  PlSingleReloadDone(p, status, kSlots);
}

void ReAimStart(PlayerBase* p) { PlSingleReAimStart(p, kSlots); }

constexpr PlFamilyStep kReload[] = {ReloadStart, ReloadPlay, ReAimStart, PlSingleReAim};

void Reload(PlayerBase* p) { PlFamilyRunSubStep(p, kReload, 4); }

// The order is the step numbering that the PlFamilyTo calls rely on: 1 hold, 2 fire, 3 lower, 4
// reload.
constexpr PlFamilyStep kSteps[] = {AimIn, Hold, Fire, Lower, Reload};

}  // namespace

void PlBoltAimInStart(PlayerBase* p, const WepFamilySlots& slots) {
  PlSingleAimInStart(p, (p->playerFlags & PL_FLAG_ACTION_MARK) ? MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP : MOT_PLAY_LOOP,
                     slots);
}

void PlBoltAimInSettle(PlayerBase* p) {
  if (PlMotionEnded(PlFamilyMotionStep(p))) PlFamilyTo(p, 1, 0);
}

void WepFamilyBoltAction(PlayerBase* p) { PlFamilyRunStep(p, kSteps, 5); }
