// Pursuit and recovery: the turn-around rule, the run's stop distance, variant 22's hand-over, the
// room's attack bar, the headless rule, the lying times, the waiting latches, the post's lookout, the
// step-in's cover marker, the crouch's rise and the sidestep's probes.
#include "enemy/common/move/move_fixtures.h"

#include "prog/enemy/common/move/em_move_recover.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/path/emi_block.h"

namespace enemy_common_move_pursuit_test {

namespace {

using move_test::MoveTest;
using enemy_test::RandScript;

class PursuitTest : public MoveTest {
 protected:
  // A hunting enemy at the origin facing +z, put into the sub-state.
  EmCommon* Hunter(uint8_t subState, uint8_t variant = 0) {
    EmCommon* u = Placed(0, 0, {0, 0, 0, 1}, variant);
    u->StartHunting();
    u->grabCooldown = 1000;  // no seizing: the rule under test decides
    EmSetMove(u, subState);
    return u;
  }
};

// Sub-state 16 turns round (21) only for a target behind it beyond 0.875 pi and 6000, and never while
// turnCooldown runs.
TEST_F(PursuitTest, TheWalkTurnsRoundOnlyForATargetFarBehind) {
  struct Case {
    float z;
    int8_t cooldown;
    bool turns;
  } cases[] = {{-8000, 0, true}, {-5000, 0, false}, {-8000, 30, false}, {8000, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.z << " " << int(c.cooldown));
    PlayerAt({0, 0, c.z, 1});
    EmCommon* u = Hunter(16);
    u->turnCooldown = c.cooldown;
    u->huntedOnce = 1;
    Frames(1);
    EXPECT_EQ(u->routine[1] == 21, c.turns) << Bytes4(u);
    u->Vanish();
  }
}

// The run stops short of the player at 5000 below rank 4 and 2500 from rank 4; variants 10 and 13 run
// on whatever the distance.
TEST_F(PursuitTest, TheRunStopsByRankAndVariant) {
  struct Case {
    uint8_t rank, variant;
    float d;
    bool walks;
  } cases[] = {{3, 0, 4000, true}, {3, 0, 6000, false}, {4, 0, 4000, false}, {4, 0, 2000, true}, {3, 10, 2000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.rank) << " " << int(c.variant) << " " << c.d);
    SetRank(c.rank);
    PlayerAt({0, 0, c.d, 1});
    EmCommon* u = Hunter(17, c.variant);
    u->attackCooldown = 0;
    Frames(2);
    EXPECT_EQ(u->routine[1] == 16, c.walks) << Bytes4(u);
    u->Vanish();
  }
}

// Variant 22 leaves the walk for its chain state (109) in the very frame it enters it.
TEST_F(PursuitTest, VariantTwentyTwoLeavesTheWalkAtOnce) {
  PlayerAt({0, 0, 9000, 1});
  EmCommon* u = Placed(0);
  u->variant = 22;
  EmSetMove(u, 16);
  EmMoveWalkTrack(u);
  EXPECT_EQ(Bytes4(u), "1 109 0 0");
}

// With the room barring attacks the choice starts nothing, but the back-off still runs.
TEST_F(PursuitTest, TheRoomsAttackBarKeepsTheBackOff) {
  PlayerAt({0, 0, 1000, 1});
  EmCommon* u = Hunter(16);
  Frames(1);
  g_SystemWork->game.status2 |= 0x200000u;
  u->attackCooldown = 0;
  EmSetMove(u, 16);
  EXPECT_EQ(EmTryAttacks(u), 0);
  EXPECT_EQ(u->routine[1], 16);
  u->attackCooldown = 20;
  EXPECT_EQ(EmTryAttacks(u), 1);
  EXPECT_EQ(u->routine[1] == 18 || u->routine[1] == 27, true) << Bytes4(u);
}

// A headless enemy left with 1 hit point drops to 0 once its grace has run out, and dies at once in the
// hold; the walk waits for the end of its cycle.
TEST_F(PursuitTest, TheHeadlessRuleEndsAHeadlessEnemy) {
  PlayerAt({0, 0, 9000, 1});
  EmCommon* u = Hunter(27);
  Frames(1);
  u->aiFlags |= EM_AI_HEAD_DESTROYED;
  u->hp = 1;
  u->headlessGraceTimer = 5;
  EmSetMove(u, 27);
  EmMoveHold(u);
  EXPECT_EQ(u->hp, 1);
  u->headlessGraceTimer = 0;
  EmMoveHold(u);
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(Bytes4(u), "2 9 0 0");

  u->hp = 1;
  EmSetMove(u, 16);
  EmMoveWalkTrack(u);
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL) << "until its cycle ends";
  for (int i = 0; i < 40 && u->routine[0] == EM_ROUTINE_NORMAL; ++i) EmMoveWalkTrack(u);
  EXPECT_EQ(Bytes4(u), "2 9 0 0");

