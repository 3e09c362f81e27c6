/*
 * Runs the ready stance of the thrown weapons as a table of steps: the item is raised, held on aim
 * and thrown, and the throw leads back to the hold or out of the stance. The hold starts a throw
 * only while the main weapon has shots left, and the throw spawns a pooled object partway through
 * its motion, launches it and spends one shot. The aim value in g_PlAim is zeroed on aim in and
 * read again at the launch, so it carries the aim from one step to the next.
 */
#include "prog/player/family/throw.h"

#include "prog/player/base/pl_flags.h"
#include "prog/player/family/family.h"
#include "prog/player/family/single.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/seam/pl_object_port.h"
#include "prog/player/seam/pl_weapon_port.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/player/weapon/pl_lock_on.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/objects/model_object.h"

namespace {

enum : int { kPartRoot = 0 };
enum : uint8_t { kEntryFromOutside = 100 };
constexpr float kLockTurnRate = 0.2618f;

HeldWeapon* Main(PlayerBase* p) { return p->weaponHolder.mainWeapon; }
int ItemsLeft(PlayerBase* p) { return WepShotsLeft(Main(p)); }

// ---- Step 0: aim in -------------------------------------------------------------------------------

void AimInStart(PlayerBase* p) {
  PlSingleAimInStart(p, MOT_PLAY_LOOP);
  g_PlAim.value = g_PlAim.target = g_PlAim.rate = 0.0f;
  PlFamilySound(p, 1, 40, kPartRoot);
  g_PlAim.lockFollow = 0;
}
void AimInTurn(PlayerBase* p) { PlSingleAimInTurn(p, false); }

constexpr PlFamilyStep kAimIn[] = {AimInStart, AimInTurn, PlSingleAimInSettle, PlFamilyScriptedAimStep};

void AimIn(PlayerBase* p) {
  p->stateWork[PL_WORD_RELOAD_ENTRY] = 0;
  // The value 100 lies outside the four aim-in sub-steps, so it is turned into sub-step 0 before
  // the table is run, and the state word remembers that the entry came this way.
  if (p->routine[3] == kEntryFromOutside) {
    p->routine[3] = 0;
    p->stateWork[PL_WORD_RELOAD_ENTRY] = 1;
  }
  const uint64_t on = g_PadWork.ON;
  // 0 is forward, 2 back and 1 neither; forward wins when both are held.
  p->weaponHolder.walkDirection = (on & PL_PAD_FORWARD) ? 0 : (on & PL_PAD_BACK) ? 2 : 1;
  // Read before the sub-step runs, because that may change routine[3]. The scripted aim, sub-step
  // 3, is not released when the player may not act.
  const bool scripted = p->routine[3] == 3;
  if (!PlFamilyRunSubStep(p, kAimIn, 4)) return;
  if (!PlFamilyMayAct() && !scripted) {
    PlFamilyRelease(p, true);
    return;
  }
  PlFamilyAimPoint(p, true);
}

// ---- Step 1: aim hold ---------------------------------------------------------------------------------

constexpr PlFamilyStep kHold[] = {PlSingleHoldStart, PlSingleHoldMotionSides, PlFamilySideStep, PlFamilySideStep,
                                  PlSingleHoldFinish};

void Hold(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kHold, 5)) return;
  PlAimUpdate(p);
  if (g_PlAim.lockFollow) --g_PlAim.lockFollow;
  if (!PlFamilyMayAct()) {
    PlFamilyRelease(p, false);
    return;
  }
  // A held button counts as well as a fresh press, so keeping it down throws again as soon as the
  // hold is back. With nothing left the press is ignored.
  if ((PlFirePressed() || PlFireHeld()) && ItemsLeft(p) > 0) {
    PlFamilyTo(p, 2, 0);
    return;
  }
  PlFamilyLockSwitchEnter(p);
}

// ---- Step 2: throw ----------------------------------------------------------------------------------

void ThrowStart(PlayerBase* p) {
  // Counted before the release spends the item: a count of 1 means this throw is the last and
  // takes the other motion and the lockout word, while 2 still gives the ordinary throw.
  const bool last = ItemsLeft(p) < 2;
  p->stateWork[PL_WORD_LOCKOUT] = last ? 1 : 0;
  PlFamilyAimStart(p, last ? kWepLastThrow : kWepThrow, 3, MOT_PLAY_LOOP);
  PlFamilyMotionStep(p);
  PlFamilySound(p, 1, 1, kPartRoot);
  PlFamilyBlendSmooth(p, PlAimYawOffset(p));
  p->routine[3] = 1;
}

