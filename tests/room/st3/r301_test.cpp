// Room 0x301: the chains' calls held while more than eight enemies live, the gate's question and its
// scene played and skipped, the later entries' end state, and bad room data.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/scenario/sce_characters.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r301_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x301;
constexpr uint32_t kPropDown = Flag(0), kArea3 = Flag(1), kArea5 = Flag(3), kGate = Flag(5), kLampDown = Flag(9);
constexpr float kGateRise = 3270.0f;

class R301 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    g_SystemWork->game.currentRoom = kRoom;  // the entries the tests enable are this room's
    Reset();
  }
  void Reset() {
    EvtTaskKillAll();
    ReleaseCharacters();
    Trace().clear();
    std::vector<scene_test::AreaDef> areas;
    for (uint8_t id : {3, 5}) areas.push_back(ScriptArea(id));
    areas.push_back(ScriptArea(15, false));
    for (uint8_t id : {2, 4, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 19}) areas.push_back(PresenceArea(id));
    scene_test::AreaDef door = ScriptArea(10, false);
    door.trigger = 0;  // the one-shot's prompt
    areas.push_back(door);
    Build(areas);
    PlayerAway();
  }
  void Objects() { SetObjects({{1}, {45}, {46}, {60}}); }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    St3Test::Start(kRoom, flags, room_test::BlocksFile(34, {}, absent), R301Init);
  }
  static float GateY() { return SetObjGet(60) ? SetObjGet(60)->position.y : -1.0f; }
};

// Area 5 with entry 17 gone starts the chains; chain A's first call (entry 26) waits while nine live
// and comes in the frame after the count drops to eight.
TEST_F(R301, AChainCallsNoEnemyWhileMoreThanEightLive) {
  Objects();
  SetEntry(26);
  std::vector<EnemyBase*> crowd;
  for (int k = 0; k < 9; ++k) crowd.push_back(Placed(200 + k, Vec4{-60000.0f, 0.0f, 2000.0f * k, 1.0f}));
  for (EnemyBase* e : crowd) {
    ASSERT_NE(e, nullptr);
    e->variant = 2;  // a variant chain A's cull leaves
  }
  Start(0);
  ASSERT_EQ(SceCountEnemies(0x10, 0x20), 9);
  PlayerTo(At(5));
  RoomFrames(R301Frame, 2);
  PlayerAway();
  RoomFrames(R301Frame, 200);
  EXPECT_NE(FlagArrayTest(0), 0u) << "chain A let the chains run";
  EXPECT_EQ(Calls("Call 26"), 0) << "nine live";
  Deactivate(crowd.back());
  ASSERT_TRUE(FramesUntil(R301Frame, "Call 26 made", 5));
}

// The gate's question: 2 (no) ends the script and leaves area 15 armed; 1 raises the gate by 3270,
// sets door lock 91 and flag 5 and switches areas 16 and 17 off.
TEST_F(R301, TheGateRisesOnlyOnYes) {
  {
    Objects();
    scene_test::Recorded().answer = 2;
    Start(0);
    int asked[2] = {};
    for (int visit = 0; visit < 2; ++visit) {
      PlayerTo(At(15));
      RoomFrames(R301Frame, 5);
      PlayerAway();
      RoomFrames(R301Frame, 5);
      asked[visit] = Calls("Gate answer 2");
    }
    EXPECT_GT(asked[0], 0);
    EXPECT_GT(asked[1], asked[0]) << "area 15 still armed";
    EXPECT_FALSE(Traced("DoorUnlockSet 91"));
    EXPECT_EQ(RoomGetState(kRoom)->flags & kGate, 0u);
  }
  Reset();
  Objects();
  scene_test::Recorded().answer = 1;
  Start(0);
  const float rest = GateY();
  PlayerTo(At(15));
  ASSERT_TRUE(FramesUntil(R301Frame, "GameSnapshotSave", 200));
  EXPECT_TRUE(Traced("DoorUnlockSet 91"));
  EXPECT_NE(RoomGetState(kRoom)->flags & kGate, 0u);
  EXPECT_FLOAT_EQ(GateY(), rest + kGateRise);
  EXPECT_EQ(AreaIsEnabled(16), 0);
  EXPECT_EQ(AreaIsEnabled(17), 0);
  EXPECT_EQ(AreaIsEnabled(15), 0);
}

// The gate scene skipped early: the gate at its end, its effect group and sound gone; the end state
// at the next entry: the gate up at once, area 15 not armed.
TEST_F(R301, ASkippedGateSceneAndALaterEntryPutTheGateAtItsEnd) {
  Objects();
  scene_test::Recorded().answer = 1;
  Start(0);
  const float rest = GateY();
  PlayerTo(At(15));
  ASSERT_TRUE(FramesUntil(R301Frame, "CamSetById 6", 10));
  RoomFrames(R301Frame, 20);
  EXPECT_LT(GateY(), rest + kGateRise) << "on its way";
  EvtSkip();
  RoomFrames(R301Frame, 3);
  EXPECT_NE(FlagArrayTest(1), 0u);
  EXPECT_FLOAT_EQ(GateY(), rest + kGateRise);
  EXPECT_TRUE(Traced("GameSnapshotSave"));

  Reset();
  Objects();
  Start(kGate | kPropDown | kArea3 | kArea5 | kLampDown);
  EXPECT_FLOAT_EQ(GateY(), rest + kGateRise);
  EXPECT_EQ(AreaIsEnabled(16), 0);
  EXPECT_EQ(AreaIsEnabled(2), 0) << "the hanging prop is gone";
  PlayerTo(At(15));
  RoomFrames(R301Frame, 5);
  EXPECT_FALSE(Traced("Gate answer 1"));
  EXPECT_EQ(Calls("RoomFault"), 0);
}

// Absent blocks and set objects: one fault line each, nothing crashes, the flags stay.
TEST_F(R301, AbsentBlocksAndObjectsAreFaultLinesAndTheFlagsStay) {
  Start(0, {29});
  RoomFrames(R301Frame, 30);
  EXPECT_TRUE(Traced("RoomFault effect block 29"));
  EXPECT_TRUE(Traced("RoomFault no set object 60"));
  EXPECT_TRUE(Traced("RoomFault no set object 1"));
  EXPECT_EQ(RoomGetState(kRoom)->flags, 0u);
}

}  // namespace

}  // namespace room_st3_r301_test
