// The room exit through the real game states on the null platform: a transfer whose completion never
// comes, with others waiting behind it, does not hold the exit up, and the next room starts with an
// empty queue.
#include <gtest/gtest.h>

#include <vector>

#include "null_game.h"
#include "prog/runtime/reader/aram_queue.h"

namespace world_transfer_room_exit_test {

namespace {

using RoomExit = NullGame;

TEST_F(RoomExit, ATransferThatNeverCompletesDoesNotHangTheExit) {
  StartNewGame();
  std::vector<uint8_t> block(64, 0x3C);
  // One transfer under way whose completion never comes, two waiting behind it.
  AramRequest& stuck = g_AramQueue.slots[0];
  stuck = AramRequest{ARAM_REQUEST_USED, ARAM_TO_AUX, block.data(), AUX_MEMORY_BASE, 64, nullptr, &g_AramQueue};
  g_AramQueue.current = &stuck;
  ASSERT_EQ(AramRequestPost(&g_AramQueue, ARAM_TO_AUX, block.data(), AUX_MEMORY_BASE + 64, 64, 0), 1);
  ASSERT_EQ(AramRequestPost(&g_AramQueue, ARAM_TO_AUX, block.data(), AUX_MEMORY_BASE + 128, 64, 0), 2);
  Frame();
  ASSERT_EQ(AramQueueInUse(&g_AramQueue), 3) << "nothing starts while the stuck one is current";

  g_SystemWork->nextRoom = 0x121;
  g_SystemWork->nextRoomOption = 1;
  GameStateSet(GAME_STATE_LEAVE_ROOM);
  ASSERT_TRUE(RunUntil([] { return g_SystemWork->gameState[0] != GAME_STATE_ROOM; }));
  ASSERT_TRUE(RunUntil(InRoom, 600)) << "the exit went through";
  EXPECT_EQ(g_SystemWork->game.currentRoom, 0x121);
  EXPECT_EQ(g_AramQueue.current, nullptr);
  EXPECT_EQ(g_AramQueue.pending, nullptr);
  EXPECT_EQ(AramQueueInUse(&g_AramQueue), 0);

  // The queue works again in the new room: a waiting transfer runs at the reader's next service.
  const int slot = AramRequestPost(&g_AramQueue, ARAM_TO_AUX, block.data(), AUX_MEMORY_BASE + 256, 64, 0);
  ASSERT_GE(slot, 0);
  Frame();
  EXPECT_EQ(AramRequestDone(&g_AramQueue, slot), 1);
  EXPECT_EQ(AuxMemoryAt(AUX_MEMORY_BASE + 256, 64)[63], 0x3C);
}

}  // namespace

}  // namespace world_transfer_room_exit_test
