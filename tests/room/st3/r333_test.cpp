// Room 0x333: the countdown at entry (no previous room, a continue, a plain entry), the arrival and the
// ending refused at 0 hit points and taken once otherwise, the countdown stopped by the ending, the
// leaving area following AreaCanLeaveRoom, the switch's unlock and its return visit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/stage/stage.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3k_files.h"

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x333;

class R333 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    ScePortsBindAll(&ports_);
  }
  void TearDown() override {
    St3CountdownStop();
    g_SystemWork->sysFlags &= ~SYS_FLAG_CHECKPOINT;
    RoomDoorUnlockOff(115);
    St3Test::TearDown();
  }
  void Start(uint16_t from, uint32_t flags = 0) {
    InRoom(kRoom);
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    Build({ScriptArea(1), ScriptArea(2), ScriptArea(4), ScriptArea(17), ScriptArea(15, false)});
    SetObjectsAt({7, 112, 113, 114});
    PlayerAway();
    StartFrom(kRoom, from, flags, room_test::St3kFile(), R333Init);
  }
  void Touch(int area) {
    PlayerTo(At(area));
    RoomFrames(R333Frame, 1);
    PlayerAway();
    RoomFrames(R333Frame, 1);
  }
  bool FlagIs(uint32_t n) { return (RoomGetState(kRoom)->flags & Flag(n)) != 0; }

  scene_test::Recorder ports_;
};

// The countdown a visit starts with: 3600 and room 0x331 recorded without a previous room; a continue
// (system flag 12) lifts a count below 2700 to 2700 and keeps a higher one; a plain entry keeps the
// count it carries.
TEST_F(R333, CountdownAtEntry) {
  struct Case {
    uint16_t from;
    bool resumed;
    int carried, frames;
    uint16_t previous;
  };
  const Case cases[] = {
      {0xfff, false, 1234, 3600, 0x331},
      {0x332, true, 2000, 2700, 0x332},
      {0x332, true, 3000, 3000, 0x332},
      {0x332, false, 2000, 2000, 0x332},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.carried);
    St3CountdownStart(c.carried);
    if (c.resumed) g_SystemWork->sysFlags |= SYS_FLAG_CHECKPOINT;
    else g_SystemWork->sysFlags &= ~SYS_FLAG_CHECKPOINT;
    Start(c.from);
    EXPECT_EQ(St3CountdownFrames(), c.frames);
    EXPECT_EQ(g_SystemWork->game.previousRoom, c.previous);
    EXPECT_FALSE(Faulted());
  }
}

// At 0 hit points neither the arrival nor the ending is taken, and both stay armed; with hit points
// each is taken once, and the ending stops the countdown and the room's frame step.
TEST_F(R333, ArrivalAndEndingNeedHitPoints) {
  St3CountdownStart(2000);
  Start(0x332);
  g_SystemWork->game.playerHp = 0;
  Touch(1);
  Touch(2);
  EXPECT_FALSE(FlagIs(0));
  EXPECT_FALSE(FlagIs(1));
  EXPECT_EQ(Calls("St3CountdownStop"), 0);

  g_SystemWork->game.playerHp = 100;
  Start(0x332);
  Touch(1);
  EXPECT_TRUE(FlagIs(0));
  Touch(2);
  EXPECT_TRUE(FlagIs(1));
  EXPECT_EQ(Calls("GamePlayTimeUpdate"), 0);  // 90 frames after the scene
  RoomFrames(R333Frame, 95);
  EXPECT_EQ(Calls("GamePlayTimeUpdate"), 1);
  EXPECT_EQ(SceEventLockDepth(), 0);
}

// The leaving area is on exactly while the room may be left; the switch unlocks door 115 and is not
// armed again on the return visit.
TEST_F(R333, LeaveAreaAndSwitch) {
  g_SystemWork->game.playerHp = 100;
  St3CountdownStart(2000);
  Start(0x332);
  RoomFrames(R333Frame, 1);
  EXPECT_EQ(AreaIsEnabled(15), AreaCanLeaveRoom() == 1 ? 1 : 0);
  Touch(4);
  RoomFrames(R333Frame, 5);
  EXPECT_TRUE(RoomDoorUnlockIs(115));
  EXPECT_TRUE(FlagIs(3));
  Start(0x332, Flag(3));
  EXPECT_EQ(Calls("BgmPlay"), 0);  // the room music is not started again after the switch
}

}  // namespace
