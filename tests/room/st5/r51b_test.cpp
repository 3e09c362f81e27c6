// Room 0x51b: the panel (set object 50) turned up 90 degrees at entry falls back in three frames of -30
// after the scenery model's motion, bounces +30 and -30 and stays; a return visit keeps the data pose and
// only plays the one-frame sound; the slide of set object 48 with its item over 30 frames, at once on
// a later entry; the watcher of set number 183 brings the trio once it exists and is inactive.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/area/area.h"
#include "room/st5/duel_fixture.h"

namespace room_st5_r51b_test {

namespace {

using room_test::Flag;

constexpr float kDegree = 0.017453292f;

class R51b : public room_test::DuelTest {
 protected:
  void Start(uint32_t flags) {
    Fresh(0x51b);
    Build({ScriptArea(0), ScriptArea(3), ScriptArea(4), ScriptArea(5), PresenceArea(6), ScriptArea(10)});
    SetObjectsAt({48, 49, 50});
    Entries({180, 181, 182});
    PlayerAway();
    St3Test::Start(0x51b, flags, room_test::R51bFile(), R51bInit);
  }
  static float PanelX() { return SetObjGet(50)->parts->rotation.x / kDegree; }
};

TEST_F(R51b, ThePanelFallsInThreeFramesAndBounces) {
  Start(0);
  EXPECT_NEAR(PanelX(), 90.0f, 1e-3f) << "raised at entry";
  EXPECT_EQ(AreaIsEnabled(6), 0);
  PlayerTo(At(5));
  std::vector<float> x;
  for (int i = 0; i < 80; ++i) {
    RoomFrames(R51bFrame, 1);
    PlayerAway();
    x.push_back(PanelX());
  }
  EXPECT_TRUE(Traced("EffSpawn 1 0"));
  size_t first = 0;
  while (first < x.size() && x[first] > 89.99f) ++first;
  const std::vector<float> expected{60, 30, 0, 10, 20, 30, 24, 18, 12, 6, 0};
  ASSERT_LE(first + expected.size(), x.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(x[first + i], expected[i], 1e-2f) << i;
  EXPECT_GE(first, 30u) << "after the model's 30 frames";
  RoomFrames(R51bFrame, 20);
  EXPECT_NE(Flags() & Flag(3), 0u);
  EXPECT_EQ(AreaIsEnabled(6), 1);
  EXPECT_TRUE(Traced("ObjReleaseOwn"));
  EXPECT_EQ(SceEventLockDepth(), 0);
  Start(Flag(3));
  EXPECT_NEAR(PanelX(), 0.0f, 1e-3f) << "the data pose";
  RoomFrames(R51bFrame, 3);
  EXPECT_EQ(Count("SndSeRequest 6 0"), 1) << "the one-frame sound task";
  PlayerTo(At(5));
  RoomFrames(R51bFrame, 3);
  EXPECT_FALSE(Traced("CamSetById 5"));
}

TEST_F(R51b, TheSlideMovesItsObjectAndItemOver30FramesOrAtOnce) {
  Start(0);
  const float z0 = SetObjGet(48)->position.z;
  AreaTrigger(3);
  RoomFrames(R51bFrame, 15);
  const float mid = SetObjGet(48)->position.z;
  EXPECT_GT(mid, z0);
  EXPECT_LT(mid, z0 + 300.0f);
  RoomFrames(R51bFrame, 40);
  EXPECT_NEAR(SetObjGet(48)->position.z, z0 + 300.0f, 0.05f);
  EXPECT_NE(Flags() & Flag(0), 0u);
  Start(Flag(0));
  EXPECT_NEAR(SetObjGet(48)->position.z, z0 + 300.0f, 0.05f) << "at once";
}

// The watcher polls while no character of set number 183 exists or it is active; an inactive one
// brings entries 180 to 182 and switches area 10 off; a return after the trio has no watcher.
TEST_F(R51b, TheWatcherBringsTheTrioOnceTheWatchedOneIsInactive) {
  Start(0);
  RoomFrames(R51bFrame, 10);
  EXPECT_TRUE(CreatedOf({180, 181, 182}).empty()) << "none exists";
  EnemyBase* watched = Placed(183, Vec4{0.0f, 0.0f, 90000.0f, 1.0f});
  RoomFrames(R51bFrame, 10);
  EXPECT_TRUE(CreatedOf({180, 181, 182}).empty()) << "still active";
  Deactivate(watched);
  RoomFrames(R51bFrame, 3);
  EXPECT_EQ(CreatedOf({180, 181, 182}), (std::vector<int>{180, 181, 182}));
  EXPECT_EQ(AreaIsEnabled(10), 0);
  EXPECT_NE(Flags() & Flag(5), 0u);
  Start(Flag(5));
  EXPECT_FALSE(Traced("RoomTaskStart")) << "no watcher";
  EXPECT_FALSE(Traced("ReadModuleGet"));
}

}  // namespace

}  // namespace room_st5_r51b_test
