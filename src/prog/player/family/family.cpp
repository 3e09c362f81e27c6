/*
 * Holds what the weapon families share: the dispatch on the routine bytes, the frame tables by
 * weapon and level, and the repeated pieces of aiming, firing and lowering. A transition only
 * writes the routine bytes, so the new step starts at the next dispatch and the rest of the
 * current frame still runs. Aim pitch flows from the camera, recoil or a scripted point into
 * g_PlAim, is smoothed from target to value, and reaches the poses through g_PlAimBlend. Frame
 * tests read the position left by PlFamilyMotionStep, so the motion is stepped before events are
 * checked.
 */
#include "prog/player/family/family.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/seam/em_shot_port.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/weapon/pl_aim.h"
#include "prog/player/weapon/pl_lock_on.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_follow.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/camera_view.h"

namespace {

// Rows that are not all 1.0; a row of one number holds it at every level.
struct FireRow {
  // Places left out are 0 and are skipped by MakeTables, so no row here can change weapon 0.
  uint8_t ids[4];
  float frames[5];
};
constexpr FireRow kFireRows[] = {
    {{1, 2, 17, 38}, {14, 12, 10, 10, 10}}, {{3}, {16, 14, 12, 12, 12}}, {{4}, {14, 12, 8, 6, 6}},
    {{5, 6}, {21, 21, 21, 21, 21}},         {{7, 33}, {46, 46, 46, 46, 46}}, {{8}, {33, 33, 33, 33, 33}},
    {{9}, {82, 82, 82, 82, 82}},            {{10}, {55, 24, 24, 24, 24}}, {{11, 12, 39}, {3, 3, 3, 3, 3}},
    {{13}, {72, 72, 72, 72, 72}},           {{14}, {40, 40, 40, 40, 40}}, {{15}, {35, 35, 35, 35, 35}},
    {{16}, {31, 31, 31, 31, 31}},           {{29, 40}, {20, 20, 20, 20, 20}}, {{43, 44}, {16, 16, 16, 16, 16}},
    {{48}, {73, 73, 73, 73, 73}},
};
struct ReloadRow {
  uint8_t id;
  float frames[3];
};
// An id without a row, such as 13 or 16, keeps 1.0 at every level.
constexpr ReloadRow kReloadRows[] = {
    {1, {36, 32, 18}},  {2, {36, 32, 18}},  {3, {60, 55, 44}},    {4, {38, 32, 19}},  {5, {97, 79, 58}},
    {6, {46, 40, 25}},  {7, {73, 64, 44}},  {8, {70, 60, 47}},    {9, {108, 90, 62}}, {10, {57, 46, 32}},
    {11, {60, 50, 30}}, {12, {70, 63, 46}}, {14, {100, 75, 75}},  {15, {96, 80, 52}}, {17, {38, 32, 22}},
    {33, {73, 64, 44}}, {38, {36, 32, 18}}, {39, {70, 58, 35}},   {40, {120, 98, 70}}, {43, {36, 32, 18}},
    {44, {36, 32, 18}}, {48, {51, 51, 51}},
};

// 49 rows, for the ids 0 to 48.
struct Tables {
  float fire[49][5];
  float reload[49][3];
  uint8_t scope[49][5];
};
// Fills both frame tables with 1.0 and then lays the listed rows over them. It is evaluated at
// compile time, so a row with an id above 48 fails to build instead of writing past the arrays.
constexpr Tables MakeTables() {
  Tables t{};
  for (auto& row : t.fire)
    for (float& f : row) f = 1.0f;
  for (auto& row : t.reload)
    for (float& f : row) f = 1.0f;
  for (const FireRow& r : kFireRows)
    for (uint8_t id : r.ids)
      if (id)
        for (int l = 0; l < 5; ++l) t.fire[id][l] = r.frames[l];
  for (const ReloadRow& r : kReloadRows)
    for (int l = 0; l < 3; ++l) t.reload[r.id][l] = r.frames[l];
  // Only weapons 9 and 10 have a scope wait: 20 frames at every level for 9, 43 at level 0 and 12
  // above it for 10. All other rows stay 0.
  for (int l = 0; l < 5; ++l) t.scope[9][l] = 20, t.scope[10][l] = l == 0 ? 43 : 12;
  return t;
}
constexpr Tables kTables = MakeTables();

constexpr float kAimAheadUp = 1000.0f, kAimAhead = 10000.0f;
constexpr float kTwistRate = 0.4f;
constexpr float kShotSpread = 200.0f, kShotRange = -50000.0f, kShotReach = 6000.0f;
constexpr float kHandY = -24.0f, kHandZ = 38.33f;
// Turn in radians a frame (0.3926991 is 22.5 degrees), share of the remaining way a frame, and the
// pitch gain, with which an elevation of 45 degrees comes to 1.0, the end of the aim range.
constexpr float kScriptTurn = 0.3926991f, kScriptMove = 0.4f, kScriptPitchGain = 1.2732395f, kScriptPitchMax = 0.05f;
constexpr float kLockTurnNear = 200.0f;
enum : int { kPartRoot = 0, kPartDry = 4, kPartHand = 10, kPartFootA = 20, kPartFootB = 24 };
enum : int32_t { kLockTurnFrames = 10 };
enum : uint8_t { kScopeOverlayVariant = 2, kScopeOverlayWeapon = 29 };

PlAimState& Aim() { return g_PlAim; }

}  // namespace

