// The arenas in the real game loop, on room files and placement lists the suite writes: the timed mode
// started from the title's arena start in 0x402 (the start record placing the player, the countdown
// running, waves from flag areas, kills the mode counts, both switches, the time-out, the results and
// the reset to the title); r400 played 1800 frames in its seven wave areas, never above 8 live; r402's
// sweep letting a spent guard go; each arena entered by the real room change, run 300 frames, left and
// entered again. Each run's rows of (frame, flag, event) match a golden table, twice the same, with no
// fault line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "null_platform.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/game/modes/raidrunners.h"
#include "prog/game/states/title.h"
#include "prog/room/frame/room_common.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/world/hud/countdown.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"
#include "room/st4/arena_files.h"
#include "room/st4/arenas_game_files.h"

namespace room_st4_arenas_game_test {

namespace {

using room_test::AreaAt;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::stage4_arenas::kWavesZ;
using room_test::stage4_arenas::kWavesX;
using room_test::stage4_arenas::WaveArea;
using room_test::stage4_arenas::Waves;
using room_test::stage4_arenas::R400GameFile;
using room_test::stage4_arenas::R402GameFile;
using room_test::stage4_arenas::R403GameFile;
using room_test::stage4_arenas::R404GameFile;
using room_test::stage4_arenas::Rows;
using room_test::stage4_arenas::List11;
using room_test::stage4_arenas::List12;

class ArenasGame : public room_test::St3Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st4/r400", R400GameFile()},
                  {"st4/r402", R402GameFile()},
                  {"st4/r403", R403GameFile()},
                  {"st4/r404", R404GameFile()}});
    tree_->File("etc/omake01.esl", scenario_test::Text(List11()));
    tree_->File("etc/omake02.esl", scenario_test::Text(List12()));
    NullGame::SetUpTestSuite();
  }
  // The arena entered by the room change from `from`, the player far from its areas; sampled.
  void EnterArena(uint16_t room, uint16_t from) {
    Enter(room, from, 0, -60000.0f, -60000.0f);
    ASSERT_TRUE(InRoomNumber(room));
    golden_.Sample();
  }
  static void ToWaves() { PlayerTo(kWavesX, kWavesZ); }
  static void Away() { PlayerTo(-60000.0f, -60000.0f); }
  static int Live() { return SceCountEnemies(ROOM_ARENA_FIRST_ID, ROOM_ARENA_LAST_ID); }
  // The player kept alive through a long fight (the suite tests the room, not the player's death).
  static void KeepPlayer() { g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax; }
  // A live arena enemy killed by a posted hit, as a shot kills it.
  static bool KillOne() {
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
      auto* u = static_cast<EnemyBase*>(o);
      if (u->id < ROOM_ARENA_FIRST_ID || u->id > ROOM_ARENA_LAST_ID || u->hp <= 0 || !(u->stateBits & (1u << 5))) continue;
      u->hp = 0;
      EmHitSet(&u->hitRecord, EM_HIT_PENDING, 0, 1, &u->position, 0, nullptr);
      return true;
    }
    return false;
  }
  // Frames with the player kept alive until a line is traced (at most n); whether it was.
  static bool PlayUntilTraced(const std::string& line, int n) {
    for (int i = 0; i < n && !Traced(line); ++i) {
      KeepPlayer();
      if (Frame() != 0) return false;
    }
    return Traced(line);
  }
  static void Press(int key) {
    host::NullSetKey(key, true);
    Frame();
    host::NullSetKey(key, false);
    Frame();
  }
  static bool TitleAt(int state, int step) {
    const TitleWork* t = TitleCurrentWork();
    return TaskGetEntry(0) == RootTask && t && t->state == state && t->step == step;
  }
  // The game reset to the title and the timed mode started on a stage from its menus: the extras, the
  // mode, the first character, the stage (0 to 3) and the start.
  static void TimedModeFromTitle(int stage) {
    g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
    for (int i = 0; i < 2000 && Frame() != 1; ++i) {
    }
    g_ResetKeepRecord->menuShown = 1;
    GameResetTurnBegin();
    g_OptionWork->optionBits |= 0x80000000u;  // the full menu with the extras
    ASSERT_TRUE(RunUntil([] { return TitleAt(TITLE_MENU, TITLE_MENU_INPUT); }));
    for (int i = 0; i < 12; ++i) Frame();
    for (int i = 0; i < 3; ++i) Press(kScanS);  // new game, load, options, extras
    Press(kScanReturn);
    ASSERT_TRUE(RunUntil([] { return TitleCurrentWork()->step == TITLE_MENU_EXTRAS; }, 60));
    Press(kScanS);
    Press(kScanS);  // the timed combat mode
    Press(kScanReturn);
    ASSERT_TRUE(g_SystemWork->sysFlags & SYS_FLAG_TIMED);
    ASSERT_TRUE(RunUntil([] { return TitleAt(TITLE_BONUS, 4); }, 200));
    Press(kScanReturn);
    ASSERT_TRUE(RunUntil([] { return TitleAt(TITLE_BONUS, 8); }, 200));
    Press(kScanReturn);  // the first character
    ASSERT_TRUE(RunUntil([] { return TitleAt(TITLE_BONUS, 12); }, 200));
    for (int i = 0; i < stage; ++i) Press(kScanD);
    Press(kScanReturn);
    ASSERT_TRUE(RunUntil(InRoom, 600));
  }
};

