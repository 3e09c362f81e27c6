// Rooms 0x226 and 0x22a in the real game loop, on room files the suite writes, entered through the real
// room change: r226's lift arriving from room 0x225 and leaving for it onto the other room's place; its
// skipped intro and gates, the first ride pumped and ducked on the pad into the crash; the second ride
// after door 10 opens, ducked and won by the struggle; r22a's device, its lift down and its closing
// scene ending chapter 13. Each case keeps a golden table and prints no fault line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/st2/r226_work.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/unit_refs.h"
#include "room/golden_trace.h"
#include "room/st2/r22x_n_files.h"
#include "room/st2/r22x_o_files.h"
#include "room/st2/st2_fixture.h"
#include "room/st2/st2_game.h"
#include "room/st2/stage2_rooms_226_game_files.h"

namespace room_st2_stage2_rooms_226_game_test {

namespace {

using room_test::AreaAt;
using room_test::Flag;
using room_test::kFloor;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::stage2_226::kEtcDoor;
using room_test::stage2_226::R226GameFile;
using room_test::stage2_226::R22aGameFile;
using room_test::stage2_226::R226List5;

class R226Game : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                  {"st2/r225", room_test::GameRoomFile({}, {}, {21, 22, 37, 39, 40, 46}, 54, room_test::R225Blocks())},
                  {"st2/r227", room_test::BlocksFile(4, {})},
                  {"st2/r229", room_test::BlocksFile(4, {})},
                  {"st2/r226", R226GameFile()},
                  {"st2/r22a", R22aGameFile()}});
    tree_->File("etc/embrek05.esl", scenario_test::Text(R226List5()));
    tree_->File("event/evd/r22as00.evd",
                scenario_test::Text(scene_test::EventFile("event/evd/r22as00.evd", {scene_test::Cut(0, 20)})));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    for (uint32_t n : {2u, 3u, 4u, 5u, 7u, 10u, 11u, 30u, 32u, 33u, 34u}) FlagArrayClear(n);
    room_test::St2Game::TearDown();
  }
  static void PlayerAt(float x, float z) { g_PlayerUnit->position = Vec4{x, kFloor, z, 1.0f}; }
  static void Away() { PlayerAt(0.0f, 60000.0f); }
  static bool Unlocked() { return g_EvtTasks.eventLock == 0; }
  // The pad: buttons pressed for a frame, then `gap` frames of nothing, n times.
  void Presses(uint16_t buttons, int n, int gap) {
    for (int i = 0; i < n; ++i) pad_.Add(1, buttons), pad_.Add(static_cast<uint32_t>(gap), 0);
  }
  void PadGo() { DwrPadScriptInstall(&pad_); }
  void Skip() { EvtSkip(); }
  DwrPadScript pad_;
  room_test::GoldenTrace golden_;
};

