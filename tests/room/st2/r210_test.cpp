// Room 0x210: the rides between the stops (and one of no frames past its bound), the reset areas,
// the partner's areas in turn and its dismissal, the lifts refused with the partner far off and played
// without, the arrival's places, the entry from room 0x222 and the frame's flags.
#include <gtest/gtest.h>

#include <map>

#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r210_test {

namespace {

using room_test::St2Test;

constexpr uint16_t kRoom = 0x210;
constexpr float kFarStop = -32012.0f, kNearStop = -17345.0f;

// Records, by sound index, whether a room sound follows a live unit.
struct Ports : scene_test::Recorder {
  uint32_t SndSeRequest(int category, int index, const float* at, int bank, int32_t flags,
                        const uint32_t* tracked) override {
    follows[index] = tracked != nullptr;
    return Recorder::SndSeRequest(category, index, at, bank, flags, tracked);
  }
  std::map<int, bool> follows;
};

class R210 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ports_.follows.clear();
    ScePortsBindAll(&ports_);
    GameProgressFlagClear(24);
    GameProgressFlagClear(57);
    StatFlagClear(101);
    StatFlagClear(85);
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t n : {0, 3, 4, 5, 6, 7, 8, 9, 10}) aev.push_back(ScriptArea(n, n == 3 || n == 4));
    Build(aev, {});
    PlayerAway();
  }
  void TearDown() override {
    g_SystemWork->game.previousRoom = 0;
    g_SystemWork->game.roomOption = 0;
    StatFlagClear(101);
    St2Test::TearDown();
  }
  void Start(float platformZ) {
    g_SystemWork->game.currentRoom = kRoom;
    SetObjects({{30}, {31}, {32, 0, 0, 0, 255, 0.0f, 0.0f, platformZ}, {33, 0, 0, 0, 255, 0.0f, 0.0f, platformZ}});
    St2Test::Start(kRoom, 0, room_test::R210File(), R210Init);
  }
  static float PlatformZ() { return SetObjGet(33)->position.z; }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  // The player into an area, then frames until a line is traced.
  void Through(int area, const std::string& line, int frames) {
    PlayerTo(At(area));
    ASSERT_TRUE(FramesUntil(R210Frame, line, frames)) << line;
  }
  Ports ports_;
};

// Forward from the far stop and back from the near one: each stops at the first frame at or past its
// bound, the player carried by the same distance; a platform already past the bound rides no frame.
TEST_F(R210, TheRidesStopAtTheFirstFramePastTheirBound) {
  struct Case {
    int area;
    float from;
    bool moves;
  };
  for (const Case& c : {Case{6, kFarStop, true}, Case{5, kNearStop, true}, Case{6, kNearStop + 10.0f, false}}) {
    SCOPED_TRACE(c.area);
    TearDown();
    SetUp();
    Start(c.from);
    RoomFrames(R210Frame, 1);
    Through(c.area, "SndSeRequest 6 2", 400);
    RoomFrames(R210Frame, 2);
    const float z = PlatformZ(), step = 0.04f * 2244.0f;
    if (!c.moves) {
      EXPECT_FLOAT_EQ(z, c.from);
      EXPECT_FLOAT_EQ(SetObjGet(32)->rotation.x, 0.0f);
    } else if (c.area == 6) {
      EXPECT_GE(z, kNearStop);
      EXPECT_LT(z, kNearStop + step);
      EXPECT_GT(SetObjGet(32)->rotation.x, 0.0f);
      EXPECT_FLOAT_EQ(player_->position.z - (-31958.0f), z - c.from);
    } else {
      EXPECT_LE(z, kFarStop);
      EXPECT_GT(z, kFarStop - step);
      EXPECT_FLOAT_EQ(player_->position.z - (-17270.0f), z - c.from);
    }
    EXPECT_FLOAT_EQ(SetObjGet(32)->position.z, z);
    EXPECT_EQ(Calls("SndSeRequest 6 1"), 1);
    // The start sound rides with the platform both ways, the stop sound on the way back only.
    EXPECT_TRUE(ports_.follows[1]);
    EXPECT_EQ(ports_.follows[2], c.area == 5);
    EXPECT_EQ(Calls("SndSeRequest 6 5"), c.area == 5 ? 1 : 0) << "the boarding without a partner";
    EXPECT_EQ(FlagArrayTest(0) != 0, c.area == 6);
    EXPECT_EQ(AreaIsEnabled(5), 0);
  }
}

TEST_F(R210, AResetAreaArmsTheRidesAndClearsTheForwardRide) {
  Start(kFarStop);
  Through(6, "SndSeRequest 6 2", 400);
  GameProgressFlagSet(24);
  PlayerTo(At(7));
  RoomFrames(R210Frame, 3);
  EXPECT_NE(AreaIsEnabled(5), 0);
  EXPECT_NE(AreaIsEnabled(6), 0);
  EXPECT_EQ(FlagArrayTest(0), 0u);
  EXPECT_FALSE(GameProgressFlagTest(24));
}