// ---- Tables --------------------------------------------------------------------------------------

namespace {

// WEAPON_TABLE_ROWS must not exceed the 49 rows of Tables. The id is unsigned, so a negative one
// turns into a large number and also reads row 0.
uint32_t Row(uint32_t weapon) { return weapon < WEAPON_TABLE_ROWS ? weapon : 0; }
// Clamped at both ends: with five levels, -1 reads column 0 and 7 reads column 4.
int Level(int level, int levels) { return std::clamp(level, 0, levels - 1); }

}  // namespace

float FireRateTable(uint32_t weapon, int level) { return kTables.fire[Row(weapon)][Level(level, 5)]; }
float ReloadFrameTable(uint32_t weapon, int level) { return kTables.reload[Row(weapon)][Level(level, 3)]; }
int ScopeShotIntervalTable(uint32_t weapon, int level) { return kTables.scope[Row(weapon)][Level(level, 5)]; }

float PlFireRateFrame() { return FireRateTable(PlWeaponRow(), PlFireRateLevel()); }
float PlReloadDoneFrame() { return ReloadFrameTable(PlWeaponRow(), PlReloadLevel()); }
int PlScopeShotInterval() { return ScopeShotIntervalTable(PlWeaponRow(), PlFireRateLevel()); }

// ---- The dispatch --------------------------------------------------------------------------------

void PlFamilyEnter(PlayerBase* p, uint8_t subState, uint8_t step, uint8_t subStep) {
  // All four bytes are written together, so no old sub-step carries over into the new step. When
  // several transitions happen in one frame, the last one counts.
  p->routine[0] = PL_MAIN_NORMAL, p->routine[1] = subState, p->routine[2] = step, p->routine[3] = subStep;
}

void PlFamilyTo(PlayerBase* p, uint8_t step, uint8_t subStep) {
  PlFamilyEnter(p, PL_NORMAL_WEAPON_READY, step, subStep);
}

void PlFamilyRunStep(PlayerBase* p, const PlFamilyStep* steps, uint32_t count) {
  const uint8_t step = p->routine[2];
  if (step < count && steps[step]) {
    steps[step](p);
    return;
  }
  // The sub-state is kept and nothing else runs this frame; the first step starts at the next
  // call.
  PlFamilyEnter(p, p->routine[1], 0, 0);
}

