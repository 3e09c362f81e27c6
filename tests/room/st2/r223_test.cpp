// Room 0x223 on recording fakes: the swing law of the lever (one-way, +1.85 e a frame) and of the
// lock (back-only, -e), the heights rebuilt per stage, the first stage's run, the lock needed before
// the second, the director's group 220-223 by difficulty mode, and the charge without its models.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st2/r22x_m_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r223_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x223;

class R223 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    std::vector<scene_test::AreaDef> areas = {ScriptArea(3, false), ScriptArea(4, false), ScriptArea(5), ScriptArea(17, false)};
    for (uint8_t id : {6, 7, 8, 9, 10, 11, 12, 13, 18, 19, 20}) areas.push_back(PresenceArea(id));
    Build(areas, {ItemArea(128)});
    SetObjectsAt(Objects());
    PlayerAway();
    g_SystemWork->game.enemySetList = 5;
    FlagArrayClear(0), FlagArrayClear(64);
  }
  virtual std::vector<uint8_t> Objects() const { return {10, 11, 12, 13, 22, 24, 25, 29, 91}; }
  void TearDown() override {
    g_ItemInventory = ItemInventory{};
    scene_test::Recorded().answer = 1;
    g_SystemWork->game.difficultyMode = 1;
    g_SystemWork->game.enemySetList = 0;
    FlagArrayClear(0), FlagArrayClear(64);
    St2Test::TearDown();
  }
  void Start(uint32_t flags) {
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::R223File(), R223Init);
  }
  static uint32_t Flags() { return RoomGetState(kRoom)->flags; }
  static float Y(int n) { return SetObjGet(n)->position.y; }
  // The player into an area until its answer is traced (the trace begun afresh), then away.
  static bool Ask(int area, uint8_t answer) {
    Trace().clear();
    scene_test::Recorded().answer = answer;
    Place(g_PlayerUnit, St2Test::At(area));
    const bool asked = FramesUntil(R223Frame, "Answer " + std::to_string(answer), 60);
    Place(g_PlayerUnit, Vec4{-50000.0f, 0.0f, -50000.0f, 1.0f});
    return asked;
  }
  static std::string Swing(int object, float value) {
    char s[48];
    std::snprintf(s, sizeof s, "Swing %d %.4f", object, static_cast<double>(value));
    return s;
  }
};

TEST_F(R223, TheLeverSwingsOneWayAndTheLockBackOnly) {
  SetObjGet(24)->rotation.x = -2.175f;
  Start(0);
  ASSERT_TRUE(Ask(3, 1));
  ASSERT_TRUE(FramesUntil(R223Frame, "Bind 18 209", 900)) << "the first stage over";
  // One-way: from rest, the speed growing by 1.85 x 0.008 until past -0.491.
  std::vector<std::string> lever;
  for (float value = -2.175f, v = 0.0f;;) {
    value += v;
    lever.push_back(Swing(24, value));
    if (value > -0.491f) break;
    v += 1.85f * 0.008f;
  }
  EXPECT_EQ(Lines("Swing 24"), lever);
  EXPECT_NE(Flags() & Flag(7), 0u);

  // Back-only: the lock from where it stands (5385) back up past 5675, the speed -3.5 growing by -3.5.
  EvtTaskKillAll();
  Start(Flag(7));
  ASSERT_FLOAT_EQ(Y(25), 5385.0f);
  ASSERT_TRUE(Ask(4, 1));
  RoomFrames(R223Frame, 40);
  std::vector<std::string> lock;
  for (float value = 5385.0f, v = -3.5f;;) {
    value -= v;
    lock.push_back(Swing(25, value));
    if (value > 5675.0f) break;
    v -= 3.5f;
  }
  EXPECT_EQ(Lines("Swing 25"), lock);
  EXPECT_NE(Flags() & Flag(8), 0u);
}

