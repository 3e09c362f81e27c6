// Types 0x26, 0x27 and 0x28 in the real game loop, headless: room 0x105, built here (a floor with a
// pool at its far side, the sea's surface over it from the room's effect block, an "EMI" block and the
// ".esl" list), places the biting creature, two swimmers in the pool and three flying animals (one
// placed to fly off). The player is driven by the pad script of the demo suites' driver: he enters at
// the room's door, walks (his handgun's walk carries him) toward the animal and up to the creature,
// and readies and fires the handgun the test equips; the further hits are posted as the weapons post
// them. A per-frame trace of
// one unit of each type (routine bytes, hit points, height) shows the animals take fright and fly, the
// swimmers swim in their band and float up when killed, the creature bite the player once hurt below
// half and die; the kills stay on re-entry; no error line is printed; and a second run gives the same
// trace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "effect/eff_blocks.h"
#include "em/em_packs.h"
#include "em/game/em_room_entry.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "player/player_blocks.h"
#include "prog/effect/area/eff_area.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/area/eff_water.h"
#include "prog/em/em26.h"
#include "prog/em/em27.h"
#include "prog/em/em28.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"
#include "weapon/weapon_fixture.h"

namespace em_game_em_small_room_test {

namespace {

using enemy_test::Bytes;

enum : uint8_t { kBiter = 0, kSwimmer = 1, kSwimmer2 = 2, kAnimal = 3, kAnimal2 = 4, kFlyer = 5, kUnits = 6 };
enum : uint16_t { kRoom = 0x105, kOtherRoom = 0x106 };
// The water element's size bytes (x and z, in steps of the scale).
enum : uint32_t { kWaterSizeX = 252, kWaterSizeZ = 253 };
constexpr float kApart = 20.0f, kPoolZ = 6000.0f, kPoolFloor = -3000.0f, kSea = -500.0f, kBiterZ = -3300.0f;

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  const auto entry = [&list](uint8_t n, uint8_t id, uint32_t flags, uint16_t hp, float x, float y, float z,
                             float yaw = 0.0f) {
    em_test::WriteRoomEntry(list, n,
                            {.id = id, .flags = flags, .hp = hp, .x = x, .y = y, .z = z, .room = kRoom, .yaw = yaw});
  };
  // Ahead of him on his way, facing him: his own shots at it leave it above half.
  entry(kBiter, 0x26, 0, 3000, 0, 0, kBiterZ);
  entry(kSwimmer, 0x27, 0, 1000, 2000, -1000, 6500);
  entry(kSwimmer2, 0x27, 0, 1000, -2000, -1000, 6500);
  entry(kAnimal, 0x28, 0, 10, 800, 0, -2000);
  entry(kAnimal2, 0x28, 0, 10, 5000, 0, -2000);
  entry(kFlyer, 0x28, EM28_PLACE_FLY_OFF_A, 10, -5000, 0, -3000);
  return list;
}

// The room: a floor at 0 up to the pool at z 4000, whose floor lies at -3000; the water's surface at
// -500 over the pool (60 x 184 across, centred in it), a room-wide area effect of the room's effect
// block; model nodes for the units' 50-joint bodies ("CNS" value 7); an empty point block.
Bytes RoomFile() {
  const Bytes mesh = pltest::RoomMesh({}, {{-8000, 4000, 0.0f}, {4000, 8000, kPoolFloor}});
  efftest::Block effects;
  efftest::Definition water{0, 0, EFF_JOINT_WORLD, {}, {}, {}};
  water.elements.push_back(efftest::Element()
                               .Instance(EFF_TYPE_WATER)
                               .V3(EL_POS, 0, kSea, kPoolZ + 1000.0f)
                               .F32(EL_WIDTH, 60.0f)
                               .U8(kWaterSizeX, 184)
                               .U8(kWaterSizeZ, 64));
  water.areaGroup = EFF_AREA_ROOM_WIDE;
  effects.areas.push_back(water);
  Bytes cns(4 + 4 + 4 * 8, 0);
  cns[0] = 8;                  // eight values
  cns[4] = 0x80;               // value 7 present
  const uint32_t nodes = 1500;  // model nodes
  std::memcpy(cns.data() + 8 + 4 * 7, &nodes, 4);
  return scenario_test::TagFile(
      {{"SAT", mesh}, {"EAT", mesh}, {"CNS", cns}, {"EFF", efftest::EffBlock(effects)}, {"EMI", Bytes(8, 0)}});
}

// The biting creature's package with a body whose head (joint 4) lies 2000 ahead of it, 300 up: at the
// front end of its push box, where a player it has pushed out stands within its reach.
Bytes BiterPack() {
  std::vector<worldtest::Joint> joints(25, worldtest::Joint{0, 0, 0, 0});
  joints[0] = {255, 0, 0, 0};
  joints[4] = {0, 0, 300, 2000};
  em_test::PackBuilder pack = em_test::TypePack(em_test::Em26Layout(), 20);
  pack.Slot(3, worldtest::ModelBin(joints));
  return pack.Build();
}

class EmSmallRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    em_room::PutGameFiles(*tree_, PlacementList(), RoomFile(), {"st1/r120", "st1/r105", "st1/r106"}, {"em26", "em27", "em28"});
    tree_->File("em/wep01.dat", scenario_test::Text(em_room::WalkingHandgunPackage()));
    tree_->File("em/em26.dat", scenario_test::Text(BiterPack()));
    tree_->File("em/em27.dat", scenario_test::Text(em_test::TypePack(em_test::Em27Layout(), 20).Build()));
    tree_->File("em/em28.dat", scenario_test::Text(em_test::TypePack(em_test::Em28Layout(), 20, {}, {{24, 30}}).Build()));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    StatFlagClear(EM_STAT_ENEMY_ALERT);
    NullGame::TearDown();
  }

  struct Run {
    std::vector<std::string> trace;
    std::string err;
    bool frightSpread = false, flyerLanded = false, swimmersInBand = true, bitten = false, killsKept = false;
    float floatHeight = 0.0f;
  };

  // The play: he walks toward the sitting animal, which takes fright, the other in range follows, the
  // flyer lands; the swimmers swim and one is shot dead and floats; the creature he stops before,
  // shot below half, bites him, and is shot dead; the kills stay after he leaves and comes back.
  static Run Play() {
    Run run;
    testing::internal::CaptureStderr();
    em_room::FreshRun();
    StartNewGame();
    em_room::EquipHandgun();
    em_room::ArriveAt(Vec4{0, 0, 0, 1}, em_room::kInView);
    EnterRoom(kRoom);
    // The swimmers' flight at random and the animals' ledge test go by the game's frame counter: each
    // run starts it at the same count.
    g_SystemWork->game.frameCounter = 0;
    DwrPadScript pad;
    pad.Add(90, DWR_PAD_BUTTON_UP);
    for (int i = 0; i < 10; ++i) {  // the handgun readied and fired
      pad.Add(30, DWR_PAD_BUTTON_R1);
      pad.Add(2, DWR_PAD_BUTTON_R1 | DWR_PAD_BUTTON_SQUARE);
    }
    DwrPadScriptInstall(&pad);
    const auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        Frame();
        std::string l = std::to_string(g_SystemWork->game.currentRoom) + " pl" + std::to_string(g_SystemWork->game.playerHp);
        for (int s : {kBiter, kSwimmer, kAnimal, kFlyer}) l += " | " + em_room::TraceLine(EmFindBySetNo(s));
        run.trace.push_back(l);
        for (int s : {kSwimmer, kSwimmer2})
          if (const EnemyBase* w = EmFindBySetNo(s); w && w->hp > 0 && w->routine[0] == EM_ROUTINE_NORMAL &&
                                                      w->routine[1] != EM27_LEAP)
            // Keeping apart from each other may take a swimmer up to 20 past its band for a frame.
            run.swimmersInBand = run.swimmersInBand && w->position.y <= kSea - 300.0f + kApart &&
                                 w->position.y >= kSea - 600.0f - kApart;
      }
    };
    // He walks toward the animal sitting ahead: it takes fright and raises the alert at its place.
    frames(150);
    const EnemyBase* a2 = EmFindBySetNo(kAnimal2);
    run.frightSpread = a2 && a2->routine[1] >= EM28_HOP;
    frames(150);
    const EnemyBase* flyer = EmFindBySetNo(kFlyer);
    run.flyerLanded = flyer && !(flyer->placeFlags & EM28_PLACE_FLY_OFF);

    // A swimmer shot twice: 999 or 1000 of its 1000 hit points each, then the float.
    for (int i = 0; i < 4 && EmFindBySetNo(kSwimmer) && EmFindBySetNo(kSwimmer)->hp > 0; ++i) {
      em_room::Shoot(EmFindBySetNo(kSwimmer), 2);
      frames(40);
    }
    frames(150);
    if (const EnemyBase* w = EmFindBySetNo(kSwimmer)) run.floatHeight = w->position.y;

    // The creature he walked up to: shot below half, it bites him; shot dead.
    auto* biter = static_cast<Em26*>(EmFindBySetNo(kBiter));
    const int16_t before = g_SystemWork->game.playerHp;
    for (int i = 0; i < 40 && biter && biter->hp >= 1500; ++i) {
      em_room::Shoot(biter, 2);
      frames(20);
    }
    frames(60);
    run.bitten = g_SystemWork->game.playerHp < before;
    for (int i = 0; i < 20 && biter && biter->hp > 0; ++i) {
      em_room::Shoot(biter, 2);
      frames(20);
    }
    frames(60);
    DwrPadScriptInstall(nullptr);
    const bool dead = EmSetIsKilled(kBiter, -1) && EmSetIsKilled(kSwimmer, -1);
    EnterRoom(kOtherRoom);
    EnterRoom(kRoom);
    frames(3);
    run.killsKept = dead && !EmFindBySetNo(kBiter) && !EmFindBySetNo(kSwimmer) && EmFindBySetNo(kSwimmer2);
    EnterRoom(kOtherRoom);  // the modules let go
    run.err = testing::internal::GetCapturedStderr();
    return run;
  }
  static bool Ever(const std::vector<std::string>& trace, int column, const std::string& prefix) {
    for (const std::string& l : trace) {
      size_t at = 0;
      for (int c = 0; c <= column && at != std::string::npos; ++c) at = l.find(" | ", at + (c ? 1 : 0));
      if (at != std::string::npos && l.compare(at + 3, prefix.size(), prefix) == 0) return true;
    }
    return false;
  }
};

