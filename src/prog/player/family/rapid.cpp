/*
 * Runs one frame of the automatic weapons' ready routine: aim in, hold, fire, lower and reload.
 * routine[2] picks the step from kSteps and routine[3] the sub-step inside it; PlFamilyTo sets
 * both. A burst circles between Shot and Recover while fire is held and rounds remain, then drops
 * back to the hold. The steps talk through the player's stateWork words: the hold clears the burst
 * words before the first shot, and the reload-entry word tells the hold whether to blend.
 */
#include "prog/player/family/rapid.h"

#include "prog/player/base/pl_flags.h"
#include "prog/player/family/family.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/player/weapon/pl_lock_on.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/world/camera/cam_follow.h"

namespace {

enum : int { kPartDry = 4, kPartHand = 10, kPartFoot = 20 };
enum : int { kVoiceFirst = 267, kVoiceFourth = 266, kVoiceType = 1, kVoiceCycle = 4 };
constexpr float kShotEvery = 3.0f;

HeldWeapon* Main(PlayerBase* p) { return p->weaponHolder.mainWeapon; }
int32_t& Word(PlayerBase* p, uint32_t n) { return p->stateWork[n]; }

// The special reload: costume setting 2, player kind 0, weapon 12.
bool VoicedReload() {
  const SystemWorkGame& g = g_SystemWork->game;
  return g.costumeChoice == PL_COSTUME_SETTING_ARMOURED && g.playerKind == PL_KIND_MAIN &&
         g.weaponId == WEAPON_AUTO_12;
}

// ---- Step 0: aim in -------------------------------------------------------------------------------

constexpr const WepFamilySlots& kSlots = kWepSlotsMachineGun;

void AimInStart(PlayerBase* p) {
  Word(p, PL_WORD_CUE) = 0;
  PlAimYawOffsetSet(p, 0.0f);
  p->weaponHolder.aimPitchStep = 0.0f;
  p->weaponHolder.aimYawPending = CamTakeAimYaw();
  PlFamilyPitchFromCamera(p);
  PlHeadLookSet(&p->headLook, PlPair{}, PlPair{}, 0);
  if (g_SystemWork->game.weaponId == WEAPON_AUTO_11) PlFamilySound(p, 2, 9, kPartHand);
  PlLockOnAcquire(p);
  PlFamilyAimStart(p, WepAimInSet(kSlots), 3, MOT_PLAY_LOOP);
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  p->routine[3] = 1;
}

void AimInTurn(PlayerBase* p) {
  PlFamilyAimInTurn(p, true);
  PlFamilyMotionStep(p);
  if (PlFamilyPassed(p, 2.0f)) PlFamilyAimCue(p);
  PlFamilyBlendSmooth(p);
  // The aim-in is left at frame 5, before its motion ends. Hold sub-step 4 goes on stepping that
  // same motion and starts the hold poses only when it ends or the player moves.
  if (PlFamilyFrame(p) >= 5.0f) {
    Word(p, PL_WORD_RELOAD_ENTRY) = 0;
    PlFamilyTo(p, 1, 4);
  }
}

void AimInSettle(PlayerBase* p) {
  const bool ended = PlMotionEnded(PlFamilyMotionStep(p));
  PlFamilyBlendSmooth(p);
  if (!ended) return;
  PlFamilySound(p, 5, 0, kPartFoot);
  Word(p, PL_WORD_RELOAD_ENTRY) = 0;
  PlFamilyTo(p, 1, 0);
}

void Nothing(PlayerBase*) {}

// AimIn passes the count 6 by hand, so the table and that number must change together.
constexpr PlFamilyStep kAimIn[] = {AimInStart, AimInTurn, AimInSettle, Nothing, Nothing, Nothing};

void AimIn(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kAimIn, 6)) return;
  if (PlFamilyMayAct()) {
    // A reload request wins over aiming: the aim point is worked out only when no reload starts.
    if (!PlFamilyReloadRequest(p, 1, true)) PlFamilyAimPoint(p, false);
  } else {
    PlFamilyRelease(p, true);
  }
}

// ---- Step 1: aim hold ---------------------------------------------------------------------------------

void HoldStart(PlayerBase* p) {
  // A reload that came from the aim-in holds its pose at once; the mark is spent here.
  const uint32_t blend = Word(p, PL_WORD_RELOAD_ENTRY) ? 0 : 3;
  Word(p, PL_WORD_RELOAD_ENTRY) = 0;
  PlFamilyAimStart(p, kSlots.hold, blend, MOT_PLAY_LOOP);
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  PlFamilyMotionStep(p);
  p->routine[3] = 1;
}

void HoldMotion(PlayerBase* p) { PlFamilyMotionStep(p); }

void HoldFinish(PlayerBase* p) {
  if (PlMotionEnded(PlFamilyMotionStep(p)) || PlFamilyMoving()) p->routine[3] = 0;
}

// Indices 2 and 3 stay empty so that the finish keeps index 4, the one the aim-in names in
// PlFamilyTo(p, 1, 4).
constexpr PlFamilyStep kHold[] = {HoldStart, HoldMotion, nullptr, nullptr, HoldFinish};

void Hold(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kHold, 5)) return;
  PlAimUpdate(p);
  PlReadyFrameCommon(p, 1, 0, 0);
  if (!PlFamilyMayAct()) {
    PlFamilyRelease(p, false);
    return;
  }
  if (PlFamilyFireRequest(p, 23, true)) {
    // Clearing these here marks the next shot as the first of a burst. Recover goes back to Shot
    // without clearing them.
    Word(p, PL_WORD_BURST_A) = Word(p, PL_WORD_BURST_B) = 0;
    PlRecoilScaleSet();
    PlFamilyTo(p, 2, 0);
  }
}