TEST_F(R223, TheHeightsAreRebuiltPerStage) {
  struct Case {
    uint32_t flags;
    float part12, part91, car, lock;
    bool item;
  };
  // As placed: every object at y 0 (set object 22 at 4315 once the first stage has run).
  const Case cases[] = {{0, 0.0f, 0.0f, 0.0f, 0.0f, false},
                        {Flag(7), -1200.0f, -1200.0f, 3115.0f, 5385.0f, false},
                        {Flag(7) | Flag(8) | Flag(9), -3600.0f, -3600.0f, 715.0f, 0.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EvtTaskKillAll();
    for (int n : {12, 22, 25, 91}) SetObjGet(n)->position.y = 0.0f;
    Start(c.flags);
    EXPECT_FLOAT_EQ(Y(12), c.part12);
    EXPECT_FLOAT_EQ(Y(91), c.part91);
    EXPECT_FLOAT_EQ(Y(22), c.car);
    EXPECT_FLOAT_EQ(Y(25), c.lock);
    EXPECT_EQ(AreaIsEnabled(128) != 0, c.item);
    EXPECT_TRUE(Traced("RoomFault st2/r223.dat: item 141 has no room models")) << "the charge's steps skipped";
  }
}

TEST_F(R223, TheFirstStageRunsToItsHeightsAndTheSecondNeedsTheLock) {
  Start(0);
  ASSERT_TRUE(Ask(3, 1));
  ASSERT_TRUE(FramesUntil(R223Frame, "Bind 18 209", 900));
  EXPECT_FLOAT_EQ(Y(12), -207.0f);
  EXPECT_FLOAT_EQ(Y(91), 2050.0f);
  EXPECT_FLOAT_EQ(Y(22), 3115.0f);
  EXPECT_FLOAT_EQ(Y(25), 5385.0f);
  EXPECT_NE(Flags() & Flag(7), 0u);
  EXPECT_TRUE(Traced("BgmControl"));

  // Without the lock the lever only says so; a second choice leaves the lift where it stands.
  RoomFrames(R223Frame, 5);
  ASSERT_TRUE(Ask(3, 1));
  RoomFrames(R223Frame, 60);
  ASSERT_TRUE(Ask(3, 2));
  RoomFrames(R223Frame, 10);
  EXPECT_EQ(Flags() & Flag(9), 0u);
  EXPECT_FLOAT_EQ(Y(91), 2050.0f);

  // With it the second stage ends at its heights and frees the item area at the bottom.
  ASSERT_TRUE(Ask(4, 1));
  RoomFrames(R223Frame, 60);
  ASSERT_NE(Flags() & Flag(8), 0u);
  ASSERT_TRUE(Ask(3, 1));
  RoomFrames(R223Frame, 400);
  EXPECT_NE(Flags() & Flag(9), 0u);
  EXPECT_FLOAT_EQ(Y(12), -2607.0f);
  EXPECT_FLOAT_EQ(Y(91), -350.0f);
  EXPECT_FLOAT_EQ(Y(22), 715.0f);
  EXPECT_NE(AreaIsEnabled(128), 0);
}

// Slots 4, 7 and 8 are bound only above difficulty mode 3, on list 5 like the set-up's other binds
// (only entries 224 and 225 take any list): an empty slot counts as down.
TEST_F(R223, TheEmptySlotsCountAsDownForGroup220) {
  struct Case {
    int mode, list;
    bool hard, group;
  };
  const Case cases[] = {{3, 5, false, true}, {4, 5, true, false}, {4, 4, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.list);
    EvtTaskKillAll();
    ReleaseCharacters();
    g_SystemWork->game.difficultyMode = static_cast<uint8_t>(c.mode);
    g_SystemWork->game.enemySetList = static_cast<uint8_t>(c.list);
    float x = -40000.0f;
    for (int entry : {210, 211, 215, 218, 219}) ASSERT_NE(Placed(entry, Vec4{x += 2000.0f, 0.0f, 60000.0f, 1.0f}), nullptr);
    for (int entry : {220, 221, 222, 223}) SetEntry(entry);
    FlagArraySet(64);
    Start(Flag(7) | Flag(8) | Flag(1));
    RoomFrames(R223Frame, 5);
    EXPECT_EQ(Traced("Bind 7 210"), c.hard);
    EXPECT_EQ(Traced("Bind 9 220"), c.group) << "at least two of slots 4, 5, 7 and 8 empty";
    EXPECT_EQ(Traced("RoomFlagSet 0"), c.group);
  }
}

// Without item 141's room models only the charge's own steps are skipped: the item used still blasts
// the wall once, after its 150 frames, with room flag 10 and the charge's areas off.
TEST_F(R223, WithoutTheChargesModelsTheUsedItemStillBlastsTheWallOnce) {
  ASSERT_TRUE(ItemInventoryInit());
  Start(0);
  ASSERT_TRUE(Traced("RoomFault st2/r223.dat: item 141 has no room models"));
  g_ItemInventory.used = 141;
  ASSERT_TRUE(FramesUntil(R223Frame, "RoomFlagSet 10", 5));
  RoomFrames(R223Frame, 140);
  EXPECT_EQ(Calls("EmShotPortGet().WepShoot"), 0) << "the timer runs";
  EXPECT_EQ(AreaIsEnabled(17), 0);
  RoomFrames(R223Frame, 200);
  EXPECT_EQ(Calls("EmShotPortGet().WepShoot"), 1);
  EXPECT_NE(FlagArrayTest(0), 0u);
  EXPECT_FALSE(SetObjGet(29)->flags & UNIT_DATA_BOUND) << "the wall gone";
  for (int area : {17, 18, 19, 20}) EXPECT_EQ(AreaIsEnabled(area), 0) << area;
  EXPECT_EQ(SceEventLockDepth(), 0);
}

// The guard the set-up sends (entry 207 into slot 16, slot 3 not standing) is woken by status bit 1,
// the placement's trigger (mask 0x1); the set-up's own binds are not woken.
TEST_F(R223, TheSentGuardIsWokenByStatusBit1) {
  EnemyBase* sent = Placed(207, Vec4{-30000.0f, 0.0f, 60000.0f, 1.0f});
  EnemyBase* kept = Placed(217, Vec4{-28000.0f, 0.0f, 60000.0f, 1.0f});
  ASSERT_NE(sent, nullptr);
  ASSERT_NE(kept, nullptr);
  sent->placeFlags = kept->placeFlags = 0;
  Start(0);
  ASSERT_TRUE(Traced("Bind 16 207"));
  EXPECT_EQ(sent->placeFlags & 0x3u, 0x1u);
  EXPECT_EQ(kept->placeFlags & 0x3u, 0u);
}

// Without set object 91 the second stage cannot measure its way down: it is skipped with one line and
// the lift still ends at its heights.
class R223Without91 : public R223 {
 protected:
  std::vector<uint8_t> Objects() const override { return {10, 11, 12, 13, 22, 24, 25, 29}; }
};

TEST_F(R223Without91, TheSecondStageEndsWithoutSetObject91) {
  Start(Flag(7) | Flag(8));
  ASSERT_TRUE(Ask(3, 1));
  RoomFrames(R223Frame, 120);
  EXPECT_TRUE(Traced("RoomFault no set object 91"));
  EXPECT_NE(Flags() & Flag(9), 0u);
  EXPECT_FLOAT_EQ(Y(22), 715.0f);
  EXPECT_NE(AreaIsEnabled(128), 0);
}

}  // namespace

}  // namespace room_st2_r223_test
