// Room 0x11e on recording fakes: each wall broken once by the giant's report (doors 14 and 15 only then,
// not again on re-entry), no traps without debris model 32, a skipped arrival still putting entry 240
// in place of 241, and missing collision blocks.
#include <gtest/gtest.h>

#include <memory>

#include "dwr/files/dwr_stream.h"
#include "prog/effect/data/eff_work.h"
#include "prog/enemy/lib/em_set.h"
#include "em/em_packs.h"
#include "prog/em/em2b.h"
#include "prog/em/em2b_attack.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/scenario/data/read.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/room_files_dials.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r11e_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

// Start runs R11eInit over a room file that by default lacks block 30, which keeps the traps out
// of the wall tests. A wall is broken by raising one of global flags 0 to 3; R11eFrame answers
// with an effect, hides the wall's set objects and records the break in the room flag of the same
// number. Because Start takes the room flags, a test can feed back those of the last visit to
// enter again. Room flag 6 stands for the arrival already played.
constexpr uint16_t kRoom = 0x11e;

class R11e : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    saved_ = g_EffWork;  // debris models of a registry of its own
    g_EffWork = effects_.get();
    SetObjectsAt({4, 5, 6, 7, 14, 15, 16, 17, 18, 19, 35, 36});
    std::vector<scene_test::AreaDef> areas{ScriptArea(1, false), ScriptArea(2)};
    // The two runs have twelve areas each and lie 32 apart, 128 with 160 up to 139 with 171. Tests
    // read the first and last of each run.
    for (int n = 128; n <= 139; ++n) areas.push_back(ItemArea(n));
    for (int n = 160; n <= 171; ++n) areas.push_back(PresenceArea(static_cast<uint8_t>(n)));
    Build(areas);
    PlayerAway();
    for (uint32_t n = 0; n < 4; ++n) FlagArrayClear(n);
  }
  void TearDown() override {
    for (uint32_t n = 0; n < 4; ++n) FlagArrayClear(n);
    // The shared pointer is restored before the base TearDown and before effects_ is destroyed, so
    // it is never left on a dead registry.
    g_EffWork = saved_;
    St2Test::TearDown();
  }
  // Without block 30 (no debris model 32): no traps.
  void Start(uint32_t flags, const std::vector<int>& absent = {30}) {
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::R11eFile(absent), R11eInit);
  }
  uint32_t Flags() const { return RoomGetState(kRoom)->flags; }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  std::unique_ptr<EffWork> effects_ = std::make_unique<EffWork>();
  EffWork* saved_ = nullptr;
  // The trace is emptied before the flag goes up, so the counts read afterwards belong to this
  // report alone.
  void Report(uint32_t global) {
    Trace().clear();
    FlagArraySet(global);
    RoomFrames(R11eFrame, 2);
  }
};

TEST_F(R11e, EachWallBreaksOnceAndItsDoorOnlyThen) {
  Start(Flag(6));
  EXPECT_EQ(Calls("HitObjCreate"), 8);
  EXPECT_FALSE(AreaIsEnabled(160));
  EXPECT_FALSE(AreaIsEnabled(171));
  EXPECT_TRUE(Traced("NoTraps"));
  // With no global flag raised, frames alone must not break a wall.
  RoomFrames(R11eFrame, 3);
  EXPECT_EQ(Calls("EffSpawn"), 0);

  struct Case {
    uint32_t global;
    const char* effect;
    std::vector<int> hidden;
    const char* door;
  };
  const Case cases[] = {
      {0, "EffSpawn 1 5", {4, 5}, nullptr},
      {1, "EffSpawn 1 5", {6, 7}, nullptr},
      {2, "EffSpawn 1 3", {14, 15, 16}, "EmDoorBreak 14"},
      {3, "EffSpawn 1 3", {17, 18, 19}, "EmDoorBreak 15"},
  };
  DoorAt(14);
  DoorAt(15);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.global);
    Report(c.global);
    EXPECT_TRUE(Traced(c.effect));
    // Flags of earlier cases are still up here, so a count of 1 also shows that the walls already
    // broken stay quiet.
    EXPECT_EQ(Calls("EffSpawn"), 1);
    EXPECT_NE(Flags() & Flag(static_cast<int>(c.global)), 0u);
    for (int n : c.hidden) EXPECT_FALSE(Shown(n)) << n;
    EXPECT_EQ(Calls("EmDoorBreak"), c.door ? 1 : 0);
    // The trace is kept this time: if the raised flag were answered again, the count would pass 1.
    RoomFrames(R11eFrame, 3);
    EXPECT_EQ(Calls("EffSpawn"), 1) << "broken once";
  }
  // Breaking the walls swaps the areas over: the item areas go off and the presence areas, off at
  // the set-up, come on.
  EXPECT_FALSE(AreaIsEnabled(128));
  EXPECT_TRUE(AreaIsEnabled(160));
  EXPECT_FALSE(AreaIsEnabled(139));
  EXPECT_TRUE(AreaIsEnabled(171));

  // Entered again: the walls gone from the flags, no effect and no door broken again.
  for (uint32_t n = 0; n < 4; ++n) FlagArrayClear(n);
  Start(Flags());
  RoomFrames(R11eFrame, 3);
  EXPECT_EQ(Calls("EffSpawn"), 0);
  EXPECT_EQ(Calls("EmDoorBreak"), 0);
  for (int n : {4, 7, 14, 16, 17, 19}) EXPECT_FALSE(Shown(n)) << n;
  EXPECT_TRUE(AreaIsEnabled(160));
}

