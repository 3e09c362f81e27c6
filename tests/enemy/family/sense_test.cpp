// The perception and pursuit target of the common family: the front approach, its 300-frame limit,
// the partner as prey, one planner a frame, the set-up frame's answers, the flee point and the sight
// bit of the direct chase.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy/family/family_fixtures.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_sense.h"
#include "prog/world/maths/game_math.h"

namespace enemy_family_sense_test {

namespace {

using family_test::FamilyTest;

class SenseTest : public FamilyTest {
 protected:
  static void ExpectNear(const Vec4& a, float x, float y, float z) {
    EXPECT_NEAR(a.x, x, 1.0f);
    EXPECT_NEAR(a.y, y, 1.0f);
    EXPECT_NEAR(a.z, z, 1.0f);
  }
};

TEST_F(SenseTest, NearThePlayerAMemberHeadsForHisFrontUntilItHasStoodBesideHimFor300Frames) {
  StandingPlayer({0, 0, 0, 1}, 0.0f);
  EmCommon* ahead = Member({0, 0, 2000, 1}, kMathPi);
  EmCommon* beside = Member({2000, 0, 0, 1}, -kMathHalfPi);
  Track(ahead);
  ExpectNear(ahead->pursuitPoint, 0, 500, 0);  // within 45 degrees of his facing: the player himself
  Track(beside);
  ExpectNear(beside->pursuitPoint, 2749, 500, 2356);  // 0.785 x 3500 to his right, 0.785 x 3000 ahead
  EXPECT_EQ(beside->sideStepFrames, 1);
  beside->flankSlot = 1;  // 1000 to the side at this nearness
  for (int i = 1; i < 300; ++i) Track(beside);
  EXPECT_EQ(beside->sideStepFrames, 300);
  ExpectNear(beside->pursuitPoint, 2749, 500, 2356);  // the 300th frame still seeks the front
  Track(beside);
  ExpectNear(beside->pursuitPoint, 1000, 500, 0);  // then the flank point
  EXPECT_EQ(beside->sideStepFrames, 300) << "it stays until the distance or the block ends it";
  beside->position = Vec4{4000, 0, 0, 1};
  Track(beside);
  EXPECT_EQ(beside->sideStepFrames, 0);
}

TEST_F(SenseTest, ThePartnerIsPreyWhenNearerByRouteUnlessTwoOthersChaseHerAlready) {
  StandingPlayer({0, 0, 10000, 1}, 0.0f);
  EXPECT_EQ(EmCommonPreferPartner(Member({0, 0, 0, 1})), 0) << "no partner";
  EnemyBase* partner = enemy_test::Plain(3, {0, 0, 1000, 1}, 600);
  g_PartnerUnit = partner;
  EmCommon* a = Member({100, 0, 0, 1}), *b = Member({-100, 0, 0, 1}), *c = Member({0, 0, -100, 1});
  for (EmCommon* u : {a, b, c}) {
    u->routine[1] = 16;  // not a waiting or holding state
    Track(u);
  }
  EXPECT_TRUE(a->aiFlags & EM_AI_PARTNER_TARGET);
  EXPECT_TRUE(b->aiFlags & EM_AI_PARTNER_TARGET) << "one other chaser does not hold it back";
  EXPECT_FALSE(c->aiFlags & EM_AI_PARTNER_TARGET) << "two chasers keep the third on the player";
  EXPECT_FLOAT_EQ(c->moveTarget.z, c->pursuitPoint.z);
  EXPECT_FLOAT_EQ(a->moveTarget.z, 1000.0f) << "the partner's point";
  // Waiting and holding members never turn to her.
  a->routine[1] = 27;
  Track(a);
  EXPECT_FALSE(a->aiFlags & EM_AI_PARTNER_TARGET);
}

TEST_F(SenseTest, WithoutAPartnerHerDistanceIsFarAndTheSetUpFrameAnswersFar) {
  StandingPlayer({0, 0, 5000, 1}, 0.0f);
  EmCommon* u = Member({0, 0, 0, 1});
  Track(u);
  EXPECT_FLOAT_EQ(u->partnerFlatDist2, 1.0e16f);
  EXPECT_FALSE(u->aiFlags & EM_AI_PARTNER_TARGET);
  EXPECT_FLOAT_EQ(u->partnerPursuitPoint.z, u->pursuitPoint.z);
  EmCommon* fresh = NewCommon(0x10);  // main routine 0: its set-up has not run
  fresh->rotation.y = 1.0f;
  Track(fresh);
  EXPECT_FLOAT_EQ(fresh->playerDist2, 1.0e8f);
  EXPECT_EQ(fresh->yawToPursuit[0], 0.0f);
  EXPECT_EQ(fresh->yawToPursuit[1], 0.0f);
}

TEST_F(SenseTest, OnlyThePlannerOfTheFrameRePlans) {
  enemy_test::ScriptedPlayer* player = NewPlayer();
  player->script = [](int frame) {
    enemy_test::ScriptedPlayer::Pose p;
    p.position = Vec4{100.0f * (frame + 1), 0, 30000, 1};
    p.routine[0] = 0;
    return p;
  };
  EmCommon* a = Member({0, 0, 0, 1}), *b = Member({5000, 0, 0, 1});
  std::vector<int> planners;
  for (int i = 0; i < 6; ++i) {
    const float ax = a->pursuitPoint.x, bx = b->pursuitPoint.x;
    Frame(player);
    const int changed = (a->pursuitPoint.x != ax) + (b->pursuitPoint.x != bx);
    EXPECT_EQ(changed, 1) << "frame " << i;
    planners.push_back(a->pursuitPoint.x != ax ? 0 : 1);
  }
  EXPECT_EQ(planners, (std::vector<int>{planners[0], 1 - planners[0], planners[0], 1 - planners[0], planners[0],
                                        1 - planners[0]}))
      << "they take turns";
}

TEST_F(SenseTest, TheFleeTimerTurnsTheMemberAwayUntilThePlayerIsBeyond6000) {
  StandingPlayer({0, 0, 2000, 1}, 0.0f);
  EmCommon* u = Member({0, 0, 0, 1});
  u->attackDelay = 120;  // the flee timer
  Track(u);
  ExpectNear(u->moveTarget, 0, 0, -2000);  // no route network: straight away from the player
  EXPECT_EQ(u->attackDelay, 120);
  g_PlayerUnit->position = Vec4{0, 0, 7000, 1};
  Track(u);
  EXPECT_EQ(u->attackDelay, 0);
}

TEST_F(SenseTest, TheDirectChaseSeesOnlyWhatItSeesThisFrame) {
  StandingPlayer({0, 0, 3000, 1}, 0.0f);
  EmCommon* u = Member({0, 0, 0, 1});
  u->aiFlags |= EM_AI_WAIT_CUE;
  Track(u);
  EXPECT_TRUE(u->aiFlags & EM_AI_SEES_PLAYER);
  ExpectNear(u->moveTarget, 0, 0, 3000);
  Wall(&HitSysEat, {-5000, 0, 1500, 1}, {5000, 0, 1500, 1}, 0);
  Track(u);
  EXPECT_FALSE(u->aiFlags & EM_AI_SEES_PLAYER) << "a wall between clears the sight bit again";
}

TEST_F(SenseTest, CrowdQueries) {
  StandingPlayer({0, 0, 5000, 1}, kMathPi);
  EmCommon* u = Member({0, 0, 0, 1});
  EmCommon* other = Member({100, 0, 2000, 1});
  EXPECT_EQ(EmAllyInLineOfFire(u), 1) << "in the corridor toward the player";
  other->position.x = 300;
  EXPECT_EQ(EmAllyInLineOfFire(u), 0) << "beyond 250 sideways";
  EXPECT_EQ(EmAllyNear(u), 1);
  EXPECT_EQ(EmCommonNoClimberNear(u), 1);
  other->routine[1] = 61;
  EXPECT_EQ(EmCommonNoClimberNear(u), 0);
  other->routine[1] = 13;
  EXPECT_EQ(EmCommonNoOtherInState13(u), 0);
  other->hp = 0;
  EXPECT_EQ(EmCommonNoOtherInState13(u), 1) << "members have hit points";
}

}  // namespace

}  // namespace enemy_family_sense_test
