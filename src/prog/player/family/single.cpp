/*
 * Runs the ready routine of weapons that fire one shot at a time, and supplies the PlSingle pieces
 * that other families build their own tables from. Aim-in, fire and hold overlap: the aim-in and
 * the fire step both hand over to hold sub-step 4, which lets the running motion finish while the
 * next shot can already be asked for. The shared pieces take a slot layout, so a family changes
 * its poses without copying the logic. They write routine[3] directly, so a table that uses them
 * must keep the sub-step numbers they set.
 */
#include "prog/player/family/single.h"

#include <cmath>

#include "prog/player/base/pl_flags.h"
#include "prog/player/family/family.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/player/weapon/pl_lock_on.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_follow.h"

namespace {

constexpr float kShotStartX = 234.5f;
constexpr float kLevelAim = 0.1f;  // an aim weight within +-0.1 reloads level
enum : int32_t { kReAimFrames = 8 };

HeldWeapon* Main(PlayerBase* p) { return p->weaponHolder.mainWeapon; }

void AimingMark(PlayerBase* p, bool on) {
  HeldWeapon* w = Main(p);
  // Only weapon 2 carries the mark. The null test comes first because the player may hold no
  // weapon.
  if (!w || g_SystemWork->game.weaponId != WEAPON_HANDGUN_2) return;
  if (on)
    w->classCounter |= WEP_MARK_AIMING;
  else
    w->classCounter &= static_cast<uint8_t>(~WEP_MARK_AIMING);
}

void ClearAimingMark(PlayerBase* p) {
  if (HeldWeapon* w = Main(p)) w->classCounter &= static_cast<uint8_t>(~WEP_MARK_AIMING);
}

// ---- Step 0: aim in -------------------------------------------------------------------------------

constexpr const WepFamilySlots& kSlots = kWepSlotsHandgun;

void AimInStart(PlayerBase* p) {
  // The shared start is given this family's slots; its default would be the common ones.
  PlSingleAimInStart(p, MOT_PLAY_LOOP, kSlots);
  AimingMark(p, true);
}
void AimInTurn(PlayerBase* p) { PlSingleAimInTurn(p, true); }

constexpr PlFamilyStep kAimIn[] = {AimInStart, AimInTurn, PlSingleAimInSettle, PlFamilyScriptedAimStep};

void AimIn(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kAimIn, 4)) return;
  if (PlFamilyMayAct()) {
    if (!PlFamilyReloadRequest(p, 1, false)) PlFamilyAimPoint(p, false);
    return;
  }
  PlFamilyRelease(p, true);
  ClearAimingMark(p);
}

// ---- Step 1: aim hold ---------------------------------------------------------------------------------

void HoldStart(PlayerBase* p) { PlSingleHoldStart(p, kSlots); }

constexpr PlFamilyStep kHold[] = {HoldStart, PlSingleHoldMotion, nullptr, nullptr, PlSingleHoldFinish};

void Hold(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kHold, 5)) return;
  PlAimUpdate(p);
  PlReadyFrameCommon(p, 1, 0, 0);
  if (PlFamilyMayAct()) {
    // The fire request is looked at in each frame of the hold, so a held button fires again as
    // soon as Recover hands back.
    if (PlFamilyFireRequest(p, 23, false)) PlFamilyTo(p, 2, 0);
    return;
  }
  if (p->playerFlags & PL_FLAG_ACTION_MARK)
    PlFamilyEnter(p, PL_NORMAL_CROUCH_LOOK, 0, 0);
  else
    PlFamilyLowerSingle(p, kSlots);
  ClearAimingMark(p);
}

// ---- Step 2: fire -------------------------------------------------------------------------------------

void Shot(PlayerBase* p) {
  HeldWeapon* w = Main(p);
  WepUseShot(w);
  PlFamilyAimStart(p, kSlots.fire, 0, MOT_PLAY_LOOP);
  PlFamilyMotionStep(p);
  // The order matters: the fire poses are started, stepped and blended, then the body is posed,
  // and only then is the shot made from the hand. Earlier, the shot would leave from the previous
  // pose.
  PlFamilyBlendSmooth(p, PlAimYawOffset(p));
  ClearAimingMark(p);
  PlFamilyPose(p);
  PlFamilyHandShot(p, kShotStartX);
  p->stateWork[PL_WORD_LOCKOUT] = p->stateWork[PL_WORD_FIRED] = 1;
  WepSetState(w, WEP_STATE_FIRE);
  PlFamilyShotRecoil(p);
  p->routine[3] = 1;
}

void Recover(PlayerBase* p) {
  PlFamilyMotionStep(p);
  if (PlFamilyFrame(p) < PlFireRateFrame()) return;
  AimingMark(p, true);
  // The fire motion is not cut here. Hold sub-step 4 plays it out unless another shot or movement
  // comes first, so the fire-rate frame alone sets the pace of held fire.
  PlFamilyTo(p, 1, 4);
}

constexpr PlFamilyStep kFire[] = {Shot, Recover};

void Fire(PlayerBase* p) { PlFamilyRunSubStep(p, kFire, 2); }

// ---- Step 4: reload ---------------------------------------------------------------------------------

void ReloadStart(PlayerBase* p) {
  PlFamilyPlay(p, PlFamilyReloadMotion(kSlots), 3, MOT_PLAY_ROOT_MOTION);
  WepSetState(Main(p), WEP_STATE_RELOAD);
  p->routine[3] = 1;
}

