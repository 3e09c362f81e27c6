// The title, the game state machine, the snapshot and the game over, driven through real frames on
// the null platform with scripted keys (the default bindings: Return is Action, the confirm bit;
// Right Ctrl is Run, the cancel bit; M is Map, the start bit; Escape is Option; W, S, A and D move).
#include "prog/game/states/game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console/c_task.h"
#include "console/sys_memory.h"
#include "null_game.h"
#include "prog/effect/fade/fade.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/game/states/gameover.h"
#include "prog/game/boot/main.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/runtime/states/rank.h"
#include "prog/runtime/states/snapshot.h"
#include "prog/game/states/title.h"
#include "menu/menu_fakes.h"
#include "runtime/work_records_kept.h"

namespace game_states_game_test {

namespace {

std::vector<std::string> g_steps;
void Record(const char* step) { g_steps.emplace_back(step); }

uint64_t g_freeMemory = 0;
uint64_t FreeMemory() { return g_freeMemory; }

class GameFlow : public NullGame {
 protected:
  void SetUp() override {
    GameFreeMemoryQuerySet(FreeMemory);
    g_freeMemory = 0;
  }
  void TearDown() override {
    GameTraceSet(nullptr);
    GameFreeMemoryQuerySet(nullptr);
    host::NullInputReset();
    if (g_ResetKeepRecord) g_ResetKeepRecord->menuShown = 1;
    g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
    for (int i = 0; i < 2000 && Frame() != 1; ++i) {
    }
  }

  // A new soft-reset turn; with the menu shown once, the title starts in its main menu.
  static void Begin(bool menuShown) {
    g_ResetKeepRecord->menuShown = menuShown ? 1 : 0;
    GameResetTurnBegin();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) ASSERT_EQ(Frame(), 0);
  }
  // Holds a key for one frame, then releases it for one.
  static void Press(int key) {
    host::NullSetKey(key, true);
    Frame();
    host::NullSetKey(key, false);
    Frame();
  }
  // Runs frames until the condition holds; the number of frames it took, or -1.
  static int RunUntil(const std::function<bool()>& done, int limit = 3000) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return i;
      if (Frame() != 0) return -1;
    }
    return done() ? limit : -1;
  }
  static uint8_t State() { return g_SystemWork->gameState[0]; }
  static TitleWork* Title() { return TitleCurrentWork(); }
  static bool InMainMenu() {
    return TaskGetEntry(0) == RootTask && Title() && Title()->state == TITLE_MENU && Title()->step == TITLE_MENU_INPUT;
  }
  // From the main menu with the short menu (English): Start, then the first room.
  static void StartNewGame() {
    ASSERT_GE(RunUntil(InMainMenu), 0);
    Frames(12);  // the pad port is ready
    Press(kScanReturn);
    ASSERT_GE(RunUntil([] { return TaskGetEntry(0) == GameTask && State() == GAME_STATE_ROOM; }), 0);
    QuietFirstRoom();
  }
};

TEST_F(GameFlow, TheTitleSkipsTheLogoAndTheAnimationAndStartsANewGame) {
  Begin(false);
  ASSERT_GE(RunUntil([] { return Title() && Title()->state == TITLE_LOGO; }), 0);
  Frames(12);
  // Before frame 45 a start press does nothing.
  ASSERT_LT(Title()->frame, 45);
  Press(kScanM);
  EXPECT_EQ(Title()->state, TITLE_LOGO);
  EXPECT_EQ(Title()->step, 0);
  ASSERT_GE(RunUntil([] { return Title()->frame >= 50; }), 0);
  Press(kScanM);  // skips to the title animation at frame 105, under a fade to white
  {
    const FadeSlot* fade = FadeSlotGet(0);
    ASSERT_NE(fade, nullptr);
    const uint8_t white[4] = {255, 255, 255, 255};
    EXPECT_EQ(std::memcmp(fade->to, white, 4), 0);
  }
  ASSERT_GE(RunUntil([] { return Title()->state == TITLE_ANIMATION; }), 0);
  EXPECT_LE(Title()->frame, 108);
  ASSERT_GE(RunUntil([] { return Title()->frame >= 140; }), 0);
  Press(kScanM);  // and the animation to its end
  ASSERT_GE(RunUntil([] { return Title()->state == TITLE_MENU; }, 100), 0);
  ASSERT_GE(RunUntil(InMainMenu), 0);
  EXPECT_EQ(g_ResetKeepRecord->menuShown, 1);
  EXPECT_TRUE(g_SystemWork->game.status3 & STATUS3_TITLE);
  Press(kScanReturn);
  ASSERT_GE(RunUntil([] { return TaskGetEntry(0) == GameTask && State() == GAME_STATE_ROOM; }), 0);
  const SystemWorkGame& g = g_SystemWork->game;
  EXPECT_EQ(g.currentRoom, 0x120);
  EXPECT_EQ(g.difficultyMode, 5);
  EXPECT_EQ(g.previousRoom, 0xFFF);
  EXPECT_EQ(g.previousRoomOption, 0xFF);
  EXPECT_EQ(g.rankPoints, 5500);  // English, mode 5
  EXPECT_EQ(g.rank, 5);
  EXPECT_EQ(g.partnerHp, 600);
  EXPECT_EQ(g.roomScriptCounters[3], 4000);
  EXPECT_FALSE(g.status3 & STATUS3_TITLE);
  EXPECT_FALSE(g_SystemWork->sysFlags & (SYS_FLAG_NEW_GAME | SYS_FLAG_NO_DRAW));
  EXPECT_TRUE(g_SystemWork->sysFlags & SYS_FLAG_ROOM_BUILT);
  EXPECT_EQ(g.snapshotKind, 0);
  // The room-entry snapshot holds the game as it entered the room.
  const SystemWorkGame* saved = GameSnapshotGamePart(g_GameSnapshot);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->snapshotKind, SNAPSHOT_KIND_ROOM);
  EXPECT_EQ(saved->currentRoom, 0x120);
}

