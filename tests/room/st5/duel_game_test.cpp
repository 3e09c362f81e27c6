// Rooms 0x518 to 0x51d in the real game loop, on room files the suite writes (their blocks from
// duel_files.h): each room entered through the real room change, run 300 frames, left and entered
// again; room 0x518's chapter card, lifts, closing fight and bridge; room 0x51c's three stages with
// the real type 0x39; room 0x51d's duel with the real type 0x3f, ending in the room change into 0x51e.
// Each run's rows of (frame, flag, event) match a golden table, twice the same, with no fault.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "em/em_packs.h"
#include "em/game/em_room_entry.h"
#include "em/game/em_room_files.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st5/duel_game_files.h"
#include "room/golden_trace.h"
#include "room/room_game_files.h"
#include "room/st3/st3_game.h"
#include "room/st5/st5_game.h"
#include "room/st5/endings_r51e_files.h"
#include "room/st5/duel_files.h"
#include "scenario/scene_builders.h"

namespace room_st5_duel_game_test {

namespace {

using namespace room_test::stage5_518;

using room_test::AreaAt;
using scenario_test::Bytes;

constexpr uint32_t Flag(int n) { return 0x80000000u >> n; }

class DuelGame : public room_test::St5Game {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    PutGameFiles({{"st5/r518", R518GameFile()},
                  {"st5/r519", R519GameFile()},
                  {"st5/r51a", R51aGameFile()},
                  {"st5/r51b", R51bGameFile()},
                  {"st5/r51c", R51cGameFile()},
                  {"st5/r51d", R51dGameFile()},
                  {"st5/r51e", RoomFile({}, {}, 103, endings_test::R51eBlocks())}},
                 CoreWithProps());
    for (const char* scene : {"r518s00", "r325s00", "r51cs00", "r51cs10", "r329s00", "r51ds00"}) {
      const std::string path = std::string("event/evd/") + scene + ".evd";
      tree_->File(path, scenario_test::Text(scene_test::EventFile(path, {scene_test::Cut(0, 20)})));
    }
    tree_->File("SS/eng/ysa_sub.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(6))));
    tree_->File("etc/omake07.esl", scenario_test::Text(List17()));
    tree_->File("em/em3f.dat", scenario_test::Text(em_test::Em3fPack(30).Build()));
    tree_->File("em/em39.dat", scenario_test::Text(em_test::Em39Pack(30).Build()));
    for (const char* m : {"em18", "em1f"}) tree_->File(std::string("em/") + m + ".dat", scenario_test::Text(enemy_test::CommonPack().Build()));
    for (const char* m : {"em3f", "em39", "em18", "em1f"})
      tree_->File(std::string("em/") + m + ".snd", scenario_test::Text(scenario_test::EmptyLinkFile()));
    NullGame::SetUpTestSuite();
  }
  // The first load of the types' modules takes frames the later ones do not: a visit of both type
  // rooms once a process, so that every run, alone or after others, loads them the same way.
  void Warm() {
    static bool warm = false;
    if (warm) return;
    warm = true;
    StartNewGame();
    for (uint16_t room : {0x51c, 0x51d}) {
      Enter(room, 0x51b, 0, -40000.0f, -40000.0f);
      Frames([] { return false; }, 30);
    }
  }
  void Runs(const std::function<void()>& play) {
    Warm();
    TwoRuns(__FILE__, {"room 0x518", "room 0x519", "room 0x51a", "room 0x51b", "room 0x51c", "room 0x51d"}, [&play] {
      MathRandSeed(0x518);
      em_room::FreshRun();
      play();
    });
  }
  // Every frame the player healed below half, as an item would.
  void Step() override {
    SystemWork& sw = *g_SystemWork;
    if (sw.game.playerHp < sw.game.playerHpMax / 2) sw.game.playerHp = sw.game.playerHpMax;
  }
  static float ObjY(int n) {
    const ModelObject* o = SetObjGet(n);
    return o ? o->position.y : -1.0f;
  }
};

// Each room entered by the real room change, 300 frames, left for the next and entered again.
TEST_F(DuelGame, duelEachRoomEnteredRunLeftAndEnteredAgain) {
  Runs([this] {
    SysFlagSet(25);  // the duel's opening scene held back
    const uint16_t rooms[6] = {0x519, 0x51a, 0x51b, 0x51c, 0x51d, 0x518};
    for (int i = 0; i < 6; ++i) {
      Visit(rooms[i], i ? rooms[i - 1] : 0x518);
      if (rooms[i] == 0x518) {
        Press(DWR_PAD_BUTTON_SQUARE, 200, [] { return Traced("EvtPlay event/evd/r518s00.evd"); });
        Press(DWR_PAD_BUTTON_CROSS, 300, [] { return !Locked(); });
      }
    }
    for (int i = 0; i < 6; ++i) Visit(rooms[i], rooms[(i + 5) % 6], 60);
    EXPECT_NE(Flags(0x518) & Flag(0), 0u) << "the card once";
    SysFlagClear(25);
  });
}

// Room 0x518: the card and its scene, gate 46 raising lift A, the lift sequence lowering both, the
// closing fight's eleven and the final wave, then the bridge lowered and the restart point; entered
// again, the bridge stays down and no sequence runs again.
TEST_F(DuelGame, duelTheLiftsTheFightAndTheBridge) {
  Runs([this] {
    Enter(0x518, 0x517, 0, -40000.0f, -40000.0f);
    golden_.Sample();
    ASSERT_TRUE(InRoomNumber(0x518));
    Frames([] { return false; }, 60);
    Press(DWR_PAD_BUTTON_SQUARE, 200, [] { return Traced("EvtPlay event/evd/r518s00.evd"); });
    ASSERT_TRUE(FramesUntilTraced("SsRequest", 300));
    Press(DWR_PAD_BUTTON_CROSS, 300, [] { return Traced("BgmRoomPlay") && !Locked(); });
    ASSERT_TRUE(Traced("BgmRoomPlay")) << "the music once the map is closed";
    golden_.Sample();
    Touch(0);
    ASSERT_TRUE(Frames([] { return ObjY(42) == 10961.0f && !Locked(); }, 600)) << "lift A up";
    golden_.Sample();
    Touch(1);
    ASSERT_TRUE(Frames([] { return ObjY(42) == 8124.0f && ObjY(43) == 8184.0f && !Locked(); }, 900)) << "both lifts down";
    EXPECT_NE(Flags(0x518) & Flag(6), 0u);
    golden_.Sample();
    Touch(2);
    ASSERT_TRUE(Frames([] { return (Flags(0x518) & Flag(4)) != 0 && !Locked(); }, 600));
    // The fight: each list enemy falls 40 frames after it is made.
    std::vector<std::pair<int, int>> made;
    ASSERT_TRUE(Frames(
        [&made] {
          for (int n : {86, 93, 94, 126, 59, 67, 74, 87, 92, 124, 125, 127, 128, 129, 130}) {
            EnemyBase* e = EmFindBySetNo(n);
            if (!e) continue;
            auto it = std::find_if(made.begin(), made.end(), [n](const auto& m) { return m.first == n; });
            if (it == made.end())
              made.push_back({n, 0});
            else if (++it->second >= 40)
              g_EnemyPool.ReleaseNow(e);
          }
          return (Flags(0x518) & Flag(14)) != 0;
        },
        3000))
        << "the bridge";
    EXPECT_EQ(made.size(), 15u);
    EXPECT_TRUE(Traced("GameSnapshotSave"));
    golden_.Sample();
    Frames([] { return false; }, 60);
    Visit(0x519, 0x518, 30);
    Visit(0x518, 0x519, 60);
    EXPECT_FALSE(Traced("SceRemoveEnemies") && CountPrefix("SceRemoveEnemies") > 2) << "no sequence again";
  });
}

// Room 0x51c with the real pursuer: area 31's scene, the three stages one after the other (each set free
// after its passes; a stage falls when the test takes its activity away), the third's death through
// its operation 13 and the closing scene.
TEST_F(DuelGame, duelThePursuersThreeStages) {
  Runs([this] {
    Visit(0x51c, 0x51b, 20);
    Touch(0);
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r51cs00.evd", 60));
    for (int entry = 1; entry <= 3; ++entry) {
      SCOPED_TRACE(entry);
      ASSERT_TRUE(Frames([entry] {
        const EnemyBase* e = EmFindBySetNo(entry);
        return e && (e->placeFlags & 0x1);
      }, 900)) << "set free";
      golden_.Sample();
      Frames([] { return false; }, 60);
      EnemyBase* e = EmFindBySetNo(entry);
      ASSERT_NE(e, nullptr);
      if (entry < 3) {
        e->stateBits &= ~(1u << 5);  // fallen
      } else {
        e->hp = 0;
      }
    }
    ASSERT_TRUE(FramesUntilTraced("Em39Script 13", 30));
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r51cs10.evd", 900)) << "the scripted death ends";
    EXPECT_FALSE(Traced("Em39Script 14")) << "played out, not skipped";
    ASSERT_TRUE(Frames([] { return !Locked(); }, 300));
    golden_.Sample();
  });
}

// Room 0x51d with the real foe: the opening scene and pose, the fight, his shots bring it to its final
// sequence, the room's go, its end, r51ds00 and the room change into 0x51e.
TEST_F(DuelGame, duelTheDuelEndsInRoom51e) {
  Runs([this] {
    em_room::EquipHandgun();
    Enter(0x51d, 0x51c, 0, -1000.0f, 3000.0f);
    golden_.Sample();
    ASSERT_TRUE(FramesUntilTraced("EvtPlay event/evd/r329s00.evd", 30));
    ASSERT_TRUE(Frames([] { return TracedPrefix("RoomTaskStart") && CountPrefix("RoomTaskStart") >= 2 && !Locked(); }, 600))
        << "the pose ends and the fight begins";
    golden_.Sample();
    EmTypePort& type = EmTypePortGet();
    ASSERT_TRUE(Frames(
        [&type] {
          EnemyBase* foe = EmFindBySetNo(0);
          if (!foe) return false;
          if (g_SystemWork->game.frameCounter % 3 == 0) em_room::Shoot(foe);
          return type.Em3fIsDying(foe);
        },
        3000))
        << "brought down";
    ASSERT_TRUE(FramesUntilTraced("Em3fSetDieGo", 30));
    golden_.Sample();
    ASSERT_TRUE(Frames([] { return InRoomNumber(0x51e); }, 900)) << "on to 0x51e";
    EXPECT_TRUE(Traced("Em3fDeathDone"));
    EXPECT_TRUE(Traced("EvtPlay event/evd/r51ds00.evd"));
    EXPECT_EQ(g_EvtTasks.eventLock, 0);
    golden_.Sample();
    Frames([] { return false; }, 60);  // the entry's fade-in run out
    golden_.Sample();
  });
}

}  // namespace

}  // namespace room_st5_duel_game_test
