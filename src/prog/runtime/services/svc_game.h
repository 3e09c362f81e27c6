// What the subsystems call of the game's states. Defined in prog/game.
#pragma once

#include <cstdint>

enum : uint32_t {
  GAME_OVER_KIND_AUTO = 0,     // decided from who died
  GAME_OVER_KIND_PLAYER = 1,
  GAME_OVER_KIND_PARTNER = 2,  // or the mission failed
};
// Starts the game over; ignored while one runs (status word 1 bit 0x100000).
void GameOverStart(uint32_t delay, uint32_t kind);
// Restarts from the snapshot; retry is 0 after a game over (counts a continue), 1 from the option
// screen's retry and load.
void GameContinue(int retry);

// A kill of the timed combat mode: kind 0 to 9 and the points of kind 9 (ignored outside the mode).
void RaidKill(int kind, int32_t points);
