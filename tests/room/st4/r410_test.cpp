// Room 0x410: the double door of set objects 15 and 16 (area 2, sound 6) and the single door of set
// object 20 (area 3, kind 9, sound 24), each opened once and standing open at once on later entries.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "prog/room/st4/st4_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/objects/model_object.h"
#include "room/st4/side_fixture.h"
#include "room/st4/side_files.h"

namespace room_st4_r410_test {

namespace {

using room_test::Flag;

constexpr uint16_t kRoom = 0x410;
constexpr float kLeaf = 110.0f * 0.017453292f;

class R410 : public room_test::SideTest {
 protected:
  R410() : SideTest(kRoom) {}
  void Arrange() override {
    Build({ScriptArea(2, false), ScriptArea(3, false)}, {ItemArea(128), ItemArea(130)});
    SetObjects({{15}, {16}, {20}});
  }
  void Start(uint32_t flags) {
    Reset();
    Enter(R410Init, room_test::SidePlainFile(), flags, 0x40f);
  }
  static void ExpectOpen() {
    EXPECT_NEAR(SetObjGet(15)->rotation.y, -kLeaf, 1e-4f);
    EXPECT_NEAR(SetObjGet(16)->rotation.y, kLeaf, 1e-4f);
    ASSERT_NE(SetObjGet(20)->parts, nullptr);
    EXPECT_NEAR(SetObjGet(20)->parts->rotation.z, 1.7f, 1e-4f);
  }
};

TEST_F(R410, EachDoorOpensOnceAndStandsOpenAfter) {
  Start(0);
  AreaTrigger(3);
  RoomFrames(R410Frame, 100);
  EXPECT_FLOAT_EQ(SetObjGet(15)->rotation.y, 0.0f) << "area 2 not used yet";
  AreaTrigger(2);
  RoomFrames(R410Frame, 100);
  ExpectOpen();
  EXPECT_EQ(scene_test::Recorded().sounds, (std::vector<std::pair<int, int>>{{6, 24}, {6, 6}}));
  EXPECT_EQ(RoomFlags() & (Flag(0) | Flag(1)), Flag(0) | Flag(1));

  Start(Flag(0) | Flag(1));
  RoomFrames(R410Frame, 1);
  ExpectOpen();
  EXPECT_TRUE(scene_test::Recorded().sounds.empty());
  EXPECT_EQ(AreaIsEnabled(2), 0);
  EXPECT_EQ(AreaIsEnabled(3), 0);
}

}  // namespace

}  // namespace room_st4_r410_test
