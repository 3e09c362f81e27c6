// The player as the sub-screens use it: the pause menu's routine test, the weapon and costume a visit
// changed, and the player's part in a communicator call.
#pragma once

#include <cstdint>

// Whether the player's routine bytes allow a pause menu now (true without a player).
bool PlMenuAllowed();

// Whether the player's main routine is 0 (true without a player).
bool PlRoutineIdle();

// The held weapon replaced by weapon number and variant: unloaded, set and created again.
void PlWeaponReplace(uint8_t number, uint8_t variant);

// The main weapon object's per-frame move run `frames` times (nothing without one).
void PlWeaponSettle(int frames);

// The held weapon's set-up of its owner again, for the weapon numbers whose weapon keeps the player
// (13, 19, 22, 23, 25, 28, 31 and 32; never in scenario kind 1).
void PlWeaponOwnerRefresh();

// The costume chosen again and the body reloaded.
void PlCostumeReload();

// The communicator call's hold of the player: script mode, running while the world is paused and the
// call's player flag (begin), and back (end); the communicator motion (slot 120 of the player's
// package, played once) and the player's current whole motion frame (0 without a motion).
void PlCommBegin();
void PlCommEnd();
void PlCommMotionStart();
int PlMotionFrameGet();
void PlRightHandSet(int pose);

// The player moved to a position with a yaw (nothing without a player).
void PlPlacementSet(const float position[4], float yaw);
