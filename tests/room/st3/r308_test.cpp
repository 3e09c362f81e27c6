// Room 0x308: the machine's question and switch-off, the latched door, the lock of item 132, entry 88's
// appearance with item 197 and its timed fight, and the later entries' end states.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/effect/data/eff_element.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/player/base/player_base.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r308_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x308;
constexpr uint32_t kOff = Flag(0), kDoor = Flag(1), kEnemyOut = Flag(2), kLock = Flag(3);

class R308 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
    ASSERT_TRUE(ItemInventoryInit());
    ItemInventoryClear();
    Reset();
  }
  void TearDown() override {
    scene_test::Recorded().answer = 1;
    g_ItemInventory = ItemInventory{};
    St3Test::TearDown();
  }
  void Reset() {
    EvtTaskKillAll();
    ReleaseCharacters();
    Idle();
    Trace().clear();
    scene_test::Recorded() = scene_test::Calls{};
    scene_test::AreaDef after = ItemArea(131);
    after.kind = AREA_KIND_SCRIPT;
    after.trigger = 0;
    scene_test::AreaDef item = ItemArea(128);
    item.trigger = 0;
    Build({ScriptArea(0), ScriptArea(1, false), PresenceArea(2), ScriptArea(3), ScriptArea(4, false), PresenceArea(5)},
          {item, after});
    PlayerAway();
    player_->routine[0] = PL_MAIN_NORMAL;
  }
  // The item screen's visit and the event locks of the scenes over.
  static void Idle() {
    StatFlagClear(SS_STAT_REQUEST_PENDING);
    while (SceEventLockDepth() > 0) SceEventUnlock(0);
  }
  void Start(uint32_t flags) {
    SetObjects({{10}, {11}, {20}, {21}, {22}});
    St3Test::Start(kRoom, flags, {}, R308Init);
  }
  void Enter(int area) {
    PlayerTo(At(area));
    RoomFrames(R308Frame, 1);
    PlayerAway();
  }
  // The machine's effects spawned so far (their numbers, bank 1).
  static std::vector<int> Machine() {
    std::vector<int> out;
    for (const auto& [bank, number] : scene_test::Recorded().effects)
      if (bank == 1 && number <= 3) out.push_back(number);
    return out;
  }
};

// Any answer but yes restores the running machine and keeps area 1 armed; yes switches it off for good:
// flag 0, the loop sound stopped, effect 3 then 1, area 3 on and area 2 off. A later entry starts no
// loop sound and shows effect 1.
TEST_F(R308, TheMachineStopsOnlyOnYes) {
  Start(0);
  EXPECT_EQ(Machine(), std::vector<int>{0});
  EXPECT_TRUE(Traced("SndSeRequest 6 2")) << "the loop sound";
  EXPECT_EQ(AreaIsEnabled(3), 0);
  scene_test::Recorded().answer = 2;
  Enter(1);
  RoomFrames(R308Frame, 2);
  EXPECT_EQ(Machine(), (std::vector<int>{0, 2, 0}));
  EXPECT_EQ(RoomGetState(kRoom)->flags & kOff, 0u);
  EXPECT_EQ(SceEventLockDepth(), 0);
  scene_test::Recorded().answer = 1;
  Enter(1);
  RoomFrames(R308Frame, 3);
  EXPECT_EQ(Machine(), (std::vector<int>{0, 2, 0, 2, 3, 1})) << "asked again";
  EXPECT_NE(RoomGetState(kRoom)->flags & kOff, 0u);
  EXPECT_NE(AreaIsEnabled(3), 0);
  EXPECT_EQ(AreaIsEnabled(2), 0);
  EXPECT_EQ(AreaIsEnabled(1), 0);
  EXPECT_EQ(SceEventLockDepth(), 0);

  Reset();
  Start(kOff);
  EXPECT_EQ(Machine(), std::vector<int>{1});
  EXPECT_FALSE(Traced("SndSeRequest 6 2"));
  EXPECT_NE(AreaIsEnabled(3), 0);

  // A yes to a question asked while the machine was switched off meanwhile gives the lock and the
  // camera back and shows the machine off, with no second switch-off.
  Reset();
  Start(0);
  RoomGetState(kRoom)->flags |= kOff;
  Enter(1);
  RoomFrames(R308Frame, 3);
  EXPECT_EQ(Machine(), (std::vector<int>{0, 2, 1}));
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_FALSE(Traced("SndSeRequest 6 4"));
}

