// Room 0x10e on recording fakes: closed before progress flag 39 (area 1 off, no character, the
// previous-room word kept); open, the character it makes by how it was entered, areas 4 and 5 back
// after 120 frames on a re-entry of the room itself, and the previous room told as 0x119.
#include <gtest/gtest.h>

#include <vector>

#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r10e_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x10e;

class R10e : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    Build({ScriptArea(0, false), ScriptArea(1, false), ScriptArea(4, false), ScriptArea(5, false)});
  }
  void TearDown() override {
    GameProgressFlagClear(39);
    SysFlagClear(23);
    St2Test::TearDown();
  }
  static bool On(int area) { return AreaIsEnabled(area) != 0; }
};

TEST_F(R10e, BeforeProgressFlag39TheRoomStaysClosedAndKeepsThePreviousRoom) {
  GameProgressFlagClear(39);
  g_SystemWork->game.previousRoom = 0x10e;
  Start(kRoom, Flag(0), {}, R10eInit);
  EXPECT_FALSE(On(1));
  EXPECT_TRUE(On(0));
  EXPECT_EQ(Calls("EmSpawnSetEntry"), 0);
  EXPECT_EQ(g_SystemWork->game.previousRoom, 0x10e);
}

TEST_F(R10e, TheCharacterFollowsTheEntryModeAndThePreviousRoom) {
  const struct {
    uint16_t previous;
    bool kept;    // system flag 23
    uint8_t mode;  // the entry-mode byte
    uint32_t flags;
    const char* spawn;
    uint32_t flagsAfter;
    bool areasHeld;
  } rows[] = {
      {0x10e, false, 2, Flag(0), "EmSpawnSetEntry 16", 0, true},
      {0x10e, false, 1, 0, "EmSpawnSetEntry 14", Flag(0), true},
      {0x10e, false, 0, Flag(0), "EmSpawnSetEntry 15", Flag(0), true},
      {0x10e, true, 2, Flag(0), "EmSpawnSetEntry 13", Flag(0), false},
      {0x10d, false, 1, 0, "EmSpawnSetEntry 15", 0, false},
      {0x10d, false, 2, Flag(0), "EmSpawnSetEntry 13", Flag(0), false},
  };
  GameProgressFlagSet(39);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.spawn);
    Trace().clear();
    Build({ScriptArea(0, false), ScriptArea(1, false), ScriptArea(4, false), ScriptArea(5, false)});
    g_SystemWork->game.previousRoom = r.previous;
    g_SystemWork->game.roomOption = r.mode;
    r.kept ? SysFlagSet(23) : SysFlagClear(23);
    Start(kRoom, r.flags, {}, R10eInit);
    EXPECT_EQ(Lines("EmSpawnSetEntry"), std::vector<std::string>{r.spawn});
    EXPECT_EQ(RoomGetState(kRoom)->flags, r.flagsAfter);
    EXPECT_FALSE(On(0));
    EXPECT_EQ(g_SystemWork->game.previousRoom, 0x119);
    EXPECT_EQ(On(4), !r.areasHeld);
    RoomFrames(R10eFrame, 119);
    EXPECT_EQ(On(5), !r.areasHeld);
    RoomFrames(R10eFrame, 3);
    EXPECT_TRUE(On(4) && On(5));
  }
}

}  // namespace

}  // namespace room_st1_r10e_test
