// Room 0x225: the crank's push by speed level up to 800 and the slide to 1393; a cancelled crank that
// leaves the block where it stopped; the lift's arrival of 2550 + 4000 with its deceleration; the first
// ride up ending chapter 12 and a later one changing room; the set-up by the room's flags; item 130 in
// the receptacle; bad data.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "prog/menu/item/item_inventory.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/camera/cam_controller.h"
#include "room/st2/r22x_n_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r225_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x225;

struct Ports : scene_test::Recorder {
  uint32_t status = PL_STATUS_EVENT;
  uint32_t PlGetStatus() override { return status; }
  uint32_t FadeSlotFlags(int) override { return 0; }  // the recorded fades never run
};

class R225 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ASSERT_TRUE(ItemInventoryInit());
    MathRandSeed(1);  // the lift's and platform's shakes draw alike whatever ran before
    savedSysFlags_ = g_SystemWork->sysFlags;  // later suites in the same run keep theirs
    g_SystemWork->sysFlags = 0;
    ScePortsBindAll(&ports_);
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    for (uint32_t n = 0; n < 4; ++n) FlagArrayClear(n);
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {0, 1, 4, 12, 16}) aev.push_back(ScriptArea(id, false));
    for (uint8_t id : {5, 6, 8, 9, 10, 11, 13, 17}) aev.push_back(PresenceArea(id));
    Build(aev);
    PlayerAway();
    SetObjectsAt({21, 22, 37, 39, 40, 46});
    SetObjGet(39)->position.x = 0.0f;
    SetObjGet(37)->position.y = 0.0f;
  }
  void TearDown() override {
    g_PadWork = PadWork{};
    g_SystemWork->sysFlags = savedSysFlags_;
    g_ItemInventory = ItemInventory{};
    St2Test::TearDown();
  }
  void Start(uint32_t flags, uint16_t from = 0x224, const std::vector<int>& absent = {}) {
    g_SystemWork->game.currentRoom = kRoom;
    g_SystemWork->game.previousRoom = from;
    St2Test::Start(kRoom, flags, room_test::R225File(absent), R225Init);
  }
  static void Touch(int area) {
    Place(g_PlayerUnit, At(area));
    RoomFrames(R225Frame, 1);
    Place(g_PlayerUnit, Vec4{-50000.0f, 0.0f, -50000.0f, 1.0f});
  }
  static float X39() { return SetObjGet(39)->position.x; }
  Ports ports_;
  uint32_t savedSysFlags_ = 0;
};

struct Pump {
  int counter, power, level;
  float x;
};
Pump Parse(const std::string& line) {
  Pump p{};
  std::sscanf(line.c_str(), "CrankPump counter %d power %d level %d x %f", &p.counter, &p.power, &p.level, &p.x);
  return p;
}

// A press every frame: the block moves (level + 1) x 1.2 a frame, the level power / 20; at 800 the
// crank hands over and the block slides by 22 a frame to 1393, 35 frames before room flag 0.
TEST_F(R225, TheCrankPushesByLevelThenTheBlockSlidesOpen) {
  Start(0);
  Touch(4);
  ASSERT_TRUE(Traced("CamSetById 5"));
  g_PadWork.TRG = ROOM_PAD_ACTION;
  for (int i = 0; i < 400 && X39() < 800.0f; ++i) RoomFrames(R225Frame, 1);
  const std::vector<std::string> lines = Lines("CrankPump");
  ASSERT_GT(lines.size(), 20u);
  float x = 0.0f;
  int before = 0;  // the level is taken before the frame's press
  for (const std::string& l : lines) {
    const Pump p = Parse(l);
    x += static_cast<float>(p.level + 1) * 1.2f;
    EXPECT_NEAR(p.x, x, 0.01f) << l;
    EXPECT_EQ(p.level, std::min(before / 20, 7)) << l;
    before = p.power;
  }
  ASSERT_FALSE(Lines("CrankSpeed 1 ").empty());
  ASSERT_TRUE(FramesUntil(R225Frame, "CamSetById 7", 5)) << "the hand-over";
  const float from = X39();
  RoomFrames(R225Frame, 3);
  EXPECT_FLOAT_EQ(X39(), from + 66.0f);
  ASSERT_TRUE(FramesUntil(R225Frame, "RoomFlagSet 0", 80));
  EXPECT_FLOAT_EQ(X39(), 1393.0f);
  EXPECT_EQ(AreaIsEnabled(5), 1);
  RoomFrames(R225Frame, 2);
  EXPECT_EQ(AreaIsEnabled(4), 0);
  EXPECT_EQ(FlagArrayTest(0), 0u);
  EXPECT_GE(Count("SndSeRequest 6 5"), 1);
}

