// Room 0x119 on recording fakes: the barriers as the giant's reports reach the watch (a crack then a
// break gives effect 1/5, a direct break 1/3, a crack after the break nothing), their looks and
// collision restored on re-entry, the arena after the fight, and missing collision blocks.
#include <gtest/gtest.h>

#include "em/em_packs.h"
#include "prog/em/em2b.h"
#include "prog/em/em2b_attack.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/object/common/obj_kinds.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/scenario/data/read.h"
#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/room_files_dials.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r119_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x119;

class R119 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    std::vector<uint8_t> objects{33, 34, 36, 37, 44};
    for (uint8_t n = 1; n <= 9; ++n) objects.push_back(n);
    for (uint8_t n = 38; n <= 43; ++n) objects.push_back(n);
    SetObjectsAt(objects);
    Build({ScriptArea(2), PresenceArea(3), PresenceArea(4), PresenceArea(5)});
    PlayerAway();
    for (uint32_t n = 0; n < 8; ++n) FlagArrayClear(n);
  }
  void TearDown() override {
    for (uint32_t n = 0; n < 8; ++n) FlagArrayClear(n);
    St2Test::TearDown();
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::R119File(absent), R119Init);
  }
  uint32_t Flags() const { return RoomGetState(kRoom)->flags; }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  // A report of the giant (a global flag), then frames for the watch.
  void Report(uint32_t global) {
    Trace().clear();
    FlagArraySet(global);
    RoomFrames(R119Frame, 2);
  }
};

TEST_F(R119, ACrackThenABreakGiveTheirEffectsAndACrackAfterTheBreakNothing) {
  Start(0);
  EXPECT_EQ(Calls("HitObjCreate"), 6);
  EXPECT_FALSE(Faulted());
  Report(3);  // barrier 0 cracked
  EXPECT_TRUE(Traced("EffSpawn 1 4"));
  EXPECT_NE(Flags() & Flag(4), 0u);
  EXPECT_FALSE(Shown(4));
  EXPECT_TRUE(Shown(39));
  EXPECT_EQ(Calls("HitObjCreate"), 1) << "the cracked collision";
  Report(0);  // barrier 0 broken after its crack
  EXPECT_TRUE(Traced("EffSpawn 1 5"));
  EXPECT_NE(Flags() & Flag(1), 0u);
  for (int n : {1, 4, 5, 38, 39}) EXPECT_FALSE(Shown(n)) << n;
  FlagArraySet(4);
  Report(1);  // barrier 1 broken at once (the giant reports its crack with it)
  EXPECT_TRUE(Traced("EffSpawn 1 3"));
  EXPECT_FALSE(Traced("EffSpawn 1 4"));
  EXPECT_EQ(Flags() & (Flag(2) | Flag(5)), Flag(2));
  Report(5);
  Report(4);
  EXPECT_FALSE(Traced("EffSpawn 1 4")) << "barrier 1 stays broken";
  EXPECT_NE(Flags() & Flag(6), 0u) << "barrier 2's crack";

  // Entered again: the states from the flags, no effect replayed.
  for (uint32_t n = 0; n < 6; ++n) FlagArrayClear(n);
  Start(Flags());
  EXPECT_FALSE(Traced("EffSpawn 1 3"));
  EXPECT_FALSE(Shown(1));
  EXPECT_FALSE(Shown(2));
  EXPECT_FALSE(Shown(8));
  EXPECT_TRUE(Shown(43));
  EXPECT_TRUE(Shown(3));
}

// The giant's own point rules raise the flags the watch reads: the long pound's crack on point index 0
// cracks barrier 0, a hit that destroys a damaged point of index 1 breaks barrier 1, and an intact
// point of index 2 destroyed at once breaks barrier 2.
TEST_F(R119, TheGiantsPointRulesCrackAndBreakTheMatchingBarriers) {
  g_SystemWork->game.currentRoom = kRoom;
  scenario_test::Bytes emi = em_test::EmiBlock({{0, 0, 0, 0, EM2B_EMI_BREAKABLE, 0, EM2B_POINT_INTACT},
                                                      {0, 0, 0, 0, EM2B_EMI_BREAKABLE, 1, EM2B_POINT_DAMAGED},
                                                      {0, 0, 0, 0, EM2B_EMI_BREAKABLE, 2, EM2B_POINT_INTACT}});
  Start(0);
  g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(emi.data(), static_cast<uint32_t>(emi.size()));
  const auto point = [](uint32_t n) {
    EmiPoint p{};
    EXPECT_TRUE(EmiPointGet(n, &p));
    return p;
  };
  Em2bCrackPoint(0, point(0));
  RoomFrames(R119Frame, 2);
  EXPECT_EQ(Flags() & (Flag(1) | Flag(4)), Flag(4)) << "barrier 0 cracked";
  Em2bBreakByRoom(1, point(1));
  Em2bBreakByRoom(2, point(2));
  RoomFrames(R119Frame, 2);
  EXPECT_EQ(Flags() & (Flag(2) | Flag(3)), Flag(2) | Flag(3)) << "barriers 1 and 2 broken";
  EXPECT_EQ(Flags() & (Flag(5) | Flag(6)), 0u) << "a break leaves no crack";
  g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(nullptr, 0);
}

