// Room 0x502 on recording fakes: the dial's turns of 3 or 4 steps wrapping modulo 7 after the
// animation, the solution by its table, quitting (the dial back at 0, every lamp gone, the next try
// clearing the seven flags); the gates; the prize taken and the platform raised by 25 x 132, a skipped
// ride landing where it ends with the two enemies placed; items 60 and 118 placed back (60 first only
// closes and lowers, 118 then 60 opens lock 130 and shows the reward); the far cull's exclusions and
// its early stop; the watch of handle 20; the area-29 release that keeps id 59.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st5/st5open_files.h"
#include "room/st5/st5open_fixture.h"
#include "runtime/draw_fixtures.h"

namespace room_st5_r502_test {

namespace {

using room_test::Flag;
using room_test::St5OpenTest;
using room_test::Trace;

constexpr uint16_t kRoom = 0x502;
constexpr uint32_t kSolvedOpen = Flag(5) | Flag(17);
constexpr float kDegree = 3.14159265f / 180.0f;

class R502 : public St5OpenTest {
 protected:
  void SetUp() override {
    St5OpenTest::SetUp();
    InRoom(kRoom);
  }
  // The room entered with its flags (Reset first unless the case placed characters after it).
  void Start(uint32_t flags) {
    Reset();
    Enter(flags);
  }
  void Reset() {
    ClearScene();
    answers_.Clear();
    StatFlagClear(SS_STAT_REQUEST_PENDING);
    SetObjectsFresh({49, 50, 51, 200, 60, 61, 62, 63});
    std::vector<scene_test::AreaDef> items;
    for (int id : {130, 133, 140, 150}) {
      scene_test::AreaDef a = ItemArea(id);
      a.kind = AREA_KIND_ITEM;
      items.push_back(a);
    }
    Build({ScriptArea(10, false), ScriptArea(1, false), ScriptArea(2, false), ScriptArea(4, false),
           ScriptArea(6), ScriptArea(28), ScriptArea(29, false), PresenceArea(5), ScriptArea(20),
           ScriptArea(21), ScriptArea(22), ScriptArea(24), ScriptArea(27), FlagArea(64)},
          items);
    int stand = 60;
    for (int id : {130, 133, 140, 150}) AreaFind(id)->pickup.Set(SetObjGet(stand++));
    PlayerAway();
  }
  void Enter(uint32_t flags) { St3Test::Start(kRoom, flags, room_test::R502File(), R502Init); }
  uint32_t Flags() const { return RoomGetState(kRoom)->flags; }
  static float Dial() { return SetObjGet(49)->parts->rotation.y; }
  static bool Lamp(uint32_t n) { return FlagArrayTest(n) != 0; }
  // An item chosen on the item screen: the screen's visit and its lock over, the room's watch answered.
  static void Choose(uint16_t item) {
    StatFlagClear(SS_STAT_REQUEST_PENDING);
    g_ItemInventory.used = static_cast<int16_t>(item);
  }
  // The pedestal's prize taken: the ride up to its end.
  void Take() {
    ASSERT_EQ(AreaTrigger(10), 1);
    ASSERT_TRUE(FramesUntil(R502Frame, "LiftEnd 0", 300));
  }
};

// From 0, answer 1 (3 steps) four times reaches 3, 6, 2 and 5; a fifth turns 6, 7, 8 and wraps to 1
// after the animation; quitting turns the dial back to 0, ends every lamp's effects and keeps the lamp
// flags; the next try clears all seven first.
TEST_F(R502, TheDialWrapsAfterItsTurnAndQuittingTurnsItBack) {
  Start(0);
  EXPECT_TRUE(ShopFlagTest(116));
  ASSERT_EQ(AreaTrigger(10), 1);
  ASSERT_TRUE(Answer(R502Frame, {1, 1, 1, 1, 1, 1}, "Dial at 1"));
  EXPECT_EQ(Lines("Dial at"), (std::vector<std::string>{"Dial at 3", "Dial at 6", "Dial at 2", "Dial at 5", "Dial at 1"}));
  EXPECT_NEAR(Dial(), -std::remainder(8.0f * 51.42857f * kDegree, 2.0f * 3.14159265f), 1e-4f);
  for (uint32_t n : {1u, 2u, 3u, 5u, 6u}) EXPECT_TRUE(Lamp(n)) << n;
  EXPECT_FALSE(Lamp(0));
  answers_.killed.clear();
  ASSERT_TRUE(Answer(R502Frame, {3}, "Dial answer 3"));
  RoomFrames(R502Frame, 2);
  EXPECT_FLOAT_EQ(Dial(), 0.0f);
  EXPECT_EQ(answers_.killed.size(), 7u) << "the seven lamps' groups";
  for (uint32_t n : {1u, 2u, 3u, 5u, 6u}) EXPECT_TRUE(Lamp(n)) << n << " kept";
  EXPECT_EQ(Flags() & Flag(5), 0u);
  EXPECT_EQ(SceEventLockDepth(), 0);
  Trace().clear();
  ASSERT_EQ(AreaTrigger(10), 1);
  RoomFrames(R502Frame, 5);
  for (uint32_t n = 0; n < 7; ++n) EXPECT_FALSE(Lamp(n)) << n << " cleared by the next try";
  ASSERT_TRUE(Answer(R502Frame, {1, 2, 3}, "Dial answer 3"));
  // Each try's question starts on the first answer, whatever the last try turned with.
  Trace().clear();
  answers_.cursors.clear();
  ASSERT_EQ(AreaTrigger(10), 1);
  ASSERT_TRUE(Answer(R502Frame, {1, 3}, "Dial answer 3"));
  EXPECT_EQ(answers_.cursors, (std::vector<int>{0, 0})) << "the greeting, the question";
}

// Lamps 0, 2 and 3 on and the rest off solve it: flag 5, the gates open 220 each way (flag 17), area 2
// on and the pedestal's take armed (label 40); entered again the gates stand open at once.
TEST_F(R502, TheTableSolvesItAndTheGatesStandOpenOnReturn) {
  Start(0);
  const float a = SetObjGet(50)->position.x, b = SetObjGet(51)->position.x;
  ASSERT_EQ(AreaTrigger(10), 1);
  ASSERT_TRUE(Answer(R502Frame, {1, 1, 1, 1, 2, 2, 2, 1}, "Gates open"));
  RoomFrames(R502Frame, 20);
  EXPECT_EQ(Flags() & kSolvedOpen, kSolvedOpen);
  EXPECT_FLOAT_EQ(SetObjGet(50)->position.x, a + 220.0f);
  EXPECT_FLOAT_EQ(SetObjGet(51)->position.x, b - 220.0f);
  EXPECT_TRUE(AreaIsEnabled(2));
  EXPECT_EQ(AreaFind(10)->bytes[AREA_LABEL], 40);
  EXPECT_FLOAT_EQ(Dial(), 0.0f);
  EXPECT_EQ(SceEventLockDepth(), 0);

  for (uint32_t& w : g_SystemWork->game.shopFlags) w = 0;
  Start(kSolvedOpen);
  EXPECT_FLOAT_EQ(SetObjGet(50)->position.x, a + 220.0f);
  EXPECT_EQ(AreaFind(10)->bytes[AREA_LABEL], 40);
  EXPECT_FALSE(ShopFlagTest(116));
}

// The prize taken raises the platform 25 x 132 from its lowered place (3300) and places entries 151 and
// 155 on it; a skip of the ride lands at the same height with the two placed as well.
TEST_F(R502, TheRideRaisesThePlatformAndASkippedRideEndsTheSame) {
  float heights[2] = {};
  for (const bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    Start(kSolvedOpen);
    for (int n : {151, 155}) SetEntry(n);
    const float low = SetObjGet(200)->position.y;
    EXPECT_FLOAT_EQ(low, -3300.0f);
    EXPECT_FALSE(SetObjGet(200)->flags & UNIT_DATA_BOUND);
    ASSERT_EQ(AreaTrigger(10), 1);
    ASSERT_TRUE(FramesUntil(R502Frame, "CamSetById 19", 20));
    if (skip) {
      RoomFrames(R502Frame, 45);
      EvtSkip();
    }
    ASSERT_TRUE(FramesUntil(R502Frame, "LiftEnd 0", 300));
    heights[skip] = SetObjGet(200)->position.y;
    EXPECT_FLOAT_EQ(heights[skip], low + 3300.0f);
    EXPECT_NE(Flags() & Flag(7), 0u);
    EXPECT_NE(Flags() & Flag(4), 0u);
    for (const auto& [n, x] : {std::pair{151, 44010.0f}, std::pair{155, 42740.0f}}) {
      const EnemyBase* e = EmFindBySetNo(n);
      ASSERT_NE(e, nullptr) << n;
      EXPECT_FLOAT_EQ(e->position.x, x) << n;
    }
    EXPECT_TRUE(AreaIsEnabled(21));
    EXPECT_TRUE(AreaIsEnabled(10));
    EXPECT_EQ(SceEventLockDepth(), 0);
  }
  EXPECT_FLOAT_EQ(heights[0], heights[1]);
}

// Item 60 placed first only closes the gates and lowers the platform; 118 then (checkpoint, area 29 on)
// and 60 again open lock 130 and show the reward, and the item watch ends.
TEST_F(R502, Item118Then60OpensTheLockAnd60FirstOnlyClosesAndLowers) {
  Start(kSolvedOpen);
  Take();
  const float low = -3300.0f;
  Choose(60);
  ASSERT_TRUE(FramesUntil(R502Frame, "LiftEnd 1", 400));
  EXPECT_TRUE(Traced("Gates closed"));
  EXPECT_EQ(Flags() & (Flag(4) | Flag(17) | Flag(2)), 0u);
  EXPECT_FLOAT_EQ(SetObjGet(200)->position.y, low);
  EXPECT_FALSE(RoomDoorUnlockIs(130));

  // The gates opened again at the pedestal (solved), the prize taken, then 118 and 60.
  ASSERT_EQ(AreaTrigger(10), 1);
  ASSERT_TRUE(FramesUntil(R502Frame, "Gates open", 200));
  RoomFrames(R502Frame, 20);
  Trace().clear();
  Take();
  Choose(118);
  ASSERT_TRUE(FramesUntil(R502Frame, "GameSnapshotSave", 400));
  ASSERT_TRUE(FramesUntil(R502Frame, "LiftEnd 1", 400));
  EXPECT_EQ(Flags() & (Flag(3) | Flag(8) | Flag(10)), Flag(3) | Flag(8) | Flag(10));
  EXPECT_TRUE(AreaIsEnabled(29));
  EXPECT_FALSE(AreaIsEnabled(10)) << "model 140 on the pedestal";
  EXPECT_FALSE(RoomDoorUnlockIs(130));
  Choose(60);
  ASSERT_TRUE(FramesUntil(R502Frame, "DoorUnlockSet 130", 30));
  RoomFrames(R502Frame, 60);
  EXPECT_NE(Flags() & Flag(2), 0u);
  EXPECT_TRUE(AreaIsEnabled(150));
  EXPECT_TRUE(AreaIsEnabled(24));
  EXPECT_FALSE(AreaIsEnabled(4));
  EXPECT_EQ(SceEventLockDepth(), 0);
  // The watch has ended: a later choice is not taken.
  Choose(60);
  RoomFrames(R502Frame, 3);
  EXPECT_EQ(g_ItemInventory.used, 60);
}

class R502Cull : public R502 {
 protected:
  // The twelve entries the set-up binds.
  static constexpr int kBound[12] = {45, 119, 145, 146, 87, 148, 149, 96, 95, 156, 157, 158};
  // The camera at the origin, list 6, and the twelve placed behind it (out of view), the i-th at
  // squared distance 1e6 (i + 1).
  std::vector<EnemyBase*> BoundBehind() {
    drawtest::CameraAt(0.0f, 0.0f, 0.0f, 60.0f);
    FrustumBuild(60.0f, 4.0f / 3.0f, 100.0f, 1000000.0f);
    FrustumToWorld();
    g_SystemWork->game.enemySetList = 6;
    Reset();
    std::vector<EnemyBase*> units;
    for (int i = 0; i < 12; ++i) units.push_back(Far(kBound[i], 1e6f * static_cast<float>(i + 1), 50000.0f));
    return units;
  }
  // A common-family character bound through entry n, its squared player distance d.
  EnemyBase* Far(int n, float d, float z) {
    EnemyBase* e = Placed(n, Vec4{0.0f, 0.0f, z, 1.0f});
    e->playerDist2 = d;
    return e;
  }
};

// Area 6 thins the hostiles to 6, farthest first among handles 0 to 34 bound at the set-up: never the
// variants 22, 2, 5, 6, 10 and 13, ids 75, 78 and 59, a unit with status bit 0x10000000, one within 3000
// or one in view; the released are marked killed. With no candidate the passes stop at once.
TEST_F(R502Cull, TheFarCullSparesItsExclusionsAndStopsWhenNoneQualifies) {
  const int* entries = kBound;
  std::vector<EnemyBase*> units = BoundBehind();
  units[11]->variant = 22;                   // the farthest: a spared variant
  units[10]->placeFlags |= 0x10000000u;      // spared by its status bit
  units[9]->id = 59;                          // spared id (and no hostile)
  units[8]->playerDist2 = 2000.0f;            // too near
  const Vec4 inView{0.0f, 0.0f, -50000.0f, 1.0f};
  ModelSetPos(units[7], &inView);             // in view
  Enter(0);
  PlayerTo(At(6));
  ASSERT_TRUE(FramesUntil(R502Frame, "ActorBindEnemy 20 154", 20));
  // 12 hostiles, 6 passes: units 6 down to 1 released (7 in view, 8 near, 9 to 11 spared, 0 left over).
  EXPECT_EQ(Lines("Cull"),
            (std::vector<std::string>{"Cull 15", "Cull 14", "Cull 31", "Cull 12", "Cull 11", "Cull 10"}));
  for (int i : {1, 2, 3, 4, 5, 6}) EXPECT_TRUE(EmSetIsKilled(entries[i], -1)) << entries[i];
  for (int i : {0, 7, 8, 9, 10, 11}) EXPECT_FALSE(EmSetIsKilled(entries[i], -1)) << entries[i];
  EXPECT_NE(Flags() & Flag(12), 0u);
}

TEST_F(R502Cull, WithNoCandidateTheCullReleasesNothing) {
  g_SystemWork->game.enemySetList = 6;
  Reset();
  for (int n : kBound) Far(n, 1e6f, 50000.0f)->variant = 13;
  Enter(0);
  PlayerTo(At(6));
  ASSERT_TRUE(FramesUntil(R502Frame, "ActorBindEnemy 20 154", 20));
  EXPECT_EQ(Calls("Cull"), 0);
}

// The spared kinds stay however far (the variants 2, 5, 6, 10 and 13, and ids 75 and 78, which are not
// of the common family and so read no player distance), each farther than every candidate; handles 6
// and 7 are never taken: area 6 used again with its pair bound farthest of all releases nothing more.
TEST_F(R502Cull, TheSparedKindsAndHandles6And7StayHoweverFar) {
  std::vector<EnemyBase*> units = BoundBehind();
  int spared = 11;
  for (uint8_t v : {2, 5, 6, 10, 13}) units[spared--]->variant = v;
  for (uint8_t id : {75, 78}) units[spared--]->id = id;
  for (int n : {85, 86}) Far(n, 1e9f, 50000.0f);
  Enter(0);
  PlayerTo(At(6));
  ASSERT_TRUE(FramesUntil(R502Frame, "ActorBindEnemy 7 86", 20));
  // 14 hostiles, up to 8 passes: the five candidates (handles 31, 12, 11, 10, 3), then none.
  EXPECT_EQ(Lines("Cull"), (std::vector<std::string>{"Cull 31", "Cull 12", "Cull 11", "Cull 10", "Cull 3"}));
  PlayerAway();
  RoomFrames(R502Frame, 5);
  Trace().clear();
  ASSERT_EQ(AreaTrigger(6), 1);
  ASSERT_TRUE(FramesUntil(R502Frame, "ActorBindEnemy 7 86", 20));
  EXPECT_EQ(Calls("Cull"), 0) << "9 hostiles over 6: none qualifies but handles 6 and 7";
  for (int n : {85, 86}) EXPECT_FALSE(EmSetIsKilled(n, -1)) << n;
}

// A character whose hold query answers as the test sets it (the built common family never holds).
class HoldingUnit : public EnemyBase {
 public:
  int ScriptQueryDone() override { return hold; }
  int hold = 0;
};

// The watch of handle 20 whose unit holds: flag 9 at the first hold, the item's cut-in (camera 23, then
// global flag 11) only with global flag 64.
TEST_F(R502, TheWatchOfHandle20SetsFlag9AtItsHoldWithTheCutInOnlyUnderFlag64) {
  static scenario_test::Bytes pack(64, 0);
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown);
    Reset();
    auto* unit = enemy_test::BuildOnPack<HoldingUnit>(pack, [](void* slot) { return new (slot) HoldingUnit() ? 1 : 0; });
    ASSERT_NE(unit, nullptr);
    SetEntry(154, ACTOR_ID_QUERY_DONE)[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
    unit->id = ACTOR_ID_QUERY_DONE;
    unit->hp = 100;
    unit->setNumber = 154;
    unit->stateBits |= 1u << 5;
    unit->flags |= UNIT_LIVE | UNIT_DATA_BOUND | UNIT_ACTIVE;
    unit->routine[0] = 1, unit->routine[1] = 0;
    Enter(0);
    Trace().clear();
    PlayerTo(At(6));
    ASSERT_TRUE(FramesUntil(R502Frame, "RoomTaskStart", 20));
    if (shown) PlayerTo(FlagAt(64));  // global flag 64 raised by its area
    RoomFrames(R502Frame, 40);
    EXPECT_EQ(Flags() & Flag(9), 0u) << "waiting";
    unit->hold = 1;
    RoomFrames(R502Frame, 3);
    EXPECT_NE(Flags() & Flag(9), 0u);
    EXPECT_EQ(Traced("CamSetById 23"), shown);
    RoomFrames(R502Frame, 30);
    EXPECT_EQ(FlagArrayTest(11) != 0, shown);
    EXPECT_EQ(SceEventLockDepth(), 0);
    g_EnemyPool.ReleaseNow(unit);
  }
}

// The watch of handle 20 whose unit leaves its waiting routine sets flag 9 and releases 6 and 7 at once;
// with flag 9 the watch is not kept again.
TEST_F(R502, TheWatchOfHandle20SetsFlag9WhenItsUnitLeavesItsWait) {
  Reset();
  EnemyBase* watched = Placed(154, Vec4{0.0f, 0.0f, 60000.0f, 1.0f});
  watched->routine[0] = 1, watched->routine[1] = 0;
  Enter(0);
  Trace().clear();
  PlayerTo(At(6));
  ASSERT_TRUE(FramesUntil(R502Frame, "RoomTaskStart", 20));
  RoomFrames(R502Frame, 40);
  EXPECT_EQ(Flags() & Flag(9), 0u) << "waiting";
  watched->routine[1] = 3;
  RoomFrames(R502Frame, 2);
  EXPECT_NE(Flags() & Flag(9), 0u);
}

// Area 29 (after the checkpoint) releases every bound unit but character id 59, marking them killed,
// then binds its six from entries 92, 93, 94, 77, 90 and 91.
TEST_F(R502, Area29ReleasesAllButId59AndBindsItsGroup) {
  g_SystemWork->game.enemySetList = 6;
  Reset();
  EnemyBase* kept = Placed(45, Vec4{0.0f, 0.0f, 50000.0f, 1.0f}, 59);
  Placed(119, Vec4{0.0f, 0.0f, 50000.0f, 1.0f});
  for (int n : {92, 93, 94, 77, 90, 91}) SetEntry(n);
  Enter(Flag(10));
  EXPECT_TRUE(AreaIsEnabled(29));
  PlayerTo(At(29));
  ASSERT_TRUE(FramesUntil(R502Frame, "ActorBindEnemy 26 91", 30));
  EXPECT_EQ(EmFindBySetNo(45), kept);
  EXPECT_EQ(EmFindBySetNo(119), nullptr);
  EXPECT_TRUE(EmSetIsKilled(119, -1));
  EXPECT_FALSE(EmSetIsKilled(45, -1));
  for (int n : {92, 93, 94, 77, 90, 91}) EXPECT_NE(EmFindBySetNo(n), nullptr) << n;
  EXPECT_NE(Flags() & Flag(13), 0u);
  RoomFrames(R502Frame, 30);
  EXPECT_EQ(SceEventLockDepth(), 0);
}

}  // namespace

}  // namespace room_st5_r502_test
