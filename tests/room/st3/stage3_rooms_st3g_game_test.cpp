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

namespace {

using room_test::AreaAt;
using scenario_test::Bytes;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }
constexpr uint16_t kEtcLever = 14, kEtcGate = 15;

// Room 0x310's file: carrier B's ride area 6 at (0, 20000), the other areas far off, the carriers (set
// objects 3 and 4) and the panels (8 and 10), levers 1, 2, 4 and 5 and gates 0 and 3, and the hanging
// motions (blocks 27 to 31, 12 frames).
Bytes R310GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 6, 0.0f, 20000.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 1, 60000.0f, -37000.0f, 400.0f)};
  for (int id : {0, 2, 3, 5, 7, 10, 11, 12, 13, 14})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, 55000.0f, 3000.0f * id - 40000.0f, 400.0f));
  std::vector<etctest::Placement> scenery;
  for (uint16_t n : {1, 2, 4, 5}) scenery.push_back({kEtcLever, n, {-50000.0f, 0.0f, 3000.0f * n, 1.0f}, {}});
  for (uint16_t n : {0, 3}) scenery.push_back({kEtcGate, n, {-40000.0f, 0.0f, 3000.0f * n, 1.0f}, {}});
  std::map<int, Bytes> blocks;
  for (int n = 27; n <= 31; ++n) blocks[n] = worldtest::Motion(12, {});
  return room_test::GameRoomFile(areas, {}, {3, 4, 8, 10}, 32, blocks, scenery);
}

// Room 0x311's file: the entrance's area 4 at (0, 20000), the other areas far off, the gate (set object
// 156) and the machine's and the control's blocks with their motions.
Bytes R311GameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_PRESENCE, 4, 0.0f, 20000.0f, 800.0f),
                                            AreaAt(AREA_KIND_SCRIPT, 1, 60000.0f, -30000.0f, 400.0f)};
  for (int id : {0, 2, 5, 9, 10, 12, 13})
    areas.push_back(AreaAt(AREA_KIND_PRESENCE, id, 55000.0f, 3000.0f * id - 40000.0f, 400.0f));
  std::map<int, Bytes> blocks = room_test::R311Blocks();
  for (int n : {29, 33, 34, 36}) blocks[n] = worldtest::Motion(30, {});
  return room_test::GameRoomFile(areas, {}, {156}, 41, blocks);
}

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
