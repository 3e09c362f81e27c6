// The emplacement 0x4E and a late member of the common family in the real game loop, headless: room
// 0x105, built here (the plain room of em_room_files.h and the ".esl" list), places the gun (sub-type
// 0), the cannon (sub-type 1) and an em40 unit of sub-type 7. The test gives the emplacements the
// orders their room gives (the wake flag, the fire timing, an aim order, continuous fire, a scripted
// motion, the kill) through the type port, as the room finds them by placement number; the hits the
// player's weapons post are posted as the weapons post them. A per-frame trace (routine bytes, hit
// points, positions) shows the gun wake, burst, aim, fire on, play the motion and die, the cannon fire
// and die by its hits, and the guard fight and die. No error line is printed, and a second run gives
// the same trace.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "em/em_packs.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "player/player_blocks.h"
#include "prog/em/em4e.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_sets.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"
#include "weapon/weapon_fixture.h"

namespace em_game_em4e_4x_room_test {

namespace {

using em_room::Entry;
using em_room::Line;
using em_room::RoomFile;
using em_room::Shoot;
using enemy_test::Bytes;

enum : uint8_t { kGun = 0, kCannon = 1, kGuard = 2 };
enum : uint16_t { kRoom = 0x105, kHandgun = 33 };

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  Entry(list, kGun, Em4e::kType, 0, 300, 0, 6000, kRoom, 10, EM4E_GUN);
  Entry(list, kCannon, Em4e::kType, 0, 300, -5000, 5000, kRoom, 10, EM4E_CANNON);
  Entry(list, kGuard, 0x40, 0, 100, 4000, 4000, kRoom, 10, 7);
  return list;
}

class Em4e4xRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion : {"etc/core.snd", "st1/r120.snd", "st1/r105.snd", "em/pl00.snd", "em/wep01.snd",
                                  "em/em4e.snd", "em/em40.snd"})
      tree_->File(companion, scenario_test::Text(link));
    tree_->File("etc/core.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(12))));
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
    tree_->File("etc/embrek00.esl", scenario_test::Text(PlacementList()));
    for (const char* room : {"st1/r120.dat", "st1/r105.dat"}) tree_->File(room, scenario_test::Text(RoomFile()));
    tree_->File("em/pl00.dat", scenario_test::Text(weptest::PlayerPackageForWeapons(0)));
    tree_->File("em/wep01.dat", scenario_test::Text(weptest::WeaponPackageOf({5}, {4})));
    tree_->File("em/em4e.dat", scenario_test::Text(em_test::Em4ePack(20).Build()));
    tree_->File("em/em40.dat", scenario_test::Text(em_test::Em4xPack(0x40, 7, kGuard).Build()));
    NullGame::SetUpTestSuite();
  }

  struct Run {
    std::vector<std::string> trace;
    std::string err;
  };

  static Run Play() {
    Run run;
    testing::internal::CaptureStderr();
    std::memset(g_SystemWork->game.enemyKillBits, 0, sizeof g_SystemWork->game.enemyKillBits);
    MathRandSeed(1);
    StartNewGame();
    EXPECT_TRUE(ItemAdd(kHandgun, 1));
    EXPECT_TRUE(ItemEquip(ItemFind(kHandgun)));
    ItemStoreEquippedWeapon();
    EnterRoom(kRoom);
    const auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        Frame();
        std::string l;
        for (int s : {kGun, kCannon, kGuard}) l += Line(s) + " | ";
        run.trace.push_back(l);
      }
    };
    frames(10);  // asleep: they wait for the room
    EnemyBase* gun = EmFindBySetNo(kGun);
    EnemyBase* cannon = EmFindBySetNo(kCannon);
    EmTypePort& room = EmTypePortGet();
    // The room wakes both and sets their timing.
    for (EnemyBase* u : {gun, cannon}) {
      if (!u) continue;
      room.Em4eSetFireTiming(u, 60, 20);
      u->placeFlags |= EM4E_AWAKE;
    }
    frames(150);
    const Vec4 point{3000, 0, 9000, 1};
    room.Em4eAimOrder(gun, &point, 20);
    room.Em4eSetGunSound(gun, 1);
    frames(30);
    room.Em4eStartAutoFire(gun);
    frames(30);
    room.Em4eStopAutoFire(gun);
    room.Em4ePlayMotion(gun, 18);
    frames(40);
    room.Em4eKill(gun);
    frames(10);
    // The cannon and the guard fall to the player's shots.
    for (int i = 0; i < 5 && cannon && cannon->hp > 0; ++i) {
      Shoot(cannon, 13);
      frames(10);
    }
    for (int i = 0; i < 10 && EmFindBySetNo(kGuard) && EmFindBySetNo(kGuard)->hp > 0; ++i) {
      Shoot(EmFindBySetNo(kGuard));
      frames(20);
    }
    frames(100);
    EnterRoom(0x120);
    run.err = testing::internal::GetCapturedStderr();
    return run;
  }
};

// Whether a trace line holds the text in the column of the set (columns joined by " | ").
bool Column(const std::string& line, int set, const std::string& prefix) {
  size_t at = 0;
  for (int s = 0; s < set; ++s) at = line.find(" | ", at) + 3;
  return line.compare(at, prefix.size(), prefix) == 0;
}
bool EverIn(const std::vector<std::string>& trace, int set, const std::string& prefix) {
  for (const std::string& l : trace)
    if (Column(l, set, prefix)) return true;
  return false;
}

TEST_F(Em4e4xRoom, TheEmplacementsTakeTheirRoomsOrdersTheGuardFightsAndAllDie) {
  const Run first = Play();
  ASSERT_GT(first.trace.size(), 10u);
  EXPECT_TRUE(Column(first.trace[5], kGun, "1.0.0")) << "asleep until the room wakes it";
  EXPECT_TRUE(EverIn(first.trace, kGun, "1.0.1")) << "it aims";
  EXPECT_TRUE(EverIn(first.trace, kGun, "1.1.2")) << "it bursts";
  EXPECT_TRUE(EverIn(first.trace, kGun, "1.2.")) << "the room's motion";
  EXPECT_TRUE(Column(first.trace.back(), kGun, "3.")) << "killed by the room";
  EXPECT_TRUE(EverIn(first.trace, kCannon, "1.1.3")) << "the cannon fires";
  EXPECT_TRUE(Column(first.trace.back(), kCannon, "3.")) << "the cannon destroyed";
  EXPECT_TRUE(EverIn(first.trace, kGuard, "1.")) << "the guard set up from its own row";
  EXPECT_TRUE(EverIn(first.trace, kGuard, "3.")) << "the guard dies";
  EXPECT_EQ(first.err.find("enemy"), std::string::npos) << first.err;

  const Run second = Play();
  ASSERT_EQ(second.trace.size(), first.trace.size());
  for (size_t i = 0; i < first.trace.size(); ++i) ASSERT_EQ(second.trace[i], first.trace[i]) << "frame " << i;
}

}  // namespace

}  // namespace em_game_em4e_4x_room_test