// The door's prompt: the latch hangs from the door and turns half a turn before the door opens (flag
// 1); at the next entry the door is open at once.
TEST_F(R308, TheLatchTurnsBeforeTheDoorOpens) {
  Start(kOff);
  AreaTrigger(3);
  ASSERT_TRUE(FramesUntil(R308Frame, "SndSeRequest 6 9", 3));
  RoomFrames(R308Frame, 20);
  const ModelPart* latch = SetObjGet(20)->parts;
  ASSERT_NE(latch, nullptr);
  EXPECT_GT(latch->rotation.z, -3.1415927f) << "on its way";
  EXPECT_LT(latch->rotation.z, 0.0f);
  EXPECT_EQ(SetObjGet(20)->rotation.z, 0.0f) << "the root part turns, not the object";
  RoomFrames(R308Frame, 100);
  EXPECT_NEAR(latch->rotation.z, -3.1415927f, 1e-4f);
  EXPECT_EQ(scene_test::Recorded().sounds, (std::vector<std::pair<int, int>>{{6, 9}, {6, 10}}))
      << "the latch's sound, then the door's";
  EXPECT_NE(RoomGetState(kRoom)->flags & kDoor, 0u);
  EXPECT_NE(SetObjGet(21)->flags & UNIT_ACTIVE, 0u);
}

// The lock without item 132 shows message 8 only; with it the item screen opens, and choosing the item
// there uses it up, sets flag 3, switches areas 4 and 5 off and triggers area 131.
TEST_F(R308, TheLockTakesItem132) {
  Start(kOff);
  Enter(4);
  RoomFrames(R308Frame, 2);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{8});
  EXPECT_FALSE(Traced("SsRequest"));
  ASSERT_TRUE(ItemAdd(uint16_t{132}, 1u));
  Enter(4);
  RoomFrames(R308Frame, 2);
  EXPECT_TRUE(Traced("SsRequest"));
  Idle();
  g_ItemInventory.used = 132;
  RoomFrames(R308Frame, 3);
  EXPECT_EQ(scene_test::Recorded().messages, (std::vector<int>{8, 8, 9}));
  EXPECT_EQ(ItemCount(132), 0);
  EXPECT_NE(RoomGetState(kRoom)->flags & kLock, 0u);
  EXPECT_EQ(AreaIsEnabled(4), 0);
  EXPECT_EQ(AreaIsEnabled(5), 0);
  EXPECT_NE(AreaIsEnabled(131), 0);
}

// Item 197 brings entry 88 out (flag 2, set objects 10 and 11 tilted, the entry's fourth byte cleared)
// and starts the fight's timer: an enemy alive for 1800 frames gets message 7 at once, one killed
// earlier message 6 270 frames after its death.
TEST_F(R308, TheFightEndsAfter1800FramesOr270AfterTheDeath) {
  for (bool dies : {false, true}) {
    SCOPED_TRACE(dies);
    Reset();
    ItemInventoryClear();
    EnemyBase* enemy = Placed(88, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(enemy, nullptr);
    enemy->hp = 100;
    g_SystemWork->game.enemySet[88][EM_SET_ENTRY_START_KIND] = 3;
    Start(kOff);
    RoomFrames(R308Frame, 5);
    EXPECT_EQ(RoomGetState(kRoom)->flags & kEnemyOut, 0u) << "not without item 197";
    ASSERT_TRUE(ItemAdd(uint16_t{197}, 1u));
    ASSERT_TRUE(FramesUntil(R308Frame, "CamSetById 7", 5));
    RoomFrames(R308Frame, 2);
    EXPECT_NE(RoomGetState(kRoom)->flags & kEnemyOut, 0u);
    EXPECT_FLOAT_EQ(SetObjGet(10)->rotation.z, 0.7853982f);
    EXPECT_FLOAT_EQ(SetObjGet(11)->rotation.z, -0.7853982f);
    EXPECT_EQ(g_SystemWork->game.enemySet[88][EM_SET_ENTRY_START_KIND], 0);
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_FALSE(StatFlagTest(STAT_FLAG_EFF_PAUSE_SPAWN));
    if (dies) {
      RoomFrames(R308Frame, 100);
      enemy->hp = 0;
      RoomFrames(R308Frame, 268);
      EXPECT_FALSE(Traced("Fight over: killed")) << "before 270 frames";
      ASSERT_TRUE(FramesUntil(R308Frame, "Fight over: killed", 5));
    } else {
      RoomFrames(R308Frame, 1790);
      EXPECT_FALSE(Traced("Fight over: outlasted"));
      ASSERT_TRUE(FramesUntil(R308Frame, "Fight over: outlasted", 15));
    }
    EXPECT_EQ(scene_test::Recorded().messages.back(), dies ? 6 : 7);
    RoomFrames(R308Frame, 2);
    EXPECT_EQ(SceEventLockDepth(), 0);
  }
  // The next entry: entry 88 bound again, the objects tilted at once, no sequence and no timer.
  Reset();
  Placed(88, Vec4{0.0f, 0.0f, 0.0f, 1.0f})->hp = 0;
  Start(kOff | kEnemyOut);
  EXPECT_FLOAT_EQ(SetObjGet(10)->rotation.z, 0.7853982f);
  RoomFrames(R308Frame, 300);
  EXPECT_FALSE(Traced("CamSetById 5"));
  EXPECT_FALSE(Traced("Fight over: killed"));
}

}  // namespace

}  // namespace room_st3_r308_test
