/*
 * Turns game events into a change of the rank points and derives the rank from the result.
 * GameRankChange only computes a change, while GameRankEvent applies it, clamps or pins the points
 * and stores both values in the game part of SystemWork. The start and reset functions set the
 * points directly and then send RANK_EVENT_FRAME, whose amount is 0, so that the same pinning and
 * rank derivation run.
 */
#include "prog/runtime/states/rank.h"

#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/snapshot.h"

const int32_t kRankEventAmounts[RANK_EVENTS] = {0, -1200, -400, -500, -5, -1, -25, -50,
                                                -1, 50, 1, 50, 2, 75, 1};
const float kRankGainFactors[11] = {1.5f, 1.4f, 1.3f, 1.2f, 1.1f, 1.0f, 0.9f, 0.8f, 0.7f, 0.6f, 0.5f};
const float kRankLossFactors[11] = {0.75f, 0.8f, 0.85f, 0.9f, 0.95f, 1.0f, 1.1f, 1.2f, 1.3f, 1.5f, 2.0f};

const uint8_t kNewGameFlags[36] = {30, 32, 34, 35, 37, 44, 45, 46, 49, 52, 54, 57,
                                   60, 65, 66, 70, 75, 77, 80, 81, 82, 86, 87, 88,
                                   97, 105, 106, 108, 113, 116, 120, 122, 123, 125, 127, 128};

namespace {

bool EasyMode(uint8_t mode) { return mode == 1 || mode == 3; }

int32_t PointsByMode(uint8_t mode) {
  switch (mode) {
    case 1: return 0;
    case 3: return 4500;
    case 6: return RANK_POINTS_MAX;
    default: return g_OptionWork->language == 1 ? 5500 : 3500;
  }
}

}  // namespace

// Gains shrink and losses grow as the points rise. A continue (-1200) at 3500 points uses index 3,
// factor 0.9: -1200.5 * 0.9 = -1080.45, giving -1080. The added half keeps a loss of 1 from
// truncating to 0 even at factor 0.75, but a gain of 1 becomes 0 from 9000 points up outside modes
// 1 and 3 (1.5 * 0.6 = 0.9). Unknown events change nothing.
int32_t GameRankChange(int event, int32_t points, uint8_t mode) {
  const int32_t amount = event >= 0 && event < RANK_EVENTS ? kRankEventAmounts[event] : 0;
  if (event == RANK_EVENT_DIRECT) return amount;
  if (amount == 0) return 0;
  int32_t index = points / 1000;
  if (index < 0) index = 0;
  if (index > 10) index = 10;
  long double factor = amount > 0 ? kRankGainFactors[index] : kRankLossFactors[index];
  if (EasyMode(mode)) factor *= amount > 0 ? 2.5L : 1.5L;
  const long double change = amount > 0 ? (amount + 0.5L) * factor : (amount - 0.5L) * factor;
  return static_cast<int32_t>(change);  // truncated toward zero
}

void GameRankEvent(int event) {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  const uint8_t mode = g.difficultyMode;
  const uint16_t room = g.currentRoom;
  const bool english = g_OptionWork->language == 1;
  int32_t points = g.rankPoints;

  if (event == RANK_EVENT_CONTINUE && mode == 1)
    points = 0;
  else
    points += GameRankChange(event, points, mode);

  // The order matters: the clamp comes first, the flag pins override it, and the room pins further
  // down override those. The pinned value is also what gets stored, so earlier points are lost.
  if (points < 0) points = 0;
  if (points > RANK_POINTS_MAX) points = RANK_POINTS_MAX;
  if (sw.sysFlags & SYS_FLAG_BONUS) points = (english || room == 0x40E) ? 6500 : 4500;
  if (sw.sysFlags & SYS_FLAG_MODE6) points = RANK_POINTS_MAX;
  if (!EasyMode(mode) && points < 1000) points = 1000;

  int32_t rank;
  if (sw.sysFlags & (SYS_FLAG_BONUS | SYS_FLAG_TIMED)) {
    if (room == 0x400 || room == 0x401) {
      if (!english) points = 5500;
    } else if (room == 0x402) {
      points = 5500;
    } else if (room == 0x403 || room == 0x404) {
      points = 4500;
    }
    rank = points / 1000;
  } else {
    // The divisors cap the rank at the maximum of 10999 points: 10999 / 2750 gives 3, 10999 / 1834
    // gives 5, and 10999 / 1000 gives 10.
    switch (mode) {
      case 1: rank = points / 2750; break;
      case 3: rank = points / 1834; break;
      case 6: rank = 10; break;
      default: rank = points / 1000; break;
    }
  }
  g.rankPoints = points;
  g.rank = static_cast<uint8_t>(rank);
}

// Only the points change here; the stored rank follows at the next GameRankEvent. The snapshot
// receives the current points even when they were already above the floor.
void GameRankFloor() {
  SystemWork& sw = *g_SystemWork;
  if (sw.sysFlags & (SYS_FLAG_BONUS | SYS_FLAG_TIMED | SYS_FLAG_NO_RANK_FLOOR)) return;
  if (EasyMode(sw.game.difficultyMode)) return;
  if (sw.game.rankPoints < RANK_FLOOR_POINTS) sw.game.rankPoints = RANK_FLOOR_POINTS;
  if (SystemWorkGame* saved = GameSnapshotGamePart(g_GameSnapshot)) saved->rankPoints = sw.game.rankPoints;
}

void GameRankInit() {
  SystemWork& sw = *g_SystemWork;
  if (!(sw.sysFlags & SYS_FLAG_NEW_GAME) && sw.game.snapshotKind != SNAPSHOT_KIND_REPLAY) return;
  sw.game.rankPoints = PointsByMode(sw.game.difficultyMode);
  GameRankEvent(RANK_EVENT_FRAME);
  GameNewGameFlags();
}

void GameRankReset(int kind) {
  SystemWorkGame& g = g_SystemWork->game;
  if (kind == 1)
    g.rankPoints = g_OptionWork->language == 1 ? 6500 : 4500;
  else if (kind == 2)
    g.rankPoints = (g.currentRoom == 0x403 || g.currentRoom == 0x404) ? 4500 : 5500;
  else
    g.rankPoints = PointsByMode(g.difficultyMode);
  GameRankEvent(RANK_EVENT_FRAME);
}

void GameNewGameFlags() {
  SystemWorkGame& g = g_SystemWork->game;
  for (uint8_t n : kNewGameFlags) FlagWordsSet(g.stageFlags, 5, n);
}
