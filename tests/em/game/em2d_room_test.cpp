// Type 0x2D in the real game loop, headless: a new game's first room, built here (a floor, walls round
// it, a ceiling, a pool of water, an "EMI" block with a kind-2 spot and a type-12 and a type-16 point),
// places four of them from its ".esl" list: one alerted (start mode 3), one waiting (0), one hanging
// from the ceiling (2) and one clinging (5). The player is a scripted pool unit made through the
// player-kind creator that stands where the script puts him and runs the routines the grabs hand him.
// A per-frame trace of the four (routine bytes and hit points, with the player's) shows the alerted one
// approach and swipe, grab him and be mashed off at 31 presses, be countered, react to the hits posted
// as the weapons post them and die; the waiting one notices him, and its grab kills him at 1 hit
// point, which starts the game over; the other two keep their places; no error line is printed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "em/em_packs.h"
#include "em/game/em_room_files.h"
#include "enemy/enemy_fixtures.h"
#include "enemy/family/family_fixtures.h"
#include "null_game.h"
#include "player/player_blocks.h"
#include "prog/em/em2d.h"
#include "prog/em/em2d_grab.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/stage/stage.h"
#include "prog/world/prompt/action_prompt.h"
#include "scenario/scenario_fixtures.h"
#include "weapon/weapon_fixture.h"

