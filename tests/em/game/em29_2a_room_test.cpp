// Types 0x29 and 0x2A in the real game loop, headless, on rooms built here. In r108 a spring trap lies
// open on the player's way, a type 0x21 animal lies trapped in a second one, and a trip wire stands
// aside: he walks (the demo suites' pad script) into the open trap and is caught and let go, his shots
// spring the animal's trap (it runs off) and set off the wire. In r107 a swarm of six waits: it takes
// off as he comes, circles him without hurting him, and dies to his shots, coming back until ten deaths
// break it. Back in each room the kills are kept, the snapped trap is made again closed and the sprung
// one open. A per-frame trace (routine bytes, hit points, position) of one unit of each type; no error
// line; a second run gives the same trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "em/em_packs.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "prog/em/em21.h"
#include "prog/em/em29.h"
#include "prog/em/em2a.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/player/weapon/held_weapon.h"
#include "player/player_blocks.h"
#include "prog/scenario/stage/stage.h"
#include "prog/world/helper/helper_pool.h"
#include "weapon/weapon_fixture.h"

namespace em_game_em29_2a_room_test {

namespace {

using enemy_test::Bytes;
using em_room::Entry;
using em_room::Line;
using em_room::Shoot;

enum : uint8_t { kSpring = 0, kAnimal = 1, kHolding = 2, kWire = 3, kSwarm = 4, kSwarmSize = 6 };
enum : uint16_t { kTraps = 0x108, kNest = 0x107 };

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  Entry(list, kSpring, 0x2A, EM2A_KIND_OPEN, 100, 0, 1500, kTraps);
  Entry(list, kAnimal, 0x21, 1, 100, -4000, 3000, kTraps);
  Entry(list, kHolding, 0x2A, EM2A_KIND_HOLDING, 100, -4000, 3000, kTraps);
  Entry(list, kWire, 0x2A, 0, 2000, 5000, -3000, kTraps, 10, EM2A_WIRE);
  for (uint8_t i = 0; i < kSwarmSize; ++i)
    Entry(list, static_cast<uint8_t>(kSwarm + i), 0x29, i < 4 ? EM29_WAIT_PERCH : EM29_WAIT_HANG, 1000,
          -2500.0f + 1000.0f * i, 3500.0f, kNest, 20);
  return list;
}

class EmSwarmTrapRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    em_room::PutGameFiles(*tree_, PlacementList(), em_room::RoomFile(), {"st1/r120", "st1/r107", "st1/r108"},
                          {"em21", "em29", "em2a"});
    tree_->File("em/em21.dat", scenario_test::Text(em_test::TypePack(em_test::Em21Layout(), 20).Build()));
    tree_->File("em/em29.dat", scenario_test::Text(em_test::Em29Pack(20).Build()));
    tree_->File("em/em2a.dat", scenario_test::Text(em_test::Em2aPack(20).Build()));
    WepCreateHook = pltest::FillWeaponTable;  // his walk: the new game has no weapon's module
    NullGame::SetUpTestSuite();
  }
  static void TearDownTestSuite() {
    NullGameOnTree::TearDownTestSuite();
    WepCreateHook = nullptr;
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    NullGame::TearDown();
  }

  // Through the room's door to the room, arriving at the point facing +z.
  static void Enter(uint16_t room, const Vec4& at) {
    em_room::ArriveAt(at);
    EnterRoom(room);
  }

  struct Run {
    std::vector<std::string> trace;
    std::string err;
    bool caught = false, letGo = false, sprung = false, ranOff = false, blasted = false;
    bool tookOff = false, respawned = false, broken = false;
    bool trapsKept = false, killsKept = false, swarmHurt = false;
    int trapDamage = 0;
  };

  static Run Play() {
    Run run;
    testing::internal::CaptureStderr();
    em_room::FreshRun();
    StartNewGame();
    DwrPadScript pad;
    const auto frames = [&](int n, const std::vector<int>& sets) {
      for (int i = 0; i < n; ++i) {
        Frame();
        std::string l = std::to_string(g_SystemWork->game.currentRoom);
        for (int s : sets) l += " | " + Line(s);
        char player[64];
        const ModelObject* p = g_PlayerUnit;
        std::snprintf(player, sizeof player, " | pl %d (%.0f %.0f) %d.%d", g_SystemWork->game.playerHp,
                      p ? p->position.x : 0.0f, p ? p->position.z : 0.0f, p ? p->routine[0] : -1, p ? p->routine[1] : -1);
        run.trace.push_back(l + player);
      }
    };
    const std::vector<int> traps = {kSpring, kAnimal, kHolding, kWire};
    // r108: he walks ahead into the open trap.
    Enter(kTraps, Vec4{0, 0, 0, 1});
    const int16_t hpBefore = g_SystemWork->game.playerHp;
    pad.Add(160, DWR_PAD_BUTTON_UP);
    DwrPadScriptInstall(&pad);
    for (int i = 0; i < 220; ++i) {
      frames(1, traps);
      const EnemyBase* spring = EmFindBySetNo(kSpring);
      const bool held = g_PlayerUnit && static_cast<EnemyBase*>(g_PlayerUnit)->routine[0] == EM_ROUTINE_SHARED;
      if (spring && spring->routine[1] == EM2A_CATCH_PLAYER && held) run.caught = true;
      if (run.caught && !held) run.letGo = true;
    }
    run.trapDamage = hpBefore - g_SystemWork->game.playerHp;
    // His shots at the animal's trap and at the wire.
    Shoot(EmFindBySetNo(kHolding));
    for (int i = 0; i < 60; ++i) {
      frames(1, traps);
      const EnemyBase* holding = EmFindBySetNo(kHolding);
      const EnemyBase* animal = EmFindBySetNo(kAnimal);
      run.sprung = run.sprung || (holding && holding->routine[1] == EM2A_SPRING_OPEN);
      run.ranOff = run.ranOff || (animal && animal->routine[1] == EM21_RUN_OFF);
    }
    Shoot(EmFindBySetNo(kWire));
    for (int i = 0; i < 60; ++i) {
      frames(1, traps);
      const EnemyBase* wire = EmFindBySetNo(kWire);
      run.blasted = run.blasted || (wire && wire->routine[1] == EM2A_FUSE && !(wire->flags & EM_OBJ_DRAWN));
    }
    frames(200, traps);
    // r107: the swarm.
    std::vector<int> swarm;
    for (int i = 0; i < kSwarmSize; ++i) swarm.push_back(kSwarm + i);
    Enter(kNest, Vec4{0, 0, 0, 1});
    const int16_t hpInNest = g_SystemWork->game.playerHp;
    frames(90, swarm);
    for (int s : swarm)
      if (const EnemyBase* u = EmFindBySetNo(s); u && u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] >= EM29_FLY)
        run.tookOff = true;
    // One member shot at a time while two others fly, so that the dead come back, until ten deaths.
    for (int round = 0; round < 120 && !Em29SwarmBroken(EmSharedGet()); ++round) {
      std::vector<EnemyBase*> flying;
      for (int s : swarm)
        if (EnemyBase* u = EmFindBySetNo(s); u && u->hp > 0 && u->routine[0] == EM_ROUTINE_NORMAL) flying.push_back(u);
      if (flying.size() > 2) Shoot(flying.front(), 13);
      for (int i = 0; i < 15; ++i) {
        frames(1, swarm);
        for (int s : swarm)
          if (const EnemyBase* u = EmFindBySetNo(s); u && u->routine[0] == EM_ROUTINE_DYING && u->routine[1] == EM29_RESPAWN)
            run.respawned = true;
      }
    }
    run.broken = Em29SwarmBroken(EmSharedGet());
    frames(200, swarm);
    run.swarmHurt = g_SystemWork->game.playerHp != hpInNest;
    bool allKilled = true;
    for (int s : swarm) allKilled = allKilled && EmSetIsKilled(s, -1);
    // Each room again: the kills kept, the traps made as they were left.
    Enter(kTraps, Vec4{0, 0, -6000, 1});
    frames(3, traps);
    const EnemyBase* spring = EmFindBySetNo(kSpring);
    const EnemyBase* holding = EmFindBySetNo(kHolding);
    run.trapsKept = spring && spring->routine[1] == EM2A_SNAP && spring->hp == 0 && holding &&
                    holding->routine[1] == EM2A_OPEN && !EmFindBySetNo(kWire) && !EmFindBySetNo(kAnimal);
    Enter(kNest, Vec4{0, 0, 0, 1});
    frames(3, swarm);
    bool none = true;
    for (int s : swarm) none = none && !EmFindBySetNo(s);
    run.killsKept = allKilled && none;
    DwrPadScriptInstall(nullptr);
    Enter(kTraps, Vec4{0, 0, -6000, 1});
    run.err = testing::internal::GetCapturedStderr();
    return run;
  }
};

