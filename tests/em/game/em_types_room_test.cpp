// The built enemy types in the real game loop, headless: a new game's rooms, built here (a floor
// mesh, route nodes, an "EMI" block and the ".esl" list), place type 0x21 (wild, and trapped with its
// type 0x2A trap) with 0x22 in r120, 0x23 and 0x24 in r105, and 0x25 with its host of the common family
// in r106 (which throws it off when it dies, as the family frees its companion). The player enters
// r120 at its door and walks on the pad script of the demo suites' driver (his handgun's walk carries
// him), mashes and fires the handgun the test equips; the hits his shots post are posted as the
// weapons post them. The beast's walk and lunge carry it to him. A per-frame trace of one
// unit of each type (routine bytes, hit points, position) shows it sense, flee or fight, be hit and
// die; the grab of 0x22 is escaped by mashing; kill bits stay on re-entry; no error line is printed;
// and a second run gives the same trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "em/em_packs.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "player/player_blocks.h"
#include "prog/em/em21.h"
#include "prog/em/em22.h"
#include "prog/em/em23.h"
#include "prog/em/em24.h"
#include "prog/em/em25.h"
#include "prog/enemy/family/held/em_held.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"
#include "weapon/weapon_fixture.h"

namespace em_game_em_types_room_test {

namespace {

using enemy_test::Bytes;
using em_room::Entry;
using em_room::Ever;
using em_room::Line;
using em_room::Shoot;
using em_room::RoomFile;

enum : uint8_t { kWild = 0, kTrapped = 1, kTrap = 2, kBeast = 3, kFlyer = 4, kCreature = 5, kHost = 6, kRider = 7 };

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  Entry(list, kWild, 0x21, 0, 100, -2500, -2500, 0x120);
  Entry(list, kTrapped, 0x21, 1, 100, -4000, 2000, 0x120);
  Entry(list, kTrap, 0x2A, 1, 100, -4000, 2000, 0x120);
  Entry(list, kBeast, 0x22, 6, 60, 0, -7500, 0x120);
  Entry(list, kFlyer, 0x23, 1, 100, 0, 3000, 0x105);
  Entry(list, kCreature, 0x24, 1, 100, 2000, 2000, 0x105);
  Entry(list, kHost, 0x10, 0, 200, 0, 5000, 0x106);
  Entry(list, kRider, 0x25, 0, 100, 0, 5000, 0x106);
  return list;
}

// The beast's package: its walk carries it (40 a frame) and its lunge leaps 1800 ahead, its key table
// opening the grab from the lunge's middle on.
enum : uint32_t { kBeastWalk = 8, kBeastLunge = 21, kBeastLungeKeys = 50 };
em_test::PackBuilder BeastPack() {
  em_test::Events grab;
  for (int f = 10; f < 20; ++f) grab.push_back({f, 0x1});
  em_test::PackBuilder pack = em_test::TypePack(em_test::Em22Layout(), 20, {{kBeastLungeKeys, grab}});
  pack.Slot(kBeastWalk, enemy_test::WalkMotion(20));
  pack.Slot(kBeastLunge, pltest::MotionBlock(20, 3600.0f));
  return pack;
}

class EmTypesRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    em_room::PutGameFiles(*tree_, PlacementList(), RoomFile(), {"st1/r120", "st1/r105", "st1/r106"},
                          {"em10", "em21", "em22", "em23", "em24", "em25", "em2a"});
    tree_->File("em/wep01.dat", scenario_test::Text(em_room::WalkingHandgunPackage()));
    tree_->File("em/em10.dat", scenario_test::Text(enemy_test::CommonPack().Build()));
    tree_->File("em/em2a.dat", scenario_test::Text(em_test::Em2aPack(20).Build()));
    const em_test::TypePackLayout layouts[5] = {em_test::Em21Layout(), em_test::Em22Layout(), em_test::Em23Layout(),
                                            em_test::Em24Layout(), em_test::Em25Layout()};
    for (int t = 0; t < 5; ++t) {
      char name[24];
      std::snprintf(name, sizeof name, "em/em%02x.dat", 0x21 + t);
      tree_->File(name, scenario_test::Text(t == 1 ? BeastPack().Build() : em_test::TypePack(layouts[t], 20).Build()));
    }
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    NullGame::TearDown();
  }


  struct Run {
    std::vector<std::string> trace;
    std::string err;
    bool grabbed = false, escaped = false, killedKept = false;
  };

  // The whole play: r120 (the animals flee, the beast grabs him, he mashes free and shoots it), r105
  // (the flyer and the creature shot dead, kill bits kept on re-entry) and r106 (the rider on its
  // host, thrown off by the host's death, then shot).
  static Run Play() {
    Run run;
    testing::internal::CaptureStderr();
    em_room::FreshRun();
    StartNewGame();
    DwrPadScript pad;
    em_room::EquipHandgun();
    em_room::ArriveAt(Vec4{0, 0, 0, 1}, em_room::kInView);
    EnterRoom(0x120);  // his handgun's module loads with the room
    QuietFirstRoom();
    const auto frames = [&](int n, const std::vector<int>& sets) {
      for (int i = 0; i < n; ++i) {
        Frame();
        std::string l = std::to_string(g_SystemWork->game.currentRoom);
        for (int s : sets) l += " | " + Line(s);
        run.trace.push_back(l);
      }
    };
    // r120: he walks on past the wild animal (it flees) toward the beast, which comes for him, lunges
    // and grabs him.
    pad.Add(400, DWR_PAD_BUTTON_UP);
    DwrPadScriptInstall(&pad);
    auto* beast = static_cast<Em22*>(EmFindBySetNo(kBeast));
    for (int i = 0; i < 400 && !run.grabbed; ++i) {
      frames(1, {kWild, kTrapped, kBeast});
      if (beast && beast->routine[1] == EM22_GRAB) run.grabbed = true;
    }
    pad.Clear();
    for (int i = 0; i < 200; ++i) pad.Add(1, i % 2 ? DWR_PAD_BUTTON_CROSS : DWR_PAD_BUTTON_CIRCLE);  // the mash
    DwrPadScriptInstall(&pad);
    for (int i = 0; i < 200; ++i) {
      frames(1, {kWild, kTrapped, kBeast});
      if (run.grabbed && beast && beast->routine[1] == EM22_RECOVER) run.escaped = true;
    }
    pad.Clear();
    for (int i = 0; i < 12; ++i) {  // the handgun readied and fired
      pad.Add(30, DWR_PAD_BUTTON_R1);
      pad.Add(2, DWR_PAD_BUTTON_R1 | DWR_PAD_BUTTON_SQUARE);
    }
    DwrPadScriptInstall(&pad);
    for (int shot = 0; shot < 20 && beast && UnitIsLive(beast) && beast->hp > 0; ++shot) {
      Shoot(beast, 7);
      frames(20, {kWild, kTrapped, kBeast});
    }
    frames(60, {kWild, kTrapped, kBeast});
    // r105: the flyer takes off as he comes; both are shot.
    EnterRoom(0x105);
    frames(30, {kFlyer, kCreature});
    for (int set : {kFlyer, kCreature})
      for (int i = 0; i < 10 && EmFindBySetNo(set) && EmFindBySetNo(set)->hp > 0; ++i) {
        Shoot(EmFindBySetNo(set));
        frames(10, {kFlyer, kCreature});
      }
    frames(300, {kFlyer, kCreature});
    const bool dead = EmSetIsKilled(kFlyer, -1) && EmSetIsKilled(kCreature, -1);
    EnterRoom(0x106);
    EnterRoom(0x105);
    frames(3, {kFlyer, kCreature});
    run.killedKept = dead && !EmFindBySetNo(kFlyer) && !EmFindBySetNo(kCreature) && EmSetIsKilled(kFlyer, -1);
    // r106: the rider taken by its host, which is then shot dead.
    EnterRoom(0x106);
    frames(5, {kRider});
    EnemyBase* host = EmFindBySetNo(kHost);
    EnemyBase* rider = EmFindBySetNo(kRider);
    // The host takes the free dormant rider as the family does.
    if (host && rider) EmCommonLinkMount(static_cast<EmCommon*>(host));
    frames(30, {kRider});
    if (host) {
      host->hp = 1;
      Shoot(host, 13);
    }
    frames(200, {kRider});
    Shoot(EmFindBySetNo(kRider), 23);  // on the ground now: one shot of 9999
    frames(100, {kRider});
    DwrPadScriptInstall(nullptr);
    EnterRoom(0x105);  // its modules let go (nothing is placed there now)
    run.err = testing::internal::GetCapturedStderr();
    return run;
  }
};