  // Out of the world: the walk and the run end an enemy below -99000.
  for (uint8_t sub : {16, 17}) {
    u->hp = 100;
    u->aiFlags &= ~EM_AI_HEAD_DESTROYED;
    u->position.y = -99001.0f;
    EmSetMove(u, sub);
    (sub == 16 ? EmMoveWalkTrack : EmMoveRunToward)(u);
    EXPECT_EQ(u->hp, 0) << int(sub);
  }
}

// Down for 60 + draw % 60 frames, then up (31); behaviour kinds 6 to 8 get up in the first frame.
TEST_F(PursuitTest, ADownedEnemyLiesSixtyToOneHundredAndNineteenFrames) {
  struct Case {
    uint8_t behaviour;
    uint32_t draw;
    int frames;
  } cases[] = {{0, 0, 61}, {0, 59, 120}, {6, 0, 1}, {8, 0, 1}};
  PlayerAt({0, 0, 9000, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.behaviour) << " " << c.draw);
    EmCommon* u = Placed(0);
    u->behaviourKind = c.behaviour;
    EmSetMove(u, 30);
    RandScript::Set({c.draw});
    int n = 0;
    while (u->routine[1] == 30 && n < 200) EmMoveStayDown(u), ++n;
    EXPECT_EQ(n, c.frames);
    EXPECT_EQ(u->routine[1], 31);
    u->Vanish();
  }
}

// Woken by the trigger latch, the territory wait (25) steps in and keeps the latch; the post (24)
// clears it.
TEST_F(PursuitTest, TheTerritoryWaitKeepsTheLatchThePostClearsIt) {
  PlayerAt({0, 0, 90000, 1});
  for (uint8_t sub : {25, 24}) {
    SCOPED_TRACE(int(sub));
    EmCommon* u = Placed(0);
    u->territoryRadius = 1000.0f;
    EmSetMove(u, sub, 1);
    u->placeFlags |= 0x1;
    (sub == 25 ? EmMoveWaitTerritory : EmMoveWaitPost)(u);
    EXPECT_EQ(Bytes4(u), "1 23 0 1");
    EXPECT_EQ((u->placeFlags & 0x1) != 0, sub == 25);
    u->Vanish();
  }
}

// When its wait runs out the post (24) looks out from its raised side point: a player seen from there
// sends it stepping in (23, its argument kept), hunting, on its frame of the set number.
TEST_F(PursuitTest, ThePostStepsInWhenItsLookoutSeesThePlayer) {
  PlayerAt({0, 0, 6000, 1});
  Frames(1);
  EmCommon* u = Placed(0);
  EmSetMove(u, 24, 1);
  EmMoveWaitPost(u);
  u->stateTimer = 0;
  g_SystemWork->game.frameCounter = u->setNumber + 1;  // not its frame: it waits on
  EmMoveWaitPost(u);
  EXPECT_EQ(u->routine[1], 24);
  g_SystemWork->game.frameCounter = u->setNumber;
  EmMoveWaitPost(u);
  EXPECT_EQ(Bytes4(u), "1 23 0 1");
  EXPECT_TRUE(u->aiFlags & EM_AI_HUNTING);
  u->Vanish();
}