// True means that a routine ran, not that the family is still in the same step: the routine may
// have made a transition, and the caller's code after it then works on the new bytes.
bool PlFamilyRunSubStep(PlayerBase* p, const PlFamilyStep* subSteps, uint32_t count) {
  const uint8_t sub = p->routine[3];
  if (sub < count && subSteps[sub]) {
    subSteps[sub](p);
    return true;
  }
  PlFamilyEnter(p, p->routine[1], 0, 0);
  return false;
}

void PlFamilyRelease(PlayerBase* p, bool aimIn, uint8_t lowerSubStep) {
  // The action mark goes before aimIn, and lowerSubStep matters only when neither applies.
  if (p->playerFlags & PL_FLAG_ACTION_MARK)
    PlFamilyEnter(p, PL_NORMAL_CROUCH_LOOK, 0, 0);
  else if (aimIn)
    PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 0);
  else
    PlFamilyTo(p, 3, lowerSubStep);
}

bool PlFamilyMayAct() { return PlCanUseWeaponAction(); }

bool PlFamilyMoving() { return g_PadWork.ON & PL_PAD_MOVES; }

bool PlFamilyMayReload(PlayerBase* p, bool kindException) {
  const SystemWorkGame& g = g_SystemWork->game;
  if (kindException && g.playerKind == PL_KIND_2 && g.weaponId == WEAPON_AUTO_12) return false;
  return WeaponAmmoQuery(p->weaponHolder.mainWeapon);
}

bool PlFamilyReloadRequest(PlayerBase* p, int32_t word0, bool kindException) {
  // All three conditions come before any write, so a refused request leaves the flags, the word
  // and the step as they were.
  if (!(g_PadWork.ON & PL_PAD_READY) || !PlReloadPressed() || !PlFamilyMayReload(p, kindException)) return false;
  p->weaponHolder.reloadFlags |= PL_RELOAD_REQUESTED;
  p->stateWork[PL_WORD_RELOAD_ENTRY] = word0;
  PlFamilyTo(p, 4, 0);
  return true;
}

// True leaves the move to the fire step to the caller. False may mean that this call has already
// moved the family to the reload step, so the caller must not write another step without checking.
bool PlFamilyFireRequest(PlayerBase* p, int dryNumber, bool kindException) {
  HeldWeapon* w = p->weaponHolder.mainWeapon;
  if (PlFirePressed()) {
    if (WepHasShot(w)) return true;
    if (PlFamilyMayReload(p, kindException)) {
      p->weaponHolder.reloadFlags |= PL_RELOAD_REQUESTED;
      // 0 marks a reload started by a fire press; the reload button's path stores 1 from its
      // caller.
      p->stateWork[PL_WORD_RELOAD_ENTRY] = 0;
      PlFamilyTo(p, 4, 0);
      return false;
    }
    PlFamilySound(p, 2, dryNumber, kPartDry);
  } else if (PlFireHeld() && WepHasShot(w)) {
    return true;
  }
  PlFamilyReloadRequest(p, 1, kindException);
  return false;
}

// ---- Motions -------------------------------------------------------------------------------------

uint16_t PlFamilyMotionStep(PlayerBase* p) { return ModelMotUpdate(p); }
float PlFamilyFrame(const PlayerBase* p) { return p->motion.position; }
// Used for one-time events such as sounds, after the frame's PlFamilyMotionStep.
bool PlFamilyPassed(const PlayerBase* p, float frame) { return MotCheckFrame(&p->motion, frame); }
float PlFamilyLastFrame(const PlayerBase* p) { return static_cast<float>(p->motion.playLength); }

void PlFamilyAimStart(PlayerBase* p, const WepPoseSet& poses, uint32_t blend, uint32_t flags, int start) {
  PlAimMotionStart(&g_PlAimBlend, p, WepDataPair(poses.level), WepDataPair(poses.up), WepDataPair(poses.down), 0,
                   blend, flags, start);
}

void PlFamilyPlay(PlayerBase* p, const PlPair& pair, uint32_t blend, uint32_t flags, int start) {
  PlPlayPair(p, pair, blend, start, flags);
}

