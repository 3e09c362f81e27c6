// Stage 2's rooms 0x224 and 0x225 in the real game loop, on room files and placement lists the suite
// writes, each entered through the real room change. Room 0x224: the lever pulled on the pad drops the
// counterweight and runs a gate cycle to its close; the ambush locks the room and, its two entries
// placed as common-family characters (no giant of type 0x2B among them), the shutters rise 270 frames
// after it and the exit lock opens; a later entry arms no ambush. Room 0x225: the crank turned on the
// pad opens the sliding block and the first ride up ends chapter 12; an entry from room 0x226 brings
// the lift down. Each case keeps a golden table; no fault line is printed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/golden_trace.h"
#include "room/st2/r22x_m_game_files.h"
#include "room/st2/r22x_n_files.h"
#include "room/st2/st2_fixture.h"
#include "room/st2/st2_game.h"
#include "room/st2/stage2_rooms_224_game_files.h"

namespace room_st2_stage2_rooms_224_game_test {

namespace {

using room_test::AreaAt;
using room_test::Flag;
using room_test::kFloor;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::stage2_224::R224GameFile;
using room_test::stage2_224::R225GameFile;
using room_test::stage2_224::R224AmbushList;

class R224Game : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st1/r120", scenario_test::TagFile({{"CNS", Bytes(64, 0)}})},
                  {"st2/r223", room_test::R223GameFile()},
                  {"st2/r224", R224GameFile()},
                  {"st2/r225", R225GameFile()},
                  {"st2/r226", room_test::BlocksFile(4, {})}});
    for (const char* list : {"etc/embrek00.esl", "etc/embrek01.esl", "etc/embrek02.esl", "etc/embrek03.esl", "etc/embrek04.esl"})
      tree_->File(list, scenario_test::Text(R224AmbushList()));
    WriteCoreFiles();  // r223's props on the way back
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    room_test::St2Game::TearDown();
  }
  // The action button every other frame for n frames after `wait` frames of none.
  static void Presses(DwrPadScript* pad, int wait, int n) {
    pad->Clear();
    pad->Add(static_cast<uint32_t>(wait), 0);
    for (int i = 0; i < n; ++i) pad->Add(1, DWR_PAD_BUTTON_SQUARE), pad->Add(1, 0);
    pad->Add(1, 0);
    DwrPadScriptInstall(pad);
  }
  static float Y(int n) { return SetObjGet(n) ? SetObjGet(n)->position.y : -1.0f; }
  static void Away() { PlayerTo(-60000.0f, 60000.0f); }
  room_test::GoldenTrace golden_;
};

TEST_F(R224Game, Room224sLeverRunsAGateCycleAndTheAmbushLocksThenReopensTheRoom) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x224, 0x223, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x224));
  EXPECT_TRUE(Traced("ObjMotionPropCreate"));
  DwrPadScript pad;
  Presses(&pad, 45, 3);
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("EffSpawn 1 64", 120)) << "the gates open";
  Away();
  EXPECT_NE(FlagArrayTest(1), 0u);
  EXPECT_FLOAT_EQ(Y(63), 1424.0f) << "the weight held down";
  ASSERT_TRUE(RunUntil([] { return FlagArrayTest(1) == 0; }, 1200)) << "the gates closed";
  ASSERT_TRUE(RunUntil([] { return Y(63) == 1763.0f; }, 200)) << "the weight back up";
  DwrPadScriptInstall(nullptr);

  PlayerTo(20000.0f, 0.0f);
  ASSERT_TRUE(FramesUntilTraced("ActorBindEnemy", 5));
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 1", 600)) << "no giant to fight";
  for (int i = 0; i < 150; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FLOAT_EQ(Y(22), 2767.0f) << "shut";
  EXPECT_FALSE(RoomDoorUnlockIs(75));
  ASSERT_TRUE(FramesUntilTraced("DoorUnlockSet 75", 600));
  EXPECT_GT(Y(22), 7838.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x224"), std::string::npos) << "no fault line";

  Enter(0x223, 0x224, 0, -60000.0f, 60000.0f);
  room_test::Trace().clear();
  Enter(0x224, 0x223, 0, -60000.0f, 60000.0f);
  PlayerTo(20000.0f, 0.0f);
  for (int i = 0; i < 30; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FALSE(Traced("ActorBindEnemy")) << "no second ambush";
  EXPECT_FLOAT_EQ(Y(22), 7838.0f);
  golden_.ExpectGolden(__FILE__);
}

TEST_F(R224Game, Room225sCrankOpensTheBlockAndTheFirstRideUpEndsChapter12) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  Enter(0x225, 0x224, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x225));
  EXPECT_TRUE(Traced("EmAnimPropCreate"));
  SetObjGet(39)->position.x = 0.0f;  // the block closed at the room's origin
  DwrPadScript pad;
  Presses(&pad, 5, 400);
  PlayerTo(0.0f, 20000.0f);
  ASSERT_TRUE(FramesUntilTraced("CamSetById 7", 900)) << "the block handed over";
  EXPECT_GT(CountPrefix("CrankSpeed 7 "), 0) << "the top speed reached";
  EXPECT_GT(CountPrefix("CrankPump"), 100);
  Away();
  ASSERT_TRUE(FramesUntilTraced("RoomFlagSet 0", 120));
  EXPECT_FLOAT_EQ(SetObjGet(39)->position.x, 1393.0f);
  DwrPadScriptInstall(nullptr);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(Frame(), 0);

  PlayerTo(20000.0f, 0.0f);
  ASSERT_TRUE(FramesUntilTraced("SceChapterEnd", 300));
  EXPECT_NE(Flags(0x225) & Flag(4), 0u);
  EXPECT_FALSE(Traced("SceJumpRoom"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x225"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

TEST_F(R224Game, Room225EnteredFromAboveBringsTheLiftDown) {
  StartNewGame();
  golden_.Start();
  testing::internal::CaptureStderr();
  RoomGetState(0x225)->flags = Flag(3) | Flag(4);  // the fly-over seen, the chapter ended
  Enter(0x225, 0x226, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(0x225));
  ASSERT_TRUE(FramesUntilTraced("SndSeRequest 6 15", 300)) << "the stop";
  for (int i = 0; i < 15; ++i) ASSERT_EQ(Frame(), 0);
  EXPECT_FLOAT_EQ(SetObjGet(21)->position.y, 0.0f);
  EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, 80130.0f);
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x225"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st2_stage2_rooms_224_game_test
