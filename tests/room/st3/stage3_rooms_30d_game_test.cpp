// Room 0x30d in the real game loop, on a room file and a placement list the suite writes, entered from
// room 0x30f through the real room change in the stage's second state (the partner brought in, her
// package written by the suite): entries 94 and 92 stand turned around, levers 8 and 9 are off and gate
// 12 closed, area 20's scene lifts gate 13 to 800 once, and the cranks are taken with the partner on
// the other one and missed. The case keeps a golden table, prints no fault line and gives one table in
// two runs.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "object/etc/etc_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/room/frame/room_script.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_task.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st3/r30d_files.h"
#include "room/st3/r30f_files.h"
#include "room/st3/stage3_rooms_30d_game_files.h"

namespace room_st3_stage3_rooms_30d_game_test {

namespace {

using room_test::AreaAt;
using room_test::ListRow;
using scenario_test::Bytes;
using room_test::stage3_30d::kEtcLever;
using room_test::stage3_30d::R30dGameFile;
using room_test::stage3_30d::List6;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

class R30dGame : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r30d", R30dGameFile()}, {"st3/r30f", room_test::GameRoomFile({}, {}, {}, 69, room_test::R30fBlocks())}});
    tree_->File("etc/embrek06.esl", scenario_test::Text(List6()));
    WritePartnerFiles();
    NullGame::SetUpTestSuite();
  }
  static EnemyBase* Lever(int n) {
    EnemyBase* u = nullptr;
    return EtcGetLever(n, &u) ? u : nullptr;
  }
  static EnemyBase* Gate(int n) {
    EnemyBase* u = nullptr;
    return EtcGetGate(n, &u) ? u : nullptr;
  }

  // The cranks taken at area 16 with the player on crank 2 and the partner on crank 1 (flags 71 and 74):
  // her own step holds her there, the countdown runs out without a press, and she is given back her
  // following (command 1) at the end.
  void Cranks() {
    ASSERT_NE(g_PartnerUnit, nullptr) << "the second state brings the partner in";
    golden_.Sample();
    PlayerTo(60000.0f, -8000.0f);  // area 16, inside the flag areas of 71 and 74
    ASSERT_TRUE(FramesUntilTraced("PartnerSetWaitPos", 10)) << "the crank game";
    ASSERT_TRUE(FramesUntilTraced("Crank missed", 300));
    ASSERT_NE(g_PartnerUnit, nullptr);
    EXPECT_NEAR(g_PartnerUnit->position.x, 10587.31f - 619.92f, 1.0f) << "at crank 1";
    EXPECT_NEAR(g_PartnerUnit->position.z, 26627.83f + 12.8f, 1.0f);
    ASSERT_TRUE(FramesUntilTraced("PartnerCommand 1", 120)) << "the game over, she follows again";
    EXPECT_FALSE(RoomDoorUnlockIs(21));
  }

  std::vector<std::string> Run() {
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    Enter(0x30f, 0x30e, 0, -60000.0f, 60000.0f);
    g_SystemWork->game.status4 |= STATUS4_PARTNER_SPAWN;  // the partner goes along
    Enter(0x30d, 0x30f, 0, -60000.0f, 60000.0f);
    EXPECT_TRUE(InRoomNumber(0x30d));
    EXPECT_TRUE(GameProgressFlagTest(53));
    for (int n : {94, 92}) {
      const EnemyBase* e = EmFindBySetNo(n);
      EXPECT_NE(e, nullptr) << n;
      if (e) { EXPECT_NEAR(e->rotation.y, 3.1415927f, 1e-4f) << n << " turned around"; }
    }
    EXPECT_NE(Lever(8), nullptr);
    EXPECT_FALSE(Lever(8) && EmLeverIsOn(Lever(8)));
    EXPECT_FALSE(Lever(9) && EmLeverIsOn(Lever(9)));
    EXPECT_EQ(Gate(12) ? EmGateGetState(Gate(12)) : -1, GATE_CLOSED);
    golden_.Sample();
    PlayerTo(0.0f, 20000.0f);
    EXPECT_TRUE(RunUntil([] { return (Flags(0x30d) & Flag(3)) != 0; }, 10)) << "the lift scene";
    PlayerTo(-60000.0f, 60000.0f);
    EXPECT_TRUE(RunUntil([] { return g_EvtTasks.eventLock == 0; }, 300));
    EXPECT_FLOAT_EQ(Gate(13) ? Gate(13)->position.y : -1.0f, 800.0f);
    Cranks();
    EXPECT_FALSE(TracedPrefix("RoomFault"));
    golden_.Sample();
    return golden_.Rows();
  }
  room_test::GoldenTrace golden_;
};

TEST_F(R30dGame, Room30dLiftsGate13AndTurnsItsGuardsFrom30f) {
  testing::internal::CaptureStderr();
  const std::vector<std::string> first = Run();
  const std::vector<std::string> second = Run();
  EXPECT_EQ(first, second) << "two runs, one table";
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("room 0x30d"), std::string::npos) << "no fault line";
  golden_.ExpectGolden(__FILE__);
}

}  // namespace

}  // namespace room_st3_stage3_rooms_30d_game_test