PlPair PlFamilyReloadMotionAt(int level, const WepFamilySlots& slots) {
  // Levels 1 and 2 have their own motion; 0 and any value out of range play the first.
  return WepDataPair(slots.reload[level == 1 || level == 2 ? level : 0]);
}
PlPair PlFamilyReloadMotion(const WepFamilySlots& slots) { return PlFamilyReloadMotionAt(PlReloadLevel(), slots); }

// ---- The shared pieces of aiming -------------------------------------------------------------------

void PlFamilyAimPoint(PlayerBase* p, bool lockTarget) {
  // Asked for a lock target but without one, it falls through to the point ahead.
  if (lockTarget)
    if (EnemyBase* target = p->lockTarget.Get()) {
      const Vec4 at = PlUnitAimPoint(target);
      CamSetAimPoint(&at);
      return;
    }
  const Vec4 ahead = PlFramePoint(p, 0.0f, kAimAheadUp, kAimAhead), root = PlPartPosition(p, kPartRoot);
  Vec4 at = ahead, normal;
  // On a miss the far point is put back, whatever the check left in the result.
  if (!HitCheckLine(&HitSysSat, &root, &ahead, &at, &normal, 0, 0)) at = ahead;
  CamSetAimPoint(&at);
}

// Spreads the pending yaw evenly up to frame 4. With 0.4 pending and calls at frames 0, 1, 2 and
// 3, the shares are 0.4/4, 0.3/3, 0.2/2 and 0.1/1, so 0.1 each and nothing left over.
void PlFamilyAimInTurn(PlayerBase* p, bool throughFrame3) {
  const float f = PlFamilyFrame(p);
  // Also keeps the division below from reaching zero at frame 4. The two limits differ only for
  // fractional frames between 3 and 4.
  if (throughFrame3 ? f > 3.0f : f >= 4.0f) return;
  float& pending = p->weaponHolder.aimYawPending;
  float share = pending / (4.0f - f);
  // Between frames 3 and 4 the divisor drops below 1: at 3.5 the share would be twice what is
  // pending and turn the player too far.
  if (std::fabs(share) > std::fabs(pending)) share = pending;
  p->rotation.y += share;
  pending -= share;
}

void PlFamilyBlendSmooth(PlayerBase* p, float twistTarget) {
  PlAimState& a = Aim();
  // The rate is the part of the old value that is kept: 0 jumps to the target at once, while 0.75
  // with value 0 and target 1 gives 0.25.
  a.value = (1.0f - a.rate) * a.target + a.rate * a.value;
  PlAimBlendSet(&g_PlAimBlend, a.value);
  PlSmoothStep(&p->twistSource.twist, twistTarget, kTwistRate);
}

// The twist and the yaw change in one step, so the turn the body gives up is passed to the
// player's facing.
void PlFamilyTwistBack(PlayerBase* p) { p->rotation.y -= PlSmoothStep(&p->twistSource.twist, 0.0f, kTwistRate); }

void PlFamilyPitchFromCamera(PlayerBase* p) {
  float pitch = CamGetAimPitch();
  // Upward pitch counts double: 0.3 is kept as 0.6, while -0.3 stays as it is.
  if (pitch > 0.0f) pitch *= 2.0f;
  p->weaponHolder.aimPitch = pitch;
  PlAimState& a = Aim();
  a.rate = 0.0f;
  // Value and target start equal, so the blend begins at the camera's pitch instead of sliding
  // there.
  a.target = a.value = pitch * kPlTwoOverPi;
}

void PlFamilyShotRecoil(PlayerBase* p) {
  PlAimState& a = Aim();
  float yaw = PlAimYawOffset(p);
  a.target = PlShotRecoil(p, PL_RECOIL_SHOT, &a.target, &yaw);
  PlAimYawOffsetSet(p, yaw);
  // With a rate of 0 the kick shows at once; otherwise PlFamilyBlendSmooth carries the value
  // toward the new target.
  if (a.rate == 0.0f) a.value = a.target;
}

