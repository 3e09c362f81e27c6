// The composition root: the one place that installs, at start-up, what the subsystems are given from
// above (the owners' implementations of their ports) and the game's entry points into the platform.
#pragma once

// The ports the subsystems call upward through, installed by GameBoot in this order: the player's
// answers to the enemy framework, the partner's room for the room objects, the object enemies' port.
void GamePortsInstall();

// The process's game: registers the view set-up, the game's main function and the teardown with the
// platform, runs it and stops the task scheduler. Returns the program's exit code.
int GameProgramMain();
