// Room 0x40f: the barrier raised at area 9 once (played or skipped), the control explaining itself
// while the barrier is down and lowering it on a yes, the control group once with its thresholds by the
// live count, the patrols of area 14, and the barrier rebuilt at entry.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "room/st4/side_fixture.h"
#include "room/st4/side_files.h"

namespace room_st4_r40f_test {

namespace {

using room_test::Flag;

constexpr uint16_t kRoom = 0x40f;
constexpr uint32_t kArea9 = Flag(3), kRaised = Flag(5), kGroup = Flag(6), kPatrols = Flag(7);

class R40f : public room_test::SideTest {
 protected:
  R40f() : SideTest(kRoom) {}
  void Arrange() override {
    Build({ScriptArea(1, false), ScriptArea(8, false), ScriptArea(9), ScriptArea(13, false), ScriptArea(14)});
    SetObjects({{21}});
    for (int e : {164, 168, 169, 170, 171, 172, 174, 175}) SetEntry(e);
  }
  void Start(uint32_t flags) { Enter(R40fInit, room_test::SidePlainFile(), flags, 0x410); }
  // The barrier's state as the flags, areas 13 and 1 and door-unlock flag 125 show it.
  static std::string Barrier() {
    return std::string((RoomFlags() & kRaised) ? "raised" : "lowered") + " 13:" +
           std::to_string(AreaIsEnabled(13) != 0) + " 1:" + std::to_string(AreaIsEnabled(1) != 0) +
           " lock:" + std::to_string(RoomDoorUnlockIs(125));
  }
  static std::pair<int, int> LastEffect() { return scene_test::Recorded().effects.back(); }
  void Use(int area, int frames = 200) {
    PlayerTo(At(area));
    RoomFrames(R40fFrame, 1);
    PlayerAway();
    for (int i = 0; i < frames && (i < 2 || SceEventLockDepth() > 0); ++i) RoomFrames(R40fFrame, 1);
  }
};

// Area 9 raises the barrier with the walker (entry 164), played or skipped alike; with the barrier
// already raised it does nothing.
TEST_F(R40f, AreaNineRaisesTheBarrierOnce) {
  Start(0);
  EXPECT_EQ(Barrier(), "lowered 13:0 1:1 lock:1");
  EXPECT_EQ(LastEffect(), (std::pair<int, int>{1, 1}));
  EXPECT_EQ(SetObjGet(21)->flags & UNIT_DATA_BOUND, 0u);
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    Reset();
    Start(0);
    PlayerTo(At(9));
    ASSERT_TRUE(FramesUntil(R40fFrame, "CamSetById 6", 3));
    PlayerAway();
    if (skip) EvtSkip();
    for (int i = 0; i < 200 && SceEventLockDepth() > 0; ++i) RoomFrames(R40fFrame, 1);
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_EQ(Barrier(), "raised 13:1 1:0 lock:0");
    EXPECT_EQ(LastEffect(), (std::pair<int, int>{1, 0}));
    EXPECT_NE(RoomFlags() & kArea9, 0u);
    EXPECT_NE(EmFindBySetNo(164), nullptr);
  }
  Reset();
  Start(kRaised);
  EXPECT_EQ(Barrier(), "raised 13:1 1:0 lock:0");
  EXPECT_EQ(LastEffect(), (std::pair<int, int>{1, 0}));
  PlayerTo(At(9));
  RoomFrames(R40fFrame, 3);
  EXPECT_EQ(Calls("CamSetById"), 0);
  EXPECT_EQ(RoomFlags() & kArea9, 0u);
}

// The control: with the barrier down message 6 only; raised, a no keeps it, a yes lowers it and lets the
// patrols go; the group comes the first time only.
TEST_F(R40f, TheControlLowersTheRaisedBarrierOnAYes) {
  Start(0);
  Use(8);
  EXPECT_EQ(scene_test::Recorded().messages, (std::vector<int>{6}));
  EXPECT_EQ(Barrier(), "lowered 13:0 1:1 lock:1");

  Reset();
  Start(kArea9 | kRaised);
  scene_test::Recorded().answer = 2;
  Use(8);
  EXPECT_EQ(Barrier(), "raised 13:1 1:0 lock:0");
  EXPECT_EQ(SceEventLockDepth(), 0);

  Reset();
  Start(kArea9 | kRaised | kPatrols);
  Placed(174, Vec4{-50000.0f, 0.0f, 0.0f, 1.0f});
  scene_test::Recorded().answer = 1;
  PlayerTo(At(14));
  RoomFrames(R40fFrame, 1);
  Use(8);
  EXPECT_EQ(Barrier(), "lowered 13:0 1:1 lock:1");
  EXPECT_EQ(LastEffect(), (std::pair<int, int>{1, 1}));
  EXPECT_NE(RoomFlags() & kGroup, 0u);
  for (int e = 168; e <= 172; ++e) EXPECT_NE(EmFindBySetNo(e), nullptr) << e;

  // The patrols that area 14 sent out are let go by the lowering.
  Reset();
  Start(kArea9 | kRaised);
  PlayerTo(At(14));
  RoomFrames(R40fFrame, 2);
  ASSERT_NE(EmFindBySetNo(174), nullptr);
  scene_test::Recorded().answer = 1;
  Use(8);
  EXPECT_EQ(EmFindBySetNo(174), nullptr);
  EXPECT_EQ(EmFindBySetNo(175), nullptr);
}

// The group's thresholds by the live common enemies: 168 at 4 or fewer, 169 at 5 ... 172 at 8.
TEST_F(R40f, TheControlGroupFollowsTheLiveCount) {
  const struct {
    int live;
    int first;  // the first entry made (173: none)
  } cases[] = {{9, 173}, {8, 172}, {6, 170}, {4, 168}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.live);
    Reset();
    Crowd(c.live);
    Start(kArea9 | kRaised);
    scene_test::Recorded().answer = 1;
    Use(8);
    for (int e = 168; e <= 172; ++e) EXPECT_EQ(Made(e), e >= c.first) << e;
    EXPECT_NE(RoomFlags() & kGroup, 0u);
  }
  // Lowered again later: only the barrier changes.
  Reset();
  Start(kArea9 | kRaised | kGroup);
  scene_test::Recorded().answer = 1;
  Use(8);
  EXPECT_EQ(Barrier(), "lowered 13:0 1:1 lock:1");
  for (int e = 168; e <= 172; ++e) EXPECT_EQ(EmFindBySetNo(e), nullptr) << e;
}

// Area 14 sends the two patrols once.
TEST_F(R40f, AreaFourteenSendsThePatrolsOnce) {
  Start(0);
  PlayerTo(At(14));
  RoomFrames(R40fFrame, 2);
  EXPECT_NE(EmFindBySetNo(174), nullptr);
  EXPECT_NE(EmFindBySetNo(175), nullptr);
  EXPECT_NE(RoomFlags() & kPatrols, 0u);
  EXPECT_EQ(AreaIsEnabled(14), 0);
}

}  // namespace

}  // namespace room_st4_r40f_test
