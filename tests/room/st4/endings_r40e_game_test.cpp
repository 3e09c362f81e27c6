// Room 0x40e in the real game loop, on room files the suite writes, entered from room 0x40d through
// the real room change: the introduction, a ride on the lift, the final enemy's introduction and its
// defeat (the lift takes the player up, room flag 2), five of item 12, the exit and the ending with the
// first completion's bonus notice passed on the pad, then the save screen. Taken at slot 1, the save is
// written, the soft reset reaches the title and the card read back holds the completion mark; left with
// cancel, nothing is saved and the reset comes all the same. Each case's rows of (frame, flag, event)
// match a golden table, with no fault line.
#include <gtest/gtest.h>

#include "room/st4/endings_r40e_game.h"

namespace room_st4_endings_r40e_game_test {

namespace {

using endings_r40e::R40eEndingGame;

TEST_F(R40eEndingGame, Room40eEndsTheSideStoryAndSavesAtSlot1) {
  PlayToTheSaveScreen();
  if (HasFatalFailure()) return;
  const endings_test::Saved saved = Finish(Close::kSaveTaken, __FILE__);
  if (HasFatalFailure()) return;
  EXPECT_EQ(saved.room, 0x40e);
  EXPECT_EQ(saved.optionBits & 0x20000u, 0x20000u) << "the side story's completion mark";
}

TEST_F(R40eEndingGame, Room40eEndsTheSideStoryWithoutASaveWhenCancelled) {
  PlayToTheSaveScreen();
  if (HasFatalFailure()) return;
  const endings_test::Saved saved = Finish(Close::kSaveCancelled, __FILE__);
  if (HasFatalFailure()) return;
  EXPECT_EQ(saved.room, 0) << "nothing saved";
}

}  // namespace

}  // namespace room_st4_endings_r40e_game_test