TEST_F(ArenasGame, TheTimedModeRunsIn402FromTheTitlesArenaStartToItsResultsAndTheReset) {
  TwoRuns(__FILE__, {"room 0x402"}, [this] {
    MathRandSeed(1);
    TimedModeFromTitle(1);
    ASSERT_TRUE(InRoomNumber(0x402));
    golden_.Sample();
    // The start record: the player at its place, the mode running, its countdown 5:00 and running.
    EXPECT_TRUE(Traced("TimedModeStart 21035 3065 -26370"));
    EXPECT_NEAR(g_PlayerUnit->position.x, 21035.0f, 1.0f);
    EXPECT_NEAR(g_PlayerUnit->position.z, -26370.0f, 1.0f);
    EXPECT_EQ(g_RaidWork.running, 1);
    EXPECT_EQ(g_RaidWork.stage, 1);
    EXPECT_TRUE(CountdownRunning());
    const int start = CountdownGetFrames();
    EXPECT_GT(start, 8900);
    EXPECT_LE(start, 9000);
    // The eight guards keep the director's groups waiting; one killed every 10 frames (the mode counts
    // each), the waves of the flag areas 64 and 69 come: groups 8 and 9 first, group 3b once at most 5
    // are active.
    ToWaves();
    for (int k = 0; k < 40 && !Traced("Spawn 120 0"); ++k) {
      PlayUntilTraced("Spawn 120 0", 10);
      KillOne();
    }
    EXPECT_TRUE(Traced("Spawn 210 75"));
    ASSERT_TRUE(Traced("Spawn 120 0"));
    EXPECT_GE(g_RaidWork.kills, 4u);
    golden_.Sample();
    // Switch 15: the march and the walls; switch 16: the walls open for good.
    PlayerTo(20000.0f, 20000.0f);
    ASSERT_TRUE(FramesUntilTraced("WallsSlide 1", 30));
    Away();
    ASSERT_TRUE(FramesUntilTraced("WallsSlide 0", 200));
    EXPECT_TRUE(FlagArrayTest(19));
    RunUntil([] { return false; }, 60);
    PlayerTo(-20000.0f, 20000.0f);
    ASSERT_TRUE(RunUntil([] { return FlagArrayTest(1) != 0; }, 30));
    Away();
    RunUntil([] { return false; }, 60);
    golden_.Sample();
    // The time-out: the results (confirmed) and the reset to the title.
    // (The suite's folder has no HUD layout, so the HUD's step, which runs the countdown down, idles:
    // the time is set to its end here.)
    CountdownSetFrames(0);
    int frames = 0;
    bool reset = false;
    while (!reset && frames < 2000) {
      host::NullSetKey(kScanReturn, (frames / 4) % 2 == 0);
      reset = Frame() == 1;
      ++frames;
    }
    host::NullSetKey(kScanReturn, false);
    EXPECT_TRUE(reset) << "the results end in the reset";
    EXPECT_GE(g_RaidWork.kills, 4u);
    EXPECT_EQ(g_RaidWork.stage, 1);
    // The reset keeps the mode's flag for the next title: taken out, so that the next case starts a
    // plain new game.
    g_ResetKeepRecord->sysFlags &= ~SYS_FLAG_TIMED;
    g_ResetKeepRecord->optionBits &= ~0x80000000u;
    g_SystemWork->sysFlags &= ~SYS_FLAG_TIMED;
    g_OptionWork->optionBits &= ~0x80000000u;
  });
}

