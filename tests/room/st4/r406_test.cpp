// Room 0x406: the groups released by the current list's kill bits, the reinforcements, area 14's
// release, the lift, the end state of the blast, a missing set object 60 and bad room data. The props
// (made from the core data) are played in the game loop (side_game_test.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "room/st4/side_fixture.h"
#include "room/st4/side_files.h"

namespace room_st4_r406_test {

namespace {

using room_test::Flag;

constexpr uint16_t kRoom = 0x406;
// Both props taken care of, so that no core data is looked for.
constexpr uint32_t kBlasted = Flag(3), kFireDown = Flag(9), kPropsDone = kBlasted | kFireDown;

class R406 : public room_test::SideTest {
 protected:
  R406() : SideTest(kRoom) {}
  void Arrange() override {
    std::vector<scene_test::AreaDef> areas;
    for (uint8_t id : {2, 3, 11, 12, 14}) areas.push_back(ScriptArea(id));
    for (uint8_t id : {4, 5, 8, 9}) areas.push_back(PresenceArea(id));
    Build(areas);
    SetObjects({{1}, {45}, {46}, {60}});
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    Enter(R406Init, room_test::R406File(absent), flags, 0x405);
  }
  static void Killed(std::initializer_list<int> entries, int list = 6) {
    for (int e : entries) EmSetKillBitSet(e, list);
  }
};

// The kill counts read the current list's kill bits: area 3 brings 55 to 57 once three of 47 to 53 are
// down; with no current list nothing counts.
TEST_F(R406, AreaThreeCountsTheKillsOfTheCurrentList) {
  const struct {
    int8_t list;
    std::vector<int> killed;
    bool made;
  } cases[] = {{6, {47, 50, 53}, true}, {6, {47, 50}, false}, {6, {46, 47, 54, 55}, false}, {-1, {47, 50, 53}, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.list) + " " + std::to_string(c.killed.size()));
    Reset();
    for (int e : {55, 56, 57}) SetEntry(e);
    for (int e : c.killed) EmSetKillBitSet(e, 6);
    g_SystemWork->game.enemySetList = c.list;
    Start(kPropsDone);
    PlayerTo(At(3));
    RoomFrames(R406Frame, 3);
    for (int e : {55, 56, 57}) EXPECT_EQ(Made(e), c.made) << e;
    EXPECT_NE(RoomFlags() & Flag(2), 0u);
    for (int e : c.killed) EmSetKillBitClear(e, 6);
    g_SystemWork->game.enemySetList = 6;
  }
}

// Area 2 sends entry 46 on once two of 40 to 45 are down; area 8 (a presence area) waits for the
// player and two of 40 to 42 before it brings entry 54 (flag 5).
TEST_F(R406, AreasTwoAndEightWaitForTheirKills) {
  SetEntry(46);
  SetEntry(54);
  Killed({43, 45});
  Start(kPropsDone);
  PlayerTo(At(2));
  RoomFrames(R406Frame, 3);
  EXPECT_TRUE(Made(46));
  PlayerTo(At(8));
  RoomFrames(R406Frame, 5);
  EXPECT_FALSE(Made(54)) << "43 and 45 are not of 40 to 42";
  Killed({40, 42});
  RoomFrames(R406Frame, 3);
  EXPECT_TRUE(Made(54));
  EXPECT_NE(RoomFlags() & Flag(5), 0u);
  for (int e : {40, 42, 43, 45}) EmSetKillBitClear(e, 6);
}

// Global flag 0 brings entries 47 and 48, one a frame, while eight or fewer common enemies live, and no
// more; area 14 lets 40, 41, 42, 58 and 59 go and binds 52 and 53, once a visit.
TEST_F(R406, TheReinforcementsAndAreaFourteen) {
  for (int e : {47, 48, 49, 52, 53}) SetEntry(e);
  std::vector<EnemyBase*> crowd = Crowd(9);
  Start(kPropsDone);
  RoomGlobalOn(0);
  RoomFrames(R406Frame, 5);
  EXPECT_FALSE(Made(47)) << "nine live";
  Deactivate(crowd.back());
  RoomFrames(R406Frame, 1);
  EXPECT_TRUE(Made(47));
  EXPECT_FALSE(Made(48));
  RoomFrames(R406Frame, 1);
  EXPECT_TRUE(Made(48));
  RoomFrames(R406Frame, 5);
  EXPECT_FALSE(Made(49));

  for (int n : {40, 41, 42, 58, 59, 60}) Placed(n, Vec4{-50000.0f, 0.0f, 1000.0f * n, 1.0f});
  PlayerTo(At(14));
  RoomFrames(R406Frame, 2);
  for (int n : {40, 41, 42, 58, 59}) EXPECT_FALSE(Made(n)) << n;
  EXPECT_TRUE(Made(60));
  EXPECT_TRUE(Made(52));
  EXPECT_TRUE(Made(53));
  EXPECT_TRUE(FlagArrayTest(1));
}

// The lift stands 3270 up from the first frame; with the blast done area 5 is off and set object 45
// hidden; with the fire prop down no prop is made.
TEST_F(R406, TheLiftAndTheBlastsEndStateAtEntry) {
  const float rest = SetObjGet(60)->position.y;
  Start(kPropsDone);
  EXPECT_FLOAT_EQ(SetObjGet(60)->position.y, rest + 3270.0f);
  EXPECT_EQ(AreaIsEnabled(5), 0);
  EXPECT_EQ(SetObjGet(45)->flags & UNIT_DATA_BOUND, 0u);
  RoomFrames(R406Frame, 3);
  EXPECT_FALSE(Traced("EmAnimPropCreate"));
  EXPECT_EQ(Calls("RoomFault"), 0);
}

// Without set object 60 the door, the reinforcements and area 14 are not set up (one fault line).
TEST_F(R406, WithoutSetObjectSixtyTheRestIsNotSetUp) {
  SetObjects({{1}, {45}, {46}});
  SetEntry(47);
  Placed(40, Vec4{-50000.0f, 0.0f, 0.0f, 1.0f});
  Start(kPropsDone);
  EXPECT_TRUE(Traced("RoomFault no set object 60"));
  RoomGlobalOn(0);
  PlayerTo(At(14));
  RoomFrames(R406Frame, 5);
  EXPECT_FALSE(Made(47));
  EXPECT_TRUE(Made(40)) << "area 14 not armed";
}

// Absent hook blocks are fault lines naming the file and block, by the scenario kind's rows.
TEST_F(R406, AbsentHookBlocksAreFaultLines) {
  for (uint8_t kind : {0, 2}) {
    SCOPED_TRACE(kind);
    Reset();
    g_SystemWork->game.playerKind = kind;
    Start(kPropsDone, {27, 33, 42});
    g_SystemWork->game.playerKind = 0;
    EXPECT_EQ(Traced("RoomFault st4/r406.dat: no block 27"), kind == 0);
    EXPECT_EQ(Traced("RoomFault st4/r406.dat: no block 33"), kind == 2);
    EXPECT_EQ(Traced("RoomFault st4/r406.dat: no block 42"), kind == 2);
    RoomFrames(R406Frame, 3);
  }
}

}  // namespace

}  // namespace room_st4_r406_test
