// The common family's named script operations over their slots: Engage and Hold turn the hunt on and
// off, IsEngaged reads it, IsLinked, IsAttached and IsInAction106 read the shield, the held object and
// the scripted move's end, SetEventMotions hands two motions over, and a dead handle or a unit outside
// the family answers 0 (ChainCall its value).
#include <gtest/gtest.h>

#include "enemy/enemy_fixtures.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/script.h"
#include "prog/world/motion/motion_data.h"

namespace enemy_actor_actor_family_test {

namespace {

using enemy_test::EnemyTest;

using ActorFamily = EnemyTest;

TEST_F(ActorFamily, EngageAndHoldTurnTheHuntOnAndOffAndIsEngagedReadsIt) {
  EmCommon* u = SetUpCommon(0x10);
  ASSERT_NE(u, nullptr);
  ActorHandle h;
  ASSERT_TRUE(ActorBindUnit(&h, u, 0));
  EXPECT_EQ(ActorIsEngaged(&h), 0);
  EXPECT_EQ(ActorEngage(&h), 0);
  EXPECT_EQ(ActorIsEngaged(&h), 1);
  EXPECT_NE(u->aiFlags & EM_AI_HUNTING, 0u);
  EXPECT_EQ(ActorTestOp(&h), 1);  // the same query through the dispatching operation
  ActorHold(&h);
  EXPECT_EQ(ActorIsEngaged(&h), 0);
}

TEST_F(ActorFamily, TheQueriesReadTheShieldTheHeldObjectAndTheScriptedMovesEnd) {
  EmCommon* u = SetUpCommon(0x10);
  EmCommon* other = SetUpCommon(0x11);
  ASSERT_TRUE(u && other);
  ActorHandle h;
  ASSERT_TRUE(ActorBindUnit(&h, u, 0));
  EXPECT_EQ(ActorIsLinked(&h), 0);
  EXPECT_EQ(ActorIsAttached(&h), 0);
  EXPECT_EQ(ActorIsInAction106(&h), 0);
  u->em60Object.Set(other);
  u->heldObject.Set(other);
  u->routine[0] = 1, u->routine[1] = 106, u->routine[2] = 1;
  EXPECT_EQ(ActorIsLinked(&h), 1);
  EXPECT_EQ(ActorIsAttached(&h), 1);
  EXPECT_EQ(ActorIsInAction106(&h), 1);
  u->routine[2] = 0;
  EXPECT_EQ(ActorIsInAction106(&h), 0);
  u->em60Object.Clear(), u->heldObject.Clear();
}

TEST_F(ActorFamily, StayingIsBit14OfTheBehaviourWordTheCarryingOfThePartner) {
  EmCommon* u = SetUpCommon(0x10);
  ASSERT_NE(u, nullptr);
  ActorHandle h;
  ASSERT_TRUE(ActorBindUnit(&h, u, 0));
  EXPECT_EQ(ActorIsStaying(&h), 0);
  EXPECT_EQ(EmCommonTestBit14(u), 0);
  u->aiFlags |= EM_AI_PARTNER_HELD;
  EXPECT_EQ(ActorIsStaying(&h), 1);
  EXPECT_EQ(EmCommonTestBit14(u), 1);
  EXPECT_EQ(EmCommonTestBit14(nullptr), 0);
}

TEST_F(ActorFamily, EventMotionsAreTheFirstAndThirdSpecialMotions) {
  EmCommon* u = SetUpCommon(0x10);
  ActorHandle h;
  ASSERT_TRUE(ActorBindUnit(&h, u, 0));
  MotionData a{}, b{};
  ActorSetEventMotions(&h, &a, &b);
  EXPECT_EQ(u->specialMotion[0], &a);
  EXPECT_EQ(u->specialMotion[1], nullptr);
  EXPECT_EQ(u->specialMotion[2], &b);
  EXPECT_EQ(u->specialMotion[3], nullptr);
}

TEST_F(ActorFamily, ADeadHandleOrAnotherKindAnswersZeroAndChainCallItsValue) {
  ActorHandle none;
  EXPECT_EQ(ActorChainCall(7, &none), 7);
  EXPECT_EQ(ActorEngage(&none), 0);
  EXPECT_EQ(ActorIsWaiting(&none), 0);
  EmCommon* u = SetUpCommon(0x10);
  ActorHandle h;
  ASSERT_TRUE(ActorBindUnit(&h, u, 0));
  EXPECT_EQ(ActorChainCall(7, &h), 0);
  u->id = ACTOR_ID_NOT_COMMON;  // the family's id 0x18 is not a member for the scripts
  ActorEngage(&h);
  EXPECT_EQ(u->aiFlags & EM_AI_HUNTING, 0u);
  EXPECT_EQ(ActorIsEngaged(&h), 0);
  EXPECT_EQ(ActorChainCall(7, &h), 0);
}

}  // namespace

}  // namespace enemy_actor_actor_family_test
