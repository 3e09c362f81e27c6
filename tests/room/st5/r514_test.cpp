// Room 0x514: a wave area binds the last min(n, 9 - c) entries of its list (c the live common family:
// none at nine or more); the held door unlocks once from below x 5795.16015625 (message 179, room flag
// 0, door-unlock flag 151) and only shows message 178 from beyond, staying armed; a later entry or a
// missing door leaves area 10 off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/area/area.h"
#include "room/st5/fortress_files.h"
#include "room/st5/fortress_fixture.h"

namespace room_st5_r514_test {

namespace {

using room_test::Flag;

constexpr uint16_t kRoom = 0x514;

class R514 : public room_test::FortressTest {
 protected:
  void SetUp() override {
    FortressTest::SetUp();
    InRoom(kRoom);
  }
  void Start(uint32_t flags, bool door, float doorX = 0.0f, const scenario_test::Bytes& file = room_test::R514File()) {
    ClearScene();
    EtcReset();
    scene_test::Recorded() = scene_test::Calls{};
    std::vector<scene_test::AreaDef> areas = ScriptAreas({5, 6, 7, 8});
    scene_test::AreaDef unlock = ScriptArea(10, false);  // fires on every frame of a touch
    unlock.x = doorX;
    areas.push_back(unlock);
    Build(areas);
    if (door) DoorAt(8);
    PlayerAway();
    StartFrom(kRoom, 0x513, flags, file, R514Init);
  }
};

TEST_F(R514, AWaveBindsTheLastEntriesOfItsListUpToNineLive) {
  struct Case {
    int area, live;
    std::vector<int> made;
  };
  const std::vector<Case> cases = {{5, 0, {44, 45, 46, 47}}, {6, 5, {50, 51, 52, 54}}, {6, 8, {50}}, {6, 9, {}},
                                   {8, 7, {61, 63}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "area " << c.area << ", live " << c.live);
    EntryRange(40, 64);
    Start(0, false);
    ReleaseCharacters();
    LiveOfType(0x10, c.live);
    PlayerTo(At(c.area));
    RoomFrames(R514Frame, 12);
    EXPECT_EQ(CreatedOf({44, 45, 46, 47, 48, 49, 50, 51, 52, 54, 55, 61, 63, 64}), c.made);
    PlayerAway();
  }
}

TEST_F(R514, TheDoorUnlocksOnceFromTheNearSideAndOnlyTellsFromBeyond) {
  Start(0, true, 5795.16015625f);  // at the mark: beyond
  EXPECT_TRUE(Traced("EmDoorClose"));
  PlayerTo(Vec4{5795.16015625f, 0.0f, 0.0f, 1.0f});
  RoomFrames(R514Frame, 3);
  PlayerAway();
  RoomFrames(R514Frame, 3);
  ASSERT_FALSE(scene_test::Recorded().messages.empty());
  for (int m : scene_test::Recorded().messages) EXPECT_EQ(m, 178);
  EXPECT_EQ(AreaIsEnabled(10), 1) << "armed still";
  EXPECT_EQ(RoomGetState(kRoom)->flags & Flag(0), 0u);
  Start(0, true, 5000.0f);
  PlayerTo(Vec4{5000.0f, 0.0f, 0.0f, 1.0f});
  RoomFrames(R514Frame, 3);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{179}) << "once: the area goes off";
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
  EXPECT_TRUE(RoomDoorUnlockIs(151));
  EXPECT_TRUE(Traced("EmDoorRelease"));
  EXPECT_EQ(AreaIsEnabled(10), 0);
  RoomDoorUnlockOff(151);
}

TEST_F(R514, ALaterEntryOrAMissingDoorLeavesTheUnlockAreaOff) {
  for (const auto& [flags, door] : {std::pair{Flag(0), true}, std::pair{0u, false}}) {
    Start(flags, door);
    EXPECT_EQ(AreaIsEnabled(10), 0);
    EXPECT_FALSE(Traced("EmDoorClose"));
  }
}

// A missing hook block is named; the other hooks, the door and the waves are set up all the same.
TEST_F(R514, AnAbsentHookBlockIsNamedAndTheRestSetUp) {
  EntryRange(40, 64);
  Start(0, true, 0.0f, room_test::R514File({28}));
  EXPECT_EQ(Lines("RoomFault"), std::vector<std::string>{"RoomFault no block 28"});
  EXPECT_TRUE(Traced("EmDoorClose"));
  EXPECT_EQ(AreaIsEnabled(10), 1);
  PlayerTo(At(5));
  RoomFrames(R514Frame, 8);
  EXPECT_EQ(CreatedOf({44, 45, 46, 47}).size(), 4u) << "wave A";
}

}  // namespace

}  // namespace room_st5_r514_test
