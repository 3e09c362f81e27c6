/*
 * Runs the weapon-ready state of the families PlReady14 and PlReady17 as a two-level step machine:
 * routine[2] selects the step and routine[3] the sub-step inside it. A raise normally leads to the
 * aim, the aim to a shot or to lowering, and a finished shot or reload leads back to the aim. The
 * raise and aim steps follow their sub-step with a frame check that handles requests and breaks
 * the state off. The families share most helpers, told apart by an is14 flag, and after each step
 * the lock-on is advanced.
 */
#include "prog/weapon/ready/pl_ready.h"

#include <iterator>

#include "prog/player/base/pl_flags.h"
#include "prog/player/body/pl_body.h"
#include "prog/player/family/family.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/player/weapon/pl_lock_on.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_follow.h"
#include "prog/world/collision/hit_system.h"

namespace {

enum : int { kPartRoot = 0, kPartDry = 4, kPartHand = 10, kPartFoot = 20 };
enum : int32_t { kHoldKindRest = 9, kHoldKindAim = 10 };
constexpr uint32_t kSightCamera = PL_FLAG_CAMERA_OVERRIDE;
constexpr uint32_t kAimInFlags = MOT_PLAY_NO_CAMERA | MOT_PLAY_LOOP;
// The values 0 to 4 are indexes into kSteps14 and kSteps17, so the tables must keep this order.
// The cover step, 6, lies past the end of both.
enum : uint8_t { kStepRaise = 0, kStepAim = 1, kStepFire = 2, kStepLower = 3, kStepReload = 4, kStepCover = 6 };
enum : uint32_t { kStatCoverStance = 100 };
constexpr float kShotStartX = 234.5f;
constexpr float kCoverReach = 1000.0f;
enum : int32_t { kBurstShots = 3 };

HeldWeapon* Main(PlayerBase* p) { return p->weaponHolder.mainWeapon; }
uint8_t Variant() { return g_SystemWork->game.weaponVariant; }
bool Sighted14() { return g_SystemWork->game.weaponId == 14 && Variant() == 1; }
bool Is17() { return g_SystemWork->game.weaponId == 17; }

// The rest and aim hand sets of the weapon package (hold kind 9 when the two slots hold the same data).
void RestSet(PlayerBase* p) { PlSetWeaponMotionSet(&p->bodyParts, WepDataBlock(WEP_SLOT_REST_SET), kHoldKindRest); }
void AimSet(PlayerBase* p) {
  const PlBlock aim = WepDataBlock(WEP_SLOT_HOLD_SET), rest = WepDataBlock(WEP_SLOT_REST_SET);
  // Two empty slots would compare equal as well, so the aim block is tested first; without aim
  // data the kind stays 10.
  PlSetWeaponMotionSet(&p->bodyParts, aim, aim.block && aim.block == rest.block ? kHoldKindRest : kHoldKindAim);
}

void SightOn(PlayerBase* p) {
  CamEventStart(nullptr, nullptr);
  p->playerFlags |= kSightCamera;
}
void SightOff(PlayerBase* p) {
  // Without the flag nothing is returned, so the lowering and reload paths can call this without
  // asking whether the sight was ever up.
  if (!(p->playerFlags & kSightCamera)) return;
  CamReturnIfOverride();
  p->playerFlags &= ~kSightCamera;
}

// ---- Step 0: raise (both) ----------------------------------------------------------------------------

void RaiseStart(PlayerBase* p) {
  p->stateWork[PL_WORD_RELOAD_ENTRY] = 0;
  p->weaponHolder.aimPitchStep = 0.0f;
  PlFamilyPitchFromCamera(p);
  p->weaponHolder.aimYawPending = CamTakeAimYaw();
  AimSet(p);
  p->SetLeftHand(1);
  PlLockOnAcquire(p);
  PlFamilyAimStart(p, kWepAimIn, 3, Variant() == 1 ? uint32_t{MOT_PLAY_LOOP} : kAimInFlags);
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  PlFamilyMotionStep(p);
  // The blend above is set from the old aim value, so the aim may be cleared only after it.
  g_PlAim.value = g_PlAim.target = g_PlAim.rate = 0.0f;
  WepSetState(Main(p), WEP_STATE_RAISE);
  p->routine[3] = 1;
}

// The cover stance of weapon 17: a wall within 1000 ahead or behind while status flag 100 holds on the
// stages above 1 and no special stance runs.
bool CoverFound(PlayerBase* p) {
  const SystemWorkGame& g = g_SystemWork->game;
  // The stage is the high byte of the room: room 0x0205 gives 2 and goes on to the wall tests,
  // 0x0105 gives 1 and finds no cover.
  if ((g.currentRoom >> 8) <= 1 || !StatFlagTest(kStatCoverStance) || (p->playerFlags & PL_FLAG_ACTION_MARK))
    return false;
  for (float reach : {kCoverReach, -kCoverReach}) {
    // Both lines start 1000 above the player's position; the first runs 1000 ahead, the second
    // 1000 behind, and one hit is enough.
    const Vec4 from{p->position.x, p->position.y + 1000.0f, p->position.z, 1.0f};
    const Vec4 ahead = PlFamilyInPart(p, -1, Vec4{0.0f, 1000.0f, reach, 1.0f}, false);
    if (HitCheckLine(&HitSysSat, &from, &ahead, nullptr, nullptr, 0, 0)) return true;
  }
  return false;
}

// When cover is found, the step becomes 6 with sub-step 0 and none of the raise is set up.
// RaiseFrame then sees another step and does nothing, and the next PlReady17 call lowers the
// weapon.
void RaiseStart17(PlayerBase* p) {
  if (CoverFound(p)) {
    PlFamilyTo(p, kStepCover, 0);
    return;
  }
  PlFamilySound(p, 2, 9, kPartHand);
  if (HeldWeapon* w = Main(p)) w->SetBodyPush(true);
  RaiseStart(p);
}

// Sub-steps 1 to 3: the aim-in turn, the blend and, at the motion's end, the aim.
void RaiseTurn(PlayerBase* p, int soundCategory, int sound, int part) {
  PlFamilyAimInTurn(p);
  const uint16_t status = PlFamilyMotionStep(p);
  PlFamilyBlendSmooth(p);
  // Sub-step 3 is the scripted raise, which RaiseFrame also exempts from being broken off when
  // PlFamilyMayAct answers false.
  if (p->routine[3] == 3) PlFamilyScriptedAimStep(p);
  if (!PlMotionEnded(status)) return;
  PlFamilySound(p, soundCategory, sound, part);
  PlFamilyTo(p, kStepAim, 0);
}
void Raise14Turn(PlayerBase* p) { RaiseTurn(p, 2, 9, kPartHand); }
void Raise14Settle(PlayerBase* p) { RaiseTurn(p, 5, 0, kPartFoot); }

// Unlike RaiseTurn, this does not wait for the motion's end: from frame 4 it hands over to aim
// sub-step 4, AimOnce, which lets the same motion play out. The aim cue falls at frame 2, before
// the handover.
void Raise17Turn(PlayerBase* p) {
  PlFamilyAimInTurn(p);
  PlFamilyMotionStep(p);
  PlFamilyBlendSmooth(p);
  if (PlFamilyPassed(p, 2.0f)) PlFamilyAimCue(p);
  if (PlFamilyFrame(p) >= 4.0f) PlFamilyTo(p, kStepAim, 4);
}
void Raise17Settle(PlayerBase* p) {
  PlFamilyMotionStep(p);
  PlFamilyBlendSmooth(p);
  if (PlFamilyFrame(p) >= 4.0f) PlFamilyTo(p, kStepAim, 4);
}

// Raise14 and Raise17 pass the number of entries as a literal 4, so a table that grows or shrinks
// needs that number changed too. The other sub-step tables work the same way.
constexpr PlFamilyStep kRaise14[] = {RaiseStart, Raise14Turn, Raise14Settle, Raise14Settle};
constexpr PlFamilyStep kRaise17[] = {RaiseStart17, Raise17Turn, Raise17Settle, Raise17Settle};

// What the raise does every frame after its sub-step.
void RaiseFrame(PlayerBase* p, bool is14) {
  // The sub-step that just ran may have moved on, as Raise17Turn does at frame 4; the raise's
  // checks must then not act on the new step.
  if (p->routine[2] != kStepRaise || p->routine[1] != PL_NORMAL_WEAPON_READY) return;
  if (is14) StatFlagSet(PL_STAT_AIM_IN);
  // The raise is dropped here without passing through the lower step, so its setup is undone on
  // the spot: the hand set for family 14, the body push for family 17. With the action mark set
  // the player goes to the crouch look and the weapon's state is left alone.
  if (!PlFamilyMayAct() && p->routine[3] != 3) {
    HeldWeapon* w = Main(p);
    if (p->playerFlags & PL_FLAG_ACTION_MARK) {
      PlFamilyEnter(p, PL_NORMAL_CROUCH_LOOK, 0, 0);
    } else {
      PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 0);
      WepSetState(w, WEP_STATE_LOWER);
    }
    if (is14)
      RestSet(p);
    else if (w)
      w->SetBodyPush(false);
    return;
  }
  // An accepted reload leaves the raise with the rest set; ReloadStart selects the aim set again.
  if (PlFamilyReloadRequest(p, 1, false)) {
    RestSet(p);
    return;
  }
  PlFamilyAimPoint(p, true);
}

