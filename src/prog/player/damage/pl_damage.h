// The player's main states 1 (damage), 2 (die), 5 (event) and 6 (special motion), and what puts the
// player into them: PlDamage with its stagger budget, the event entries of rooms and cut-scenes, the
// ends of any action (PlStopAction, PlCancelAction), the idle restart, and the alert-event check.
#pragma once

#include <cstdint>

#include "prog/player/base/player_base.h"

// Damage reaction kinds (PlDamage's first argument).
enum : uint8_t {
  PL_HIT_LIGHT_BACK = 0,
  PL_HIT_LIGHT_FRONT = 1,
  PL_HIT_MEDIUM_BACK = 2,
  PL_HIT_MEDIUM_FRONT = 3,
  PL_HIT_HEAVY_BACK = 4,
  PL_HIT_HEAVY_FRONT = 5,
  PL_HIT_FATAL = 6,
  PL_HIT_DOWN = 7,
  PL_HIT_DOWN_B = 8,
  PL_HIT_STUMBLE = 9,
};
// Damage sub-states and event sub-states.
enum : uint8_t { PL_DAMAGE_HIT = 0, PL_DAMAGE_DOWN = 1, PL_DAMAGE_STUMBLE = 2, PL_DAMAGE_STATES = 3 };
enum : uint8_t { PL_EVENT_HOLD = 0, PL_EVENT_WALK_TO = 1, PL_EVENT_IDLE = 2, PL_EVENT_STATES = 3 };
enum : uint16_t { PL_STAGGER_FULL = 255 };

// The damage sub-state and argument of a kind, with the direction's choice: `front` tells whether the
// hit came from the front half (ignored without a direction).
struct PlReaction {
  uint8_t subState = 0;
  uint8_t argument = 0;
};
PlReaction PlReactionFor(uint8_t kind, bool directed, bool front);
// The facing a reaction turns to: the direction for a front hit, the direction turned by pi for a
// back one (wrapped); *front tells which.
float PlReactionFacing(float yaw, float direction, bool* front);

// The reaction to a hit on the player unit (any other unit is ignored), with the stagger budget.
void PlDamage(EnemyBase* player, uint8_t kind, int damage, int unused, uint8_t stagger, float direction);
// The player unit's damage from a room's damage area (PlDamage on its own unit): kind, damage, the
// heavy bit, the stagger value and the direction (123.0: none).
void PlDamage(int kind, int damage, int heavy, int stagger, float direction);
void PlStopAction(PlayerBase* player);
void PlCancelAction(PlayerBase* player);
void PlIdleMotionStart(PlayerBase* player);
void PlEventBegin(PlayerBase* player);
void PlEventEnd(PlayerBase* player, uint8_t blendFrames);
void PlAlertCheck(PlayerBase* player);

void PlStateDamage(EnemyBase* unit);
void PlStateDie(EnemyBase* unit);
void PlStateEvent(EnemyBase* unit);
void PlStateSpecial(EnemyBase* unit);
void PlStateOwn(EnemyBase* unit);
