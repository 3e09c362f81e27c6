/*
 * Runs one frame of the scoped rifles' ready routine, with the event camera standing in for the
 * player's view while the scope is up. The hold switches that camera on; the bolt, the lowering
 * and the reload end it, and the bolt and reload bring it back if the ready is still held. Shots
 * are drawn from the camera's eye and not from the gun. PL_WORD_LOCKOUT is shared by two steps in
 * opposite senses: the hold counts it down to 0 before a shot is allowed, while Recover counts it
 * up to the weapon's interval.
 */
#include "prog/player/family/scope.h"

#include <cmath>

#include "prog/enemy/seam/em_shot_port.h"
#include "prog/player/base/pl_flags.h"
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
#include "prog/world/maths/game_math.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr const WepFamilySlots& kSlots = kWepSlotsRifle;
enum : int { kPartRoot = 0, kPartGun = 4 };
enum : int32_t { kHoldLockout = 5, kReleaseWait = 10 };
constexpr float kLongShot = 200000.0f, kShotReach = 6000.0f, kBoltLeave = 25.0f;
constexpr float kLockTurnRate = 0.31415927f;

HeldWeapon* Main(PlayerBase* p) { return p->weaponHolder.mainWeapon; }
int32_t& Word(PlayerBase* p, uint32_t n) { return p->stateWork[n]; }
uint8_t Weapon() { return g_SystemWork->game.weaponId; }

// Out of the ready: (0, 17) under the action mark with the weapon shown, else the lower step or
// standing.
void Released(PlayerBase* p, bool aimIn) {
  // The weapon's show flag is 0 after a shot through the scope, so the ways out of the scope set
  // it back to 1.
  WepSetShowFlag(Main(p), 1, 1);
  PlFamilyRelease(p, aimIn);
}

// Out of a bolt or a reload: (0, 17) under the action mark, else lowered with the other lowering.
void ReleasedLate(PlayerBase* p) {
  WepSetShowFlag(Main(p), 1, 1);
  if (p->playerFlags & PL_FLAG_ACTION_MARK) {
    PlFamilyEnter(p, PL_NORMAL_CROUCH_LOOK, 0, 0);
  } else {
    PlFamilyTo(p, 3, 0);
    // Lower reads this word to choose the second lowering pose, the one that follows a bolt or a
    // reload.
    Word(p, PL_WORD_RELOAD_ENTRY) = 1;
  }
}

void ScopeOn(PlayerBase* p) {
  CamEventStart(nullptr, nullptr);
  // The camera is updated at once so that the scope's view is in place in the same frame as its
  // overlay.
  CamUpdate();
  p->playerFlags |= PL_FLAG_CAMERA_OVERRIDE;
  PlFamilyScopeOverlay(p);
}

// ---- Step 0: aim in -------------------------------------------------------------------------------

void AimInStart(PlayerBase* p) {
  PlScopeAimInStart(p, kSlots);
  Word(p, PL_WORD_CUE) = Word(p, PL_WORD_LOCKOUT) = 0;
}

void AimInTurn(PlayerBase* p) {
  PlFamilyAimInTurn(p);
  const uint16_t status = PlFamilyMotionStep(p);
  PlSmoothStep(&p->twistSource.twist, 0.0f, 0.4f);
  if (!PlMotionEnded(status)) return;
  // Hold lowers this before it tests it, so of the 5 countdown frames the fifth reaches 0 and may
  // already fire.
  Word(p, PL_WORD_LOCKOUT) = kHoldLockout;
  PlFamilyTo(p, 1, 0);
}

constexpr PlFamilyStep kAimIn[] = {AimInStart, AimInTurn};

void AimIn(PlayerBase* p) {
  StatFlagSet(PL_STAT_AIM_IN);
  if (!PlFamilyRunSubStep(p, kAimIn, 2)) return;
  if (!PlFamilyMayAct()) {
    Released(p, true);
    return;
  }
  PlFamilyAimPoint(p, true);
  if (PlFamilyReloadRequest(p, 1, false)) WepSetShowFlag(Main(p), 1, 1);
}