TEST_F(GameFlow, ARoomChangeRunsEveryStepInOrder) {
  Begin(true);
  StartNewGame();
  SystemWork& sw = *g_SystemWork;
  sw.nextRoom = 0x121;
  sw.nextRoomOption = 2;
  sw.nextPos[0] = 100.0f;
  sw.nextAngle = 1.5f;
  g_steps.clear();
  GameTraceSet(Record);
  GameStateSet(GAME_STATE_LEAVE_ROOM);
  ASSERT_GE(RunUntil([] { return State() == GAME_STATE_ROOM; }), 0);
  GameTraceSet(nullptr);

  const std::vector<std::string> expected = {
      // Leaving.
      "state 4", "SndStopGameSe", "PadLock", "SndRoomDoorSound", "ScreenFilterShutdown", "FreezeSet",
      "FadeToBlack", "RoomExitCallbacksRun", "SceRoomLeave", "ReadModuleFreeAll", "CoreDataReload", "DataCtrlReset", "DvdStop", "WorldTransferQueueStop",
      "DrawRegisterReset", "SndRoomLeave",
      // Entering.
      "state 1", "GamePlayTimeUpdate", "GameSnapshotSave", "StageChange",
      // Loading.
      "state 2", "RenderTexReset", "ModelPmdDestroy", "ModelPmdCacheRelease all", "HudInit", "IdTexLoadOptionPack", "LayoutLoadOptionSlot", "MesReset",
      "DataCtrlRoomLoadingSet", "BgmStreamsStopAll", "GameRoomMemorySetup", "ReadPlayerModulesLoad", "ReadRoomData",
      "DataCtrlReset", "ActionPromptReset", "RoomSelect", "RoomLimitsSet", "SetObjLoad", "ModelNodePoolInit",
      "ModelNodePoolInit", "EnemyPoolInit", "ObjPoolInit", "SetObjPoolInit", "SetObjSetupAll", "EffSystemInit", "EffPoolCreate",
      "EffTableCreate", "SupportPoolInit", "LightManagerSetTables", "AlertEventPoolInit", "FadeBlack 2",
      "FilterResetAll", "PostProcessReset", "RoomItmTableAlloc", "EtcReset", "SarAreaClear", "HitSystemInit",
      "HitSystemInit", "HitSystemSlotParamsSet", "AreaBuild", "EvtSystemRoomInit", "PlayerCreate",
      "PlayerWaterEffectsSet", "EnemySetPrepare", "WorldSpriteSlotsClear", "LightSetEnv", "RoomFseInit",
      "SndEmitterLoad", "CamRoomDataSet", "CamCoreDataSet", "CamInitRoom", "FrustumRebuild", "EmSetEntriesResetCreated",
      "SndRoomLoad",
      "ItemResetOwner", "SsRoomReset", "LightAddRoomIndependent", "EffAreaSpawnGroup", "MesReset", "SndRoomAmbienceLoad",
      "ShopStockRoomUpdate", "FadeStop", "SceSetupRoom", "SndRoomEnter", "BgmRoomResume", "RoomSetBit", "SndRoomDoorSound",
      "IdTexRelease", "LayoutUnload", "FreezeSet", "FadeStop", "FadeFromBlack", "SsSetOpenDelay",
      "DataCtrlRoomLoadingSet", "RoomAmbientSet"};
  std::vector<std::string> got;
  for (const std::string& s : g_steps) {
    got.push_back(s);
    if (s == "RoomAmbientSet") break;
  }
  EXPECT_EQ(got, expected);

  const SystemWorkGame& g = sw.game;
  EXPECT_EQ(g.currentRoom, 0x121);
  EXPECT_EQ(g.roomOption, 2);
  EXPECT_EQ(g.playerPos[0], 100.0f);
  EXPECT_EQ(g.playerAngle, 1.5f);
  EXPECT_EQ(sw.stopFlags, 0u);
  EXPECT_EQ(sw.room.gameFlags, 0u);  // the per-room part was cleared, the input unlocked
  EXPECT_FALSE(g.status4 & STATUS4_ROOM_BUILDING);
  EXPECT_TRUE(sw.roomFlags & 8u);
  EXPECT_TRUE(g.status1 & STATUS1_ROOM_LOADED);
  // No "CNS" block: the defaults size the room.
  EXPECT_EQ(sw.room.roomWorkSize, 655360u + 0x8000u);
}

TEST_F(GameFlow, RoomChangesLeaveTheHeapsUseFlat) {
  Begin(true);
  StartNewGame();
  auto change = [] {
    g_SystemWork->nextRoom = 0x121;
    GameStateSet(GAME_STATE_LEAVE_ROOM);
    return RunUntil([] { return State() == GAME_STATE_ROOM; }) >= 0;
  };
  ASSERT_TRUE(change());
  const uint32_t used = SysHeapUsedBytes();
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(change()) << i;
  EXPECT_EQ(SysHeapUsedBytes(), used);
}