namespace em_game_em2d_room_test {

namespace {

using enemy_test::Bytes;

enum : uint8_t { kFighter = 0, kWaiter = 1, kHanger = 2, kClinger = 3 };
constexpr float kCeiling = 4000.0f;

// Entry n of the list: start mode, hit points and place (y too) in room 0x120, territory 30000.
void Entry(Bytes& list, uint8_t n, uint8_t mode, uint16_t hp, float x, float y, float z) {
  uint8_t* e = list.data() + EM_SET_ENTRY_SIZE * n;
  e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
  e[EM_SET_ENTRY_ID] = EM2D_ID;
  e[EM_SET_ENTRY_START_KIND] = mode;
  e[EM_SET_ENTRY_HP] = static_cast<uint8_t>(hp), e[EM_SET_ENTRY_HP + 1] = static_cast<uint8_t>(hp >> 8);
  const float p[3] = {x, y, z};
  for (int k = 0; k < 3; ++k) {
    const auto v = static_cast<int16_t>(p[k] / EM_SET_POSITION_SCALE);
    e[EM_SET_ENTRY_POSITION + 2 * k] = static_cast<uint8_t>(v), e[EM_SET_ENTRY_POSITION + 2 * k + 1] = static_cast<uint8_t>(v >> 8);
  }
  e[EM_SET_ENTRY_ROOM] = 0x20, e[EM_SET_ENTRY_ROOM + 1] = 0x01;
  e[EM_SET_ENTRY_TERRITORY] = 30;
}

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  Entry(list, kFighter, EM2D_START_ALERTED, 600, 4000, 0, -4300);
  Entry(list, kWaiter, EM2D_START_WAIT, 600, -5000, 0, 4000);
  Entry(list, kHanger, EM2D_START_HANG, 600, -5000, 3000, -5000);
  Entry(list, kClinger, EM2D_START_CLING, 600, 6000, 0, 6000);
  return list;
}

// The room's collision: the floor at 0, walls round it 5000 high, and a ceiling at 4000 over its west
// half, of the attribute the airborne body's test passes.
Bytes RoomMesh() {
  worldtest::MeshShape s;
  worldtest::MeshLeaf leaf{-8000, -8000, 16000, 16000, {}};
  const auto quad = [&](const Vec4 (&v)[4], int group, uint32_t attributes) {
    const auto at = static_cast<uint16_t>(s.vertices.size());
    s.vertices.insert(s.vertices.end(), std::begin(v), std::end(v));
    for (uint16_t k : {uint16_t{1}, uint16_t{2}}) {
      leaf.groups[group].push_back(static_cast<uint16_t>(s.triangles.size()));
      s.triangles.push_back({{at, static_cast<uint16_t>(at + k), static_cast<uint16_t>(at + k + 1)}, attributes});
    }
  };
  quad({{-8000, 0, -8000, 1}, {-8000, 0, 8000, 1}, {8000, 0, 8000, 1}, {8000, 0, -8000, 1}}, 0, 0);
  quad({{-8000, kCeiling, -8000, 1}, {0, kCeiling, -8000, 1}, {0, kCeiling, 8000, 1}, {-8000, kCeiling, 8000, 1}}, 1, 0x800);
  const float h = 5000.0f;
  // The walls face into the room.
  quad({{-8000, 0, -8000, 1}, {8000, 0, -8000, 1}, {8000, h, -8000, 1}, {-8000, h, -8000, 1}}, 2, 0);
  quad({{8000, 0, 8000, 1}, {-8000, 0, 8000, 1}, {-8000, h, 8000, 1}, {8000, h, 8000, 1}}, 2, 0);
  quad({{-8000, 0, 8000, 1}, {-8000, 0, -8000, 1}, {-8000, h, -8000, 1}, {-8000, h, 8000, 1}}, 2, 0);
  quad({{8000, 0, -8000, 1}, {8000, 0, 8000, 1}, {8000, h, 8000, 1}, {8000, h, -8000, 1}}, 2, 0);
  s.leaves = {leaf};
  return worldtest::HitMesh(s);
}

Bytes RoomFile() {
  const Bytes mesh = RoomMesh();
  const Bytes emi = family_test::EmiBlock({{{0, 0, 0, 1}, 0, 2, 0, 0, 0},
                                           {{7500, 0, 7500, 1}, 0, EM2D_POINT_NO_GO, 0, 0, 0},
                                           {{-7500, 0, 7500, 1}, 0, EM2D_POINT_DROP_EDGE, 0, 0, 0}});
  return scenario_test::TagFile({{"SAT", mesh}, {"EAT", mesh}, {"EMI", emi}});
}

// The package: the swipe's arm active at frames 8 to 10, a bite in the mash hold at frame 3, the kill
// path's release at frame 5; the finishing strike never reaches.
Bytes Package() {
  return em_test::Em2dPack(20, {{34, {{8, 0x1}, {9, 0x1}, {10, 0x1}}}, {59, {{3, 0x1}}}, {61, {{5, 0x4}}}}).Build();
}

using em_room::InOrder;
using em_room::Joined;
using em_room::Phases;
using em_room::PosedPlayer;

// The services the test stands in for: the presses the grab reads, the player's routines given back,
// and the water of the pool (over x > 3000, 200 deep).
struct Services : enemy_test::RecordingServices {
  int32_t PlMashGet() override { return presses; }
  void PlClearExtRoutine() override {
    if (auto* p = static_cast<EnemyBase*>(g_PlayerUnit)) p->routine[0] = 1, p->ownRoutine = nullptr;
  }
  bool EffWaterHeight(const Vec4* at, float* height) override {
    if (at->x <= 3000.0f) return false;
    *height = 200.0f;
    return true;
  }
  int32_t presses = 0;
};

class Em2dRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    em_room::PutGameFiles(*tree_, PlacementList(), RoomFile(), {"st1/r120"}, {"em2d"});
    tree_->File("em/em2d.dat", scenario_test::Text(Package()));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    EmPortsBindAll(nullptr);
    if (player_) player_->script = nullptr;
    NullGame::TearDown();
  }

  static Em2d* Unit(int set) { return dynamic_cast<Em2d*>(EmFindBySetNo(set)); }
  // A trace line of one creature: its routine bytes, hit points and motion event bits, the player's
  // routine bytes and hit points.
  static std::string Line(int set) {
    auto* u = dynamic_cast<Em2d*>(EmFindBySetNo(set));
    const EnemyBase* p = static_cast<const EnemyBase*>(g_PlayerUnit);
    char text[96];
    if (!u || !p) return "-";
    std::snprintf(text, sizeof text, "%d.%d.%d hp%d ev%02x pl %d.%d hp%d", u->routine[0], u->routine[1], u->routine[2],
                  u->hp, EmTypeEvents(u), p->routine[0], p->routine[1], g_SystemWork->game.playerHp);
    return text;
  }
  // The frames, with each creature's trace.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      Frame();
      for (int s = 0; s < 4; ++s) trace_[s].push_back(Line(s));
    }
  }
  // The player's place replaced by the scripted one, facing the yaw.
  void ScriptedPlayerAt(const Vec4& at, float yaw) {
    EnemyBase* own = static_cast<EnemyBase*>(g_PlayerUnit);
    player_ = em_room::NewPosed(at, yaw);
    ASSERT_NE(player_, nullptr);
    if (own) g_EnemyPool.ReleaseNow(own);
    g_PlayerUnit = player_;
    enemy_test::Capsule(player_, 0, 400, 1800);
  }
  // A shot at the creature as the weapons post it: from 1000 above the player at one of its arm's
  // capsules, with the shot's squared distance.
  static void Shoot(Em2d* u, uint8_t kind) {
    const Vec4 from = EmRaised(g_PlayerUnit->position, 1000.0f);
    u->shapes[4].lastDistance[0] = EmDist2(from, u->position);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &from, 0, &u->shapes[4]);
  }
  // The creature put at the player's reach, facing him, in the move state.
  void Close(Em2d* u, uint8_t state, float reach) {
    const float yaw = player_->yaw;
    u->position = u->prevPosition = Vec4{player_->at.x + reach * std::sin(yaw), 0, player_->at.z + reach * std::cos(yaw), 1};
    u->rotation.y = yaw + kMathPi;
    u->CalcMatrix();
    Em2dState(u, state);
  }

  PosedPlayer* player_ = nullptr;
  std::vector<std::string> trace_[4];
};

