// Rooms 0x504 to 0x50b in the real game loop, on room files the suite writes, each entered through the
// real room change, run 300 frames, left and entered again: the square before the gate event, room
// 0x507's event (progress flag 193), then rooms 0x506, 0x505 and 0x504 in their later layouts; room
// 0x506's chapter card, first scene and drop bridge shot, fallen and raised; room 0x508 powered with item
// 142 and ridden, its prompt answered once and missed once (the game over); room 0x50a's walls broken
// by the type-0x2b rule, room 0x50b's carrier and room 0x509's exit. The suite leaves only to these
// rooms. Each run's rows of (frame, flag, event) match a golden table, twice the same, with no fault.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "em/em_packs.h"
#include "prog/em/em2b.h"
#include "prog/em/em2b_attack.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/room/st5/drop_bridge.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st5/st5mid_game_files.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"
#include "room/st5/st5_game.h"
#include "room/st5/st5mid_files.h"
#include "scenario/scene_builders.h"

namespace room_st5_st5mid_game_test {

namespace {

using namespace room_test::stage5_504;

using room_test::AreaAt;
using room_test::ListRow;
using room_test::AreaRow;
using scenario_test::Bytes;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }
constexpr float kNear = 20000.0f;  // every room's first area stands at (0, 20000)


class St5MidGame : public room_test::St5Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st5/r504", R504GameFile()}, {"st5/r505", R505GameFile()}, {"st5/r506", R506GameFile()},
                  {"st5/r507", R507GameFile()}, {"st5/r508", R508GameFile()}, {"st5/r509", R509GameFile()},
                  {"st5/r50a", R50aGameFile()}, {"st5/r50b", R50bGameFile()}},
                 CoreWithProps());
    for (const char* scene : {"r506s00", "r506s10", "r506s11", "r507s00", "r508s01", "r509s00"}) {
      const std::string path = std::string("event/evd/") + scene + ".evd";
      tree_->File(path, scenario_test::Text(scene_test::EventFile(path, {scene_test::Cut(0, 20)})));
    }
    // The entry scenes name room r608 and scene s00: their prompt comes at cut 4.
    for (const char* scene : {"r508s00", "r508s00c", "r508s02"}) {
      const std::string path = std::string("event/evd/") + scene + ".evd";
      std::vector<scene_test::EvtCmd> cuts;
      for (int16_t c = 0; c <= 4; ++c) cuts.push_back(scene_test::Cut(c, c == 4 ? 60 : 10));
      tree_->File(path, scenario_test::Text(scene_test::EventFile("event/evd/r608s00.evd", cuts)));
    }
    tree_->File("SS/eng/ysa_sub.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(6))));
    tree_->File("etc/omake04.esl", scenario_test::Text(List14()));
    NullGame::SetUpTestSuite();
  }
  // Each run from the same random state (the prompt's variant is drawn from it).
  void Runs(const std::function<void()>& play) {
    TwoRuns(__FILE__, {"room 0x504", "room 0x505", "room 0x506", "room 0x507", "room 0x508", "room 0x509",
                       "room 0x50a", "room 0x50b"},
            [&play] {
              MathRandSeed(0x508);
              play();
            });
  }
  // The map screen a scene asks for closed on the pad; whether the play lock was given back.
  static bool CloseMap() {
    Press(DWR_PAD_BUTTON_CROSS, 300, [] { return !Locked(); });
    return !Locked();
  }
  static EnemyBase* HungProp() {
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
      if (AnimPropOf(static_cast<EnemyBase*>(o))) return static_cast<EnemyBase*>(o);
    return nullptr;
  }
};

