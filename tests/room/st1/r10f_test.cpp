// Room 0x10f on recording fakes: the cars' loop frames at each boarding, the ten cars at their set-up,
// the boarding refused (message 118 alone) while the partner is away, the partner's three sounds only
// with costume 2, and a ride without its cars' and paired object's blocks that still ends.
#include <gtest/gtest.h>

#include <vector>

#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/world/motion/mot_work.h"
#include "room/room_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r10f_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x10f;

class R10f : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ObjPoolInit(24);
    Areas();
    PlayerAway();
  }
  void TearDown() override {
    g_SystemWork->game.costume = 0;
    St2Test::TearDown();
  }
  void Areas() { Build({ScriptArea(7), ScriptArea(8), ScriptArea(9), ScriptArea(2), ScriptArea(22)}); }
  void Start(uint32_t flags, const scenario_test::Bytes& file = room_test::R10fFile()) {
    Trace().clear();
    St2Test::Start(kRoom, flags, file, R10fInit);
  }
  // Frames in which the fixture's player, who steps no motion, ends each motion it is given on its
  // 40th frame, until a line is traced.
  void FramesUntilPlayed(const std::string& line, int frames = 400) {
    for (int i = 0; i < frames && !Traced(line); ++i) {
      RoomFrames(R10fFrame, 1);
      if (++played_ >= 60) g_PlayerUnit->motion.status |= MOT_STATUS_AT_END, played_ = 0;
    }
  }
  // The ride from area 7 until it has boarded.
  void Ride() {
    played_ = 0;
    PlayerTo(At(7));
    FramesUntilPlayed("ObjCabinBoard");
  }
  int played_ = 0;
};

TEST_F(R10f, TheCarsRestartAtTheirLoopFramesForEachBoarding) {
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(R10fCarFrame(i, false, 0), 450 * i);
    EXPECT_EQ(R10fCarFrame(i, true, 0), (450 * i + 150) % 4500);
    EXPECT_EQ(R10fCarFrame(i, true, 1), (450 * i + 400) % 4500);
  }
  EXPECT_EQ(R10fCarFrame(9, true, 1), 4450);
  EXPECT_EQ(R10fCarFrame(9, true, 0) , 4200);
  EXPECT_EQ(R10fFirstSpawnCar(0), 7);
  EXPECT_EQ(R10fFirstSpawnCar(2), 9);
  EXPECT_EQ(R10fFirstSpawnCar(3), 0);
}

TEST_F(R10f, TheSetUpMakesTenCarsOnTheLoopAndTheFirstRideSeatsItsGroups) {
  Start(0);
  EXPECT_EQ(Calls("ObjCreateHangingCabin"), 10);
  EXPECT_EQ(Calls("ObjCabinPlayMotion"), 0) << "the set-up starts the loops without a trace";
  EXPECT_FALSE(Faulted());
  Ride();
  ASSERT_TRUE(Traced("ObjCabinBoard"));
  EXPECT_TRUE(Traced("Start CarSpawns"));
  EXPECT_EQ(Calls("ObjCabinPlayMotion"), 10);
  // The first group waits for car 7 to pass frame 2000 (it starts at 3150).
  RoomFrames(R10fFrame, 3);
  EXPECT_TRUE(Traced("Seat group on car 7"));
}

TEST_F(R10f, WithThePartnerAwayTheBoardingShowsMessage118Alone) {
  Partner(Vec4{-90000.0f, 0.0f, 90000.0f, 1.0f});
  Start(0);
  PlayerTo(At(7));
  RoomFrames(R10fFrame, 5);
  EXPECT_EQ(Calls("MesOpen"), 1);
  EXPECT_FALSE(Traced("ObjCabinBoard"));
  EXPECT_FALSE(Traced("ObjCreateModel"));
  EXPECT_EQ(g_EvtTasks.eventLock, 0);
}

TEST_F(R10f, ThePartnersThreeSoundsPlayOnlyWithCostume2) {
  for (uint8_t costume : {0, 2}) {
    SCOPED_TRACE(costume);
    g_SystemWork->game.costume = costume;
    Partner(At(7));
    Areas();
    Start(0);
    Ride();
    RoomFrames(R10fFrame, 2);
    EXPECT_EQ(Calls("SndSeRequest 8 67"), costume == 2 ? 3 : 0);
  }
}

TEST_F(R10f, WithoutItsBlocksTheRideSkipsTheCarsAndThePairedObjectAndStillEnds) {
  Start(0, room_test::R10fFile({31, 32}));
  EXPECT_TRUE(Traced("RoomFault car blocks 31 and 32"));
  PlayerTo(At(7));
  FramesUntilPlayed("PartnerCommand 1", 100);  // the boarding ends without a car to board
  EXPECT_TRUE(Traced("RoomFault no paired model object"));
  EXPECT_FALSE(Traced("ObjCabinBoard"));
  EXPECT_EQ(g_EvtTasks.eventLock, 0);
  PlayerTo(At(9));
  FramesUntilPlayed("RoomFlagSet 0");
  EXPECT_TRUE(Traced("RoomFlagSet 0"));
  EXPECT_TRUE(Traced("GameSnapshotSave"));
  EXPECT_EQ(g_EvtTasks.eventLock, 0);
}

}  // namespace

}  // namespace room_st1_r10f_test
