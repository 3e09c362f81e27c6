// The adaptive difficulty rank: a points counter that rises when the player deals damage and kills
// and falls when the player is hurt, misses or continues; the rank (0 to 10) is derived from it after
// every change. The difficulty mode bounds and scales the mechanism; the bonus modes pin the points.
#pragma once

#include <cstdint>

enum : int32_t { RANK_POINTS_MAX = 10999, RANK_FLOOR_POINTS = 5500 };

enum : int {
  RANK_EVENT_FRAME = 0,
  RANK_EVENT_CONTINUE = 1,
  RANK_EVENT_HURT_100 = 2,
  RANK_EVENT_HURT_500 = 3,
  RANK_EVENT_DIRECT = 14,
  RANK_EVENTS = 15,
};

// Event amounts and the factor tables (index: points / 1000, at most 10).
extern const int32_t kRankEventAmounts[RANK_EVENTS];
extern const float kRankGainFactors[11];
extern const float kRankLossFactors[11];

// The change an event makes to the points in a difficulty mode (before clamping and pinning).
int32_t GameRankChange(int event, int32_t points, uint8_t mode);
// The rank of the points in the current mode and bonus flags (the points may be pinned first).
void GameRankEvent(int event);
// Raises the points to at least 5500, also in the snapshot (not in the bonus modes, with system flag
// 0x80 or in modes 1 and 3).
void GameRankFloor();
// New-game and replay-start points by mode, then the new-game flags.
void GameRankInit();
// Points for the start of a bonus-mode stage (kinds 1 and 2) or by mode (other kinds).
void GameRankReset(int kind);
// The 36 fixed flags of the door and stage flag words at a new game.
void GameNewGameFlags();
extern const uint8_t kNewGameFlags[36];
