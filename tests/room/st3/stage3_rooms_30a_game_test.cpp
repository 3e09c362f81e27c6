// Rooms 0x30a to 0x30c in the real game loop, on room files the suite writes, each entered through
// the real room change: 0x30a's lift ridden up and back by putting the player in areas 1 and 2, then
// entered with progress flag 52, its exit scene played and the room change to 0x316; 0x30b's crane
// taken on the pad (entry 54 caught, dropped and gone) and its shutter scene in the second state (the
// partner with the player); 0x30c's held partner freed (the suite writes her package), then its object
// scene. Each run's rows of (frame, flag, event) match a golden table, twice the same, with no fault line.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "null_game.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/room_game_suite.h"
#include "room/st2/st2_game.h"
#include "room/st3/r30x_files.h"
#include "scenario/data_packs.h"
#include "scenario/scene_builders.h"
#include "room/st3/stage3_rooms_30a_game_files.h"

namespace room_st3_stage3_rooms_30a_game_test {

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;
using room_test::stage3_30a::R30aGameFile;
using room_test::stage3_30a::R30cGameFile;
using room_test::stage3_30a::R30bGameFile;
using room_test::stage3_30a::List6;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

constexpr char kExitScene[] = "event/evd/r30as00.evd";
constexpr char kFreeingScene[] = "event/evd/r30cs00.evd";

class R30aGame : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                  {"st3/r309", room_test::GameRoomFile({}, {}, {48}, 4, {})},
                  {"st3/r30a", R30aGameFile()},
                  {"st3/r30b", R30bGameFile()},
                  {"st3/r30c", R30cGameFile()},
                  {"st3/r316", room_test::GameRoomFile({}, {}, {}, 4, {})}});
    tree_->File(kExitScene, scenario_test::Text(scene_test::EventFile(kExitScene, {scene_test::Cut(0, 20)})));
    tree_->File(kFreeingScene, scenario_test::Text(scene_test::EventFile(kFreeingScene, {scene_test::Cut(0, 20)})));
    WritePartnerFiles();  // r30c brings the partner in to hold her
    tree_->File("etc/embrek06.esl", scenario_test::Text(List6()));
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
      const std::string errors = testing::internal::GetCapturedStderr();
      for (const char* room : {"room 0x30a", "room 0x30b", "room 0x30c"}) EXPECT_EQ(errors.find(room), std::string::npos) << room;
      EXPECT_FALSE(TracedPrefix("RoomFault"));
      if (HasFatalFailure()) return;
      golden_.ExpectGolden(__FILE__);
      table = golden_.Rows();
    }
    EXPECT_EQ(tables[0], tables[1]);
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    St2Game::TearDown();
  }
  room_test::GoldenTrace golden_;
  DwrPadScript pad_;
};

// Room 0x30b's crane in the first state, taken on the pad: square answers the question and lowers the
// claw over entry 54 standing below its rest point, which hangs by its hanging pair (the script pair
// 101), is let go at the drop point and ends there (vanished); cross leaves the crane at its return.
TEST_F(R30aGame, Room30bsCraneCatchesAndDropsEntry54) {
  TwoRuns([this] {
    Enter(0x30b, 0x30a, 0, -40000.0f, -40000.0f);
    ASSERT_TRUE(InRoomNumber(0x30b));
    auto* caught = dynamic_cast<EmCommon*>(EmFindBySetNo(54));
    ASSERT_NE(caught, nullptr) << "entry 54 placed";
    pad_.Clear();
    pad_.Add(20, 0), pad_.Add(1, DWR_PAD_BUTTON_SQUARE), pad_.Add(40, 0), pad_.Add(1, DWR_PAD_BUTTON_SQUARE);
    pad_.Add(420, 0), pad_.Add(1, DWR_PAD_BUTTON_CROSS), pad_.Add(60, 0);
    golden_.Sample();
    room_test::Trace().clear();
    DwrPadScriptInstall(&pad_);
    PlayerTo(60000.0f, -20000.0f);  // area 4
    ASSERT_TRUE(FramesUntilTraced("Crane caught 1", 200)) << "the claw lowered over it";
    EXPECT_EQ(caught->routine[1], 101) << "hanging by its pair";
    ASSERT_TRUE(RunUntil([&] { return (caught->placeFlags & 1u) != 0; }, 200)) << "let go at the drop";
    Away();
    ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 400)) << "the crane left";
    DwrPadScriptInstall(nullptr);
    EXPECT_EQ(caught->IsVanished(), 1) << "ended after its drop";
    EXPECT_EQ(Flags(0x30b) & Flag(2), 0u) << "the game goes on";
  });
}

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