TEST_F(Em2dRoom, TheLurkersHuntGrabAreCounteredDieAndKill) {
  testing::internal::CaptureStderr();
  MathRandSeed(1);
  StartNewGame();
  Services services;
  EmPortsBindAll(&services);
  ScriptedPlayerAt({4000, 0, -2500, 1}, kMathPi);  // facing the alerted one
  g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax = 3000;
  for (int s = 0; s < 4; ++s) ASSERT_NE(Unit(s), nullptr) << s;
  EXPECT_EQ(Unit(kFighter)->routine[1], EM2D_APPROACH);
  EXPECT_NEAR(Unit(kHanger)->position.y, kCeiling, 1.0f) << "under the ceiling";

  // The alerted one, 1800 from him, swipes.
  Em2d* fighter = Unit(kFighter);
  Frames(100);
  // It grabs him; 31 presses free him.
  services.presses = 31;
  Close(fighter, EM2D_GRAB_MASH, 900);
  bool handed = false;
  for (int i = 0; i < 120; ++i) {
    Frames(1);
    handed = handed || player_->routine[0] == 4;
  }
  EXPECT_TRUE(handed) << "the grab runs its routine on him";
  EXPECT_EQ(player_->routine[0], 1) << "his own routines back";
  // He answers its finishing strike's wind-up with the counter prompt.
  Close(fighter, EM2D_FINISHER, 1000);
  bool countered = false;
  for (int i = 0; i < 6 && !countered; ++i) {
    Frames(1);
    const ActionPromptEntry* chosen = ActionPromptChosen();
    if (chosen && chosen->callback == Em2dCounterTaken) chosen->callback(chosen->target, chosen->user), countered = true;
  }
  EXPECT_TRUE(countered) << "the prompt was shown";
  Frames(100);
  // Shot until it dies.
  for (int shot = 0; shot < 40 && fighter->hp > 0; ++shot) {
    Shoot(fighter, 2);
    Frames(15);
  }
  Frames(60);

  // The waiting one sees him come in front of it; its grab finds him at 1 hit point.
  player_->at = Vec4{-5000, 0, 7000, 1}, player_->yaw = kMathPi;
  Frames(40);
  Em2d* waiter = Unit(kWaiter);
  services.presses = 0;
  g_SystemWork->game.playerHp = 1;
  Close(waiter, EM2D_GRAB_MASH, 900);
  for (int i = 0; i < 100 && !(g_SystemWork->game.status1 & STATUS1_GAME_OVER); ++i) Frames(1);
  EXPECT_EQ(g_SystemWork->game.playerHp, 0);
  EXPECT_TRUE(g_SystemWork->game.status1 & STATUS1_GAME_OVER) << "the game over starts";
  EmPortsBindAll(nullptr);
  const std::string err = testing::internal::GetCapturedStderr();

  const std::vector<std::string> fight = Phases(trace_[kFighter]);
  EXPECT_TRUE(InOrder(fight, {"1.2", "1.6", "1.11", "1.1", "1.8", "1.13", "1.14", "2.", "3."})) << Joined(fight);
  const std::vector<std::string> waited = Phases(trace_[kWaiter]);
  EXPECT_TRUE(InOrder(waited, {"1.1", "1.11"})) << Joined(waited);
  EXPECT_EQ(Phases(trace_[kHanger]), std::vector<std::string>{"1.39"}) << "it keeps hanging";
  EXPECT_EQ(Phases(trace_[kClinger]), std::vector<std::string>{"1.41"}) << "it keeps clinging";
  bool escaped = false;
  for (const std::string& l : trace_[kFighter]) escaped = escaped || l.rfind("1.11.2 ", 0) == 0;
  EXPECT_TRUE(escaped) << "the escape path";
  EXPECT_EQ(err.find("enemy"), std::string::npos) << err;
  EXPECT_EQ(err.find("em2d"), std::string::npos) << err;
}

}  // namespace

}  // namespace em_game_em2d_room_test
