// Main state 0 of the player: on foot under the player's own control. Standing, walking forward and
// back, running, turning, the quick turn, readying a weapon or the knife, and the context actions the
// surroundings offer through action prompts (jump down, fence vault, window jump, ladder, push, wall
// actions, crouched look, vault, noise act). The travel comes from the motions' roots; the states
// choose the motions, add the pad turns to the yaw and test the pads and the surroundings.
#pragma once

#include <cstdint>

#include "prog/player/base/player_base.h"

// Sub-states.
enum : uint8_t {
  PL_NORMAL_IDLE = 0,
  PL_NORMAL_WALK = 1,
  PL_NORMAL_WALK_BACK = 2,
  PL_NORMAL_RUN = 3,
  PL_NORMAL_TURN = 4,
  PL_NORMAL_QUICK_TURN = 5,
  PL_NORMAL_WEAPON_READY = 6,
  PL_NORMAL_WALL_A = 7,
  PL_NORMAL_WALL_B = 8,
  PL_NORMAL_PUSH = 9,
  PL_NORMAL_CUSTOM = 10,
  PL_NORMAL_KNIFE = 11,
  PL_NORMAL_JUMP_DOWN = 12,
  PL_NORMAL_EMPTY_13 = 13,
  PL_NORMAL_WINDOW_JUMP = 14,
  PL_NORMAL_RIDE = 15,
  PL_NORMAL_LADDER = 16,
  PL_NORMAL_CROUCH_LOOK = 17,
  PL_NORMAL_EMPTY_18 = 18,
  PL_NORMAL_VAULT = 19,
  PL_NORMAL_NOISE = 20,
  PL_NORMAL_STATES = 21,
};

// Motion-table slots (pairs: motion, key table).
enum : uint32_t {
  PL_MT_IDLE = 0,
  PL_MT_WALK = 2,
  PL_MT_RUN = 6,
  PL_MT_WALK_BACK = 8,
  PL_MT_QUICK_TURN = 11,
  PL_MT_TURN_A = 13,
  PL_MT_TURN_B = 15,
  PL_MT_LOOK_WALK = 57,
  PL_MT_LOOK_IDLE = 63,
  PL_MT_LOOK_RUN = 65,
  PL_MT_HURT_IDLE = 95,
  PL_MT_HURT_WALK = 97,
  PL_MT_HURT_WALK_BACK = 99,
  PL_MT_HURT_RUN = 101,
  PL_MT_HURT_TURN_A = 103,
  PL_MT_HURT_TURN_B = 105,
  PL_MT_HURT_QUICK_TURN = 107,
};

constexpr float kPlTurnRate = 0.041887905f;  // 2.4 degrees a frame
constexpr float kPlRunTurnFactor = 1.1f;

// The rider routine a ride installs (normal sub-state 15); null: none.
extern EmRoutine PlCharacterHook;
extern const PlRoutine PlNormalTable[PL_NORMAL_STATES];

void PlStateNormal(EnemyBase* unit);
int PlNormalCheck(PlayerBase* player);
void PlPadFlags();
void PlQuickTurnInput(PlayerBase* player);
// The threshold frame after which a quick turn may be cut short.
int PlQuickTurnThreshold(uint8_t kind, bool healthy);
bool PlIsFreeState(const PlayerBase* player);
bool PlPromptAllowed(const PlayerBase* player);
int PlReadyRequest(PlayerBase* player);
// Starts the healthy pair (two motion-table entries from a) or the hurt one; flags 0 mean 5.
void PlSetMotionByHealth(PlayerBase* player, uint32_t pair, uint32_t hurtPair, uint32_t blend, int start,
                         uint32_t flags);
PlPair PlTablePair(PlayerBase* player, uint32_t first);
// In scenario kind 2 with costume 3: the rotations of the player's parts 90 to 97 set to zero (nothing
// otherwise).
void PlResetPartRotations(PlayerBase* player);

// ---- Probes ----------------------------------------------------------------------------------------

void PlWallProbe(PlayerBase* player);
bool PlLedgeCheck(PlayerBase* player);
bool PlFenceCheck(PlayerBase* player);
bool PlWindowCheck(PlayerBase* player);
// The vault panel ahead that lets the player's side through and is wide enough (its point, normal,
// width, side kind and record bits in *out), or null.
struct EmVaultPanelInfo;
EnemyBase* PlPanelCheck(PlayerBase* player, EmVaultPanelInfo* out);
bool PlBackClear(PlayerBase* player);
void PlPushBack(PlayerBase* player);
float PlFloorBeyond(PlayerBase* player);
bool PlFloorFound(PlayerBase* player);
// A point of the player's frame (x sideways, y up, z ahead) in the world.
Vec4 PlFramePoint(const PlayerBase* player, float x, float y, float z);
// A point turned by a yaw around the player's position.
Vec4 PlTurnedPoint(const PlayerBase* player, float yaw, float x, float y, float z);

// ---- Prompts ---------------------------------------------------------------------------------------

// The wall prompt the attribute word offers (first match wins): label 8, 9 or 0 (none) and the
// variant (stateWork word 0).
struct PlWallPrompt {
  int label = 0;
  int variant = 0;
  uint8_t subState = 0;
};
PlWallPrompt PlWallPromptFor(uint32_t wallAttr);
// The labels a vault panel offers for its record bit 0 and side kind: label and whether the
// callback is the panel's (else the jump down).
struct PlPanelPrompt {
  int label = 0;
  bool panel = true;
};
PlPanelPrompt PlPanelPromptFor(bool recordBit0, int sideKind);
void PlOfferPrompts(PlayerBase* player);

// The panel-target mark and point (set by the panel prompts, cleared by the jump down).
extern uint8_t PlPanelTargetMark;
extern Vec4 PlPanelTargetPoint;

// The sub-state routines.
void PlNormalIdle(PlayerBase* player);
void PlNormalWalk(PlayerBase* player);
void PlNormalWalkBack(PlayerBase* player);
void PlNormalRun(PlayerBase* player);
void PlNormalTurn(PlayerBase* player);
void PlNormalQuickTurn(PlayerBase* player);
void PlNormalWeaponReady(PlayerBase* player);
void PlNormalWallActionA(PlayerBase* player);
void PlNormalWallActionB(PlayerBase* player);
void PlNormalPush(PlayerBase* player);
void PlNormalJumpDown(PlayerBase* player);
void PlNormalWindowJump(PlayerBase* player);
void PlNormalLadder(PlayerBase* player);
void PlNormalCrouchLook(PlayerBase* player);
void PlNormalVault(PlayerBase* player);
void PlNormalNoiseAct(PlayerBase* player);
