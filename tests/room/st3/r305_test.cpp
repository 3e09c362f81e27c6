// Room 0x305: the drop gate's rise, shake, fall and rest frame by frame; the trap's drops by area 2 and
// by the enemies' triggers with their delays and the quiet after a drop; the enemies sent home; the
// second wave and the trap's end; the later entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r305_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x305;
constexpr uint32_t kDoor1 = Flag(0), kTrapOver = Flag(1);
constexpr float kTop = 2700.0f;

class R305 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
    Reset();
  }
  void Reset() {
    EvtTaskKillAll();
    ReleaseCharacters();
    Trace().clear();
    Build({ScriptArea(3), PresenceArea(2), PresenceArea(4)});
    PlayerAway();
    SetObjects({{2}});
  }
  void Start(uint32_t flags) {
    St3Test::Start(kRoom, flags, room_test::R305File(), R305Init);
  }
  // A common-family enemy placed for a trap entry at a place of its own.
  EmCommon* Trapper(int entry, float z) {
    EmCommon* u = Fighter(Vec4{-40000.0f, 0.0f, z, 1.0f}, false);
    if (!u) return nullptr;
    SetEntry(entry, 0x11)[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
    u->setNumber = static_cast<uint8_t>(entry);
    u->unitClass = EM_UNIT_CLASS_COMMON;  // as its first step sets it
    return u;
  }
  static float Y() { return SetObjGet(2)->position.y; }
  // The gate's height each frame for n frames.
  static std::vector<float> Heights(int n) {
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
      RoomFrames(R305Frame, 1);
      out.push_back(Y());
    }
    return out;
  }
  // Into the trap: the gate rises to its top and stands (20 frames).
  void IntoTheTrap() {
    PlayerTo(At(3));
    RoomFrames(R305Frame, 1);
    PlayerTo(Vec4{-20000.0f, 0.0f, -20000.0f, 1.0f});  // inside the trap, away from area 2
    RoomFrames(R305Frame, 25);
    ASSERT_FLOAT_EQ(Y(), kTop);
  }
};

// The gate: 200 a frame up to 2700 (collision off, area 4 off), a shake of five frames within 20 of the
// top; down: 40, 80, 120 ... to the ground, a shake, then 30 frames at rest before it counts as down.
TEST_F(R305, TheGateRisesShakesFallsAndRests) {
  ASSERT_NE(Trapper(42, 1000.0f), nullptr);  // the pair keeps the trap running
  ASSERT_NE(Trapper(44, 3000.0f), nullptr);
  Start(0);
  EXPECT_NE(AreaIsEnabled(4), 0);
  PlayerTo(At(3));
  RoomFrames(R305Frame, 1);  // the area's frame: the rise starts in the next
  PlayerTo(Vec4{-20000.0f, 0.0f, -20000.0f, 1.0f});
  const std::vector<float> up = Heights(20);
  EXPECT_EQ(std::vector<float>(up.begin(), up.begin() + 3), (std::vector<float>{200.0f, 400.0f, 600.0f}));
  EXPECT_FLOAT_EQ(up[13], kTop);
  for (int i = 14; i < 19; ++i) EXPECT_NEAR(up[i], kTop + 10.0f, 10.0f) << i;
  EXPECT_FLOAT_EQ(up[19], kTop);
  EXPECT_EQ(AreaIsEnabled(4), 0);

  PlayerTo(At(2));
  RoomFrames(R305Frame, 1);  // the drop asked after this frame's step
  const std::vector<float> down = Heights(12);
  EXPECT_EQ(std::vector<float>(down.begin(), down.begin() + 3), (std::vector<float>{2660.0f, 2580.0f, 2460.0f}));
  EXPECT_NE(AreaIsEnabled(4), 0) << "on as the fall starts";
  RoomFrames(R305Frame, 40);
  EXPECT_FLOAT_EQ(Y(), 0.0f);
  EXPECT_EQ(Calls("GateRaise"), 1) << "area 2 keeps it down";
  PlayerTo(Vec4{-20000.0f, 0.0f, -20000.0f, 1.0f});
  ASSERT_TRUE(FramesUntil(R305Frame, "GateRaise", 220)) << "out of area 2 after the quiet";
}

