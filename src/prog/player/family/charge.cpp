/*
 * Builds up a charge while fire is held and shoots when it is let go. WepFamilyCharge runs one
 * step a frame by routine[2] and then the lock-on step. The charge lives on the weapon, as
 * classCounter bits and chargeCounter: Charge raises them inside the hold step, Shot reads and
 * clears them. The charged camera view is a second shared state, so each way out of a charge
 * passes through ViewBack before the family moves on.
 */
#include "prog/player/family/charge.h"

#include "prog/player/base/pl_flags.h"
#include "prog/player/family/family.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/player/weapon/pl_lock_on.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_follow.h"

namespace {

enum : int { kPartHand = 10, kPartFoot = 20 };
enum : int32_t { kHoldKindRest = 9, kHoldKindAim = 10 };
// The bits a shot clears. WEP_CHARGE_READY is not among them.
enum : uint8_t { kChargeFlags = WEP_CHARGE_CHARGING | WEP_CHARGE_CHARGED | WEP_CHARGE_VIEW };
constexpr float kRecoverFrom = 31.0f;

constexpr const WepFamilySlots& kSlots = kWepSlotsChargeGun;

HeldWeapon* Main(PlayerBase* p) { return p->weaponHolder.mainWeapon; }
// Zero without a weapon, so every bit test on it fails and callers need no null check of their
// own.
uint8_t Flags(PlayerBase* p) { return Main(p) ? Main(p)->classCounter : 0; }

// The off bits go first, so a bit named in both ends up set.
void SetFlags(PlayerBase* p, uint8_t on, uint8_t off) {
  if (HeldWeapon* w = Main(p)) w->classCounter = static_cast<uint8_t>((w->classCounter & ~off) | on);
}

// The weapon lowered: its state, its push bit off and its rest hand set installed.
void WeaponDown(PlayerBase* p) {
  HeldWeapon* w = Main(p);
  WepSetState(w, WEP_STATE_LOWER);
  if (w) w->SetBodyPush(false);
  PlSetWeaponMotionSet(&p->bodyParts, WepDataBlock(WEP_SLOT_REST_SET), kHoldKindRest);
}

// The charged view given back when it was taken.
void ViewBack(PlayerBase* p) {
  // The bit guards the camera: a second call does nothing, and an override this family did not
  // take is left alone.
  if (!(Flags(p) & WEP_CHARGE_VIEW)) return;
  CamReturnIfOverride();
  p->playerFlags &= ~PL_FLAG_CAMERA_OVERRIDE;
  SetFlags(p, 0, WEP_CHARGE_VIEW);
}

// ---- Step 0: aim in -------------------------------------------------------------------------------

void AimInStart(PlayerBase* p) {
  p->weaponHolder.aimPitchStep = 0.0f;
  PlFamilyPitchFromCamera(p);
  p->weaponHolder.aimYawPending = CamTakeAimYaw();
  p->twistSource.twist = 0.0f;
  PlSetWeaponMotionSet(&p->bodyParts, WepDataBlock(WEP_SLOT_HOLD_SET), kHoldKindAim);
  PlHeadLookSet(&p->headLook, PlPair{}, PlPair{}, 0);
  PlFamilyAimStart(p, WepAimInSet(kSlots), 3, MOT_PLAY_NO_CAMERA);
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  PlFamilyMotionStep(p);
  // Cleared only after the blend has taken the camera's pitch for the first frame. With the rate
  // at 0, PlFamilyBlendSmooth then sets the blend to 0 on the next frame.
  g_PlAim.value = g_PlAim.target = g_PlAim.rate = 0.0f;
  WepSetState(Main(p), WEP_STATE_RAISE);
  p->routine[3] = 1;
}

void AimInTurn(PlayerBase* p) {
  PlFamilyAimInTurn(p);
  const uint16_t status = PlFamilyMotionStep(p);
  PlFamilyBlendSmooth(p);
  if (!PlMotionEnded(status)) return;
  PlFamilySound(p, 2, 9, kPartHand);
  PlFamilyTo(p, 1, 0);
}

void AimInSettle(PlayerBase* p) {
  const uint16_t status = PlFamilyMotionStep(p);
  PlFamilyBlendSmooth(p);
  if (!PlMotionEnded(status)) return;
  PlFamilySound(p, 5, 0, kPartFoot);
  PlFamilyTo(p, 1, 0);
}

constexpr PlFamilyStep kAimIn[] = {AimInStart, AimInTurn, AimInSettle};

void AimIn(PlayerBase* p) {
  StatFlagSet(PL_STAT_AIM_IN);
  if (!PlFamilyRunSubStep(p, kAimIn, 3)) return;
  if (!PlFamilyMayAct() && p->routine[3] != 3) {
    // This release can go straight to standing or to the crouch look, where Lower never runs, so
    // the weapon is put down here.
    WeaponDown(p);
    PlFamilyRelease(p, true);
  }
  PlFamilyAimPoint(p, false);
}

// ---- Step 1: hold and charge --------------------------------------------------------------------

void HoldStart(PlayerBase* p) {
  WepSetState(Main(p), WEP_STATE_CHARGE);
  PlFamilyAimStart(p, kSlots.hold, 3, MOT_PLAY_LOOP);
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  PlFamilyMotionStep(p);
  p->routine[3] = 1;
}

void HoldMotion(PlayerBase* p) {
  // The aim stands still while the charged view is up.
  if (!(Flags(p) & WEP_CHARGE_VIEW)) PlAimUpdate(p);
  PlFamilyMotionStep(p);
  PlFamilySideStepEnter(p, kSlots);
}

void HoldFinish(PlayerBase* p) {
  if (PlMotionEnded(PlFamilyMotionStep(p)) || PlFamilyMoving()) p->routine[3] = 0;
}

constexpr PlFamilyStep kHold[] = {HoldStart, HoldMotion, PlFamilySideStep, PlFamilySideStep, HoldFinish};

// Needs a weapon: Hold calls it only when WEP_CHARGE_READY is set, which Flags never reports
// without one.
void Charge(PlayerBase* p) {
  HeldWeapon* w = Main(p);
  if (!(w->classCounter & WEP_CHARGE_CHARGING)) {
    if (!PlFireHeld()) return;
    SetFlags(p, WEP_CHARGE_CHARGING, WEP_CHARGE_CHARGED | WEP_CHARGE_VIEW);
    w->chargeCounter = 0;
    PlFamilyAimStart(p, kWepCharge, 10, MOT_PLAY_LOOP);
  }
  // The frame that starts a charge counts too: with a limit of 3 the counter reads 1, 2, 3 and the
  // weapon is charged on the third frame. A limit of 0 charges at once.
  if (w->chargeCounter < w->chargeLimit) ++w->chargeCounter;
  // The charged bit makes this run once per charge, so the camera event is not started again every
  // frame.
  if (w->chargeCounter >= w->chargeLimit && !(w->classCounter & WEP_CHARGE_CHARGED)) {
    SetFlags(p, WEP_CHARGE_CHARGED, 0);
    if (g_SystemWork->game.weaponVariant & 1) {
      SetFlags(p, WEP_CHARGE_VIEW, 0);
      CamEventStart(nullptr, nullptr);
      p->playerFlags |= PL_FLAG_CAMERA_OVERRIDE;
    }
  }
  // Letting go fires whether or not the limit was reached; Shot picks the poses from the charged
  // bit.
  if (PlFireReleased()) {
    ViewBack(p);
    PlFamilyTo(p, 2, 0);
  }
}

void Hold(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kHold, 5)) return;
  PlReadyFrameCommon(p, 0, 0, 0);
  if (!PlFamilyMayAct()) {
    // Needed here and not just in Lower, since the release may lead to the crouch look and skip
    // that step.
    ViewBack(p);
    PlFamilyRelease(p, false);
    WeaponDown(p);
    return;
  }
  // A charge starts only once the weapon has recovered from its last shot; before, a press does nothing.
  if (Flags(p) & WEP_CHARGE_READY) Charge(p);
}

