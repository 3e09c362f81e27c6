#include "prog/game/boot/main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "console/c_task.h"
#include "console/sys_memory.h"
#include "dwr/dwr_temp_tree.h"
#include "dwr/files/dwr_path.h"
#include "menu/screen_data.h"
#include "scenario/scenario_fixtures.h"
#include "null_platform.h"
#include "prog/menu/mes/mes_bank.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/ps2scheduler.h"

namespace game_boot_main_test {

namespace {

// The reset combination on the default keyboard bindings: M (start), Escape (select), right and left
// Shift (R1, L1).
void HoldResetCombination(bool held) {
  for (int key : {kScanM, kScanEscape, kScanRightShift, kScanLeftShift}) host::NullSetKey(key, held);
}

// Boots the game once per process on the null platform; frames are driven by hand, one timer tick
// before each.
class GameLoop : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The boot card check writes the save file into the base directory.
    char pattern[] = "/tmp/game_loop_XXXXXX";
    baseDir_ = mkdtemp(pattern);
    DwrSetBaseDirectory(baseDir_);
    NullPlatformUp();
    SysPs2MemoryInit();
    GameBoot();
    // Run the first turn until the boot card check has finished (it creates the save file), then
    // leave it through a soft reset.
    GameResetTurnBegin();
    for (int frame = 0; frame < 300 && g_ResetKeepRecord->cardCheckDone != 1; ++frame) Frame();
    ASSERT_EQ(g_ResetKeepRecord->cardCheckDone, 1);
    g_ResetKeepRecord->menuShown = 1;
    g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
    while (Frame() != 1) {
    }
  }
  static void TearDownTestSuite() {
    TaskSchedulerShutdown();
    NullPlatformDown();
    std::filesystem::remove_all(baseDir_);
  }
  static inline std::string baseDir_;
  void SetUp() override {
    HoldResetCombination(false);
    GameResetTurnBegin();
    // The title holds a reset back until its menu has been shown.
    g_ResetKeepRecord->menuShown = 1;
  }
  void TearDown() override {
    // Leave through a soft reset so the next test starts a fresh turn.
    HoldResetCombination(false);
    g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
    while (Frame() != 1) {
    }
  }
  static int Frame() {
    DwrTimerTick(0);
    return GameFrame();
  }
};

TEST_F(GameLoop, TheResetCombinationMustBeHeldForSixteenFrames) {
  for (int frame = 1; frame <= 10; ++frame) ASSERT_EQ(Frame(), 0) << frame;  // the pad's bring-up
  HoldResetCombination(true);
  for (int frame = 1; frame <= 15; ++frame) ASSERT_EQ(Frame(), 0) << frame;
  host::NullSetKey(kScanLeftShift, false);  // let go for one frame: the count restarts
  ASSERT_EQ(Frame(), 0);
  EXPECT_EQ(GameResetHoldCount(), 0);
  host::NullSetKey(kScanLeftShift, true);
  for (int frame = 1; frame <= 15; ++frame) ASSERT_EQ(Frame(), 0) << frame;
  EXPECT_EQ(Frame(), 1);
  GameResetTurnBegin();
}

TEST_F(GameLoop, ResetWaitsForTheTitleMenuWhileTheTitleRuns) {
  Frame();
  g_SystemWork->game.status3 |= STATUS3_TITLE;
  g_ResetKeepRecord->menuShown = 0;
  g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Frame(), 0);
  g_ResetKeepRecord->menuShown = 1;
  EXPECT_EQ(Frame(), 1);
  GameResetTurnBegin();
}