TEST_F(R210, TheFrameGivesCommand7PastZMinus20000AndFlag85AboveTheFloor) {
  Start(kFarStop);
  PlayerTo(Vec4{-50000.0f, 0.0f, -19000.0f, 1.0f});
  RoomFrames(R210Frame, 2);
  EXPECT_FALSE(GameProgressFlagTest(24));
  EXPECT_TRUE(StatFlagTest(85));
  PlayerTo(Vec4{-50000.0f, -5.0f, -21000.0f, 1.0f});
  RoomFrames(R210Frame, 2);
  EXPECT_TRUE(GameProgressFlagTest(24));
  EXPECT_FALSE(StatFlagTest(85));
  EXPECT_EQ(Calls("PartnerCommand 7 0"), 2);
}

// With the partner: areas 9 and 10 alternate commands 7 and 1; area 0 sends it away.
TEST_F(R210, ThePartnersAreasAlternateAndArea0SendsItAway) {
  StatFlagSet(101);
  Start(kFarStop);
  Partner(Vec4{-50000.0f, 0.0f, -49000.0f, 1.0f});
  room_test::Trace().clear();
  for (int area : {9, 10, 9}) {
    PlayerTo(At(area));
    RoomFrames(R210Frame, 3);
  }
  EXPECT_EQ(Lines("PartnerCommand"), (std::vector<std::string>{"PartnerCommand 7 0", "PartnerCommand 1 0", "PartnerCommand 7 0"}));
  EXPECT_EQ(AreaIsEnabled(9), 0);
  PlayerTo(At(0));
  RoomFrames(R210Frame, 3);
  EXPECT_FALSE(StatFlagTest(101));
  EXPECT_EQ(g_PartnerUnit, nullptr);
}

// The partner far off: the lift exits give message 118 only, and the ride back skips the boarding.
TEST_F(R210, ThePartnerFarOffRefusesTheLiftsAndTheBoarding) {
  Start(kNearStop);
  Partner(Vec4{-90000.0f, 0.0f, 90000.0f, 1.0f});
  for (int area : {3, 4}) {
    PlayerTo(At(area));
    RoomFrames(R210Frame, 3);
  }
  EXPECT_EQ(scene_test::Recorded().messages, (std::vector<int>{118, 118}));
  EXPECT_TRUE(Shown(30));
  EXPECT_EQ(Calls("SndSeRequest 6 3"), 0);
  Through(5, "SndSeRequest 6 2", 400);
  EXPECT_EQ(Calls("SndSeRequest 6 5"), 0);
  EXPECT_LE(PlatformZ(), kFarStop);
}

TEST_F(R210, TheLiftDepartsWithItsCarAndTheArrivalPlacesThePlayer) {
  Start(kFarStop);
  PlayerTo(At(4));
  RoomFrames(R210Frame, 3);
  EXPECT_FALSE(Shown(30));
  EXPECT_FALSE(Shown(31));
  ASSERT_TRUE(FramesUntil(R210Frame, "SndSeRequest 6 4", 130));
  EXPECT_TRUE(Traced("PartnerCommand 5 0"));
  EvtTaskKillAll();
  TearDown();
  SetUp();
  g_SystemWork->game.previousRoom = kRoom;
  g_SystemWork->game.roomOption = 2;
  Start(kFarStop);
  ASSERT_TRUE(FramesUntil(R210Frame, "SndSeRequest 6 4", 30));
  RoomFrames(R210Frame, 145);
  EXPECT_TRUE(Shown(30));
  EXPECT_FLOAT_EQ(player_->position.x, -61000.0f);
  EXPECT_FLOAT_EQ(player_->position.z, 246652.0f);
  EXPECT_FLOAT_EQ(player_->rotation.y, 1.67f);
  EXPECT_TRUE(Traced("PartnerCommand 1 1"));
}

// From room 0x222 before progress flag 57 the partner joins (status flag 101, progress flag 24), placed
// at (0, 0, -14875) facing 3.14, and the platform starts at the far stop.
TEST_F(R210, TheEntryFromRoom222BringsThePartnerAndTheFarStop) {
  const Vec4 away{-50000.0f, 0.0f, -49000.0f, 1.0f};
  for (bool noJoin : {false, true}) {
    SCOPED_TRACE(noJoin);
    TearDown();
    SetUp();
    if (noJoin) GameProgressFlagSet(57);
    g_SystemWork->game.previousRoom = 0x222;
    Partner(away);
    Start(kNearStop);
    ASSERT_NE(g_PartnerUnit, nullptr);
    const Vec4 placed = noJoin ? away : Vec4{0.0f, 0.0f, -14875.0f, 1.0f};
    EXPECT_FLOAT_EQ(g_PartnerUnit->position.z, placed.z);
    EXPECT_FLOAT_EQ(g_PartnerUnit->position.x, placed.x);
    if (!noJoin) { EXPECT_FLOAT_EQ(g_PartnerUnit->rotation.y, 3.14f); }
    EXPECT_FLOAT_EQ(PlatformZ(), kFarStop);
    EXPECT_FLOAT_EQ(SetObjGet(32)->position.z, kFarStop);
    EXPECT_EQ(StatFlagTest(101), !noJoin);
    EXPECT_EQ(GameProgressFlagTest(24), !noJoin);
    GameProgressFlagClear(57);
  }
}

}  // namespace

}  // namespace room_st2_r210_test
