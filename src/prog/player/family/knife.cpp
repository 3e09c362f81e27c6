/*
 * Runs the knife as four steps: ready, hold, slash and put away. WepFamilyKnife calls the step for
 * the frame, and the step runs the sub-step numbered by routine[3]. Drawing and slashing both go
 * to hold at sub-step 4, which lets their motion run on before the hold poses start. The held
 * weapon, the sheath and the right hand belong together, so a motion that is cut short has to put
 * all three back. g_bladeTip links one slash frame to the next, and g_return takes the choice made
 * in PutAwayStart to PutAwayPlay.
 */
#include "prog/player/family/knife.h"

#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/family/family.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/player/seam/pl_menu_port.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/player/weapon/pl_lock_on.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_follow.h"

namespace {

enum : uint8_t { kEntryFromWeapon = 100, kHandKept = 11, kHandWeapon = 1 };
enum : int { kPartHead = 4, kEffectGroupWeapon = 10 };
enum : uint32_t {
  kSlotReady = 34,       // and its keys in 35
  kSlotHold = 128,       // level, up, down: 128, 130, 132
  kSlotSlash = 129,      // 129, 131, 133
  kSlotPutAwayHurt = 134,
};
constexpr float kReachUp = 200.0f, kTipUp = 400.0f, kReachDown = -100.0f, kTipDown = -200.0f;
constexpr float kWaterNear = 100.0f;
enum : uint16_t { kRoomSplashA = 0x10A, kRoomSplashB = 0x11A };
enum : uint8_t { kVariantHandOver = 2 };
enum : int { kSlashKind = 16 };
constexpr float kSlashReach = 6000.0f;

// 1 while the knife came from the held weapon and goes back to it.
int32_t g_return = 0;
// The blade tip of the previous frame.
Vec4 g_bladeTip{};

uint8_t Weapon() { return g_SystemWork->game.weaponId; }
uint8_t Kind() { return g_SystemWork->game.playerKind; }
bool HandOverWeapon() { return Weapon() == WEAPON_PISTOL_KNIFE && g_SystemWork->game.weaponVariant == kVariantHandOver; }
// knifeOut true hides the attached body part, so it is gone while the knife is in the hand.
void Sheath(PlayerBase* p, bool knifeOut) { PlBodySetHidden(p, p->bodyParts.attached, knifeOut); }

// The blade's two points: the hand and the tip, by the player kind.
struct Blade {
  Vec4 hand, tip;
};
Vec4 JointPoint(PlayerBase* p, int joint, float x) { return PlFamilyInPart(p, joint, Vec4{x, 0.0f, 0.0f, 1.0f}, false); }
// For the default kind the tip is x = -750 on joint 9, and the hand point is joint 2 itself
// because its offset is 0.
Blade BladeNow(PlayerBase* p) {
  const PlKnifeReach r = PlKnifeReachOf(Kind());
  return Blade{JointPoint(p, r.handJoint, r.handOffset), JointPoint(p, r.tipJoint, -r.reach)};
}

void Line(PlayerBase* p, const Vec4& from, const Vec4& to, int flags) {
  EmShotPortGet().WepShoot(p, &from, &to, kSlashKind, flags | WEP_SHOT_NO_IMPACT, kSlashReach);
}

// ---- Step 0: ready --------------------------------------------------------------------------------

void ReadyStart(PlayerBase* p) {
  p->weaponHolder.aimPitchStep = 0.0f;
  PlFamilyPitchFromCamera(p);
  p->twistSource.twist = 0.0f;
  PlHeadLookSet(&p->headLook, PlPair{}, PlPair{}, 0);
  PlPair pair;
  if (HandOverWeapon())
    pair = PlTablePair(p, PL_MT_KNIFE_13);
  else if (PlMenuPortGet().ItemKnifeCarried() && (g_PadWork.ON & PL_PAD_READY) && Weapon() == WEAPON_PISTOL_KNIFE)
    pair = PlTablePair(p, PL_MT_KNIFE_13_CARRIED);
  else
    pair = PlDataPair(kSlotReady, kSlotReady + 1);
  // The same pair serves as level, up and down, so the aim value does not change the pose of the
  // draw.
  PlAimMotionStart(&g_PlAimBlend, p, pair, pair, pair, 0, 3, MOT_PLAY_LOOP, 0);
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  PlFamilyMotionStep(p);
  p->routine[3] = 1;
}

void Draw(PlayerBase* p) {
  PlFamilyMotionStep(p);
  if (PlFamilyPassed(p, 4.0f)) {
    PlKnifeWeaponShow(p, false);
    Sheath(p, true);
    p->SetRightHand(kHandKept);
  }
  // Hold is entered at sub-step 4, HoldFinish, so the rest of the draw still plays before
  // HoldStart sets its own poses. Without a main weapon the switch is skipped and hold is entered
  // all the same.
  if (PlFamilyFrame(p) >= 10.0f) {
    if (HandOverWeapon()) {
      if (HeldWeapon* w = p->weaponHolder.mainWeapon) w->KnifeSwitch();
    }
    PlFamilyEnter(p, PL_NORMAL_KNIFE, 1, 4);
  }
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
}

constexpr PlFamilyStep kReady[] = {ReadyStart, Draw};

void Ready(PlayerBase* p) {
  // 100 lies outside the two entries of kReady, so it has to become 0 before the sub-step runs.
  // ReadyStart then sets 1, which keeps this block from acting again during the draw.
  if (p->routine[3] == kEntryFromWeapon) {
    p->routine[3] = 0;
    g_return = 1;
  } else if (p->routine[3] == 0) {
    g_return = 0;
  }
  const uint64_t on = g_PadWork.ON;
  // Forward gives 0, back gives 2 and neither gives 1. With both held, forward wins.
  p->weaponHolder.walkDirection = (on & PL_PAD_FORWARD) ? 0 : (on & PL_PAD_BACK) ? 2 : 1;
  if (!PlFamilyRunSubStep(p, kReady, 2)) return;
  // When Draw has just moved on to hold, routine[2] is no longer 0, and the player must not fall
  // into the cancel below even if the button is up.
  if (PlKnifeButton() || p->routine[2] != 0 || p->routine[3] == 3) {
    PlFamilyAimPoint(p, true);
    return;
  }
  // Let go during the draw: the weapon again at once, and standing.
  PlKnifeWeaponShow(p, true);
  Sheath(p, false);
  p->SetRightHand(kHandWeapon);
  PlFamilyRelease(p, true);
}

// ---- Step 1: hold ---------------------------------------------------------------------------------

void HoldStart(PlayerBase* p) {
  PlAimMotionStart(&g_PlAimBlend, p, PlDataPair(kSlotHold, PL_PACKAGE_SLOTS),
                   PlDataPair(kSlotHold + 2, PL_PACKAGE_SLOTS), PlDataPair(kSlotHold + 4, PL_PACKAGE_SLOTS), 0, 3,
                   MOT_PLAY_LOOP, 0);
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  PlKnifeWeaponShow(p, false);
  Sheath(p, true);
  p->SetRightHand(kHandKept);
  p->routine[3] = 1;
}

void HoldMotion(PlayerBase* p) {
  PlFamilyMotionStep(p);
  const uint64_t on = g_PadWork.ON;
  // Down is tested first and wins when both are held. Sub-steps 2 and 3 run the same
  // PlFamilySideStep, and the number records which side was chosen.
  if (on & PL_PAD_TURN_DOWN) {
    PlFamilyPlay(p, PlTablePair(p, PL_MT_KNIFE_SIDE_A), 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    p->routine[3] = 2;
  } else if (on & PL_PAD_TURN_UP) {
    PlFamilyPlay(p, PlTablePair(p, PL_MT_KNIFE_SIDE_B), 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    p->routine[3] = 3;
  }
}

void HoldFinish(PlayerBase* p) {
  // Sub-step 0 is HoldStart, so moving cuts the remaining motion short and brings the hold poses
  // back.
  if (PlMotionEnded(PlFamilyMotionStep(p)) || PlFamilyMoving()) p->routine[3] = 0;
}

constexpr PlFamilyStep kHold[] = {HoldStart, HoldMotion, PlFamilySideStep, PlFamilySideStep, HoldFinish};

void Hold(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kHold, 5)) return;
  // While a draw or slash is still running out in HoldFinish, the aim is left as it is.
  if (p->routine[3] != 4) PlAimUpdate(p);
  // With the button down the function ends inside this block, so the ways out of hold below are
  // tried only once it is let go.
  if (PlKnifeButton()) {
    if (PlFirePressed() || PlFireHeld()) PlFamilyEnter(p, PL_NORMAL_KNIFE, 2, 0);
    return;
  }
  if (p->playerFlags & PL_FLAG_ACTION_MARK)
    PlFamilyEnter(p, PL_NORMAL_CROUCH_LOOK, 0, 0);
  else if (Weapon() == WEAPON_PISTOL_KNIFE && PlFamilyMayAct())
    PlFamilyTo(p, 2, 0);
  else
    PlFamilyEnter(p, PL_NORMAL_KNIFE, 3, 0);
}

// ---- Step 2: slash --------------------------------------------------------------------------------

void SlashStart(PlayerBase* p) {
  PlAimMotionStart(&g_PlAimBlend, p, PlDataPair(kSlotSlash, PL_PACKAGE_SLOTS),
                   PlDataPair(kSlotSlash + 2, PL_PACKAGE_SLOTS), PlDataPair(kSlotSlash + 4, PL_PACKAGE_SLOTS), 0, 3,
                   MOT_PLAY_LOOP, 0);
  // Folds the unfinished aim smoothing into one value before the slash poses are blended. With a
  // rate of 0.25, a target of 1 and a value of 0, the result is 0.75.
  g_PlAim.value = (1.0f - g_PlAim.rate) * g_PlAim.target + g_PlAim.rate * g_PlAim.value;
  PlAimBlendSet(&g_PlAimBlend, g_PlAim.value);
  PlFamilyMotionStep(p);
  PlSmoothStep(&p->twistSource.twist, 0.0f, 0.4f);
  PlEffectPortGet().EffSpawn(p, -1, nullptr, nullptr, 0, 43, 0, kEffectGroupWeapon, p, nullptr);
  PlFamilyPose(p);
  p->routine[3] = 1;
}

void BladeSplash(PlayerBase* p) {
  const Vec4 wrist = PlPartPosition(p, 10);
  float water = 0.0f;
  // A failed height query ends the splash before water is read. A wrist 100 or more above the
  // surface gives none, while one 40 above it, or below it, does.
  if (!PlEffectPortGet().EffWaterHeight(&wrist, &water) || wrist.y - water >= kWaterNear) return;
  const uint16_t room = g_SystemWork->game.currentRoom;
  if (room == kRoomSplashA || room == kRoomSplashB)
    PlEffectPortGet().EffSpawn(nullptr, -1, &wrist, nullptr, 1, 37, 0, 0, nullptr, nullptr);
  else
    PlEffectPortGet().EffSpawn(nullptr, -1, &wrist, nullptr, 3, 0, 0, 0, nullptr, nullptr);
  PlFamilySound(p, 1, 81, -1);
}

// Tests the blade only in the live frames of the player kind. For the default kind these run from
// 5.7 to 10: frame 6 is the first, 7 and 8 strike without the spread flag, and 9 and 10 carry it.
// The margin of 0.3 lets a frame count that is slightly off still match firstLive.
void BladeTests(PlayerBase* p) {
  const PlKnifeReach r = PlKnifeReachOf(Kind());
  const float f = PlFamilyFrame(p);
  if (f < r.firstLive - 0.3f || f > r.lastLive) return;
  const bool first = f <= r.firstLive + 0.3f;
  const int flags = (f >= r.fullFrom && f <= r.fullTo) ? 0 : WEP_SHOT_SPREAD;
  const Blade b = BladeNow(p);
  // On the first live frame g_bladeTip does not yet hold a tip of this slash, so no lines are
  // drawn from it.
  if (first) {
    BladeSplash(p);
  } else {
    for (int j = 1; j <= 4; ++j) {
      const float t = 0.1f * static_cast<float>(j);
      // Gives tips at 0.1, 0.2, 0.3 and 0.4 of the way from the previous tip to the present one.
      // g_bladeTip may be replaced only after the loop, or both ends would be the same point.
      const Vec4 tip{g_bladeTip.x + (b.tip.x - g_bladeTip.x) * t, g_bladeTip.y + (b.tip.y - g_bladeTip.y) * t,
                     g_bladeTip.z + (b.tip.z - g_bladeTip.z) * t, 1.0f};
      Line(p, b.hand, tip, flags);
    }
  }
  g_bladeTip = b.tip;
  Line(p, b.hand, b.tip, flags);
  // Two tilted lines widen the test in height around the direct one. This one runs from 200 above
  // the hand to 400 above the tip, the next from 100 below the hand to 200 below the tip.
  Line(p, Vec4{b.hand.x, b.hand.y + kReachUp, b.hand.z, 1.0f}, Vec4{b.tip.x, b.tip.y + kTipUp, b.tip.z, 1.0f}, flags);
  Line(p, Vec4{b.hand.x, b.hand.y + kReachDown, b.hand.z, 1.0f}, Vec4{b.tip.x, b.tip.y + kTipDown, b.tip.z, 1.0f},
       flags);
}

void SlashBlade(PlayerBase* p) {
  PlFamilyMotionStep(p);
  if (PlFamilyPassed(p, 3.0f)) PlFamilySound(p, 1, 3, kPartHead);
  BladeTests(p);
  // The motion was started with the loop flag, so it is left by frame count, two frames before its
  // last: with a last frame of 30, at 28.
  if (PlFamilyFrame(p) >= PlFamilyLastFrame(p) - 2.0f) PlFamilyEnter(p, PL_NORMAL_KNIFE, 1, 4);
}

constexpr PlFamilyStep kSlash[] = {SlashStart, SlashBlade};

void Slash(PlayerBase* p) {
  if (!PlFamilyRunSubStep(p, kSlash, 2)) return;
  PlAimUpdate(p);
}

// ---- Step 3: put away -------------------------------------------------------------------------------

void BothHandOvers(PlayerBase* p) {
  PlKnifeWeaponShow(p, true);
  p->SetRightHand(kHandWeapon);
  Sheath(p, false);
}

void PutAwayStart(PlayerBase* p) {
  const SystemWorkGame& g = g_SystemWork->game;
  PlPair pair;
  // The motion and g_return are chosen together. PutAwayPlay compares g_return with the weapon's
  // state on each frame, so a new case here has to set both.
  if (WeaponActionAllowed(p->weaponHolder.mainWeapon) && Weapon() != WEAPON_PISTOL_KNIFE) {
    pair = PlTablePair(p, PL_MT_WEAPON_HAND_OVER);
    g_return = 1;
  } else {
    pair = PlIsHealthy(p) ? PlTablePair(p, PL_MT_KNIFE_PUT_AWAY) : PlDataPair(kSlotPutAwayHurt, PL_PACKAGE_SLOTS);
    g_return = 0;
  }
  const bool noCamera = (g.playerKind == PL_KIND_2 && Weapon() == WEAPON_RIFLE_10) ||
                        (Weapon() == WEAPON_LAUNCHER_14 && g.weaponVariant == 0) || Weapon() == WEAPON_CHARGE_46;
  // Without a motion there are no frames on which to swap, so everything is put back at once and
  // the player goes to idle.
  if (!pair.Valid()) {
    BothHandOvers(p);
    PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 0);
    return;
  }
  PlFamilyPlay(p, pair, 5, noCamera ? MOT_PLAY_NO_CAMERA : 0);
  PlFamilyMotionStep(p);
  p->routine[3] = 1;
}