// The giant's wall rule raises the flags the room reads: intact points of indices 0 and 1 destroyed
// break walls 2 and 3 (doors 14 and 15); a damaged one breaks nothing.
TEST_F(R11e, TheGiantsWallRuleBreaksTheMatchingWalls) {
  g_SystemWork->game.currentRoom = kRoom;
  scenario_test::Bytes emi = em_test::EmiBlock({{0, 0, 0, 0, EM2B_EMI_BREAKABLE, 0, EM2B_POINT_INTACT},
                                                {0, 0, 0, 0, EM2B_EMI_BREAKABLE, 1, EM2B_POINT_INTACT},
                                                {0, 0, 0, 0, EM2B_EMI_BREAKABLE, 0, EM2B_POINT_DAMAGED}});
  DoorAt(14);
  DoorAt(15);
  Start(Flag(6));
  // The points are installed after the set-up, and the loop hands them to the giant's rule
  // directly, so no giant has to be made.
  g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(emi.data(), static_cast<uint32_t>(emi.size()));
  for (uint32_t n = 0; n < 3; ++n) {
    EmiPoint p{};
    ASSERT_TRUE(EmiPointGet(n, &p));
    Em2bBreakByRoom(n, p);
  }
  RoomFrames(R11eFrame, 3);
  // The mask takes in walls 0 and 1 too, which proves that they were left standing.
  EXPECT_EQ(Flags() & (Flag(0) | Flag(1) | Flag(2) | Flag(3)), Flag(2) | Flag(3));
  EXPECT_TRUE(Traced("EmDoorBreak 14"));
  EXPECT_TRUE(Traced("EmDoorBreak 15"));
  // The block's bytes are local to this test, so the room must let go of them before it returns.
  g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(nullptr, 0);
}

TEST_F(R11e, ASkippedArrivalStillPutsEntry240InPlaceOf241) {
  // SetEntry gives the entry's record, which the checks below read after the room has rewritten
  // it.
  uint8_t* boss = SetEntry(240);
  Start(0);
  EXPECT_TRUE(Traced("BgmPlay"));
  PlayerTo(At(2));
  ASSERT_TRUE(FramesUntil(R11eFrame, "EnemySetEntry 240", 10));
  EXPECT_TRUE(Traced("ActorBindEnemy"));
  // The flag is up before the skip, so an arrival cut short still counts as played on the next
  // entry.
  EXPECT_NE(Flags() & Flag(6), 0u);
  EvtSkip();
  RoomFrames(R11eFrame, 3);
  EXPECT_TRUE(Traced("GameRankFloor"));
  EXPECT_NE(boss[EM_SET_ENTRY_STATE] & EM_SET_STATE_ENABLED, 0);
  EXPECT_EQ(boss[EM_SET_ENTRY_BEHAVIOUR], 1);
  // Position is read as signed 16-bit words, -165 being stored as 0xFF5B; offset 4 is the third
  // word, and the second is not compared.
  EXPECT_EQ(static_cast<int16_t>(DwrLoadLE16(boss + EM_SET_ENTRY_POSITION)), -165);
  EXPECT_EQ(static_cast<int16_t>(DwrLoadLE16(boss + EM_SET_ENTRY_POSITION + 4)), 3078);
  EXPECT_EQ(DwrLoadLE16(boss + EM_SET_ENTRY_ROTATION + 2), 16292);

  // Entered again: no arrival, no event music.
  Start(Flags());
  EXPECT_FALSE(Traced("BgmPlay"));
  PlayerTo(At(2));
  RoomFrames(R11eFrame, 5);
  EXPECT_FALSE(Traced("EnemySetEntry 240"));
}

TEST_F(R11e, MissingCollisionBlocksAreFaultsAndTheWallsStillBreak) {
  Start(Flag(6), {30, 36, 38});
  EXPECT_TRUE(Traced("RoomFault collision block 36"));
  EXPECT_TRUE(Traced("RoomFault collision block 38"));
  // Of the eight collision objects a full file gives, blocks 36 and 38 account for six, so two
  // remain.
  EXPECT_EQ(Calls("HitObjCreate"), 2);
  Report(1);
  EXPECT_TRUE(Traced("EffSpawn 1 5"));
  EXPECT_FALSE(Shown(6));
}

}  // namespace

}  // namespace room_st1_r11e_test
