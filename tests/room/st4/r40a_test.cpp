// Room 0x40a: entries 108 to 113 by the item of area 136 whatever the shop flags and by area 5 only
// with both shop flags 28 and 29; the climb in from room 0x406; the branch for room 0x407; the three
// one-shot doors animated and at once; the scenery double door linked.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/objects/model_object.h"
#include "room/st4/side_fixture.h"
#include "room/st4/side_files.h"

namespace room_st4_r40a_test {

namespace {

using room_test::Flag;

constexpr uint16_t kRoom = 0x40a;
constexpr uint16_t kItemFlag = 40;
constexpr float kLeaf = 110.0f * 0.017453292f;

class R40a : public room_test::SideTest {
 protected:
  R40a() : SideTest(kRoom) {}
  void Arrange() override {
    Build({ScriptArea(5), ScriptArea(8, false), ScriptArea(9, false), ScriptArea(10, false)},
          {TakenBy(136, kItemFlag), ItemArea(128), ItemArea(131), ItemArea(135)});
    SetObjects({{23}, {25}, {26}, {27}, {28}});
    for (int e = 108; e <= 113; ++e) SetEntry(e);
  }
  void Start(uint32_t flags, uint16_t from = 0x40b, const std::vector<int>& absent = {}) {
    Enter(R40aInit, room_test::R40aFile(absent), flags, from);
  }
  static int GroupMade() {
    int n = 0;
    for (int e = 108; e <= 113; ++e) n += EmFindBySetNo(e) != nullptr;
    return n;
  }
};

// Area 5 brings the group only with both shop flags; the item's watch brings it with none.
TEST_F(R40a, TheGroupComesByTheItemOrByAreaFiveWithBothShopFlags) {
  const struct {
    bool a, b;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + std::to_string(c.b));
    Reset();
    if (c.a) ShopFlagOn(28);
    if (c.b) ShopFlagOn(29);
    Start(0);
    PlayerTo(At(5));
    RoomFrames(R40aFrame, 3);
    EXPECT_EQ(GroupMade(), c.a && c.b ? 6 : 0);
  }
  Reset();
  Start(0);
  RoomFrames(R40aFrame, 5);
  EXPECT_EQ(GroupMade(), 0);
  AreaItemMarkTaken(kItemFlag, 0);
  RoomFrames(R40aFrame, 2);
  EXPECT_EQ(GroupMade(), 6);
}

// From room 0x406: under the lock the player is put at the ledge, climbs on block 29's motion (60
// frames) with the footstep at frame 30, and is given back with his body's height as it was.
TEST_F(R40a, TheClimbInFromTheHall) {
  auto* p = static_cast<EnemyBase*>(g_PlayerUnit);
  p->body.height = 321.0f;
  Start(0, 0x406);
  RoomFrames(R40aFrame, 2);
  EXPECT_GT(SceEventLockDepth(), 0);
  EXPECT_FLOAT_EQ(p->position.x, 773.0f);
  EXPECT_FLOAT_EQ(p->position.z, 939.0f);
  EXPECT_NEAR(p->rotation.y, 1.59f, 1e-5f);
  EXPECT_EQ(scene_test::Recorded().effects.front(), (std::pair<int, int>{1, 4}));
  RoomFrames(R40aFrame, 29);
  const auto& sounds = scene_test::Recorded().sounds;
  EXPECT_NE(std::find(sounds.begin(), sounds.end(), std::pair<int, int>{5, 20}), sounds.end());
  EXPECT_GT(SceEventLockDepth(), 0);
  RoomFrames(R40aFrame, 31);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_FLOAT_EQ(p->body.height, 321.0f);

  // Without its motion block the climb is one fault line and the lock still ends.
  Reset();
  Start(0, 0x406, {29});
  EXPECT_TRUE(FramesUntil(R40aFrame, "RoomFault motion block 29", 3));
  RoomFrames(R40aFrame, 40);
  EXPECT_EQ(SceEventLockDepth(), 0);
}

// Entered from room 0x407 (which stage 4 does not have) entry 101 is bound; from elsewhere not.
TEST_F(R40a, TheBranchOfRoom407BindsEntry101) {
  for (uint16_t from : {0x407, 0x40b}) {
    Reset();
    SetEntry(101);
    Start(0, from);
    EXPECT_EQ(EmFindBySetNo(101) != nullptr, from == 0x407) << from;
  }
}

// The three doors: each used once swings as its kind says; on the next entry all stand open at once.
TEST_F(R40a, TheDoorsOpenOnceAndStandOpenAfter) {
  Start(0);
  for (int area : {8, 9, 10}) AreaTrigger(area);
  RoomFrames(R40aFrame, 200);
  const uint32_t opened = Flag(1) | Flag(2) | Flag(3);
  EXPECT_EQ(RoomFlags() & opened, opened);
  const float partX = SetObjGet(23)->parts ? SetObjGet(23)->parts->rotation.x : 0.0f;
  EXPECT_NEAR(partX, 1.7f, 1e-4f);
  for (int leaf : {25, 27}) EXPECT_NEAR(SetObjGet(leaf)->rotation.y, -kLeaf, 1e-4f) << leaf;
  for (int leaf : {26, 28}) EXPECT_NEAR(SetObjGet(leaf)->rotation.y, kLeaf, 1e-4f) << leaf;
  const auto& sounds = scene_test::Recorded().sounds;
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), std::pair<int, int>{6, 24}), 1);
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), std::pair<int, int>{6, 3}), 2);

  Reset();
  Start(opened);
  RoomFrames(R40aFrame, 1);
  EXPECT_NEAR(SetObjGet(23)->parts->rotation.x, 1.7f, 1e-4f);
  EXPECT_NEAR(SetObjGet(27)->rotation.y, -kLeaf, 1e-4f);
  EXPECT_NEAR(SetObjGet(28)->rotation.y, kLeaf, 1e-4f);
  EXPECT_TRUE(scene_test::Recorded().sounds.empty());
  for (int area : {8, 9, 10}) EXPECT_EQ(AreaIsEnabled(area), 0) << area;
}

// The scenery doors of instances 20 and 21 are linked as one double door.
TEST_F(R40a, TheSceneryDoubleDoorIsLinked) {
  EnemyBase* a = DoorAt(20);
  EnemyBase* b = DoorAt(21);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Start(0);
  EXPECT_EQ(DoorOf(a)->pairedLeaf.Get(), b);
  EXPECT_EQ(DoorOf(b)->pairedLeaf.Get(), a);
}

}  // namespace

}  // namespace room_st4_r40a_test
