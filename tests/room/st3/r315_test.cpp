// Room 0x315: the first visit's arrival (with and without a partner, and without its motions) and the
// three one-time prompts, played and rebuilt on a later entry.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "prog/room/st3/st3_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3h_files.h"

namespace room_st3_r315_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x315;
constexpr uint32_t kArrival = Flag(0);

class R315 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
  }
  void Start(uint32_t flags, const scenario_test::Bytes& file = room_test::R315File()) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    SceOneShotTableClear();
    Build({ScriptArea(2), ScriptArea(3), ScriptArea(4)}, {ItemArea(130), ItemArea(131), ItemArea(132)});
    PlayerAway();
    SetObjectsAt({20, 31, 34});
    St3Test::Start(kRoom, flags, file, R315Init);
  }
  static void ExpectAt(const ModelObject* unit, float x, float z, float yaw) {
    ASSERT_NE(unit, nullptr);
    EXPECT_FLOAT_EQ(unit->position.x, x);
    EXPECT_FLOAT_EQ(unit->position.y, 57.0f);
    EXPECT_FLOAT_EQ(unit->position.z, z);
    EXPECT_FLOAT_EQ(unit->rotation.y, yaw);
  }
};

// The arrival: flag 0 set at once, the player (and a partner when there is one) placed and handed its
// arrival routine, effect 0 and stream 234, both running under the pause while camera 1 moves, then
// the lock released and both back to normal running. A later entry plays nothing.
TEST_F(R315, TheArrivalPlacesPlayerAndPartnerOnce) {
  for (bool partner : {true, false}) {
    SCOPED_TRACE(partner ? "partner" : "alone");
    g_PartnerUnit = nullptr;
    if (partner) Partner(Vec4{0.0f, 0.0f, -60000.0f, 1.0f});
    Start(0);
    EXPECT_NE(RoomGetState(kRoom)->flags & kArrival, 0u) << "set before the task runs";
    RoomFrames(R315Frame, 30);
    ExpectAt(g_PlayerUnit, 8600.0f, -2276.0f, -1.67f);
    if (partner) ExpectAt(g_PartnerUnit, 7073.0f, -3109.0f, -0.742f);
    EXPECT_EQ(Traced("PartnerSetWaitPos"), partner);
    EXPECT_TRUE(Traced("PlSetExtRoutine arrival"));
    EXPECT_TRUE(Traced("BgmPlay"));
    EXPECT_TRUE(Traced("CamSetById 1"));
    EXPECT_EQ(scene_test::Recorded().effects, (std::vector<std::pair<int, int>>{{1, 0}}));
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_EQ(g_PlayerUnit->flags & UNIT_PAUSE_RUNNER, 0u);
    if (partner) { EXPECT_EQ(g_PartnerUnit->flags & UNIT_PAUSE_RUNNER, 0u); }
    EXPECT_FALSE(Faulted());
  }
  g_PartnerUnit = nullptr;
  Start(kArrival);
  RoomFrames(R315Frame, 10);
  EXPECT_FALSE(Traced("PlSetExtRoutine arrival"));
  EXPECT_FALSE(Traced("BgmPlay"));
}

// Without its motion blocks the arrival still runs, with a fault line for each block.
TEST_F(R315, MissingArrivalMotionsAreFaultsAndTheArrivalGoesOn) {
  Partner(Vec4{0.0f, 0.0f, -60000.0f, 1.0f});
  Start(0, room_test::R315File({27, 29}));
  RoomFrames(R315Frame, 30);
  EXPECT_TRUE(Traced("RoomFault motion block 27"));
  EXPECT_TRUE(Traced("RoomFault motion block 29"));
  EXPECT_TRUE(Traced("PlSetExtRoutine arrival"));
  EXPECT_EQ(SceEventLockDepth(), 0);
  g_PartnerUnit = nullptr;
}

// Each prompt once: area 4 turns set object 20's first part by +1.7 about x (sound 24); areas 3 and 2
// slide set objects 31 and 34 by +800 and -800 in x over 30 frames (sound 27). Entered again with the
// flag, the object is in its end pose before the first frame, with no sound, and the area is off.
TEST_F(R315, ThePromptsMoveTheirObjectsOnceAndRebuildOnReturn) {
  struct Row {
    int area, object;
    uint32_t flag;
    int sound;
    float dx, partX;
  };
  for (const Row& r : {Row{4, 20, Flag(1), 24, 0.0f, 1.7f}, Row{3, 31, Flag(3), 27, 800.0f, 0.0f},
                       Row{2, 34, Flag(2), 27, -800.0f, 0.0f}}) {
    SCOPED_TRACE(r.area);
    for (bool later : {false, true}) {
      SCOPED_TRACE(later ? "later entry" : "first use");
      Start(kArrival | (later ? r.flag : 0u));
      const ModelObject* o = SetObjGet(r.object);
      ASSERT_NE(o, nullptr);
      const float x0 = 1000.0f * static_cast<float>(r.object);
      if (!later) {
        EXPECT_FLOAT_EQ(o->position.x, x0);
        AreaTrigger(r.area);
        RoomFrames(R315Frame, 15);
        if (r.dx != 0.0f) {
          EXPECT_GT(std::abs(o->position.x - x0), 100.0f);
          EXPECT_LT(std::abs(o->position.x - x0), 700.0f) << "still sliding";
        }
        RoomFrames(R315Frame, 40);
        EXPECT_EQ(scene_test::Recorded().sounds, (std::vector<std::pair<int, int>>{{6, r.sound}}));
        EXPECT_NE(RoomGetState(kRoom)->flags & r.flag, 0u);
      } else {
        EXPECT_EQ(AreaIsEnabled(r.area), 0);
        EXPECT_TRUE(scene_test::Recorded().sounds.empty());
      }
      EXPECT_NEAR(o->position.x, x0 + r.dx, 0.1f);
      ASSERT_NE(o->parts, nullptr);
      EXPECT_NEAR(o->parts->rotation.x, r.partX, 1e-4f);
    }
  }
}

}  // namespace

}  // namespace room_st3_r315_test
