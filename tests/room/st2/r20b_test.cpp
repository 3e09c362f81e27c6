// Room 0x20b: the layout without the game variant, the partner's stay that keeps the spawner out, the
// spawner's steps on their trigger flags and scripted draws, step 12's frame count, the group above
// 100, the kill bits by selector, item 122's lift and the chapter end.
#include <gtest/gtest.h>

#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r20b_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

// Each test sets up flags, items and entries, lets the fixture start the room with R20bInit, puts
// the player on a trigger area or fakes a pickup or an item's use, and steps R20bFrame a counted
// number of frames. Results are read back from the room's flags, the enemies found by entry
// number, the set objects' bound bits and the trace lines. The state is global, so whatever steers
// the set-up has to be in place before Start, and TearDown puts it back for the next test.
constexpr uint16_t kRoom = 0x20b;
constexpr uint32_t kStatPartner = 101;
// The spawner's entries.
constexpr int kEntries[] = {4, 5, 6, 10, 11, 13, 14, 17, 20, 21, 22, 23, 24, 25, 26, 27, 28};

std::vector<uint32_t> g_draws;
size_t g_draw = 0;
// Hands out g_draws in order and then 0 for good, so a step drawing more often than its case lists
// still gets a fixed value: with {5} the first draw is 5 and the second 0. g_draw has to go back
// to 0 with each new list.
uint32_t Scripted() { return g_draw < g_draws.size() ? g_draws[g_draw++] : 0; }

class R20b : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ASSERT_TRUE(ItemInventoryInit());
    g_SystemWork->game.normalDifficulty = 1;
    StatFlagClear(kStatPartner);
    Areas();
    PlayerAway();
  }
  void TearDown() override {
    MathRandSourceSet(nullptr);
    for (uint32_t& w : g_SystemWork->game.itemFlags) w = 0;
    g_ItemInventory = ItemInventory{};
    g_SystemWork->game.normalDifficulty = 0;
    g_SystemWork->game.enemySetList = 0;
    StatFlagClear(kStatPartner);
    St2Test::TearDown();
  }
  void Areas() {
    std::vector<scene_test::AreaDef> aev{ScriptArea(2), ScriptArea(4), PresenceArea(5), ScriptArea(22),
                                         PresenceArea(25), PresenceArea(27), PresenceArea(28)};
    for (uint32_t n = 64; n <= 76; ++n) aev.push_back(FlagArea(n));
    std::vector<scene_test::AreaDef> items;
    for (int id : {128, 129, 130, 132, 134, 135, 136, 137, 140, 141}) {
      items.push_back(ItemArea(id));
      if (id == 129 || id == 134) {  // items whose pickup the spawner watches (taken flags 60 and 65)
        items.back().kind = AREA_KIND_ITEM;
        items.back().data = {{AREA_ITEM_FLAG, scene_test::U16(static_cast<uint16_t>(id - 69))}};
      }
    }
    Build(aev, items);
  }
  void Start(uint32_t flags = Flag(21)) {
    g_SystemWork->game.currentRoom = kRoom;
    for (int n : kEntries) SetEntry(n);
    St2Test::Start(kRoom, flags, room_test::BlocksFile(29, {{27, room_test::ChainModel(2)}, {28, worldtest::TexturePack()}}),
                   R20bInit);
  }
  // Lets one test start the room several times. Without it EmFindBySetNo could still find an
  // earlier case's enemies, and the trace would still hold its lines. The random source, the
  // variant and the set list are left as they are.
  void Reset() {
    EvtTaskKillAll();
    ReleaseCharacters();
    for (int n : kEntries) g_SystemWork->game.enemySet[n][0] = 0;
    room_test::Trace().clear();
    Areas();
    EtcReset();
    PlayerAway();
  }
  static bool Made(int entry) { return EmFindBySetNo(entry) != nullptr; }
  static bool RoomFlag(int n) { return (RoomGetState(kRoom)->flags & Flag(n)) != 0; }
};

