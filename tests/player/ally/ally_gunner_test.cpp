// Player kind 2's companion: its bursts, the way to the gathering point after 600 frames and the
// countdown after a hold, on its package beside a player.
#include "prog/player/ally/ally_gunner.h"

#include <gtest/gtest.h>

#include <set>

#include "player/companion_fixture.h"

namespace pltest {
namespace player_ally_ally_gunner_test {
namespace {

// Steps a gunner companion frame by frame beside a player and reads back its routine, goal and
// countdown. MakeGunner makes the player first, then builds the gunner on a package held in a
// member, so the package's bytes last as long as the fixture, and Target adds the placeholder
// enemy it fires at or is held by.
class AllyGunnerTest : public CompanionTest {
 protected:
  AllyGunner* MakeGunner() {
    MakePlayer();
    pack_ = CompanionPackage(GunnerDef());
    auto* a = dynamic_cast<AllyGunner*>(BuildOnPackage(AllyGunnerCreate, 2, pack_));
    EXPECT_NE(a, nullptr);
    if (a) {
      const Vec4 at{0, 0, 1000, 1};
      ModelSetPosRotY(a, &at, 0.0f);
    }
    return a;
  }
  EnemyBase* Target(Vec4 at) {
    auto* e = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    e->hp = 100;
    e->position = at;
    e->Update();
    return e;
  }
  std::vector<uint8_t> pack_;
};

TEST_F(AllyGunnerTest, ItFiresInBurstsOfFourToSix) {
  AllyGunner* a = MakeGunner();
  ASSERT_NE(a, nullptr);
  EnemyBase* enemy = Target({0, 0, 6000, 1});
  a->senses.target.Set(enemy);
  std::set<size_t> bursts;
  size_t before = shots_.shots.size();
  bool firing = false;
  for (int frame = 0; frame < 590; ++frame) {  // before the way to the gathering point
    a->senses.target.Set(enemy);
    const size_t pre = shots_.shots.size();
    a->Move();
    // Hit points go back to 100 after each move, so damage cannot end the target in the middle of
    // a burst.
    enemy->hp = 100;
    const bool now = a->routine[0] == GUNNER_ACT_FIRE;
    if (firing && !now) {
      bursts.insert(shots_.shots.size() - before);
      before = shots_.shots.size();
    }
    // The baseline is the count from before this frame's move. With 8 shots before and 9 after the
    // starting frame, counting from 9 would make a burst of four look like three.
    if (!firing && now) before = pre;  // the first shot is fired in the frame the action starts
    firing = now;
  }
  ASSERT_FALSE(bursts.empty()) << "it fired";
  // The set is sorted, so its first element is the shortest burst and its last the longest.
  EXPECT_GE(*bursts.begin(), 4u);
  EXPECT_LE(*bursts.rbegin(), 6u);
  EXPECT_GT(bursts.size(), 1u) << "the burst's length is drawn";
}

TEST_F(AllyGunnerTest, After600FramesItMakesForTheGatheringPoint) {
  AllyGunner* a = MakeGunner();
  ASSERT_NE(a, nullptr);
  for (int frame = 1; frame <= 601; ++frame) {
    a->Move();
    if (frame == 600) {
      EXPECT_NE(a->goal.goalId, GUNNER_GOAL_GATHER);
    }
  }
  EXPECT_EQ(a->goal.goalId, GUNNER_GOAL_GATHER);
}

TEST_F(AllyGunnerTest, AHoldEndedWhileTheHoldersHitTimerRunsLeavesACountdownOf30) {
  AllyGunner* a = MakeGunner();
  ASSERT_NE(a, nullptr);
  EnemyBase* holder = Target({0, 0, 1500, 1});
  for (const uint8_t timer : {0, 20}) {
    a->countdown = 0;
    // Set again for each timer value, because the restore clears the flag.
    a->allyFlags |= ALLY_FLAG_EXTERNAL;
    a->linkedUnit.Set(holder);
    holder->hitRecord.timer = timer;
    a->RestoreAfterExternal();
    EXPECT_EQ(a->countdown, timer ? 30 : 0) << int{timer};
    EXPECT_EQ(a->allyFlags & ALLY_FLAG_EXTERNAL, 0);
  }
}

}  // namespace
}  // namespace player_ally_ally_gunner_test
}  // namespace pltest
