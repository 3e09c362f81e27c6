// The common family's decision checks: the roaming target, seizing the player or the partner, the
// special and mounted attacks, the player's run and aim at the enemy, and the probes of an enemy stuck
// against a wall. Each answers a question, or switches the routine bytes itself and returns 1.
#pragma once

#include <cstdint>

#include "prog/enemy/common/em_common.h"

// The seizing countdown is the class's grabCooldown (0 to 149 at the move start, 300 to 599 after a
// missed leap): no seizing while it is above EM_GRAB_COUNTDOWN_MAX.
enum : int32_t { EM_GRAB_COUNTDOWN_MAX = 45 };
// The shared counters the checks set and test.
enum : int { EM_SHARED_SPECIAL = 6, EM_SHARED_SPECIAL_B = 8, EM_SHARED_BACK_OFF = 9 };

// The marker points the family roams to (kind 1, sub-kind 3) and their count.
enum : uint8_t { EM_MARKER_ROAM_KIND = 1, EM_MARKER_ROAM_SUBKIND = 3 };

// ---- Roaming ------------------------------------------------------------------------------------------

int EmCommonPickEmiRoamPoint(EmCommon* unit);
int EmCommonPickRoamTarget(EmCommon* unit);
Vec4 EmCommonRoamTargetPos(int index);
int EmCommonKeepRoamTarget(EmCommon* unit, int index);
// roamIndex kept or picked; 0 with none, else moveTarget, the yaws and targetDist2 toward it, and 1.
int EmCommonUpdateRoamTarget(EmCommon* unit);

// ---- Seizing --------------------------------------------------------------------------------------------

int EmTryGrabPartner(EmCommon* unit);
int EmGrabTestPlayer(EmCommon* unit);
int EmGrabTestPartner(EmCommon* unit);
int EmCommonHeldStrike(EmCommon* unit);
int EmCommonSwingHitPartner(EmCommon* unit);

// ---- Attacks and reactions ------------------------------------------------------------------------------

// The rank counters: shared counters 6 and 8 by rank and stage (none at rank 10, or from stage 3 on
// above rank 3).
void EmCommonRankCounters();
int EmCommonCheckMountAttack(EmCommon* unit);
int EmTryPropSwing(EmCommon* unit);
int EmTryPropThrow(EmCommon* unit);
int EmTryPassEvade(EmCommon* unit);
int EmCommonPlayerRunsAt(const EmCommon* unit);
int EmPlayerAimsAt(EmCommon* unit);

// ---- Stuck against walls ---------------------------------------------------------------------------------

// 0 nothing, 1 a wall to climb, 2 a drop behind it.
int EmObstacleClimbKind(EmCommon* unit);
int EmCheckObstacleClimb(EmCommon* unit);
// 0 nothing, 1 a wall to jump, 2 one to jump down from.
int EmCommonProbeVault(EmCommon* unit);
int EmCheckDropOff(EmCommon* unit);

// ---- Shared --------------------------------------------------------------------------------------------

// The vibration pattern of the core package's table on port 1, and its stop.
void EmVibrate(uint32_t pattern);
void EmVibrateStop();
// The player and the partner as characters (null when absent).
EnemyBase* EmPlayer();
EnemyBase* EmPartner();
