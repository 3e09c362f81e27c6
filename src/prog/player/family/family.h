// The frame every weapon action family runs on. While a weapon is readied the player stands in normal
// sub-state 6 and the weapon-ready hook runs the family of the loaded weapon module every frame: the
// step routine chosen by the step byte, the sub-step routine by the sub-step byte (the argument
// byte), with the transitions written as the four routine bytes. A step or sub-step without a
// routine restarts the family at its first step. Here are the tables the families share (next shot,
// reload done, scope interval) and the pieces of aiming every family repeats.
#pragma once

#include <cstdint>

#include "prog/player/base/player_base.h"
#include "prog/player/weapon/wep_data.h"

using PlFamilyStep = void (*)(PlayerBase* player);

// ---- Tables (rows by weapon id 0 to 48, columns by level) ------------------------------------------

// The fire motion's frame from which the next shot may start, by fire-rate level; the reload
// motion's frame at which a reload counts as done, by reload level; the frames a scoped weapon waits
// after a shot, by fire-rate level. The id and level come from saves: an id past the tables reads row 0
// (the weapons that use none), a level past its range the highest.
float FireRateTable(uint32_t weapon, int level);
float ReloadFrameTable(uint32_t weapon, int level);
int ScopeShotIntervalTable(uint32_t weapon, int level);
// The entries for the current weapon and its levels.
float PlFireRateFrame();
float PlReloadDoneFrame();
int PlScopeShotInterval();

// ---- The dispatch --------------------------------------------------------------------------------

// The step routine of the step byte; a step without one puts the family back at its start
// (sub-state, 0, 0) for the next frame.
void PlFamilyRunStep(PlayerBase* player, const PlFamilyStep* steps, uint32_t count);
// The sub-step routine of the sub-step byte, the same way; false when it had none.
bool PlFamilyRunSubStep(PlayerBase* player, const PlFamilyStep* subSteps, uint32_t count);

// ---- Transitions and tests ---------------------------------------------------------------------------

void PlFamilyEnter(PlayerBase* player, uint8_t subState, uint8_t step, uint8_t subStep);
// (0, 6, step, sub-step).
void PlFamilyTo(PlayerBase* player, uint8_t step, uint8_t subStep);
// The release rule: (0, 17, 0, 0) under playerFlags 0x40, else the given step of the family (3, the
// lower step) or, with aimIn, straight to standing.
void PlFamilyRelease(PlayerBase* player, bool aimIn, uint8_t lowerSubStep = 0);
// The weapon may act: the ready button held and the held weapon allowing it.
bool PlFamilyMayAct();
// Any movement bit held (forward, back, the side steps, the quick turn).
bool PlFamilyMoving();
// The reload request: ready held, reload pressed and the weapon able to reload (never for kind 2
// with weapon 12 when asked): the request mark, stateWork word 0 and (0, 6, 4, 0). Whether it went.
bool PlFamilyReloadRequest(PlayerBase* player, int32_t word0, bool kindException);
// The fire request of the aim-hold steps: a press with a loaded shot, or fire held with one, answers
// true (the caller fires); a press without reloads when the weapon allows it (word 0 = 0) or plays the
// dry fire (the sound at part 4) and then takes the reload request (word 0 = 1), as does no press.
bool PlFamilyFireRequest(PlayerBase* player, int dryNumber, bool kindException);
// Whether the weapon may reload now (the kind-2 exception when asked).
bool PlFamilyMayReload(PlayerBase* player, bool kindException);

// ---- Motions -------------------------------------------------------------------------------------

uint16_t PlFamilyMotionStep(PlayerBase* player);
float PlFamilyFrame(const PlayerBase* player);
bool PlFamilyPassed(const PlayerBase* player, float frame);
// The last frame of the playing motion.
float PlFamilyLastFrame(const PlayerBase* player);
// The three poses of a pose set of the weapon package on the aim blend.
void PlFamilyAimStart(PlayerBase* player, const WepPoseSet& poses, uint32_t blend, uint32_t flags, int start = 0);
// A motion of the weapon package (or of the motion table, or of the player's package) on the body.
void PlFamilyPlay(PlayerBase* player, const PlPair& pair, uint32_t blend, uint32_t flags, int start = 0);
// The weapon package's reload motion of the reload level.
PlPair PlFamilyReloadMotion(const WepFamilySlots& slots = kWepSlotsCommon);
PlPair PlFamilyReloadMotionAt(int level, const WepFamilySlots& slots = kWepSlotsCommon);

// ---- The shared pieces of aiming -------------------------------------------------------------------