// ---- Step 2: fire -------------------------------------------------------------------------------------

void Shot(PlayerBase* p) {
  HeldWeapon* w = Main(p);
  // Read before SetFlags clears the bit below, or the charged poses would never play.
  const bool charged = Flags(p) & WEP_CHARGE_CHARGED;
  if (w) w->Fire();
  SetFlags(p, 0, kChargeFlags);
  PlFamilyAimStart(p, charged ? kWepChargedFire : kSlots.fire, 3, MOT_PLAY_LOOP);
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  PlFamilyMotionStep(p);
  WepSetState(w, WEP_STATE_FIRE);
  PlFamilyShotRecoil(p);
  p->playerFlags &= ~PL_FLAG_SHELL_OUT;
  p->routine[3] = 1;
}

void Recover(PlayerBase* p) {
  const uint16_t status = PlFamilyMotionStep(p);
  // Even with the ready button let go this returns to the hold, which then does the lowering
  // itself.
  if (PlMotionEnded(status) || (PlFamilyFrame(p) >= kRecoverFrom && !PlFamilyMayAct())) PlFamilyTo(p, 1, 0);
}

constexpr PlFamilyStep kFire[] = {Shot, Recover};

void Fire(PlayerBase* p) { PlFamilyRunSubStep(p, kFire, 2); }

// ---- Step 3: lower ----------------------------------------------------------------------------------

void Lower(PlayerBase* p) {
  ViewBack(p);
  // This already writes the routine bytes for standing, so the family does not run next frame and
  // the weapon and twist must be dealt with in this same call.
  PlFamilyLowerMotion(p, 7, kSlots);
  WeaponDown(p);
  PlFamilyTwistBack(p);
}

// There is no reload step: a step byte of 4 or more restarts the family at the aim-in.
constexpr PlFamilyStep kSteps[] = {AimIn, Hold, Fire, Lower};

}  // namespace

void WepFamilyCharge(PlayerBase* p) {
  PlFamilyRunStep(p, kSteps, 4);
  // Runs after the step, also on a frame in which the step has just left the family.
  PlLockOnStep(p);
}
