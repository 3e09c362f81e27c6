// Room 0x106 on recording fakes: the nine characters made from the records it builds, none of the
// carried prop's without debris model 32, the music areas acting only on a change, and the closed
// chapter's set-up (progress flag 10): no machine, chapter event nor music areas.
#include <gtest/gtest.h>

#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r106_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x106;

class R106 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    Build({ScriptArea(4, false), ScriptArea(5, false), PresenceArea(14)});
    GameProgressFlagClear(10);
    PlayerAway();
  }
  void TearDown() override {
    for (uint32_t n : {10u, 20u, 21u}) GameProgressFlagClear(n);
    St2Test::TearDown();
  }
  void Start(uint32_t flags) {
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::R106File(), R106Init);
  }
};

TEST_F(R106, WithoutDebrisModel32TheCarriedPropAndItsKeepersAreSkipped) {
  Start(0);
  EXPECT_TRUE(Traced("RoomFault no debris model 32"));
  EXPECT_EQ(Count("EmSpawnFromEntry 0x12"), 0);
  EXPECT_FALSE(Traced("Start PropWatchTask"));
  EXPECT_FALSE(Traced("EmCarriedPropCreate"));
  EXPECT_EQ(Count("EmSpawnFromEntry 0x29"), 3);  // the guards all the same
  EXPECT_EQ(Count("EmSpawnFromEntry 0x2e"), 3);
  EXPECT_NE(GameProgressFlagTest(20), 0);
  EXPECT_EQ(RoomGetState(kRoom)->flags, 0u);
}

TEST_F(R106, TheMusicAreasActOnlyOnAChange) {
  Start(Flag(2));
  for (int visit = 0; visit < 2; ++visit) {
    PlayerTo(At(4));
    RoomFrames(R106Frame, 3);
    PlayerAway();
    RoomFrames(R106Frame, 3);
  }
  EXPECT_EQ(Count("BgmRoomPlay"), 1);
  for (int visit = 0; visit < 2; ++visit) {
    PlayerTo(At(5));
    RoomFrames(R106Frame, 3);
    PlayerAway();
    RoomFrames(R106Frame, 3);
  }
  EXPECT_EQ(Count("BgmRoomStop"), 1);
}

TEST_F(R106, TheClosedChapterArmsNoMachineChapterEventNorMusic) {
  GameProgressFlagSet(10);
  Start(Flag(2));
  EXPECT_EQ(AreaIsEnabled(14), 0);
  EXPECT_FALSE(Traced("Start MachineTask"));
  EXPECT_EQ(Count("ReadModuleGet"), 0);
  PlayerTo(At(4));
  RoomFrames(R106Frame, 3);
  EXPECT_EQ(Count("BgmRoomPlay"), 0);
}

}  // namespace

}  // namespace room_st1_r106_test