void Raise14(PlayerBase* p) {
  if (PlFamilyRunSubStep(p, kRaise14, 4)) RaiseFrame(p, true);
}
void Raise17(PlayerBase* p) {
  if (PlFamilyRunSubStep(p, kRaise17, 4)) RaiseFrame(p, false);
}

// ---- Step 1: aim ------------------------------------------------------------------------------------

void AimStart(PlayerBase* p, const WepPoseSet& poses) {
  PlFamilyAimStart(p, poses, 3, MOT_PLAY_LOOP);
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  p->routine[3] = 1;
}
void Aim14Start(PlayerBase* p) {
  if (Sighted14()) SightOn(p);
  AimStart(p, kWepHold);
}
void Aim17Start(PlayerBase* p) { AimStart(p, kWepSlotsReady17.hold); }
void AimTurn(PlayerBase* p, const WepFamilySlots& slots) {
  // The sighted variant of weapon 14 leaves out PlAimUpdate, but its motion and side steps run as
  // for the others.
  if (!Sighted14()) PlAimUpdate(p);
  PlFamilyMotionStep(p);
  PlFamilySideStepEnter(p, slots);
}
void Aim14Turn(PlayerBase* p) { AimTurn(p, kWepSlotsReady14); }
void Aim17Turn(PlayerBase* p) { AimTurn(p, kWepSlotsReady17); }
// Lets a motion begun by the raise or the shot of family 17 run to its end, or cuts it when a
// movement button is held. Sub-step 0 then starts the hold pose on the next call.
void AimOnce(PlayerBase* p) {
  if (PlMotionEnded(PlFamilyMotionStep(p)) || (g_PadWork.ON & PL_PAD_MOVES)) p->routine[3] = 0;
}

