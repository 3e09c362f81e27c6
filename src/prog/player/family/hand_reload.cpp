/*
 * Drives the player through aiming, firing and lowering a weapon whose next shot comes from the
 * off hand. kSteps picks the step for the frame, and the smaller tables pick the sub-step held in
 * routine[3]. Aim-in leads to hold, hold to fire and fire back to hold, with lowering as the way
 * out once the player may no longer act. TakeShot and Load are the two moments of a load, tied to
 * motion frames in both the aim-in and the fire step.
 */
#include "prog/player/family/hand_reload.h"

#include "prog/player/base/pl_flags.h"
#include "prog/player/family/bolt.h"
#include "prog/player/family/family.h"
#include "prog/player/family/single.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/weapon/pl_aim.h"

namespace {

// Travels in routine[3] to Lower, which hands it to PlFamilyPlay as the last argument. Lower sits
// directly in kSteps, so the 13 is not taken as an index into a sub-step table.
enum : uint8_t { kLowerAfterShot = 13 };

HeldWeapon* Main(PlayerBase* p) { return p->weaponHolder.mainWeapon; }
HeldWeapon* OffHand(PlayerBase* p) { return p->weaponHolder.subWeapon; }

// The next shot taken from the off hand (the shot shown in it, the hand's pose) and loaded.
void TakeShot(PlayerBase* p) {
  WepSetShowFlag(OffHand(p), 1, 1);
  p->SetRightHand(1);
}
void Load(PlayerBase* p) {
  WepSetShowFlag(OffHand(p), 1, 0);
  Wep28SetShotVisible(Main(p), 1);
}

// ---- Step 0: aim in -------------------------------------------------------------------------------

constexpr const WepFamilySlots& kSlots = kWepSlotsHandReload;

void AimInStart(PlayerBase* p) { PlBoltAimInStart(p, kSlots); }

void AimInTurn(PlayerBase* p) {
  PlFamilyAimInTurn(p);
  const uint16_t status = PlFamilyMotionStep(p);
  if (PlFamilyPassed(p, 4.0f)) TakeShot(p);
  if (PlFamilyPassed(p, 11.0f)) Load(p);
  if (PlMotionEnded(status)) PlFamilyTo(p, 1, 0);
}

constexpr PlFamilyStep kAimIn[] = {AimInStart, AimInTurn, PlBoltAimInSettle};

void AimIn(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kAimIn, 3)) return;
  if (PlFamilyMayAct())
    PlFamilyAimPoint(p, false);
  else
    PlFamilyRelease(p, false, kLowerAfterShot);
}

// ---- Step 1: aim hold ---------------------------------------------------------------------------------

void HoldStart(PlayerBase* p) { PlSingleHoldStart(p, kSlots); }
void HoldMotion(PlayerBase* p) { PlSingleHoldMotionSides(p, kSlots); }

constexpr PlFamilyStep kHold[] = {HoldStart, HoldMotion, PlFamilySideStep, PlFamilySideStep,
                                  PlSingleHoldFinish};

void Hold(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kHold, 5)) return;
  PlReadyFrameCommon(p, 1, 0, 0);
  PlAimUpdate(p);
  if (!PlFamilyMayAct()) {
    PlFamilyRelease(p, false);
    return;
  }
  // Shot uses up a round without testing for one, so the WepHasShot check here keeps an empty
  // weapon out of the fire step.
  if ((PlFirePressed() || PlFireHeld()) && WepHasShot(Main(p))) PlFamilyTo(p, 2, 0);
}

// ---- Step 2: fire and the hand reload ------------------------------------------------------------------

void Shot(PlayerBase* p) {
  HeldWeapon* w = Main(p);
  WepUseShot(w);
  PlFamilyFirePoses(p, kSlots.fire);
  p->stateWork[PL_WORD_LOCKOUT] = p->stateWork[PL_WORD_FIRED] = 1;
  WepSetState(w, WEP_STATE_FIRE);
  p->SetRightHand(0);
  PlFamilyShotRecoil(p);
  p->routine[3] = 1;
}

void HandReload(PlayerBase* p) {
  PlAimUpdate(p);
  const uint16_t status = PlFamilyMotionStep(p);
  if (PlFamilyPassed(p, 16.0f)) TakeShot(p);
  if (PlFamilyPassed(p, 35.0f)) Load(p);
  // The end of the motion wins over a release. A release is acted on only from frame 5 and then
  // cuts the reload short: at frame 20 the shot is in the hand but not loaded, and Lower clears it
  // away.
  if (PlMotionEnded(status))
    PlFamilyTo(p, 1, 0);
  else if (PlFamilyFrame(p) >= 5.0f && !PlFamilyMayAct())
    PlFamilyTo(p, 3, kLowerAfterShot);
}

constexpr PlFamilyStep kFire[] = {Shot, HandReload};

void Fire(PlayerBase* p) { PlFamilyRunSubStep(p, kFire, 2); }

// ---- Step 3: lower ----------------------------------------------------------------------------------

void Lower(PlayerBase* p) {
  p->SetRightHand(0);
  WepSetShowFlag(OffHand(p), 1, 0);
  WepSetState(Main(p), WEP_STATE_LOWER);
  if (PlIsHealthy(p)) {
    // routine[3] has to be read before PlFamilyEnter gives the player a new state.
    PlFamilyPlay(p, WepDataPair(kSlots.lower), 3, MOT_PLAY_ROOT_MOTION, p->routine[3]);
    PlFamilyEnter(p, PL_NORMAL_IDLE, 2, 0);
  } else {
    p->idleBlendFrames = 15;
    PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 1);
  }
}

constexpr PlFamilyStep kSteps[] = {AimIn, Hold, Fire, Lower};

}  // namespace

void WepFamilyHandReload(PlayerBase* p) { PlFamilyRunStep(p, kSteps, 4); }
