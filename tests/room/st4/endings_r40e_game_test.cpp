// Room 0x40e in the real game loop, on room files the suite writes, entered from room 0x40d through
// the real room change: the introduction, a ride on the lift, the final enemy's introduction and its
// defeat (the lift takes the player up, room flag 2), five of item 12, the exit and the ending with the
// first completion's bonus notice passed on the pad, then the save screen. Taken at slot 1, the save is
// written, the soft reset reaches the title and the card read back holds the completion mark; left with
// cancel, nothing is saved and the reset comes all the same. Each case's rows of (frame, flag, event)
// match a golden table, with no fault line.
#include <gtest/gtest.h>

#include <string>

#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "room/endings_game.h"
#include "room/room_game_files.h"
#include "room/st4/endings_r40e_game_files.h"

namespace {

using room_test::stage4_40e::kR40eExitX;
using room_test::stage4_40e::kR40eLowZ;
using room_test::stage4_40e::kR40eBossZ;
using room_test::stage4_40e::kR40eLowX;
using room_test::stage4_40e::R40eGameFile;
using room_test::stage4_40e::R40eList;



constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }
constexpr char kEnding[] = "event/evd/r40es00.evd";

class R40eEndingGame : public endings_test::EndingsGame {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutEndingFiles({{"st4/r40d", room_test::GameRoomFile({}, {}, {}, 4, {})}, {"st4/r40e", R40eGameFile()}});
    tree_->File("etc/omake00.esl", scenario_test::Text(R40eList()));
    tree_->File(kEnding, scenario_test::Text(scene_test::EventFile(kEnding, {scene_test::Cut(0, 20)})));
    NullGame::SetUpTestSuite();
  }
  static void Away() { PlayerTo(-40000.0f, -40000.0f); }
  static bool Unlocked(int n) { return RunUntil([] { return g_EvtTasks.eventLock == 0; }, n); }

  // A new game on an empty card, into room 0x40e, through to the save screen.
  void PlayToTheSaveScreen() {
    EmptyCard();
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    Enter(0x40e, 0x40d, 0, -40000.0f, -40000.0f);
    ASSERT_TRUE(InRoomNumber(0x40e));
    ASSERT_TRUE(Unlocked(120)) << "the introduction";
    EXPECT_NE(Flags(0x40e) & Flag(3), 0u);
    golden_.Sample();

    PlayerTo(kR40eLowX, kR40eLowZ);
    ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock != 0; }, 30)) << "the lift";
    ASSERT_TRUE(Unlocked(400)) << "the ride";
    Away();
    Frames(10);

    PlayerTo(0.0f, kR40eBossZ);
    ASSERT_TRUE(FramesUntilTraced("EnemySetCopy 222 221", 300)) << "the final enemy's introduction";
    Away();
    ASSERT_TRUE(Unlocked(120));
    ASSERT_TRUE(RunUntil([] { return EmFindBySetNo(221) != nullptr; }, 30)) << "the final enemy";
    Frames(60);
    g_EnemyPool.ReleaseNow(EmFindBySetNo(221));  // beaten
    ASSERT_TRUE(RunUntil([] { return (Flags(0x40e) & Flag(2)) != 0; }, 200)) << "the lift up after the fight";
    ASSERT_TRUE(Unlocked(400));
    EXPECT_EQ(AreaIsEnabled(5), 0);

    for (int i = 0; i < 5; ++i) ASSERT_TRUE(ItemAdd(uint16_t{12}, 1u));
    PlayerTo(kR40eExitX, 0.0f);
    ASSERT_TRUE(FramesUntilTraced(std::string("EvtPlay ") + kEnding, 60)) << "the exit";
    Away();
    ASSERT_TRUE(PressUntil("CardScreenStartEx", 3000)) << "the movie and the notice";
    EXPECT_TRUE(Traced("MovieStart movie/ysaend_m.sfd"));
    EXPECT_TRUE(Traced("BonusNotice 3")) << "the first completion";
  }
};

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
