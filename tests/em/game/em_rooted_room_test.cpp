// The rooted creatures and the winged pests in the real game loop, headless: room 0x105, built here (a
// floor, a wall across the room, an "EMI" block and the ".esl" list), places type 0x30 with its props
// (placement flag bit 31), type 0x34 variant 1 and two pests (one in the air, one on the wall). The test
// puts the player where a pose script says every frame and posts the hits as the weapons post them;
// status flag 32 is raised for the air pest's touch. Each unit's run of routine bytes is compared with a
// table: rest, face, the script's flinch, face, the kill at 0 and the fade for 0x30; rest and face for
// 0x34 (its player stays beyond its strike); the pests' two deaths with their two effects. No error
// line is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "em/em_packs.h"
#include "em/game/em_room_entry.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "player/player_blocks.h"
#include "prog/em/em2e.h"
#include "prog/em/em30.h"
#include "prog/em/em34.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"

namespace em_game_em_rooted_room_test {

namespace {

using enemy_test::Bytes;

enum : uint8_t { kRooted = 0, kLooks = 1, kAirPest = 2, kWallPest = 3, kUnits = 4 };
enum : uint16_t { kRoom = 0x105 };
constexpr float kWallZ = 3000.0f;

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  em_test::WriteRoomEntry(list, kRooted,
                          {.id = 0x30, .flags = EM30_PLACE_PROPS, .hp = 100, .x = 5000, .z = -2000, .room = kRoom});
  em_test::WriteRoomEntry(list, kLooks, {.id = 0x34, .variant = 1, .hp = 400, .x = -5000, .z = -2000, .room = kRoom});
  em_test::WriteRoomEntry(list, kAirPest, {.id = 0x2E, .hp = 1, .z = -6000, .room = kRoom});
  // Facing the wall 1500 ahead.
  em_test::WriteRoomEntry(list, kWallPest, {.id = 0x2E, .startKind = EM2E_START_SURFACE, .hp = 1, .z = 1500, .room = kRoom});
  return list;
}

// The room: a floor, a wall across it at z 3000 facing the units, an empty point block.
Bytes RoomFile() {
  const Bytes mesh = pltest::RoomMesh({{-8000, 8000, kWallZ, -100, 6000, 0}});
  return scenario_test::TagFile({{"SAT", mesh}, {"EAT", mesh}, {"EMI", Bytes(8, 0)}});
}

class EmRootedRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion : {"etc/core.snd", "st1/r120.snd", "st1/r105.snd", "em/pl00.snd", "em/em2e.snd",
                                  "em/em30.snd", "em/em34.snd"})
      tree_->File(companion, scenario_test::Text(link));
    tree_->File("etc/core.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(12))));
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
    tree_->File("etc/embrek00.esl", scenario_test::Text(PlacementList()));
    for (const char* room : {"st1/r120.dat", "st1/r105.dat"}) tree_->File(room, scenario_test::Text(RoomFile()));
    tree_->File("em/em30.dat", scenario_test::Text(em_test::Em30Pack(20).Build()));
    tree_->File("em/em34.dat", scenario_test::Text(em_test::Em34Pack({}, 20).Build()));
    tree_->File("em/em2e.dat", scenario_test::Text(em_test::TypePack(em_test::Em2eLayout()).Build()));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    StatFlagClear(EM2E_STAT_TOUCH_KILLS);
    NullGame::TearDown();
  }

  static void Shoot(EnemyBase* u, uint8_t kind = 2) {
    if (!u) return;
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
  }
  static void PutPlayer(const Vec4& at) {
    if (!g_PlayerUnit) return;
    g_PlayerUnit->position = g_PlayerUnit->prevPosition = at;
    g_PlayerUnit->CalcMatrix();
  }

  // Each unit's routine bytes (main and sub-state) as they change frame by frame, with the lowest hit
  // points seen before its death.
  struct Trace {
    std::vector<std::string> runs[kUnits];
    int lowestAlive[kUnits] = {1 << 20, 1 << 20, 1 << 20, 1 << 20};
    bool drawn[kUnits] = {};
    bool live[kUnits] = {};
  };
  static void Record(Trace& t) {
    for (int s = 0; s < kUnits; ++s) {
      const EnemyBase* u = EmFindBySetNo(s);
      if (!u) continue;
      char text[16];
      // The pests wander among their air or surface states by draws: only their main routine.
      if (s >= kAirPest) std::snprintf(text, sizeof text, "%d", u->routine[0]);
      else std::snprintf(text, sizeof text, "%d.%d", u->routine[0], u->routine[1]);
      if (t.runs[s].empty() || t.runs[s].back() != text) t.runs[s].push_back(text);
      if (u->routine[0] != EM_ROUTINE_DYING && u->hp < t.lowestAlive[s]) t.lowestAlive[s] = u->hp;
      t.drawn[s] = (u->flags & EM_OBJ_DRAWN) != 0;
      t.live[s] = UnitIsLive(u);
    }
  }
};

