// Work, guns, staged scenes and the ambush: the worker's route, the work in place, the change of form, the
// look around, the script pair, the ambush's reach and the upward thrower.
#include "enemy/common/move/move_fixtures.h"

#include "prog/enemy/common/move/em_move_ambush.h"
#include "prog/enemy/common/move/em_move_work.h"
#include "prog/enemy/family/decide/em_decide.h"

namespace enemy_common_move_work_test {

namespace {

using move_test::MoveTest;
using enemy_test::EffectLog;
using enemy_test::RandScript;

class WorkTest : public MoveTest {};

// The worker of start kind 6 carries to (15502, 1456, 12082) and works there from within 500; back at
// (-6340, 0, -900) it starts again from within 300.
TEST_F(WorkTest, TheWorkerOfStartKindSixSwitchesAtItsTwoPoints) {
  EmWorkRoute route;
  ASSERT_TRUE(EmWorkRouteOf(6, &route));
  EXPECT_EQ(route.work.x, 15502.0f);
  EXPECT_EQ(route.rest.z, -900.0f);
  PlayerAt({0, 0, 90000, 1});
  struct Case {
    uint8_t step;
    const Vec4* goal;
    float off;
    uint8_t next;
  } cases[] = {{3, &route.work, 499, 4}, {3, &route.work, 501, 3}, {7, &route.rest, 299, 0}, {7, &route.rest, 301, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.step) << " " << c.off);
    EmCommon* u = Placed(6);
    ASSERT_EQ(u->routine[1], 7);
    u->routine[2] = c.step;
    u->position = Vec4{c.goal->x + c.off, c.goal->y, c.goal->z, 1};
    EmMoveWorkRoute(u);
    EXPECT_EQ(u->routine[1], 7);
    EXPECT_EQ(u->routine[2], c.next);
    u->Vanish();
  }
}

// Entered with a start kind that has no work route, sub-state 7 stands in place.
TEST_F(WorkTest, AWorkRouteWithoutItsStartKindStandsInPlace) {
  EmWorkRoute route;
  EXPECT_FALSE(EmWorkRouteOf(27, &route));
  PlayerAt({0, 0, 90000, 1});
  EmCommon* u = Placed(0);
  u->startKind = 27;
  EmSetMove(u, 7);
  const Vec4 at = u->position;
  for (int i = 0; i < 50; ++i) EmMoveWorkRoute(u);
  EXPECT_EQ(Bytes4(u), "1 7 1 0");
  EXPECT_EQ(u->position.x, at.x);
  EXPECT_EQ(u->position.z, at.z);
}

// A draw of 7 plays the work motion 8 times (its start and 7 repeats, each with effect 16/21) before
// the pause.
TEST_F(WorkTest, WorkInPlaceWithADrawOfSevenPlaysEightTimes) {
  PlayerAt({0, 0, 90000, 1});
  EmCommon* u = Placed(7);
  EmSetMove(u, 8);
  RandScript::Set({7});
  EffectLog::Calls().clear();
  int frames = 0;
  while (u->routine[2] < 2 && frames < 200) EmMoveWorkInPlace(u), ++frames;
  const auto pairs = EffectLog::Pairs();
  EXPECT_EQ(std::count(pairs.begin(), pairs.end(), std::make_pair(16, 21)), 8);
  EXPECT_EQ(frames, 1 + 8 * 10) << "eight ten-frame cycles after the start";
}

// Changing form (start kind 48): headless, may revive, hunting, and at once on to the chooser.
TEST_F(WorkTest, ChangingFormHuntsAtOnce) {
  PlayerAt({0, 0, 9000, 1});
  EmCommon* u = Placed(48);
  Frames(1);
  EXPECT_NE(u->routine[1], 75);
  EXPECT_TRUE(u->aiFlags & EM_AI_HEAD_DESTROYED);
  EXPECT_TRUE(u->aiFlags & EM_AI_HUNTING);
  EXPECT_TRUE(u->placeFlags & 0x100000);
  EXPECT_EQ(u->sharedCounted, 1);
}

// The look around turns instead of looking when the player is more than 110 degrees off its facing.
TEST_F(WorkTest, TheLookAroundTurnsForAPlayerBehind) {
  struct Case {
    Vec4 at;
    uint8_t step;
  } cases[] = {{{0, 0, 5000, 1}, 1}, {{5000, 0, 0, 1}, 1}, {{3000, 0, -5000, 1}, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at.x);
    PlayerAt(c.at);
    EmCommon* u = Placed(0);
    Frames(1);
    EmSetMove(u, 89);
    EmMoveLookAround(u);
    EXPECT_EQ(u->routine[2], c.step);
    u->Vanish();
  }
}

// The script pair triggered before its first motion ends still plays its second motion whole, then
// vanishes.
TEST_F(WorkTest, TheScriptPairPlaysItsSecondMotionWholeThenVanishes) {
  PlayerAt({0, 0, 90000, 1});
  EmCommon* u = Placed(0);
  u->SetScriptMotions(PackMotion(0xc00), PackMotion(0xc04), nullptr, nullptr);
  u->StartScriptMove(0, 0);
  Frames(3);
  EXPECT_EQ(Bytes4(u), "1 101 1 0");
  u->placeFlags |= 0x1;
  Frames(2);
  EXPECT_EQ(u->routine[2], 3);
  EXPECT_FALSE(u->placeFlags & 0x1);
  int frames = 0;
  while (!u->IsVanished() && frames < 40) Frames(1), ++frames;
  EXPECT_EQ(frames, 17) << "the second motion's 16 frames and its end";
  EXPECT_TRUE(u->IsVanished());
}

// The ambusher strikes when the player's place 30 frames ahead comes within 1000 of the point 1000
// ahead of it: a player standing 900 ahead, or one running across that point, not one 2100 ahead.
TEST_F(WorkTest, TheAmbushStrikesAtThePredictedPlace) {
  struct Case {
    Vec4 at, step;
    bool strikes;
  } cases[] = {{{0, 0, 900, 1}, {0, 0, 0, 0}, true},
               {{0, 0, 2100, 1}, {0, 0, 0, 0}, false},
               {{-3000, 0, 1000, 1}, {100, 0, 0, 0}, true},
               {{-3000, 0, 1000, 1}, {0, 0, 0, 0}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << " " << c.at.z << " " << c.step.x);
    PlayerAt({0, 0, 90000, 1});
    EmCommon* u = Placed(35);
    ASSERT_EQ(u->routine[1], 79);
    u->aiFlags &= ~EM_AI_SEES_PLAYER;
    g_PlayerUnit->position = c.at;
    g_PlayerUnit->prevPosition = Vec4{c.at.x - c.step.x, c.at.y, c.at.z, 1};
    EmMoveAmbush(u);
    EXPECT_EQ(u->routine[1] == 51, c.strikes) << Bytes4(u);
    EXPECT_EQ(u->startKind == 0, c.strikes);
    u->Vanish();
  }
}

// The ambusher's attack by variant and held kind.
TEST_F(WorkTest, TheAmbushersAttackByVariantAndHeldKind) {
  PlayerAt({0, 0, 90000, 1});
  EmCommon* u = Placed(0);
  struct Case {
    uint8_t variant, held, sub, argument;
  } cases[] = {{10, 0, 43, 10}, {2, 0, 35, 0}, {0, 1, 41, 0}, {0, 7, 38, 0}, {0, 4, 47, 0},
               {0, 6, 42, 10},  {0, 8, 33, 0}, {0, 9, 51, 0}, {0, 12, 34, 0}, {0, 0, 51, 0}, {0, 14, 51, 0}};
  for (const Case& c : cases) {
    u->variant = c.variant, u->heldKind = c.held;
    const EmAmbushAttack a = EmAmbushAttackOf(u);
    EXPECT_EQ(a.subState, c.sub) << int(c.variant) << " " << int(c.held);
    EXPECT_EQ(a.argument, c.argument);
  }
}

// The upward throw: a flight of k = h / 350 frames with the fall step from the height; an aim point
// straight above the hand (k = 0) throws nothing that frame.
TEST_F(WorkTest, TheUpwardThrowFallsOnItsAimAndNeverDividesByZero) {
  Vec4 v;
  float g = 0.0f;
  EXPECT_FALSE(EmUpwardThrow({0, 0, 0, 1}, {0, 5000, 0, 1}, 0.0f, &v, &g));
  ASSERT_TRUE(EmUpwardThrow({0, 0, 0, 1}, {0, 2000, 3500, 1}, 0.0f, &v, &g));
  const float k = 10.0f;
  EXPECT_NEAR(g, 2000.0f / ((1 + k) * k * 0.5f), 1e-3f);
  EXPECT_NEAR(v.z, 350.0f, 1e-3f);
  EXPECT_NEAR(v.y, g * k, 1e-3f);
  ASSERT_TRUE(EmUpwardThrow({0, 0, 0, 1}, {3500, 0, 0, 1}, 0.0f, &v, &g));
  EXPECT_NEAR(v.x, 350.0f, 1e-2f) << "turned toward the aim";
}

// The upward thrower's reach by its set number (4: 18000, 5: 16000, 6: 20000) and its rank rule: below
// rank 4 only at least 5000 under the player.
TEST_F(WorkTest, TheUpwardThrowerThrowsWithinItsReachAndRank) {
  struct Case {
    uint8_t set, rank;
    float d, above;
    bool throws;
  } cases[] = {{4, 5, 17500, 1000, true},  {4, 5, 18500, 1000, false}, {5, 5, 15500, 1000, true},
               {5, 5, 16500, 1000, false}, {6, 5, 19500, 1000, true},  {6, 3, 9000, 4000, false},
               {6, 3, 9000, 6000, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.set) << " " << int(c.rank) << " " << c.d << " " << c.above);
    SetRank(c.rank);
    PlayerAt({0, c.above, std::sqrt(c.d * c.d - c.above * c.above), 1});
    EmCommon* u = Placed(45);
    ASSERT_EQ(u->routine[1], 87);
    u->setNumber = c.set;
    u->heldObject.Set(enemy_test::Plain(0x70, {0, 0, 0, 1}));
    u->heldKind = 2;
    u->routine[2] = 1;
    Frames(1);
    EXPECT_EQ(u->routine[2] == 2, c.throws) << Bytes4(u);
    u->Vanish();
  }
}

