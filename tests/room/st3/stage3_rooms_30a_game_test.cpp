// Room 0x30a in the real game loop, on a room file the suite writes: the lift entered through the real
// room change, ridden up and back by putting the player in areas 1 and 2, with a partner beside the
// player; then entered with progress flag 52, its exit scene played and the room change to 0x316. Each
// run's rows of (frame, flag, event) match a golden table, twice the same, with no fault line.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "null_game.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/room_game_suite.h"
#include "room/st2/st2_game.h"
#include "scenario/data_packs.h"
#include "scenario/scene_builders.h"

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;

constexpr char kExitScene[] = "event/evd/r30as00.evd";

// Room 0x30a's file: the ride areas 1 (at (0, 20000)) and 2 (at (20000, 0)), area 3 far off, areas 5 to
// 7 beside them, the platform and the scrolling model.
Bytes R30aGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 1, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 2, 20000.0f, 0.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 3, 60000.0f, 60000.0f, 500.0f)};
  for (int id : {5, 6, 7}) areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id, 500.0f));
  return room_test::GameRoomFile(areas, {}, {9, 10}, 4, {});
}

class R30aGame : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                  {"st3/r309", room_test::GameRoomFile({}, {}, {48}, 4, {})},
                  {"st3/r30a", R30aGameFile()},
                  {"st3/r316", room_test::GameRoomFile({}, {}, {}, 4, {})}});
    tree_->File(kExitScene, scenario_test::Text(scene_test::EventFile(kExitScene, {scene_test::Cut(0, 20)})));
    NullGame::SetUpTestSuite();
  }
  static void Away() { PlayerTo(-40000.0f, -40000.0f); }
  // The state sampled, the player into a ride's area and out again; frames until the ride's lock is
  // given back.
  void RideFrom(float x, float z) {
    golden_.Sample();
    PlayerTo(x, z);
    ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock != 0; }, 10));
    Away();
    ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 600));
  }
  // The run twice from a new game: each table the golden one, both the same, no fault line.
  void TwoRuns(const std::function<void()>& play) {
    std::vector<std::string> tables[2];
    for (auto& table : tables) {
      StartNewGame();
      golden_.Start();
      testing::internal::CaptureStderr();
      play();
      EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x30a"), std::string::npos) << "no fault line";
      EXPECT_FALSE(TracedPrefix("RoomFault"));
      if (HasFatalFailure()) return;
      golden_.ExpectGolden(__FILE__);
      table = golden_.Rows();
    }
    EXPECT_EQ(tables[0], tables[1]);
  }
  room_test::GoldenTrace golden_;
};

// Up and back: the platform 11656 higher, then at rest again; the rides' areas 5 and 6 swap each time.
TEST_F(R30aGame, Room30aRidesItsLiftUpAndBack) {
  TwoRuns([this] {
    Enter(0x30a, 0x309, 0, -40000.0f, -40000.0f);
    ASSERT_TRUE(InRoomNumber(0x30a));
    const float rest = SetObjGet(9)->position.y;
    ASSERT_NO_FATAL_FAILURE(RideFrom(0.0f, 20000.0f));
    EXPECT_FLOAT_EQ(SetObjGet(9)->position.y, rest + 11656.0f);
    EXPECT_EQ(AreaIsEnabled(5), 1);
    EXPECT_EQ(AreaIsEnabled(6), 0);
    ASSERT_NO_FATAL_FAILURE(RideFrom(20000.0f, 0.0f));
    EXPECT_FLOAT_EQ(SetObjGet(9)->position.y, rest);
    EXPECT_EQ(AreaIsEnabled(6), 1);
    EXPECT_TRUE(Traced("SndSeRequest 6 1"));
  });
}

// Entered with progress flag 52: the exit scene once, then the room change to 0x316 at its point.
TEST_F(R30aGame, Room30aWithProgressFlag52PlaysItsExitAndGoesOnTo316) {
  TwoRuns([] {
    Enter(0x309, 0x308, 0, -40000.0f, -40000.0f);
    GameProgressFlagSet(52);
    Enter(0x30a, 0x309, 0, -40000.0f, -40000.0f);
    ASSERT_TRUE(RunUntil([] { return InRoomNumber(0x316); }, 900)) << "the exit scene and the room change";
    EXPECT_TRUE(Traced(std::string("EvtPlay ") + kExitScene));
    EXPECT_FALSE(GameProgressFlagTest(52));
    EXPECT_NEAR(g_PlayerUnit->position.x, 12717.0f, 1.0f);
    EXPECT_NEAR(g_PlayerUnit->position.z, 7351.0f, 1.0f);
  });
}

}  // namespace