TEST_F(R20b, WithoutTheVariantFlag1IsForcedTheBoxesGoAndNoSpawnerRuns) {
  g_SystemWork->game.normalDifficulty = 0;
  for (int instance : {9, 10, 14, 15}) ItemBoxAt(instance);
  SetObjects({{134}, {135}, {136}, {137}, {138}, {166}});
  // No flag is passed in, so flag 1 below has to come from the room's own set-up.
  Start(0);
  EXPECT_TRUE(RoomFlag(1));
  EXPECT_EQ(Lines("ItemBoxRelease"),
            (std::vector<std::string>{"ItemBoxRelease 9", "ItemBoxRelease 10", "ItemBoxRelease 14", "ItemBoxRelease 15"}));
  for (int n : {134, 135, 136, 137, 138}) EXPECT_EQ(SetObjGet(n)->flags & UNIT_DATA_BOUND, 0u) << n;
  EXPECT_NE(SetObjGet(166)->flags & UNIT_DATA_BOUND, 0u);
  for (int id : {128, 129, 130, 136}) EXPECT_EQ(AreaIsEnabled(id), 0) << id;
  // Area 64 triggers step 1, which brings in entry 17 when the spawner runs, so its absence tells
  // that the spawner is out.
  PlayerTo(FlagAt(64));
  RoomFrames(R20bFrame, 5);
  EXPECT_FALSE(Made(17));
  EXPECT_FALSE(Traced("BgmRoomPlay"));
  EXPECT_TRUE(Traced("ReadModuleGet"));
}

TEST_F(R20b, WithThePartnerAlongNoSpawnerAndNoPreload) {
  StatFlagSet(kStatPartner);
  Start();
  PlayerTo(FlagAt(64));
  RoomFrames(R20bFrame, 5);
  EXPECT_FALSE(Made(17));
  EXPECT_FALSE(RoomFlag(2));
  // Differs from the room without the variant, where this line is traced though the spawner is out
  // there too.
  EXPECT_FALSE(Traced("ReadModuleGet"));
}

