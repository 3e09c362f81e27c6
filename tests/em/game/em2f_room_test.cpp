// The lake beast in the real game loop, headless: room 0x105, built here (a lake bed, the water surface
// of its effect data, an "EMI" block with three kind-2 attack spots and the ".esl" list), places type
// 0x2F with placement byte 1 (its hidden start) beside the lake boat (character 0x0F) that the player
// starts aboard, and a second, waiting 0x2F far off whose behaviour byte is 1. The test plays the room's
// code: it raises status flag 42 (the fight) and later 41 (the rams) every frame, puts the boat on the
// tow (it takes the beast of placement byte 1, not the other), posts a hit as the weapons post them,
// brings the boat within reach of the charge and runs it into the beast's head. The frame-by-frame trace
// of the beast (routine bytes, hit points, event bits), the player (routine bytes, hit points) and the
// boat's sub-state is compared with a table: the lurk, the swim, the roar at an attack spot, the charge
// and its bite, the hull meeting the capsules, ram A catching the player and ram B's recoil with him
// dead. No error line is printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "effect/eff_blocks.h"
#include "em/em_packs.h"
#include "em/game/em_room_files.h"
#include "em/game/em_room_entry.h"
#include "enemy/enemy_fixtures.h"
#include "enemy/family/family_fixtures.h"
#include "null_game.h"
#include "player/companion_packs.h"
#include "player/player_blocks.h"
#include "prog/effect/area/eff_water.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/em/em2f.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/player/ride/lake_boat.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/maths/game_math.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"

namespace em_game_em2f_room_test {

namespace {

using enemy_test::Bytes;

enum : uint8_t { kBeast = 0, kOther = 1, kBoat = 2 };
enum : uint16_t { kRoom = 0x105 };
constexpr float kBeastZ = 6000.0f;

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  em_test::WriteRoomEntry(list, kBeast, {.id = 0x2F, .startKind = EM2F_START_HIDDEN, .z = kBeastZ, .room = kRoom});
  em_test::WriteRoomEntry(list, kOther,
                          {.id = 0x2F, .startKind = EM2F_START_WAIT, .behaviour = 1, .x = 300000, .z = 300000, .room = kRoom});
  // Behaviour byte 1: the player starts aboard.
  em_test::WriteRoomEntry(list, kBoat, {.id = EM2F_BOAT_ID, .behaviour = 1, .z = -3000, .room = kRoom});
  return list;
}

// The lake's water: a surface at height 0 over the whole room, a room-wide area effect of its data.
Bytes WaterEffects() {
  efftest::Element w = efftest::Billboard(1).Instance(EFF_TYPE_WATER).V3(EL_POS, 0, 0, 0).F32(EL_WIDTH, 4000.0f);
  w.U8(252, 255).U8(253, 255);
  efftest::Block k;
  efftest::Definition d;
  d.number = 0;
  d.areaGroup = 0xFFFF;
  d.elements = {w};
  k.areas.push_back(d);
  return efftest::EffBlock(k);
}

// The room: the lake bed 8000 down, the water, three attack spots round the beast.
Bytes RoomFile() {
  const Bytes mesh = pltest::RoomMesh({}, {{-8000, 8000, -8000.0f, 0}});
  const Bytes emi = family_test::EmiBlock({{{0, 0, kBeastZ, 1}, 0, EM2F_SPOT_POINT, EM2F_SPOT_ATTACK, 0, 0},
                                           {{0, 0, kBeastZ + 3000, 1}, 0, EM2F_SPOT_POINT, EM2F_SPOT_ATTACK, 0, 0},
                                           {{3000, 0, kBeastZ, 1}, 0, EM2F_SPOT_POINT, EM2F_SPOT_ATTACK, 0, 0}});
  return scenario_test::TagFile({{"SAT", mesh}, {"EAT", mesh}, {"EMI", emi}, {"EFF", WaterEffects()}});
}

// The beast's bites strike at frame 5 (key bit 0) after key bit 2 at frame 3; its veers turn it by a
// third of a turn and its dives turn it about.
em_test::PackBuilder BeastPack() {
  const em_test::Events bite{{3, EM2F_KEY_BITE}, {5, EM2F_KEY_STRIKE}};
  em_test::PackBuilder p = em_test::Em2fPack(20, {{37, bite}, {39, bite}});
  p.Slot(14, enemy_test::TurnMotion(20, -kMathPi / 3.0f)).Slot(15, enemy_test::TurnMotion(20, kMathPi / 3.0f));
  p.Slot(24, enemy_test::TurnMotion(20, kMathPi)).Slot(25, enemy_test::TurnMotion(20, kMathPi));
  return p;
}

class Em2fRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    em_room::PutGameFiles(*tree_, PlacementList(), RoomFile(), {"st1/r120", "st1/r105"}, {"em2f", "pl0f"});
    tree_->File("em/em2f.dat", scenario_test::Text(BeastPack().Build()));
    tree_->File("em/pl0f.dat", scenario_test::Text(pltest::CompanionPackage(pltest::BoatDef())));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    for (uint32_t flag : {EM2F_STAT_RAMS, EM2F_STAT_FIGHT}) StatFlagClear(flag);
    NullGame::TearDown();
  }

  static void Hit(EnemyBase* u, uint8_t kind) {
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
  }
  // The frame's trace line: the beast's routine bytes, hit points and event bits, the player's routine
  // bytes and hit points.
  static std::string Line(const EnemyBase* u, const EnemyBase* boat) {
    const EnemyBase* p = static_cast<const EnemyBase*>(g_PlayerUnit);
    char text[96];
    // The rider's steering and the readying the beast's step asks for are one "ride".
    char player[16];
    if (p && p->routine[1] == EM2F_PLAYER_RIDE && (p->routine[2] == 2 || p->routine[2] == 10))
      std::snprintf(player, sizeof player, "%d.%d.ride", p->routine[0], p->routine[1]);
    else
      std::snprintf(player, sizeof player, "%d.%d.%d", p ? p->routine[0] : -1, p ? p->routine[1] : -1,
                    p ? p->routine[2] : -1);
    std::snprintf(text, sizeof text, "%d.%d.%d hp%d ev%03x | pl %s hp%d | boat %d", u->routine[0], u->routine[1],
                  u->routine[2], u->hp, u->placeFlags & EM2F_EVENT_BITS, player, g_SystemWork->game.playerHp,
                  boat->routine[1]);
    return text;
  }
};