TEST_F(GameFlow, AnUnchangedChapterWithPlentyOfMemoryKeepsTheModelCache) {
  Begin(true);
  StartNewGame();
  const struct {
    uint64_t freeMemory;
    uint8_t chapter;
    const char* release;
  } cases[] = {
      {0x8000000ull, 0, "ModelPmdCacheRelease tag 1"},
      {0x7FFFFFFull, 0, "ModelPmdCacheRelease all"},
      {0x8000000ull, 3, "ModelPmdCacheRelease all"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.release);
    g_freeMemory = c.freeMemory;
    g_SystemWork->game.chapter = c.chapter;
    g_SystemWork->nextRoom = 0x121;
    g_steps.clear();
    GameTraceSet(Record);
    GameStateSet(GAME_STATE_LEAVE_ROOM);
    ASSERT_GE(RunUntil([] { return State() == GAME_STATE_ROOM; }), 0);
    GameTraceSet(nullptr);
    int releases = 0;
    for (const std::string& s : g_steps)
      if (s.rfind("ModelPmdCacheRelease", 0) == 0) {
        EXPECT_EQ(s, c.release);
        ++releases;
      }
    EXPECT_EQ(releases, 1);
    g_SystemWork->game.chapter = 0;
  }
}

TEST_F(GameFlow, SlowMotionGatesCharactersObjectsAndEffectsButNotTheCamera) {
  Begin(true);
  StartNewGame();
  g_SystemWork->game.status4 |= STATUS4_SLOW_MOTION;
  g_steps.clear();
  GameTraceSet(Record);
  Frames(9);
  GameTraceSet(nullptr);
  g_SystemWork->game.status4 &= ~STATUS4_SLOW_MOTION;
  auto count = [](const char* name) {
    int n = 0;
    for (const std::string& s : g_steps) n += s == name;
    return n;
  };
  EXPECT_EQ(count("CamUpdate"), 9);
  EXPECT_EQ(count("SceUpdateRoom"), 9);
  EXPECT_EQ(count("EnemyPoolMoveAll"), 3);
  EXPECT_EQ(count("ObjPoolUpdate"), 3);
  EXPECT_EQ(count("EffFrame"), 3);
}

// The room's per-frame function freezes the room objects and the effects and starts slow motion.
void FreezeInRoomFunction(const char* step) {
  Record(step);
  if (std::strcmp(step, "SceUpdateRoom") == 0) {
    g_SystemWork->room.gameFlags |= 0x4000000u | 0x8000000u;
    g_SystemWork->game.status4 |= STATUS4_SLOW_MOTION;
  }
}

TEST_F(GameFlow, WhatTheRoomFunctionFreezesStopsInTheSameFrame) {
  Begin(true);
  StartNewGame();
  // A frame whose counter is not a multiple of the slow-motion divisor.
  while ((g_SystemWork->game.frameCounter + 1) % 3 == 0) Frame();
  g_steps.clear();
  GameTraceSet(FreezeInRoomFunction);
  Frame();
  GameTraceSet(nullptr);
  g_SystemWork->room.gameFlags &= ~(0x4000000u | 0x8000000u);
  g_SystemWork->game.status4 &= ~STATUS4_SLOW_MOTION;
  auto ran = [](const char* name) { return std::find(g_steps.begin(), g_steps.end(), name) != g_steps.end(); };
  ASSERT_TRUE(ran("SceUpdateRoom"));
  EXPECT_TRUE(ran("CamUpdate"));
  EXPECT_FALSE(ran("ObjPoolUpdate"));
  EXPECT_FALSE(ran("EffFrame"));
  EXPECT_FALSE(ran("EnemyPoolMoveAll"));  // slow motion from this frame on
  EXPECT_FALSE(ran("AlertEventPoolTick"));
}

TEST_F(GameFlow, TheOptionScreenReturnsToTheSavedStateStepsAndGameFlags) {
  Begin(true);
  StartNewGame();
  SystemWork& sw = *g_SystemWork;
  sw.gameState[2] = 7;
  sw.gameState[3] = 9;
  sw.room.gameFlags = 0x00000400u;
  g_steps.clear();
  GameTraceSet(Record);
  menu_test::BoundFakes fakes;
  host::NullSetKey(kScanEscape, true);
  Frame();
  host::NullSetKey(kScanEscape, false);
  ASSERT_GE(RunUntil([] { return State() == GAME_STATE_OPTIONS; }, 10), 0);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(State(), GAME_STATE_OPTIONS);  // the menu stays until it is left
  // In a room the menu runs in its in-game mode: help flags 148 and font 0.
  ASSERT_FALSE(fakes.layout.opened.empty());
  EXPECT_EQ(fakes.layout.opened.back().flags, 148u);
  EXPECT_EQ(fakes.layout.opened.back().font, 0);
  host::NullSetKey(kScanEscape, true);  // the options button leaves from the main menu
  Frame();
  host::NullSetKey(kScanEscape, false);
  ASSERT_GE(RunUntil([] { return State() == GAME_STATE_ROOM; }, 10), 0);
  GameTraceSet(nullptr);
  EXPECT_EQ(sw.gameState[2], 7);
  EXPECT_EQ(sw.gameState[3], 9);
  EXPECT_EQ(sw.room.gameFlags, 0x00000400u);
  bool opened = false, muted = false, restored = false;
  for (const std::string& s : g_steps) {
    opened |= s == "OptionScreenOpen";
    muted |= s == "SndSeMute";
    restored |= s == "SndSeUnmute";
  }
  EXPECT_TRUE(opened && muted && restored);
}

