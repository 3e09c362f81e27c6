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

namespace {

using room_test::AreaAt;
using room_test::Flag;
using room_test::kFloor;
using room_test::ListRow;
using scenario_test::Bytes;

// Room 0x224's file: the lever's area 4 at (0, 20000), the ambush's 9 at (20000, 0), the device's 3 and
// the locked message's 0 far off, the gates' and shutters' presence areas farther, its set objects and
// blocks.
Bytes R224GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 4, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 9, 20000.0f, 0.0f)};
  for (uint8_t id : {0, 3}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  for (uint8_t id : {5, 6, 7, 8, 10})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {18, 19, 20, 22, 63}, 41, room_test::R224Blocks());
}

// Room 0x225's file: the crank's area 4 at (0, 20000), the lift's 1 at (20000, 0), the others far off.
Bytes R225GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 4, 0.0f, 20000.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 1, 20000.0f, 0.0f)};
  for (uint8_t id : {0, 12, 16}) areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  for (uint8_t id : {5, 6, 8, 9, 10, 11, 13, 17})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, -60000.0f, 5000.0f * id - 60000.0f, 500.0f));
  return room_test::GameRoomFile(areas, {}, {21, 22, 37, 39, 40, 46}, 54, room_test::R225Blocks());
}

// The placement lists: room 0x224's two ambushers, made only by the ambush.
Bytes AmbushList() {
  return room_test::PlacementList(0x224, {{200, 40000.0f, -40000.0f, false}, {201, 42000.0f, -40000.0f, false}});
}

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
      tree_->File(list, scenario_test::Text(AmbushList()));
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
