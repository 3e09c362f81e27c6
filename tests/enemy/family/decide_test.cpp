// The behaviour decisions of the common family: the alert ranges, the single caller, the flee of a
// bundle carrier (the flee timer is the attack delay), the rank rules of the attacks (the hold-back
// of ranks 0 and 1, the tokens, the throw slot, the gory swing) and the crowd and return rules.
#include <gtest/gtest.h>

#include "enemy/family/family_fixtures.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/decide/em_attack.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"

namespace enemy_family_decide_test {

namespace {

using enemy_test::RandScript;
using family_test::FamilyTest;

class DecideTest : public FamilyTest {
 protected:
  // A member at the origin facing +z toward a player at z who faces it.
  EmCommon* Facing(float z, uint8_t variant = 0) {
    StandingPlayer({0, 0, z, 1}, kMathPi);
    EmCommon* u = Member({0, 0, 0, 1}, 0.0f, variant);
    Track(u);
    return u;
  }
  // A held object of the kind in the member's hand.
  void Hold(EmCommon* u, uint8_t kind) {
    u->heldObject.Set(enemy_test::Plain(0x52, {0, 0, -40000, 1}));
    u->heldKind = kind;
  }
  static void Clear(EmCommon* u) { EmSetMove(u, 16); }
};

TEST_F(DecideTest, TheSightRangeIs15000WithoutAGoalAnd6000WithAnOrderOfTheNarrowModes) {
  struct Case {
    float z;
    uint32_t order;
    int alerted;
  } cases[] = {{14900, 0, 1}, {15100, 0, 0}, {5900, 1, 1}, {6100, 1, 0}, {14900, 12, 1}, {6100, 9, 0}};
  for (const Case& c : cases) {
    ClearPool();
    EnemyPoolInit(ENEMY_POOL_DEFAULT);
    EmCommon* u = Facing(c.z);
    u->orderKind = c.order;
    EXPECT_EQ(EmCheckNotice(u, 0), c.alerted) << c.z << " mode " << c.order;
    EXPECT_EQ((u->aiFlags & EM_AI_HUNTING) != 0, c.alerted != 0);
  }
  // Within 3500 anything in sight alerts, whatever the facing.
  EmCommon* u = Facing(3000);
  u->rotation.y = kMathPi;
  Track(u);
  EXPECT_EQ(EmCheckNotice(u, 0), 1);
}

TEST_F(DecideTest, OnlyOneMemberCallsOutAtATime) {
  StandingPlayer({0, 0, 12000, 1}, 0.0f);  // facing away
  EmCommon* a = Member({0, 0, 0, 1}), *b = Member({500, 0, 0, 1});
  Track(a), Track(b);
  EmNoticeReact(a);
  EXPECT_EQ(a->routine[1], EM_MOVE_CALL_OUT);
  EmNoticeReact(b);
  EXPECT_NE(b->routine[1], EM_MOVE_CALL_OUT) << "the idle chooser instead";
  EXPECT_TRUE(b->aiFlags & EM_AI_HUNTING);
}

// The idle chooser sends a bundle carrier near the player running with the flee timer of 120, which
// is the attack delay the per-frame update counts down: the perception turns its move target away
// from the player and the attack choice starts nothing while it runs.
TEST_F(DecideTest, ABundleCarrier2500FromThePlayerFleesFor120Frames) {
  enemy_test::ScriptedPlayer* player = StandingPlayer({0, 0, 2500, 1}, kMathPi);
  EmCommon* u = Member({0, 0, 0, 1});
  Hold(u, 8);
  u->StartHunting();
  Track(u);
  EmChooseAction(u);
  EXPECT_EQ(u->routine[1], EM_MOVE_CLOSE_IN);
  EXPECT_EQ(u->attackDelay, 120);
  for (int frame = 1; frame <= 3; ++frame) {
    Frame(player);
    EXPECT_EQ(u->attackDelay, 120 - frame);
    EXPECT_LT(u->moveTarget.z, u->position.z) << "away from the player (no route network: straight back)";
    EXPECT_EQ(EmCommonDecideAttack(1, u), 0);
  }
}

TEST_F(DecideTest, AtRanks0And1HalfTheMeleeAttacksBecomeAHoldWithACooldownOf30) {
  SetRank(0);
  EmCommon* u = Facing(1000);
  RandScript::Set({3});
  EXPECT_EQ(EmTryGrabPlayer(u), 1);
  EXPECT_EQ(u->routine[1], EM_MOVE_REACH) << "a draw below 5 reaches";
  Clear(u);
  RandScript::Set({7});
  EXPECT_EQ(EmTryGrabPlayer(u), 1);
  EXPECT_EQ(u->routine[1], EM_MOVE_HOLD);
  EXPECT_EQ(u->attackCooldown, 30);
  // Already holding, it reaches; from rank 2 it always does.
  u->attackCooldown = 0;
  RandScript::Set({7});
  EXPECT_EQ(EmTryGrabPlayer(u), 1);
  EXPECT_EQ(u->routine[1], EM_MOVE_REACH);
  SetRank(2);
  Clear(u);
  RandScript::Set({9});
  EmTryGrabPlayer(u);
  EXPECT_EQ(u->routine[1], EM_MOVE_REACH);
  // A blade at rank 1 (on screen below rank 4): the same hold-back (a draw of 5 or more).
  SetRank(1);
  Camera({0, 1000, 4000, 1}, {0, 0, 0, 1});
  EmCommon* v = Facing(1500);
  Hold(v, 1);
  RandScript::Set({5});
  EXPECT_EQ(EmTryHeld1Attack(v), 1);
  EXPECT_EQ(v->routine[1], EM_MOVE_HOLD);
  EXPECT_EQ(v->attackCooldown, 30);
}

TEST_F(DecideTest, TheChargeDrawsTheMeleeDelayOfTheGrabCooldown) {
  enemy_test::ScriptedPlayer* player = StandingPlayer({0, 0, 3000, 1}, kMathPi);
  EmCommon* u = Member({0, 0, 0, 1});
  Track(u);
  u->grabCooldown = 0;
  RandScript::Set({1, 200});  // the random bit, then the delay
  EXPECT_EQ(EmTryGrabPlayer(u), 0);
  EXPECT_EQ(u->grabCooldown, 300 + 200);
  RandScript::Set({0});
  EXPECT_EQ(EmTryGrabPlayer(u), 0) << "no charge while the delay runs";
  Frame(player);
  EXPECT_EQ(u->grabCooldown, 499) << "the per-frame update counts it down";
  u->grabCooldown = 0;
  Track(u);
  Clear(u);
  RandScript::Set({0});
  EXPECT_EQ(EmTryGrabPlayer(u), 1);
  EXPECT_EQ(u->routine[1], EM_MOVE_CHARGE);
}

TEST_F(DecideTest, TheTokensByRankAndStage) {
  struct Case {
    uint8_t rank;
    uint16_t room;
    uint16_t attack, throwing;
  } cases[] = {{0, 0x105, 60, 120}, {3, 0x305, 60, 120}, {4, 0x105, 30, 120}, {9, 0x205, 30, 120},
               {9, 0x305, 0, 0},    {10, 0x105, 0, 0}};
  EmCommon* u = Facing(5000);
  for (const Case& c : cases) {
    SetRank(c.rank);
    g_SystemWork->game.currentRoom = c.room;
    EmSharedClear(u->sharedCounters, 6);
    EmSharedClear(u->sharedCounters, 8);
    EmCommonRankCounters();
    EXPECT_EQ(EmSharedTest(u->sharedCounters, 6), c.attack != 0) << int(c.rank) << " " << c.room;
    EXPECT_EQ(EmSharedTest(u->sharedCounters, 8), c.throwing != 0) << int(c.rank) << " " << c.room;
  }
}

TEST_F(DecideTest, AThrowerWaitsForTheFramesOfItsSetNumber) {
  SetRank(5);
  EmCommon* u = Facing(5000);
  Hold(u, 2);
  u->setNumber = 5;
  for (uint32_t frame = 0; frame < 16; ++frame) {
    g_SystemWork->game.frameCounter = 32 + frame;
    Clear(u);
    EmSharedClear(u->sharedCounters, 6);
    EmSharedClear(u->sharedCounters, 8);
    RandScript::Set({1});
    EXPECT_EQ(EmTryLeapAttack(u), frame == 5 ? 1 : 0) << frame;
    if (frame == 5) {
      EXPECT_EQ(u->routine[1], 36);
    }
  }
  u->ignoreAttackToken = 5;  // the throw-ready countdown lifts the slot
  EmSharedClear(u->sharedCounters, 6);
  EmSharedClear(u->sharedCounters, 8);
  g_SystemWork->game.frameCounter = 40;
  RandScript::Set({1});
  EXPECT_EQ(EmTryLeapAttack(u), 1);
}

TEST_F(DecideTest, TheToolSwingNeverPicksTheGoryFormWithTheSecondLanguageByte0) {
  EmCommon* u = Facing(1200);
  Hold(u, 4);
  for (uint8_t gore : {0, 1}) {
    g_OptionWork->language2 = gore;
    Clear(u);
    EmSharedClear(u->sharedCounters, 6);
    RandScript::Set({0});
    EXPECT_EQ(EmTryHeld4Attack(u), 1);
    EXPECT_EQ(u->routine[1], gore ? 49 : 47);
  }
}

TEST_F(DecideTest, TheCrowdAndTheWayHome) {
  StandingPlayer({0, 0, 9000, 1}, kMathPi);
  std::vector<EmCommon*> m;
  for (int i = 0; i < 5; ++i) m.push_back(Member({1000.0f * i, 0, 0, 1}));
  for (int i = 0; i < 5; ++i) {
    Track(m[i]);
    m[i]->StartHunting();
    m[i]->routeDist[EM_ROUTE_PLAYER] = 5000.0f + 100.0f * i;
  }
  EXPECT_EQ(EmTryCloseIn(m[3]), 0) << "three ahead of it";
  EXPECT_EQ(EmTryCloseIn(m[4]), 1) << "four ahead: it holds back";
  EXPECT_EQ(m[4]->routine[1], EM_MOVE_HOLD);
  m[4]->behaviourKind = 2;  // a stayer holds back only within 4000 from rank 4
  Clear(m[4]);
  EXPECT_EQ(EmTryCloseIn(m[4]), 0);
  // A post keeper far from home goes back; near home it holds.
  EmCommon* k = m[0];
  k->behaviourKind = 1;
  k->territoryRadius = 3000;
  k->routeDist[EM_ROUTE_PLAYER] = 9000, k->routeDist[EM_ROUTE_HOME_PLAYER] = 9000;
  k->anchorPosition = Vec4{0, 0, -5000, 1};
  Clear(k);
  EXPECT_EQ(EmTryGoHome(k), 1);
  EXPECT_TRUE(k->aiFlags & EM_AI_RETURNING);
  EXPECT_FLOAT_EQ(k->returnFrom.z, 0.0f);
  EXPECT_EQ(EmTryGoHome(k), 0) << "already on its way";
  k->aiFlags &= ~EM_AI_RETURNING;
  k->anchorPosition = Vec4{0, 0, -2000, 1};
  Clear(k);
  EXPECT_EQ(EmTryGoHome(k), 1);
  EXPECT_FALSE(k->aiFlags & EM_AI_RETURNING) << "within 2500 of home it only holds";
}

}  // namespace

}  // namespace enemy_family_decide_test