TEST_F(GameFlow, ADeathLeadsToTheGameOverAndAContinueRestoresTheSnapshot) {
  Begin(true);
  StartNewGame();
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  // Enter a room with known values; they go into the room-entry snapshot.
  g.money = 1234;
  g.rankPoints = 7200;
  sw.nextRoom = 0x121;
  GameStateSet(GAME_STATE_LEAVE_ROOM);
  ASSERT_GE(RunUntil([] { return State() == GAME_STATE_ROOM; }), 0);
  const int32_t entryPoints = g.rankPoints;
  const uint16_t continues = g.totalContinues;
  g.money = 9999;
  g.playTime = 500;

  g.playerHp = 0;
  Frame();
  EXPECT_TRUE(g.status1 & STATUS1_GAME_OVER);
  EXPECT_EQ(GameOverStep(), 0);
  EXPECT_EQ(sw.room.gameFlags & 0x80000000u, 0x80000000u);  // input locked
  // A second death during the sequence changes nothing.
  g_GameOverArgs.kind = 77;
  GameOverStart(1, GAME_OVER_KIND_PLAYER);
  EXPECT_EQ(g_GameOverArgs.kind, 77u);
  g_GameOverArgs.kind = GAME_OVER_KIND_AUTO;

  // The picture after the delay; confirm shows the menu before the 270 frames are up.
  ASSERT_GE(RunUntil([] { return GameOverStep() == 2; }, 120), 85);
  Frames(5);
  Press(kScanReturn);
  ASSERT_GE(RunUntil([] { return GameOverStep() == 4; }, 30), 0);
  EXPECT_EQ(g_GameOverCursor, 1);
  Press(kScanReturn);  // continue
  ASSERT_GE(RunUntil([] { return GameOverStep() == -1; }, 200), 170);
  ASSERT_GE(RunUntil([] { return State() == GAME_STATE_ROOM; }), 0);

  EXPECT_EQ(g.money, 1234u);
  EXPECT_EQ(g.playTime >= 500, true);  // a continue does not turn the clock back
  EXPECT_EQ(g.totalContinues, continues + 1);
  EXPECT_EQ(g.rankPoints, entryPoints + GameRankChange(RANK_EVENT_CONTINUE, entryPoints, 5));
  EXPECT_FALSE(g.status1 & STATUS1_GAME_OVER);
  EXPECT_EQ(g.currentRoom, 0x121);
  EXPECT_EQ(TaskGetEntry(0), GameTask);
}

TEST_F(GameFlow, QuittingFromTheGameOverAsksAndResetsToTheTitle) {
  Begin(true);
  StartNewGame();
  g_SystemWork->game.playerHp = 0;
  Frame();
  ASSERT_GE(RunUntil([] { return GameOverStep() == 2; }, 120), 0);
  Frames(2);
  Press(kScanReturn);
  ASSERT_GE(RunUntil([] { return GameOverStep() == 4; }, 30), 0);
  Press(kScanD);  // to quit
  EXPECT_EQ(g_GameOverCursor, 0);
  Press(kScanReturn);  // the question; its answer 1 quits
  int frames = 0;
  while (Frame() == 0) ASSERT_LT(++frames, 400);
  EXPECT_GE(frames, 115);  // the closing wait
  Begin(true);
  ASSERT_GE(RunUntil(InMainMenu), 0);
}

TEST_F(GameFlow, TheMainMenuPlaysTheAttractMovieAfterSixHundredIdleFrames) {
  Begin(true);
  ASSERT_GE(RunUntil(InMainMenu), 0);
  Frames(300);
  Press(kScanS);  // a move restarts the count
  const int idle = RunUntil([] { return Title()->step == TITLE_MENU_ATTRACT; }, 700);
  EXPECT_GE(idle, 597);
  EXPECT_LE(idle, 600);
  // The 15-frame fade to black, then the movie (none here) ends at once.
  const int back = RunUntil(InMainMenu, 40);
  EXPECT_GE(back, 16);
  EXPECT_LE(back, 25);
}

TEST_F(GameFlow, TheFirstTimedCombatModeClearsItsRecords) {
  Begin(true);  // the options kept across the reset are in place from here on
  g_OptionWork->optionBits |= 0x80000000u;  // the full menu with the extras
  g_OptionWork->progressBits &= ~(0x80000000u >> 9);
  for (uint32_t& w : g_OptionWork->recordWords) w = 0x12345678u;
  ASSERT_GE(RunUntil(InMainMenu), 0);
  Frames(12);
  for (int i = 0; i < 3; ++i) Press(kScanS);  // New game, Load, Options, Extras
  Press(kScanReturn);
  ASSERT_EQ(Title()->step, TITLE_MENU_EXTRAS);
  Press(kScanS);
  Press(kScanS);  // the timed combat mode
  Press(kScanReturn);
  EXPECT_TRUE(g_SystemWork->sysFlags & SYS_FLAG_TIMED);
  ASSERT_GE(RunUntil([] { return Title()->state == TITLE_BONUS && Title()->step == 4; }, 100), 0);
  Press(kScanReturn);
  EXPECT_TRUE(g_OptionWork->progressBits & (0x80000000u >> 9));
  for (uint32_t w : g_OptionWork->recordWords) EXPECT_EQ(w, 0u);
  EXPECT_GE(Title()->step, 6);
  g_OptionWork->optionBits &= ~0x80000000u;
  g_SystemWork->sysFlags &= ~SYS_FLAG_TIMED;  // else the next title starts in the mode's menu
}

