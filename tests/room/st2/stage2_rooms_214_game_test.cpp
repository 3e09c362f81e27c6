// Room 0x214 in the real game loop, on a room file and a placement list the suite writes, entered
// through the real room change: with the game variant and its crews out, the catapults load, light and
// throw at the player standing in a trigger area; through entrance 2, the door sequence opens the double
// door under its camera tour and triggers area 8. Each case keeps a golden table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/unit_refs.h"
#include "room/golden_trace.h"
#include "room/st2/st2_fixture.h"
#include "room/st2/st2_game.h"
#include "room/st2/stage2_rooms_214_game_files.h"

namespace room_st2_stage2_rooms_214_game_test {

namespace {

using room_test::AreaAt;
using room_test::Flag;
using room_test::kFloor;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::stage2_214::R214GameFile;
using room_test::stage2_214::R214List4;

class Stage2Rooms214 : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                  {"st2/r213", room_test::BlocksFile(4, {})},
                  {"st2/r214", R214GameFile()}});
    tree_->File("etc/embrek04.esl", scenario_test::Text(R214List4()));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    g_SystemWork->game.normalDifficulty = 0;
    room_test::St2Game::TearDown();
  }
  room_test::GoldenTrace golden_;
};

// The crews out (room flags 0 and 3): the player in area 14 brings catapult 0 through its states to the
// throw; area 14 aims the others too, the shared cooldown keeping catapult 1 behind catapult 0.
TEST_F(Stage2Rooms214, Room214sCatapultsThrowAtThePlayerInTheirArea) {
  StartNewGame();
  g_SystemWork->game.normalDifficulty = 1;
  RoomGetState(0x214)->flags = Flag(0) | Flag(3);
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x214, 0x213, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x214));
  EXPECT_TRUE(Traced("Place 233"));
  for (int n : {233, 234, 235}) {
    EnemyBase* crew = EmFindBySetNo(n);
    ASSERT_NE(crew, nullptr) << n;
    EXPECT_GT(crew->hp, 0) << n;
  }
  g_PlayerUnit->position = Vec4{0.0f, kFloor, 20000.0f, 1.0f};
  ASSERT_TRUE(RunUntil([] { return CountPrefix("Catapult 0 state 8 ") > 0; }, 600));
  ASSERT_TRUE(RunUntil([] { return CountPrefix("Catapult 0 state 0 ") > 0; }, 60));
  EXPECT_EQ(CountPrefix("EmCarriedPropThrow"), 1);
  EXPECT_EQ(CountPrefix("Catapult 1 state 5"), 1) << "area 14 is a trigger of every catapult";
  EXPECT_EQ(CountPrefix("Catapult 1 state 8"), 0) << "catapult 1 aimed after catapult 0";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x214"), std::string::npos) << "no fault line";
  EXPECT_FALSE(TracedPrefix("RoomFault"));
  golden_.ExpectGolden(__FILE__);
}

// Entrance 2: no enemy placed; the leaves turn open under the tour and area 8 is triggered.
TEST_F(Stage2Rooms214, Room214ThroughEntrance2OpensTheDoubleDoorAndTriggersArea8) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x214, 0x213, 2, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x214));
  ASSERT_TRUE(FramesUntilTraced("AreaTrigger", 600));
  EXPECT_FLOAT_EQ(SetObjGet(21)->rotation.y, 1.5708f);
  EXPECT_FLOAT_EQ(SetObjGet(22)->rotation.y, 1.5708f);
  EXPECT_EQ(CountPrefix("Place"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x214"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st2_stage2_rooms_214_game_test
