// Room 0x330: the gate pair locked until area 3's scene; message 118 while the partner cannot follow,
// the area left armed; the scene's end steps the same when it ends and when it is skipped, chapter 17
// ending either way; a return visit's gates as the room data set them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/objem/gate/em_gate.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3k_files.h"

namespace room_st3_r330_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x330;

class R330 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    ScePortsBindAll(&ports_);
    InRoom(kRoom);
  }
  void TearDown() override {
    RoomDoorUnlockOff(124);
    GameProgressFlagClear(94);
    GameProgressFlagClear(84);
    g_PartnerUnit = nullptr;
    St3Test::TearDown();
  }
  void Start(uint32_t flags, bool gates = true) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    EtcReset();
    gateA_ = gates ? GateAt(10) : nullptr;
    gateB_ = gates ? GateAt(11) : nullptr;
    Build({ScriptArea(3)});  // fired once: the callback re-arms it
    SetObjectsAt({40, 41});
    PlayerAway();
    St3Test::Start(kRoom, flags, room_test::St3kFile(), R330Init);
  }
  void Touch() {
    PlayerTo(At(3));
    RoomFrames(R330Frame, 1);
    PlayerAway();
  }
  static bool Locked(EnemyBase* gate) { return GateOf(gate)->lock != 0; }
  static bool Shown(int n) { return SetObjGet(n) && (SetObjGet(n)->flags & UNIT_DATA_BOUND) != 0; }
  // The end steps: flags, the gates closed and unlocked, the player's place, the chapter's end.
  void ExpectEnded() {
    EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
    EXPECT_TRUE(RoomDoorUnlockIs(124));
    EXPECT_TRUE(GameProgressFlagTest(94));
    EXPECT_TRUE(GameProgressFlagTest(84));
    for (EnemyBase* gate : {gateA_, gateB_}) {
      EXPECT_FALSE(Locked(gate));
      EXPECT_EQ(EmGateGetState(gate), GATE_CLOSED);
    }
    EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, 7806.0f);
    EXPECT_FLOAT_EQ(g_PlayerUnit->rotation.y, -1.66f);
    EXPECT_EQ(Lines("SceChapterEnd").size(), 1u);
    EXPECT_EQ(Calls("SndEmitterPlay"), 1);
    EXPECT_EQ(SceEventLockDepth(), 0);
    EXPECT_EQ(AreaIsEnabled(3), 0);
  }

  scene_test::Recorder ports_;
  EnemyBase *gateA_ = nullptr, *gateB_ = nullptr;
};

// The first visit: the gates linked and locked, set objects 40 and 41 hidden; a return visit leaves
// the gates unlocked and touching area 3 does nothing.
TEST_F(R330, TheGatesAreLockedUntilTheScene) {
  Start(0);
  EXPECT_TRUE(Locked(gateA_));
  EXPECT_TRUE(Locked(gateB_));
  EXPECT_EQ(GateOf(gateA_)->paired.Get(), gateB_);
  EXPECT_FALSE(Shown(40));
  EXPECT_FALSE(Shown(41));
  EvtSceneFunc scene = nullptr;
  EXPECT_TRUE(EvtFindFunc(&scene, "evt_r330s00_func"));

  Start(Flag(0));
  EXPECT_FALSE(Locked(gateA_));
  Touch();
  RoomFrames(R330Frame, 30);
  EXPECT_FALSE(Traced("SceChapterEnd"));
  EXPECT_FALSE(Shown(40));
}

// The partner far off: message 118, nothing set, the gates still locked, the area armed; with the
// partner at hand the next touch plays the scene to the chapter's end.
TEST_F(R330, TheSceneWaitsForThePartnerAndEndsTheChapter) {
  Start(0);
  Partner(Vec4{-90000.0f, 0.0f, 90000.0f, 1.0f});
  Touch();
  RoomFrames(R330Frame, 2);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{118});
  EXPECT_EQ(RoomGetState(kRoom)->flags & Flag(0), 0u);
  EXPECT_FALSE(RoomDoorUnlockIs(124));
  EXPECT_TRUE(Locked(gateA_));
  EXPECT_NE(AreaIsEnabled(3), 0);
  EXPECT_EQ(SceEventLockDepth(), 0);

  g_PartnerUnit = nullptr;  // no partner: nothing to wait for
  Touch();
  RoomFrames(R330Frame, 40);
  EXPECT_TRUE(Traced("EvtPlay event/evd/r330s00.evd"));
  ExpectEnded();
}

// Skipped while the gates open: the same end steps at once, the scene not played, the chapter ending
// once.
TEST_F(R330, ASkipRunsTheSameEndSteps) {
  Start(0);
  Touch();
  RoomFrames(R330Frame, 3);
  ASSERT_GT(SceEventLockDepth(), 0);
  EvtSkip();
  RoomFrames(R330Frame, 40);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r330s00.evd"));
  ExpectEnded();
}

// Without gates the set-up and the scene skip their gate steps.
TEST_F(R330, MissingGatesSkipTheirSteps) {
  Start(0, false);
  Touch();
  RoomFrames(R330Frame, 40);
  EXPECT_TRUE(Traced("SceChapterEnd"));
  EXPECT_FALSE(Traced("EmGateSetLock"));
  EXPECT_FALSE(Traced("EmGateLinkPair"));
}

}  // namespace

}  // namespace room_st3_r330_test