// A direction is only rotated, a point is also moved by the matrix. The const_cast is there
// because the joint lookup takes a non-const model.
Vec4 PlFamilyInPart(const PlayerBase* p, int part, const Vec4& v, bool direction) {
  const ModelPart* joint = ModelGetJoint(const_cast<PlayerBase*>(p), part);
  const Mtx44* m = joint ? &joint->world : &p->world;
  Vec4 out;
  if (direction)
    MtxApplyVector(m, &v, &out);
  else
    MtxApplyPoint(m, &v, &out);
  return out;
}

// Has to come before PlFamilyInPart or PlFamilyHandShot in a frame, as they read the parts' world
// matrices. The twist goes first so that the linking works on the twisted body.
void PlFamilyPose(PlayerBase* p) {
  PlTwistApply(p);
  ModelLinkPartMatrices(p);
}

// The end point lies 50000 away and serves as the aim line, while the reach of 6000 is passed
// separately. A spread of 200 over that length is about 0.23 degrees on each of the two axes.
void PlFamilyHandShot(PlayerBase* p, float startX) {
  const Vec4 start = PlFamilyInPart(p, kPartHand, Vec4{startX, kHandY, kHandZ, 1.0f}, false);
  const Vec4 direction =
      PlFamilyInPart(p, kPartHand, Vec4{kShotRange, kShotSpread * MathRandSF(), kShotSpread * MathRandSF(), 0.0f}, true);
  const Vec4 end{start.x + direction.x, start.y + direction.y, start.z + direction.z, 1.0f};
  EmShotPortGet().WepShoot(p, &start, &end, g_SystemWork->game.weaponId, 0, kShotReach);
}

void PlFamilyFirePoses(PlayerBase* p, const WepPoseSet& poses) {
  PlFamilyAimStart(p, poses, 0, MOT_PLAY_LOOP);
  // Set before the step, so that the first frame of the shot already shows the current pitch.
  PlAimBlendSet(&g_PlAimBlend, Aim().value);
  PlFamilyMotionStep(p);
}

// Only the body's motion and the routine bytes are handled here. The weapon's state, its marks and
// the twist are left to the caller, unlike in PlFamilyLowerSingle.
void PlFamilyLowerMotion(PlayerBase* p, uint32_t blend, const WepFamilySlots& slots) {
  if (PlIsHealthy(p)) {
    PlFamilyPlay(p, WepDataPair(slots.lower), blend, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    PlFamilyEnter(p, PL_NORMAL_IDLE, 2, 0);
  } else {
    p->idleStartFrame = 0;
    p->idleBlendFrames = 15;
    PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 1);
  }
}

void PlFamilyLowerSingle(PlayerBase* p, const WepFamilySlots& slots) {
  HeldWeapon* w = p->weaponHolder.mainWeapon;
  WepSetState(w, WEP_STATE_LOWER);
  if (PlIsHealthy(p)) {
    // Read before PlFamilyEnter overwrites the sub-step. Any nonzero one cuts into the motion at
    // frame 3 with a blend of 5; zero plays it from the start with a blend of 3.
    const bool late = p->routine[3] != 0;
    PlFamilyPlay(p, WepDataPair(slots.lower), late ? 5 : 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP, late ? 3 : 0);
    PlFamilyEnter(p, PL_NORMAL_IDLE, 2, 0);
  } else {
    p->idleBlendFrames = 15;
    p->idleStartFrame = 0;
    PlFamilyEnter(p, PL_NORMAL_IDLE, 0, 1);
  }
  // Only the aiming bit goes. Other marks stay on the weapon, so a bolt left uncycled is still
  // uncycled at the next aim.
  if (w) w->classCounter &= static_cast<uint8_t>(~WEP_MARK_AIMING);
  PlFamilyTwistBack(p);
}