// Area 2 while the gate rises drops it at once; the enemies still alive go back to their places when the
// player steps out.
TEST_F(R305, AreaTwoDuringARiseDropsAtOnceAndSteppingOutSendsTheEnemiesHome) {
  EmCommon* a = Trapper(42, 1000.0f);
  ASSERT_NE(a, nullptr);
  Start(0);
  PlayerTo(At(3));
  RoomFrames(R305Frame, 5);
  const float rising = Y();
  EXPECT_GT(rising, 0.0f);
  PlayerTo(At(2));
  RoomFrames(R305Frame, 1);
  EXPECT_TRUE(Traced("GateDrop"));
  RoomFrames(R305Frame, 1);
  EXPECT_LT(Y(), rising + 200.0f) << "falling from the next frame";
  a->position = Vec4{5000.0f, 0.0f, 5000.0f, 1.0f};
  RoomFrames(R305Frame, 260);
  Trace().clear();
  PlayerTo(Vec4{-20000.0f, 0.0f, -20000.0f, 1.0f});
  ASSERT_TRUE(FramesUntil(R305Frame, "GateRaise", 5));
  EXPECT_FLOAT_EQ(a->position.x, -40000.0f);
  EXPECT_FLOAT_EQ(a->position.z, 1000.0f);
}

// A trigger of the pair (action 106 of the common family) drops the gate once 40 frames have counted
// down, area 2 cuts the count to 30; a drop is followed by 180 to 209 quiet frames. A unit of another family at entry 42
// is not in action 106.
TEST_F(R305, AnEnemysTriggerDropsTheGateAfterItsDelay) {
  for (bool under : {false, true}) {
    SCOPED_TRACE(under);
    Reset();
    EmCommon* a = Trapper(42, 1000.0f);
    ASSERT_NE(a, nullptr);
    Start(0);
    IntoTheTrap();
    Trace().clear();
    a->routine[0] = 1, a->routine[1] = 106, a->routine[2] = 1;
    RoomFrames(R305Frame, 1);
    a->routine[1] = 0;
    if (under) PlayerTo(At(2));
    int frames = 1;
    for (; frames < 60 && !Traced("GateDrop"); ++frames) RoomFrames(R305Frame, 1);
    EXPECT_EQ(frames, under ? 32 : 42) << "counted from the trigger's frame";
    ActorHandle h;
    ASSERT_TRUE(ActorBindUnit(&h, a, 0));
    EXPECT_TRUE(ActorTestStatus(&h, 1)) << "status bit 0x1 on the triggering unit";
    RoomFrames(R305Frame, 1);
    ASSERT_EQ(Lines("Trap quiet").size(), 1u);
    const int quiet = std::stoi(Lines("Trap quiet").front().substr(11));
    EXPECT_GE(quiet, 180);
    EXPECT_LE(quiet, 209);
  }
  Reset();
  Placed(42, Vec4{-40000.0f, 0.0f, 1000.0f, 1.0f}, 0x40);  // another family's unit
  Start(0);
  IntoTheTrap();
  RoomFrames(R305Frame, 60);
  EXPECT_FALSE(Traced("GateDrop"));
}

// The second wave (43, 70, 199) comes only with the pair dead and the gate down; with it dead, flag 1
// ends the trap and raises the gate, which stands up at the next entry with area 3 not armed.
TEST_F(R305, TheSecondWaveFollowsThePairWithTheGateDownAndItsEndOpensTheGate) {
  EmCommon* a = Trapper(42, 1000.0f);
  EmCommon* b = Trapper(44, 3000.0f);
  for (int n : {43, 70, 199}) SetEntry(n);
  Start(0);
  IntoTheTrap();
  Deactivate(a), Deactivate(b);
  RoomFrames(R305Frame, 10);
  EXPECT_FALSE(Traced("Second wave")) << "the gate is up";
  PlayerTo(At(2));
  ASSERT_TRUE(FramesUntil(R305Frame, "Second wave", 80));
  for (int n : {43, 70, 199}) {
    EnemyBase* e = EmFindBySetNo(n);
    ASSERT_NE(e, nullptr) << n;
    Deactivate(e);
  }
  PlayerTo(Vec4{-20000.0f, 0.0f, -20000.0f, 1.0f});
  ASSERT_TRUE(FramesUntil(R305Frame, "RoomFlagSet 1", 10));
  RoomFrames(R305Frame, 30);
  EXPECT_FLOAT_EQ(Y(), kTop);

  Reset();
  Start(kTrapOver | kDoor1);
  EXPECT_FLOAT_EQ(Y(), kTop);
  EXPECT_EQ(AreaIsEnabled(4), 0);
  EXPECT_TRUE(Traced("ActorFindEnemy 71 none"));
  PlayerTo(At(3));
  RoomFrames(R305Frame, 5);
  EXPECT_FALSE(Traced("GateRaise"));
}

}  // namespace

}  // namespace room_st3_r305_test