// A step-in that starts no attack takes a cover marker within 1000 (the post, 24, on the marker's yaw)
// before it chooses again.
TEST_F(PursuitTest, AStepInWithoutAnAttackTakesACoverMarker) {
  PlayerAt({0, 0, 9000, 1});
  Frames(1);
  auto block = family_test::EmiBlock({{{500, 0, 0, 1}, 0.5f, EMI_KIND_JUMP, EMI_JUMP_SIDE_B, 0, 0}});
  ASSERT_NE(Markers(block), nullptr);
  EmCommon* u = Placed(0);
  u->StartHunting();
  EmSetMove(u, 23);
  u->attackDelay = 1000;  // no attack starts
  int n = 0;
  while (u->routine[1] == 23 && n < 300) EmMoveStepIn(u), ++n;
  EXPECT_EQ(Bytes4(u), "1 24 0 1");
  EXPECT_FLOAT_EQ(u->rotation.y, 0.5f);
  u->Vanish();
}

// The hold's home rule (27, not returning) orders the enemy to its group's target marker (order kind 12)
// rather than stepping in when the player is seen from its side point.
TEST_F(PursuitTest, TheHoldsHomeRuleTakesTheGroupOrder) {
  PlayerAt({0, 0, 6000, 1});
  Frames(1);
  auto block = family_test::EmiBlock({{{0, 0, 1000, 1}, 0.0f, EMI_KIND_GROUP, EMI_GROUP_WAIT, 0, 3},
                                      {{0, 0, 6500, 1}, 0.0f, EMI_KIND_GROUP, EMI_GROUP_TRIGGER, 0, 3},
                                      {{4000, 0, 8000, 1}, 0.0f, EMI_KIND_GROUP, EMI_GROUP_TARGET, 0, 3}});
  ASSERT_NE(Markers(block), nullptr);
  EmCommon* u = Placed(0);
  EmSetMove(u, 27);
  g_SystemWork->game.frameCounter = u->setNumber;  // the side point's frame
  EmMoveHold(u);
  EXPECT_EQ(u->orderKind, 12u);
  EXPECT_NE(u->routine[1], 23);
  u->Vanish();
}

// The crouch rises after its 120 + draw % 90 frames with argument 0, without a hunt; with argument 1
// it waits until the player is near, triggered or ordered.
TEST_F(PursuitTest, TheCrouchRisesOnItsTimeOnlyWithArgumentZero) {
  PlayerAt({0, 0, 90000, 1});
  for (uint8_t argument : {0, 1}) {
    SCOPED_TRACE(int(argument));
    EmCommon* u = Placed(0);
    EmSetMove(u, 26, argument);
    RandScript::Set({});
    int n = 0;
    while (u->routine[2] < 3 && n < 100) EmMoveCrouchRise(u), ++n;
    ASSERT_EQ(u->routine[2], 3);
    EXPECT_EQ(u->stateTimer, 120);
    for (int i = 0; i < 119; ++i) EmMoveCrouchRise(u);
    EXPECT_EQ(u->routine[2], 3);
    EmMoveCrouchRise(u);
    EXPECT_EQ(u->routine[2], argument == 0 ? 4 : 3);
    EXPECT_FALSE(u->aiFlags & EM_AI_HUNTING);
    if (argument == 1) {
      for (int i = 0; i < 300; ++i) EmMoveCrouchRise(u);
      EXPECT_EQ(u->routine[2], 3);
      u->placeFlags |= 0x1;
      EmMoveCrouchRise(u);
      EXPECT_EQ(u->routine[2], 4);
    }
    u->Vanish();
  }
}

// The sidestep's choice: without the probes the side drawn; with them in an open room the way behind
// is clear, so the back step (2).
TEST_F(PursuitTest, TheSidestepProbesChooseTheBackStepWhenClear) {
  PlayerAt({0, 0, 5000, 1});
  EmCommon* u = Placed(0);
  EXPECT_EQ(EmSidestepChoice(u, 1, false), 1);
  EXPECT_EQ(EmSidestepChoice(u, 0, false), 0);
  EXPECT_EQ(EmSidestepChoice(u, 1, true), 2);
}

}  // namespace

}  // namespace enemy_common_move_pursuit_test
