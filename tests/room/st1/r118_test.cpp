// Room 0x118 on recording fakes: the ambience started by the room the player came from and faded by
// area 7, the quiet room without progress flag 11, the enemies, the reinforcement once under global
// flag 0, the warning dropped without a partner (room flag 1 set all the same), and a missing effect
// block.
#include <gtest/gtest.h>

#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/room_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r118_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x118;

class R118 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    SetObjectsAt({0, 27, 38, 49, 50, 51, 100, 163, 171});
    Build({ScriptArea(4), PresenceArea(7), ScriptArea(9), PresenceArea(8)});
    PlayerAway();
    GameProgressFlagClear(11);
    FlagArrayClear(0);
  }
  void TearDown() override {
    GameProgressFlagClear(11);
    FlagArrayClear(0);
    St2Test::TearDown();
  }
  void Start(uint32_t flags, uint16_t from, const std::vector<int>& absent = {}) {
    Trace().clear();
    g_SystemWork->game.previousRoom = from;
    St2Test::Start(kRoom, flags, room_test::BlocksFile(28, {}, absent), R118Init);
  }
  uint32_t Flags() const { return RoomGetState(kRoom)->flags; }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
};

TEST_F(R118, TheAmbienceFollowsThePreviousRoomAndArea7) {
  const struct {
    uint16_t from;
    const char* start;
    const char* change;
    bool inside;
  } rows[] = {{0x119, "Ambience 0", "Ambience low", false}, {0x117, "Ambience 1", "Ambience base", true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.from);
    r.inside ? PlayerTo(At(7)) : PlayerAway();
    Start(0, r.from);
    RoomFrames(R118Frame, 3);
    EXPECT_TRUE(Traced(r.start));
    EXPECT_TRUE(Traced(r.change));
    EXPECT_EQ(Calls("Ambience "), 2);
  }
}

TEST_F(R118, WithoutProgressFlag11TheRoomIsQuietWithItTheReinforcementComesOnce) {
  Start(0, 0x117);
  EXPECT_FALSE(Shown(27));
  EXPECT_FALSE(AreaIsEnabled(8));
  EXPECT_EQ(Calls("EmSpawnSetEntry"), 0);
  EXPECT_FALSE(Faulted());

  GameProgressFlagSet(11);
  SetObjectsAt({0, 27, 38, 49, 50, 51, 100, 163, 171});
  Build({ScriptArea(4), PresenceArea(7), ScriptArea(9), PresenceArea(8)});
  Start(0, 0x117);
  EXPECT_EQ(Calls("EmSpawnSetEntry 12"), 6);
  EXPECT_FALSE(Shown(38));
  EXPECT_TRUE(Traced("EffDataRegister"));
  RoomFrames(R118Frame, 3);
  EXPECT_FALSE(Traced("EmSpawnSetEntry 125"));
  FlagArraySet(0);
  RoomFrames(R118Frame, 3);
  EXPECT_EQ(Count("EmSpawnSetEntry 125"), 1);
  EXPECT_NE(Flags() & Flag(2), 0u);
  // The intro ran once and its room flag holds.
  RoomFrames(R118Frame, 30);
  EXPECT_NE(Flags() & Flag(0), 0u);
  EXPECT_EQ(Count("Start IntroTask"), 1);
}

TEST_F(R118, TheWarningIsDroppedWithoutAPartnerAndItsFlagSetAllTheSame) {
  GameProgressFlagSet(11);
  Start(0, 0x117);
  PlayerTo(At(9));
  ASSERT_TRUE(FramesUntil(R118Frame, "Warning dropped", 10));
  EXPECT_NE(Flags() & Flag(1), 0u);
  EXPECT_FALSE(Traced("SndSeRequest 6 0"));
  // Entered again the area stays unarmed.
  Build({ScriptArea(4), PresenceArea(7), ScriptArea(9), PresenceArea(8)});
  Start(Flags(), 0x117);
  PlayerTo(At(9));
  RoomFrames(R118Frame, 5);
  EXPECT_FALSE(Traced("Warning dropped"));
}

TEST_F(R118, AMissingEffectBlockIsAFault) {
  GameProgressFlagSet(11);
  Start(0, 0x117, {27});
  EXPECT_TRUE(Traced("RoomFault effect block 27"));
  EXPECT_FALSE(Traced("EffDataRegister"));
}

}  // namespace

}  // namespace room_st1_r118_test
