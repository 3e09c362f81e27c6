// Room 0x404: the counted kind from entry 245; counted groups counting only what is made, to their
// caps; one-shot groups by room flags 7 to 12, kept across visits; a unit that exists made again only
// when finished; the special enemy after 30 kills at 7 or fewer live (245 beyond x 10000, else 251),
// no trigger releasing while it is due; the start point with its guards in the random mode and the
// record's block by the point; the hide groups of wave flags 64 to 66.
#include <gtest/gtest.h>

#include "prog/enemy/common/em_common.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/room_files.h"
#include "room/st4/arena_fixture.h"

namespace room_st4_r404_test {

namespace {

using room_test::Bytes;
using room_test::Flag;
using room_test::Trace;

Bytes R404File() { return room_test::BlocksFile(35, {{33, Bytes(16, 33)}, {34, Bytes(16, 34)}}); }

class R404 : public room_test::ArenaTest {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    InArena(0x404);
    EntriesRange(0, 254);
    SetEntry(245, 0x11);  // the counted kind
  }
  void StartRoom(uint32_t flags = 0) {
    Start(0x404, flags, R404File(), R404Init);
    Frames(R404Frame, 1);  // the director's first count
  }
  // Presence areas at their own places; the player into one of them.
  void Areas(std::initializer_list<uint8_t> ids) {
    std::vector<scene_test::AreaDef> areas;
    for (uint8_t id : ids) areas.push_back(PresenceArea(id));
    Build(areas);
  }
};

TEST_F(R404, OnlyTheKindOfEntry245IsCountedAndThirtyKillsBringTheSpecialEnemyByThePlayersSide) {
  struct Case {
    float x;
    const char* line;
  };
  for (const Case c : {Case{20000.0f, "Spawn 245"}, Case{5000.0f, "Spawn 251"}}) {
    SCOPED_TRACE(c.line);
    std::vector<EnemyBase*> live;
    for (int n = 100; n < 138; ++n) live.push_back(Placed(n, At(n % 40), 0x11));
    Placed(139, At(1), 0x12);  // another kind: not counted
    StartRoom();
    // The kind is read; from now on entry 245 makes a character the fixture's pool can build.
    g_SystemWork->game.enemySet[245][EM_SET_ENTRY_ID] = EM_ID_PLACEHOLDER;
    PlayerTo(Vec4{c.x, 0.0f, 0.0f, 1.0f});
    Kill(std::vector<EnemyBase*>(live.begin(), live.begin() + 29));
    Frames(R404Frame, 2);
    EXPECT_FALSE(RoomGetState(0x404)->flags & Flag(6)) << "29 kills";
    Kill({live[29]});  // 30 kills, 8 live: due but waiting
    Frames(R404Frame, 2);
    EXPECT_EQ(Calls("Spawn "), 0);
    Kill({live[30]});  // 7 live
    Frames(R404Frame, 1);
    EXPECT_TRUE(RoomGetState(0x404)->flags & Flag(6));
    EXPECT_EQ(Lines("Spawn "), std::vector<std::string>{c.line});
    ClearScene();
    EntriesRange(0, 254);
    SetEntry(245, 0x11);
  }
}

TEST_F(R404, WhileTheSpecialEnemyIsDueNoTriggerReleases) {
  Areas({15, 9});
  std::vector<EnemyBase*> live;
  for (int n = 100; n < 140; ++n) live.push_back(Placed(n, At(n % 40), 0x11));
  StartRoom();
  Kill(std::vector<EnemyBase*>(live.begin(), live.begin() + 30));  // 10 live
  PlayerTo(At(9));
  Frames(R404Frame, 3);
  EXPECT_EQ(Calls("Spawn "), 0);
}

TEST_F(R404, CountedGroupsCountOnlyWhatIsMadeAndStopAtTheirCap) {
  Areas({23});
  StartRoom();
  // Group E (area 23, cap 10): 175 to 179. Entries 175 and 176 refuse (no entry of the room).
  for (int n : {175, 176}) g_SystemWork->game.enemySet[n][EM_SET_ENTRY_ID] = 0;
  PlayerTo(At(23));
  Frames(R404Frame, 1);
  EXPECT_EQ(Lines("Spawn "), (std::vector<std::string>{"Spawn 177", "Spawn 178", "Spawn 179"}));
  // The three made are finished later and made again; the refused two keep trying.
  Trace().clear();
  for (int n : {175, 176}) SetEntry(n);
  Frames(R404Frame, 1);
  EXPECT_EQ(Lines("Spawn "), (std::vector<std::string>{"Spawn 175", "Spawn 176"}));
  Trace().clear();
  Frames(R404Frame, 20);
  EXPECT_EQ(Calls("Spawn "), 0) << "all made; none finished to make again";
}

TEST_F(R404, AnExistingUnitIsMadeAgainOnlyWhenFinished) {
  Areas({8});
  StartRoom();
  EmCommon* busy = FighterOf(225, At(2));
  EmCommon* done = FighterOf(226, At(3));
  ASSERT_TRUE(busy && done);
  done->vanished = 1;
  PlayerTo(At(8));
  Frames(R404Frame, 1);
  EXPECT_TRUE(Traced("Respawn 226"));
  EXPECT_FALSE(Traced("Respawn 225"));
  EXPECT_TRUE(Traced("Spawn 227"));
}

TEST_F(R404, OneShotGroupsComeOnceAndTheirRoomFlagsKeepThemAwayOnTheNextVisit) {
  Areas({15, 16});
  StartRoom();
  PlayerTo(At(15));
  Frames(R404Frame, 2);
  EXPECT_EQ(Lines("Spawn "), (std::vector<std::string>{"Spawn 180", "Spawn 181", "Spawn 182", "Spawn 183"}));
  EXPECT_TRUE(RoomGetState(0x404)->flags & Flag(7));
  const uint32_t kept = RoomGetState(0x404)->flags;
  ClearScene();
  EntriesRange(0, 254);
  StartRoom(kept);
  PlayerTo(At(15));
  Frames(R404Frame, 5);
  EXPECT_EQ(Calls("Spawn 18"), 0) << "room flag 7 kept";
  PlayerTo(At(16));
  Frames(R404Frame, 1);
  EXPECT_EQ(Lines("Spawn "), (std::vector<std::string>{"Spawn 188", "Spawn 189", "Spawn 190"}));
}

TEST_F(R404, TheStartPointPlacesThePlayerAndItsGuardsInTheRandomModeAndPicksTheRecordsBlock) {
  struct Case {
    uint32_t r;
    float x;
    uint8_t block;
    int firstGuard;
  };
  for (const Case c : {Case{0, -640.0f, 33, 200}, Case{10, 2734.0f, 33, 160}, Case{2, 26356.0f, 34, 172}}) {
    SCOPED_TRACE(c.r);
    RandIs(c.r);
    game_.started.clear();
    StartRoom();
    EXPECT_FLOAT_EQ(player_->position.x, c.x);
    ASSERT_EQ(game_.started.size(), 1u);
    EXPECT_EQ(game_.started[0].position[0], c.x);
    EXPECT_EQ(game_.started[0].block[0], c.block);
    EXPECT_EQ(Lines("Guard ")[0], "Guard " + std::to_string(c.firstGuard));
    EXPECT_EQ(EmFindBySetNo(c.firstGuard)->startKind, c.r == 10 ? 6 : 0);
    ClearScene();
    EntriesRange(0, 254);
    SetEntry(245, 0x11);
  }
}

TEST_F(R404, WaveFlags64To66HideTheirGroupsAndShowThemAgain) {
  SetObjectsAt({24, 42, 56, 180});
  StartRoom();
  Frames(R404Frame, 1, {65});
  EXPECT_TRUE(FlagArrayTest(2));
  EXPECT_FALSE(SetObjGet(24)->flags & UNIT_DATA_BOUND);
  EXPECT_FALSE(SetObjGet(56)->flags & UNIT_DATA_BOUND);
  EXPECT_TRUE(SetObjGet(42)->flags & UNIT_DATA_BOUND);
  Frames(R404Frame, 1, {66});
  EXPECT_FALSE(FlagArrayTest(2));
  EXPECT_TRUE(FlagArrayTest(3));
  EXPECT_TRUE(SetObjGet(56)->flags & UNIT_DATA_BOUND);
  EXPECT_FALSE(SetObjGet(42)->flags & UNIT_DATA_BOUND);
  EXPECT_FALSE(SetObjGet(180)->flags & UNIT_DATA_BOUND);
}

}  // namespace

}  // namespace room_st4_r404_test
