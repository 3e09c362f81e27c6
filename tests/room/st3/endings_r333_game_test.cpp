// Room 0x333 in the real game loop, on room files the suite writes: entered from room 0x331 through the
// real room change under the stage countdown (r331's second scene sends the player on), the
// checkpoint, the arrival scene with the countdown kept running, item 136 chosen on the item screen,
// the ending scene, the results on the pad and the save question. Answered yes, the save screen writes
// slot 1, the soft reset reaches the title and the card read back holds the completion marks and the
// count; answered no, nothing is saved and the reset comes all the same. Each answer's rows of (frame,
// flag, event) match a golden table, with no fault line.
#include <gtest/gtest.h>

#include "room/st3/endings_r333_game.h"

namespace room_st3_endings_r333_game_test {

namespace {

using endings_r333::R333EndingGame;

TEST_F(R333EndingGame, Room333EndsTheGameAndSavesOnAYes) {
  PlayToTheQuestion();
  if (HasFatalFailure()) return;
  const endings_test::Saved saved = Finish(Close::kYes, __FILE__);
  if (HasFatalFailure()) return;
  EXPECT_EQ(saved.count, 1);
  EXPECT_EQ(saved.room, 0x333);
  EXPECT_EQ(saved.optionBits & 0x80000000u, 0x80000000u) << "the first completion's mark";
  EXPECT_EQ(saved.optionBits & 0x900000u, 0x900000u);
  EXPECT_EQ(saved.progressBits & 0x5F000000u, 0x5F000000u) << "its six progress bits";
}

TEST_F(R333EndingGame, Room333EndsTheGameWithoutASaveOnANo) {
  PlayToTheQuestion();
  if (HasFatalFailure()) return;
  FinishWithoutASave(__FILE__);
}

}  // namespace

}  // namespace room_st3_endings_r333_game_test