// ---- Step 1: aim hold ---------------------------------------------------------------------------------

void ScopeIn(PlayerBase* p) {
  ScopeOn(p);
  PlFamilyPlay(p, WepDataPair(WEP_SLOT_SCOPE), 5, MOT_PLAY_ROOT_MOTION);
  PlFamilyMotionStep(p);
  p->routine[3] = 1;
}
void ScopeMotion(PlayerBase* p) { PlFamilyMotionStep(p); }
void ScopeBack(PlayerBase* p) {
  if (PlMotionEnded(PlFamilyMotionStep(p))) p->routine[3] = 0;
}

constexpr PlFamilyStep kHold[] = {ScopeIn, ScopeMotion, ScopeBack};

void Hold(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kHold, 3)) return;
  PlReadyFrameCommon(p, 0, 0, 0);
  HeldWeapon* w = Main(p);
  // The word makes the sound play once per aim-in. It stays 1 through shots, and a reload that
  // plays the sound itself sets it too.
  if (PlFamilyFrame(p) >= 2.0f && Word(p, PL_WORD_CUE) == 0) {
    PlFamilySound(p, 2, 9, kPartRoot);
    Word(p, PL_WORD_CUE) = 1;
  }
  if (Word(p, PL_WORD_LOCKOUT) > 0) --Word(p, PL_WORD_LOCKOUT);
  if (PlFamilyMayAct()) {
    // A shot needs fire held, so holding the button repeats shots. The empty case needs a fresh
    // press, so the reload or the dry sound comes once a press, and it does not wait for the
    // lockout.
    if (PlFireHeld() && Word(p, PL_WORD_LOCKOUT) == 0 && WepHasShot(w)) {
      PlFamilyTo(p, 2, 0);
    } else if (PlFirePressed() && !WepHasShot(w)) {
      if (PlFamilyMayReload(p, false)) {
        WepSetShowFlag(w, 1, 1);
        p->weaponHolder.reloadFlags |= PL_RELOAD_REQUESTED;
        Word(p, PL_WORD_RELOAD_ENTRY) = 0;
        PlFamilyTo(p, 4, 0);
      } else {
        PlFamilySound(p, 2, 3, kPartGun);
      }
    }
    // The step may have just changed to fire or reload above; the check keeps a second request
    // from overriding that change.
    if (p->routine[2] == 1) PlFamilyReloadRequest(p, 1, false);
    PlFamilyLockSwitchEnter(p);
  } else {
    Released(p, false);
    Word(p, PL_WORD_RELOAD_ENTRY) = 0;
  }
  PlFamilyKeepViewDirection(p);
}

// ---- Step 2: fire -------------------------------------------------------------------------------------

void Shot(PlayerBase* p) {
  HeldWeapon* w = Main(p);
  WepUseShot(w);
  PlFamilyAimStart(p, kWepScopeFire, 0, MOT_PLAY_LOOP);
  PlFamilyMotionStep(p);
  Vec4 eye{}, target{};
  CamEventGetEye(&eye, &target);
  Vec4 end = target;
  // Weapon 10 stretches the line far past the camera's target, the others stop at the target. With
  // the eye at the origin and the target at (0, 0, 100), the end becomes (0, 0, 200000).
  if (Weapon() == WEAPON_RIFLE_10) {
    Vec4 d{target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f};
    VecNormalizeOrZero(&d, &d);
    end = Vec4{eye.x + kLongShot * d.x, eye.y + kLongShot * d.y, eye.z + kLongShot * d.z, 1.0f};
  }
  EmShotPortGet().WepShoot(p, &eye, &end, Weapon(), 0, kShotReach);
  if (Weapon() == WEAPON_RIFLE_9) PlFamilySound(p, 2, 0, kPartGun);
  PlFamilyVibrate();
  // From here the word counts upwards in Recover, so it has to start at 0.
  Word(p, PL_WORD_LOCKOUT) = 0;
  // Only weapon 10 works its action at the shot. Weapon 9 gets the fire state in BoltStart, once
  // it is out of the scope.
  if (Weapon() == WEAPON_RIFLE_10) WepSetState(w, WEP_STATE_FIRE);
  WepSetShowFlag(w, 1, 0);
  PlFamilyKeepViewDirection(p);
  p->routine[3] = 1;
}

