// Room 0x219: the departures of areas 2 and 3 at their places, refused with message 118 when the
// player may not leave; the arrivals by entrance with their final places; the partner's lines only in
// costume setting 2; the one-shot door's fall and its final pose at a revisit.
#include <gtest/gtest.h>

#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r219_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x219;

class R219 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    scene_test::AreaDef door = ScriptArea(4, false);
    door.trigger = 0;
    Build({ScriptArea(2), ScriptArea(3), door}, {ItemArea(132)});
    PlayerAway();
  }
  void TearDown() override {
    g_SystemWork->game.previousRoom = 0;
    g_SystemWork->game.roomOption = 0;
    g_SystemWork->game.costumeChoice = 0;
    St2Test::TearDown();
  }
  void Start(uint32_t flags = 0, uint16_t from = 0x218, uint8_t entrance = 0) {
    g_SystemWork->game.currentRoom = kRoom;
    g_SystemWork->game.previousRoom = from;
    g_SystemWork->game.roomOption = entrance;
    SetObjects({{23}, {24}, {25}, {39}, {45}});
    St2Test::Start(kRoom, flags, room_test::R219File(), R219Init);
  }
  void Frames(int n) { RoomFrames(R219Frame, n); }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
};

// Each departure puts the three at its place and yaw, hides set objects 24 and 25 for the ride and
// ends in its area's own handler; a partner far off gets message 118 and nothing else.
TEST_F(R219, DeparturesPlayAtTheirPlacesOrAreRefused) {
  struct Case {
    int area;
    float x, z, yaw;
  };
  for (const Case& c : {Case{2, 0.0f, -9782.0f, 0.0f}, Case{3, -81480.38f, -351366.0f, 1.5707964f}}) {
    SCOPED_TRACE(c.area);
    TearDown();
    SetUp();
    Start();
    EXPECT_EQ(player_->modelKind, 1);
    EXPECT_FALSE(g_SystemWork->sysFlags & 0x800u);
    PlayerTo(At(c.area));
    Frames(3);
    EXPECT_FALSE(Shown(24));
    EXPECT_FALSE(Shown(25));
    EXPECT_FLOAT_EQ(player_->position.x, c.x);
    EXPECT_FLOAT_EQ(player_->position.z, c.z);
    EXPECT_FLOAT_EQ(player_->rotation.y, c.yaw);
    EXPECT_TRUE(Traced("BgmPlay"));
    ASSERT_TRUE(FramesUntil(R219Frame, "SndSeRequest 6 4", 130));
    EXPECT_EQ(Calls("SndSeRequest 8"), 0) << "no partner lines without costume 2";
  }
  TearDown();
  SetUp();
  Start();
  Partner(Vec4{-90000.0f, 0.0f, 90000.0f, 1.0f});
  PlayerTo(At(2));
  Frames(3);
  EXPECT_EQ(scene_test::Recorded().messages, (std::vector<int>{118}));
  EXPECT_TRUE(Shown(24));
  EXPECT_FALSE(Traced("BgmPlay"));
}

// Entrances 1 and 2 from the room itself play the arrivals; each ends with the places of its table;
// with the partner along in costume 2 her lines come at counts 108 and 145; she is in her script state
// for the scene only.
TEST_F(R219, ArrivalsEndAtTheirFinalPlaces) {
  struct Case {
    uint8_t entrance;
    float x, z, yaw;
  };
  for (const Case& c : {Case{1, -78700.0f, -351315.0f, 3.02f}, Case{2, 0.0f, -6314.0f, 0.0f}}) {
    SCOPED_TRACE(c.entrance);
    TearDown();
    SetUp();
    g_SystemWork->game.costumeChoice = 2;
    Partner(Vec4{-50000.0f, 0.0f, -49500.0f, 1.0f});
    Start(0, kRoom, c.entrance);
    Frames(2);
    EXPECT_FALSE(Shown(24));
    ASSERT_TRUE(FramesUntil(R219Frame, "SndSeRequest 6 4", 30));
    Frames(145);
    EXPECT_TRUE(Shown(24));
    EXPECT_FLOAT_EQ(player_->position.x, c.x);
    EXPECT_FLOAT_EQ(player_->position.z, c.z);
    EXPECT_FLOAT_EQ(player_->rotation.y, c.yaw);
    EXPECT_EQ(Lines("SndSeRequest 8"), (std::vector<std::string>{"SndSeRequest 8 75", "SndSeRequest 8 67"}));
    EXPECT_TRUE(Traced("PartnerCommand 1 1"));
    EXPECT_EQ(Lines("PartnerEnterScript"), (std::vector<std::string>{"PartnerEnterScript"}));
    EXPECT_EQ(Lines("PartnerLeaveScript"), (std::vector<std::string>{"PartnerLeaveScript"})) << "out of it at the end";
    EXPECT_EQ(Calls("SndAmbienceStart"), c.entrance == 2 ? 1 : 0);
  }
}

// The door falls into its pose when used (room flag 1); entered again it stands there at once.
TEST_F(R219, TheDoorFallsOnceAndStaysInItsPose) {
  Start();
  AreaTrigger(4);
  Frames(200);
  EXPECT_TRUE(Traced("SceDoorAnimate 21 0 21 23"));
  EXPECT_FALSE(Shown(45));
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(1), 0u);
  EvtTaskKillAll();
  Start(RoomGetState(kRoom)->flags);
  Frames(2);
  EXPECT_TRUE(Traced("SceDoorAnimate 21 1 -1 23"));
  EXPECT_FLOAT_EQ(SetObjGet(23)->position.x, -85522.0f);
  EXPECT_FLOAT_EQ(SetObjGet(23)->rotation.z, 1.57173f);
  EXPECT_FALSE(Shown(45));
}

}  // namespace

}  // namespace room_st2_r219_test
