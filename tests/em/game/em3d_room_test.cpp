// Types 0x3D and 0x3B in the real game loop, headless, on a room built here (r105), ordered by the test
// as its room's script would. 0x3D, through the type port: it idles until ready, is put at hover point 7
// and dashes into its attack, launches a carried missile (a room object) at the attack point and moves
// on to point 0; sent on, it flies to hover point 0 and attacks again. His shots only make it complain;
// its hit points stay 1. Then the machine is started by its placement flag word and runs; his shots
// bring it to 1 hit point before frame 250 and it breaks down and sets flag bit 1; his shots set off
// the two charges (one rolls, one blows up at once). A per-frame trace (routine bytes, hit points,
// position); no error line; a second run gives the same trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "em/em_packs.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "prog/em/em3b.h"
#include "prog/em/em3d.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/stage/stage.h"
#include "player/player_blocks.h"
#include "weapon/weapon_fixture.h"

namespace em_game_em3d_room_test {

namespace {

using enemy_test::Bytes;
using em_room::Entry;
using em_room::Line;
using em_room::Shoot;

enum : uint8_t { kShip = 0, kMachine = 1, kRolling = 2, kBlast = 3 };
enum : uint16_t { kRoom = 0x105 };

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  Entry(list, kShip, 0x3D, 0, 1, 0, 5000, kRoom);
  Entry(list, kMachine, 0x3B, 0, 600, 0, 0, kRoom);
  Entry(list, kRolling, 0x3B, 0, 10, 4000, -3000, kRoom, 10, EM3B_VARIANT_ROLLING);
  Entry(list, kBlast, 0x3B, 0, 10, -4000, -3000, kRoom, 10, EM3B_VARIANT_BLAST);
  return list;
}

class Em3dRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion : {"etc/core.snd", "st1/r120.snd", "st1/r105.snd", "em/pl00.snd", "em/em3d.snd",
                                  "em/em3b.snd"})
      tree_->File(companion, scenario_test::Text(link));
    tree_->File("etc/core.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(12))));
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
    tree_->File("etc/embrek00.esl", scenario_test::Text(PlacementList()));
    for (const char* room : {"st1/r120.dat", "st1/r105.dat"}) tree_->File(room, scenario_test::Text(em_room::RoomFile()));
    tree_->File("em/pl00.dat", scenario_test::Text(weptest::PlayerPackageForWeapons(0)));
    tree_->File("em/em3d.dat", scenario_test::Text(em_test::TypePack(em_test::Em3dLayout(), 20).Build()));
    tree_->File("em/em3b.dat", scenario_test::Text(em_test::Em3bPack(500).Build()));
    NullGame::SetUpTestSuite();
  }

  static void Enter(uint16_t room, const Vec4& at) {
    for (int i = 0; i < 4; ++i) g_SystemWork->nextPos[i] = (&at.x)[i];
    g_SystemWork->nextAngle = 0.0f;
    EnterRoom(room);
  }
  static Em3d* Ship() { return dynamic_cast<Em3d*>(EmFindBySetNo(kShip)); }
  static int Carried(const Em3d* u) {
    int n = 0;
    for (const UnitRef<ModelObject>& m : u->missiles) n += m.Get() != nullptr;
    return n;
  }

  struct Run {
    std::vector<std::string> trace;
    std::string err;
    bool ready = false, ending = false, hpKept = true, firstAttack = false, secondAttack = false;
    int carried = 0, carriedAfter = 0, point = -1, pointAfter = -1;
    bool machineWaited = true, machineRan = false, brokeDown = false, over = false, keptOne = true;
    bool rolled = false, chargesGone = false;
  };

  static Run Play() {
    Run run;
    testing::internal::CaptureStderr();
    MathRandSeed(1);
    StartNewGame();
    const auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        Frame();
        const Em3d* u = Ship();
        char text[96];
        std::snprintf(text, sizeof text, " | point %d carried %d | pl %d", u ? u->point : -1, u ? Carried(u) : -1,
                      g_SystemWork->game.playerHp);
        std::string l = std::to_string(g_SystemWork->game.currentRoom) + " | " + Line(kShip) + text;
        for (int set : {kMachine, kRolling, kBlast}) l += " | " + Line(set);
        run.trace.push_back(l);
        if (const EnemyBase* m = EmFindBySetNo(kMachine); m && m->routine[1] != EM3B_WAIT)
          run.keptOne = run.keptOne && (m->hp >= 1 || (m->placeFlags & EM3B_FLAG_OVER));
        if (const EnemyBase* r = EmFindBySetNo(kRolling)) run.rolled = run.rolled || r->routine[1] == EM3B_ROLL_FUSE;
        if (!u) continue;
        EmTypePort& port = EmTypePortGet();
        run.ready = run.ready || port.Em3dIsReady(Ship());
        run.ending = run.ending || port.Em3dIsAttackEnding(Ship());
        run.hpKept = run.hpKept && u->hp == 1;
      }
    };
    Enter(kRoom, Vec4{0, 0, -6000, 1});  // away from the machine's reach
    frames(60);
    Em3d* u = Ship();
    if (!u) {
      run.err = testing::internal::GetCapturedStderr();
      return run;
    }
    run.carried = Carried(u);
    EmTypePort& port = EmTypePortGet();
    port.Em3dSetHoverPoint(u, &Em3dHoverPoint(7));
    port.Em3dWarpToPoint(u, 7, &Em3dHoverPoint(7), 0.0f, EM3D_TARGET_RANGE);
    for (int i = 0; i < 400 && u->routine[1] != EM3D_IDLE; ++i) {
      frames(1);
      if (i % 40 == 0) Shoot(u);  // his shots only make it complain
      run.firstAttack = run.firstAttack || u->routine[1] == EM3D_ATTACK;
    }
    run.point = u->point;
    run.carriedAfter = Carried(u);
    frames(60);
    port.Em3dSetPoint(u, 0, EM3D_TARGET_RANGE);
    port.Em3dRequestRadio(u);
    for (int i = 0; i < 1500 && !(run.secondAttack && u->routine[1] == EM3D_IDLE); ++i) {
      frames(1);
      run.secondAttack = run.secondAttack || u->routine[1] == EM3D_ATTACK;
    }
    run.pointAfter = u->point;
    frames(30);
    // The machine: it waited all along; started by its flag word, it runs and his shots weaken it.
    auto* machine = dynamic_cast<Em3b*>(EmFindBySetNo(kMachine));
    if (machine) {
      run.machineWaited = machine->routine[1] == EM3B_WAIT;
      machine->placeFlags |= EM3B_FLAG_START;
      for (int i = 0; i < 120 && machine->routine[1] != EM3B_RUN; ++i) frames(1);
      run.machineRan = machine->routine[1] == EM3B_RUN;
      frames(60);
      for (int i = 0; i < 20 && machine->hp > 1; ++i) {
        Shoot(machine, 33);
        frames(2);
      }
      for (int i = 0; i < 600 && !(machine->placeFlags & EM3B_FLAG_OVER); ++i) {
        frames(1);
        run.brokeDown = run.brokeDown || (machine->routine[1] == EM3B_BREAKDOWN && machine->routine[3] == 0);
      }
      run.over = (machine->placeFlags & EM3B_FLAG_OVER) != 0;
    }
    Shoot(EmFindBySetNo(kRolling));
    Shoot(EmFindBySetNo(kBlast));
    frames(200);
    const EnemyBase* rolling = EmFindBySetNo(kRolling);
    const EnemyBase* blast = EmFindBySetNo(kBlast);
    run.chargesGone = (!rolling || rolling->routine[1] == EM3B_GONE) && (!blast || blast->routine[1] == EM3B_GONE);
    run.err = testing::internal::GetCapturedStderr();
    return run;
  }
};