// The square before the event, room 0x507's event, then rooms 0x506, 0x505 and 0x504 in their later
// layouts, each left and entered again.
TEST_F(St5MidGame, st5midTheGateEventSwitchesTheSquareAndBridges) {
  Runs([this] {
    Visit(0x504, 0x505);
    EXPECT_NE(Flags(0x504) & Flag(4), 0u) << "the first group called";
    EXPECT_NE(EmFindBySetNo(67), nullptr);
    Visit(0x507, 0x504);
    PlayerTo(0.0f, kNear);
    ASSERT_TRUE(RunUntil([] { return (Flags(0x507) & Flag(0)) != 0; }, 60)) << "the event areas open";
    Away();
    ASSERT_TRUE(RunUntil([] { return GameProgressFlagTest(ST5_PROGRESS_GATE_EVENT) != 0; }, 600));
    ASSERT_TRUE(FramesUntilTraced("GameSnapshotSave", 300));
    ASSERT_TRUE(CloseMap());
    golden_.Sample();
    RunUntil([] { return false; }, 300);
    Visit(0x507, 0x506);
    EXPECT_EQ(AreaIsEnabled(20), 0) << "the event once";
    Visit(0x506, 0x507);
    EXPECT_NE(Flags(0x506) & Flag(16), 0u) << "the later set-up";
    Touch(1);
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r506s10.evd", 30));
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, 300));
    Visit(0x506, 0x505);
    Visit(0x505, 0x506);
    EXPECT_NE(Flags(0x505) & Flag(7), 0u);
    Visit(0x505, 0x504);
    Visit(0x504, 0x505);
    EXPECT_NE(Flags(0x504) & Flag(5), 0u) << "the later layout restored";
    EXPECT_NE(EmFindBySetNo(25), nullptr) << "the marked enemy";
    Visit(0x504, 0x506);
  });
}

// Room 0x506's first visit: the card (a press ends it), its scene and the map; the bridge's prop shot,
// the bridge fallen and raised again, kept across re-entry; room 0x505's bridge shot too.
TEST_F(St5MidGame, st5midTheChapterCardAndTheDropBridges) {
  Runs([this] {
    Enter(0x506, 0x505, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    ASSERT_TRUE(InRoomNumber(0x506));
    RunUntil([] { return false; }, 200);
    EXPECT_TRUE(Locked()) << "the card waits for a press";
    Press(DWR_PAD_BUTTON_SQUARE, 120, [] { return Traced("EvtPlay event/evd/r506s00.evd"); });
    ASSERT_TRUE(Traced("EvtPlay event/evd/r506s00.evd"));
    ASSERT_TRUE(FramesUntilTraced("SsRequest", 300));
    ASSERT_TRUE(CloseMap());
    golden_.Sample();
    RunUntil([] { return false; }, 300);
    for (uint16_t room : {0x506, 0x505}) {
      if (room == 0x505) Visit(0x505, 0x506, 20);
      EnemyBase* prop = HungProp();
      ASSERT_NE(prop, nullptr) << room;
      AnimPropOf(prop)->event = 1;  // the prop shot
      ASSERT_TRUE(RunUntil([room] { return (Flags(room) & Flag(1)) != 0; }, 30)) << room;
      RunUntil([] { return false; }, 120);
      golden_.Sample();
      const float fallen = DropBridgeAngle();
      EXPECT_NEAR(fallen, room == 0x506 ? 0.69f : 1.12f, 0.2f) << "fallen and settled";
      Touch(0);
      ASSERT_TRUE(RunUntil([room] { return (Flags(room) & Flag(0)) != 0; }, 60)) << "raised";
      RunUntil([] { return false; }, 120);
      EXPECT_FLOAT_EQ(DropBridgeAngle(), room == 0x506 ? -0.73f : -1.83f);
      Visit(room == 0x506 ? 0x505 : 0x506, room, 20);
      Visit(room, room == 0x506 ? 0x505 : 0x506);
      EXPECT_FLOAT_EQ(DropBridgeAngle(), room == 0x506 ? -0.73f : -1.83f) << "kept across re-entry";
    }
  });
}

// Room 0x508's entry scenes with the prompt answered, the line powered with item 142 and ridden to the
// lower station; entered again no scene plays.
TEST_F(St5MidGame, st5midTheCabinLineAnsweredPoweredAndRidden) {
  Runs([this] {
    Enter(0x508, 0x507, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    ASSERT_TRUE(InRoomNumber(0x508));
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r508s00.evd", 10));
    const uint16_t answer = FlagArrayTest(5) ? DWR_PAD_BUTTON_L1 | DWR_PAD_BUTTON_R1 : DWR_PAD_BUTTON_SQUARE | DWR_PAD_BUTTON_CROSS;
    Press(answer, 200, [] { return FlagArrayTest(0) != 0; });
    ASSERT_NE(FlagArrayTest(0), 0u) << "the prompt answered";
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r508s01.evd", 200));
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, 300));
    golden_.Sample();
    RunUntil([] { return false; }, 80);
    EXPECT_TRUE(Traced("Machinery off")) << "unpowered: the cabins stand";
    ASSERT_TRUE(ItemAdd(142, 1));
    g_ItemInventory.used = 142;  // item 142 chosen on the item screen
    ASSERT_TRUE(RunUntil([] { return (Flags(0x508) & Flag(8)) != 0; }, 300)) << "powered";
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, 300));
    golden_.Sample();
    Touch(0);
    ASSERT_TRUE(FramesUntilTraced("ObjCabinBoard", 300));
    ASSERT_TRUE(RunUntil([] { return (Flags(0x508) & Flag(0)) != 0; }, 600)) << "arrived";
    EXPECT_TRUE(Traced("GameSnapshotSave"));
    golden_.Sample();
    RunUntil([] { return false; }, 300);
    room_test::Trace().clear();
    Visit(0x508, 0x507);
    EXPECT_FALSE(Traced("EvtPlay event/evd/r508s00.evd")) << "the entry scenes once";
    EXPECT_FALSE(Traced("Machinery off")) << "powered: no stop";
    EXPECT_TRUE(Traced("Machinery on"));
  });
}

