// Room 0x400: the start point and record by a seeded MathRand; the first count on the second frame;
// waves only from frame 451, filling to 8 live; the kill thresholds 10, 25 and 35 with their revival
// pairs and points (flags 66 and 96); a pending revival blocking every wave until 6 or fewer live; item
// groups once; set object 30 following flag 97; status flag 19 stopping the counts; rank event 14 by
// the language byte; doors open at once on a later entry.
#include <gtest/gtest.h>

#include "prog/room/st4/st4_rooms.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/room_files.h"
#include "room/st4/arena_fixture.h"

namespace room_st4_r400_test {

namespace {

using room_test::Bytes;
using room_test::Flag;
using room_test::Trace;

Bytes R400File() { return room_test::BlocksFile(46, {{45, Bytes(16, 4)}}); }

class R400 : public room_test::ArenaTest {
 protected:
  void SetUp() override {
    ArenaTest::SetUp();
    InArena(0x400);
    g_OptionWork->language = 0;
  }
  void StartRoom(uint32_t flags = 0) { Start(0x400, flags, R400File(), R400Init); }
  // Past the 450 frames before the waves, without any wave flag.
  static void ToWaves() { Frames(R400Frame, 451); }
};

TEST_F(R400, TheStartPointIsRandByThreeAndTheRecordHoldsBlock45AndTheModesNumbers) {
  struct Case {
    uint32_t r;
    float x, yaw;
  };
  for (const Case c : {Case{0, -12400.0f, 2.486f}, Case{4, -7526.0f, 0.63f}, Case{0x105, 25337.0f, -1.66f}}) {
    SCOPED_TRACE(c.r);
    game_.started.clear();
    RandIs(c.r);
    StartRoom();
    ASSERT_EQ(game_.started.size(), 1u);
    const TimedModeStartRecord& r = game_.started[0];
    EXPECT_EQ(r.position[0], c.x);
    EXPECT_EQ(r.rotation[1], c.yaw);
    ASSERT_NE(r.block, nullptr);
    EXPECT_EQ(r.block[0], 4);
    EXPECT_EQ(r.mode * 100 + r.numbers[0], 102u) << "mode 1, numbers from 2";
    EXPECT_TRUE(StatFlagTest(83));
    ClearScene();
  }
}

TEST_F(R400, TheFirstCountIsTakenOnTheSecondFrameAndKillsCountFromIt) {
  StartRoom();
  const auto early = LiveFor({1, 2, 3});
  Frames(R400Frame, 1);
  EXPECT_FALSE(FlagArrayTest(0));
  Kill({early[0]});  // dead before the first count
  Frames(R400Frame, 1);
  EXPECT_TRUE(FlagArrayTest(0));
  // 2 counted; 10 more must die for the first threshold.
  const auto more = LiveFor({20, 21, 22, 23, 24, 25, 26, 27, 28, 29});
  ToWaves();
  EXPECT_FALSE(FlagArrayTest(3)) << "more live than counted is no kill (no wrap below 0)";
}

TEST_F(R400, WavesStartAfterFrame450AndFillToEightLive) {
  EntriesRange(0, 200);
  StartRoom();
  const auto live = LiveFor({150, 151, 152, 153, 154, 155});
  Frames(R400Frame, 450, {64});
  EXPECT_EQ(Calls("Spawn "), 0);
  EXPECT_FALSE(FlagArrayTest(1));
  Frames(R400Frame, 1, {64});
  EXPECT_TRUE(FlagArrayTest(1));
  // Six live: the wave's first two entries make it 8, then it stops for the frame.
  EXPECT_EQ(Lines("Spawn "), (std::vector<std::string>{"Spawn 11", "Spawn 12"}));
  Trace().clear();
  // The placeholders spawned are not counted next frame: two more come until 8 are counted again.
  Kill({live[0]});
  Frames(R400Frame, 1, {64});
  EXPECT_EQ(Lines("Spawn ")[0], "Spawn 64");
  Trace().clear();
  Frames(R400Frame, 1);  // no wave flag: nothing
  EXPECT_EQ(Calls("Spawn "), 0);
}

TEST_F(R400, KillThresholdsRaiseRevivalsThatWaitForSixLiveAndBlockWaves) {
  EntriesRange(0, 200);
  StartRoom();
  std::vector<EnemyBase*> live;
  for (int n = 160; n < 180; ++n) live.push_back(Placed(n, At(n % 40), 0x11));
  Frames(R400Frame, 2);  // total 20
  ToWaves();
  // 10 killed: flags 3 and 16; 10 still live, so the revival waits and no wave runs.
  Kill(std::vector<EnemyBase*>(live.begin(), live.begin() + 10));
  Trace().clear();
  Frames(R400Frame, 1, {64});
  EXPECT_TRUE(FlagArrayTest(3));
  EXPECT_TRUE(FlagArrayTest(16));
  Trace().clear();
  Frames(R400Frame, 3, {64});
  EXPECT_EQ(Calls("Spawn "), 0) << "a pending revival blocks the waves";
  EXPECT_EQ(Calls("Revive "), 0) << "10 live: more than 6";
  // 4 more die: 6 live, the pair comes back and the flag clears.
  Kill(std::vector<EnemyBase*>(live.begin() + 10, live.begin() + 14));
  Frames(R400Frame, 1);
  EXPECT_EQ(Lines("Revive "), (std::vector<std::string>{"Revive 17", "Revive 18"}));
  EXPECT_FALSE(FlagArrayTest(16));
}

TEST_F(R400, TheThresholds10And25And35EachRaiseTheirFlagAndTheirPairOnce) {
  struct Case {
    int kills;
    std::vector<uint32_t> set, clear;
  };
  const std::vector<Case> cases = {{9, {}, {3, 16}},
                                   {10, {3, 16}, {4, 17}},
                                   {25, {3, 16, 4, 17}, {5, 18}},
                                   {35, {3, 16, 4, 17, 5, 18}, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kills);
    StartRoom();
    std::vector<EnemyBase*> live;
    for (int n = 150; n < 190; ++n) live.push_back(Placed(n, At(n % 40), 0x11));
    Frames(R400Frame, 2);  // total 40
    ToWaves();
    Kill(std::vector<EnemyBase*>(live.begin(), live.begin() + c.kills));
    R400Frame();  // 31 live or fewer, more than 6: no revival yet
    for (uint32_t f : c.set) EXPECT_TRUE(FlagArrayTest(f)) << f;
    for (uint32_t f : c.clear) EXPECT_FALSE(FlagArrayTest(f)) << f;
    Kill(std::vector<EnemyBase*>(live.begin() + c.kills, live.end()));
    ClearScene();
    for (uint32_t f = 0; f < 32; ++f) FlagArrayClear(f);
  }
}

// Each pending flag revives its pair (16: entries 17 and 18, 17: 97 and 98, 18: 118 and 119) at the
// revival points of the wave flags (66: entries 17 and 18, else 96: 97 and 98, else 117 and 118).
TEST_F(R400, RevivalPairsAndPointsFollowFlags66And96) {
  struct Case {
    uint32_t pending;
    int first;
    std::vector<uint32_t> flags;
    int point;
  };
  for (const Case& c : {Case{16, 17, {}, 117}, Case{16, 17, {96}, 97}, Case{16, 17, {66, 96}, 17},
                        Case{17, 97, {}, 117}, Case{18, 118, {}, 117}}) {
    SCOPED_TRACE(testing::Message() << c.pending << " " << c.point);
    EntriesRange(0, 200);
    for (int p : {c.point, c.point + 1}) PlacementAt(p, static_cast<int16_t>(100 * p), 0, 50, 0);
    StartRoom();
    ToWaves();
    FlagArraySet(c.pending);
    for (uint32_t f : c.flags) FlagArraySet(f);
    R400Frame();
    EXPECT_EQ(Lines("Revive "), (std::vector<std::string>{"Revive " + std::to_string(c.first),
                                                          "Revive " + std::to_string(c.first + 1)}));
    EnemyBase* a = EmFindBySetNo(c.first);
    EnemyBase* b = EmFindBySetNo(c.first + 1);
    ASSERT_TRUE(a && b);
    EXPECT_FLOAT_EQ(a->position.x, 1000.0f * c.point);
    EXPECT_FLOAT_EQ(b->position.x, 1000.0f * (c.point + 1));
    EXPECT_FALSE(FlagArrayTest(c.pending));
    for (uint32_t f : {66u, 96u}) FlagArrayClear(f);
    ClearScene();
  }
}

TEST_F(R400, ItemGroupsComeOnceWhenTheirItemIsTakenAndTheirFlagAllows) {
  EntriesRange(0, 200);
  std::vector<scene_test::AreaDef> items;
  for (int id : {128, 129}) {
    scene_test::AreaDef a = ItemArea(id);
    a.kind = AREA_KIND_ITEM;
    a.data = {{AREA_ITEM_ID, scene_test::U16(30)}, {AREA_ITEM_FLAG, scene_test::U16(static_cast<uint16_t>(id - 120))},
              {AREA_ITEM_ROOM_BIT, scene_test::U16(0)}};
    items.push_back(a);
  }
  Build({}, items);
  StartRoom();
  ToWaves();
  AreaItemMarkTaken(8, 0);
  AreaItemMarkTaken(9, 0);
  Frames(R400Frame, 1, {72});
  EXPECT_EQ(Lines("Spawn "), (std::vector<std::string>{"Spawn 60", "Spawn 61", "Spawn 62"}));
  EXPECT_NE(RoomGetState(0x400)->flags & Flag(0), 0u);
  EXPECT_EQ(RoomGetState(0x400)->flags & Flag(1), 0u) << "group B's flag 73 is clear";
  Trace().clear();
  Frames(R400Frame, 2, {72});
  EXPECT_EQ(Calls("Spawn "), 0);
}

TEST_F(R400, SetObject30FollowsFlag97AndStatusFlag19StopsOnlyTheCounts) {
  SetObjectsAt({30});
  StartRoom();
  StatFlagSet(19);
  Frames(R400Frame, 3, {97});
  EXPECT_TRUE(FlagArrayTest(7)) << "the hidden object does not stop";
  EXPECT_FALSE(SetObjGet(30)->flags & UNIT_DATA_BOUND);
  EXPECT_FALSE(FlagArrayTest(0)) << "no count under status flag 19";
  R400Frame();
  EXPECT_FALSE(FlagArrayTest(7));
  EXPECT_TRUE(SetObjGet(30)->flags & UNIT_DATA_BOUND);
  StatFlagClear(19);
}

TEST_F(R400, RankEvent14IsReportedEveryFrameUnlessTheLanguageIs0) {
  for (uint8_t language : {0, 1, 3}) {
    SCOPED_TRACE(language);
    g_OptionWork->language = language;
    StartRoom();
    Frames(R400Frame, 3);
    EXPECT_EQ(Calls("GameRankEvent"), language ? 3 : 0);
    ClearScene();
  }
  g_OptionWork->language = 0;
}

TEST_F(R400, AnOpenedDoorIsOpenAtOnceOnTheNextEntry) {
  Build({ScriptArea(11)});
  StartRoom(Flag(3));
  Frames(R400Frame, 2);
  EXPECT_EQ(Calls("SceDoorAnimate"), 1) << "the return-visit function of area 11's door";
}

}  // namespace

}  // namespace room_st4_r400_test