void Recover(PlayerBase* p) {
  const int interval = PlScopeShotInterval();
  PlFamilyMotionStep(p);
  const int32_t waited = ++Word(p, PL_WORD_LOCKOUT);
  // The comparison is strict: with an interval of 20, the 21st call is the one that leaves.
  if (waited > interval) {
    // Weapon 9 works the bolt only if a round is left. When empty it returns to the hold, where
    // the next press of fire can start a reload.
    if (Weapon() == WEAPON_RIFLE_9 && WepHasShot(Main(p))) {
      p->routine[3] = 2;
    } else {
      Word(p, PL_WORD_LOCKOUT) = kHoldLockout;
      PlFamilyTo(p, 1, 0);
    }
    return;
  }
  // Other weapons may be lowered from the 11th frame if their interval is longer than that. Weapon
  // 9 has to sit out its whole interval.
  if (Weapon() != WEAPON_RIFLE_9 && waited > kReleaseWait && !PlFamilyMayAct()) {
    PlFamilyTo(p, 3, 0);
    Word(p, PL_WORD_RELOAD_ENTRY) = 0;
  }
}

void BoltStart(PlayerBase* p) {
  g_PlAim.value = g_PlAim.target = 0.0f;
  // The view must be saved before the scope view ends, because Bolt restores it when the player
  // goes back to the scope.
  CamEventSaveView();
  PlScopeViewEnd(p);
  WepSetShowFlag(Main(p), 1, 1);
  PlFamilyPlay(p, WepDataPair(WEP_SLOT_BOLT), 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  PlFamilyMotionStep(p);
  WepSetState(Main(p), WEP_STATE_FIRE);
  p->routine[3] = 3;
}

void Bolt(PlayerBase* p) {
  const bool ready = PlFamilyMayAct();
  // While the ready is held the bolt plays to its end and returns to the scope. With the ready
  // released it plays on only up to frame 25, then is left at once.
  if (ready || PlFamilyFrame(p) < kBoltLeave) {
    if (!PlMotionEnded(PlFamilyMotionStep(p))) return;
    if (ready) {
      CamEventStart(nullptr, nullptr);
      // These are the steps of ScopeOn with the restore put in before CamUpdate, so the first
      // updated view is already the saved one.
      CamEventRestoreView();
      CamUpdate();
      p->playerFlags |= PL_FLAG_CAMERA_OVERRIDE;
      PlFamilyScopeOverlay(p);
      PlFamilyTo(p, 1, 0);
      return;
    }
  }
  ReleasedLate(p);
}

constexpr PlFamilyStep kFire[] = {Shot, Recover, BoltStart, Bolt};

void Fire(PlayerBase* p) { PlFamilyRunSubStep(p, kFire, 4); }

// ---- Step 3: lower ----------------------------------------------------------------------------------

void Lower(PlayerBase* p) {
  PlScopeViewEnd(p);
  const Vec4 view{PlWordFloat(p, PL_WORD_VIEW), PlWordFloat(p, PL_WORD_VIEW + 1), PlWordFloat(p, PL_WORD_VIEW + 2), 0};
  // The aim is rebuilt from the stored view direction, as the scope camera has ended by now. The
  // pitch is scaled by two over pi, so a quarter of pi gives 0.5 and straight up or down has size
  // 1.
  g_PlAim.value = g_PlAim.target = MathPitch(&view) * kPlTwoOverPi;
  g_PlAim.rate = 0.0f;
  HeldWeapon* w = Main(p);
  WepSetShowFlag(w, 1, 1);
  // A player who is not healthy skips the lowering motion and blends into standing over 15 frames.
  if (!PlIsHealthy(p)) {
    p->idleBlendFrames = 15;
    PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 1);
    return;
  }
  if (Weapon() == WEAPON_RIFLE_10) {
    PlFamilyPlay(p, WepDataPair(kSlots.lower), 5, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  } else if (Word(p, PL_WORD_RELOAD_ENTRY)) {
    PlFamilyPlay(p, WepDataPair(WEP_SLOT_LOWER_2), 0, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    WepIdle(w);
    WepSetState(w, WEP_STATE_IDLE);
  } else {
    // The same slot fills all three aim heights, so this lowering looks alike at any pitch.
    const WepPoseSet lower{kSlots.lower, kSlots.lower, kSlots.lower};
    PlFamilyAimStart(p, lower, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  }
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  PlFamilyEnter(p, PL_NORMAL_IDLE, 2, 0);
}

// ---- Step 4: reload ---------------------------------------------------------------------------------

void ReloadStart(PlayerBase* p) {
  g_PlAim.value = g_PlAim.target = 0.0f;
  PlScopeViewEnd(p);
  PlFamilyPlay(p, PlFamilyReloadMotion(kSlots), 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  PlFamilyMotionStep(p);
  p->weaponHolder.reloading = 1;
  WepSetState(Main(p), WEP_STATE_RELOAD);
  p->routine[3] = 1;
}

void ReloadPlay(PlayerBase* p) {
  // This exit is tested first, so a release from the done frame on lowers the weapon and never
  // flashes the scope.
  if (!PlFamilyMayAct() && PlFamilyFrame(p) >= PlReloadDoneFrame()) {
    p->weaponHolder.reloading = 0;
    ReleasedLate(p);
    return;
  }
  // The scope comes back 5 frames early: with a last frame of 90, from frame 85. Hold sub-step 2
  // then plays the rest of the reload motion before the scope poses start.
  if (PlFamilyFrame(p) >= PlFamilyLastFrame(p) - 5.0f) {
    ScopeOn(p);
    PlFamilySound(p, 2, 9, kPartRoot);
    Word(p, PL_WORD_CUE) = 1;
    Word(p, PL_WORD_LOCKOUT) = kHoldLockout;
    p->weaponHolder.reloading = 0;
    PlFamilyTo(p, 1, 2);
  }
  PlFamilyMotionStep(p);
}

constexpr PlFamilyStep kReload[] = {ReloadStart, ReloadPlay};

void Reload(PlayerBase* p) { PlFamilyRunSubStep(p, kReload, 2); }

void LockTurn(PlayerBase* p) {
  PlFamilyLockTurn(p, kLockTurnRate);
  // The camera is updated after the turn so that the view follows the player's new heading in the
  // same frame.
  CamUpdate();
  PlFamilyMotionStep(p);
}

constexpr PlFamilyStep kSteps[] = {AimIn, Hold, Fire, Lower, Reload, LockTurn};

}  // namespace

void PlScopeAimInStart(PlayerBase* p, const WepFamilySlots& slots) {
  p->weaponHolder.aimPitch = p->weaponHolder.aimPitchStep = 0.0f;
  p->weaponHolder.aimYawPending = CamTakeAimYaw();
  PlHeadLookSet(&p->headLook, PlPair{}, PlPair{}, 0);
  PlLockOnAcquire(p);
  PlFamilyAimStart(p, WepAimInSet(slots), 3, MOT_PLAY_LOOP);
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  PlFamilyMotionStep(p);
  p->routine[3] = 1;
}

void WepFamilyScope(PlayerBase* p) {
  PlFamilyRunStep(p, kSteps, 6);
  PlLockOnStep(p);
}
