// The composition root: the one place that installs, at start-up, what the subsystems are given from
// above (the owners' implementations of their ports) and the game's entry points into the platform.
#pragma once

// The ports the subsystems call upward through, installed by GameBoot: every owner's form
// (GameOwnerPortsInstall) and the partner's room for the room objects.
void GamePortsInstall();
// The owners' forms of every port a lower layer calls upward through (docs/seams.md lists them); a
// test program starts with them, as the game does.
void GameOwnerPortsInstall();

// Names the link anchor of every file that only registers itself from a static initializer (the
// stage tables, the player's and the object enemies' classes for the character pool, the weapons'
// constructor for the room-object factory, the limb solver), which no other file names, so that a
// program linking the game code member by member keeps them; GameOwnerPortsInstall calls it. The
// enemy-type modules need none: their library is linked whole (src/CMakeLists.txt).
void GameRegistrationsAnchor();

// The process's game: registers the view set-up, the game's main function and the teardown with the
// platform, runs it and stops the task scheduler. Returns the program's exit code.
int GameProgramMain();