// Cancelled (or the event state left), the crank leaves the block where it stopped, area 4 on again;
// without presses the power never rises and the block creeps at level 0.
TEST_F(R225, ACancelledCrankLeavesTheBlockAndCanBeTurnedAgain) {
  for (bool leaveEvent : {false, true}) {
    SCOPED_TRACE(leaveEvent);
    EvtTaskKillAll();
    RoomGetState(kRoom)->flags = 0;
    SetObjGet(39)->position.x = 0.0f;
    ports_.status = PL_STATUS_EVENT;
    Start(0);
    Touch(4);
    RoomFrames(R225Frame, 20);
    EXPECT_NEAR(X39(), 21 * 1.2f, 0.01f);
    if (leaveEvent)
      ports_.status = 0;
    else
      g_PadWork.TRG = PADW_CANCEL;
    RoomFrames(R225Frame, 1);
    g_PadWork.TRG = 0;
    const float stopped = X39();
    RoomFrames(R225Frame, 5);
    EXPECT_FLOAT_EQ(X39(), stopped);
    EXPECT_EQ(AreaIsEnabled(4), 1);
    EXPECT_EQ(FlagArrayTest(0), 0u);
    EXPECT_FALSE(Traced("RoomFlagSet 0"));
  }
}

// From room 0x226 the lift comes down 2550 + 4000: 100 a frame until within 2550, then 2 less each frame
// (not below 10), the stop sound, then ten frames of shake and the lift at rest. With the system flags
// 0x80000 or 0x100 there is no arrival.
TEST_F(R225, TheArrivalFromAboveComesDown6550AndSlowsWithin2550) {
  Start(0, 0x226);
  RoomFrames(R225Frame, 3);
  EXPECT_FLOAT_EQ(g_CamWorldShift.y, -100.0f) << "the camera comes down with the lift";
  ASSERT_TRUE(FramesUntil(R225Frame, "SndSeRequest 6 15", 200)) << testing::PrintToString(Trace());
  EXPECT_FLOAT_EQ(g_CamWorldShift.y, 0.0f) << "and stays once it stands";
  std::vector<float> steps, ys;
  for (const std::string& l : Lines("LiftStep")) {
    float h = 0.0f, y = 0.0f;
    std::sscanf(l.c_str(), "LiftStep %f y %f", &h, &y);
    steps.push_back(h), ys.push_back(y);
  }
  ASSERT_GT(steps.size(), 42u);
  EXPECT_FLOAT_EQ(ys[0], 6450.0f) << "from 6550";
  for (int i = 0; i < 41; ++i) EXPECT_FLOAT_EQ(steps[i], -100.0f) << i;
  EXPECT_FLOAT_EQ(steps[41], -98.0f);
  EXPECT_FLOAT_EQ(steps[42], -96.0f);
  EXPECT_LE(ys.back(), 0.0f);
  RoomFrames(R225Frame, 12);
  EXPECT_FLOAT_EQ(SetObjGet(21)->position.y, 0.0f);
  EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, 80130.0f);
  EXPECT_FLOAT_EQ(g_PlayerUnit->position.y, 1500.0f);

  for (uint32_t sys : {0x80000u, 0x100u}) {
    EvtTaskKillAll();
    Trace().clear();
    g_SystemWork->sysFlags = sys;
    Start(0, 0x226);
    RoomFrames(R225Frame, 5);
    EXPECT_FALSE(Traced("SndSeRequest 6 14")) << sys;
  }
}

// The first ride up ends chapter 12 (room flag 4) and never changes room; with flag 4 set the ride goes
// to room 0x226.
TEST_F(R225, TheFirstRideUpEndsTheChapterAndNeverChangesRoom) {
  Start(0);
  Touch(1);
  ASSERT_TRUE(FramesUntil(R225Frame, "SceChapterEnd", 200));
  EXPECT_TRUE(Traced("RoomFlagSet 4"));
  EXPECT_TRUE(Traced("CamSetById 8"));
  RoomFrames(R225Frame, 30);
  EXPECT_FALSE(Traced("SceJumpRoom"));
  EXPECT_GT(SetObjGet(21)->position.y, 2000.0f) << "it rose";
}
TEST_F(R225, ALaterRideUpChangesRoom) {
  Start(Flag(4));
  Touch(1);
  ASSERT_TRUE(FramesUntil(R225Frame, "SceJumpRoom", 200));
  EXPECT_FALSE(Traced("SceChapterEnd"));
  // The room change never runs here: its lock and its door's fade kind are released for later suites.
  SceEventUnlock(0);
  SceDoorExitSet(nullptr, 0, 0);
}

