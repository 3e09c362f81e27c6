/*
 * Takes the player through aiming, viewing, firing and lowering a launcher. Aim-in brings it into
 * the hand, hold runs a camera event as the view, and a shot turns the view's direction into the
 * aim before the view ends. After the shot the variant decides: kVariantKeeps goes back to the
 * view or lowers, while the others hand the launcher over and go to idle. PL_FLAG_CAMERA_OVERRIDE
 * marks that a camera event has been started, and PL_FLAG_HANDED_OVER lasts from the hand-over to
 * the next aim-in.
 */
#include "prog/player/family/launcher.h"

#include "prog/player/base/pl_flags.h"
#include "prog/player/family/family.h"
#include "prog/player/family/scope.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/player/weapon/pl_lock_on.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_follow.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr const WepFamilySlots& kSlots = kWepSlotsLauncher;
enum : int { kPartRoot = 0, kPartFootA = 20 };
enum : uint8_t { kVariantKeeps = 2 };  // the variant that keeps the launcher in the hand
// Equals pi / 10 and is passed to PlFamilyLockTurn on each frame of the lock-on turn.
constexpr float kLockTurnRate = 0.31415927f;

HeldWeapon* Main(PlayerBase* p) { return p->weaponHolder.mainWeapon; }
bool Keeps() { return g_SystemWork->game.weaponVariant == kVariantKeeps; }
void ToRest(PlayerBase* p) { WepHoldInHand(Main(p), 0); }
// The sense is inverted for PlBodySetHidden: shown true clears the hidden state of the attached
// part.
void KnifeSheathed(PlayerBase* p, bool shown) { PlBodySetHidden(p, p->bodyParts.attached, !shown); }

// ---- Step 0: aim in -------------------------------------------------------------------------------

void AimInStart(PlayerBase* p) {
  PlScopeAimInStart(p, kSlots);
  g_PlAim.value = g_PlAim.target = g_PlAim.rate = 0.0f;
  HeldWeapon* w = Main(p);
  // Undoes what HandOver left behind. The flag is already cleared when WeaponSetupOwner runs, just
  // as HandOver sets it before its own call.
  if (p->playerFlags & PL_FLAG_HANDED_OVER) {
    WepSetShowFlag(w, 0, 1);
    p->playerFlags &= ~PL_FLAG_HANDED_OVER;
    WeaponSetupOwner(w, p);
  }
  if (!Keeps()) WepHolster(w);
  p->routine[3] = 1;
}

void AimInTurn(PlayerBase* p) {
  PlFamilyAimInTurn(p);
  PlFamilyBlendSmooth(p);
  PlFamilyMotionStep(p);
  if (PlFamilyPassed(p, 11.0f)) WepHoldInHand(Main(p), 1);
  if (PlFamilyFrame(p) >= 32.0f) PlFamilyTo(p, 1, 0);
}

// Sub-step 2 is a second way into aim-in that bypasses AimInStart and AimInTurn and plays the
// change from knife to launcher instead.
void FromKnife(PlayerBase* p) {
  PlFamilyPlay(p, PlTablePair(p, PL_MT_KNIFE_TO_WEAPON), 5, MOT_PLAY_ROOT_MOTION);
  p->routine[3] = 3;
}

void FromKnifePlay(PlayerBase* p) {
  PlFamilyMotionStep(p);
  // Letting go can come before or after frames 5 and 14, so the sheath and the launcher are both
  // set outright.
  if (!PlFamilyMayAct()) {
    KnifeSheathed(p, true);
    ToRest(p);
    WepIdle(Main(p));
    PlFamilyRelease(p, true);
    return;
  }
  if (PlFamilyPassed(p, 5.0f)) KnifeSheathed(p, true);
  if (PlFamilyPassed(p, 14.0f)) WepHoldInHand(Main(p), 1);
  if (PlFamilyFrame(p) >= 39.0f) PlFamilyTo(p, 1, 0);
}

constexpr PlFamilyStep kAimIn[] = {AimInStart, AimInTurn, FromKnife, FromKnifePlay};

void AimIn(PlayerBase* p) {
  // FromKnifePlay deals with a release itself, sheath included, so the common release and aim
  // point below are skipped for sub-step 3.
  if (!PlFamilyRunSubStep(p, kAimIn, 4) || p->routine[3] == 3) return;
  if (!PlFamilyMayAct()) {
    ToRest(p);
    WepIdle(Main(p));
    PlFamilyRelease(p, true);
    return;
  }
  PlFamilyAimPoint(p, true);
}

// ---- Step 1: aim hold ---------------------------------------------------------------------------------

