// The whole game booted on the null platform, driven frame by frame: a suite fixture for tests that go
// through the title and the game states.
#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "prog/effect/fade/fade.h"
#include "prog/effect/filter/filter_pipeline.h"
#include "prog/effect/light/light_manager.h"
#include "prog/runtime/draw/display_suspend.h"
#include "prog/runtime/draw/frame_draw.h"
#include "console/c_task.h"
#include "dwr/dwr_temp_tree.h"
#include "console/sys_memory.h"
#include "null_platform.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/game/states/game.h"
#include "prog/game/boot/main.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/game/states/title.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/world/helper/helper_pool.h"

class NullGame : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    NullPlatformUp(NULL_PLATFORM_ALL, "game");
    SysPs2MemoryInit();
    GameBoot();
  }
  static void TearDownTestSuite() {
    TaskSchedulerShutdown();
    // The screen filters and the light manager (the room's fog among them) outlive the game's memory:
    // later suites of the binary draw without them.
    FilterResetAll();
    LightManagerReset(LightRoutinesGet());
    static const float kNoFogColour[3] = {0.0f, 0.0f, 0.0f};
    for (RenderView& view : g_RenderViews) {
      view.env.SetFogMode(DWR_ENV_FOG_OFF);
      view.env.SetFogRange(0.0f, 0.0f);
      view.env.SetFogDensity(0.0f);
      view.env.SetFogColor(kNoFogColour);
    }
    // So are the work records: the next suite starts from cleared ones, as at boot.
    WorkRecordsClear();
    // The player, the partner and the pools' units lie in the game's memory, which the next suite's
    // boot clears: until its first room sets them again they name no unit, as at a program's start
    // (the title's scene leaves units in the pools).
    g_PlayerUnit = g_PartnerUnit = nullptr;
    EnemyPoolClear();
    ObjPoolClear();
    SetObjPoolClear();
    WorldUnitPoolClear();
    g_SystemWork->motionScale = 1.0f;
    NullPlatformDown();
  }
  // A soft reset ends the test's game.
  void TearDown() override {
    g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
    for (int i = 0; i < 2000 && Frame() != 1; ++i) {
    }
  }

 public:
  // A frame of the real loop, and frames until `done` (false when the loop ends first): public, for
  // the helpers that play a stretch of a suite's game.
  static int Frame() {
    DwrTimerTick(0);
    const int result = GameFrame();
    if (FrameObserver()) FrameObserver()();
    return result;
  }
  // Called after every frame of the loop (empty: nothing), for the tests that follow a run frame by
  // frame.
  static std::function<void()>& FrameObserver() {
    static std::function<void()> observer;
    return observer;
  }
  static bool RunUntil(const std::function<bool()>& done, int limit = 3000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      if (Frame() != 0) return false;
    }
    return done();
  }

 protected:
  static bool InRoom() { return TaskGetEntry(0) == GameTask && g_SystemWork->gameState[0] == GAME_STATE_ROOM; }
  // A door to `room`: the room is left and the next one loaded through the real room change.
  static void EnterRoom(uint16_t room) {
    SystemWork& sw = *g_SystemWork;
    sw.nextRoom = room;
    sw.nextRoomOption = 1;
    GameStateSet(GAME_STATE_LEAVE_ROOM);
    ASSERT_TRUE(RunUntil([] { return g_SystemWork->gameState[0] != GAME_STATE_ROOM; }));
    ASSERT_TRUE(RunUntil(InRoom));
  }
  // Room 0x120's closing sequence (its ending task sends the player to room 0x100) stopped at its
  // first step, for the suites that use the first room as a plain room: its task killed, the play
  // lock, stop flag 1, the display suspension and its fades undone.
  static void QuietFirstRoom() {
    EvtTaskKillAll();
    while (SceEventLockDepth() > 0) SceEventUnlock(0);
    SysFlagClear(32 + 1);
    SysSetDisplaySuspend(0);
    FadeStop(1);
    FadeStop(2);
  }
  // The title's main menu, Start, and the first room of a new game (0x120), quiet unless asked to
  // keep its own script.
  static void StartNewGame(bool keepRoomScript = false) {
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
    if (!keepRoomScript) QuietFirstRoom();
  }
};

// The game booted on a data folder of the suite's own: `TreeUp` makes the folder and points the game's
// base at it, the suite writes its files, then boots (NullGame::SetUpTestSuite); the folder goes after
// the suite.
class NullGameOnTree : public NullGame {
 protected:
  static void TreeUp() {
    tree_ = new DwrTempTree;
    base_ = new DwrBaseScope(tree_->Root());
  }
  static void TearDownTestSuite() {
    NullGame::TearDownTestSuite();
    delete base_;
    delete tree_;
    base_ = nullptr;
    tree_ = nullptr;
  }
  static inline DwrTempTree* tree_ = nullptr;
  static inline DwrBaseScope* base_ = nullptr;
};