TEST_F(EmSmallRoom, TheSmallTypesSenseFleeFightDieAndStayDeadAndTheRunRepeats) {
  const Run first = Play();
  // Columns: 0 the creature, 1 the swimmer, 2 the animal, 3 the flyer.
  EXPECT_TRUE(Ever(first.trace, 2, "1.2") || Ever(first.trace, 2, "1.3")) << "the animal takes fright";
  EXPECT_TRUE(Ever(first.trace, 2, "1.3.2")) << "and flies";
  EXPECT_TRUE(first.frightSpread) << "the other within 15,000 of the alert follows";
  EXPECT_TRUE(Ever(first.trace, 3, "1.3.2")) << "the flyer in flight";
  EXPECT_TRUE(first.flyerLanded);
  EXPECT_TRUE(first.swimmersInBand) << "300 to 600 below the surface";
  EXPECT_TRUE(Ever(first.trace, 1, "1.1") || Ever(first.trace, 1, "1.2")) << "the swimmer cruises or dashes";
  EXPECT_TRUE(Ever(first.trace, 1, "2.")) << "shot, it flinches or is thrown";
  EXPECT_TRUE(Ever(first.trace, 1, "3.0.3")) << "and floats";
  // Risen to 150 above its swim height, it bobs by 3 sin(phase) a frame, no higher.
  EXPECT_GT(first.floatHeight, kSea - 300.0f + 150.0f - 130.0f);
  EXPECT_LT(first.floatHeight, kSea - 300.0f + 150.0f + 15.0f);
  EXPECT_TRUE(Ever(first.trace, 0, "1.1")) << "the creature bites";
  EXPECT_TRUE(first.bitten);
  EXPECT_TRUE(Ever(first.trace, 0, "3.0.2")) << "and dies";
  EXPECT_TRUE(first.killsKept) << "the kills stay on re-entry";
  EXPECT_EQ(first.err.find("enemy:"), std::string::npos) << first.err;

  const Run second = Play();

  ASSERT_EQ(second.trace.size(), first.trace.size());
  for (size_t i = 0; i < first.trace.size(); ++i) ASSERT_EQ(second.trace[i], first.trace[i]) << "frame " << i;
}

}  // namespace

}  // namespace em_game_em_small_room_test
