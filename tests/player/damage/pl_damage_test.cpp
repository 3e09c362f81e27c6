// Damage, death and events: the reaction kinds, the stagger budget of alert frames, the turns to a
// hit's direction, a fatal light hit, the no-hit period after a reaction, and the event entries.
#include "prog/player/damage/pl_damage.h"

#include <gtest/gtest.h>

#include "player/player_fixture.h"

namespace pltest {
namespace player_damage_pl_damage_test {
namespace {

using DamageTest = PlayerTest;

TEST_F(DamageTest, TheKindsMapToSubStatesAndArguments) {
  struct Case {
    uint8_t kind;
    bool directed, front;
    uint8_t sub, argument;
  } const cases[] = {{0, false, false, 0, 0}, {1, false, false, 0, 1},   {3, false, false, 0, 3},
                     {5, false, false, 0, 5}, {0, true, true, 0, 1},     {1, true, false, 0, 0},
                     {2, true, true, 0, 3},   {5, true, false, 0, 4},    {6, false, false, 0, 6},
                     {6, true, true, 0, 6},   {7, false, false, 1, 0},   {8, true, true, 1, 0},
                     {9, false, false, 2, 0}, {10, false, false, 0, 10}, {42, true, true, 0, 42}};
  for (const Case& c : cases) {
    const PlReaction r = PlReactionFor(c.kind, c.directed, c.front);
    EXPECT_EQ(r.subState, c.sub) << int{c.kind};
    EXPECT_EQ(r.argument, c.argument) << int{c.kind} << " " << c.directed << c.front;
  }
}

TEST_F(DamageTest, TenAlertFramesStaggerOnTheEleventhAndACleanFrameResets) {
  PlayerBase* p = MakePlayer();
  const auto alert = [p] {
    AlertEventPoolInit(20);
    AlertEventAdd(&g_AlertEventPool, 1, 1000, p->position, 2000.0f, 3000.0f);
  };
  alert();
  Frames(5);
  EXPECT_EQ(p->stagger, 125);
  AlertEventPoolInit(20);  // one frame without a hit
  Frame();
  EXPECT_EQ(p->routine[0], PL_MAIN_NORMAL);
  alert();
  Frames(1);
  EXPECT_EQ(p->stagger, 25);  // counted afresh
  Frames(9);
  EXPECT_EQ(p->routine[0], PL_MAIN_NORMAL);
  EXPECT_EQ(p->stagger, 250);
  Frame();
  EXPECT_EQ(Routine().substr(0, 4), "(1,0");
  EXPECT_EQ(p->stagger, 0);
  EXPECT_EQ(g_SystemWork->game.playerHp, 1200 - 16 * 3);  // 3 a hit
}

TEST_F(DamageTest, AHitTurnsByItsDirection) {
  const float yaw = 0.5f;
  struct Case {
    float direction;  // relative to the yaw, or 123
    uint8_t argument;
    float turned;  // the yaw after the hit, relative
  } const cases[] = {{kPlNoDirection, 1, 0.0f},
                     {kMathPi, 0, 0.0f},                     // straight behind: the back member, no turn
                     {1.7453293f, 0, 1.7453293f - kMathPi},  // 100 degrees aside: 80 the other way
                     {0.3f, 1, 0.3f}};                       // in front: faces it
  for (const Case& c : cases) {
    PlayerBase* p = MakePlayer(0, 0, {0, 0, 0, 1}, yaw);
    const float direction = c.direction == kPlNoDirection ? kPlNoDirection : MathWrapAngle(yaw + c.direction);
    PlDamage(p, 1, 0, 0, 255, direction);
    EXPECT_EQ(p->routine[0], PL_MAIN_DAMAGE);
    EXPECT_EQ(p->routine[3], c.argument) << c.direction;
    Frame();
    EXPECT_NEAR(MathWrapAngle(p->rotation.y - yaw), c.turned, 1e-4f) << c.direction;
    EXPECT_EQ(p->stateWork[9], c.direction == kPlNoDirection ? 0 : 1);
  }
}

TEST_F(DamageTest, AFatalLightHitEndsInTheDyingPoseWithoutTheFall) {
  PlayerBase* p = MakePlayer();
  g_SystemWork->game.playerHp = 0;
  PlDamage(p, 0, 0, 0, 255, kPlNoDirection);
  Frame();
  EXPECT_EQ(p->routine[3], PL_HIT_FATAL);
  EXPECT_EQ(Playing(), 75);
  std::set<std::string> seen;
  for (int i = 0; i < 200 && p->routine[0] != PL_MAIN_DIE; ++i) Frame();
  EXPECT_EQ(Routine(), "(2,2,0,0)");
  Frames(5);
  EXPECT_EQ(Routine(), "(2,2,0,0)");  // held; the fall (sub-states 0 and 1) never ran
}

// A reaction gives control back and then keeps hits off for 5 frames.
TEST_F(DamageTest, AReactionEndsWithAFiveFrameNoHitPeriod) {
  PlayerBase* p = MakePlayer();
  PlDamage(p, 9, 10, 0, 255, kPlNoDirection);
  ASSERT_EQ(Routine(), "(1,2,0,0)");
  ASSERT_TRUE(RunTo(PL_MAIN_NORMAL, PL_NORMAL_IDLE, 200));
  EXPECT_EQ(p->hitRecord.state, 0);
  EXPECT_EQ(p->hitRecord.timer, 5);
  Frame();
  EXPECT_EQ(p->hitRecord.timer, 4);
}

TEST_F(DamageTest, AHitBelowTheBudgetLeavesTheActionGoing) {
  PlayerBase* p = MakePlayer();
  Frames(3, PL_PAD_FORWARD);
  PlDamage(p, 1, 5, 0, 100, kPlNoDirection);
  EXPECT_EQ(p->routine[1], PL_NORMAL_WALK);
  EXPECT_EQ(p->staggerMark, 1);
  EXPECT_EQ(p->stagger, 100);
  // The damage keeps 1 hit point: PlDamage never kills.
  PlDamage(p, 1, 5000, 0, 0, kPlNoDirection);
  EXPECT_EQ(g_SystemWork->game.playerHp, 1);
}

TEST_F(DamageTest, EventEntriesSetAndClearTheEventFlagAndEndingTwiceIsHarmless) {
  PlayerBase* p = MakePlayer();
  PlEventBegin(p);
  EXPECT_EQ(Routine(), "(5,0,0,0)");
  EXPECT_TRUE(p->playerFlags & PL_FLAG_EVENT);
  EXPECT_TRUE(PlGetStatus() & PL_STATUS_EVENT);
  PlEventEnd(p, 7);
  EXPECT_EQ(Routine(), "(0,0,0,1)");
  EXPECT_EQ(p->idleBlendFrames, 7);
  p->routine[1] = PL_NORMAL_WALK;
  PlEventEnd(p, 3);
  EXPECT_EQ(Routine(), "(0,1,0,1)");
  EXPECT_EQ(p->idleBlendFrames, 7);

  // The cut-scene's entries: mode 0 takes the collision off, its end in mode 1 returns through the
  // hold at its motion's end.
  p->EventBegin(0);
  EXPECT_EQ(Routine(), "(5,0,0,0)");
  EXPECT_FALSE(p->body.flags & HIT_BODY_ON);
  EXPECT_TRUE(p->flags & 0x4000000u);
  p->EventEnd(1);
  EXPECT_FALSE(p->playerFlags & PL_FLAG_EVENT);
  EXPECT_TRUE(p->stateFlags & PL_STATE_EVENT_RETURN);
  EXPECT_EQ(p->body.flags & HIT_BODY_ON, HIT_BODY_ON);
  EXPECT_EQ(p->hitRecord.timer, 10);
  ASSERT_TRUE(RunTo(PL_MAIN_NORMAL, PL_NORMAL_IDLE, 200));
  EXPECT_FALSE(p->stateFlags & PL_STATE_EVENT_RETURN);
}

TEST_F(DamageTest, DamageAndEventSubStatesPastTheirTablesReturnToIdle) {
  PlayerBase* p = MakePlayer();
  for (int main : {int{PL_MAIN_DAMAGE}, int{PL_MAIN_EVENT}}) {
    p->routine[0] = static_cast<uint8_t>(main), p->routine[1] = 3, p->routine[2] = 0;
    Frame();
    EXPECT_EQ(p->routine[0], PL_MAIN_NORMAL) << int{main};
  }
}

TEST_F(DamageTest, TheEventWalkReachesItsPoint) {
  PlayerBase* p = MakePlayer();
  const Vec4 target{0.0f, 0.0f, 600.0f, 1.0f};
  PlEventMoveTo(&target, 0.1f);
  EXPECT_EQ(Routine(), "(5,1,0,0)");
  for (int i = 0; i < 200 && p->routine[2] != 3; ++i) Frame();
  EXPECT_EQ(p->routine[2], 3);
  EXPECT_EQ(p->stateWork[0], 1);
  EXPECT_LT(MathDistSqXZ(&p->position, &target), 10000.0f);
}

}  // namespace
}  // namespace player_damage_pl_damage_test
}  // namespace pltest