// Each step from a fresh room: the trigger it stands in, the draws it takes, the room flag it sets
// and the entries it brings in.
TEST_F(R20b, TheSpawnersStepsOnTheirTriggers) {
  struct Case {
    const char* name;
    uint32_t trigger;
    std::vector<uint32_t> draws;
    int flag;
    std::vector<int> made;
  };
  // Step 2 answers to either of two areas. Step 8 stands on 69 in all its cases and lets the draw
  // choose a single entry: 1 gives 21, 5 gives 22 and 3 gives 20.
  const Case cases[] = {
      {"step 1", 64, {}, 2, {17, 6, 4, 5}},
      {"step 2", 65, {}, 3, {4, 5}},
      {"step 2 on 66", 66, {}, 3, {4, 5}},
      {"step 4 without a guard", 73, {}, 9, {}},
      {"step 5", 67, {}, 4, {6}},
      {"step 7", 70, {}, 6, {23}},
      {"step 8 draws 1", 69, {1}, 5, {21}},
      {"step 8 draws 5", 69, {5}, 5, {22}},
      {"step 8 draws 3", 69, {3}, 5, {20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    g_draws = c.draws;
    g_draw = 0;
    MathRandSourceSet(Scripted);
    Start();
    PlayerTo(FlagAt(c.trigger));
    RoomFrames(R20bFrame, 4);
    EXPECT_TRUE(RoomFlag(c.flag));
    for (int n : kEntries) {
      const bool expected = std::find(c.made.begin(), c.made.end(), n) != c.made.end();
      EXPECT_EQ(Made(n), expected) << n;
    }
    EXPECT_FALSE(Traced("EmDoorOpenFrom 6"));
    MathRandSourceSet(nullptr);
  }
}

TEST_F(R20b, Step4BurstsDoor6OnlyWithAGuardAwake) {
  DoorAt(6);
  Start();
  PlayerTo(FlagAt(65));  // step 2 wakes entries 4 and 5
  RoomFrames(R20bFrame, 3);
  ASSERT_TRUE(Made(4));
  EmFindBySetNo(4)->stateBits |= 1u << 5;  // awake
  PlayerTo(FlagAt(73));
  RoomFrames(R20bFrame, 2);
  EXPECT_TRUE(RoomFlag(9));
  // Two frames on the trigger but one call: the burst isn't repeated while he stands there.
  EXPECT_EQ(Calls("EmDoorOpenFrom 6"), 1);
}

TEST_F(R20b, Step12BindsEntry24OnThe151stCountedFrame) {
  Start();
  RoomFrames(R20bFrame, 10);  // the item not taken yet: no frame counted
  AreaItemMarkTaken(65, 0);
  ASSERT_NE(AreaIsItemTaken(134), 0);
  // Had the ten frames before the pickup counted, entry 24 would come on frame 141 of these (10 +
  // 141 = 151) and the check for its absence would fail.
  RoomFrames(R20bFrame, 150);
  EXPECT_TRUE(Made(25)) << "step 11 on the same pickup";
  EXPECT_FALSE(Made(24));
  RoomFrames(R20bFrame, 1);
  EXPECT_TRUE(Made(24));
  EXPECT_TRUE(RoomFlag(10));
}

TEST_F(R20b, TheGroupShowsAbove100AndSwitchesOnlyOnAChange) {
  SetObjects({{51}, {160}});
  Start();
  // x and z stay put so that only the height changes between calls. Three frames leave time for a
  // needless second switch to show up in the count.
  const auto at = [&](float y) {
    PlayerTo(Vec4{-50000.0f, y, -50000.0f, 1.0f});
    RoomFrames(R20bFrame, 3);
  };
  at(500.0f);
  EXPECT_EQ(Calls("Group"), 1) << "the set-up's show alone";
  at(100.0f);
  EXPECT_EQ(Lines("Group").back(), "Group hidden");
  EXPECT_EQ(SetObjGet(51)->flags & UNIT_DATA_BOUND, 0u);
  at(100.0f);
  EXPECT_EQ(Calls("Group"), 2);
  // 100 itself hides the group and 100.5 shows it, so the limit is strict.
  at(100.5f);
  EXPECT_EQ(Lines("Group").back(), "Group shown");
  EXPECT_NE(SetObjGet(160)->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_EQ(Calls("Group"), 3);
  // Flag 76 held: hidden wherever he stands.
  PlayerTo(Vec4{FlagAt(76).x, 500.0f, 0.0f, 1.0f});
  // A height of 500 left the group shown before, so hiding it now is the flag area's doing.
  RoomFrames(R20bFrame, 2);
  EXPECT_EQ(Lines("Group").back(), "Group hidden");
}

TEST_F(R20b, TheKillBitsClearTheEntryOfTheCurrentSelector) {
  struct Case {
    int list;
    int entryCleared;
  };
  // -1 matches neither entry, so with selector 5 both 2 and 16 must keep bit 0.
  for (const Case& c : {Case{3, 2}, Case{4, 16}, Case{5, -1}}) {
    SCOPED_TRACE(c.list);
    Reset();
    g_SystemWork->game.enemySetList = static_cast<int8_t>(c.list);
    g_SystemWork->game.currentRoom = kRoom;
    for (int n : {2, 16}) SetEntry(n);
    EmSetKillBitSet(2, 3);
    Start();
    for (int n : {2, 16}) EXPECT_EQ((g_SystemWork->game.enemySet[n][0] & 1) == 0, n == c.entryCleared) << n;
    // Reset clears the entries in kEntries, and 2 and 16 aren't among them.
    for (int n : {2, 16}) g_SystemWork->game.enemySet[n][0] = 0;
  }
}

TEST_F(R20b, Item122RaisesSetObject143AndOpensLock55) {
  SetObjects({{143}});
  Start();
  // Cleared after Start, so that lock 55 found open below can't be left over from the set-up.
  for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
  PlayerTo(At(4));
  RoomFrames(R20bFrame, 2);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{1});
  PlayerAway();
  g_ItemInventory.used = 122;
  RoomFrames(R20bFrame, 3);
  EXPECT_TRUE(RoomDoorUnlockIs(55));
  EXPECT_TRUE(RoomFlag(1));
  ASSERT_TRUE(FramesUntil(R20bFrame, "CamSetById 5", 400));
  RoomFrames(R20bFrame, 120);
  EXPECT_EQ(SetObjGet(143)->flags & UNIT_DATA_BOUND, 0u) << "hidden at the end";
  EXPECT_EQ(AreaIsEnabled(5), 0);
}

TEST_F(R20b, Area2PlaysTheSceneAndChapter7sEndOnce) {
  Start();
  PlayerTo(At(2));
  // The wait ends with the chapter's line, so the enemies' removal and flag 0 must be done by that
  // frame.
  ASSERT_TRUE(FramesUntil(R20bFrame, "SceChapterEnd 7 -1", 20));
  EXPECT_TRUE(Traced("SceRemoveEnemies"));
  EXPECT_TRUE(RoomFlag(0));
}

}  // namespace

}  // namespace room_st2_r20b_test
