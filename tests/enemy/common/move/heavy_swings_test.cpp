// The heavy swings on the scripted player: the two-sided swing's hits deal 640, 320 and 160 by the
// series' count; the overhead blow that kills starts the finisher only with the language copy byte set,
// and the finisher ends the game at motion frame 124.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy/common/move/attacks_fixtures.h"
#include "prog/enemy/common/move/heavy_swings.h"
#include "prog/game/states/gameover.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"

namespace enemy_common_move_heavy_swings_test {

namespace {

using strike_test::AttackTest;

class HeavySwingsTest : public AttackTest {
 protected:
  void TearDown() override {
    g_SystemWork->game.status1 &= ~STATUS1_GAME_OVER;
    AttackTest::TearDown();
  }
};

TEST_F(HeavySwingsTest, TheSeriesHitsDealLessEachTime) {
  Motions({{0x470, 40, {{5, 0x2}, {15, 0x1}, {25, 0x2}}}});
  enemy_test::RandScript::Set({});
  SetRank(5);
  Victim({0, 0, 400, 1});
  g_SystemWork->game.playerHp = 3000;
  EmCommon* u = In(43, 0, 10);
  std::vector<int> drops;
  for (int f = 0; f < 30; ++f) {
    EmHitClear(&player_->hitRecord);
    const int before = g_SystemWork->game.playerHp;
    Frame(player_);
    if (g_SystemWork->game.playerHp != before) drops.push_back(before - g_SystemWork->game.playerHp);
  }
  ASSERT_EQ(drops.size(), 3u);
  EXPECT_EQ(u->stateWord, 3);
  EXPECT_NEAR(drops[0], 2 * drops[1], 2);
  EXPECT_NEAR(drops[1], 2 * drops[2], 2);
}

TEST_F(HeavySwingsTest, AKillingOverheadBlowStartsTheFinisherOnlyWithTheLanguageByte) {
  for (uint8_t language2 : {1, 0}) {
    Motions({{0x460, 100}, {0x478, 30, {{5, 0x1}}}, {0x480, 140}});
    enemy_test::RandScript::Set({});
    SetRank(5);
    g_OptionWork->language2 = language2;
    g_SystemWork->game.status1 &= ~STATUS1_GAME_OVER;
    g_GameOverArgs = {99, 99};
    Victim({0, 0, 400, 1});
    EmHitClear(&player_->hitRecord);
    g_SystemWork->game.playerHp = 200;
    EmCommon* u = In(45);  // the test package's variant-0 body has the joints the blow is struck from
    for (int f = 0; f < 120 && u->routine[1] == 45; ++f) {
      Frame(player_);
      if (g_SystemWork->game.playerHp <= 0) break;
    }
    if (!language2) {
      EXPECT_LE(g_SystemWork->game.playerHp, 0);
      for (int f = 0; f < 5; ++f) Frame(player_);
      EXPECT_NE(u->routine[1], 46) << "no finisher with language byte 0";
      Idle(u);
      continue;
    }
    ASSERT_EQ(u->routine[1], 46);
    EXPECT_EQ(g_SystemWork->game.playerHp, 1) << "the check leaves 1 so the finisher plays out";
    int frames = 0;
    while (g_SystemWork->game.playerHp > 0 && frames < 200) {
      Frame(player_);
      ++frames;
    }
    EXPECT_NEAR(MotGetTime(&u->motion), 125.0f, 0.5f) << "frame 124 at the start of the frame it ends the game in";
    EXPECT_EQ(g_GameOverArgs.delay, 2u);
    EXPECT_EQ(g_GameOverArgs.kind, 0u);
    Idle(u);
  }
}

}  // namespace

namespace {

// The swing series ends at the next cycle end once the enemy stands within 1000 of the player's route
// point, and sets the cooldown though nothing landed; farther off it goes on for its 10 to 14 cycles.
TEST_F(HeavySwingsTest, TheSeriesEndsAtTheCycleEndWithinAThousandOfTheRoutePoint) {
  Motions({{0x484, 10, {}, 0x998}});
  enemy_test::RandScript::Set({});
  SetRank(5);
  struct Case {
    float playerZ;
    bool ended;
  } cases[] = {{600, true}, {20000, false}};
  for (const Case& c : cases) {
    Victim({0, 0, c.playerZ, 1});
    EmCommon* u = In(44, 0, 10);
    // The routine alone, frame by frame, on a route point the test holds (the room has no routes).
    for (int f = 0; f < 30 && u->routine[1] == 44; ++f) {
      u->pursuitPoint = player_->position;
      u->yawToPursuit[1] = 0.0f;
      EmMoveSwingSeries(u);
    }
    EXPECT_EQ(u->routine[1] != 44, c.ended) << c.playerZ;
    if (c.ended) { EXPECT_EQ(u->attackCooldown, 15) << "set without a hit"; }
    Idle(u);
  }
}

}  // namespace

namespace {

// The charge's run steers toward the player only while he is beyond 7000 and within 30 degrees of its
// heading; once either fails it runs straight on for good, though he is far and ahead again.
TEST_F(HeavySwingsTest, TheChargeStopsSteeringForGoodOnceThePlayerIsNearOrWide) {
  Motions({{0x42c, 200, {}, 0x998}});
  enemy_test::RandScript::Set({});
  SetRank(5);
  const auto at = [](float yaw, float d) { return Vec4{d * std::sin(yaw), 0, d * std::cos(yaw), 1}; };
  struct Case {
    const char* name;
    Vec4 first;  // where he stands for the first 5 frames, then 0.3 off at 20000
    bool steersAfter;
  } cases[] = {{"far and ahead", at(0.3f, 20000), true}, {"near", at(0.3f, 6000), false}, {"wide", at(0.7f, 20000), false}};
  for (const Case& c : cases) {
    Victim(c.first);
    EmCommon* u = In(45);
    u->routine[2] = 2;  // the run
    for (int f = 0; f < 5; ++f) Frame(player_);
    ASSERT_EQ(u->routine[2], 3) << c.name;
    Victim(at(0.3f + u->rotation.y, 20000));
    const float before = u->rotation.y;
    for (int f = 0; f < 3; ++f) Frame(player_);
    EXPECT_EQ(u->rotation.y != before, c.steersAfter) << c.name;
    Idle(u);
  }
}

// The overhead blow whose weapon meets a wall (a line 1440 up from the enemy to 1650 ahead) marks the
// wall, then the stuck weapon leaves the body exposed for 120 frames; without the wall neither happens.
TEST_F(HeavySwingsTest, AnOverheadBlowIntoAWallLeavesTheWeaponStuckFor120Frames) {
  Motions({{0x478, 20, {{3, 0x2}, {6, 0x4}}}, {0x468, 200}});
  SetRank(5);
  for (bool wall : {true, false}) {
    enemy_test::RandScript::Set({});
    HitSystemInit(1, 16, nullptr, 0);
    if (wall) Wall(&HitSysEat, {-2000, 0, 1000, 1}, {2000, 0, 1000, 1}, 0);
    Victim({0, 0, 9000, 1});
    EmCommon* u = In(45);
    u->routine[2] = 4;  // the blow
    enemy_test::EffectLog::Calls().clear();
    int exposed = 0;
    for (int f = 0; f < 200 && u->routine[1] == 45; ++f) {
      Frame(player_);
      if (u->routine[2] == 7 && (u->body.flags & EM_BODY_EXPOSED) && u->exposeFrames == 2) ++exposed;  // set this frame
    }
    int marks = 0;
    for (const auto& [bank, number] : enemy_test::EffectLog::Pairs()) marks += bank == EM_EFFECT_BANK_ENEMY && number == 124;
    EXPECT_EQ(marks, wall ? 1 : 0) << wall;
    EXPECT_EQ(exposed, wall ? 120 : 0) << wall;
    Idle(u);
  }
}

}  // namespace

}  // namespace enemy_common_move_heavy_swings_test