void ReloadPlay(PlayerBase* p) { PlSingleReloadDone(p, PlFamilyMotionStep(p), kSlots); }
void ReAimStart(PlayerBase* p) { PlSingleReAimStart(p, kSlots); }

constexpr PlFamilyStep kReload[] = {ReloadStart, ReloadPlay, ReAimStart, PlSingleReAim};

void Reload(PlayerBase* p) { PlFamilyRunSubStep(p, kReload, 4); }

// Step 3 has no entry: Hold and the reload lower the weapon through PlFamilyLowerSingle in the
// frame they are left.
constexpr PlFamilyStep kSteps[] = {AimIn, Hold, Fire, nullptr, Reload};

}  // namespace

void WepFamilySingle(PlayerBase* p) {
  PlFamilyRunStep(p, kSteps, 5);
  PlLockOnStep(p);
}

void PlSingleAimInStart(PlayerBase* p, uint32_t flags, const WepFamilySlots& slots) {
  p->stateWork[PL_WORD_CUE] = 0;
  p->weaponHolder.aimPitchStep = 0.0f;
  PlLockOnAcquire(p);
  PlAimPitchInit(p);
  PlHeadLookSet(&p->headLook, PlPair{}, PlPair{}, 0);
  PlAimYawOffsetSet(p, 0.0f);
  WepSetState(Main(p), WEP_STATE_RAISE);
  p->weaponHolder.aimYawPending = CamTakeAimYaw();
  // Only the level pose is taken with its keys; the other two aim heights share the plain pair.
  const PlPair level = WepDataPairKeyed(slots.aimIn, slots.aimInKeys), pose = WepDataPair(slots.aimIn);
  PlAimMotionStart(&g_PlAimBlend, p, level, pose, pose, 0, 3, flags, 0);
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  p->routine[3] = 1;
}

void PlSingleAimInTurn(PlayerBase* p, bool cue) {
  PlFamilyAimInTurn(p);
  PlFamilyMotionStep(p);
  if (cue && PlFamilyPassed(p, 2.0f)) PlFamilyAimCue(p);
  // Sub-step 4 of the caller's hold table must be a finish, because the aim-in motion is still
  // playing at frame 4.
  if (PlFamilyFrame(p) >= 4.0f) PlFamilyTo(p, 1, 4);
}

void PlSingleAimInSettle(PlayerBase* p) {
  PlFamilyMotionStep(p);
  if (PlFamilyFrame(p) >= 4.0f) PlFamilyTo(p, 1, 4);
}

void PlSingleHoldStart(PlayerBase* p) { PlSingleHoldStart(p, kWepSlotsCommon); }
void PlSingleHoldStart(PlayerBase* p, const WepFamilySlots& slots) {
  PlFamilyAimStart(p, slots.hold, 3, MOT_PLAY_LOOP);
  p->routine[3] = 1;
}

void PlSingleHoldMotion(PlayerBase* p) { PlFamilyMotionStep(p); }

void PlSingleHoldMotionSides(PlayerBase* p) { PlSingleHoldMotionSides(p, kWepSlotsCommon); }
void PlSingleHoldMotionSides(PlayerBase* p, const WepFamilySlots& slots) {
  PlFamilyMotionStep(p);
  PlFamilySideStepEnter(p, slots);
}

void PlSingleHoldFinish(PlayerBase* p) {
  // Moving cuts the old motion short. Either way sub-step 0 restarts the hold poses.
  if (PlMotionEnded(PlFamilyMotionStep(p)) || PlFamilyMoving()) p->routine[3] = 0;
}

void PlSingleReloadDone(PlayerBase* p, uint16_t status, const WepFamilySlots& slots) {
  const bool done = PlFamilyFrame(p) >= PlReloadDoneFrame();
  const bool ready = PlFamilyMayAct();
  // Releasing the ready counts only from the done frame on; before it, the reload goes on whether
  // or not the ready is held.
  if (done && !ready) {
    if (p->playerFlags & PL_FLAG_ACTION_MARK)
      PlFamilyEnter(p, PL_NORMAL_CROUCH_LOOK, 0, 0);
    else
      PlFamilyLowerSingle(p, slots);
    return;
  }
  // A tilted aim needs the re-aim, a level one does not. At 0.5 the done frame leads to sub-step
  // 2; at 0.05 the motion plays to its end and goes straight to the hold. The status comes from
  // the caller, which has already stepped the motion this frame.
  if (std::fabs(g_PlAim.value) > kLevelAim) {
    if (done) p->routine[3] = 2;
  } else if (PlMotionEnded(status)) {
    PlFamilyTo(p, 1, 0);
  }
}

void PlSingleReAimStart(PlayerBase* p) { PlSingleReAimStart(p, kWepSlotsCommon); }
void PlSingleReAimStart(PlayerBase* p, const WepFamilySlots& slots) {
  PlFamilyAimStart(p, slots.hold, 9, MOT_PLAY_LOOP);
  // The word is borrowed as a frame counter for PlSingleReAim, so it has to start at 0.
  p->stateWork[PL_WORD_RELOAD_ENTRY] = 0;
  p->routine[3] = 3;
}

void PlSingleReAim(PlayerBase* p) {
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  PlFamilyMotionStep(p);
  // Counting from 0, the eighth call reaches kReAimFrames and enters the hold.
  if (++p->stateWork[PL_WORD_RELOAD_ENTRY] >= kReAimFrames) PlFamilyTo(p, 1, 0);
}
