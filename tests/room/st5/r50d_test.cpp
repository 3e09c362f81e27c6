// Room 0x50d: EtcModel door 17 held shut, its first message under camera 7 opening area 5, later ones
// chosen by global flag 64; the group of entries 15 and 20 to 23 bound at once from room 0x50e, else
// by area 20's wave, which stops at eight active common enemies and hands over to area 21, whose
// regroup lets the entries be made again; item 27 sets progress flags 199 and 200.
#include <gtest/gtest.h>

#include <vector>

#include "prog/menu/item/item_inventory.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "room/st5/st5late_files.h"
#include "room/st5/st5late_fixture.h"

namespace room_st5_r50d_test {

namespace {

using room_test::Flag;
using room_test::St5LateTest;

constexpr uint16_t kRoom = 0x50d;

class R50d : public St5LateTest {
 protected:
  void TearDown() override {
    GameProgressFlagClear(199);
    GameProgressFlagClear(200);
    St5LateTest::TearDown();
  }
  void Start(uint32_t flags, uint16_t from = 0x50c, const std::vector<int>& absent = {}) {
    ClearScene();
    EtcReset();
    DoorAt(17);
    Begin(kRoom, from, flags,
          {ScriptArea(2), PresenceArea(5), ScriptArea(7), ScriptArea(8), ScriptArea(11), ScriptArea(12),
           PresenceArea(13), ScriptArea(14), ScriptArea(20), ScriptArea(21), FlagArea(64)},
          room_test::R50dFile(absent), R50dInit, {15, 20, 21, 22, 23});
  }
  static std::vector<int> Group() { return CreatedOf({15, 20, 21, 22, 23}); }
};

TEST_F(R50d, TheHeldDoorsFirstMessageOpensArea5AndLaterOnesFollowFlag64) {
  Start(0);
  EXPECT_TRUE(Traced("EmDoorClose"));
  EXPECT_EQ(AreaIsEnabled(5), 0);
  AreaTrigger(2);  // the door's action
  RoomFrames(R50dFrame, 5);
  EXPECT_TRUE(Traced("CamSetById 7"));
  EXPECT_TRUE(RoomFlag(kRoom, 7));
  EXPECT_EQ(AreaIsEnabled(5), 1);
  EXPECT_EQ(SceEventLockDepth(), 0);
  PlayerTo(FlagAt(64));
  RoomFrames(R50dFrame, 2);
  AreaTrigger(2);
  RoomFrames(R50dFrame, 3);
  EXPECT_EQ(scene_test::Recorded().messages, (std::vector<int>{0, 1}));
  const std::vector<std::pair<int, int>> sounds{{6, 3}, {6, 3}};
  EXPECT_EQ(scene_test::Recorded().sounds, sounds);
  Start(Flag(7));
  EXPECT_EQ(AreaIsEnabled(5), 1) << "opened for good";
}

TEST_F(R50d, FromRoom50eTheGroupComesAtOnceElseByTheWave) {
  Start(0, 0x50e);
  RoomFrames(R50dFrame, 1);
  EXPECT_EQ(Group(), (std::vector<int>{15, 20, 21, 22, 23}));
  EXPECT_EQ(AreaIsEnabled(20), 0);
  Start(0, 0x50c);
  RoomFrames(R50dFrame, 1);
  EXPECT_TRUE(Group().empty());
  EXPECT_EQ(AreaIsEnabled(20), 1);
}

// The wave binds in order while fewer than eight are active (each bound one active from its first
// move); then area 21 is on, and its regroup clears the entries' created bits and turns area 20 on.
TEST_F(R50d, TheWaveStopsAtEightActiveAndTheAreasTakeTurns) {
  struct Case {
    int live;
    std::vector<int> bound;
  };
  for (const Case& c : {Case{0, {15, 20, 21, 22, 23}}, Case{3, {15, 20, 21, 22, 23}}, Case{4, {15, 20, 21, 22}},
                        Case{6, {15, 20}}, Case{7, {15}}, Case{8, {}}}) {
    SCOPED_TRACE(c.live);
    Start(0);
    LiveOfType(0x11, c.live);
    AreaEnable(21, 0);
    PlayerTo(At(20));
    for (int f = 0; f < 10; ++f) {
      RoomFrames(R50dFrame, 1);
      AllActive();
    }
    EXPECT_EQ(Group(), c.bound);
    EXPECT_TRUE(Traced("ActorCullFarthest"));
    EXPECT_EQ(AreaIsEnabled(21), 1);
  }
  PlayerTo(At(21));
  RoomFrames(R50dFrame, 3);
  EXPECT_TRUE(Group().empty()) << "the created bits cleared";
  EXPECT_EQ(AreaIsEnabled(20), 1);
}

TEST_F(R50d, Item27SetsProgressFlags199And200) {
  ASSERT_TRUE(InventoryUp());
  Start(0);
  RoomFrames(R50dFrame, 5);
  EXPECT_EQ(GameProgressFlagTest(199), 0u);
  ASSERT_TRUE(ItemAdd(27, 1));
  RoomFrames(R50dFrame, 2);
  EXPECT_NE(GameProgressFlagTest(199), 0u);
  EXPECT_NE(GameProgressFlagTest(200), 0u);
}

// The traversal row 4 from block 31 and the player's package slot 145 (this player has no package:
// one line); without block 31 a line for it too, the row still set. The one-shot door of area 14 (set
// object 42) opens once.
TEST_F(R50d, TheTraversalRowAndAOneShotDoor) {
  Start(0);
  EXPECT_TRUE(Traced("AreaSetTraverseSet 4"));
  EXPECT_EQ(Lines("RoomFault"), std::vector<std::string>{"RoomFault player package slot 145"});
  AreaTrigger(14);  // the door's action
  RoomFrames(R50dFrame, 60);
  EXPECT_TRUE(RoomFlag(kRoom, 6));
  EXPECT_EQ(SceEventLockDepth(), 0);
  Start(0, 0x50c, {31});
  EXPECT_TRUE(Traced("AreaSetTraverseSet 4"));
  EXPECT_EQ(Lines("RoomFault"),
            (std::vector<std::string>{"RoomFault motion block 31", "RoomFault player package slot 145"}));
}

}  // namespace

}  // namespace room_st5_r50d_test