// Their side motions play no footsteps (the hold families' side steps do).
constexpr PlFamilyStep kAim14[] = {Aim14Start, Aim14Turn, PlFamilySideMotion, PlFamilySideMotion, AimOnce};
constexpr PlFamilyStep kAim17[] = {Aim17Start, Aim17Turn, PlFamilySideMotion, PlFamilySideMotion, AimOnce};

// Declared ahead because AimFrame calls it directly; family 17 does not go through a lower step of
// its table.
void Lower17(PlayerBase* p);

void AimFrame(PlayerBase* p, bool is14) {
  if (p->routine[2] != kStepAim || p->routine[1] != PL_NORMAL_WEAPON_READY) return;
  // For family 14 the first value is 1 on even variants and 0 on odd ones: variant 2 gives 1,
  // variant 1 gives 0. Family 17 passes 1 throughout.
  PlReadyFrameCommon(p, is14 ? ((Variant() & 1) == 0) : 1, 0, 0);
  // Family 14 only selects the lower step here, so its lowering starts on the next call, while
  // family 17 lowers within this one. The return keeps a fire request from being taken in the same
  // frame.
  if (!PlFamilyMayAct()) {
    if (p->playerFlags & PL_FLAG_ACTION_MARK)
      PlFamilyEnter(p, PL_NORMAL_CROUCH_LOOK, 0, 0);
    else if (is14)
      PlFamilyTo(p, kStepLower, 0);
    else
      Lower17(p);
    return;
  }
  if (PlFamilyFireRequest(p, is14 ? 3 : 23, false)) PlFamilyTo(p, kStepFire, 0);
}

