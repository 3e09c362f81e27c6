// The room exit through the real game states on the null platform: a transfer whose completion never
// comes, with others waiting behind it, does not hold the exit up, and the next room starts with an
// empty queue.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "console/c_task.h"
#include "console/sys_memory.h"
#include "null_platform.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game.h"
#include "prog/runtime/states/main.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/runtime/states/title.h"
#include "prog/world/transfer/aram_queue.h"

namespace {

class RoomExit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NullPlatformUp(NULL_PLATFORM_ALL, "game");
    SysPs2MemoryInit();
    GameBoot();
  }
  static void TearDownTestSuite() {
    TaskSchedulerShutdown();
    NullPlatformDown();
  }
  void TearDown() override {
    g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
    for (int i = 0; i < 2000 && Frame() != 1; ++i) {
    }
  }
  static int Frame() {
    DwrTimerTick(0);
    return GameFrame();
  }
  static bool RunUntil(const std::function<bool()>& done, int limit = 3000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      if (Frame() != 0) return false;
    }
    return done();
  }
  static bool InRoom() { return TaskGetEntry(0) == GameTask && g_SystemWork->gameState[0] == GAME_STATE_ROOM; }
  static void StartNewGame() {
    g_ResetKeepRecord->menuShown = 1;
    GameResetTurnBegin();
    ASSERT_TRUE(RunUntil([] {
      const TitleWork* t = TitleCurrentWork();
      return TaskGetEntry(0) == RootTask && t && t->state == TITLE_MENU && t->step == TITLE_MENU_INPUT;
    }));
    for (int i = 0; i < 12; ++i) Frame();  // the pad port is ready
    host::NullSetKey(kScanReturn, true);
    Frame();
    host::NullSetKey(kScanReturn, false);
    ASSERT_TRUE(RunUntil(InRoom));
  }
};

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