// Room 0x30b in its second state: area 9's scene lowers the shutter (flags 3 and 5, lock 97 shut), once.
TEST_F(R30aGame, Room30bLowersItsShutterInTheSecondState) {
  TwoRuns([] {
    g_SystemWork->game.status4 |= STATUS4_PARTNER_SPAWN;
    Enter(0x30b, 0x30a, 0, -40000.0f, -40000.0f);
    ASSERT_TRUE(InRoomNumber(0x30b));
    PlayerTo(0.0f, 20000.0f);
    ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock != 0; }, 10));
    Away();
    ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 400));
    EXPECT_EQ(Flags(0x30b) & (Flag(3) | Flag(5)), Flag(3) | Flag(5));
    EXPECT_FLOAT_EQ(SetObjGet(21)->position.y, 0.0f);
    EXPECT_FALSE(RoomDoorUnlockIs(97));
  });
}

// Room 0x30c's first visit: the partner brought in is held at her place in the first pose, the partner
// pointer empty; area 2's scene frees her (the pointer back to her, the stage's second state, chapter
// 14's end). Entered again with her, the object scene at area 6 plays its motion out in the loop, area
// 130 is on and flag 3 set; entered once more, the object stands at once and area 130 is on.
TEST_F(R30aGame, Room30cFreesItsPartnerAndPlaysItsObjectSceneOnce) {
  TwoRuns([] {
    room_test::Trace().clear();
    Enter(0x30c, 0x30b, 0, -40000.0f, -40000.0f);
    ASSERT_TRUE(InRoomNumber(0x30c));
    ASSERT_TRUE(RunUntil([] { return TracedPrefix("PartnerCommand 5"); }, 10)) << "the partner held";
    EXPECT_EQ(g_PartnerUnit, nullptr) << "she follows no more";
    PlayerTo(0.0f, 20000.0f);
    ASSERT_TRUE(FramesUntilTraced(std::string("EvtPlay ") + kFreeingScene, 60));
    Away();
    ASSERT_TRUE(RunUntil([] { return TracedPrefix("PartnerCommand 4"); }, 600)) << "the freeing";
    ASSERT_NE(g_PartnerUnit, nullptr) << "the partner pointer back to her";
    EXPECT_NE(g_SystemWork->game.status4 & STATUS4_PARTNER_SPAWN, 0u);
    EXPECT_NE(Flags(0x30c) & Flag(0), 0u);
    EXPECT_TRUE(Traced("SceChapterEnd"));
    Enter(0x30a, 0x30c, 0, -40000.0f, -40000.0f);  // past chapter 14's end, back in with her
    Enter(0x30c, 0x30a, 0, -40000.0f, -40000.0f);
    ASSERT_TRUE(InRoomNumber(0x30c));
    EXPECT_NE(g_PartnerUnit, nullptr) << "she goes along";
    EXPECT_EQ(AreaIsEnabled(130), 0);
    PlayerTo(20000.0f, 0.0f);
    ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock != 0; }, 10));
    Away();
    ASSERT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300)) << "the object's motion ends";
    EXPECT_EQ(AreaIsEnabled(130), 1);
    EXPECT_NE(Flags(0x30c) & Flag(3), 0u);
    Enter(0x30a, 0x30c, 0, -40000.0f, -40000.0f);
    Enter(0x30c, 0x30a, 0, -40000.0f, -40000.0f);
    EXPECT_EQ(AreaIsEnabled(130), 1);
  });
}

}  // namespace

}  // namespace room_st3_stage3_rooms_30a_game_test