// The tool rev without its special motion stands with its tool running and never leaves.
TEST_F(WorkTest, TheToolRevWaitsForItsMotion) {
  PlayerAt({0, 0, 90000, 1});
  EmCommon* u = Placed(51);
  Frames(100);
  EXPECT_EQ(Bytes4(u), "1 91 1 0");
  EXPECT_TRUE(u->aiFlags & EM_AI_TOOL_RUNNING);
}

// The lever man on its ledge chooses an action at once when the player comes within 2000 below it, and
// waits without counting while untriggered; the brace holds 70 frames, then crouches (26, argument 1).
TEST_F(WorkTest, TheLedgeAndTheBraceLeaveOnTheirRules) {
  PlayerAt({0, -5000, 9000, 1});
  EmCommon* u = Placed(42, 0, {0, 0, 0, 1});
  ASSERT_EQ(u->routine[1], 85);
  Frames(30);
  EXPECT_EQ(Bytes4(u), "1 85 1 0");
  EXPECT_EQ(u->stateTimer, 0) << "untriggered";
  PlayerAt({0, -1900, 9000, 1});
  Frames(1);
  EXPECT_NE(u->routine[1], 85);

  EmCommon* b = Placed(46, 0, {3000, 0, 0, 1});
  ASSERT_EQ(b->routine[1], 88);
  int frames = 0;
  while (b->routine[1] == 88 && frames < 100) EmMoveBrace(b), ++frames;
  EXPECT_EQ(frames, 70) << "its 70 frames";
  EXPECT_EQ(Bytes4(b), "1 26 0 1");
}

