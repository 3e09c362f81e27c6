// The game over: the world is frozen, a game-over picture is shown with its music, and after a wait
// the player chooses between continuing from the room-entry snapshot and quitting to the title. It
// runs as its own task on level 1 while the room state keeps running under the game pause.
#pragma once

#include <cstdint>

#include "prog/scenario/seam/sce_game_port.h"  // the kinds of game over (GAME_OVER_KIND_*)

enum : uint32_t {
  GAME_OVER_MENU_WAIT = 270,   // frames after the delay before the menu shows by itself
  GAME_OVER_TASK_LEVEL = 1,
};

struct GameOverArgs {
  uint32_t delay;
  uint32_t kind;
};
extern GameOverArgs g_GameOverArgs;
// 1 continue, 0 quit.
extern uint8_t g_GameOverCursor;

[[noreturn]] void GameOverTask(uint32_t argument);
// The step the running game-over task is in (0 to 8), -1 when none runs.
int GameOverStep();

// Starts the game over; ignored while one runs (status word 1 bit 0x100000).
void GameOverStart(uint32_t delay, uint32_t kind);

// Restarts from the snapshot; retry is 0 after a game over (counts a continue), 1 from the option
// screen's retry and load.
void GameContinue(int retry);