TEST_F(R119, AfterTheFightTheArenaShowsItsEndAndTheFightDoesNotRestart) {
  Start(Flag(0) | Flag(7));
  EXPECT_TRUE(AreaIsEnabled(5));
  EXPECT_FALSE(AreaIsEnabled(3));
  EXPECT_FALSE(AreaIsEnabled(4));
  EXPECT_FALSE(Shown(36));
  EXPECT_FALSE(Shown(37));
  PlayerTo(At(2));
  RoomFrames(R119Frame, 5);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r119s00.evd"));

  // Before it: area 2 starts it, the giant of entry 40 comes and the doors lock.
  Build({ScriptArea(2), PresenceArea(3), PresenceArea(4), PresenceArea(5)});
  SetEntry(40);
  PlayerAway();
  Start(0);
  EXPECT_FALSE(AreaIsEnabled(5));
  PlayerTo(At(2));
  ASSERT_TRUE(FramesUntil(R119Frame, "EmSpawnSetEntry 40", 30));
  EXPECT_TRUE(Traced("EvtPlay event/evd/r119s00.evd"));
  EXPECT_NE(Flags() & Flag(0), 0u);
  // The placeholder giant is not active: the fight ends at once with r119s20.
  EXPECT_TRUE(FramesUntil(R119Frame, "RoomFlagSet 7", 30));
  EXPECT_TRUE(Traced("DoorUnlockSet 45"));
}

TEST_F(R119, MissingCollisionBlocksAreFaultsAndTheRestStands) {
  Start(0, {27, 30});
  EXPECT_TRUE(Traced("RoomFault collision block 27"));
  EXPECT_TRUE(Traced("RoomFault pole blocks 30 and 31"));
  EXPECT_EQ(Calls("HitObjCreate"), 3);
  Report(0);
  EXPECT_TRUE(Traced("EffSpawn 1 3"));
  EXPECT_FALSE(Shown(1));
}

// With progress flag 12 the second enemy joins once 900 fight frames have passed; a thrown object or a
// shot in flight among the room objects sends the count back to 600. The giant is the pool's
// placeholder, made active as it is spawned.
TEST_F(R119, TheSecondEnemyWaitsWhileThrownObjectsOrAShotFly) {
  struct Case {
    const char* name;
    uint8_t kind, routine;
    bool waits;
  };
  const Case cases[] = {
      {"thrown 26", 26, 0, true},
      {"thrown 42", 42, 0, true},
      {"shot in flight", 34, 1, true},
      {"shot at rest", 34, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t n = 0; n < 8; ++n) FlagArrayClear(n);
    GameProgressFlagSet(12);
    g_SystemWork->game.currentRoom = kRoom;  // the entries belong to this room
    SetEntry(40);
    SetEntry(41);
    Build({ScriptArea(2), PresenceArea(3), PresenceArea(4), PresenceArea(5)});
    PlayerAway();
    Start(0);
    RoomTraceSet([](const char* line) {
      Trace().push_back(line);
      if (std::string(line) == "GameRankFloor")
        if (EnemyBase* giant = EmFindBySetNo(40)) giant->stateBits |= 1u << 5;
    });
    ModelObject* flying = ObjCreateFromEnd(OBJ_KIND_STATIC_MODEL);  // an inert object of the kind's id
    ASSERT_NE(flying, nullptr);
    flying->id = c.kind;
    flying->routine[0] = c.routine;
    player_->routine[0] = 0;  // idle
    PlayerTo(At(2));
    ASSERT_TRUE(FramesUntil(R119Frame, "GameRankFloor", 30));
    PlayerAway();
    RoomFrames(R119Frame, 1200);
    EXPECT_EQ(Traced("Start JoinEvent"), !c.waits);
    ObjRelease(&g_ObjPool, flying);
    RoomFrames(R119Frame, 320);
    EXPECT_TRUE(Traced("Start JoinEvent")) << "the count runs on from 600 to 901";
    EXPECT_NE(FlagArrayTest(6), 0u);
    RoomTraceSet([](const char* line) { Trace().push_back(line); });
    if (EnemyBase* giant = EmFindBySetNo(40)) giant->stateBits &= ~(1u << 5);
    RoomFrames(R119Frame, 5);
    EvtTaskKillAll();
    ReleaseCharacters();
    for (int n : {40, 41}) g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] = 0;
  }
  GameProgressFlagClear(12);
}

}  // namespace

}  // namespace room_st1_r119_test
