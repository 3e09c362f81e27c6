// Room 0x207: the squad's routes by the area the player enters and where the member stands (the
// random bit scripted), the dispatch's cooldown, the items set into their slots by the use area, the
// reveal for the right arrangement only, the ambush's height count and its skip, and the hints by the
// language.
#include <gtest/gtest.h>

#include "prog/menu/item/item_inventory.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r207_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x207;
uint32_t g_coin = 0;

class R207 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    ASSERT_TRUE(ItemInventoryInit());
    g_SystemWork->game.currentRoom = kRoom;
    for (uint32_t& w : g_SystemWork->game.doorUnlockFlags) w = 0;
    g_OptionWork->language = 0;
    MathRandSourceSet([] { return g_coin; });
    FlagArrayClear(1);
    Areas();
    PlayerAway();
  }
  void TearDown() override {
    MathRandSourceSet(nullptr);
    g_ItemInventory = ItemInventory{};
    g_OptionWork->language = 0;
    for (int entry = 200; entry <= 220; ++entry) g_SystemWork->game.enemySet[entry][0] = 0;
    St2Test::TearDown();
  }
  void Areas() {
    std::vector<scene_test::AreaDef> aev;
    for (uint8_t id : {2, 13, 14, 15}) aev.push_back(ScriptArea(id));
    for (uint8_t id : {1, 5, 6, 7, 8, 9, 10, 11, 12}) {
      scene_test::AreaDef a = PresenceArea(id);
      a.checker = AREA_CHECK_PLAYER | AREA_CHECK_OTHERS;
      a.radius = 3000.0f;
      aev.push_back(a);
    }
    Build(aev, {ItemArea(128), ItemArea(135)});
  }
  // Flag 11: the ambush played (the tests of the squad leave it out).
  void Start(uint32_t flags, bool objects = true) {
    if (objects) SetObjects({{4}, {5}, {7}, {8}, {24}});
    St2Test::Start(kRoom, flags, room_test::BlocksFile(4, {}), R207Init);
  }
  static Vec4 Near(int area, float dx) { return Vec4{At(area).x + dx, 0.0f, 0.0f, 1.0f}; }
};

// Members 7 and 8 (entries 216 and 217) in an area (or none: -1), the player entering another:
// the farther is routed by the table.
TEST_F(R207, TheRouteByTheAreaEnteredAndWhereTheMemberStands) {
  struct Case {
    int entered, memberIn;
    uint32_t coin;
    int route;
  };
  const Case cases[] = {
      {5, 6, 0, 1},   {5, 7, 0, 0},   {5, -1, 0, 14}, {5, 8, 0, 9},  {5, 8, 1, 12},
      {6, 5, 0, 2},   {6, 8, 0, 3},   {6, 7, 0, 10},  {6, 7, 1, 11}, {6, -1, 0, 14},
      {8, 6, 0, 5},   {8, 7, 0, 4},   {8, 5, 0, 12},  {8, 5, 1, 9},  {8, -1, 0, 14},
      {7, 5, 0, 6},   {7, 8, 0, 7},   {7, 6, 0, 11},  {7, 6, 1, 8}, {7, -1, 0, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.entered) + " " + std::to_string(c.memberIn) + " " + std::to_string(c.coin));
    Trace().clear();
    Areas();
    g_coin = c.coin;
    const Vec4 far{0.0f, 0.0f, 90000.0f, 1.0f};
    Placed(216, c.memberIn < 0 ? far : Near(c.memberIn, 100.0f));
    Placed(217, c.memberIn < 0 ? Vec4{100.0f, 0.0f, 90000.0f, 1.0f} : Near(c.memberIn, -100.0f));
    Start(Flag(0) | Flag(10) | Flag(11), &c == cases);
    RoomFrames(R207Frame, 2);
    PlayerTo(At(c.entered));
    FramesUntil(R207Frame, "Route member", 3);
    const std::vector<std::string> routes = Lines("Route member");
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_NE(routes[0].find("area " + std::to_string(c.entered) + " route " + std::to_string(c.route)),
              std::string::npos)
        << routes[0];
    EvtTaskKillAll();
    ReleaseCharacters();
    PlayerAway();
  }
}

// After a dispatch the next waits 150 frames; with one active member there is none.
TEST_F(R207, EachDispatchIsFollowedBy150FramesOfCooldown) {
  Placed(216, Vec4{0.0f, 0.0f, 90000.0f, 1.0f});
  EnemyBase* second = Placed(217, Vec4{100.0f, 0.0f, 90000.0f, 1.0f});
  Start(Flag(0) | Flag(10) | Flag(11));
  RoomFrames(R207Frame, 2);
  PlayerTo(At(5));
  RoomFrames(R207Frame, 2);
  ASSERT_EQ(Calls("Route member"), 1);
  int frames = 0;
  for (int area : {6, 8, 7, 5, 6, 8, 7, 5}) {
    for (int i = 0; i < 20 && Calls("Route member") == 1; ++i, ++frames) {
      PlayerTo(i % 2 ? At(area) : Vec4{-50000.0f, 0.0f, 0.0f, 1.0f});
      RoomFrames(R207Frame, 1);
    }
  }
  EXPECT_EQ(Calls("Route member"), 2);
  EXPECT_GE(frames, 150);
  EXPECT_LE(frames, 152);
  // One active member: no route at all.
  second->stateBits &= ~(1u << 5);
  RoomFrames(R207Frame, 160);
  PlayerTo(At(6));
  RoomFrames(R207Frame, 3);
  EXPECT_EQ(Calls("Route member"), 2);
}

