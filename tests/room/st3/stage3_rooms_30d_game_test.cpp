// Room 0x30d in the real game loop, on a room file and a placement list the suite writes, entered from
// room 0x30f through the real room change: entries 94 and 92 stand turned around, levers 8 and 9 are off
// and gate 12 closed, and area 20's scene lifts gate 13 to 800 once. The case keeps a golden table,
// prints no fault line and gives one table in two runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/etc/etc_blocks.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_task.h"
#include "room/golden_trace.h"
#include "room/st2/st2_game.h"
#include "room/st3/r30d_files.h"
#include "room/st3/r30f_files.h"

namespace {

using room_test::AreaAt;
using room_test::ListRow;
using scenario_test::Bytes;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }
constexpr uint16_t kEtcLever = 14, kEtcGate = 15;

// Room 0x30d's file: the lift's area 20 at (0, 20000), the other script areas far off; the doors' set
// objects, levers 8 to 11 and gates 12 and 13 far off, and the cranks' blocks.
Bytes R30dGameFile() {
  std::vector<scene_test::AreaDef> areas = {AreaAt(AREA_KIND_SCRIPT, 20, 0.0f, 20000.0f, 800.0f)};
  for (int id : {1, 4, 5, 16, 17, 24, 27})
    areas.push_back(AreaAt(AREA_KIND_SCRIPT, id, 60000.0f, 2000.0f * static_cast<float>(id) - 40000.0f, 400.0f));
  std::vector<etctest::Placement> scenery;
  for (uint16_t n : {8, 9, 10, 11})
    scenery.push_back({kEtcLever, n, {-50000.0f, 0.0f, 3000.0f * n, 1.0f}, {}});
  for (uint16_t n : {12, 13}) scenery.push_back({kEtcGate, n, {-40000.0f, 0.0f, 3000.0f * n, 1.0f}, {}});
  return room_test::GameRoomFile(areas, {}, {26, 27, 28, 62}, 45, room_test::R30dBlocks(), scenery);
}

// List 6: entries 94 and 92 placed in room 0x30d at its load, far to the south.
Bytes List6() {
  return room_test::PlacementList(0x30d, {ListRow{94, -20000.0f, -50000.0f, true, 100, 0x30d},
                                          ListRow{92, -15000.0f, -50000.0f, true, 100, 0x30d}});
}

class R30dGame : public room_test::St2Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st3/r30d", R30dGameFile()}, {"st3/r30f", room_test::GameRoomFile({}, {}, {}, 69, room_test::R30fBlocks())}});
    tree_->File("etc/embrek06.esl", scenario_test::Text(List6()));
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

  std::vector<std::string> Run() {
    StartNewGame();
    room_test::Trace().clear();
    golden_.Start();
    Enter(0x30f, 0x30e, 0, -60000.0f, 60000.0f);
    Enter(0x30d, 0x30f, 0, -60000.0f, 60000.0f);
    EXPECT_TRUE(InRoomNumber(0x30d));
    EXPECT_TRUE(GameProgressFlagTest(53));
    for (int n : {94, 92}) {
      const EnemyBase* e = EmFindBySetNo(n);
      EXPECT_NE(e, nullptr) << n;
      if (e) EXPECT_NEAR(e->rotation.y, 3.1415927f, 1e-4f) << n << " turned around";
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