// The character select takes a character only once the progress flag that opens it is set (flag 4
// for the second one); the first is always open.
TEST_F(GameFlow, TheTimedModeTakesOnlyTheCharactersTheirProgressFlagsOpen) {
  Begin(true);
  g_OptionWork->optionBits |= 0x80000000u;
  g_OptionWork->progressBits &= ~(0x80000000u >> 4);
  ASSERT_GE(RunUntil(InMainMenu), 0);
  Frames(12);
  for (int i = 0; i < 3; ++i) Press(kScanS);
  Press(kScanReturn);
  Press(kScanS);
  Press(kScanS);
  Press(kScanReturn);
  ASSERT_GE(RunUntil([] { return Title()->state == TITLE_BONUS && Title()->step == 4; }, 100), 0);
  Press(kScanReturn);
  ASSERT_GE(RunUntil([] { return Title()->step == 8; }, 100), 0);
  Press(kScanD);
  ASSERT_EQ(Title()->character, 1);
  Press(kScanReturn);
  EXPECT_EQ(Title()->step, 8) << "a locked character is not taken";
  g_OptionWork->progressBits |= 0x80000000u >> 4;
  Press(kScanReturn);
  EXPECT_EQ(Title()->step, 10);
  EXPECT_EQ(g_SystemWork->game.playerKind, 2);
  g_OptionWork->optionBits &= ~0x80000000u;
  g_OptionWork->progressBits &= ~(0x80000000u >> 4);
  g_SystemWork->sysFlags &= ~SYS_FLAG_TIMED;
}

TEST_F(GameFlow, StartingAGameMakesThePadPulse) {
  Begin(true);
  ASSERT_GE(RunUntil(InMainMenu), 0);
  Frames(12);
  ASSERT_TRUE(g_OptionWork->optionBits & OPTION_VIBRATION);  // set by every soft reset
  PadVibrateReset();
  Press(kScanReturn);  // Start
  ASSERT_GE(RunUntil([] { return Title() && Title()->state == TITLE_START_GAME; }, 5), 0);
  int busy = 0;
  for (const PadVibrationSlot& slot : g_PadChannels[0].slots) busy += slot.remaining != 0;
  EXPECT_GT(busy, 0);
  ASSERT_GE(RunUntil([] { return TaskGetEntry(0) == GameTask && State() == GAME_STATE_ROOM; }), 0);
}

TEST_F(GameFlow, AfterAResetTheMainMenuComesOutOfTheBlack) {
  Begin(true);
  g_steps.clear();
  GameTraceSet(Record);
  ASSERT_GE(RunUntil(InMainMenu), 0);
  Frames(2);
  GameTraceSet(nullptr);
  const auto black = std::find(g_steps.begin(), g_steps.end(), "FadeSet");
  ASSERT_NE(black, g_steps.end());
  EXPECT_NE(std::find(black, g_steps.end(), "FadeFromBlack"), g_steps.end());
}

TEST_F(GameFlow, AfterAResetTheTitleComesBackInTheBonusModesMenu) {
  Begin(true);
  ASSERT_GE(RunUntil(InMainMenu), 0);
  g_SystemWork->sysFlags |= SYS_FLAG_TIMED;
  g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
  ASSERT_EQ(RunUntil([] { return false; }, 5), -1);  // the reset
  Begin(true);
  ASSERT_GE(RunUntil([] { return Title() && Title()->state == TITLE_BONUS; }, 200), 0);
  g_SystemWork->sysFlags &= ~SYS_FLAG_TIMED;
}

TEST_F(GameFlow, TheFirstRoomOfANewGameAsksForTheCostume) {
  Begin(true);
  g_OptionWork->optionBits |= 0x80000000u;  // the full menu: New game leads to the difficulty
  g_OptionWork->progressBits |= 0x80000000u;
  g_SystemWork->seenUnlocks &= ~0x60000000u;
  ASSERT_GE(RunUntil(InMainMenu), 0);
  Frames(12);
  Press(kScanReturn);
  ASSERT_EQ(Title()->step, TITLE_MENU_NEW_GAME);
  EXPECT_EQ(Title()->subCursor, 1);  // on mode 5
  Press(kScanReturn);
  ASSERT_GE(RunUntil([] { return TaskGetEntry(0) == GameTask && State() == GAME_STATE_ROOM; }), 0);
  EXPECT_EQ(g_SystemWork->game.difficultyMode, 5);
  EXPECT_EQ(g_SystemWork->game.costumeChoice, 1);  // the answer 1 without the three-choice bit
  EXPECT_TRUE(g_SystemWork->seenUnlocks & 0x40000000u);
  EXPECT_FALSE(g_SystemWork->seenUnlocks & 0x20000000u);
  g_OptionWork->optionBits &= ~0x80000000u;
  g_OptionWork->progressBits &= ~0x80000000u;
}

TEST_F(GameFlow, TheEndingShowsItsPictureUntilConfirmThenResets) {
  Begin(true);
  StartNewGame();
  GameStateSet(GAME_STATE_ENDING);
  Frames(3);
  EXPECT_EQ(g_SystemWork->gameState[1], 1);
  EXPECT_EQ(g_SystemWork->stopFlags, 0xFFFFFFFFu);
  host::NullSetKey(kScanReturn, true);
  int frames = 0;
  while (Frame() == 0) ASSERT_LT(++frames, 5);
  host::NullSetKey(kScanReturn, false);
  Begin(true);
}

