// Room 0x31c in the real game loop, on a room file the suite writes, entered through the real room change,
// run 300 frames, left and entered again. With its first scene seen (room flag 0) the eight targets carry
// their props: hits of no-damage kinds leave target 7 standing, two 250-point hits bring it down (room flag
// 14) and it stands again on the return; the lift is called back at area 25 and its checkpoint taken at area
// 26, so that the return finds piece 109 home at once. The case keeps a golden table, prints no fault line
// naming its room and gives one table in two runs.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "object/etc/etc_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st3/st3m_files.h"
#include "room/st3/stage3_rooms_st3m_game_files.h"

namespace room_st3_stage3_rooms_st3m_game_test {

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;
using room_test::stage3_31c::kNext;
using room_test::stage3_31c::kRoom;
using room_test::stage3_31c::R31cGameFile;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

class R31cGame : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r31c", R31cGameFile()}, {"st3/r31d", room_test::GameRoomFile({}, {}, {}, 4, {})}},
                 CoreWithProps());
    NullGame::SetUpTestSuite();
  }
  static void Run300() { RunUntil([] { return false; }, 300); }
  // The prop hung on target 7 (the one at (-1245, 0, 7546)), or null.
  static EnemyBase* Target7Prop() {
    for (EnemyBase* p : LiveProps()) {
      const EmAnimProp* a = AnimPropOf(p);
      const ModelObject* on = a ? a->target.Get() : nullptr;
      if (on && std::fabs(on->position.x + 1245.0f) < 1.0f && std::fabs(on->position.z - 7546.0f) < 1.0f) return p;
    }
    return nullptr;
  }
  // A hit of the kind posted on the prop, then frames for it to be taken.
  static void Hit(EnemyBase* prop, uint8_t kind) {
    prop->hitRecord.kind = kind;
    prop->hitRecord.state |= EM_HIT_PENDING;
    RunUntil([] { return false; }, 3);
  }
  static float Y109() {
    const ModelObject* o = SetObjGet(109);
    return o ? o->position.y : -1.0f;
  }
  std::vector<std::string> Run() {
    StartNewGame();
    RoomGetState(kRoom)->flags = Flag(0);
    room_test::Trace().clear();
    golden_.Start();
    Enter(kRoom, kNext, 0, -60000.0f, 60000.0f);
    EXPECT_TRUE(InRoomNumber(kRoom));
    EXPECT_EQ(LiveProps().size(), 8u) << "a prop on each target";
    golden_.Sample();
    EnemyBase* prop = Target7Prop();
    EXPECT_NE(prop, nullptr);
    if (prop) {
      for (uint8_t kind : {0, 14, 42}) Hit(prop, kind);
      EXPECT_EQ(Flags(kRoom) & Flag(14), 0u) << "no damage";
      Hit(prop, 13);
      EXPECT_EQ(Flags(kRoom) & Flag(14), 0u) << "250 of 500";
      Hit(prop, 13);
      EXPECT_NE(Flags(kRoom) & Flag(14), 0u) << "down at the second 250";
    }
    const float out = Y109();
    PlayerTo(0.0f, 20000.0f);
    EXPECT_TRUE(FramesUntilTraced("CamSetById 32", 30)) << "the lift called back";
    PlayerTo(-60000.0f, 60000.0f);
    Run300();
    EXPECT_FLOAT_EQ(Y109(), out - 3200.0f) << "piece 109 home";
    PlayerTo(0.0f, 40000.0f);
    EXPECT_TRUE(RunUntil([] { return (Flags(kRoom) & Flag(17)) != 0; }, 30)) << "the checkpoint";
    PlayerTo(-60000.0f, 60000.0f);
    Run300();
    EXPECT_EQ(g_EvtTasks.eventLock, 0);
    Enter(kNext, kRoom, 0, -60000.0f, 60000.0f);
    Enter(kRoom, kNext, 0, -60000.0f, 60000.0f);
    EXPECT_TRUE(InRoomNumber(kRoom));
    EXPECT_FLOAT_EQ(Y109(), out - 3200.0f) << "home at once";
    Run300();
    EXPECT_FLOAT_EQ(Y109(), out - 3200.0f) << "and staying";
    EXPECT_EQ(LiveProps().size(), 8u) << "the targets stand again";
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    return golden_.Rows();
  }
  room_test::GoldenTrace golden_;
};

TEST_F(R31cGame, Room31cTargetsFallByHitKindAndTheLiftStaysCalledBack) {
  testing::internal::CaptureStderr();
  const std::vector<std::string> first = Run();
  const std::vector<std::string> second = Run();
  EXPECT_EQ(first, second) << "two runs, one table";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x31c"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

// A first visit: no target carries a prop until area 7's scene (room flag 0) makes them; area 17 then
// opens door 8 once (game flag 1), holding its lock for the ally's walk, whose end frees it again.
TEST_F(R31cGame, Room31cFirstSceneMakesThePropsAndTheDoorAreaOpensTheDoorOnce) {
  StartNewGame();
  RoomGetState(kRoom)->flags = 0;
  FlagArrayClear(1);
  room_test::Trace().clear();
  Enter(kRoom, kNext, 0, -60000.0f, 60000.0f);
  ASSERT_TRUE(InRoomNumber(kRoom));
  EXPECT_EQ(LiveProps().size(), 0u) << "no props before the first scene";
  PlayerTo(20000.0f, 0.0f);
  EXPECT_TRUE(RunUntil([] { return (Flags(kRoom) & Flag(0)) != 0; }, 60)) << "the first scene";
  PlayerTo(-60000.0f, 60000.0f);
  Run300();
  EXPECT_EQ(LiveProps().size(), 8u) << "a prop on each target";
  EXPECT_EQ(g_EvtTasks.eventLock, 0);
  PlayerTo(40000.0f, 0.0f);
  EXPECT_TRUE(RunUntil([] { return FlagArrayTest(1) != 0; }, 60)) << "the door opened";
  PlayerTo(-60000.0f, 60000.0f);
  Run300();
  EXPECT_FALSE(RoomDoorUnlockIs(112)) << "held for the ally's walk";
  EXPECT_EQ(FlagArrayTest(2), 0u);
  // No ally stands in this file: the walk gives up after its 2700 frames and opens the door.
  EXPECT_TRUE(RunUntil([] { return FlagArrayTest(2) != 0; }, 2700)) << "the door open";
  EXPECT_TRUE(RoomDoorUnlockIs(112)) << "the walk's end";
  EXPECT_EQ(g_EvtTasks.eventLock, 0);
  EXPECT_FALSE(TracedPrefix("RoomFault"));
  FlagArrayClear(1);
  FlagArrayClear(2);
}

}  // namespace

}  // namespace room_st3_stage3_rooms_st3m_game_test