void PutAwayPlay(PlayerBase* p) {
  const uint16_t status = PlFamilyMotionStep(p);
  if (PlFamilyPassed(p, 4.0f)) {
    PlKnifeWeaponShow(p, true);
    p->SetRightHand(kHandWeapon);
  }
  if (PlFamilyPassed(p, 15.0f)) Sheath(p, false);
  const bool mayAct = WeaponActionAllowed(p->weaponHolder.mainWeapon);
  // Moving, or a weapon state that does not agree with g_return, ends the motion early. Frames 4
  // and 15 may not have passed by then, so BothHandOvers makes both swaps; repeating one that is
  // already done sets the same values again.
  if (PlFamilyMoving() || mayAct != (g_return != 0)) {
    BothHandOvers(p);
    PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 0);
    return;
  }
  if (!PlMotionEnded(status)) return;
  if (g_return) {
    // Pitch and aim smoothing are cleared so that nothing of the knife's aim is carried into the
    // step that follows.
    p->weaponHolder.aimPitch = 0.0f;
    g_PlAim.value = g_PlAim.target = g_PlAim.rate = 0.0f;
    PlFamilyTo(p, 1, 0);
  } else {
    PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 0);
  }
}

constexpr PlFamilyStep kPutAway[] = {PutAwayStart, PutAwayPlay};

void PutAway(PlayerBase* p) {
  // The result is not tested, so the twist back, the status flag and the pad update also run on
  // the frame that leaves the step.
  PlFamilyRunSubStep(p, kPutAway, 2);
  PlFamilyTwistBack(p);
  StatFlagSet(PL_STAT_FREE_CONTROL);
  PlPadFlags();
}

constexpr PlFamilyStep kSteps[] = {Ready, Hold, Slash, PutAway};

}  // namespace

// A kind without a case of its own gets the default row. Kind 4 differs from that row only in its
// reach, 1200 against 750.
PlKnifeReach PlKnifeReachOf(uint8_t kind) {
  switch (kind) {
    case PL_KIND_2: return {9, 500.0f, 10, 900.0f, 7.0f, 12.0f, 8.0f, 9.0f};
    case PL_KIND_4: return {2, 0.0f, 9, 1200.0f, 6.0f, 10.0f, 7.0f, 8.0f};
    default: return {2, 0.0f, 9, 750.0f, 6.0f, 10.0f, 7.0f, 8.0f};
  }
}

void WepFamilyKnife(PlayerBase* p) {
  PlFamilyRunStep(p, kSteps, 4);
  PlLockOnStep(p);
  p->FreeStateHook();
}