// The scripted jump holds until its special motions are set, waits at its fixed point facing -pi/2,
// and on the trigger jumps in hunting, shielded for 30 frames, then looks around (89).
TEST_F(WorkTest, TheScriptedJumpWaitsAtItsPointAndLooksAroundAfter) {
  PlayerAt({34588, -2000, -35000, 1});
  EmCommon* u = Placed(53);
  ASSERT_EQ(u->routine[1], 94);
  Frames(5);
  EXPECT_EQ(u->routine[2], 1);
  u->SetScriptMotions(PackMotion(0xc00), PackMotion(0xc04), nullptr, nullptr);
  Frames(2);
  EXPECT_EQ(u->routine[2], 3);
  EXPECT_FLOAT_EQ(u->position.x, 34588.95f);
  EXPECT_FLOAT_EQ(u->rotation.y, -1.5707964f);
  u->placeFlags |= 0x1;
  Frames(2);
  EXPECT_EQ(u->routine[2], 5);
  EXPECT_TRUE(u->aiFlags & EM_AI_HUNTING);
  EXPECT_EQ(u->body.flags & HIT_BODY_BACKGROUND, 0) << "no collision while it jumps";
  int frames = 0;
  while (u->routine[1] == 94 && frames < 60) Frames(1), ++frames;
  EXPECT_EQ(u->routine[1], 89);
  EXPECT_TRUE(u->body.flags & HIT_BODY_BACKGROUND);
}

}  // namespace

}  // namespace enemy_common_move_work_test
