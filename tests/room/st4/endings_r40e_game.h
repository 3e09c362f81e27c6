// Room 0x40e's ending in the real game loop, on room files the suite writes: the suite fixture and the
// play in the room (the introduction, the lift, the final enemy's introduction and defeat, five of item
// 12, the exit and the ending with the first completion's notice) to the save screen.
#pragma once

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

namespace endings_r40e {

using room_test::stage4_40e::kR40eBossZ;
using room_test::stage4_40e::kR40eExitX;
using room_test::stage4_40e::kR40eLowX;
using room_test::stage4_40e::kR40eLowZ;
using room_test::stage4_40e::R40eGameFile;
using room_test::stage4_40e::R40eList;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }
constexpr char kEnding[] = "event/evd/r40es00.evd";

class R40eEndingGame : public endings_test::EndingsGame {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutR40eFiles();
    NullGame::SetUpTestSuite();
  }
  // Rooms 0x40d and 0x40e, the placement list and the ending's scene.
  static void PutR40eFiles() {
    PutEndingFiles({{"st4/r40d", room_test::GameRoomFile({}, {}, {}, 4, {})}, {"st4/r40e", R40eGameFile()}});
    tree_->File("etc/omake00.esl", scenario_test::Text(R40eList()));
    tree_->File(kEnding, scenario_test::Text(scene_test::EventFile(kEnding, {scene_test::Cut(0, 20)})));
  }

  // A new game on an empty card, into room 0x40e, through to the save screen.
  void PlayToTheSaveScreen() {
    EmptyCard();
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    Enter(0x40e, 0x40d, 0, -40000.0f, -40000.0f);
    PlayIn40e();
  }
  // Entered into room 0x40e, through to the save screen.
  void PlayIn40e() {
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

}  // namespace endings_r40e