void Aim14(PlayerBase* p) {
  if (PlFamilyRunSubStep(p, kAim14, 5)) AimFrame(p, true);
}
void Aim17(PlayerBase* p) {
  if (PlFamilyRunSubStep(p, kAim17, 5)) AimFrame(p, false);
}

// ---- Step 2: fire -----------------------------------------------------------------------------------

void Fire14Shot(PlayerBase* p) {
  HeldWeapon* w = Main(p);
  WepUseShot(w);
  PlFamilyFirePoses(p, kWepFire);
  WepSetState(w, WEP_STATE_FIRE);
  PlFamilyShotRecoil(p);
  p->routine[3] = 1;
}

// The shell is out in the right hand from frame 23 to frame 30, with PL_FLAG_SHELL_OUT set for
// that span. The early exit opens at frame 31, after both cues. It leads to the aim and not
// straight to lowering; AimFrame then does the lowering if PlFamilyMayAct still answers false.
void Fire14Pump(PlayerBase* p) {
  enum : int { kShellOutHand = 5, kShellInHand = 4 };
  if (PlFamilyPassed(p, 23.0f)) {
    PlFamilySound(p, 2, 4, kPartDry);
    p->playerFlags |= PL_FLAG_SHELL_OUT;
    p->SetRightHand(kShellOutHand);
  }
  if (PlFamilyPassed(p, 30.0f)) {
    p->playerFlags &= ~PL_FLAG_SHELL_OUT;
    p->SetRightHand(kShellInHand);
  }
  PlFamilyMotionStep(p);
  const float frame = PlFamilyFrame(p);
  if (frame >= PlFamilyLastFrame(p) || (frame >= 31.0f && !PlFamilyMayAct())) PlFamilyTo(p, kStepAim, 0);
}

// Weapon 17's fire poses: its own, variant 2's, or the others'.
WepPoseSet Fire17Poses() {
  if (Is17()) return WepPoseSet{WEP_SLOT_CHARGED_FIRE, 61, 62};
  if (Variant() == 2) return kWepFire;
  return WepPoseSet{32, 33, 34};
}

void Fire17Shot(PlayerBase* p) {
  HeldWeapon* w = Main(p);
  WepUseShot(w);
  PlFamilyFirePoses(p, Fire17Poses());
  WepSetState(w, WEP_STATE_FIRE);
  PlFamilyShotRecoil(p);
  PlFamilyPose(p);
  PlFamilyHandShot(p, kShotStartX);
  // Counts the shots of the running burst; Fire17Recover reads it and sets it back to 0.
  ++p->stateWork[PL_WORD_BURST_A];
  p->routine[3] = 1;
}

void Fire17Recover(PlayerBase* p) {
  PlFamilyMotionStep(p);
  // Only weapon 17 repeats while fire is held. After shots one and two the count is 1 and 2, below
  // 3, so passing frame 1 goes back to sub-step 0 and fires again. After the third the count is 3
  // and the motion runs on to frame 5. An empty weapon ends the burst sooner.
  if (Is17() && PlFamilyMayAct() && PlFireHeld() && PlFamilyPassed(p, 1.0f) &&
      p->stateWork[PL_WORD_BURST_A] < kBurstShots && WepHasShot(Main(p))) {
    p->routine[3] = 0;
    return;
  }
  if (!PlFamilyPassed(p, 5.0f)) return;
  p->stateWork[PL_WORD_BURST_A] = 0;
  if (HeldWeapon* w = Main(p)) w->SetBodyPush(true);
  // Sub-step 4 lets the rest of the fire motion play before the hold pose starts.
  PlFamilyTo(p, kStepAim, 4);
}