TEST_F(EmSwarmTrapRoom, TheTrapsCatchAndBlastTheSwarmCirclesAndBreaksAndTheRunRepeats) {
  const Run first = Play();
  EXPECT_TRUE(first.caught) << "he walks into the open trap";
  EXPECT_TRUE(first.letGo);
  EXPECT_EQ(first.trapDamage, 300);
  EXPECT_TRUE(first.sprung) << "a shot springs the animal's trap";
  EXPECT_TRUE(first.ranOff) << "and the animal runs off";
  EXPECT_TRUE(first.blasted) << "a shot sets off the wire";
  EXPECT_TRUE(first.tookOff) << "the swarm takes off as he comes";
  EXPECT_TRUE(first.respawned) << "a dead member comes back while the swarm is whole";
  EXPECT_TRUE(first.broken) << "ten deaths break it";
  EXPECT_FALSE(first.swarmHurt) << "the swarm never hurts him";
  EXPECT_TRUE(first.trapsKept) << "the snapped trap made again closed, the sprung one open";
  EXPECT_TRUE(first.killsKept) << "the broken swarm and the wire stay dead";
  EXPECT_EQ(first.err.find("enemy:"), std::string::npos) << first.err;

  const Run second = Play();
  for (size_t i = 0; i < first.trace.size() && i < second.trace.size(); ++i)
    if (second.trace[i] != first.trace[i]) {
      ADD_FAILURE() << "frame " << i << "\n" << first.trace[i] << "\n" << second.trace[i];
      break;
    }
  ASSERT_EQ(second.trace.size(), first.trace.size());
}

}  // namespace

}  // namespace em_game_em29_2a_room_test