// Works along the motion's frames: release at 5, next item in the hand at 25 and back to the hold
// from 30. When nothing is left, the stance ends from frame 15 instead.
void ThrowPlay(PlayerBase* p) {
  PlFamilyMotionStep(p);
  if (PlFamilyPassed(p, 5.0f)) {
    // The release comes first because the show flag depends on the count that it lowers.
    PlThrowRelease(p);
    WepSetShowFlag(p->weaponHolder.subWeapon, 1, ItemsLeft(p) > 0 ? 1 : 0);
  }
  if (PlFamilyFrame(p) < 5.0f) return;
  // A release that found no pool object spent nothing, so even a last item takes this branch and
  // returns to the hold.
  if (ItemsLeft(p) > 0) {
    if (PlFamilyPassed(p, 25.0f)) {
      PlThrowNextShow(p);
      PlFamilySound(p, 1, 0, kPartRoot);
    }
    // Sub-step 4 of the hold is PlSingleHoldFinish, so the hold's start and side steps are
    // skipped.
    if (PlFamilyFrame(p) >= 30.0f) PlFamilyTo(p, 1, 4);
    return;
  }
  if (PlFamilyFrame(p) < 15.0f) return;
  p->SetRightHand(1);
  if (p->playerFlags & PL_FLAG_ACTION_MARK)
    PlFamilyEnter(p, PL_NORMAL_CROUCH_LOOK, 0, 0);
  else
    PlFamilyEnter(p, PL_NORMAL_IDLE, 2, 0);
}

constexpr PlFamilyStep kThrow[] = {ThrowStart, ThrowPlay};

void Throw(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kThrow, 2)) return;
  // ThrowPlay may just have left the stance for idle or crouch, so the sub-routine is tested again
  // before the aim is moved.
  if (p->routine[1] == PL_NORMAL_WEAPON_READY && PlFamilyMayAct()) PlAimUpdate(p);
}

void Lower(PlayerBase* p) { PlFamilyLowerSingle(p); }

void LockTurn(PlayerBase* p) {
  if (p->routine[3] == 0) p->stateWork[PL_WORD_CUE] = 0;
  PlSmoothStep(&p->twistSource.twist, 0.0f, 0.4f);
  PlTwistSet(&p->bodyParts, p->twistSource.twist);
  PlTwistApply(p);
  PlFamilyMotionStep(p);
  PlFamilyLockTurn(p, kLockTurnRate);
}

// The position in the table is the step number that PlFamilyTo is given. The null entry must stay,
// or LockTurn would no longer be step 5.
constexpr PlFamilyStep kSteps[] = {AimIn, Hold, Throw, Lower, nullptr, LockTurn};

}  // namespace

// Several weapons share one object kind and are told apart by the variant: 25, 31 and 32 all give
// kind 58, with variants 3, 4 and 5. PlReleaseWeaponObjects lists these kinds too, so a new one
// belongs in both places.
int PlThrownKind(int weapon) {
  switch (weapon) {
    case 22: return 41;
    case 23: case 42: return 42;
    case 25: case 31: case 32: return 58;
    default: return 26;
  }
}

int PlThrownVariant(int weapon) {
  switch (weapon) {
    case 22: return 1;
    case 23: return 2;
    case 25: return 3;
    case 31: return 4;
    case 32: return 5;
    default: return 0;
  }
}

bool PlThrowRelease(PlayerBase* p) {
  const int weapon = g_SystemWork->game.weaponId;
  ModelObject* object = PlObjectPortGet().ObjCreateFromEnd(PlThrownKind(weapon));
  if (!object) return false;
  object->variant = static_cast<uint8_t>(PlThrownVariant(weapon));
  // The throw follows the player's yaw plus the aim offset in a copy of the rotation, so the body
  // itself is not turned.
  const Vec4 rotation{p->rotation.x, p->rotation.y + PlAimYawOffset(p), p->rotation.z, 0.0f};
  PlWeaponPortGet().ThrownObjectLaunch(object, &rotation, g_PlAim.value);
  WepUseShot(Main(p));
  return true;
}

void PlThrowNextShow(PlayerBase* p) {
  WepSetShowFlag(p->weaponHolder.subWeapon, 1, 1);
  if (ItemsLeft(p) == 1) WepSetShowFlag(Main(p), 0, 0);
}

void WepFamilyThrow(PlayerBase* p) {
  PlLockOnStep(p);
  PlFamilyRunStep(p, kSteps, 6);
}