constexpr PlFamilyStep kFire14[] = {Fire14Shot, Fire14Pump};
constexpr PlFamilyStep kFire17[] = {Fire17Shot, Fire17Recover};
void Fire14(PlayerBase* p) { PlFamilyRunSubStep(p, kFire14, 2); }
void Fire17(PlayerBase* p) { PlFamilyRunSubStep(p, kFire17, 2); }

// ---- Lower ----------------------------------------------------------------------------------------

void LowerWith(PlayerBase* p, uint32_t blend) {
  // Takes back what raising and aiming set up: the sight camera, the weapon's state, the body push
  // and the aim hand set. Both families pass through here, so the camera and push calls must do no
  // harm where that family never used them.
  SightOff(p);
  PlFamilyLowerMotion(p, blend);
  HeldWeapon* w = Main(p);
  WepSetState(w, WEP_STATE_LOWER);
  if (w) w->SetBodyPush(false);
  RestSet(p);
  p->SetLeftHand(1);
  PlFamilyTwistBack(p);
}
void Lower14(PlayerBase* p) { LowerWith(p, 7); }
// The blend depends on how far the interrupted step had come: 3 from sub-step 0, as after the
// cover choice, and 5 from a later one, as from a running aim or reload.
void Lower17(PlayerBase* p) { LowerWith(p, p->routine[3] != 0 ? 5 : 3); }

// ---- Step 4: reload -------------------------------------------------------------------------------

void ReloadStart(PlayerBase* p, bool is14) {
  // The sight camera is given up for the length of the reload; ReloadPlay brings it back at the
  // motion's end for the sighted variant.
  if (is14) SightOff(p);
  const PlPair reload = PlFamilyReloadMotion(is14 ? kWepSlotsReady14 : kWepSlotsReady17);
  PlFamilyPlay(p, reload, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  AimSet(p);
  WepSetState(Main(p), WEP_STATE_RELOAD);
  p->routine[3] = 1;
}
void Reload14Start(PlayerBase* p) { ReloadStart(p, true); }
void Reload17Start(PlayerBase* p) { ReloadStart(p, false); }

void ReloadPlay(PlayerBase* p, bool is14) {
  const uint16_t status = PlFamilyMotionStep(p);
  if (PlMotionEnded(status)) {
    if (is14 && Sighted14()) SightOn(p);
    PlFamilyTo(p, kStepAim, 0);
    return;
  }
  // Released before the level's cancel frame, the reload plays on.
  if (PlFamilyMayAct() || PlFamilyFrame(p) < PlReloadDoneFrame()) return;
  if (is14)
    PlFamilyTo(p, kStepLower, 0);
  else
    Lower17(p);
}
void Reload14Play(PlayerBase* p) { ReloadPlay(p, true); }
void Reload17Play(PlayerBase* p) { ReloadPlay(p, false); }

constexpr PlFamilyStep kReload14[] = {Reload14Start, Reload14Play};
constexpr PlFamilyStep kReload17[] = {Reload17Start, Reload17Play};
void Reload14(PlayerBase* p) { PlFamilyRunSubStep(p, kReload14, 2); }
void Reload17(PlayerBase* p) { PlFamilyRunSubStep(p, kReload17, 2); }

constexpr PlFamilyStep kSteps14[] = {Raise14, Aim14, Fire14, Lower14, Reload14};
// The lower entry is null because the aim and reload of family 17 call Lower17 themselves and do
// not select step 3.
constexpr PlFamilyStep kSteps17[] = {Raise17, Aim17, Fire17, nullptr, Reload17};

}  // namespace

// The lock-on is advanced after the step, even in a frame in which the step has just left the
// ready state.
void PlReady14(PlayerBase* p) {
  PlFamilyRunStep(p, kSteps14, 5);
  PlLockOnStep(p);
}

// The table has five entries, so step 6 from RaiseStart17 fails the range test and, with its
// sub-step 0, lowers with blend 3.
void PlReady17(PlayerBase* p) {
  // The cover stance the raise may choose has no step of its own here: the weapon is lowered.
  if (p->routine[2] >= std::size(kSteps17))
    Lower17(p);
  else
    PlFamilyRunStep(p, kSteps17, 5);
  PlLockOnStep(p);
}