// Item 128 used in area 9 goes to slot A, elsewhere to slot B; the right arrangement reveals.
TEST_F(R207, TheItemsSlotsAndTheReveal) {
  Start(Flag(10) | Flag(11));  // call 13 made before: the communicator holds nothing
  EXPECT_TRUE(Traced("RoomFlagSet 5"));  // the first visit: 128 in B, 196 in A
  EXPECT_TRUE(Traced("RoomFlagSet 6"));
  // Entered again with both slots emptied, as if taken.
  EvtTaskKillAll();
  Start(Flag(0) | Flag(10) | Flag(11), false);
  RoomState* state = RoomGetState(kRoom);
  PlayerTo(At(9));
  RoomFrames(R207Frame, 2);
  g_ItemInventory.used = 128;
  RoomFrames(R207Frame, 3);
  EXPECT_NE(state->flags & Flag(4), 0u) << "128 in slot A";
  ASSERT_FALSE(scene_test::Recorded().messages.empty());
  EXPECT_EQ(scene_test::Recorded().messages.back(), 1) << "its hint";
  PlayerAway();
  RoomFrames(R207Frame, 2);
  g_ItemInventory.used = 196;
  RoomFrames(R207Frame, 3);
  EXPECT_NE(state->flags & Flag(7), 0u) << "196 in slot B";
  ASSERT_TRUE(FramesUntil(R207Frame, "DoorUnlockSet 68", 200));
  EXPECT_TRUE(Traced("RoomFlagSet 1"));
  EXPECT_FLOAT_EQ(SetObjGet(24)->position.z, -9500.0f);
  EXPECT_NE(AreaIsEnabled(1), 0);
}

TEST_F(R207, AWrongFullArrangementRevealsNothing) {
  Start(Flag(10) | Flag(11));  // 196 in A, 128 in B
  RoomFrames(R207Frame, 60);
  EXPECT_FALSE(Traced("RoomFlagSet 1"));
  EXPECT_FALSE(RoomDoorUnlockIs(68));
  EXPECT_EQ(AreaIsEnabled(15), 0) << "slot A full";
  EXPECT_EQ(AreaIsEnabled(2), 0) << "slot B full";
}

// The ambush: 300 frames above 4100 are not enough, 301 in a row are; a skip still sends 212 and 213.
TEST_F(R207, TheAmbushAfter301FramesAboveTheHeightAndItsSkip) {
  for (int n : {211, 212, 213}) SetEntry(n);
  Start(Flag(0) | Flag(10));
  const Vec4 high{-50000.0f, 4200.0f, 0.0f, 1.0f};
  PlayerTo(high);
  RoomFrames(R207Frame, 299);
  PlayerAway();  // the count restarts
  RoomFrames(R207Frame, 1);
  PlayerTo(high);
  RoomFrames(R207Frame, 300);
  EXPECT_FALSE(Traced("RoomFlagSet 11"));
  RoomFrames(R207Frame, 2);
  EXPECT_TRUE(Traced("RoomFlagSet 11"));
  ASSERT_TRUE(FramesUntil(R207Frame, "CamSetById 7", 3));
  EvtSkip();
  RoomFrames(R207Frame, 3);
  EXPECT_NE(FlagArrayTest(1), 0);
  EXPECT_GE(Calls("Send member 3 mode 13"), 1);
  EXPECT_GE(Calls("Send member 4 mode 13"), 1);
  EXPECT_EQ(Calls("Route member"), 0) << "the leader is never routed";
}

// With the language byte 1 the slot's hint is not shown; the item screen still opens.
class R207Language : public R207, public testing::WithParamInterface<uint8_t> {};

TEST_P(R207Language, TheHintOnlyInLanguage0ButTheItemScreenOpensAnyway) {
  g_OptionWork->language = GetParam();
  ASSERT_TRUE(ItemAdd(uint16_t{128}, 1u));
  Start(Flag(0) | Flag(10) | Flag(11));  // both slots empty
  PlayerTo(At(15));
  RoomFrames(R207Frame, 5);
  EXPECT_EQ(scene_test::Recorded().messages.empty(), GetParam() != 0);
  EXPECT_TRUE(Traced("SsRequest"));
}

INSTANTIATE_TEST_SUITE_P(Languages, R207Language, testing::Values(uint8_t{0}, uint8_t{1}, uint8_t{7}));

}  // namespace

}  // namespace room_st2_r207_test
