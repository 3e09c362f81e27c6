// Rooms 0x310 and 0x311 in the real game loop, on room files the suite writes, entered through the real
// room change, run 300 frames, left and entered again. 0x310: the first visit's scene runs once and sets
// the player down, levers 1, 2, 4 and 5 stand off with gates 0 and 3 closed, and carrier B, grabbed by
// the player alone, stays where it hangs. 0x311: the machine and its control are made from the room's blocks, the
// entrance plays once at area 4 (camera 8) and not again on the return. Each case keeps a golden table,
// prints no fault line naming its room and gives one table in two runs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "object/etc/etc_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/room/st3/st3_lever.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st3/r30f_files.h"
#include "room/st3/st3g_files.h"
#include "room/st3/stage3_rooms_st3g_game_files.h"

namespace room_st3_stage3_rooms_st3g_game_test {

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;
using room_test::stage3_310::kEtcLever;
using room_test::stage3_310::R310GameFile;
using room_test::stage3_310::R311GameFile;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

class St3gGame : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r30f", room_test::GameRoomFile({}, {}, {}, 69, room_test::R30fBlocks())},
                  {"st3/r310", R310GameFile()},
                  {"st3/r311", R311GameFile()}});
    NullGame::SetUpTestSuite();
  }
  static void Run300() { RunUntil([] { return false; }, 300); }
  static int MadeSetObjects() {
    int n = 0;
    for (BaseObject* u = g_SetObjPool.LiveHead(); u; u = u->next) ++n;
    return n;
  }
  room_test::GoldenTrace golden_;
};

class R310Game : public St3gGame {
 protected:
  std::vector<std::string> Run() {
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    Enter(0x310, 0x30f, 0, -60000.0f, 60000.0f);
    EXPECT_TRUE(InRoomNumber(0x310));
    EXPECT_TRUE(RunUntil([] { return (Flags(0x310) & Flag(0)) != 0; }, 10)) << "the first visit";
    EXPECT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300));
    for (int n : {1, 2, 4, 5}) EXPECT_FALSE(St3Lever(n) && EmLeverIsOn(St3Lever(n))) << n;
    for (int n : {0, 3}) EXPECT_EQ(St3Gate(n) ? EmGateGetState(St3Gate(n)) : -1, GATE_CLOSED) << n;
    golden_.Sample();
    PlayerTo(0.0f, 20000.0f);  // carrier B grabbed alone: the partner's part gives up, the carrier stays
    EXPECT_TRUE(FramesUntilTraced("PlShowWeapon", 30)) << "the ride";
    PlayerTo(-60000.0f, 60000.0f);
    Run300();
    const ModelObject* b = SetObjGet(4);
    EXPECT_FLOAT_EQ(b ? b->position.x : 0.0f, 4000.0f) << "not moved by one rider";
    EXPECT_FALSE(FlagArrayTest(0));
    Enter(0x30f, 0x310, 0, -60000.0f, 60000.0f);
    Enter(0x310, 0x30f, 0, -60000.0f, 60000.0f);
    EXPECT_TRUE(InRoomNumber(0x310));
    Run300();
    EXPECT_EQ(CountPrefix("EvtPlay"), 1) << "the scene once";
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    return golden_.Rows();
  }
};

TEST_F(R310Game, Room310PlaysItsSceneOnceAndKeepsItsLeversOff) {
  testing::internal::CaptureStderr();
  const std::vector<std::string> first = Run();
  const std::vector<std::string> second = Run();
  EXPECT_EQ(first, second) << "two runs, one table";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x310"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

class R311Game : public St3gGame {
 protected:
  std::vector<std::string> Run() {
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    Enter(0x311, 0x310, 0, -60000.0f, 60000.0f);
    EXPECT_TRUE(InRoomNumber(0x311));
    EXPECT_EQ(MadeSetObjects(), 3) << "the gate, the machine and the control";
    EXPECT_TRUE(StatFlagTest(101));
    golden_.Sample();
    PlayerTo(0.0f, 20000.0f);
    EXPECT_TRUE(FramesUntilTraced("CamSetById 8", 120)) << "the entrance";
    EXPECT_TRUE(RunUntil([] { return (Flags(0x311) & Flag(0)) != 0; }, 300));
    PlayerTo(-60000.0f, 60000.0f);
    Run300();
    EXPECT_EQ(g_EvtTasks.eventLock, 0);
    Enter(0x310, 0x311, 0, -60000.0f, 60000.0f);
    room_test::Trace().clear();
    Enter(0x311, 0x310, 0, -60000.0f, 60000.0f);
    PlayerTo(0.0f, 20000.0f);
    Run300();
    EXPECT_FALSE(Traced("CamSetById 8")) << "the entrance once";
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    return golden_.Rows();
  }
};

TEST_F(R311Game, Room311PlaysItsEntranceOnceAndMakesItsMachine) {
  testing::internal::CaptureStderr();
  const std::vector<std::string> first = Run();
  const std::vector<std::string> second = Run();
  EXPECT_EQ(first, second) << "two runs, one table";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x311"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st3_stage3_rooms_st3g_game_test
