// The heavy swings on the scripted player: the two-sided swing's hits deal 640, 320 and 160 by the
// series' count; the overhead blow that kills starts the finisher only with the language copy byte set,
// and the finisher ends the game at motion frame 124.
#include <gtest/gtest.h>

#include "enemy/common/move/attacks_fixtures.h"
#include "prog/enemy/common/move/heavy_swings.h"
#include "prog/runtime/states/gameover.h"
#include "prog/world/maths/game_math.h"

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
    if (c.ended) EXPECT_EQ(u->attackCooldown, 15) << "set without a hit";
    Idle(u);
  }
}

}  // namespace
