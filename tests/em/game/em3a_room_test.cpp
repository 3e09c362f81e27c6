// Type 0x3A in the real game loop, headless, on a room built here (r105): a gunship patrols its route of
// three kind-19 marker points, a dormant mine lies far to his left and an idle one stands ahead. He walks
// ahead (the demo suites' pad script): the idle mine notices him, chases him and blows up beside him;
// his shot sets off the dormant one. Then the room lets the gunship fire: it turns on him, aims and
// shoots a burst, and his shots bring it down. A per-frame trace (routine bytes, hit points, position)
// of the three units; no error line; a second run gives the same trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "em/em_packs.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "prog/em/em3a.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/stage/stage.h"
#include "prog/world/helper/helper_pool.h"
#include "player/player_blocks.h"
#include "weapon/weapon_fixture.h"

namespace em_game_em3a_room_test {

namespace {

using enemy_test::Bytes;
using em_room::Entry;
using em_room::Line;
using em_room::Shoot;

enum : uint8_t { kGunship = 0, kDormant = 1, kIdle = 2, kRouteGroup = 1 };
enum : uint16_t { kRoom = 0x105 };

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  Entry(list, kGunship, 0x3A, 0, 300, 0, 7000, kRoom, 10, 0);
  list[size_t{EM_SET_ENTRY_SIZE} * kGunship + EM_SET_ENTRY_BEHAVIOUR] = kRouteGroup;
  Entry(list, kDormant, 0x3A, 0, 100, -7000, 0, kRoom, 10, EM3A_VARIANT_MINE);
  Entry(list, kIdle, 0x3A, EM3A_KIND_IDLE, 100, 0, 3500, kRoom, 10, EM3A_VARIANT_MINE);
  return list;
}

// The plain room with the gunship's route: three kind-19 points of its group, in order, ahead.
Bytes RouteRoom() {
  Bytes emi(EMI_HEADER_SIZE + EMI_POINT_SIZE * 3, 0);
  const uint32_t count = 3;
  std::memcpy(emi.data(), &count, 4);
  const float points[3][2] = {{6000, 6000}, {-6000, 6000}, {0, 7500}};
  for (uint8_t i = 0; i < 3; ++i) {
    uint8_t* p = emi.data() + EMI_HEADER_SIZE + EMI_POINT_SIZE * i;
    const float xyzw[4] = {points[i][0], 0.0f, points[i][1], 1.0f};
    std::memcpy(p, xyzw, 16);
    p[20] = EM3A_ROUTE_POINT, p[22] = kRouteGroup, p[23] = i;
  }
  const Bytes mesh = pltest::RoomMesh({});
  return scenario_test::TagFile({{"SAT", mesh}, {"EAT", mesh}, {"EMI", emi}});
}

class Em3aRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion :
         {"etc/core.snd", "st1/r120.snd", "st1/r105.snd", "em/pl00.snd", "em/wep01.snd", "em/em3a.snd"})
      tree_->File(companion, scenario_test::Text(link));
    tree_->File("etc/core.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(12))));
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
    tree_->File("etc/embrek00.esl", scenario_test::Text(PlacementList()));
    tree_->File("st1/r120.dat", scenario_test::Text(em_room::RoomFile()));
    tree_->File("st1/r105.dat", scenario_test::Text(RouteRoom()));
    tree_->File("em/pl00.dat", scenario_test::Text(weptest::PlayerPackageForWeapons(0)));
    tree_->File("em/wep01.dat", scenario_test::Text(weptest::WeaponPackageOf({5}, {4})));
    tree_->File("em/em3a.dat", scenario_test::Text(em_test::Em3aPack(20).Build()));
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

  static void Enter(uint16_t room, const Vec4& at) {
    for (int i = 0; i < 4; ++i) g_SystemWork->nextPos[i] = (&at.x)[i];
    g_SystemWork->nextAngle = 0.0f;
    EnterRoom(room);
  }
  static Em3a* Gunship() { return dynamic_cast<Em3a*>(EmFindBySetNo(kGunship)); }

  struct Run {
    std::vector<std::string> trace;
    std::string err;
    int routePoints = 0;  // the route points it took, in turn
    bool routeOrder = true, height = true;
    bool chased = false, idleBlew = false, dormantFused = false, dormantBlew = false;
    bool attacked = false, fired = false, shotDown = false, activeCleared = false;
    int blastDamage = 0, gunDamage = 0;
  };

  static Run Play() {
    Run run;
    testing::internal::CaptureStderr();
    std::memset(g_SystemWork->game.enemyKillBits, 0, sizeof g_SystemWork->game.enemyKillBits);
    MathRandSeed(1);
    StartNewGame();
    DwrPadScript pad;
    int32_t lastPoint = -2;
    bool holding = true;
    const auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        // The room holds the gunship's fire while the mines play out, as a room's script would.
        if (Em3a* g = Gunship(); g && holding) EmTypePortGet().Em3aSetHoldFire(g, 2);
        Frame();
        std::string l = std::to_string(g_SystemWork->game.currentRoom);
        for (int s : {kGunship, kDormant, kIdle}) l += " | " + Line(s);
        char player[64];
        const ModelObject* p = g_PlayerUnit;
        std::snprintf(player, sizeof player, " | pl %d (%.0f %.0f)", g_SystemWork->game.playerHp,
                      p ? p->position.x : 0.0f, p ? p->position.z : 0.0f);
        run.trace.push_back(l + player);
        if (const Em3a* g = Gunship(); g && g->hp > 0) {
          if (g->routePoint != lastPoint) {
            if (lastPoint >= 0 && g->routePoint != (lastPoint + 1) % 3) run.routeOrder = false;
            lastPoint = g->routePoint;
            ++run.routePoints;
          }
          run.height = run.height && g->position.y >= EM3A_MIN_HEIGHT;
          run.attacked = run.attacked || g->routine[1] == EM3A_ATTACK;
        }
        const EnemyBase* idle = EmFindBySetNo(kIdle);
        run.chased = run.chased || (idle && idle->routine[1] == EM3A_CHASE);
        run.idleBlew = run.idleBlew || (idle && idle->routine[1] == EM3A_SELF_DESTRUCT && !(idle->flags & EM_OBJ_DRAWN));
        const EnemyBase* dormant = EmFindBySetNo(kDormant);
        run.dormantFused = run.dormantFused || (dormant && dormant->routine[1] == EM3A_DORMANT_HIT);
        run.dormantBlew = run.dormantBlew || (dormant && dormant->routine[1] == EM3A_SELF_DESTRUCT);
      }
    };
    Enter(kRoom, Vec4{0, 0, 0, 1});
    frames(600);  // the gunship flies its route
    pad.Add(160, DWR_PAD_BUTTON_UP);
    DwrPadScriptInstall(&pad);
    const int16_t hpBefore = g_SystemWork->game.playerHp;
    frames(400);
    run.blastDamage = hpBefore - g_SystemWork->game.playerHp;
    Shoot(EmFindBySetNo(kDormant));
    frames(120);
    g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax;  // healed, as an item would
    // The gunship free to fire: it turns on him and shoots a burst; then his shots bring it down.
    holding = false;
    const int16_t hpGun = g_SystemWork->game.playerHp;
    for (int i = 0; i < 900 && g_SystemWork->game.playerHp == hpGun; ++i) frames(1);
    run.fired = g_SystemWork->game.playerHp < hpGun;
    run.gunDamage = hpGun - g_SystemWork->game.playerHp;
    for (int i = 0; i < 40 && Gunship() && Gunship()->hp > 0; ++i) {
      Shoot(Gunship());
      frames(5);
    }
    frames(60);
    const Em3a* g = Gunship();
    run.shotDown = g && g->routine[1] == EM3A_FLYER_DIE && g->hp == 0 && !(g->flags & EM_OBJ_DRAWN);
    run.activeCleared = g && !EmFlagTest(g, 5);
    DwrPadScriptInstall(nullptr);
    run.err = testing::internal::GetCapturedStderr();
    return run;
  }
};

TEST_F(Em3aRoom, TheGunshipPatrolsFiresAndFallsAndTheMinesChaseAndBlow) {
  const Run first = Play();
  EXPECT_GE(first.routePoints, 2) << "it takes its route's points in turn until it sees him";
  EXPECT_TRUE(first.routeOrder);
  EXPECT_TRUE(first.height) << "never below 500 above the floor";
  EXPECT_TRUE(first.chased) << "the idle mine notices him and chases";
  EXPECT_TRUE(first.idleBlew);
  EXPECT_GT(first.blastDamage, 0) << "its blast reaches him";
  EXPECT_TRUE(first.dormantFused) << "a shot lights the dormant mine's fuse";
  EXPECT_TRUE(first.dormantBlew);
  EXPECT_TRUE(first.attacked);
  EXPECT_TRUE(first.fired) << "its burst hits him";
  EXPECT_LT(first.gunDamage, g_SystemWork->game.playerHpMax) << "he survives its burst";
  EXPECT_TRUE(first.shotDown) << "his shots bring it down";
  EXPECT_TRUE(first.activeCleared) << "no longer among the room's active enemies";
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

}  // namespace em_game_em3a_room_test