// The platform of set object 46: from room 0x21d it rises 3000 back to its place over 90 frames with
// the player on it (camera 10, sounds 7 and 8); leaving by area 0 it sinks 3000 (camera 6), fades from
// its 61st frame and then runs the area's own handler. The shadows are held only meanwhile.
TEST_F(R225, ThePlatformArrivesFromRoom21dAndLeavesByArea0) {
  Start(0, 0x21D);
  const float rest = SetObjGet(46)->position.y;
  RoomFrames(R225Frame, 2);
  EXPECT_TRUE(Traced("CamSetById 10"));
  EXPECT_NE(g_SystemWork->stopFlags & STOP_SHADOWS, 0u);
  EXPECT_NEAR(SetObjGet(46)->position.y, rest - 3000.0f, 200.0f) << "from the far end";
  ASSERT_TRUE(FramesUntil(R225Frame, "SndSeRequest 6 8", 100));
  EXPECT_NEAR(SetObjGet(46)->position.y, rest, 50.0f);
  RoomFrames(R225Frame, 16);
  EXPECT_EQ(g_SystemWork->stopFlags & STOP_SHADOWS, 0u);

  Trace().clear();
  Touch(0);
  ASSERT_TRUE(FramesUntil(R225Frame, "AreaTrigger", 120));
  EXPECT_TRUE(Traced("CamSetById 6"));
  EXPECT_NEAR(SetObjGet(46)->position.y, rest - 3000.0f, 50.0f);
  EXPECT_EQ(g_SystemWork->stopFlags & STOP_SHADOWS, 0u);
}

// The fly-over of area 16 plays once (room flag 3) with the room music, which only a skip stops.
TEST_F(R225, TheFlyoverPlaysWithTheMusicAndKeepsItUnskipped) {
  Start(0);
  Touch(16);
  ASSERT_TRUE(Traced("CamSetById 12"));
  EXPECT_TRUE(Traced("RoomFlagSet 3"));
  EXPECT_TRUE(Traced("BgmRoomPlay"));
  RoomFrames(R225Frame, 5);
  EXPECT_FALSE(Traced("BgmRoomStop"));
  EXPECT_EQ(FlagArrayTest(1), 0u);
}

// The set-up by the room's flags and the room it came from.
TEST_F(R225, TheSetUpRestoresTheRoomsStateFromItsFlags) {
  struct Case {
    uint32_t flags;
    uint16_t from;
    float blockX, platformY, gateX;
    int area5, area10, area13, area8, area11;
  };
  const Case cases[] = {
      {0, 0x224, 0.0f, 0.0f, 40000.0f, 0, 1, 1, 0, 1},
      {Flag(0) | Flag(1), 0x224, 1393.0f, 4579.0f, 40000.0f, 1, 0, 0, 0, 1},
      {0, 0x21B, 0.0f, 0.0f, 71275.0f, 0, 1, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EvtTaskKillAll();
    SetObjectsAt({21, 22, 37, 39, 40, 46});
    SetObjGet(39)->position.x = 0.0f;
    SetObjGet(37)->position.y = 0.0f;
    Start(c.flags, c.from);
    EXPECT_FLOAT_EQ(X39(), c.blockX);
    EXPECT_FLOAT_EQ(SetObjGet(37)->position.y, c.platformY);
    EXPECT_FLOAT_EQ(SetObjGet(40)->position.x, c.gateX);
    EXPECT_EQ(AreaIsEnabled(5), c.area5);
    EXPECT_EQ(AreaIsEnabled(10), c.area10);
    EXPECT_EQ(AreaIsEnabled(13), c.area13);
    EXPECT_EQ(AreaIsEnabled(8), c.area8);
    EXPECT_EQ(AreaIsEnabled(11), c.area11);
    EXPECT_NE(g_SystemWork->game.progressFlags[2] & 0x1000000u, 0u) << "visited";
  }
}

// Item 130 chosen at the receptacle: room flag 1, lock 71, platform 37 raised to 4579 easing toward 50 a
// frame, areas 12 and 13 off.
TEST_F(R225, Item130RaisesThePlatform) {
  Start(0);
  g_ItemInventory.used = 130;
  ASSERT_TRUE(FramesUntil(R225Frame, "RoomFlagSet 1", 3));
  EXPECT_TRUE(RoomDoorUnlockIs(71));
  ASSERT_TRUE(FramesUntil(R225Frame, "SndSeRequest 6 1", 60));
  EXPECT_FLOAT_EQ(SetObjGet(37)->position.y, 5.0f) << "the first step, (50 - 0) x 0.1";
  ASSERT_TRUE(FramesUntil(R225Frame, "SndSeRequest 6 2", 200));
  EXPECT_GE(SetObjGet(37)->position.y, 4579.0f);
  RoomFrames(R225Frame, 30);
  EXPECT_EQ(AreaIsEnabled(12), 0);
  EXPECT_EQ(AreaIsEnabled(13), 0);
}

// Without the key tables, the crank's motions or the prop's blocks: one fault line each, and the crank
// still pushes the block.
TEST_F(R225, MissingBlocksAreSaidAndTheCrankStillWorks) {
  Start(0, 0x224, {27, 28, 41, 49});
  EXPECT_EQ(Calls("RoomFault"), 4) << testing::PrintToString(Lines("RoomFault"));
  Touch(4);
  g_PadWork.TRG = ROOM_PAD_ACTION;
  RoomFrames(R225Frame, 40);
  EXPECT_GT(X39(), 40.0f);
}

}  // namespace

}  // namespace room_st2_r225_test