// ---- Step 2: fire -------------------------------------------------------------------------------------

void Shot(PlayerBase* p) {
  HeldWeapon* w = Main(p);
  WepUseShot(w);
  // The first shot is posed and fired before the fire poses start; each later shot of the burst
  // restarts the fire poses first. In a burst of three, shot 1 takes this branch and shots 2 and 3
  // the other.
  if (Word(p, PL_WORD_BURST_B) == 0) {
    PlFamilyPose(p);
    PlFamilyHandShot(p, 0.0f);
    PlFamilyFirePoses(p, kSlots.fire);
  } else {
    PlFamilyFirePoses(p, kSlots.fire);
    PlFamilyPose(p);
    PlFamilyHandShot(p, 0.0f);
  }
  Word(p, PL_WORD_BURST_B) = 1;
  Word(p, PL_WORD_LOCKOUT) = Word(p, PL_WORD_FIRED) = 1;
  WepSetState(w, WEP_STATE_FIRE);
  PlFamilyShotRecoil(p);
  WepSightLine(w, 0);
  p->routine[3] = 1;
}

void Recover(PlayerBase* p) {
  HeldWeapon* w = Main(p);
  PlFamilyMotionStep(p);
  WepSightLine(w, 1);
  if (PlFamilyFrame(p) < kShotEvery) return;
  // Tested before the fire button, so letting go of the ready ends a burst even while fire is
  // held.
  if (!PlFamilyMayAct()) {
    PlFamilyRelease(p, false);
    return;
  }
  if (PlFireHeld()) {
    // With the magazine empty this makes the hold start with blend 0 instead of 3. If a round is
    // left, the burst goes on and the word is written again at its end.
    Word(p, PL_WORD_RELOAD_ENTRY) = 1;
    if (WepHasShot(w)) {
      p->routine[3] = 0;
    } else {
      PlFamilySound(p, 2, 23, kPartDry);
      PlFamilyTo(p, 1, 0);
    }
    return;
  }
  Word(p, PL_WORD_RELOAD_ENTRY) = 0;
  PlFamilyTo(p, 1, 0);
}

constexpr PlFamilyStep kFire[] = {Shot, Recover};

void Fire(PlayerBase* p) {
  // The aim is updated before the sub-step, so it keeps moving through a burst and each shot uses
  // this frame's aim.
  PlAimUpdate(p);
  PlFamilyRunSubStep(p, kFire, 2);
}

// ---- Step 3: lower ----------------------------------------------------------------------------------

void Lower(PlayerBase* p) {
  PlFamilyLowerMotion(p, 3, kSlots);
  PlFamilyMotionStep(p);
}

// ---- Step 4: reload ---------------------------------------------------------------------------------

void ReloadStart(PlayerBase* p) {
  HeldWeapon* w = Main(p);
  PlPair motion = PlFamilyReloadMotion(kSlots);
  if (VoicedReload() && w) {
    int stream = kVoiceFirst;
    motion = PlFamilyReloadMotionAt(1, kSlots);
    // The tally is raised before the test: from 0, reloads 1 to 3 keep stream 267 and motion 1,
    // the fourth gets stream 266 and motion 2 and sets the tally back to 0.
    if (++w->classTally >= kVoiceCycle) {
      w->classTally = 0;
      stream = kVoiceFourth;
      motion = PlFamilyReloadMotionAt(2, kSlots);
    }
    // The old voice has to be stopped before streamHandle is overwritten, since the handle is kept
    // nowhere else here.
    PlReloadVoiceStop(w);
    w->streamHandle = EvtBgmStart(stream, kVoiceType);
    w->streamNumber = stream;
  }
  PlFamilyPlay(p, motion, 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
  PlFamilyMotionStep(p);
  p->weaponHolder.reloading = 1;
  WepSetState(w, WEP_STATE_RELOAD);
  p->routine[3] = 1;
}

void ReloadEnd(PlayerBase* p) {
  PlReloadVoiceStop(Main(p));
  p->weaponHolder.reloading = 0;
}

void ReloadPlay(PlayerBase* p) {
  // A plain reload may be left from its done frame on if the ready was released. The voiced one
  // has no such exit and plays to the end of its motion.
  if (!VoicedReload() && PlFamilyFrame(p) >= PlReloadDoneFrame() && !PlFamilyMayAct()) {
    ReloadEnd(p);
    PlFamilyRelease(p, false);
    return;
  }
  if (!PlMotionEnded(PlFamilyMotionStep(p))) return;
  ReloadEnd(p);
  PlFamilyTo(p, 1, 0);
}

// Same ending as ReloadPlay, but it goes to standing instead of back to the hold.
void ReloadToStand(PlayerBase* p) {
  if (!PlMotionEnded(PlFamilyMotionStep(p))) return;
  ReloadEnd(p);
  PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 0);
}

constexpr PlFamilyStep kReload[] = {ReloadStart, ReloadPlay, nullptr, ReloadToStand};

void Reload(PlayerBase* p) { PlFamilyRunSubStep(p, kReload, 4); }

constexpr PlFamilyStep kSteps[] = {AimIn, Hold, Fire, Lower, Reload};

}  // namespace

void WepFamilyRapid(PlayerBase* p) {
  PlFamilyRunStep(p, kSteps, 5);
  PlLockOnStep(p);
}