void PlFamilySideStepEnter(PlayerBase* p, const WepFamilySlots& slots) {
  const uint64_t on = g_PadWork.ON;
  // With both bits held, the turn-down side wins. Only the sub-step is written, so the hold step
  // itself goes on.
  if (on & PL_PAD_TURN_DOWN) {
    PlFamilyPlay(p, WepDataPair(slots.sideStep[0]), 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    p->routine[3] = 2;
  } else if (on & PL_PAD_TURN_UP) {
    PlFamilyPlay(p, WepDataPair(slots.sideStep[1]), 3, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP);
    p->routine[3] = 3;
  }
}

namespace {

// The side motion's frame: false (back to sub-step 0) once its pad bit is let go.
bool SideMotionHeld(PlayerBase* p) {
  // The sub-step is the only record of the side being stepped to: 2 is turn-down, anything else
  // turn-up.
  const uint64_t bit = p->routine[3] == 2 ? PL_PAD_TURN_DOWN : PL_PAD_TURN_UP;
  if (!(g_PadWork.ON & bit)) {
    p->routine[3] = 0;
    return false;
  }
  PlFamilyMotionStep(p);
  return true;
}

}  // namespace

void PlFamilySideMotion(PlayerBase* p) { SideMotionHeld(p); }

void PlFamilySideStep(PlayerBase* p) {
  if (!SideMotionHeld(p)) return;
  if (PlFamilyPassed(p, 10.0f)) PlFamilySound(p, 5, 0, kPartFootA);
  if (PlFamilyPassed(p, 23.0f)) PlFamilySound(p, 5, 1, kPartFootB);
}

void PlFamilyLockSwitchEnter(PlayerBase* p) {
  // A new press, not a held one. The step test matters because the hold may already have moved on
  // to fire or reload in this frame, and step 5 would overwrite that.
  if (!(g_PadWork.TRG & PL_PAD_LOCK_SWITCH) || !PlLockOnOption() || p->routine[2] != 1) return;
  PlLockOnSwitch(p);
  // Without a new target the hold simply continues.
  if (p->lockTarget.Get()) PlFamilyTo(p, 5, 0);
}

void PlFamilyLockTurn(PlayerBase* p, float rate) {
  // Word 0 is borrowed as the frame counter here, so it is reset at sub-step 0 before the first
  // count.
  int32_t& frames = p->stateWork[PL_WORD_RELOAD_ENTRY];
  if (p->routine[3] == 0) {
    frames = 0;
    p->routine[3] = 1;
  }
  if (EnemyBase* target = p->lockTarget.Get()) {
    const Vec4 at = PlUnitAimPoint(target);
    const float dx = at.x - p->position.x, dz = at.z - p->position.z;
    // Closer than 200 on the ground the yaw is left alone, since a small move there would swing
    // the angle widely. Otherwise the wrapped difference turns the short way round.
    if (dx * dx + dz * dz > kLockTurnNear * kLockTurnNear)
      p->rotation.y += std::clamp(MathWrapAngle(std::atan2(dx, dz) - p->rotation.y), -rate, rate);
  }
  // Counts of 1 to 10 stay in the turn; the eleventh goes back to the hold.
  if (++frames > kLockTurnFrames) PlFamilyTo(p, 1, 0);
  // Comes after the time limit on purpose of order: a press on the last frame still starts a new
  // turn, with the counter reset by sub-step 0.
  if (g_PadWork.TRG & PL_PAD_LOCK_SWITCH) {
    PlLockOnSwitch(p);
    if (p->lockTarget.Get())
      PlFamilyTo(p, 5, 0);
    else
      PlFamilyTo(p, 1, 0);
  }
  // Checked last, so losing the weapon action overrides both transitions above. Step 1 then does
  // the lowering.
  if (!PlFamilyMayAct()) {
    if (p->playerFlags & PL_FLAG_ACTION_MARK)
      PlFamilyEnter(p, PL_NORMAL_CROUCH_LOOK, 0, 0);
    else
      PlFamilyTo(p, 1, 0);
  }
}

void PlFamilyScopeOverlay(PlayerBase* p) {
  const SystemWorkGame& g = g_SystemWork->game;
  if (g.weaponVariant != kScopeOverlayVariant && g.weaponId != kScopeOverlayWeapon) return;
  StatFlagSet(PL_STAT_LIGHT_VIEW);
  p->playerFlags |= PL_FLAG_SCOPE_OVERLAY;
}

void PlFamilyKeepViewDirection(PlayerBase* p) {
  Vec4 eye{}, target{};
  CamEventGetEye(&eye, &target);
  PlWordSetFloat(p, PL_WORD_VIEW, target.x - eye.x);
  PlWordSetFloat(p, PL_WORD_VIEW + 1, target.y - eye.y);
  PlWordSetFloat(p, PL_WORD_VIEW + 2, target.z - eye.z);
  // Written after the three parts of the direction, which is the plain difference of target and
  // eye and is not normalised.
  PlWordSetFloat(p, PL_WORD_VIEW_VALID, 1.0f);
}

void PlFamilyVibrate() {
  // Without a vibration table nothing is played.
  if (const uint8_t* table = CoreDataSlot(CORE_SLOT_VIBRATION)) PadVibratePattern(table, 0, 1);
}

void PlFamilySound(PlayerBase* p, int category, int number, int part) { PlSound(p, category, number, part); }

void PlFamilyAimCue(PlayerBase* p) {
  enum : int { kCue = 40, kCueChosen = 41 };
  PlFamilySound(p, 1, p->stateWork[PL_WORD_CUE_CHOICE] == 1 ? kCueChosen : kCue, kPartRoot);
}

// ---- The scripted aim -----------------------------------------------------------------------------------

PlScriptedAim g_PlScriptedAim;

void PlFamilyScriptedAim(PlayerBase* p, const Vec4* aim, const Vec4* stand) {
  // With either point missing, the stored points and the player's step stay unchanged.
  if (!aim || !stand) return;
  g_PlScriptedAim = PlScriptedAim{*aim, *stand};
  // The points are stored before the step changes, since sub-step 3 reads them every frame.
  PlFamilyTo(p, 0, 3);
}

// Turns, moves and pitches the player toward the stored points a bit each frame. Only the end of
// the motion finishes it, whether or not the points have been reached.
void PlFamilyScriptedAimStep(PlayerBase* p) {
  const PlScriptedAim& s = g_PlScriptedAim;
  const float dx = s.aim.x - p->position.x, dz = s.aim.z - p->position.z;
  p->rotation.y += std::clamp(MathWrapAngle(std::atan2(dx, dz) - p->rotation.y), -kScriptTurn, kScriptTurn);
  // 40 percent of the remaining way: from 100 units off, 60, then 36, then 21.6 are left. The
  // height is not touched.
  p->position.x += (s.stand.x - p->position.x) * kScriptMove;
  p->position.z += (s.stand.z - p->position.z) * kScriptMove;
  PlAimState& a = Aim();
  const Vec4 hand = PlPartPosition(p, kPartHand);
  const float flat = std::sqrt((s.aim.x - hand.x) * (s.aim.x - hand.x) + (s.aim.z - hand.z) * (s.aim.z - hand.z));
  // The pitch still missing, in aim units: the elevation from the hand to the aim point times the
  // gain, less the current value.
  const float e = std::atan2(s.aim.y - hand.y, flat) * kScriptPitchGain - a.value;
  // The target moves at most 0.05 a frame and stays within -1 to 1: an error of 1.0 adds just 0.05
  // this frame.
  a.target = std::clamp(a.target + std::clamp(e, -kScriptPitchMax, kScriptPitchMax), -1.0f, 1.0f);
  if (a.rate == 0.0f) a.value = a.target;
  if (PlMotionEnded(PlFamilyMotionStep(p))) {
    PlFamilySound(p, 5, 0, kPartFootA);
    PlFamilyTo(p, 1, 0);
  }
}
