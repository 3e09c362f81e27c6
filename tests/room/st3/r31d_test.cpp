// Room 0x31d: the double door opened once on area 7 (both leaves swing 110 degrees apart over 30
// frames with sound 26, flag 0), and standing open at once on every later entry with the area off.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "prog/room/st3/st3_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3j_files.h"

namespace room_st3_r31d_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x31d;
constexpr uint32_t kOpened = Flag(0);
constexpr float kOpen = 110.0f * 0.017453292f;

class R31d : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
  }
  void Start(uint32_t flags, bool leaves = true) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    SceOneShotTableClear();
    Build({ScriptArea(7, false)}, {ItemArea(133)});
    PlayerAway();
    if (leaves) SetObjectsAt({53, 54});
    else SetObjectsAt({52});
    St3Test::Start(kRoom, flags, room_test::St3jPlainFile(), R31dInit);
  }
  static float Yaw(int n) { return SetObjGet(n)->rotation.y; }
};

// First use: the leaves swing to -110 and +110 degrees, sound 26 once, flag 0 set.
TEST_F(R31d, TheDoorOpensOnceOverThirtyFrames) {
  Start(0);
  EXPECT_NE(AreaIsEnabled(7), 0);
  EXPECT_FLOAT_EQ(Yaw(53), 0.0f);
  AreaTrigger(7);
  RoomFrames(R31dFrame, 200);
  EXPECT_NEAR(Yaw(53), -kOpen, 1e-4f);
  EXPECT_NEAR(Yaw(54), kOpen, 1e-4f);
  EXPECT_EQ(scene_test::Recorded().sounds, (std::vector<std::pair<int, int>>{{6, 26}}));
  EXPECT_NE(RoomGetState(kRoom)->flags & kOpened, 0u);
  EXPECT_EQ(SceEventLockDepth(), 0);
}

// Entered again: both leaves open before the first frame, no sound, area 7 off (no prompt); a touch of
// it turns nothing further.
TEST_F(R31d, ALaterEntryShowsTheDoorOpenAtOnce) {
  Start(kOpened);
  EXPECT_NEAR(Yaw(53), -kOpen, 1e-4f);
  EXPECT_NEAR(Yaw(54), kOpen, 1e-4f);
  EXPECT_EQ(AreaIsEnabled(7), 0);
  PlayerTo(At(7));
  RoomFrames(R31dFrame, 40);
  EXPECT_NEAR(Yaw(53), -kOpen, 1e-4f);
  EXPECT_TRUE(scene_test::Recorded().sounds.empty());
}

// Without its leaves the door steps do nothing, first use or later entry.
TEST_F(R31d, WithoutItsLeavesTheDoorDoesNothing) {
  for (uint32_t flags : {0u, kOpened}) {
    SCOPED_TRACE(flags);
    Start(flags, false);
    AreaTrigger(7);
    RoomFrames(R31dFrame, 40);
    EXPECT_FLOAT_EQ(Yaw(52), 0.0f);
    EXPECT_EQ(SceEventLockDepth(), 0);
  }
}

}  // namespace

}  // namespace room_st3_r31d_test