void ViewIn(PlayerBase* p) {
  PlFamilyAimStart(p, kSlots.hold, 3, MOT_PLAY_LOOP);
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  PlFamilyMotionStep(p);
  WepSetShowFlag(Main(p), 1, 0);
  PlFamilySound(p, 2, 9, kPartRoot);
  // ViewFinish leads back here after a side step, and Recover may have started the event already.
  // The flag keeps a second one from being started on top.
  if (!(p->playerFlags & PL_FLAG_CAMERA_OVERRIDE)) {
    CamEventStart(nullptr, nullptr);
    p->playerFlags |= PL_FLAG_CAMERA_OVERRIDE;
  }
  p->routine[3] = 1;
}

void ViewMotion(PlayerBase* p) {
  PlFamilyMotionStep(p);
  PlFamilySideStepEnter(p, kSlots);
}

void ViewFinish(PlayerBase* p) {
  if (PlMotionEnded(PlFamilyMotionStep(p)) || PlFamilyMoving()) p->routine[3] = 0;
}

constexpr PlFamilyStep kHold[] = {ViewIn, ViewMotion, PlFamilySideStep, PlFamilySideStep, ViewFinish};

void Hold(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kHold, 5)) return;
  PlReadyFrameCommon(p, 0, 0, 0);
  HeldWeapon* w = Main(p);
  // ViewIn cleared show flag 1 for the view, so this exit and the firing one below both set it
  // again.
  if (!PlFamilyMayAct()) {
    WepSetShowFlag(w, 1, 1);
    ToRest(p);
    PlFamilyRelease(p, false);
    return;
  }
  if (PlFireHeld() && WepHasShot(w)) {
    // The direction has to be kept first, because the aim is computed from the words read next.
    // The pitch is scaled by two over pi, so pi / 4 gives 0.5. Value and target are made equal and
    // the rate 0, which leaves no smoothing to run on. Eye and target are then read after
    // CamUpdate, so they belong to this frame, and before PlScopeViewEnd closes the view.
    PlFamilyKeepViewDirection(p);
    const Vec4 view{PlWordFloat(p, PL_WORD_VIEW), PlWordFloat(p, PL_WORD_VIEW + 1), PlWordFloat(p, PL_WORD_VIEW + 2), 0};
    g_PlAim.value = g_PlAim.target = MathPitch(&view) * kPlTwoOverPi;
    g_PlAim.rate = 0.0f;
    CamUpdate();
    Vec4 eye{}, target{};
    CamEventGetEye(&eye, &target);
    WepLauncherSetAim(w, &eye, &target);
    PlScopeViewEnd(p);
    WepSetShowFlag(w, 1, 1);
    PlFamilyTo(p, 2, 0);
    return;
  }
  PlFamilyLockSwitchEnter(p);
}

// ---- Step 2: fire -------------------------------------------------------------------------------------

void Shot(PlayerBase* p) {
  HeldWeapon* w = Main(p);
  WepUseShot(w);
  PlFamilyFirePoses(p, kSlots.fire);
  WepSetShowFlag(w, 1, 1);
  WepSetState(w, WEP_STATE_FIRE);
  PlFamilyVibrate();
  PlFamilyShotRecoil(p);
  p->routine[3] = 1;
}

void Recover(PlayerBase* p) {
  const uint16_t status = PlFamilyMotionStep(p);
  // These variants do not ask whether the player may still act: from frame 39 the shot leads to
  // the hand-over.
  if (!Keeps()) {
    if (PlFamilyFrame(p) >= 39.0f) PlFamilyTo(p, 6, 0);
    return;
  }
  // Here a release is acted on from frame 45; otherwise the end of the motion decides between the
  // view and lowering.
  if (!PlFamilyMayAct() && PlFamilyFrame(p) >= 45.0f) {
    PlFamilyTo(p, 3, 0);
    return;
  }
  if (!PlMotionEnded(status)) return;
  if (PlFamilyMayAct()) {
    CamEventStart(nullptr, nullptr);
    CamUpdate();
    // Set along with the new event so that ViewIn finds it running and does not start another.
    p->playerFlags |= PL_FLAG_CAMERA_OVERRIDE;
    PlFamilyTo(p, 1, 0);
  } else {
    PlFamilyTo(p, 3, 0);
  }
}

constexpr PlFamilyStep kFire[] = {Shot, Recover};

void Fire(PlayerBase* p) { PlFamilyRunSubStep(p, kFire, 2); }

// ---- Step 3: lower, or over to the knife ------------------------------------------------------------

