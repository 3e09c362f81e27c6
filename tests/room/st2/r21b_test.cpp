// Room 0x21b without the game loop's objects: no ride (its blocks absent) reads as frame 0 and never
// halted, so the waves wait and nothing breaks; each absent block or mesh entry is one line naming the
// file; door 175 slides from area 4; an entry after the item of area 128 keeps both doors gone.
#include <gtest/gtest.h>

#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r21b_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x21b;

class R21b : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {2, 3, 4}) aev.push_back(ScriptArea(id));
    for (uint8_t id : {5, 6}) aev.push_back(PresenceArea(id));
    Build(aev, {ItemArea(128)});
    PlayerAway();
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    g_SystemWork->game.currentRoom = kRoom;
    g_SystemWork->game.enemySetList = 5;
    for (int n = 0; n <= 64; ++n) SetEntry(n);
    std::vector<scene_test::SetRecord> records;
    for (uint8_t n : {175, 185, 200, 201}) {
      scene_test::SetRecord r;
      r.index = n, r.x = n == 175 ? -203000.0f : 1000.0f * n, r.z = 30000.0f;
      records.push_back(r);
    }
    SetObjects(records);
    St2Test::Start(kRoom, flags, room_test::R21bFile(absent), R21bInit);
  }
};

TEST_F(R21b, WithoutARideTheWavesWaitAtFrame0AndNothingHalts) {
  testing::internal::CaptureStderr();
  Start(0, {27});
  RoomFrames(R21bFrame, 200);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("st2/r21b.dat: no block 27"), std::string::npos) << err;
  EXPECT_EQ(Calls("RoomFault st2/r21b.dat: no block 27"), 1);
  EXPECT_EQ(Calls("Wake"), 0) << "frame 0 wakes no row of lists 0 and 1";
  EXPECT_EQ(Calls("Halt action"), 0);
  EXPECT_FALSE(Traced("BgmRoomPlay")) << "the music waits for frame 80";
  EXPECT_NE(EmFindBySetNo(0), nullptr) << "the rows are placed, only not woken";
  EXPECT_NE(GameProgressFlagTest(91), 0);
}

// Each absent block or mesh entry is one line naming the file and the entry; the rest of the room is
// set up.
TEST_F(R21b, AbsentBlocksAreOneLineEach) {
  struct Case {
    std::vector<int> absent;
    std::string line;
  };
  const Case cases[] = {{{28}, "RoomFault st2/r21b.dat: no block 28"},
                        {{33}, "RoomFault st2/r21b.dat: no block 33"},
                        {{1}, "RoomFault st2/r21b.dat: collision block 1 entry 7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    testing::internal::CaptureStderr();
    room_test::Trace().clear();
    GameProgressFlagClear(91);
    EvtTaskKillAll();
    ObjPoolClear();
    ObjPoolInit(16);
    Start(0, c.absent);
    RoomFrames(R21bFrame, 3);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(Calls(c.line), 1);
    EXPECT_EQ(Calls("RoomFault st2/"), 1);
    EXPECT_TRUE(Traced("ProgressFlagSet 91"));
  }
}

TEST_F(R21b, Area4SlidesDoor175By60AFrame) {
  Start(0);
  PlayerTo(At(4));
  ASSERT_TRUE(FramesUntil(R21bFrame, "SndSeRequest 6 6", 5));
  const float x0 = SetObjGet(175)->position.x;
  RoomFrames(R21bFrame, 1);
  EXPECT_FLOAT_EQ(x0 - SetObjGet(175)->position.x, 60.0f);
  RoomFrames(R21bFrame, 20);
  EXPECT_FLOAT_EQ(SetObjGet(175)->position.x, -203800.0f);
  EXPECT_EQ(AreaIsEnabled(3), 0);
  EXPECT_EQ(AreaIsEnabled(4), 0);
}

TEST_F(R21b, AfterTheItemBothDoorsStayGoneAndNoWaveStarts) {
  Start(Flag(0));
  RoomFrames(R21bFrame, 5);
  EXPECT_EQ(AreaIsEnabled(2), 0);
  EXPECT_EQ(AreaIsEnabled(3), 0);
  EXPECT_EQ(EmFindBySetNo(0), nullptr);
  EXPECT_EQ(Calls("RoomTaskStart"), 0);
  EXPECT_TRUE(Traced("ObjRideCarsCreate")) << "the ride is still made";
}

}  // namespace

}  // namespace room_st2_r21b_test