// The player's death in the timed mode ends the mode's loop: no game over starts, then or while the
// stage end runs; the results (confirmed) follow and the reset returns to the title.
TEST_F(ArenasGame, ADeathInTheTimedModeEndsItsLoopInPlaceOfTheGameOver) {
  MathRandSeed(3);
  TimedModeFromTitle(1);
  ASSERT_TRUE(InRoomNumber(0x402));
  ASSERT_EQ(g_RaidWork.running, 1);
  ASSERT_GT(CountdownGetFrames(), 0);
  g_SystemWork->game.playerHp = 0;
  bool gameOver = false, reset = false;
  for (int frames = 0; !reset && frames < 2000; ++frames) {
    host::NullSetKey(kScanReturn, (frames / 4) % 2 == 0);
    reset = Frame() == 1;
    gameOver = gameOver || (g_SystemWork->game.status1 & STATUS1_GAME_OVER);
  }
  host::NullSetKey(kScanReturn, false);
  EXPECT_FALSE(gameOver) << "the death ends the mode, not the game";
  EXPECT_EQ(g_RaidWork.running, 0);
  EXPECT_TRUE(reset) << "the results end in the reset";
  EXPECT_FALSE(RaidHoldsDeath()) << "a later game's death runs the game over again";
  g_ResetKeepRecord->sysFlags &= ~SYS_FLAG_TIMED;
  g_ResetKeepRecord->optionBits &= ~0x80000000u;
  g_SystemWork->sysFlags &= ~SYS_FLAG_TIMED;
  g_OptionWork->optionBits &= ~0x80000000u;
}

TEST_F(ArenasGame, Room400PlayedInItsWaveAreasNeverPassesEightLive) {
  TwoRuns(__FILE__, {"room 0x400"}, [this] {
    MathRandSeed(2);
    EnterArena(0x400, 0x402);
    if (HasFatalFailure()) return;
    ToWaves();
    int most = 0;
    for (int f = 0; f < 1800; ++f) {
      KeepPlayer();
      if (f > 450 && f % 45 == 0) KillOne();
      ASSERT_EQ(Frame(), 0);
      most = std::max(most, Live());
      ASSERT_LE(Live(), 8) << "frame " << f;
    }
    EXPECT_EQ(most, 8) << "the waves fill the arena";
    EXPECT_TRUE(FlagArrayTest(3)) << "10 kills";
    EXPECT_TRUE(TracedPrefix("Revive 17"));
    Away();
    golden_.Sample();
  });
}

// Room 0x402's sweep: a guard killed dies, fades and is spent, and stays in the pool until the sweep of
// the next 300-frame turn lets it go.
TEST_F(ArenasGame, Room402SweepsAKilledGuardOnceItIsSpent) {
  TwoRuns(__FILE__, {"room 0x402"}, [this] {
    MathRandSeed(4);
    EnterArena(0x402, 0x400);
    if (HasFatalFailure()) return;
    auto* guard = static_cast<EmCommon*>(EmFindBySetNo(162));
    ASSERT_NE(guard, nullptr);
    guard->hp = 0;
    EmHitSet(&guard->hitRecord, EM_HIT_PENDING, 0, 1, &guard->position, 0, nullptr);
    ASSERT_TRUE(RunUntil([guard] { return guard->vanished != 0; }, 400));
    EXPECT_EQ(EmFindBySetNo(162), guard) << "spent, still in the pool";
    ASSERT_TRUE(RunUntil([] { return EmFindBySetNo(162) == nullptr; }, 301)) << "the sweep";
    golden_.Sample();
  });
}

TEST_F(ArenasGame, EachArenaIsEnteredRunLeftAndEnteredAgain) {
  TwoRuns(__FILE__, {"room 0x400", "room 0x402", "room 0x403", "room 0x404"}, [this] {
    MathRandSeed(3);
    for (int pass = 0; pass < 2; ++pass) {
      for (uint16_t room : {0x400, 0x402, 0x403, 0x404}) {
        Enter(room, pass == 0 && room == 0x400 ? 0x120 : 0x400, 0, -60000.0f, -60000.0f);
        ASSERT_TRUE(InRoomNumber(room));
        golden_.Sample();
        for (int f = 0; f < 300; ++f) {
          KeepPlayer();
          if (f == 30) ToWaves();
          ASSERT_EQ(Frame(), 0);
        }
        Away();
        golden_.Sample();
      }
    }
  });
}

}  // namespace

}  // namespace room_st4_arenas_game_test