TEST_F(EmRootedRoom, TheRootedCreaturesAndThePestsFollowTheirTables) {
  testing::internal::CaptureStderr();
  MathRandSeed(1);
  StartNewGame();
  EnterRoom(kRoom);
  enemy_test::EffectLog::On();
  Trace trace;
  Vec4 pose{0, 0, -2000, 1};
  const auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      PutPlayer(pose);
      Frame();
      Record(trace);
    }
  };
  frames(30);
  auto* rooted = static_cast<Em30*>(EmFindBySetNo(kRooted));
  auto* looks = static_cast<Em34*>(EmFindBySetNo(kLooks));
  ASSERT_NE(rooted, nullptr);
  ASSERT_NE(looks, nullptr);
  ASSERT_NE(EmFindBySetNo(kAirPest), nullptr);
  ASSERT_NE(EmFindBySetNo(kWallPest), nullptr);
  EXPECT_NEAR(EmFindBySetNo(kWallPest)->position.z, kWallZ, 5.0f) << "the surface pest took the wall";
  EXPECT_EQ(rooted->props[2].Get() != nullptr, true) << "bit 31 hangs the props";

  // 0x30: hit from afar it faces him; he comes within 2000 and it rests; the room's flinch; hits keep
  // it at 1; at 0 a hit kills it and it fades.
  Shoot(rooted);
  frames(30);
  pose = Vec4{5000, 0, -500, 1};  // 1500 from it
  frames(10);
  EmSetRoutine(rooted, EM_ROUTINE_DAMAGE, 0);
  frames(40);
  for (int i = 0; i < 4; ++i) {
    Shoot(rooted, 13);
    frames(3);
  }
  rooted->hp = 0;
  Shoot(rooted);
  frames(150);

  // 0x34 variant 1 below 500: hit, it faces him, and keeps facing at 1200 (beyond its strike).
  pose = Vec4{-5000, 0, 2000, 1};
  frames(5);
  Shoot(looks);
  frames(30);
  pose = Vec4{-5000, 0, -800, 1};
  frames(30);

  // The pests: the air one dies at his touch with status flag 32, the wall one by a hit.
  StatFlagSet(EM2E_STAT_TOUCH_KILLS);
  pose = EmFindBySetNo(kAirPest)->position;
  frames(3);
  pose = Vec4{-3000, 0, -2000, 1};
  frames(3);
  Shoot(EmFindBySetNo(kWallPest));
  frames(10);
  const std::string err = testing::internal::GetCapturedStderr();
  enemy_test::EffectLog::Off();

  // Each hit with him near wakes it for one frame of facing.
  EXPECT_EQ(trace.runs[kRooted], (std::vector<std::string>{"1.0", "1.1", "1.0", "2.0", "1.1", "1.0", "1.1", "1.0", "1.1",
                                                           "1.0", "1.1", "1.0", "1.1", "1.0", "3.0"}));
  EXPECT_EQ(trace.lowestAlive[kRooted], 1) << "hits stop at 1";
  EXPECT_FALSE(trace.drawn[kRooted]) << "faded out";
  EXPECT_TRUE(trace.live[kRooted]) << "and kept";
  EXPECT_EQ(trace.runs[kLooks], (std::vector<std::string>{"1.0", "1.1"}));
  EXPECT_EQ(trace.runs[kAirPest], (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(trace.runs[kWallPest], (std::vector<std::string>{"1", "3"}));
  int air = 0, wall = 0;
  for (const EmEffectCall& c : enemy_test::EffectLog::Calls()) {
    if (c.bank != EM2E_BANK) continue;
    air += c.number == EM2E_EFFECT_AIR;
    wall += c.number == EM2E_EFFECT_SURFACE;
  }
  EXPECT_EQ(air, 1);
  EXPECT_EQ(wall, 1);
  EXPECT_EQ(err.find("enemy"), std::string::npos) << err;
}

}  // namespace

}  // namespace em_game_em_rooted_room_test
