// Room 0x40c: the hinged door of set objects 21 and 20 opened once on area 1, its second leaf hung from
// the first and folded back before both swing as one; open at once on every later entry.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "prog/room/st4/st4_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/objects/model_object.h"
#include "room/st4/side_fixture.h"
#include "room/st4/side_files.h"

namespace room_st4_r40c_test {

namespace {

using room_test::Flag;

constexpr uint16_t kRoom = 0x40c;
constexpr float kLeaf = 110.0f * 0.017453292f;

class R40c : public room_test::SideTest {
 protected:
  R40c() : SideTest(kRoom) {}
  void Arrange() override {
    Build({ScriptArea(1, false)}, {ItemArea(128)});
    SetObjects({{20}, {21}});
  }
  void Start(uint32_t flags) {
    Reset();
    Enter(R40cInit, room_test::SidePlainFile(), flags, 0x40b);
  }
};

// Used once: sound 9, the second leaf's root hung from the first and turned by -pi about z over 40
// frames, then the door's swing with sound 10; the first leaf ends at -110 degrees and carries the
// second. Entered again: the first leaf open at once, no sound.
TEST_F(R40c, TheHingedDoorFoldsAndSwingsAsOne) {
  Start(0);
  AreaTrigger(1);
  RoomFrames(R40cFrame, 20);
  ModelObject* first = SetObjGet(21);
  ModelObject* second = SetObjGet(20);
  ASSERT_NE(second->parts, nullptr);
  EXPECT_LT(second->parts->rotation.z, 0.0f) << "folding";
  EXPECT_FLOAT_EQ(first->rotation.y, 0.0f) << "the swing waits for the fold";
  RoomFrames(R40cFrame, 150);
  EXPECT_NEAR(second->parts->rotation.z, -3.14159265f, 1e-4f);
  EXPECT_NEAR(first->rotation.y, -kLeaf, 1e-4f);
  EXPECT_FLOAT_EQ(second->rotation.y, 0.0f) << "carried by the first, not turned itself";
  EXPECT_EQ(second->parts->parent, static_cast<FrameObject*>(first));
  EXPECT_EQ(scene_test::Recorded().sounds, (std::vector<std::pair<int, int>>{{6, 9}, {6, 10}}));
  EXPECT_NE(RoomFlags() & Flag(1), 0u);

  Start(Flag(1));
  RoomFrames(R40cFrame, 1);
  EXPECT_NEAR(SetObjGet(21)->rotation.y, -kLeaf, 1e-4f);
  EXPECT_EQ(SetObjGet(20)->parts->parent, static_cast<FrameObject*>(SetObjGet(21)));
  EXPECT_TRUE(scene_test::Recorded().sounds.empty());
  EXPECT_EQ(AreaIsEnabled(1), 0);
}

}  // namespace

}  // namespace room_st4_r40c_test
