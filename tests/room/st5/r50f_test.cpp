// Room 0x50f: the lift and its doors held 4000 up with their collisions off; area 3's sequence bringing
// them down once, the guards sent to their posts and the rotation's first one or two enemies (one at a
// rank of 3 or less or in the easier difficulty); a skip at any frame ending in the same state, the lift
// placed once a visit; the rotation's replacements 360 frames after a fall, six activations in all; the
// platform's mover (+40 a frame to 2700, down from -40 and 10 faster a frame); the panel and item 27;
// a return after the lift's sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "prog/menu/item/item_inventory.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/world/collision/hit_system.h"
#include "room/st5/st5late_files.h"
#include "room/st5/st5late_fixture.h"

namespace room_st5_r50f_test {

namespace {

using room_test::Flag;
using room_test::St5LateTest;

constexpr uint16_t kRoom = 0x50f;
const std::vector<int> kEntries = {203, 204, 210, 213, 214, 215, 216, 217, 218, 238, 239};

class R50f : public St5LateTest {
 protected:
  void TearDown() override {
    for (uint32_t n : {199u, 201u}) GameProgressFlagClear(n);
    RoomDoorUnlockOff(132);
    g_SystemWork->game.rank = 5;
    g_SystemWork->game.normalDifficulty = 0;
    St5LateTest::TearDown();
  }
  void Start(uint32_t flags, std::vector<uint8_t> objects = {6, 7, 9, 17, 21, 22, 23}) {
    ClearScene();
    Fresh(objects);
    GateAt(0);
    walls_ = EnabledWalls();
    Begin(kRoom, 0x50e, flags,
          {ScriptArea(2), ScriptArea(3), PresenceArea(9), PresenceArea(10), PresenceArea(11), ScriptArea(12),
           PresenceArea(13)},
          room_test::R50fFile(), R50fInit, {203, 204, 209, 210, 213, 214, 215, 216, 217, 218, 223, 224, 227, 228, 238, 239});
  }
  // As a room load: the last case's set objects, collisions, doors and gate gone; these set objects and
  // doors 13 and 14 made.
  void Fresh(const std::vector<uint8_t>& objects) {
    EtcReset();
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
    SetObjPoolInit(16);
    HitSystemInit(0, 32, nullptr, 0);
    HitSystemInit(1, 32, nullptr, 0);
    SetObjectsAt(objects);
    for (int n : {13, 14}) DoorAt(n);
  }
  static float Y(int n) { return SetObjGet(n)->position.y; }
  // The lift's collisions taking part (those made before the case left out).
  int LiftWalls() const { return EnabledWalls() - walls_; }
  // The rotation's activations, each actor once, in order.
  static std::vector<std::string> Activated() {
    std::vector<std::string> out;
    for (const std::string& s : Lines("Rotation"))
      if (std::find(out.begin(), out.end(), s) == out.end()) out.push_back(s);
    return out;
  }
  int walls_ = 0;
  static EnemyBase* Door(int n) {
    EnemyBase* d = nullptr;
    return EtcGetDoor(n, &d) ? d : nullptr;
  }
  static int EnabledWalls() {
    int n = 0;
    for (HitSystem* s : {&HitSysSat, &HitSysEat})
      for (BaseObject* o = s->LiveHead(); o; o = o->next) n += HitObjTakesPart(static_cast<HitObject*>(o));
    return n;
  }
  // Area 3's sequence, skipped after `skipAt` frames (-1: played out), then frames to its end.
  void Lift(int skipAt = -1) {
    PlayerTo(At(3));
    for (int f = 0; f < 400; ++f) {
      if (f == skipAt) g_PadWork.TRG = PADW_SKIP;
      RoomFrames(R50fFrame, 1);
      g_PadWork.TRG = 0;
      if (f == 2) PlayerAway();
    }
  }
  static bool Shown(int n) { return (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
};

TEST_F(R50f, TheLiftWaits4000UpWithItsDoorsAndTheSetUpsMarks) {
  Start(0);
  EXPECT_FLOAT_EQ(Y(6), 4000.0f);
  EXPECT_FLOAT_EQ(Door(13)->position.y, 4000.0f);
  EXPECT_FLOAT_EQ(Door(14)->position.y, 4000.0f);
  EXPECT_EQ(Door(13)->motion.linkedPos.y, 4000.0f);
  EXPECT_EQ(Calls("HitObjCreate"), 2);
  EXPECT_EQ(LiftWalls(), 0);
  EXPECT_FLOAT_EQ(Y(21), 2700.0f) << "the platform raised at once";
  EXPECT_FALSE(Shown(23));
  EXPECT_FALSE(Shown(9));
  EXPECT_TRUE(Traced("EmGateSetOpen"));
  EXPECT_NE(FlagArrayTest(7), 0u);
  for (int area : {2, 9, 10, 11}) EXPECT_EQ(AreaIsEnabled(area), 0) << area;
}

// The sequence: the lift and its doors down, barred, their collisions on, the guards bound, the player
// at the end point, the platform lowered, then the rotation's first one or two by rank and difficulty;
// a fall is replaced only in the full wave.
TEST_F(R50f, TheLiftsSequenceBringsTheGuardsAndTheFirstOfTheRotation) {
  struct Case {
    uint8_t rank, normal;
    std::vector<std::string> activated;
  };
  for (const Case& c : {Case{5, 1, {"Rotation 214 into slot 0", "Rotation 238 into slot 1"}},
                        Case{3, 1, {"Rotation 214 into slot 0"}}, Case{5, 0, {"Rotation 214 into slot 0"}}}) {
    SCOPED_TRACE(testing::Message() << int{c.rank} << " " << int{c.normal});
    g_SystemWork->game.rank = c.rank;
    g_SystemWork->game.normalDifficulty = c.normal;
    Start(0);
    Lift();
    EXPECT_TRUE(RoomFlag(kRoom, 3));
    EXPECT_EQ(RoomFlag(kRoom, 6), c.activated.size() == 1);
    EXPECT_FLOAT_EQ(Y(6), 0.0f);
    EXPECT_FLOAT_EQ(Door(14)->position.y, 0.0f);
    EXPECT_EQ(Calls("EmDoorAddBar"), 2);
    EXPECT_EQ(LiftWalls(), 2);
    EXPECT_EQ(CreatedOf({203, 204, 210, 213, 214, 215, 216, 217, 218, 238, 239}), kEntries);
    EXPECT_FLOAT_EQ(player_->position.x, 30380.0f);
    EXPECT_FLOAT_EQ(player_->rotation.y, 1.27f);
    EXPECT_FLOAT_EQ(Y(21), 0.0f) << "lowered";
    EXPECT_EQ(Activated(), c.activated);
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_TRUE(Traced("SceRemoveEnemies"));
    EXPECT_EQ(Lines("RoomFault"), std::vector<std::string>{"RoomFault player package slot 50"})
        << "this player has no package: its arrival motion skipped";
    AllActive();
    RoomFrames(R50fFrame, 2);
    Deactivate(EmFindBySetNo(214));
    RoomFrames(R50fFrame, 400);
    EXPECT_EQ(Activated().size(), c.activated.size() == 1 ? 1u : 3u) << "replacements only in the full wave";
  }
}

// Skipped at any frame, the sequence ends as played out; the lift is placed once.
TEST_F(R50f, ASkipAtAnyFrameEndsInTheSameState) {
  g_SystemWork->game.rank = 5;
  g_SystemWork->game.normalDifficulty = 1;
  struct State {
    float lift, door, platform, x, z, yaw;
    std::vector<std::string> rotation;
    int bars, walls;
    bool operator==(const State&) const = default;
  };
  auto state = [this] {
    return State{Y(6), Door(13)->position.y, Y(21), player_->position.x, player_->position.z, player_->rotation.y,
                 Activated(), Calls("EmDoorAddBar"), LiftWalls()};
  };
  Start(0);
  Lift();
  const State played = state();
  for (int skipAt : {1, 5, 12, 21, 25, 40, 90, 130}) {
    SCOPED_TRACE(skipAt);
    Start(0);
    Lift(skipAt);
    const State now = state();
    EXPECT_TRUE(now == played) << now.lift << " " << now.door << " " << now.platform << " " << now.x << " " << now.z
                               << " " << now.yaw << " " << now.rotation.size() << " " << now.bars << " " << now.walls;
    EXPECT_EQ(Calls("EmDoorAddBar"), 2);
    EXPECT_EQ(SceEventLockDepth(), 0);
  }
}

// A slot's enemy that falls (it was active and is no longer) is replaced 360 frames later by the next of
// the table, six activations in all; one never active is not taken for fallen; entry 239 is never
// activated.
TEST_F(R50f, TheRotationReplacesAFallenEnemyAfter360FramesSixInAll) {
  g_SystemWork->game.rank = 5;
  g_SystemWork->game.normalDifficulty = 1;
  Start(0);
  Lift();
  RoomFrames(R50fFrame, 400);
  EXPECT_EQ(Activated().size(), 2u) << "bound but not yet active: not fallen";
  AllActive();
  RoomFrames(R50fFrame, 2);
  const std::vector<int> falls = {214, 238, 217, 215, 218, 216};
  for (size_t k = 0; k < falls.size(); ++k) {
    EnemyBase* e = EmFindBySetNo(falls[k]);
    ASSERT_NE(e, nullptr) << falls[k];
    Deactivate(e);
    RoomFrames(R50fFrame, 358);
    EXPECT_EQ(Activated().size(), std::min<size_t>(k + 2, 6)) << "not before 360 frames";
    RoomFrames(R50fFrame, 4);
    EXPECT_EQ(Activated().size(), std::min<size_t>(k + 3, 6)) << falls[k];
    AllActive();
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next)
      if (static_cast<EnemyBase*>(u)->setNumber == falls[k]) Deactivate(static_cast<EnemyBase*>(u));
  }
  EXPECT_EQ(Activated(), (std::vector<std::string>{"Rotation 214 into slot 0", "Rotation 238 into slot 1",
                                                          "Rotation 217 into slot 0", "Rotation 215 into slot 1",
                                                          "Rotation 218 into slot 0", "Rotation 216 into slot 1"}));
  EXPECT_TRUE(Created(239));
}

// The mover: raised 40 a frame to 2700 with sounds 36 and 37 (item 27 used once the lever is down);
// lowered in the lift's sequence from -40, 10 faster a frame (50, 60, 70 ...), with sounds 38 and 39.
TEST_F(R50f, ThePlatformRises40AFrameAndFallsFasterEachFrame) {
  auto steps = [](int frames) {
    std::vector<float> d;
    for (int f = 0; f < frames; ++f) {
      const float before = Y(21);
      RoomFrames(R50fFrame, 1);
      if (Y(21) != before) d.push_back(Y(21) - before);
    }
    return d;
  };
  auto order = [](int first, int second) {
    const auto& s = scene_test::Recorded().sounds;
    const auto a = std::find(s.begin(), s.end(), std::pair<int, int>{6, first});
    const auto b = std::find(s.begin(), s.end(), std::pair<int, int>{6, second});
    return a != s.end() && b != s.end() && a < b;
  };
  ASSERT_TRUE(InventoryUp());
  Start(Flag(0) | Flag(3));
  EXPECT_FLOAT_EQ(Y(21), 0.0f) << "after the lift, before item 27: down";
  g_ItemInventory.used = 27;  // item 27 chosen on the item screen
  const std::vector<float> up = steps(150);
  ASSERT_EQ(up.size(), 68u);
  for (size_t k = 0; k + 1 < up.size(); ++k) EXPECT_FLOAT_EQ(up[k], 40.0f) << k;
  EXPECT_FLOAT_EQ(Y(21), 2700.0f);
  EXPECT_TRUE(order(36, 37));
  EXPECT_TRUE(RoomFlag(kRoom, 4));
  EXPECT_NE(GameProgressFlagTest(201), 0u);
  EXPECT_TRUE(RoomDoorUnlockIs(132));
  EXPECT_TRUE(Shown(23));
  EXPECT_EQ(AreaIsEnabled(2), 1);
  EXPECT_EQ(SceEventLockDepth(), 0);

  Start(0);
  PlayerTo(At(3));
  const std::vector<float> down = steps(400);
  ASSERT_GE(down.size(), 3u);
  for (size_t k = 0; k + 1 < down.size(); ++k) EXPECT_FLOAT_EQ(down[k], -50.0f - 10.0f * static_cast<float>(k)) << k;
  EXPECT_FLOAT_EQ(Y(21), 0.0f);
  EXPECT_TRUE(order(38, 39));
}

// Returning after the lift's sequence: the lift down without bars, the first of the rotation again,
// doors 13 and 14 broken open; the platform down and set object 23 hidden until item 27, up and shown
// after it.
TEST_F(R50f, AReturnRebuildsTheLiftAndThePlatformFromTheFlags) {
  Start(Flag(3));
  RoomFrames(R50fFrame, 3);
  EXPECT_FLOAT_EQ(Y(6), 0.0f);
  EXPECT_EQ(LiftWalls(), 2);
  EXPECT_EQ(Calls("EmDoorAddBar"), 0);
  EXPECT_EQ(Calls("EmDoorSetBrokenOpen"), 2);
  EXPECT_EQ(Lines("Rotation"), std::vector<std::string>{"Rotation 214 into slot 0"});
  EXPECT_FLOAT_EQ(Y(21), 0.0f);
  EXPECT_FALSE(Shown(23));
  Start(Flag(3) | Flag(4));
  EXPECT_FLOAT_EQ(Y(21), 2700.0f);
  EXPECT_TRUE(Shown(23));
  EXPECT_EQ(AreaIsEnabled(13), 0);
}

// The panel's first use: progress flag 199, messages 4 and 5, the lever down over 30 frames, area 11;
// later uses: message 5 and, with item 27 carried, the item screen.
TEST_F(R50f, ThePanelPullsTheLeverOnceThenAsksForItem27) {
  ASSERT_TRUE(InventoryUp());
  Start(0);
  const float lever = SetObjGet(22)->rotation.z;
  AreaTrigger(12);
  RoomFrames(R50fFrame, 40);
  EXPECT_NE(GameProgressFlagTest(199), 0u);
  EXPECT_EQ(scene_test::Recorded().messages, (std::vector<int>{4, 5}));
  EXPECT_NEAR(SetObjGet(22)->rotation.z, lever - 1.55f, 1e-3f);
  EXPECT_EQ(AreaIsEnabled(11), 1);
  EXPECT_TRUE(RoomFlag(kRoom, 0));
  EXPECT_EQ(SceEventLockDepth(), 0);
  Start(Flag(0));
  EXPECT_NEAR(SetObjGet(22)->rotation.z, lever - 1.55f, 1e-3f) << "down already";
  AreaTrigger(12);
  RoomFrames(R50fFrame, 5);
  EXPECT_FALSE(Traced("SsRequest"));
  ASSERT_TRUE(ItemAdd(27, 1));
  AreaTrigger(12);
  RoomFrames(R50fFrame, 5);
  EXPECT_EQ(scene_test::Recorded().messages, (std::vector<int>{5, 5}));
  EXPECT_TRUE(Traced("SsRequest"));
}

// Without the platform (set object 21) the sequence does not wait for it; without the bar blocks the
// doors stay unbarred with one line.
TEST_F(R50f, WithoutThePlatformOrTheBarsTheSequenceStillEnds) {
  Start(0, {6, 7, 9, 17, 22, 23});
  Lift();
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_EQ(Activated().size(), 1u);
  ClearScene();
  Fresh({6, 21});
  Begin(kRoom, 0x50e, 0, {ScriptArea(3)}, room_test::R50fFile({27, 1}), R50fInit);
  EXPECT_TRUE(Traced("RoomFault collision block 1 entry 1"));
  Lift();
  EXPECT_EQ(Calls("RoomFault door bar blocks 27 and 28"), 2) << "a line for each door";
  EXPECT_EQ(Calls("EmDoorAddBar"), 0);
  EXPECT_FLOAT_EQ(Y(6), 0.0f);
}

}  // namespace

}  // namespace room_st5_r50f_test