void LowerStart(PlayerBase* p) {
  CamReturnIfOverride();
  CamUpdate();
  p->playerFlags &= ~PL_FLAG_CAMERA_OVERRIDE;
  WepSetShowFlag(Main(p), 1, 1);
  // The button chooses the route once, at the start: ToKnife at sub-step 3 or LowerPlay at 1.
  if (PlKnifeButton()) {
    const PlPair level = PlTablePair(p, PL_MT_KNIFE_READY);
    PlAimMotionStart(&g_PlAimBlend, p, level, PlTablePair(p, PL_MT_KNIFE_READY + 1),
                     PlTablePair(p, PL_MT_KNIFE_READY + 2), 0, 3, MOT_PLAY_LOOP, 0);
    p->routine[3] = 3;
  } else {
    PlFamilyPlay(p, WepDataPair(kSlots.lower), 7, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    p->routine[3] = 1;
  }
}

void LowerPlay(PlayerBase* p) {
  const uint16_t status = PlFamilyMotionStep(p);
  // This exit comes at frame 15 or later, after the mark at frame 13 that puts the launcher to
  // rest.
  if (!PlIsHealthy(p) && PlFamilyFrame(p) >= 15.0f) {
    p->idleBlendFrames = 15;
    PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 1);
    return;
  }
  if (PlMotionEnded(status)) {
    PlFamilySound(p, 5, 2, kPartFootA);
    PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 0);
    return;
  }
  if (PlFamilyPassed(p, 13.0f)) ToRest(p);
  if (PlFamilyPassed(p, 18.0f)) PlFamilySound(p, 2, 2, kPartRoot);
  // The knife button wins over aiming again, and that wins over moving. The knife and moving exits
  // can come before frame 13, so they put the launcher to rest themselves, while aiming again
  // starts over at AimInStart.
  if (PlKnifeButton()) {
    ToRest(p);
    PlFamilyEnter(p, PL_NORMAL_KNIFE, 0, 0);
  } else if (PlFamilyMayAct()) {
    PlFamilyTo(p, 0, 0);
  } else if (PlFamilyMoving()) {
    ToRest(p);
    PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 0);
  }
}

void LowerRest(PlayerBase* p) {
  PlFamilyPlay(p, PlTablePair(p, PL_MT_WEAPON_REST), 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  p->routine[3] = 3;
}

void ToKnife(PlayerBase* p) {
  const uint16_t status = PlFamilyMotionStep(p);
  if (PlFamilyPassed(p, 9.0f)) {
    if (Keeps())
      WepHolster(Main(p));
    else
      ToRest(p);
  }
  if (PlFamilyPassed(p, 13.0f)) KnifeSheathed(p, false);
  // Letting go undoes both swaps, whether or not frames 9 and 13 have passed.
  if (!PlKnifeButton()) {
    ToRest(p);
    KnifeSheathed(p, true);
    PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 0);
    return;
  }
  if (PlMotionEnded(status)) {
    PlFamilySound(p, 5, 2, kPartFootA);
    PlFamilyEnter(p, PL_NORMAL_KNIFE, 1, 0);
  }
}

constexpr PlFamilyStep kLower[] = {LowerStart, LowerPlay, LowerRest, ToKnife};

void Lower(PlayerBase* p) {
  PlFamilyRunSubStep(p, kLower, 4);
  PlFamilyTwistBack(p);
  StatFlagSet(PL_STAT_FREE_CONTROL);
  PlPadFlags();
}

// ---- Step 5: lock-on turn; step 6: hand over ----------------------------------------------------------

void LockTurn(PlayerBase* p) {
  // Clears the yaw offset and eases the twist towards 0 while the body turns. The twist is set
  // before it is applied, and the camera is updated after the turn so that it follows the new
  // direction.
  PlAimYawOffsetSet(p, 0.0f);
  PlSmoothStep(&p->twistSource.twist, 0.0f, 0.4f);
  PlTwistSet(&p->bodyParts, p->twistSource.twist);
  PlTwistApply(p);
  PlFamilyLockTurn(p, kLockTurnRate);
  CamUpdate();
  PlFamilyMotionStep(p);
}

void HandOverStart(PlayerBase* p) {
  PlFamilyPlay(p, WepDataPair(WEP_SLOT_HAND_OVER), 7, MOT_PLAY_ROOT_MOTION);
  PlFamilySound(p, 2, 2, kPartRoot);
  p->routine[3] = 1;
}

void HandOver(PlayerBase* p) {
  PlFamilyMotionStep(p);
  // Nothing is handed over until frame 18 passes; then the flag, the weapon state and the owner
  // are set in one frame and the player goes to idle.
  if (!PlFamilyPassed(p, 18.0f)) return;
  p->playerFlags |= PL_FLAG_HANDED_OVER;
  HeldWeapon* w = Main(p);
  WepSetState(w, WEP_STATE_EXTRA);
  WeaponSetupOwner(w, p);
  PlFamilyEnter(p, PL_NORMAL_IDLE, 2, 0);
}

constexpr PlFamilyStep kHandOver[] = {HandOverStart, HandOver};

void HandOverStep(PlayerBase* p) { PlFamilyRunSubStep(p, kHandOver, 2); }

// The positions are the step numbers. Recover goes to HandOverStep as 6, so the empty entry at 4
// has to keep its place.
constexpr PlFamilyStep kSteps[] = {AimIn, Hold, Fire, Lower, nullptr, LockTurn, HandOverStep};

}  // namespace

void WepFamilyLauncher(PlayerBase* p) {
  PlFamilyRunStep(p, kSteps, 7);
  PlLockOnStep(p);
}
