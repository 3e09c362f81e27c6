// Room 0x51e in the real game loop, on room files the suite writes, entered from room 0x51d through the
// real room change: the entry scene, the background fight on a seeded random source (the gunman's and
// the creature's motions as a golden list; a hit on his targets answered while he stands or fires and
// ignored while he reacts to the creature), the escape countdown from area 20 with its two placements,
// the goal's scenes, the results on the pad with the first completion's page, and the save question.
// Answered yes, the save screen writes slot 1, the soft reset reaches the title and the card read back
// holds the completion marks and the count; answered no, nothing is saved. Each answer's rows of (frame,
// flag, event) match a golden table, with no fault line.
#include <gtest/gtest.h>

#include "room/st5/endings_r51e_game.h"

namespace room_st5_endings_r51e_game_test {

namespace {

using endings_r51e::R51eEndingGame;

TEST_F(R51eEndingGame, Room51eEndsTheSecondScenarioAndSavesOnAYes) {
  PlayToTheQuestion(true);
  if (HasFatalFailure()) return;
  const endings_test::Saved saved = Finish(Close::kYes, __FILE__);
  if (HasFatalFailure()) return;
  EXPECT_EQ(saved.count, 1);
  EXPECT_EQ(saved.room, 0x51e);
  EXPECT_EQ(saved.optionBits & 0x10080000u, 0x10080000u) << "the scenario's completion marks";
  EXPECT_EQ(saved.progressBits & 0x20800000u, 0x20800000u);
}

TEST_F(R51eEndingGame, Room51eEndsTheSecondScenarioWithoutASaveOnANo) {
  PlayToTheQuestion(false);
  if (HasFatalFailure()) return;
  FinishWithoutASave(__FILE__);
}

}  // namespace

}  // namespace room_st5_endings_r51e_game_test
