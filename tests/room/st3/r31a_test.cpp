// Room 0x31a: the arrival on the lift only from room 0x318 and not on a resumed game, the departure up
// to room 0x318, progress flag 80 on every entry, and the lift area's prompt; without the lift neither
// ride does anything.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3j_files.h"

namespace room_st3_r31a_test {

namespace {

using room_test::St3Test;

constexpr uint16_t kRoom = 0x31a;
constexpr float kLiftY = -578.0f;
using Sounds = std::vector<std::pair<int, int>>;

class R31a : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
  }
  void TearDown() override {
    GameProgressFlagClear(80);
    g_SystemWork->sysFlags = 0;
    g_SceRideWord = 0;
    St3Test::TearDown();
  }
  void Start(uint16_t from, uint32_t sysFlags = 0, bool lift = true) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    g_SceRideWord = 0;
    GameProgressFlagClear(80);
    g_SystemWork->sysFlags = sysFlags;
    g_SystemWork->nextRoom = 0;
    Build({ScriptArea(0, false)});
    PlayerAway();
    if (lift) SetObjectsAt({0});
    else SetObjectsAt({1});
    StartFrom(kRoom, from, 0, room_test::St3jPlainFile(), R31aInit);
  }
  // Frames until the ride gives its event lock back (at most n); the frames run.
  static int RideOut(int n = 600) {
    int frames = 0;
    for (; frames < n && SceEventLockDepth() > 0; ++frames) RoomFrames(R31aFrame, 1);
    return frames;
  }
};

// From room 0x318 on a fresh game the lift comes down from above onto its stop, slowing to the end,
// with travel sound 2 and stop sound 1; the player stands on it turned 1.35. From any other room, or
// with system flag 23 (resumed), no ride. Progress flag 80 is set in every case.
TEST_F(R31a, TheArrivalRidesOnlyFrom318WithoutTheResumeFlag) {
  struct Case {
    uint16_t from;
    uint32_t sysFlags;
    bool arrives;
  };
  for (const Case& c : {Case{0x318, 0, true}, Case{0x317, 0, false}, Case{0x318, SYS_FLAG_RESUME, false},
                        Case{0x31b, 0, false}}) {
    SCOPED_TRACE(c.from);
    SCOPED_TRACE(c.sysFlags);
    Start(c.from, c.sysFlags);
    EXPECT_TRUE(GameProgressFlagTest(80));
    EXPECT_EQ((g_SceRideWord & SCE_RIDE_RUNNING) != 0, c.arrives);
    if (!c.arrives) {
      EXPECT_EQ(SceEventLockDepth(), 0);
      continue;
    }
    EXPECT_GT(SetObjGet(0)->position.y, kLiftY + 4000.0f) << "placed above its stop";
    float last = SetObjGet(0)->position.y;
    bool falls = true;
    for (int i = 0; i < 200 && SceEventLockDepth() > 0; ++i) {
      RoomFrames(R31aFrame, 1);
      const float y = SetObjGet(0)->position.y;
      if (y > last + 20.0f) falls = false;  // the closing shake moves it by at most 10
      last = y;
    }
    RideOut();
    EXPECT_TRUE(falls);
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_FLOAT_EQ(SetObjGet(0)->position.x, 3250.0f);
    EXPECT_FLOAT_EQ(SetObjGet(0)->position.y, kLiftY);
    EXPECT_FLOAT_EQ(player_->position.x, 3085.0f);
    EXPECT_FLOAT_EQ(player_->position.z, -100.0f);
    EXPECT_FLOAT_EQ(player_->rotation.y, 1.35f);
    EXPECT_EQ(scene_test::Recorded().sounds, (Sounds{{6, 2}, {6, 1}}));
    EXPECT_EQ(g_SystemWork->nextRoom, 0) << "the arrival stays in the room";
  }
}

// Area 0 offers prompt style 1; used, the lift rises (travel sound 0) and the player goes on to room
// 0x318 at the lift's far end, turned -1.48.
TEST_F(R31a, TheDepartureRisesAndLeavesFor318) {
  Start(0x317);
  EXPECT_EQ(AreaFind(0)->bytes[AREA_PROMPT_STYLE], 1);
  AreaTrigger(0);
  RoomFrames(R31aFrame, 30);
  EXPECT_GT(SetObjGet(0)->position.y, kLiftY + 100.0f) << "toward positive y";
  for (int i = 0; i < 300 && g_SystemWork->nextRoom == 0; ++i) RoomFrames(R31aFrame, 1);
  EXPECT_EQ(g_SystemWork->nextRoom, 0x318);
  EXPECT_FLOAT_EQ(g_SystemWork->nextPos[0], 27850.0f);
  EXPECT_FLOAT_EQ(g_SystemWork->nextPos[1], 826.0f);
  EXPECT_FLOAT_EQ(g_SystemWork->nextPos[2], 4380.0f);
  EXPECT_EQ(scene_test::Recorded().sounds.front(), (std::pair<int, int>{6, 0}));
}

// Without set object 0 neither ride runs: the arrival and the area end at once, the flag is still set.
TEST_F(R31a, WithoutTheLiftNoRideRuns) {
  Start(0x318, 0, false);
  EXPECT_TRUE(GameProgressFlagTest(80));
  EXPECT_EQ(SceEventLockDepth(), 0);
  AreaTrigger(0);
  RoomFrames(R31aFrame, 40);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_EQ(g_SystemWork->nextRoom, 0);
}

}  // namespace

}  // namespace room_st3_r31a_test