TEST_F(Em2fRoom, TheBeastLurksSwimsRoarsChargesAndRamsTheBoat) {
  testing::internal::CaptureStderr();
  MathRandSeed(1);
  StartNewGame();
  EnterRoom(kRoom);
  for (int i = 0; i < 5; ++i) Frame();
  auto* beast = dynamic_cast<Em2f*>(EmFindBySetNo(kBeast));
  auto* other = dynamic_cast<Em2f*>(EmFindBySetNo(kOther));
  auto* boat = dynamic_cast<LakeBoat*>(EmFindBySetNo(kBoat));
  ASSERT_NE(beast, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_NE(boat, nullptr);
  float water = -1.0f;
  EXPECT_TRUE(EffWaterHeight(&boat->position, &water) && water == 0.0f) << "the lake's surface";

  std::vector<std::string> trace;
  // Status flags 41 and 42 are the room code's, raised every frame (the player's step clears them).
  bool fight = false, rams = false;
  const auto frames = [&](int n, const std::function<bool()>& until = nullptr) {
    for (int i = 0; i < n && !(until && until()); ++i) {
      if (fight) StatFlagSet(EM2F_STAT_FIGHT);
      if (rams) StatFlagSet(EM2F_STAT_RAMS);
      Frame();
      const std::string l = Line(beast, boat);
      if (trace.empty() || trace.back() != l) trace.push_back(l);
    }
  };
  // The lurk: hidden until status flag 42.
  frames(30);
  EXPECT_FALSE(beast->flags & EM_OBJ_DRAWN);
  // The fight: the boat on the tow takes the beast of placement byte 1; a hit of kind 21 takes 100 (99
  // at rank 5); the roars at the spots, then the charge.
  fight = true;
  const Vec4 towAt = boat->position;
  EXPECT_EQ(boat->StartTow(&towAt, boat->rotation.y), 1);
  EXPECT_EQ(boat->monster.Get(), beast) << "the boat's beast is the one of placement byte 1";
  frames(3);
  Hit(beast, 21);
  frames(600, [&] { return beast->routine[1] == EM2F_CHARGE && beast->routine[2] == 7; });
  ASSERT_EQ(beast->routine[1], EM2F_CHARGE);
  ASSERT_EQ(beast->routine[2], 7) << "the charge's approach, the rope let go";
  // The boat brought within 30,000 of it: the bite, then the swim.
  const Vec4 near{beast->position.x, 0.0f, beast->position.z + 20000.0f, 1.0f};
  boat->Place(&near, boat->rotation.y);
  frames(600, [&] { return beast->routine[1] != EM2F_CHARGE; });
  // The boat on the tow run into the beast's head: its hull meets the capsules, and it closes.
  frames(120);
  ASSERT_EQ(boat->routine[1], BOAT_TOWED);
  ASSERT_EQ(beast->routine[1], EM2F_SWIM);
  const ModelPart* head = ModelGetJoint(beast, 8);
  ASSERT_NE(head, nullptr);
  Vec4 touch{};
  EXPECT_EQ(EmTypePortGet().Em2fBodyTest(beast, &head->jointWorld, 800.0f, &touch), 1);
  boat->Place(&head->jointWorld, boat->rotation.y);
  frames(1);
  EXPECT_EQ(boat->routine[1], BOAT_CLOSE) << "the hull met the capsules";
  frames(60);
  // The rams: status flag 41; the first one from astern.
  beast->ramToggle = 1;
  rams = true;
  bool rammedAbeam = false;
  frames(800, [&] {
    rammedAbeam = rammedAbeam || beast->routine[1] == EM2F_RAM_B;
    return rammedAbeam && g_SystemWork->game.playerHp <= 0 && beast->routine[1] == EM2F_SWIM;
  });
  const std::string err = testing::internal::GetCapturedStderr();

  // The lurk; the swim to the first attack spot and its roar (the hit of kind 21 lands in it); the charge
  // (its roar, the deep wait with the rope let go, the rise, the approach, the bite) and a dive turn; the
  // hull run into the head (the boat closes, the player holds on); ram A from astern catches the player,
  // whom the boat's caught step takes to 0 hit points; ram B abeam ends with the dead player in its
  // recoil before the swim.
  const std::vector<std::string> expected = {
      "1.2.1 hp1000 ev000 | pl 0.15.ride hp1200 | boat 1",
      "1.3.0 hp1000 ev000 | pl 0.15.ride hp1200 | boat 6",
      "1.6.0 hp1000 ev000 | pl 0.15.ride hp1200 | boat 6",
      "1.6.1 hp1000 ev000 | pl 0.15.ride hp1200 | boat 6",
      "1.6.1 hp901 ev000 | pl 0.15.ride hp1200 | boat 6",
      "1.3.0 hp901 ev000 | pl 0.15.ride hp1200 | boat 6",
      "1.9.0 hp901 ev000 | pl 0.15.ride hp1200 | boat 6",
      "1.9.1 hp901 ev000 | pl 0.15.ride hp1200 | boat 6",
      "1.9.2 hp901 ev000 | pl 0.15.ride hp1200 | boat 6",
      "1.9.3 hp901 ev128 | pl 0.15.ride hp1200 | boat 6",
      "1.9.4 hp901 ev128 | pl 0.15.ride hp1200 | boat 6",
      "1.9.5 hp901 ev12c | pl 0.15.ride hp1200 | boat 6",
      "1.9.6 hp901 ev12c | pl 0.15.ride hp1200 | boat 6",
      "1.9.7 hp901 ev12c | pl 0.15.ride hp1200 | boat 6",
      "1.9.8 hp901 ev12c | pl 0.15.ride hp1200 | boat 6",
      "1.9.9 hp901 ev12c | pl 0.15.ride hp1200 | boat 6",
      "1.3.0 hp901 ev12c | pl 0.15.ride hp1200 | boat 6",
      "1.5.0 hp901 ev000 | pl 0.15.ride hp1200 | boat 6",
      "1.5.1 hp901 ev000 | pl 0.15.ride hp1200 | boat 6",
      "1.3.0 hp901 ev000 | pl 0.15.ride hp1200 | boat 6",
      "1.3.1 hp901 ev000 | pl 0.15.ride hp1200 | boat 6",
      "1.3.1 hp901 ev000 | pl 0.15.7 hp1200 | boat 7",
      "1.3.1 hp901 ev000 | pl 0.15.ride hp1200 | boat 6",
      "1.7.0 hp901 ev000 | pl 0.15.ride hp1200 | boat 6",
      "1.7.1 hp901 ev188 | pl 0.15.ride hp1200 | boat 6",
      "1.7.2 hp901 ev188 | pl 0.15.ride hp1200 | boat 6",
      "1.7.3 hp901 ev188 | pl 0.15.ride hp1200 | boat 6",
      "1.7.4 hp901 ev188 | pl 0.15.ride hp1200 | boat 6",
      "1.7.5 hp901 ev180 | pl 0.15.ride hp1200 | boat 6",
      "1.7.5 hp901 ev1c4 | pl 0.15.9 hp0 | boat 6",
      "1.7.5 hp901 ev180 | pl 0.15.9 hp0 | boat 6",
      "1.3.0 hp901 ev180 | pl 0.15.9 hp0 | boat 6",
      "1.8.0 hp901 ev000 | pl 0.15.9 hp0 | boat 6",
      "1.8.1 hp901 ev108 | pl 0.15.9 hp0 | boat 6",
      "1.8.2 hp901 ev108 | pl 0.15.9 hp0 | boat 6",
      "1.8.3 hp901 ev108 | pl 0.15.9 hp0 | boat 6",
      "1.8.4 hp901 ev108 | pl 0.15.9 hp0 | boat 6",
      "1.8.5 hp901 ev100 | pl 0.15.9 hp0 | boat 6",
      "1.8.5 hp901 ev104 | pl 0.15.9 hp0 | boat 6",
      "1.8.5 hp901 ev100 | pl 0.15.9 hp0 | boat 6",
  };
  EXPECT_EQ(trace, expected);
  EXPECT_EQ(other->routine[1], EM2F_WAIT) << "the waiting one waits";
  EXPECT_EQ(err.find("enemy"), std::string::npos) << err;
}

}  // namespace

}  // namespace em_game_em2f_room_test