// ---- The snapshot (in a running game, whose root task made it) ---------------------------------

TEST_F(GameFlow, SavingTwiceGivesTheSameBytesAndACopiedBlockLoadsTheSame) {
  Begin(true);
  Frame();
  GameSnapshot* s = g_GameSnapshot;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->size % 16, 0u);
  EXPECT_EQ(s->game - s->self, SNAPSHOT_HEADER_SIZE);
  EXPECT_EQ(s->rooms - s->self, SNAPSHOT_ROOMS_OFFSET);
  EXPECT_EQ(s->item - s->shop, 800u);
  EXPECT_EQ(s->self + s->size - s->item, 4640u);

  SystemWorkGame& g = g_SystemWork->game;
  g.money = 4321;
  g.currentRoom = 0x207;
  ASSERT_TRUE(GameSnapshotSave(s, SNAPSHOT_KIND_ROOM));
  std::vector<uint8_t> first(reinterpret_cast<uint8_t*>(s), reinterpret_cast<uint8_t*>(s) + s->size);
  ASSERT_TRUE(GameSnapshotSave(s, SNAPSHOT_KIND_ROOM));
  EXPECT_EQ(std::memcmp(first.data(), s, s->size), 0);

  // A copy elsewhere in work memory.
  auto* copy = static_cast<GameSnapshot*>(MemAlloc(s->size, "test", 0, 0, MEM_AREA_CURRENT, 16));
  ASSERT_NE(copy, nullptr);
  std::memcpy(copy, s, s->size);
  g.money = 1;
  g.currentRoom = 0x501;
  ASSERT_TRUE(GameSnapshotLoad(copy));
  EXPECT_EQ(g.money, 4321u);
  EXPECT_EQ(g.currentRoom, 0x207);
  EXPECT_FALSE(g_SystemWork->sysFlags & SYS_FLAG_SIDE_STORY);
  EXPECT_EQ(GameSnapshotGamePart(copy), reinterpret_cast<SystemWorkGame*>(reinterpret_cast<uint8_t*>(copy) + 64));
  MemFree(copy);

  // Word 0 cleared: no snapshot; save and load change nothing.
  GameSnapshotToOffsets(s);
  EXPECT_EQ(s->self, 0u);
  g.money = 5;
  EXPECT_FALSE(GameSnapshotSave(s, SNAPSHOT_KIND_ROOM));
  EXPECT_FALSE(GameSnapshotLoad(s));
  EXPECT_EQ(g.money, 5u);
  GameSnapshotFromOffsets(s);
  EXPECT_TRUE(GameSnapshotLoad(s));
  EXPECT_EQ(g.money, 4321u);
  // A block outside the work memory is refused.
  std::vector<uint8_t> outside(first);
  EXPECT_FALSE(GameSnapshotLoad(reinterpret_cast<GameSnapshot*>(outside.data())));
}

TEST_F(GameFlow, AReplayStartKeepsMoneyMaximaAndDifficultyAndStartsInTheFirstRoom) {
  Begin(true);
  Frame();
  SystemWorkGame& g = g_SystemWork->game;
  for (const bool sideStory : {false, true}) {
    SCOPED_TRACE(sideStory);
    g.money = 777;
    g.playerHpMax = 1500;
    g.playerHp = 10;
    g.partnerHpMax = 800;
    g.partnerHp = 1;
    g.difficultyMode = 3;
    g.currentRoom = sideStory ? 0x50A : 0x305;
    g.totalKills = 42;
    g.playthroughCount = 2;
    g.progressFlags[1] = 0xFFu;
    g.progressFlags[2] = 0xFFu;
    g.roomScriptCounters[1] = 12;
    ASSERT_TRUE(GameSnapshotSave(g_GameSnapshot, SNAPSHOT_KIND_REPLAY));
    std::memset(static_cast<void*>(&g), 0x5A, sizeof g);
    ASSERT_TRUE(GameSnapshotLoad(g_GameSnapshot));
    EXPECT_EQ(g.money, 777u);
    EXPECT_EQ(g.playerHp, 1500);
    EXPECT_EQ(g.partnerHp, 800);
    EXPECT_EQ(g.difficultyMode, 3);
    EXPECT_EQ(g.totalKills, 0u);
    EXPECT_EQ(g.playthroughCount, 2);
    EXPECT_EQ(g.progressFlags[1], 0xFu);
    EXPECT_EQ(g.progressFlags[2], 0u);
    EXPECT_EQ(g.roomScriptCounters[1], 12);
    EXPECT_EQ(g.snapshotKind, SNAPSHOT_KIND_REPLAY);
    EXPECT_EQ(g.rankPoints, 4500);  // mode 3 at a replay start
    EXPECT_EQ(g.currentRoom, sideStory ? 0x500 : 0x120);
    if (sideStory) {
      EXPECT_EQ(g.chapter, 20);
      EXPECT_EQ(g.playerPos[0], 26161.0f);
      EXPECT_EQ(g.playerAngle, -1.82f);
    }
  }
  g_SystemWork->sysFlags &= ~SYS_FLAG_SIDE_STORY;
}

// ---- Without frames ----------------------------------------------------------------------------

std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return out;
}

