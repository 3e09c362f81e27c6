// Room 0x220, the elevator car: the arrival ride only from rooms 0x221 and 0x22b without system flags
// 0x80100, the doors' steps (door B from frame 25 of 60, both at their open places), the departure's
// climb with the player, its fade and area 0's handler, and a car missing from the room data.
#include <gtest/gtest.h>

#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "room/st2/r22x_l_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r220_test {

namespace {

using room_test::St2Test;

constexpr uint16_t kRoom = 0x220;
constexpr float kCarY = 100.0f;

class R220 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    Build({ScriptArea(3), PresenceArea(0)}, {});
    PlayerAway();
  }
  void TearDown() override {
    g_SystemWork->sysFlags = 0;
    g_SystemWork->game.previousRoom = 0;
    St2Test::TearDown();
  }
  void Start(uint16_t from, uint32_t sysFlags = 0, bool withCar = true) {
    g_SystemWork->game.currentRoom = kRoom;
    g_SystemWork->game.previousRoom = from;
    g_SystemWork->sysFlags = sysFlags | 0x400u;
    std::vector<scene_test::SetRecord> objects;
    scene_test::SetRecord car, doorA, doorB;
    car.index = 5, car.y = kCarY;
    doorA.index = 7, doorA.x = 0.0f, doorA.z = 9000.0f;
    doorB.index = 6, doorB.x = -100.0f, doorB.z = 9100.0f;
    if (withCar) objects.push_back(car);
    objects.push_back(doorA);
    objects.push_back(doorB);
    SetObjects(objects);
    St2Test::Start(kRoom, 0, room_test::R220File(), R220Init);
  }
  void Frames(int n) { RoomFrames(R220Frame, n); }
  static Vec4 Obj(int n) { return SetObjGet(n)->position; }
  // Door A's 60-frame move is stepped 60 times, so it ends within its shake of the open place; door
  // B's 30 frames are over within its 35 steps and it stands there exactly.
  static void ExpectOpen() {
    EXPECT_NEAR(Obj(7).x, -195.0f, kShake);
    EXPECT_NEAR(Obj(7).z, 8986.0f, kShake);
    EXPECT_FLOAT_EQ(Obj(6).x, -240.0f);
    EXPECT_FLOAT_EQ(Obj(6).z, 9029.0f);
  }
  static constexpr float kShake = 25.0f;
};

// Only an entry from 0x221 or 0x22b without either system flag of 0x80100 rides in; every other entry
// shows the doors open at once and the car at rest. Flag 21 is cleared at every set-up.
struct ArrivalCase {
  uint16_t from;
  uint32_t sysFlags;
  bool ride;
};
class R220Arrival : public R220, public testing::WithParamInterface<ArrivalCase> {};
TEST_P(R220Arrival, TheArrivalRidesOnlyFromBelowOrTheLanding) {
  const ArrivalCase& c = GetParam();
  Start(c.from, c.sysFlags);
  EXPECT_EQ(g_SystemWork->sysFlags & 0x400u, 0u);
  Frames(1);
  EXPECT_EQ(Traced("SndSeRequest 6 0"), c.ride);
  if (!c.ride) {
    ExpectOpen();
    EXPECT_FLOAT_EQ(Obj(5).y, kCarY);
    EXPECT_EQ(SceEventLockDepth(), 0);
    return;
  }
  EXPECT_GT(Obj(5).y, kCarY + 2900.0f) << "the car comes down from 3000 above";
  EXPECT_FLOAT_EQ(Obj(7).x, 0.0f) << "the doors shut while it rides";
  Frames(92);
  EXPECT_NEAR(Obj(5).y, kCarY, kShake) << "stepped 90 times: within its shake of the rest";
  ASSERT_TRUE(Traced("SndSeRequest 6 1"));
  Frames(62);
  ExpectOpen();
  EXPECT_EQ(SceEventLockDepth(), 0);
}
INSTANTIATE_TEST_SUITE_P(
    FromAndFlags, R220Arrival,
    testing::Values(ArrivalCase{0x221, 0, true}, ArrivalCase{0x22b, 0, true}, ArrivalCase{0x221, 0x100u, false},
                    ArrivalCase{0x22b, 0x80000u, false}, ArrivalCase{0x21d, 0, false}));

// The opening after the arrival: door A moves from its first frame, door B only from the 25th; B's own
// 30 frames are done within the 60 and both end at the table's places.
TEST_F(R220, DoorBStepsFromFrame25OfTheSixty) {
  Start(0x221);
  ASSERT_TRUE(FramesUntil(R220Frame, "SndSeRequest 6 1", 100));
  ASSERT_TRUE(Traced("SndSeRequest 6 2"));
  // The sound's step ran the sixty's frame 0; frame k runs in the k-th frame after it.
  int firstA = -1, firstB = -1;
  const Vec4 a0 = Obj(7), b0 = Obj(6);
  for (int k = 1; k < 60; ++k) {
    Frames(1);
    if (firstA < 0 && Obj(7).x != a0.x) firstA = k;
    if (firstB < 0 && Obj(6).x != b0.x) firstB = k;
  }
  EXPECT_EQ(firstA, 1);
  EXPECT_EQ(firstB, 25);
  ExpectOpen();
}

// Area 3: the music stopped, camera 1, the doors shut, the car climbs 3000 with the player on it, the
// fade to black from frame 60 and area 0's handler; the lock is released at the end.
TEST_F(R220, TheDepartureClimbsWithThePlayerAndRunsTheExit) {
  Start(0x21d);
  PlayerTo(At(3));
  Frames(2);
  ASSERT_TRUE(Traced("BgmRoomStop"));
  EXPECT_TRUE(Traced("CamSetById 1"));
  EXPECT_EQ(SceEventLockDepth(), 1);
  ASSERT_TRUE(FramesUntil(R220Frame, "SndSeRequest 6 4", 80));
  EXPECT_NEAR(Obj(7).x, 0.0f, kShake) << "door A shut";
  const float playerStart = player_->position.y;
  Frames(92);
  EXPECT_NEAR(Obj(5).y, kCarY + 3000.0f, kShake);
  EXPECT_NEAR(player_->position.y - playerStart, 3000.0f, 3 * kShake) << "the player rides along (his own shake adds up)";
  EXPECT_EQ(scene_test::Recorded().fades, (std::vector<int>{1030}));
  EXPECT_TRUE(Traced("AreaTrigger"));
  EXPECT_EQ(SceEventLockDepth(), 0);
}

// Without the car the departure ends its task at once: no lock is left taken.
TEST_F(R220, WithoutTheCarTheDepartureEndsAtOnce) {
  Start(0x21d, 0, false);
  PlayerTo(At(3));
  Frames(5);
  EXPECT_TRUE(Traced("BgmRoomStop"));
  EXPECT_FALSE(Traced("CamSetById 1"));
  EXPECT_EQ(SceEventLockDepth(), 0);
}

}  // namespace

}  // namespace room_st2_r220_test
