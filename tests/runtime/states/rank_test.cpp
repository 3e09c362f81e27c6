/*
 * Checks how events, floors, inits and resets change the rank points, and how the rank follows
 * from them. A test writes the points and mode straight into the global game record, calls the
 * rank functions and reads the record back. System flags, room and language also steer the result,
 * so the fixture gives those three known values before each test. The stored rank is compared only
 * after a GameRankEvent call has worked it out from the new points.
 */
#include "prog/runtime/states/rank.h"

#include <gtest/gtest.h>

#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/snapshot.h"
#include "runtime/work_records_kept.h"

namespace runtime_states_rank_test {

namespace {

class Rank : public ::testing::Test {
 protected:
  void SetUp() override {
    g_SystemWork->sysFlags = 0;
    g_SystemWork->game.currentRoom = 0x120;
    g_OptionWork->language = 1;
    g_GameSnapshot = nullptr;
  }
  static void At(int32_t points, uint8_t mode) {
    g_SystemWork->game.rankPoints = points;
    g_SystemWork->game.difficultyMode = mode;
  }
  WorkRecordsKept kept_;
};

// The factors apply before the cut to a whole number, and the cut goes toward zero: -5.5 costs 5
// points, not 6, and -5.5 x 1.5 = -8.25 costs 8. The limits come last, so 500 + 113 = 613 ends at
// 1000.
TEST_F(Rank, EventsScaleByThePointsAndTheMode) {
  const struct {
    int event;
    int32_t points;
    uint8_t mode;
    int32_t after;
  } cases[] = {
      {13, 4200, 5, 4283},    // trunc(75.5 x 1.1)
      {13, 500, 5, 1000},     // 113 more, then the floor of mode 5
      {12, 9500, 5, 9501},    // trunc(2.5 x 0.6)
      {13, 4200, 3, 4407},    // trunc(75.5 x 1.1 x 2.5)
      {4, 5000, 5, 4995},     // trunc(-5.5 x 1.0)
      {4, 5000, 1, 4992},     // trunc(-5.5 x 1.5)
      {3, 10999, 5, 9998},    // trunc(-500.5 x 2.0)
      {1, 5500, 5, 4300},     // a continue
      {1, 8000, 1, 0},        // a continue in mode 1 drops every point
      {14, 5000, 3, 5001},    // no factor at all
      {13, 10999, 5, 10999},  // clamped back
      {2, 0, 1, 0},           // nothing below 0
      {10, 0, 3, 5},          // trunc(1.5 x 1.5 x 2.5)
      {99, 5000, 5, 5000},    // an unknown event adds nothing
      {0, 200, 1, 200},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "event " << c.event << " at " << c.points << " mode " << int{c.mode});
    At(c.points, c.mode);
    GameRankEvent(c.event);
    EXPECT_EQ(g_SystemWork->game.rankPoints, c.after);
  }
}

// Event 0 adds no points, so it serves here to work out the rank alone. The step differs by mode:
// 4999 gives 4 in mode 5, 2749 still gives 0 in mode 1, and mode 3 turns from 0 to 1 between 1833
// and 1834, a sixth of 11000.
TEST_F(Rank, TheRankDependsOnTheMode) {
  const struct {
    uint8_t mode;
    int32_t points;
    uint8_t rank;
  } cases[] = {
      {5, 0, 1},   {5, 10999, 10}, {5, 4999, 4},  {1, 10999, 3}, {1, 2749, 0},
      {3, 10999, 5}, {3, 1833, 0}, {3, 1834, 1},  {6, 2000, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << int{c.mode} << " " << c.points);
    At(c.points, c.mode);
    GameRankEvent(0);
    EXPECT_EQ(g_SystemWork->game.rank, c.rank);
  }
}

TEST_F(Rank, TheBonusModesAndModeSixPinThePoints) {
  SystemWork& sw = *g_SystemWork;
  const struct {
    uint32_t flags;
    uint16_t room;
    uint8_t language;
    int32_t points;
  } cases[] = {
      {SYS_FLAG_BONUS, 0x405, 1, 6500}, {SYS_FLAG_BONUS, 0x405, 3, 4500}, {SYS_FLAG_BONUS, 0x40E, 3, 6500},
      {SYS_FLAG_TIMED, 0x400, 3, 5500}, {SYS_FLAG_TIMED, 0x401, 1, 9000}, {SYS_FLAG_TIMED, 0x402, 1, 5500},
      {SYS_FLAG_TIMED, 0x403, 1, 4500}, {SYS_FLAG_TIMED, 0x404, 3, 4500}, {SYS_FLAG_MODE6, 0x120, 1, 10999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " " << c.room);
    sw.sysFlags = c.flags;
    sw.game.currentRoom = c.room;
    g_OptionWork->language = c.language;
    for (int event : {13, 3, 0}) {
      // Set again for each event, so that a gain, a loss and a neutral event all start from 9000
      // instead of adding up.
      At(9000, 5);
      GameRankEvent(event);
      if (c.flags == SYS_FLAG_TIMED && c.room == 0x401) continue;  // English keeps its points there
      EXPECT_EQ(sw.game.rankPoints, c.points) << event;
    }
    if (c.flags != SYS_FLAG_MODE6) {
      // Whole-number division: 4500 points make rank 4. The loop ends on event 0, so the row that
      // keeps its points still has 9000 here, rank 9.
      EXPECT_EQ(sw.game.rank, c.points / 1000);
    }
  }
}

TEST_F(Rank, FloorInitAndReset) {
  SystemWork& sw = *g_SystemWork;
  At(3000, 5);
  GameRankFloor();
  EXPECT_EQ(sw.game.rankPoints, 5500);
  At(7000, 5);
  GameRankFloor();
  EXPECT_EQ(sw.game.rankPoints, 7000);
  for (uint8_t mode : {1, 3}) {
    At(3000, mode);
    GameRankFloor();
    EXPECT_EQ(sw.game.rankPoints, 3000);
  }
  sw.sysFlags = SYS_FLAG_NO_RANK_FLOOR;
  At(3000, 5);
  GameRankFloor();
  EXPECT_EQ(sw.game.rankPoints, 3000);

  // Init only for a new game or a replay start.
  for (uint32_t& w : sw.game.stageFlags) w = 0;
  sw.sysFlags = 0;
  sw.game.snapshotKind = 0;
  At(1234, 5);
  GameRankInit();
  EXPECT_EQ(sw.game.rankPoints, 1234);
  const struct {
    uint8_t mode, language;
    int32_t points;
  } inits[] = {{1, 1, 0}, {3, 1, 4500}, {6, 1, 10999}, {5, 1, 5500}, {5, 0, 3500}};
  for (const auto& c : inits) {
    sw.sysFlags = SYS_FLAG_NEW_GAME | (c.mode == 6 ? SYS_FLAG_MODE6 : 0u);
    g_OptionWork->language = c.language;
    At(1234, c.mode);
    GameRankInit();
    EXPECT_EQ(sw.game.rankPoints, c.points) << int{c.mode};
  }
  // The new-game flags: flag 30 is the second-lowest bit of the first word, 128 the top of the fifth.
  EXPECT_TRUE(sw.game.stageFlags[0] & 0x2u);
  EXPECT_TRUE(sw.game.stageFlags[4] & 0x80000000u);
  // Flags count down from the top bit, so this bit is flag 31, the neighbour of flag 30, and must
  // stay clear.
  EXPECT_FALSE(sw.game.stageFlags[0] & 0x1u);
  int set = 0;
  // Five inits have run by now, so the total also shows that a repeated init adds no further
  // flags.
  for (uint32_t w : sw.game.stageFlags) set += __builtin_popcount(w);
  EXPECT_EQ(set, 36);

  sw.sysFlags = SYS_FLAG_TIMED;
  g_OptionWork->language = 3;
  sw.game.currentRoom = 0x403;
  // The last init left 3500 points, so the 4500 has to come from the reset.
  GameRankReset(2);
  EXPECT_EQ(sw.game.rankPoints, 4500);
  sw.sysFlags = 0;
  GameRankReset(1);
  EXPECT_EQ(sw.game.rankPoints, 4500);
  g_OptionWork->language = 1;
  GameRankReset(1);
  EXPECT_EQ(sw.game.rankPoints, 6500);
}

}  // namespace

}  // namespace runtime_states_rank_test