// From room 0x225 the lift arrives with the player on it; area 0 takes him down to room 0x225, onto
// that room's place.
TEST_F(R226Game, Room226TheLiftArrivesAndLeavesForRoom225) {
  StartNewGame();
  testing::internal::CaptureStderr();
  Enter(0x226, 0x225, 0, 0.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x226));
  golden_.Start();  // from the room on: the entry takes longer after some cases than after others
  ASSERT_TRUE(RunUntil([] { return (g_SceRideWord & SCE_RIDE_RUNNING) != 0; }, 5));
  ASSERT_TRUE(RunUntil([] { return (g_SceRideWord & SCE_RIDE_RUNNING) == 0; }, 600));
  EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, -3300.0f);
  EXPECT_FLOAT_EQ(g_PlayerUnit->position.z, 22200.0f);
  ASSERT_TRUE(RunUntil(Unlocked, 30));
  PlayerAt(20000.0f, 20000.0f);
  ASSERT_TRUE(RunUntil([] { return g_SystemWork->game.currentRoom == 0x225 && InRoom(); }, 900));
  EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, 80130.0f);
  EXPECT_FLOAT_EQ(g_PlayerUnit->position.z, -22530.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x226"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

// The intro and both gates skipped end as played; area 5 starts the first ride: pumped on the pad, the
// four obstacles ducked at once with both shoulders, which leads into the crash.
TEST_F(R226Game, Room226TheFightTheGatesAndTheFirstRideEndInTheCrash) {
  StartNewGame();
  testing::internal::CaptureStderr();
  Enter(0x226, 0x227, 0, 0.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x226));
  golden_.Start();  // from the room on: the entry takes longer after some cases than after others
  // The obstacles ahead on the cart's way (toward -x).
  for (int n : {8, 10, 13, 14}) SetObjGet(n)->position.x = -20000.0f;
  PlayerAt(40000.0f, 0.0f);
  ASSERT_TRUE(FramesUntilTraced("CamSetById 9", 30));
  RunUntil([] { return false; }, 5);
  Skip();
  ASSERT_TRUE(RunUntil(Unlocked, 120));
  EXPECT_NE(Flags(0x226) & Flag(9), 0u);
  EXPECT_FLOAT_EQ(SetObjGet(60)->rotation.z, 0.0f);
  for (auto [x, gate] : {std::pair{20000.0f, 59}, std::pair{-20000.0f, 60}}) {
    Away();
    RunUntil([] { return false; }, 2);
    PlayerAt(x, -20000.0f);
    ASSERT_TRUE(RunUntil([gate] { return (Flags(0x226) & Flag(gate - 52)) != 0; }, 60)) << gate;
    RunUntil([] { return false; }, 5);
    Skip();
    ASSERT_TRUE(RunUntil(Unlocked, 120)) << gate;
  }
  EXPECT_FLOAT_EQ(SetObjGet(59)->rotation.z, 1.5707964f);
  EXPECT_FLOAT_EQ(SetObjGet(60)->rotation.z, -1.5707964f);
  PlayerAt(-20000.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("PlSetExtRoutine ride 1", 200));
  // The player pumps, then is carried past the obstacles.
  Presses(DWR_PAD_BUTTON_SQUARE, 6, 5);
  PadGo();
  ASSERT_TRUE(RunUntil([&] { return DwrPadScriptFrame() >= pad_.Frames(); }, 100));
  EXPECT_FALSE(TracedPrefix("Obstacle"));
  g_PlayerUnit->position.x = -30000.0f;
  pad_.Clear();
  Presses(DWR_PAD_BUTTON_L1 | DWR_PAD_BUTTON_R1, 10, 3);
  PadGo();
  ASSERT_TRUE(FramesUntilTraced("CartCrash", 600));
  EXPECT_TRUE(TracedPrefix("Pump gap 0 power"));
  EXPECT_TRUE(Traced("Duck"));
  EXPECT_FALSE(FlagArrayTest(32)) << "no obstacle hit";
  EXPECT_NE(Flags(0x226) & Flag(3), 0u);
  EXPECT_NE(Flags(0x226) & Flag(17), 0u) << "the checkpoint before the ride";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x226"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

// Door 10 seen open starts the second ride with its movie; the window ducked, 11 presses in the
// struggle win it: room flag 13, the player's own routine back.
TEST_F(R226Game, Room226TheSecondRideIsWonByTheStruggle) {
  StartNewGame();
  RoomGetState(0x226)->flags = Flag(2) | Flag(3) | Flag(7) | Flag(8) | Flag(9) | Flag(10) | Flag(17);
  testing::internal::CaptureStderr();
  Enter(0x226, 0x227, 0, 0.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x226));
  golden_.Start();  // from the room on: the entry takes longer after some cases than after others
  PlayerAt(-40000.0f, 0.0f);
  RunUntil([] { return false; }, 3);
  EnemyBase* door = nullptr;
  ASSERT_TRUE(EtcGetDoor(10, &door));
  static_cast<EmDoor*>(door)->doorBits |= DOOR_OPEN;
  ASSERT_TRUE(FramesUntilTraced("PlSetExtRoutine ride 2", 60));
  EXPECT_TRUE(TracedPrefix("MovieStart"));
  RunUntil([] { return false; }, 20);
  FlagArraySet(30);
  Presses(DWR_PAD_BUTTON_L1 | DWR_PAD_BUTTON_R1, 3, 3);
  PadGo();
  ASSERT_TRUE(FramesUntilTraced("Duck", 40));
  FlagArrayClear(30);
  DwrPadScriptInstall(nullptr);
  pad_.Clear();
  pad_.Add(64, 0);  // the jump's 60 frames
  Presses(DWR_PAD_BUTTON_SQUARE, 12, 3);
  PadGo();
  ASSERT_TRUE(FramesUntilTraced("PlClearExtRoutine", 400));
  EXPECT_NE(Flags(0x226) & Flag(13), 0u);
  EXPECT_GT(g_SystemWork->game.playerHp, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x226"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

// r22a: the device down, the lift down to its low end, then the closing scene ends chapter 13.
TEST_F(R226Game, Room22aTheDeviceTheLiftAndTheChapterEnd) {
  StartNewGame();
  testing::internal::CaptureStderr();
  Enter(0x22a, 0x229, 0, 0.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x22a));
  golden_.Start();  // from the room on: the entry takes longer after some cases than after others
  PlayerAt(20000.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("SetObjCreate", 30));
  ASSERT_TRUE(RunUntil(Unlocked, 200));
  EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, 6650.0f);
  PlayerAt(20000.0f, -20000.0f);
  ASSERT_TRUE(FramesUntilTraced("LiftStage 2 at -8500", 400));
  EXPECT_FLOAT_EQ(SetObjGet(79)->position.y, -8500.0f);
  ASSERT_TRUE(RunUntil(Unlocked, 60));
  PlayerAt(40000.0f, 0.0f);
  ASSERT_TRUE(FramesUntilTraced("SceChapterEnd 13 1", 300));
  EXPECT_EQ(CountPrefix("SceChapterEnd"), 1);
  EXPECT_NE(Flags(0x22a) & Flag(0), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x22a"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st2_stage2_rooms_226_game_test