TEST_F(EmTypesRoom, TheTypesSenseFightDieAndStayDeadAndTheRunRepeats) {
  const Run first = Play();
  // The wild animal took fright and ran; the beast grabbed him and he mashed free, and it died.
  EXPECT_TRUE(Ever(first.trace, "288 | 1.3")) << "the wild animal flees";
  EXPECT_TRUE(first.grabbed);
  EXPECT_TRUE(first.escaped) << "the mash frees him";
  bool beastDied = false, flyerDown = false, creatureDied = false, riderRode = false, riderDropped = false,
       riderDied = false;
  for (const std::string& l : first.trace) {
    beastDied = beastDied || (l.rfind("288 ", 0) == 0 && l.find("| 3.0.") != std::string::npos);
    flyerDown = flyerDown || (l.rfind("261 | 2.0", 0) == 0);
    creatureDied = creatureDied || (l.rfind("261 ", 0) == 0 && l.find("| 3.") != std::string::npos);
    riderRode = riderRode || l.rfind("262 | 1.9.", 0) == 0;
    riderDropped = riderDropped || (riderRode && l.rfind("262 | 2.1.", 0) == 0);
    riderDied = riderDied || (riderDropped && l.rfind("262 | 3.2.", 0) == 0);
  }
  EXPECT_TRUE(beastDied);
  EXPECT_TRUE(flyerDown) << "the flyer shot down";
  EXPECT_TRUE(creatureDied);
  EXPECT_TRUE(first.killedKept) << "the kills stay on re-entry";
  EXPECT_TRUE(riderRode) << "the rider perches on its host";
  EXPECT_TRUE(riderDropped) << "the host's death throws it off to the ground";
  EXPECT_TRUE(riderDied) << "shot on the ground, it collapses";
  EXPECT_EQ(first.err.find("enemy:"), std::string::npos) << first.err;

  const Run second = Play();
  for (size_t i = 0; i < first.trace.size() && i < second.trace.size(); ++i)
    if (second.trace[i] != first.trace[i]) {
      ADD_FAILURE() << "frame " << i << "\n" << first.trace[i] << "\n" << second.trace[i];
      break;
    }
  ASSERT_EQ(second.trace.size(), first.trace.size());
  for (size_t i = 0; i < first.trace.size(); ++i) ASSERT_EQ(second.trace[i], first.trace[i]) << "frame " << i;
}

}  // namespace

}  // namespace em_game_em_types_room_test