TEST_F(Em3dRoom, TheAlliedGunshipTakesItsOrdersAndTheMachineRunsBreaksDownBesideTheCharges) {
  const Run first = Play();
  EXPECT_TRUE(first.ready) << "idle and ready for its orders";
  EXPECT_EQ(first.carried, EM3D_MISSILES) << "its four missiles, made by the room objects";
  EXPECT_TRUE(first.firstAttack);
  EXPECT_TRUE(first.ending) << "the attack's last frames are shown";
  EXPECT_EQ(first.carriedAfter, EM3D_MISSILES - 1) << "one launched at the attack point";
  EXPECT_EQ(first.point, 0) << "after 7 comes 0";
  EXPECT_TRUE(first.secondAttack);
  EXPECT_EQ(first.pointAfter, 1);
  EXPECT_TRUE(first.hpKept) << "its hit points never change";
  EXPECT_TRUE(first.machineWaited) << "the machine waits for its flag word";
  EXPECT_TRUE(first.machineRan);
  EXPECT_TRUE(first.brokeDown) << "weakened before frame 250: the first breakdown";
  EXPECT_TRUE(first.over) << "its flag bit 1 when the breakdown is over";
  EXPECT_TRUE(first.keptOne) << "never below 1 hit point by a hit";
  EXPECT_TRUE(first.rolled) << "a shot sets the rolling charge rolling";
  EXPECT_TRUE(first.chargesGone);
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

}  // namespace em_game_em3d_room_test