TEST(RoomLimits, PresentValuesOverrideTheDefaults) {
  // 12 values, present: 0, 2 and 8.
  const std::vector<uint8_t> cns =
      Words({12, 0x105, 90, 1, 500, 1, 1, 1, 1, 1, 0x20000, 1, 1, 1});
  RoomLimitsSet(cns.data(), static_cast<uint32_t>(cns.size()));
  EXPECT_EQ(RoomLimitGet(0), 90u);
  EXPECT_EQ(RoomLimitGet(1), 160u);  // absent
  EXPECT_EQ(RoomLimitGet(2), 500u);
  EXPECT_EQ(RoomLimitGet(8), 0x20000u);
  EXPECT_EQ(RoomLimitGet(11), 30u);
  EXPECT_EQ(RoomLimitGet(12), 0u);
  // A short block: only the first two values, so index 2 is past its count.
  const std::vector<uint8_t> two = Words({2, 0x7, 61, 62});
  RoomLimitsSet(two.data(), static_cast<uint32_t>(two.size()));
  EXPECT_EQ(RoomLimitGet(1), 62u);
  EXPECT_EQ(RoomLimitGet(2), 350u);
  // Blocks that do not hold what their count says are refused, naming the fault: all defaults then.
  // Two values need the count, one presence word (n / 32 + 1 of them) and the two values: 16 bytes.
  const struct {
    std::vector<uint8_t> block;
    uint32_t length;
    const char* fault;  // null: taken
  } cases[] = {
      {Words({1000, 0xFFFFFFFFu, 1}), 12, "CNS block: 1000 values need 4132 bytes, the block has 12"},
      {Words({2, 0x3, 61, 62}), 16, nullptr},
      {Words({2, 0x3, 61, 62}), 15, "CNS block: 2 values need 16 bytes, the block has 15"},
      {Words({2, 0x3, 61, 62}), 12, "CNS block: 2 values need 16 bytes, the block has 12"},
      {Words({0, 0}), 8, nullptr},
      {Words({0, 0}), 4, "CNS block: 0 values need 8 bytes, the block has 4"},
      {Words({2, 0x3, 61, 62}), 3, "CNS block: 3 bytes, too short for its count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    RoomLimitsSet(nullptr, 0);
    RoomLimitsSet(c.block.data(), c.length);
    if (c.fault) {
      EXPECT_STREQ(RoomBlockLastError(), c.fault);
      for (uint32_t i = 0; i < ROOM_LIMITS; ++i) EXPECT_EQ(RoomLimitGet(i), kRoomLimitDefaults[i]) << i;
    } else if (c.block[0] == 2) {
      EXPECT_EQ(RoomLimitGet(1), 62u);
    }
  }
  RoomLimitsSet(nullptr, 0);
  EXPECT_EQ(RoomLimitGet(0), 60u);
  EXPECT_EQ(RoomLimitGet(7), 260u);
}

// Values past what a pool can be made of are held to their most, so the sizes made of them
// (value + scenery + 100, times a unit's size) cannot wrap; the block says so when registered.
TEST(RoomLimits, ValuesAreHeldToTheirMost) {
  std::vector<uint8_t> cns = Words({9, 0x181, 0xFFFFFFFFu, 1, 1, 1, 1, 1, 1, 0xFFFFFF9Cu, 0x7FFFFFFFu});
  RoomLimitsSet(cns.data(), static_cast<uint32_t>(cns.size()));
  EXPECT_STREQ(RoomBlockLastError(), "CNS block: value 8 asks 2147483647, held to 16777216");
  EXPECT_EQ(RoomLimitGet(ROOM_LIMIT_CHARACTERS), 0xFFFFu);
  EXPECT_EQ(RoomLimitGet(ROOM_LIMIT_MODEL_NODES1), 0xFFFFu);
  EXPECT_EQ(RoomLimitGet(ROOM_LIMIT_WORK_SIZE), 16u << 20);
  EXPECT_EQ(RoomLimitGet(ROOM_LIMIT_CHARACTERS, false), 0xFFFFFFFFu);
  EXPECT_LT(uint64_t{RoomLimitGet(ROOM_LIMIT_MODEL_NODES1)} + 0xFFFF + 100, uint64_t{1} << 32);
  RoomLimitsSet(nullptr, 0);
}

TEST(DataPacks, SlotsAreCheckedAgainstTheSize) {
  const std::vector<uint8_t> pack = Words({3, 16, 0, 20, 0xAABBCCDDu, 0x11223344u});
  EXPECT_EQ(DataPackSlot(pack.data(), 24, 0), pack.data() + 16);
  EXPECT_EQ(DataPackSlot(pack.data(), 24, 1), nullptr);  // absent
  EXPECT_EQ(DataPackSlot(pack.data(), 24, 2), pack.data() + 20);
  EXPECT_EQ(DataPackSlot(pack.data(), 24, 3), nullptr);  // past the count
  EXPECT_EQ(DataPackSlot(pack.data(), 20, 2), nullptr);  // the offset lies outside
  EXPECT_EQ(DataPackSlot(pack.data(), 8, 0), nullptr);   // the offsets do not fit
  EXPECT_EQ(DataPackSlot(pack.data(), 3, 0), nullptr);
  EXPECT_EQ(DataPackSlot(nullptr, 0, 0), nullptr);
  EXPECT_EQ(DataPackSlot(pack.data(), 0, 0), nullptr);  // an unknown size reads nothing
}

TEST(LanguagePaths, TheFolderReplacesTheUnderscores) {
  const uint8_t language = g_OptionWork->language;
  char path[32];
  const struct {
    uint8_t language;
    const char* path;
  } cases[] = {{0, "SS/jpn/title.dat"}, {1, "SS/eng/title.dat"}, {2, "SS/eng/title.dat"}, {3, "SS/ger/title.dat"},
               {4, "SS/fra/title.dat"}, {5, "SS/esp/title.dat"}, {6, "SS/ita/title.dat"}, {7, "SS/eng/title.dat"}};
  for (const auto& c : cases) {
    g_OptionWork->language = c.language;
    ASSERT_TRUE(GameLanguagePath(path, sizeof path, "SS/___/title.dat"));
    EXPECT_STREQ(path, c.path);
  }
  ASSERT_TRUE(GameLanguagePath(path, sizeof path, "SS/cmn/title.snd"));
  EXPECT_STREQ(path, "SS/cmn/title.snd");
  EXPECT_FALSE(GameLanguagePath(path, 8, "SS/___/title.dat"));
  EXPECT_STREQ(path, "");
  g_OptionWork->language = language;
}

class TitleMenus : public ::testing::Test {
 protected:
  static std::vector<int> Items(int (*fn)(int8_t*)) {
    int8_t items[TITLE_MENU_MAX_ITEMS];
    const int n = fn(items);
    return std::vector<int>(items, items + n);
  }
  WorkRecordsKept kept_;
};

TEST_F(TitleMenus, TheMenusFollowTheLanguageAndTheOptions) {
  const struct {
    uint32_t optionBits;
    uint8_t language;
    std::vector<int> main, newGame;
    int first;
  } cases[] = {
      {0, 1, {1, 2, 3, 6}, {6, 5}, 0},
      {0, 0, {4, 2, 3, 6}, {6, 5, 3, 1}, 1},
      {0x40000000u, 0, {4, 2, 3, 6}, {6, 5, 3, 1}, 0},
      {0, 3, {1, 2, 3, 5, 6}, {6, 5, 3}, 0},
      {0x80000000u, 1, {4, 2, 3, 7, 6}, {6, 5}, 0},
      {0x80000000u, 6, {4, 2, 3, 7, 5, 6}, {6, 5, 3}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.optionBits << " " << int{c.language});
    g_OptionWork->optionBits = c.optionBits;
    g_OptionWork->language = c.language;
    EXPECT_EQ(Items(TitleMainMenuItems), c.main);
    EXPECT_EQ(Items(TitleNewGameItems), c.newGame);
    EXPECT_EQ(TitleNewGameFirst(), c.first);
  }
}

TEST_F(TitleMenus, ThePanoramaScrollsWrapsAndFollowsTheSecondStick) {
  const PadWork pad = g_PadWork;
  TitleWork w{};
  w.panoramaSpeed = 1.5f;
  g_PadWork = {};
  for (int i = 0; i < 601; ++i) TitlePanoramaStep(&w);
  EXPECT_FLOAT_EQ(w.panoramaX, 1800.0f);  // below -900 it comes round to 1800
  EXPECT_EQ(w.panoramaOn, 0);
  g_PadWork.ON = 0x8000u;  // the second stick down: touched, and the picture moves down
  g_PadWork.SUB_STICK_X = 59;
  TitlePanoramaStep(&w);
  EXPECT_EQ(w.panoramaOn, 1);
  EXPECT_FLOAT_EQ(w.panoramaSpeed, 3.0f);
  EXPECT_FLOAT_EQ(w.panoramaY, 5.0f);
  g_PadWork.ON = 0x4000u;
  g_PadWork.SUB_STICK_X = 2;  // within the dead band: the speed is kept
  TitlePanoramaStep(&w);
  TitlePanoramaStep(&w);
  EXPECT_FLOAT_EQ(w.panoramaSpeed, 3.0f);
  EXPECT_FLOAT_EQ(w.panoramaY, 0.0f);
  g_PadWork = pad;
  const std::string a = TitleAttractMovieNext();
  const std::string b = TitleAttractMovieNext();
  EXPECT_NE(a, b);
  EXPECT_EQ(TitleAttractMovieNext(), a);
  EXPECT_TRUE((a == "movie/demo1.avi" && b == "movie/demo1.sfd") || (b == "movie/demo1.avi" && a == "movie/demo1.sfd"));
}

TEST(Continue, ACountedContinueAddsOneToEachCounterUpTo999) {
  WorkRecordsKept kept;
  g_GameSnapshot = nullptr;  // the counters alone
  SystemWorkGame& g = g_SystemWork->game;
  g.continueCount = 998;
  g.chapterContinues = 999;
  g.totalContinues = 5;
  g.playTime = 777;
  g.currentRoom = 0x206;
  g.roomOption = 3;
  g.playerPos[1] = 2.0f;
  GameContinue(0);
  EXPECT_EQ(g.continueCount, 999);
  EXPECT_EQ(g.chapterContinues, 999);
  EXPECT_EQ(g.totalContinues, 6);
  EXPECT_EQ(g.playTime, 777u);
  EXPECT_EQ(g_SystemWork->gameState[0], GAME_STATE_LEAVE_ROOM);
  EXPECT_EQ(g_SystemWork->nextRoom, 0x206);
  EXPECT_EQ(g_SystemWork->nextRoomOption, 3);
  EXPECT_EQ(g_SystemWork->nextPos[1], 2.0f);
  GameContinue(1);  // a retry from the option screen does not count
  EXPECT_EQ(g.continueCount, 999);
  EXPECT_EQ(g.totalContinues, 6);
}

}  // namespace

}  // namespace game_states_game_test
