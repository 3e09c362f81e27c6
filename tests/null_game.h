// The whole game booted on the null platform, driven frame by frame: a suite fixture for tests that go
// through the title and the game states.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "console/c_task.h"
#include "console/sys_memory.h"
#include "null_platform.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game.h"
#include "prog/runtime/states/main.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/runtime/states/title.h"

class NullGame : public ::testing::Test {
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
  // A soft reset ends the test's game.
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
  // A door to `room`: leaving the current room and loading that one.
  static void EnterRoom(uint16_t room) {
    SystemWork& sw = *g_SystemWork;
    sw.nextRoom = room;
    sw.nextRoomOption = 1;
    GameStateSet(GAME_STATE_LEAVE_ROOM);
    ASSERT_TRUE(RunUntil([] { return g_SystemWork->gameState[0] != GAME_STATE_ROOM; }));
    ASSERT_TRUE(RunUntil(InRoom));
  }
  // The title's main menu, Start, and the first room of a new game (0x120).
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