TEST_F(GameLoop, ASoftResetRestoresTheKeptOptionsAndResetsTheGame) {
  Frame();
  OptionWork& ow = *g_OptionWork;
  ow.language = 3;
  ow.thirdByte = 0x11;
  ow.optionBits = 0x12345678u;
  ow.recordWords[5] = 4242;
  ow.optionByte2 = 9;
  g_SystemWork->game.normalDifficulty = 7;
  g_SystemWork->game.currentRoom = 0x305;
  g_SystemWork->game.totalKills = 55;
  g_SystemWork->sysFlags |= SYS_FLAG_SIDE_STORY | SYS_FLAG_NEW_GAME;

  g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
  ASSERT_EQ(Frame(), 1);
  ow.optionByte2 = 1;  // not restored: whatever it is now stays
  GameResetTurnBegin();

  EXPECT_EQ(ow.language, 3);
  EXPECT_EQ(ow.thirdByte, 0x11);
  EXPECT_EQ(ow.optionBits, 0x12345678u);
  EXPECT_EQ(ow.recordWords[5], 4242u);
  EXPECT_EQ(ow.optionByte2, 1);
  EXPECT_EQ(g_SystemWork->game.normalDifficulty, 7);
  EXPECT_EQ(g_SystemWork->game.currentRoom, 0x120);
  EXPECT_EQ(g_SystemWork->game.difficultyMode, 5);
  EXPECT_EQ(g_SystemWork->game.totalKills, 0u);
  EXPECT_TRUE(g_SystemWork->sysFlags & SYS_FLAG_SIDE_STORY);
  EXPECT_FALSE(g_SystemWork->sysFlags & SYS_FLAG_NEW_GAME);
  EXPECT_EQ(g_SystemWork->resetMarker, 1);
  EXPECT_EQ(g_SystemWork->resetMarker2, 0xFF);
  EXPECT_EQ(std::memcmp(g_ResetKeepRecord->stamp, kResetKeepStamp, sizeof kResetKeepStamp), 0);
}

TEST_F(GameLoop, AThousandSoftResetsLeaveThreadsAndMemoryFlat) {
  Frame();
  const int threads = TaskThreadCount();
  const uint32_t used = SysHeapUsedBytes();
  for (int i = 0; i < 1000; ++i) {
    g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
    ASSERT_EQ(Frame(), 1);
    GameResetTurnBegin();
    Frame();
    ASSERT_EQ(TaskThreadCount(), threads) << "reset " << i;
    ASSERT_EQ(SysHeapUsedBytes(), used) << "reset " << i;
  }
}

TEST_F(GameLoop, FrameCounterAndParityAdvanceOncePerFrame) {
  const uint32_t frames = g_SystemWork->game.frameCounter;
  const uint32_t parity = g_SystemWork->frameParity;
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(g_SystemWork->game.frameCounter, frames + 3);
  EXPECT_EQ(g_SystemWork->frameParity & 1u, (parity & 1u) ^ 1u);
  EXPECT_EQ(TaskGetState(0) & 0x7F, TASK_STATE_SLEEP);  // the root task sleeps between frames
}

// The boot's card check asks its questions in the system bank: the root task sets the banks from the
// core package as soon as it is read, before the title or a game starts.
TEST(Boot, TheCoreMessagesAreInTheSystemBankOnceTheCorePackageIsRead) {
  DwrTempTree tree;
  std::vector<menutest::Bytes> core(21);
  core[9] = menutest::SystemMessages();
  tree.File("etc/core.dat", scenario_test::Text(scenario_test::DataPack(core)));
  DwrBaseScope base(tree.Root());
  NullPlatformUp();
  SysPs2MemoryInit();
  GameBoot();
  GameResetTurnBegin();
  for (int frame = 0; frame < 60 && !g_SystemWork->coreData; ++frame) {
    DwrTimerTick(0);
    GameFrame();
  }
  ASSERT_NE(g_SystemWork->coreData, nullptr);
  DwrTimerTick(0);
  GameFrame();
  EXPECT_TRUE(MesBankMessage(5, MES_BANK_SYSTEM).Valid());
  TaskSchedulerShutdown();
  NullPlatformDown();
}

// A second boot (as a second GameMain does) finds the same block, zeroed again, with a fresh heap
// and no records of the blocks of the first.
TEST(WorkMemory, ASecondBootFindsTheBlockZeroedInItsPlace) {
  SysPs2MemoryInit();
  uint8_t* const block = g_WorkMemory;
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
  EXPECT_EQ(block[WORK_MEMORY_SIZE / 2], 0);
  MemBootMap();
  ASSERT_NE(HeapAlloc(0, 100, 16, nullptr, 0), nullptr);
  block[WORK_MEMORY_SIZE / 2] = 0x5A;
  block[WORK_MEMORY_SIZE - 1] = 0xA5;

  SysPs2MemoryInit();
  EXPECT_EQ(g_WorkMemory, block);
  EXPECT_EQ(block[WORK_MEMORY_SIZE / 2], 0);
  EXPECT_EQ(block[WORK_MEMORY_SIZE - 1], 0);
  EXPECT_EQ(g_ResetKeepRecord, nullptr);
  EXPECT_EQ(HeapRecordCount(0), 0u);
  EXPECT_EQ(SysHeapUsedBytes(), 0u);
  EXPECT_EQ(SysHeapTopBlock()->size, 786429u);
}

}  // namespace

}  // namespace game_boot_main_test