// The camera's aim point: the lock target's aim point (when asked and there is one), else the point
// 1000 up and 10000 ahead of the player cut at the first wall from its root part.
void PlFamilyAimPoint(PlayerBase* player, bool lockTarget);
// The aim-in turn: while the motion's frame lies below 4 (at most 3 with throughFrame3), a share of the
// pending yaw by the frames left to frame 4, never more than is pending.
void PlFamilyAimInTurn(PlayerBase* player, bool throughFrame3 = false);
// The aim blend smoothing, with the body twist toward target (0 or the yaw offset) by 0.4.
void PlFamilyBlendSmooth(PlayerBase* player, float twistTarget = 0.0f);
// The body twist eased toward 0 by 0.4, the yaw taking the change back.
void PlFamilyTwistBack(PlayerBase* player);
// The aim start of most families: pitch from the camera (doubled above level), the blend at it.
void PlFamilyPitchFromCamera(PlayerBase* player);
// The recoil of a shot into the aim target (and the value while the blend rate is 0).
void PlFamilyShotRecoil(PlayerBase* player);
// The hit-scan shot from the right hand (part 10): from the local point, toward -50000 along its x
// axis with a random spread of 200; kind = the current weapon id, range 6000.
void PlFamilyHandShot(PlayerBase* player, float startX);
// A point (or a direction) of part n's frame in the world (the unit's own frame without the part).
Vec4 PlFamilyInPart(const PlayerBase* player, int part, const Vec4& v, bool direction);
// The pose update before a shot: twist applied, part matrices linked.
void PlFamilyPose(PlayerBase* player);
// The fire poses of a shot on the aim blend (blend 0), set at the aim value and stepped once.
void PlFamilyFirePoses(PlayerBase* player, const WepPoseSet& poses);
// The lowering motion (healthy: played with the blend, then standing plays it out; hurt: standing's
// own blend-in of 15 frames).
void PlFamilyLowerMotion(PlayerBase* player, uint32_t blend, const WepFamilySlots& slots = kWepSlotsCommon);
// The single-shot family's lower, shared by the throw and bolt-action families.
void PlFamilyLowerSingle(PlayerBase* player, const WepFamilySlots& slots = kWepSlotsCommon);
// The side steps of the hold step (sub-steps 2 and 3): entered from sub-step 1 while ON 0x4 or 0x8 is
// held (their motion, the layout's first or second side step, started), kept while it stays held, with
// their two footsteps.
void PlFamilySideStepEnter(PlayerBase* player, const WepFamilySlots& slots = kWepSlotsCommon);
void PlFamilySideStep(PlayerBase* player);
// The side motion alone (the weapon modules' families 14 and 17): kept while its pad bit stays held,
// without the footsteps.
void PlFamilySideMotion(PlayerBase* player);
// A new press of the lock-on switch in the hold step with the lock-on option: a new target found turns
// to it (step 5).
void PlFamilyLockSwitchEnter(PlayerBase* player);
// The lock-on turn (step 5): the yaw turned toward the target at most `rate` a frame, ten frames long.
void PlFamilyLockTurn(PlayerBase* player, float rate);
// The scope overlay rule of the scope and launcher families (variant 2 or weapon 29).
void PlFamilyScopeOverlay(PlayerBase* player);
// The view direction of the event camera into stateWork words 9 to 11 (word 12 = 1.0).
void PlFamilyKeepViewDirection(PlayerBase* player);
void PlFamilyVibrate();
// The aim-in's cue of the player's voice: 40, or 41 when stateWork word 2 chose it.
void PlFamilyAimCue(PlayerBase* player);
// A sound of the player at a part.
void PlFamilySound(PlayerBase* player, int category, int number, int part);

// A scripted aim (sub-step 3 of the single-shot and throw families): the aim and stand points the
// caller sets before it enters (0, 6, 0, 3).
struct PlScriptedAim {
  Vec4 aim{}, stand{};
};
extern PlScriptedAim g_PlScriptedAim;
void PlFamilyScriptedAim(PlayerBase* player, const Vec4* aim, const Vec4* stand);
void PlFamilyScriptedAimStep(PlayerBase* player);

// The weapon module's entries of the motion table the knife and launcher families play (pairs: motion,
// key table; a pose set of three motions for the knife-ready poses).
enum : uint32_t {
  PL_MT_KNIFE_TO_WEAPON = 70,
  PL_MT_KNIFE_READY = 72,  // 72, 73, 74
  PL_MT_WEAPON_REST = 75,
  PL_MT_KNIFE_13 = 77,          // weapon 13 in variant 2
  PL_MT_KNIFE_13_CARRIED = 79,  // weapon 13 with the knife item carried and ready held
  PL_MT_KNIFE_PUT_AWAY = 81,
  PL_MT_WEAPON_HAND_OVER = 83,  // the held weapon's own hand-over from the knife
  PL_MT_KNIFE_SIDE_A = 85,
  PL_MT_KNIFE_SIDE_B = 87,
};

// stateWork words the families use.
enum : uint32_t {
  PL_WORD_RELOAD_ENTRY = 0,  // 1 when a reload came from the aim-in; also a counter
  PL_WORD_CUE = 1,
  PL_WORD_CUE_CHOICE = 2,
  PL_WORD_LOCKOUT = 4,
  PL_WORD_FIRED = 5,
  PL_WORD_BURST_A = 6,
  PL_WORD_BURST_B = 7,
  PL_WORD_VIEW = 9,  // 9 to 11, 12 = 1.0 when valid
  PL_WORD_VIEW_VALID = 12,
};

// playerFlags bits of the families.
enum : uint32_t {
  PL_FLAG_SCOPE_OVERLAY = 0x200,  // shares the light-override bit PlScopeViewEnd releases
  PL_FLAG_HANDED_OVER = 0x400,    // the launcher was handed over and is taken back at the next aim-in
  PL_FLAG_SHELL_OUT = 0x20,
};
// The status flag the aim-in steps set every frame (the third word's 0x2000).
enum : uint32_t { PL_STAT_AIM_IN = 82 };
