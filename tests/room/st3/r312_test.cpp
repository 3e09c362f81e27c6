// Room 0x312: area 6's door swings open once; entered again, it stands open from the first frame.
#include <gtest/gtest.h>

#include "prog/room/st3/st3_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3h_files.h"

namespace room_st3_r312_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x312;
constexpr uint32_t kDoor = Flag(2);
constexpr float kSwing = -110.0f * 3.14159265f / 180.0f;

class R312 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
  }
  void Start(uint32_t flags) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    SceOneShotTableClear();
    Build({ScriptArea(6)}, {ItemArea(130)});
    PlayerAway();
    SetObjectsAt({56});
    St3Test::Start(kRoom, flags, room_test::R312File(), R312Init);
  }
  static float Yaw() { return SetObjGet(56)->rotation.y; }
};

// The prompt swings set object 56 by -110 degrees over 30 frames after sound 28 and sets flag 2; a later
// entry with flag 2 has it open before the first room frame, its area off and no sound.
TEST_F(R312, TheDoorSwingsOnceAndStaysOpen) {
  Start(0);
  EXPECT_EQ(AreaIsEnabled(6), 1);
  EXPECT_FLOAT_EQ(Yaw(), 0.0f);
  AreaTrigger(6);
  RoomFrames(R312Frame, 15);
  EXPECT_LT(Yaw(), 0.0f);
  EXPECT_GT(Yaw(), kSwing) << "still swinging";
  RoomFrames(R312Frame, 40);
  EXPECT_NEAR(Yaw(), kSwing, 1e-4f);
  EXPECT_EQ(scene_test::Recorded().sounds, (std::vector<std::pair<int, int>>{{6, 28}}));
  EXPECT_NE(RoomGetState(kRoom)->flags & kDoor, 0u);

  Start(kDoor);
  EXPECT_NEAR(Yaw(), kSwing, 1e-4f);
  EXPECT_EQ(AreaIsEnabled(6), 0);
  RoomFrames(R312Frame, 5);
  EXPECT_NEAR(Yaw(), kSwing, 1e-4f) << "turned once";
  EXPECT_TRUE(scene_test::Recorded().sounds.empty());
}

// Only the argument the room arms (130) moves the door: its return-visit function (the one task the
// set-up starts with flag 2) run on a shut door with 131 leaves it shut; with 130 it stands open.
TEST_F(R312, OnlyArgument130MovesTheDoor) {
  Start(kDoor);
  EvtTaskKillAll();
  R312Init();
  TaskEntry setOpen = nullptr;
  for (int level = EVT_LEVEL_FIRST; level <= EVT_LEVEL_LAST; ++level)
    if (TaskGetState(level) != TASK_STATE_FREE) setOpen = TaskGetEntry(level);
  ASSERT_NE(setOpen, nullptr);
  Start(0);
  RoomTaskStart(setOpen, 131, ROOM_TASK_PLAIN);
  RoomFrames(R312Frame, 3);
  EXPECT_FLOAT_EQ(Yaw(), 0.0f);
  RoomTaskStart(setOpen, 130, ROOM_TASK_PLAIN);
  RoomFrames(R312Frame, 3);
  EXPECT_NEAR(Yaw(), kSwing, 1e-4f);
}

}  // namespace

}  // namespace room_st3_r312_test