// Room 0x508's prompt missed: r508s02 with system flag 25 cleared, then the game over.
TEST_F(St5MidGame, st5midTheCabinLinesMissedPromptEndsTheGame) {
  Runs([this] {
    Enter(0x508, 0x507, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r508s02.evd", 600));
    EXPECT_FALSE(SysFlagTest(25));
    ASSERT_TRUE(FramesUntilTraced("GameOverStart 0 0", 300));
    golden_.Sample();
  });
}

// Room 0x50a's walls broken by the type-0x2b rule (its points of the room, intact), left and entered
// again they stay open in silence; room 0x50b's carrier cut-in; room 0x509's exit ends chapter 21.
TEST_F(St5MidGame, st5midTheWallsTheCarrierAndTheExit) {
  Runs([this] {
    Visit(0x50a, 0x509, 20);
    Bytes emi = em_test::EmiBlock({{0, 0, 0, 0, EM2B_EMI_BREAKABLE, 0, EM2B_POINT_INTACT},
                                         {0, 0, 0, 0, EM2B_EMI_BREAKABLE, 1, EM2B_POINT_INTACT},
                                         {0, 0, 0, 0, EM2B_EMI_BREAKABLE, 2, EM2B_POINT_INTACT},
                                         {0, 0, 0, 0, EM2B_EMI_BREAKABLE, 3, EM2B_POINT_INTACT}});
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(emi.data(), static_cast<uint32_t>(emi.size()));
    for (uint32_t n = 0; n < 4; ++n) {
      EmiPoint p{};
      ASSERT_TRUE(EmiPointGet(n, &p));
      Em2bBreakByRoom(n, p);
    }
    RunUntil([] { return false; }, 5);
    EXPECT_EQ(Flags(0x50a) & 0xF0000000u, 0xF0000000u) << "all four walls";
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(nullptr, 0);
    golden_.Sample();
    RunUntil([] { return false; }, 300);
    Visit(0x50b, 0x50a);
    Visit(0x50a, 0x50b);
    EXPECT_EQ(SetObjGet(4)->flags & UNIT_DATA_BOUND, 0u) << "still open";
    Visit(0x50b, 0x50a, 10);
    Touch(0);
    ASSERT_TRUE(RunUntil([] { return (Flags(0x50b) & Flag(2)) != 0; }, 30));
    ASSERT_TRUE(RunUntil([] { return !Locked(); }, 300)) << "the cut-in ends";
    EXPECT_NE(Flags(0x50b) & Flag(0), 0u) << "the carrier bound";
    golden_.Sample();
    RunUntil([] { return false; }, 300);
    Visit(0x50b, 0x509);
    Visit(0x509, 0x50b, 20);
    Touch(0);
    ASSERT_TRUE(FramesUntilTraced("SceChapterEndB 21 14", 300));
    golden_.Sample();
  });
}

}  // namespace

}  // namespace room_st5_st5mid_game_test
