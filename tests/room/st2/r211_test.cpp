// Room 0x211: the sockets filled by their items (socket 0 from the start without the game variant),
// the barrier's rise played or skipped to the same end, the enemy group placed only at entry, the
// messages of area 0 and the sockets, and the cabinets.
#include <gtest/gtest.h>

#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r211_test {

namespace {

using room_test::Flag;
using room_test::St2Test;

constexpr uint16_t kRoom = 0x211;
constexpr int kGroup[] = {170, 171, 172, 173, 174, 175};

class R211 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ASSERT_TRUE(ItemInventoryInit());
    g_SystemWork->game.normalDifficulty = 1;
    std::vector<scene_test::AreaDef> aev{ScriptArea(0, false), ScriptArea(4), ScriptArea(5)};
    for (uint8_t n : {7, 8}) {
      aev.push_back(ScriptArea(n, false));
      aev.back().trigger = 0;
    }
    Build(aev, {ItemArea(128), ItemArea(132)});
    PlayerAway();
  }
  void TearDown() override {
    g_ItemInventory = ItemInventory{};
    g_SystemWork->game.normalDifficulty = 0;
    St2Test::TearDown();
  }
  void Start(uint32_t flags = 0) {
    g_SystemWork->game.currentRoom = kRoom;
    for (int n : kGroup) SetEntry(n);
    SetObjects({{27}, {32}, {121}, {122}, {123}, {124}});
    St2Test::Start(kRoom, flags, room_test::R211File(), R211Init);
  }
  // The room entered again with its flags kept.
  void Reenter() {
    const uint32_t flags = RoomGetState(kRoom)->flags;
    EvtTaskKillAll();
    ReleaseCharacters();
    for (int n : kGroup) g_SystemWork->game.enemySet[n][0] = 0;
    Start(flags);
  }
  static void Use(uint16_t item) { g_ItemInventory.used = item; }
  static float BarrierY() { return SetObjGet(27)->position.y; }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  static int Placed() {
    int n = 0;
    for (int e : kGroup) n += EmFindBySetNo(e) ? 1 : 0;
    return n;
  }
};

// Without the variant socket 0 is filled at entry: item 111 alone raises the barrier by 30 a frame to
// 4600, then hides it and opens lock 61; a skip ends the same.
TEST_F(R211, TheSecondItemRaisesTheBarrierPlayedOrSkipped) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    TearDown();
    SetUp();
    g_SystemWork->game.normalDifficulty = 0;
    Start();
    EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
    EXPECT_TRUE(Shown(32));
    EXPECT_EQ(AreaIsEnabled(4), 0);
    RoomFrames(R211Frame, 2);
    Use(111);
    ASSERT_TRUE(FramesUntil(R211Frame, "RoomFlagSet 1", 3));
    ASSERT_TRUE(FramesUntil(R211Frame, "SndSeRequest 6 0", 40));
    RoomFrames(R211Frame, 2);
    EXPECT_FLOAT_EQ(std::fmod(BarrierY(), 30.0f), 0.0f);
    EXPECT_GT(BarrierY(), 0.0f);
    if (skip) {
      EvtSkip();
      RoomFrames(R211Frame, 3);
    } else {
      RoomFrames(R211Frame, 160);
      EXPECT_GE(BarrierY(), 4600.0f);
    }
    EXPECT_FALSE(Shown(27));
    EXPECT_TRUE(RoomDoorUnlockIs(61));
    EXPECT_TRUE(Traced("RoomFlagSet 2"));
    EXPECT_EQ(Calls("SndSeRequest 6 1"), 1);
  }
}

// With the variant neither socket is filled: item 110 alone waits for 111; later entries keep the
// placed model's socket shut, and after the rise the barrier stays hidden and area 0 silent.
TEST_F(R211, WithTheVariantBothItemsAreWantedAndTheirStateKept) {
  Start();
  EXPECT_FALSE(Shown(32));
  EXPECT_NE(AreaIsEnabled(4), 0);
  Use(110);
  RoomFrames(R211Frame, 50);
  EXPECT_FALSE(Traced("SndSeRequest 6 0"));
  Reenter();
  EXPECT_EQ(AreaIsEnabled(4), 0);
  EXPECT_NE(AreaIsEnabled(5), 0);
  Use(111);
  ASSERT_TRUE(FramesUntil(R211Frame, "RoomFlagSet 2", 250));
  Reenter();
  EXPECT_FALSE(Shown(27));
  PlayerTo(At(0));
  RoomFrames(R211Frame, 3);
  EXPECT_TRUE(scene_test::Recorded().messages.empty() || scene_test::Recorded().messages.back() != 3);
}

// The six come at entry with both items in hand or in place, not when the second is taken in the
// visit.
TEST_F(R211, TheEnemyGroupIsPlacedOnlyAtEntry) {
  ItemAdd(110, 1);
  Start();
  RoomFrames(R211Frame, 2);
  EXPECT_EQ(Placed(), 0);
  ItemAdd(111, 1);
  RoomFrames(R211Frame, 2);
  EXPECT_EQ(Placed(), 0);
  Reenter();
  EXPECT_EQ(Placed(), 6);
}

TEST_F(R211, Area0AndTheSocketsAnswerAndTheCabinetsOpenOnce) {
  ItemAdd(111, 1);
  Start();
  for (int area : {7, 8}) {
    AreaTrigger(area);
    RoomFrames(R211Frame, 60);
  }
  EXPECT_TRUE(Traced("SceDoorAnimate 0 0 26 122 121"));
  EXPECT_TRUE(Traced("SceDoorAnimate 0 0 26 123 124"));
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(3), 0u);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(4), 0u);
  Reenter();
  RoomFrames(R211Frame, 2);
  EXPECT_TRUE(Traced("SceDoorAnimate 0 1 -1 122 121"));
  EXPECT_TRUE(Traced("SceDoorAnimate 0 1 -1 123 124"));
  PlayerTo(At(0));
  RoomFrames(R211Frame, 2);
  PlayerTo(At(4));
  RoomFrames(R211Frame, 2);
  EXPECT_FALSE(Traced("SsRequest"));
  PlayerTo(At(5));
  RoomFrames(R211Frame, 2);
  EXPECT_TRUE(Traced("SsRequest"));
  const std::vector<int>& m = scene_test::Recorded().messages;
  ASSERT_GE(m.size(), 3u);
  EXPECT_EQ(m[0], 3);
  EXPECT_EQ(m[m.size() - 1], 0);
}

}  // namespace

}  // namespace room_st2_r211_test
