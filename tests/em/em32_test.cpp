// Type 0x32, the arena creature: the room script's start modes, the timers held at 1 hit point, the
// tags of a frame, the dividing lines, the move choice, the phase line, the walk's cycles, the blended
// turn, the leap's overshoot, the hide countdown, the waiting starts, and the hit intake: keep-1, the
// kinds that do nothing, the flinch by phase, the change to phase 2 and the end of the death motion.
#include <gtest/gtest.h>

#include <cmath>

#include "em/em_fixtures.h"
#include "enemy/family/family_fixtures.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/world/collision/hit_system.h"
#include "prog/em/em32.h"
#include "prog/em/em_knife.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/scenario/data/read.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace em_em32_test {

namespace {

using em_test::EmTypeTest;
using enemy_test::RandScript;

// A service double whose press count is a plain field, so a test decides how hard the player
// mashes by writing mash. It starts at 0, meaning no presses until a test says otherwise.
class MashServices : public enemy_test::RecordingServices {
 public:
  int32_t PlMashGet() override { return mash; }
  int32_t mash = 0;
};

class Em32Test : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    // The ports are bound after the base set-up so that this double answers from then on. TearDown
    // binds the base's services again, because mash is a member and ends with the fixture.
    EmPortsBindAll(&mash);
    // A middle rank as the common start. Tests whose outcome depends on rank write their own value
    // before each case, so this one matters just where a test leaves it alone.
    g_SystemWork->game.rank = 5;
    // The devour's and the ceiling grab's bites that kill (event 1) at their frame 8.
    PutType(0x32, em_test::Em32Pack(10, {{165, {{8, EM32_EV1}}}, {39, {{8, EM32_EV1}}}}).Build());
  }
  Em32* Creature(const Vec4& at = {0, 0, 0, 1}, int16_t hp = 2000) { return Spawn<Em32>(0x32, at, 0, 0, hp); }
  // Posts one hit on the unit's record without applying it: hit points and routine change when
  // Em32TakeHits or a whole frame reads the record. The timer is zeroed first, so an earlier hit
  // still standing there doesn't mix with the new one.
  static void Hit(EnemyBase* u, uint8_t kind) {
    EmHitSetTimer(&u->hitRecord, 0, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, nullptr);
    u->hitRecord.kind = kind;  // kinds past the record's (49 up) kept as the type reads them
  }
  // The point list was taken from bytes this fixture owns, so both the taken block and the room's
  // slot are emptied before the base tears down. Left in place, they would carry one test's points
  // into the next.
  void TearDown() override {
    EmPortsBindAll(&services);
    EmiBlockTake(nullptr, 0);
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = nullptr;
    EmTypeTest::TearDown();
  }
  // The room's arena points.
  void Points(const std::vector<family_test::Marker>& points) {
    // The bytes go into a member rather than a local so they outlive this call. Calling Points
    // again replaces the whole list, which several tests use to change the arena halfway.
    emi_ = family_test::EmiBlock(points);
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] =
        EmiBlockTake(emi_.data(), static_cast<uint32_t>(emi_.size()));
    // A failed ASSERT in a helper returns from the helper alone; the calling test records the
    // failure but goes on running.
    ASSERT_EQ(EmiPointCount(), points.size());
  }
  // Perches lie at height 0. The state tells a leap perch from a landing perch, and the searches
  // treat the two differently, so a test that wants a landing has to pass it.
  static family_test::Marker Perch(float x, float z, uint8_t state = EM32_PERCH_LEAP, uint8_t option = 0) {
    return {{x, 0, z, 1}, 0.0f, EM32_POINT_PERCH, state, option, 9};
  }
  static family_test::Marker Ceiling(float x, float y, float z) {
    return {{x, y, z, 1}, 0.0f, EM32_POINT_CEILING, 0, 0, 4};
  }
  enemy_test::Bytes emi_;
  MashServices mash;
  // The creature standing in a move state with the frame's bits cleared, ready for a hit.
  static void Standing(Em32* u) {
    EmSetRoutine(u, EM_ROUTINE_NORMAL, EM32_IDLE, 1);
    // The mask keeps the half-phase bit and drops every other one, such as the guard left by an
    // earlier row. A test that needs further bits has to set them after calling Standing.
    u->typeFlags &= EM32_HALF_PHASE;
  }
};

TEST_F(Em32Test, SetModeTable) {
  PlayerAt({0, 0, 30000, 1});
  // Each row starts from a new creature at (100, 0, 100), so position, phase and bits seen
  // afterwards come from SetMode and not from the row before. An hp of -1 is compared with the
  // creature's own hpMax.
  const struct {
    uint32_t mode;
    uint8_t sub, argument;
    int16_t hp;  // -1: the maximum
    Vec4 at;
    uint8_t phase;
    uint32_t bits;
  } rows[] = {
      {0, EM32_EMERGE, 0, 500, {-2216.05f, 0, 1314.91f, 1}, 0, 0},
      {1, EM32_CEILING_WAIT, 0, 1500, {9393, 6000, 4016, 1}, 0, 0},
      {2, EM32_SHOW, 0, -1, {0, 0, 0, 1}, 1, 0},
      {4, EM32_SCRIPT_WAIT, 0, -1, {0, 0, 0, 1}, 1, EM32_HALF_PHASE},
      {5, EM32_THREAT, 1, -1, {50810, 4315, 9845, 1}, 1, EM32_HALF_PHASE | EM32_FADE},
      {6, EM32_THREAT, 1, -1, {-2261.05f, 0, 1041.91f, 1}, 0, 0},
      {7, EM32_IDLE, 1, 500, {10189, 0, 4379, 1}, 1, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mode);
    Em32* u = Creature({100, 0, 100, 1});
    ASSERT_NE(u, nullptr);
    u->SetMode(r.mode);
    EXPECT_EQ(u->routine[1], r.sub);
    EXPECT_EQ(u->routine[3], r.argument);
    EXPECT_EQ(u->hp, r.hp < 0 ? u->hpMax : r.hp);
    EXPECT_NEAR(u->position.x, r.at.x, 0.01f);
    EXPECT_NEAR(u->position.y, r.at.y, 0.01f);
    EXPECT_NEAR(u->position.z, r.at.z, 0.01f);
    EXPECT_EQ(u->phase, r.phase);
    // Just the two bits named in the table are compared; other type flags may differ without
    // failing the row.
    EXPECT_EQ(u->typeFlags & (EM32_HALF_PHASE | EM32_FADE), r.bits);
    g_EnemyPool.ReleaseNow(u);
  }
  // Mode 3 only sets the hit points, and not in phase 2; 8 and above do nothing.
  Em32* u = Creature({100, 0, 100, 1});
  u->hp = 40;
  u->SetMode(3);
  EXPECT_EQ(u->hp, 500);
  EXPECT_EQ(u->routine[1], EM32_IDLE);
  // 40 differs from the 500 that mode 3 gives in the other phases, so a value still at 40 proves
  // that nothing was written. The loop below relies on the same 40.
  u->phase = 2, u->hp = 40;
  u->SetMode(3);
  EXPECT_EQ(u->hp, 40);
  // 0x10000 has zero in its low byte and low 16 bits. If the mode were cut to a narrower type it
  // would act as mode 0, giving 500 hit points and moving the creature to x -2216.05; the 40 and
  // the 100 rule that out.
  for (uint32_t mode : {8u, 9u, 255u, 0x10000u}) {
    u->SetMode(mode);
    EXPECT_EQ(u->hp, 40);
    EXPECT_NEAR(u->position.x, 100.0f, 0.01f);
  }
}

TEST_F(Em32Test, AtOneHitPointTheTimersHoldOutsidePhaseTwoAndTheTagsClearEachFrame) {
  auto* p = PlayerAt({0, 0, 30000, 1});
  Em32* u = Creature();
  for (uint8_t phase : {0, 1, 2}) {
    SCOPED_TRACE(phase);
    // The timers start at 0 so that a value of 30 or more after the frame must have been put there
    // by it. In phase 2 the same comparison demands the opposite, that they stay under 30.
    u->phase = phase, u->hp = 1, u->decideTimer = 0, u->lungePause = 0;
    // Any values other than EM32_NO_TAG would do here; they make the clearing visible, and they
    // are written again for each phase because the frame wipes them.
    u->landTag = 7, u->leapTag = 3;
    Frame(p);
    EXPECT_EQ(u->decideTimer >= 30, phase != 2);
    EXPECT_EQ(u->lungePause >= 30, phase != 2);
    EXPECT_EQ(u->landTag, EM32_NO_TAG);
    EXPECT_EQ(u->leapTag, EM32_NO_TAG);
  }
}

TEST_F(Em32Test, InPhaseTwoTheSecondTentaclesPartsFollowTheFirsts) {
  auto* p = PlayerAt({0, 0, 30000, 1});
  Em32* u = Creature();
  u->phase = 2;
  Frame(p);
  for (auto [follower, leader] : {std::pair<int, int>{81, 22}, {82, 23}}) {
    const ModelPart* f = ModelGetJoint(u, follower);
    const ModelPart* l = ModelGetJoint(u, leader);
    ASSERT_TRUE(f && l);
    // Reads x, y and z as three floats in a row from the address of x, so it depends on those
    // members lying next to each other in the vector type.
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ((&f->jointWorld.x)[k], (&l->jointWorld.x)[k]) << follower;
  }
}

TEST_F(Em32Test, TheLungesPromptFramesAndDelayByRank) {
  PlayerAt({0, 0, 30000, 1});
  Em32* u = Creature();
  // The last rule that applies wins: 10 over above 6, below 2 over below 4.
  const struct {
    uint8_t rank;
    int32_t frames, delay;
  } rows[] = {{0, 30, 10}, {1, 30, 10}, {2, 27, 13}, {3, 27, 13}, {4, 25, 15},
              {6, 25, 15}, {7, 22, 18}, {9, 22, 18}, {10, 20, 20}};
  // In every row frames and delay add up to 40: 30 + 10, 27 + 13, 25 + 15, 22 + 18, 20 + 20. A
  // higher rank shortens the prompt and lengthens the wait by the same amount.
  for (const auto& r : rows) {
    g_SystemWork->game.rank = r.rank;
    // The same creature serves all rows, so the routine is entered afresh each time; the single
    // Em32Lunge call after it then runs the entry step, where the timers are set from the current
    // rank.
    Em32To(u, EM32_LUNGE);
    Em32Lunge(u);
    EXPECT_EQ(u->timerB, r.frames) << int(r.rank);
    EXPECT_EQ(u->timerC, r.delay) << int(r.rank);
    EXPECT_EQ(u->lungePause, 600);
  }
}

TEST_F(Em32Test, ALineValueIsOnNeitherSide) {
  // The dividing lines are at 6921 and -11550. 6920 and 6922 lie on opposite sides and fail, while
  // 6921 exactly matches anything, even 9000 or 0. The pair -20000 and 20000 has both lines
  // between its values, and 100 and 6000 have none.
  const struct {
    float a, b;
    bool same;
  } rows[] = {{6921, 0, true},        {6921, 9000, true},    {6920, 6922, false},  {7000, 100, false},
              {-11551, -11549, false}, {-11550, -20000, true}, {-11550, 6921, true}, {-20000, 20000, false},
              {100, 6000, true}};
  for (const auto& r : rows) {
    EXPECT_EQ(Em32SameSide(r.a, r.b), r.same) << r.a << " " << r.b;
    // The swapped call shows that the order of the arguments doesn't matter.
    EXPECT_EQ(Em32SameSide(r.b, r.a), r.same) << r.b << " " << r.a;
  }
}

TEST_F(Em32Test, LeapPointsFirstInListOrNearestWithTheLaterOnATie) {
  Floor();
  // The player stands straight ahead on z. From the creature at the origin the first perch is
  // about 5025 away and 6 degrees off that bearing, the second 2000 away and dead on it; the
  // third, about 5657 away, is within reach but 135 degrees off.
  auto* p = PlayerAt({0, 0, 10000, 1});
  Em32* u = Creature();
  // Both within 6000 and 60 degrees of the player's bearing: the first in the list, not the nearer.
  Points({Perch(-500, 5000), Perch(0, 2000), Perch(4000, -4000)});
  u->routine[1] = EM32_IDLE;
  EXPECT_EQ(Em32FindLeapPoint(u), 0) << "no leap while the player is seen";
  EXPECT_EQ(u->routine[1], EM32_IDLE);
  // A wall at z 7000 cuts the line between creature and player while both candidate perches stay
  // on the creature's side of it. Losing sight of the player is the one change that turns the
  // refusal above into a leap.
  Wall({-3000, 0, 7000, 1}, {3000, 0, 7000, 1});
  ASSERT_EQ(Em32FindLeapPoint(u), 1);
  EXPECT_EQ(u->routine[1], EM32_LEAP);
  EXPECT_EQ(u->routine[3], 0);
  EXPECT_FLOAT_EQ(u->leapTarget.x, -500.0f);
  // The near search: the nearest on the creature's side, the later of two at one distance.
  Points({Perch(0, 9000), Perch(3000, 0), Perch(-3000, 0), Perch(8000, 0), Perch(0, 6000, 1)});
  // The perches at x 3000 and -3000 are equally far, and the later entry wins, so an equal
  // distance must replace the best found so far. The one at x 8000 is beyond the line at 6921.
  ASSERT_EQ(Em32FindLeapPointNear(u), 1);
  // This argument tells the near search's leap from the first search's, which leaves 0 here.
  EXPECT_EQ(u->routine[3], 1);
  EXPECT_FLOAT_EQ(u->leapTarget.x, -3000.0f);
  // None in phase 2 and none across the line at 6921.
  u->phase = 2;
  EXPECT_EQ(Em32FindLeapPointNear(u), 0);
  // The phase goes back to 0 before the next list, so the refusal that follows can come from the
  // line alone: the creature is at x 0 and the perch at 7500.
  u->phase = 0;
  Points({Perch(7500, 0)});
  EXPECT_EQ(Em32FindLeapPointNear(u), 0);
  (void)p;
}

TEST_F(Em32Test, ABlockedFirstDropCandidateEndsTheSearch) {
  Floor();
  auto* p = PlayerAt({0, 0, 10000, 1});
  Em32* u = Creature({0, 6000, 0, 1});
  // No frame runs in this test, so the predicted place is filled in by hand with the player's real
  // one.
  u->predicted = p->position;
  Points({Ceiling(0, 6000, 8000), Ceiling(0, 6000, 12000)});
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM32_CEILING_HIDE, 3);
  // The wall at z 9000 stands between the player at 10000 and the first candidate at 8000. The
  // second candidate at 12000 is just as far from him, 2000, and has nothing in between.
  Wall({-1000, 0, 9000, 1}, {1000, 0, 9000, 1});
  EXPECT_EQ(Em32FindDropPoint(u), 0) << "the second, clear, is never tried";
  EXPECT_EQ(u->routine[1], EM32_CEILING_HIDE);
  // Starting the collision set anew removes the wall and the floor with it. With the same points
  // the first candidate is now accepted, and the creature is put at its z of 8000.
  HitSysSat.Init(8);
  ASSERT_EQ(Em32FindDropPoint(u), 1);
  EXPECT_EQ(u->routine[1], EM32_DROP);
  EXPECT_EQ(u->curPoint, 0);
  EXPECT_FLOAT_EQ(u->position.z, 8000.0f);
  // Not at 1 hit point, and not in phase 1.
  for (auto [phase, hp] : {std::pair<uint8_t, int16_t>{0, 1}, {1, 500}}) {
    // Each row breaks one condition and keeps the other: 1 hit point in phase 0, then plenty of
    // hit points in phase 1. Either is enough to refuse the drop.
    u->phase = phase, u->hp = hp;
    EXPECT_EQ(Em32FindDropPoint(u), 0);
  }
}

TEST_F(Em32Test, ThePerchPickFallsBackToTheNearestLandingPoint) {
  Floor();
  auto* p = PlayerAt({0, 0, 0, 1});
  Em32* u = Creature({0, 0, -9000, 1});
  // The player is at the origin, so a point's x is also its distance from him. The rows place the
  // border between near and far above 2000 and no higher than 4000: with 1000 and 2000 the nearer
  // is taken as a fallback, with 1000, 4000 and 6000 the pick is 4000.
  const struct {
    std::vector<family_test::Marker> points;
    float x, z;
  } rows[] = {
      {{}, 0, 0},                                                                                      // none: the player
      {{Perch(2000, 0, EM32_PERCH_LANDING), Perch(1000, 0, EM32_PERCH_LANDING)}, 1000, 0},            // all near
      {{Perch(1000, 0, EM32_PERCH_LANDING), Perch(6000, 0, EM32_PERCH_LANDING), Perch(4000, 0, EM32_PERCH_LANDING)},
       4000, 0},                                                                                       // the nearest far one
      {{Perch(4000, 0, EM32_PERCH_LEAP), Perch(3000, 0, EM32_PERCH_LANDING)}, 3000, 0},               // landing only
  };
  for (const auto& r : rows) {
    // The empty row has no block to build, so the block and the room's slot are cleared instead.
    // That also removes any list left from before, and the target becomes the player's own place.
    if (r.points.empty()) {
      EmiBlockTake(nullptr, 0);
      g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = nullptr;
    } else {
      Points(r.points);
    }
    Em32PickPerchPoint(u);
    EXPECT_FLOAT_EQ(u->leapTarget.x, r.x);
    EXPECT_FLOAT_EQ(u->leapTarget.z, r.z);
  }
  // A far point behind a wall from the player is passed over.
  Points({Perch(1000, 0, EM32_PERCH_LANDING), Perch(5000, 0, EM32_PERCH_LANDING)});
  // The wall at x 2500 separates the player from the far point at 5000 but not from the near one
  // at 1000, so the far choice fails and the fallback to a near landing point takes over.
  Wall({2500, 0, -1000, 1}, {2500, 0, 1000, 1});
  Em32PickPerchPoint(u);
  EXPECT_FLOAT_EQ(u->leapTarget.x, 1000.0f);
  (void)p;
}

TEST_F(Em32Test, TheSideLashOnlyFromRankTwo) {
  Floor();
  auto* p = PlayerAt({0, 0, 0, 1});
  Em32* u = Creature();
  for (float side : {4000.0f, -4000.0f}) {
    // The place is given in the creature's own frame, 4000 to one side and 3217.65 ahead, so the
    // case holds whatever way the creature faces. The outer loop repeats it mirrored.
    p->position = EmFramePoint(u, side, 0.0f, 3217.65f);
    for (uint8_t rank : {0, 1, 2, 10}) {
      g_SystemWork->game.rank = rank;
      // A successful try moves the creature to the lash, so the routine is put back for each rank;
      // otherwise a refusal at rank 0 could not be told from the lash of an earlier pass.
      u->routine[1] = EM32_WATCH;
      EXPECT_EQ(Em32TrySideLash(u), rank >= 2 ? 1 : 0) << side << " " << int(rank);
      EXPECT_EQ(u->routine[1], rank >= 2 ? EM32_SIDE_LASH : EM32_WATCH);
    }
  }
  // A wall between the point ahead and the side point: no lash.
  Wall(EmFramePoint(u, 2000.0f, 0.0f, 2000.0f), EmFramePoint(u, 2000.0f, 0.0f, 4500.0f));
  // The rank is still 10 from the last pass of the loop, so the refusal comes from the wall. It
  // runs at 2000 to the side from 2000 to 4500 ahead, which the sideways line at 3217.65 has to
  // cross.
  p->position = EmFramePoint(u, 4000.0f, 0.0f, 3217.65f);
  EXPECT_EQ(Em32TrySideLash(u), 0);
}

TEST_F(Em32Test, MoveChoiceByYawPhaseAndDistance) {
  PlayerAt({0, 0, 30000, 1});
  Em32* u = Creature();
  // The choice is called directly on hand-written senses, with no frame to compute them again.
  // Distance is kept squared in playerDist2, so the argument is multiplied by itself.
  const auto choose = [&](float yaw, uint8_t phase, float dist) {
    u->routeYawAbs = yaw, u->phase = phase, u->playerDist2 = dist * dist;
    Em32MoveChoice(u);
    return u->routine[1];
  };
  EXPECT_EQ(choose(1.31f, 0, 1000), EM32_TURN);
  EXPECT_EQ(choose(1.31f, 2, 1000), EM32_TURN);
  // 1.30 no longer turns while 1.31 did in the same phase, so the limit lies between them. Below
  // it phase 2 gives the sweep, even with the player 30000 away.
  EXPECT_EQ(choose(1.30f, 2, 30000), EM32_SWEEP);
  int runs = 0, walks = 0;
  for (int i = 0; i < 60; ++i) EXPECT_EQ(choose(0.0f, 0, 6500), EM32_RUN);
  // At 7000 in phase 1 the choice is drawn, so both results must turn up. More than 10 of each in
  // 60 is a loose bound that doesn't depend on the exact draws, unlike the loop above, where every
  // try must be a run.
  for (int i = 0; i < 60; ++i) (choose(0.0f, 1, 7000) == EM32_RUN ? runs : walks) += 1;
  EXPECT_GT(runs, 10);
  EXPECT_GT(walks, 10);
}

TEST_F(Em32Test, PhaseZeroEndsPastTheLineNotOnIt) {
  auto* p = PlayerAt({0, 0, -30000, 1});
  // Floats near 7000 are about 0.0005 apart, so 7000.1 is truly a different value. The pair shows
  // a strict comparison: standing exactly on 7000 keeps the run going.
  for (float x : {7000.0f, 7000.1f}) {
    Em32* u = Creature({x, 0, 0, 1});
    EmSetRoutine(u, EM_ROUTINE_NORMAL, EM32_RUN);
    u->routeYaw = u->routeYawAbs = 0.0f;
    // This is 1000 squared, though the player really stands 30000 away. Em32Run is called without
    // a frame, so it reads this value and not the true distance.
    u->playerDist2 = 1.0e6f;
    u->climbPause = 500;
    Em32Run(u);
    EXPECT_EQ(u->routine[1], x > 7000.0f ? EM32_PHASE_ONE : EM32_RUN) << x;
    g_EnemyPool.ReleaseNow(u);
  }
  (void)p;
}

TEST_F(Em32Test, WalkWithThreeCyclesLeftStopsAtTheFourthEnd) {
  PlayerAt({0, 0, -30000, 1});
  Em32* u = Creature();
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM32_WALK);
  u->climbPause = 100000;
  u->playerDist2 = 1.0e6f;
  Em32Walk(u);
  // Written after the first call, so a count picked on entering the walk can't replace it.
  u->timerA = 3;
  int ends = 0, last = 3;
  // The 200 frames are a stop against an endless loop; the walk is expected to leave for idle well
  // before.
  for (int frame = 0; frame < 200 && u->routine[1] == EM32_WALK; ++frame) {
    // The bearing is held at zero every frame, so no turn towards the player cuts the walk short.
    u->routeYaw = u->routeYawAbs = 0.0f;
    Em32Walk(u);
    // A cycle's end shows as a changed count or as leaving the walk. From 3 the count goes to 2, 1
    // and 0, which is three ends, and the fourth is the one that goes to idle.
    if (u->timerA != last || u->routine[1] != EM32_WALK) ++ends, last = u->timerA;
  }
  EXPECT_EQ(u->routine[1], EM32_IDLE);
  EXPECT_EQ(ends, 4);
  EXPECT_EQ(u->decideTimer, 60);
}

TEST_F(Em32Test, TheBlendedWalkTurnsAtMostAThirtySecondOfATurn) {
  PlayerAt({0, 0, -30000, 1});
  Em32* u = Creature();
  u->turnRate = 0.0f;
  float last = 0.0f;
  for (int i = 0; i < 120; ++i) {
    // The bearing is set to half a turn again before each call, so the creature never catches up
    // with it and the turn rate can climb to its limit.
    u->routeYaw = kMathPi;
    const float before = u->rotation.y;
    Em32BlendWalk(u);
    // The difference is wrapped because the heading passes from pi to -pi while turning;
    // unwrapped, that step would look like nearly a full circle.
    last = std::fabs(MathWrapAngle(u->rotation.y - before));
    ASSERT_LE(last, kMathPi / 32.0f + 1e-5f) << i;
  }
  // The rate starts at 0 and builds up. By the last of the 120 calls it has to reach 99 percent of
  // the limit of pi / 32, about 0.098 radians, so a turn that stays far too slow fails as well.
  EXPECT_GT(last, kMathPi / 32.0f * 0.99f);
}

TEST_F(Em32Test, TheLeapOvershootsUnlessTheTargetIsHere) {
  PlayerAt({0, 0, -30000, 1});
  Em32* u = Creature({500, 0, 500, 1});
  // Targets 2000 away on the ground give a leap of 3000, that is 1000 beyond. The 800 of height in
  // the second row adds nothing, since the move is flat. A target at the creature's own place has
  // no direction to extend, and the length stays 0.
  const struct {
    Vec4 target;
    float length;
  } rows[] = {{{500, 0, 500, 1}, 0.0f}, {{500, 800, 2500, 1}, 3000.0f}, {{-1500, 0, 500, 1}, 3000.0f}};
  for (const auto& r : rows) {
    u->leapTarget = r.target;
    Em32To(u, EM32_LEAP);
    Em32Leap(u);
    EXPECT_EQ(u->moveRest.y, 0.0f);
    EXPECT_NEAR(std::hypot(u->moveRest.x, u->moveRest.z), r.length, 0.01f);
  }
}

TEST_F(Em32Test, TheHideCountdownAboveFortyFourRunsOnlyWhileThePlayerMoves) {
  auto* p = PlayerAt({0, 0, -30000, 1});
  Em32* u = Creature();
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM32_CEILING_HIDE, 3);
  u->timerA = 60;
  // With both bytes at 0 the player counts as standing; routine[1] at 2 further down counts as
  // moving. Calling Em32CeilingHide directly keeps his own update from changing them.
  p->routine[0] = 0, p->routine[1] = 0;
  for (int i = 0; i < 20; ++i) Em32CeilingHide(u);
  EXPECT_EQ(u->timerA, 60);
  EXPECT_NEAR(u->position.y, p->position.y + 6000.0f, 0.01f) << "it keeps above the player";
  p->routine[1] = 2;
  // Sixteen calls bring 60 down to 44, the first value at which the countdown no longer needs the
  // player to move; four more calls with him standing then reach 40.
  for (int i = 0; i < 16; ++i) Em32CeilingHide(u);
  EXPECT_EQ(u->timerA, 44);
  p->routine[1] = 0;
  for (int i = 0; i < 4; ++i) Em32CeilingHide(u);
  EXPECT_EQ(u->timerA, 40) << "below 45 it runs regardless";
}

TEST_F(Em32Test, StartsWaitForTheReleaseBitAndTheShowRests) {
  auto* p = PlayerAt({0, 0, 30000, 1});
  Em32* emerge = Creature();
  emerge->SetMode(0);
  Em32* show = Creature({0, 0, 5000, 1});
  show->SetMode(2);
  Em32* ceiling = Creature({0, 0, 9000, 1});
  ceiling->SetMode(1);
  Frames(40, p);
  EXPECT_EQ(emerge->routine[1], EM32_EMERGE);
  EXPECT_EQ(ceiling->routine[1], EM32_CEILING_WAIT);
  EXPECT_EQ(show->routine[1], EM32_SHOW);
  EXPECT_FALSE(show->flags & EM_OBJ_DRAWN) << "the show hides at its motion's end";
  // The release bit is given to the two waiting starts and not to the show. Forty frames without
  // it left both where they were, so the changes below come from the bit.
  emerge->placeFlags |= EM32_RELEASE;
  ceiling->placeFlags |= EM32_RELEASE;
  Frame(p);
  // The bit is used up by the frame that reads it.
  EXPECT_FALSE(emerge->placeFlags & EM32_RELEASE);
  EXPECT_EQ(ceiling->routine[1], EM32_COME_DOWN);
  // This argument marks a come-down that began from the waiting start, and it leads on to phase 1.
  EXPECT_EQ(ceiling->routine[3], 1);
  Frames(40, p);
  EXPECT_NE(emerge->routine[1], EM32_EMERGE);
  EXPECT_EQ(show->routine[1], EM32_SHOW);
  // Come-down from start mode 1 goes on with the change to phase 1, whatever the phase.
  EXPECT_TRUE(ceiling->routine[1] == EM32_PHASE_ONE || ceiling->phase == 1) << int(ceiling->routine[1]);
}

TEST_F(Em32Test, HitsKeepOneHitPointOutsidePhaseTwo) {
  Em32* u = Creature();
  // A hit of 20 on 5 hit points would pass zero. Outside phase 2 it stops at 1, and the guard bit
  // then also keeps the creature out of the damage routine; in phase 2 the same hit reaches 0 and
  // starts the dying.
  const struct {
    uint8_t phase;
    uint32_t bits;
    int16_t hp;
    uint8_t routine;
  } rows[] = {{0, 0, 1, EM_ROUTINE_DAMAGE},
              {1, 0, 1, EM_ROUTINE_DAMAGE},
              {0, EM32_GUARDED, 1, EM_ROUTINE_NORMAL},
              {2, 0, 0, EM_ROUTINE_DYING}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.phase);
    // One creature goes through all rows, so Standing has to pull it out of the damage or dying
    // routine first. The row's bits follow, since Standing would clear them.
    Standing(u);
    u->phase = r.phase, u->hp = 5;
    u->typeFlags |= r.bits;
    Hit(u, 49);  // 20 points
    Em32TakeHits(u);
    EXPECT_EQ(u->hp, r.hp);
    EXPECT_EQ(u->routine[0], r.routine);
  }
  // Kinds 25, 31 and 32 do nothing at all; kind 14 never makes it flinch.
  for (uint8_t kind : {25, 31, 32}) {
    Standing(u);
    u->phase = 0, u->hp = 500;
    Hit(u, kind);
    Em32TakeHits(u);
    EXPECT_EQ(u->hp, 500) << int(kind);
    // The hit is still consumed: its timer goes to 0 although no points were lost, so it isn't
    // read again on the next frame.
    EXPECT_EQ(u->hitRecord.timer, 0) << int(kind);
  }
  Standing(u);
  // The large hit points keep 40 hits in a row from ending in the 1 hit point case, so the loop is
  // about the flinch alone.
  u->hp = 30000, u->reactTotal = 0;
  for (int i = 0; i < 40; ++i) {
    Hit(u, 14);
    Em32TakeHits(u);
    ASSERT_EQ(u->routine[0], EM_ROUTINE_NORMAL) << i;
  }
}

TEST_F(Em32Test, KindNineFlinchesAfterHitsByPhase) {
  Em32* u = Creature();
  // Draw 24: 49 points a hit; draw 0: 25 (halved in phase 1, quartered in phase 2).
  const struct {
    uint8_t phase;
    uint32_t draw;
    int hits;
  } rows[] = {{0, 24, 3}, {0, 0, 5}, {1, 24, 5}, {1, 0, 9}, {2, 24, 9}, {2, 0, 17}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << int(r.phase) << " " << r.draw);
    RandScript::Set({});
    // Filling the queue with 200 equal draws gives every hit of the row the same strength,
    // whatever number of draws one hit takes, up to five for each of the 40 allowed.
    RandScript::Queue().assign(200, r.draw);
    Standing(u);
    u->phase = r.phase, u->hp = u->hpMax = 30000, u->reactTotal = 0;
    int hits = 0;
    while (u->routine[0] == EM_ROUTINE_NORMAL && hits < 40) {
      Hit(u, 9);
      Em32TakeHits(u);
      ++hits;
    }
    EXPECT_EQ(hits, r.hits);
    EXPECT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
    // The flinch empties the total, so the next one has to be earned from zero.
    EXPECT_EQ(u->reactTotal, 0);
  }
}

TEST_F(Em32Test, PhaseTwoComesAtHalfHitPointsOnlyWithTheHalfBit) {
  Em32* u = Creature({0, 0, 0, 1}, 1000);
  // The hit takes 20 and half of the maximum is 500. From 501 it leaves 481, which starts phase 2
  // in place of the flinch, but only with the bit set; from 1000 it leaves 980 and the creature
  // flinches as usual.
  const struct {
    int16_t hp;
    uint32_t bits;
    uint8_t routine, sub;
  } rows[] = {{501, EM32_HALF_PHASE, EM_ROUTINE_NORMAL, EM32_PHASE_TWO},
              {1000, EM32_HALF_PHASE, EM_ROUTINE_DAMAGE, 0},
              {501, 0, EM_ROUTINE_DAMAGE, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.hp);
    Standing(u);
    // A plain assignment, since Standing keeps the half-phase bit and the last row needs it gone.
    u->typeFlags = r.bits;
    u->phase = 1, u->hp = r.hp, u->hpMax = 1000;
    Hit(u, 49);
    Em32TakeHits(u);
    EXPECT_EQ(u->routine[0], r.routine);
    EXPECT_EQ(u->routine[1], r.sub);
  }
}

TEST_F(Em32Test, TheDeathIsDoneAtTheMotionsEndBeforeTheCorpseFlattens) {
  auto* p = PlayerAt({0, 0, 30000, 1});
  Em32* u = Creature();
  u->phase = 2, u->hp = 5;
  Standing(u);
  Hit(u, 49);
  int frames = 0;
  while (!u->IsDeathDone() && frames < 60) Frame(p), ++frames;
  ASSERT_EQ(u->IsDeathDone(), 1);
  EXPECT_GT(frames, 5) << "not before the death motion ends";
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
  // The creature was hit at the origin, so these coordinates show that the death moves it to a
  // fixed place in the arena.
  EXPECT_NEAR(u->position.x, 54602.0f, 0.01f);
  EXPECT_NEAR(u->position.z, 10346.0f, 0.01f);
  // Death is reported while the corpse still has its full shape. The flattening, the sinking below
  // 4315 and the hiding come in the 200 frames after, and the report has to stay at 1 through
  // them.
  EXPECT_FLOAT_EQ(u->stretch, 1.0f);
  Frames(200, p);
  EXPECT_EQ(u->IsDeathDone(), 1);
  EXPECT_LT(u->stretch, 1.0f);
  EXPECT_LT(u->position.y, 4315.0f);
  EXPECT_FALSE(u->flags & EM_OBJ_DRAWN);
  EXPECT_TRUE(UnitIsLive(u)) << "the corpse rests";
}

// The lash grab and the devour: the presses count only above 1 hit point, the bite of 20 keeps 1, a shot
// frees the lash grab, a wall between them sends the creature to damage, and the hold's end kills.
TEST_F(Em32Test, TheHoldsEscapeByMashingOrAShotAndKillAtTheirEnd) {
  // An escape leaves the hold's routine but stays in the normal group, a kill leaves the creature
  // in the hold with the player at 0, and a block throws it into the damage group.
  enum Outcome { kEscaped, kKilled, kBlocked };
  const struct {
    uint8_t hold;
    int16_t hp;
    int32_t presses;
    bool shot, wall;
    Outcome outcome;
  } rows[] = {
      {EM32_GRAB, 1000, 31, false, false, kEscaped},  {EM32_GRAB, 1000, 30, false, false, kKilled},
      {EM32_GRAB, 1, 40, false, false, kKilled},      {EM32_GRAB, 1000, 0, true, false, kEscaped},
      {EM32_GRAB, 1000, 0, false, true, kBlocked},    {EM32_DEVOUR, 1000, 31, false, false, kEscaped},
      {EM32_DEVOUR, 1000, 30, false, false, kKilled}, {EM32_DEVOUR, 1, 40, false, false, kKilled},
      {EM32_DEVOUR, 1, 0, false, true, kBlocked},     {EM32_CEILING_GRAB, 1000, 31, false, false, kEscaped},
      {EM32_CEILING_GRAB, 1, 40, false, false, kKilled},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << int(r.hold) << " hp " << r.hp << " presses " << r.presses);
    // Removes the wall a blocked row put up, so that it can't block the rows after it.
    HitSysSat.Init(8);
    enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, -1500, 1});
    Em32* u = Creature();
    ASSERT_NE(u, nullptr);
    p->script = nullptr;
    g_SystemWork->game.playerHp = r.hp;
    mash.mash = 0;
    EmSetRoutine(u, EM_ROUTINE_NORMAL, r.hold);
    // The hold is entered directly, without the attack that leads to it. Two frames are enough to
    // link the player and give him his held routine, which the checks below need before presses
    // count.
    Frames(2);
    ASSERT_EQ(u->routine[1], r.hold);
    EXPECT_EQ(p->linkedUnit.Get(), u) << "the player is held";
    EXPECT_EQ(p->ownRoutine, r.hold == EM32_GRAB     ? Em32PlHeld
                             : r.hold == EM32_DEVOUR ? Em32PlDevoured
                                                     : Em32PlHeldAbove);
    // The bite takes 20 but leaves at least 1, so a player starting at 1 loses nothing and the
    // drop can't be seen there.
    if (r.hp > 20) { EXPECT_LT(g_SystemWork->game.playerHp, r.hp) << "the bite"; }
    // Raised only once the hold stands, and halfway to where the player is now, since being held
    // may have moved him from his start.
    if (r.wall) Wall({-1000, 0, p->position.z / 2, 1}, {1000, 0, p->position.z / 2, 1});
    // More than 30 presses are needed: 31 frees him and 30 doesn't. With 1 hit point even 40 have
    // no effect.
    mash.mash = r.presses;
    // A running timer on the creature's hit record is enough to stand for a shot; no kind or
    // damage is posted.
    if (r.shot) u->hitRecord.timer = 5;
    bool left = false;
    for (int f = 0; f < 40 && !left; ++f) {
      Frame();
      left = u->routine[0] != EM_ROUTINE_NORMAL || u->routine[1] != r.hold;
      // Checked every frame, so a dip to 0 in a row that should end in escape or block is caught
      // even if the points came back.
      EXPECT_GE(g_SystemWork->game.playerHp, r.outcome == kKilled ? 0 : 1);
    }
    switch (r.outcome) {
      case kEscaped:
        EXPECT_TRUE(left);
        if (r.hold == EM32_CEILING_GRAB) { EXPECT_EQ(u->routine[1], EM32_CEILING_HIDE) << "no close ceiling point"; }
        EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
        EXPECT_GT(g_SystemWork->game.playerHp, 0);
        break;
      case kKilled:
        EXPECT_EQ(g_SystemWork->game.playerHp, 0);
        EXPECT_FALSE(left) << "the creature stays in the kill";
        break;
      case kBlocked:
        EXPECT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
        EXPECT_GT(g_SystemWork->game.playerHp, 0);
        break;
    }
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
    // The global would otherwise still point at the player just released; the next row makes its
    // own.
    g_PlayerUnit = nullptr;
  }
}

// The drop shows its dodge prompt near the player for the rank's frames; taking it runs the player's dodge
// with the drop's argument, away from the side the creature stands on.
TEST_F(Em32Test, TheDropsPromptRunsTheDropDodge) {
  const struct {
    uint8_t rank;
    int prompts;
  } rows[] = {{5, 10}, {1, 10}, {10, 10}};
  for (const auto& r : rows) {
    SCOPED_TRACE(int(r.rank));
    g_SystemWork->game.rank = r.rank;
    enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 2000, 1});
    Em32* u = Creature();
    ASSERT_NE(u, nullptr);
    p->script = nullptr;
    EmSetRoutine(u, EM_ROUTINE_NORMAL, EM32_DROP);
    int shown = 0;
    for (int f = 0; f < 12 && u->routine[1] == EM32_DROP; ++f) {
      // The list is emptied before each frame, so the count after it holds that frame's prompts
      // alone and shown counts frames, not entries piled up.
      ActionPromptReset(g_ActionPrompts);
      Frame();
      if (g_ActionPrompts.count == 1 && g_ActionPrompts.entries[0].callback == &Em32OnDropDodge) ++shown;
    }
    EXPECT_GT(shown, 0);
    EXPECT_LE(shown, r.prompts) << "not past the motion";
    EXPECT_EQ(u->routine[1], EM32_CEILING_HIDE) << "no close ceiling point after the miss";
    // Calls the prompt's callback as if the player had taken it. It hands him the dodge routine
    // with the argument 1 in routine[3].
    Em32OnDropDodge(u, 0);
    EXPECT_EQ(p->ownRoutine, Em32PlDodge);
    EXPECT_EQ(p->routine[3], 1);
    p->ownRoutine(p);  // the pool's pass leaves the player to its caller
    EXPECT_EQ(p->routine[2], 1) << "the dodge's motion started";
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
    g_PlayerUnit = nullptr;
  }
}

// The perch attack's prompt: the side jump is taken once per prompt, and no prompt shows after it.
TEST_F(Em32Test, TheJumpDodgeIsTakenOncePerPrompt) {
  enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 2000, 1});
  Em32* u = Creature();
  ASSERT_NE(u, nullptr);
  p->script = nullptr;
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM32_PERCH);
  ActionPromptReset(g_ActionPrompts);
  Frame();
  ASSERT_EQ(g_ActionPrompts.count, 1);
  EXPECT_EQ(g_ActionPrompts.entries[0].callback, &Em32OnJumpDodge);
  const int before = mash.handOvers;
  Em32OnJumpDodge(u, 0);
  // The second call for the same prompt has to do nothing: the hand-over count below rises by one,
  // not two.
  Em32OnJumpDodge(u, 0);
  EXPECT_EQ(mash.handOvers, before + 1);
  EXPECT_EQ(p->ownRoutine, Em32PlSideJump);
  ActionPromptReset(g_ActionPrompts);
  Frame();
  EXPECT_EQ(g_ActionPrompts.count, 0);
  EXPECT_EQ(u->routine[2], 2) << "the strike comes at once";
}

// The dive goes to the left (mirrored) when its left probe is blocked, never when only the right one is,
// and by the random bit when both are clear.
TEST_F(Em32Test, TheDiveMirrorsByItsProbes) {
  const struct {
    bool leftWall, rightWall;
    uint32_t rand;
    // In the two rows with a wall the random bit argues for the other side: 1 alone would not
    // mirror, yet a blocked left does; 0 alone would mirror, yet a blocked right doesn't. So the
    // walls are seen to outrank the draw.
    bool mirrored;
  } rows[] = {{false, false, 0, true}, {false, false, 1, false}, {true, false, 1, true}, {false, true, 0, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(testing::Message() << r.leftWall << r.rightWall << r.rand);
    HitSysSat.Init(8);
    if (r.leftWall) Wall({-1800, 0, 500, 1}, {-200, 0, 500, 1});
    if (r.rightWall) Wall({200, 0, 500, 1}, {1800, 0, 500, 1});
    enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 0, 1});
    p->script = nullptr;
    // No frame runs before the dive, so the player's matrix is worked out by hand for the place he
    // was just put.
    p->CalcMatrix();
    Em32* u = Creature({0, 0, 5000, 1});
    ASSERT_NE(u, nullptr);
    Em32OnLungeDodge(u, 0);
    ASSERT_EQ(p->ownRoutine, Em32PlDive);
    // Four equal draws make the result independent of how many are taken before the one that picks
    // the side. The script is switched off right after the call.
    RandScript::Set({r.rand, r.rand, r.rand, r.rand});
    p->ownRoutine(p);
    RandScript::Off();
    ASSERT_NE(p->motion.data, nullptr);
    EXPECT_EQ((p->motion.playFlags & MOT_PLAY_MIRRORED) != 0, r.mirrored);
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
    g_PlayerUnit = nullptr;
  }
}

}  // namespace

namespace {

// The remains of the player by his costume, the killing blow that beheads him, and the devour that shows
// them in its jaws and puts the knife in his hand when he escapes.
class Em32RemainsTest : public Em32Test {
 protected:
  class Services : public MashServices {
   public:
    EmBlock PlPackageSlot(uint32_t slot) override {
      if (slot != 4 && slot != 6 && slot != 16) return {};
      // The slots used here each get their own number from 4 + 4 * slot: slot 4 gives 20, slot 6
      // gives 28 and slot 16 gives 68. They all share one texture, and any other slot returns an
      // empty block.
      return EmBlock{texture.data(), static_cast<uint32_t>(texture.size()), static_cast<uint16_t>(4 + 4 * slot)};
    }
    enemy_test::Bytes texture = worldtest::TexturePack();
  };
  void SetUp() override {
    Em32Test::SetUp();
    ObjPoolInit(64);
    // Em32Test::SetUp has already bound its mash double, so this binding has to come after it to
    // put the texture slots in reach.
    EmPortsBindAll(&services);
    enemy_test::EffectLog::On();
  }
  void TearDown() override {
    enemy_test::EffectLog::Off();
    ObjPoolClear();
    // The option is global and some tests here switch it on, so it is put back to 0 for whatever
    // runs next.
    g_OptionWork->language2 = 0;
    Em32Test::TearDown();
  }
  static int Nodes(const ModelObject* o) {
    int n = 0;
    for (const ModelData* d = o->dataList; d; d = d->nextNode) ++n;
    return n;
  }
  // Hides the base fixture's member of the same name within this class. Em32Test::TearDown still
  // names the base's own, so the ports don't keep pointing at this one.
  Services services;
};

TEST_F(Em32RemainsTest, TheCostumeChoosesTheRemains) {
  // Costumes 2 and 3 change body and head but share the usual pieces; 4 also replaces the first
  // three pieces and keeps 152 and 153. Costumes 0, 1 and 5 all give the same default set.
  const struct {
    uint8_t costume;
    uint32_t body, head, pieces[5];
  } rows[] = {{2, 173, 174, {149, 150, 151, 152, 153}}, {3, 175, 176, {149, 150, 151, 152, 153}},
              {4, 177, 181, {178, 179, 180, 152, 153}}, {0, 148, 154, {149, 150, 151, 152, 153}},
              {1, 148, 154, {149, 150, 151, 152, 153}}, {5, 148, 154, {149, 150, 151, 152, 153}}};
  for (const auto& r : rows) {
    const Em32RemainsSet& set = Em32RemainsFor(r.costume);
    EXPECT_EQ(set.body, r.body) << int(r.costume);
    EXPECT_EQ(set.head, r.head) << int(r.costume);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(set.pieces[i], r.pieces[i]) << int(r.costume) << " piece " << i;
  }
  // Built hidden at the set-up: the body of six pieces, the head.
  Em32* u = Creature();
  ASSERT_NE(u, nullptr);
  ModelObject* body = u->remainsBody.Get();
  ModelObject* head = u->remainsHead.Get();
  ASSERT_NE(body, nullptr);
  ASSERT_NE(head, nullptr);
  EXPECT_FALSE(body->flags & EM_OBJ_DRAWN);
  EXPECT_FALSE(head->flags & EM_OBJ_DRAWN);
  EXPECT_EQ(Nodes(body), 6);
  // The creature's end takes its remains with it.
  g_EnemyPool.ReleaseNow(u);
  EXPECT_FALSE(UnitIsLive(body));
}

// A killing blow of record 4 beheads him with the option's second language byte set: his routine, no
// hit points, hidden, the remains at his place on their motions; without it he falls with effect 46.
TEST_F(Em32RemainsTest, AKillingBlowBeheadsHimOnlyWithTheOption) {
  for (const uint8_t language : {1, 0}) {
    SCOPED_TRACE(int(language));
    g_OptionWork->language2 = language;
    enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, 700, 1});
    p->script = nullptr;
    p->flags |= EM_OBJ_DRAWN;
    enemy_test::Capsule(p, 0, 300, 1800);
    g_SystemWork->game.playerHp = 100;
    Em32* u = Creature();
    ASSERT_NE(u, nullptr);
    // The log keeps calls from the earlier pass and from the set-up, so it is emptied just before
    // the blow whose effects are counted.
    enemy_test::EffectLog::Calls().clear();
    const Vec4 at{0, 1000, 700, 1}, from{0, 1000, 0, 1};
    ASSERT_EQ(Em32AttackHit(4, u, at, from), 1);
    EXPECT_EQ(g_SystemWork->game.playerHp, 0);
    ModelObject* body = u->remainsBody.Get();
    ASSERT_NE(body, nullptr);
    if (language) {
      EXPECT_EQ(p->ownRoutine, Em32PlBeheaded);
      EXPECT_FALSE(p->flags & EM_OBJ_DRAWN);
      EXPECT_TRUE(body->flags & EM_OBJ_DRAWN);
      EXPECT_FLOAT_EQ(body->position.z, p->position.z);
      ASSERT_NE(body->motion.data, nullptr);
      // Comparing base addresses shows which motion is playing: slot 155 for the body, 156 for the
      // head and, once his routine has run, 157 for the player himself.
      EXPECT_EQ(body->motion.data->base, EmPackSlot(u, 155).data);
      EXPECT_EQ(u->remainsHead.Get()->motion.data->base, EmPackSlot(u, 156).data);
      p->ownRoutine(p);
      EXPECT_EQ(p->motion.data->base, EmPackSlot(u, 157).data);
    } else {
      EXPECT_NE(p->ownRoutine, Em32PlBeheaded);
      EXPECT_FALSE(body->flags & EM_OBJ_DRAWN);
      int fell = 0;
      for (const EmEffectCall& c : enemy_test::EffectLog::Calls()) fell += c.owner == p && c.bank == EM32_BANK && c.number == 46;
      EXPECT_EQ(fell, 1);
    }
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
    g_PlayerUnit = nullptr;
  }
}

// The devour shows the remains in its jaws at the player's frame 110 (the option on) and hides him; an
// escape shows him again, draws the knife in his hand and puts it away at its end.
TEST_F(Em32RemainsTest, TheDevourShowsTheRemainsAndTheEscapeDrawsTheKnife) {
  // Replaces the pack from the base set-up. Motion 158 is given 120 so that the player can reach
  // his frame 110, where the remains appear; the devour's killing event at frame 8 stays.
  PutType(0x32, em_test::Em32Pack(10, {{165, {{8, EM32_EV1}}}}, {{158, 120}}).Build());
  g_OptionWork->language2 = 1;
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape);
    HitSysSat.Init(8);
    enemy_test::ScriptedPlayer* p = PlayerAt({0, 0, -1500, 1});
    p->script = nullptr;
    p->flags |= EM_OBJ_DRAWN;
    Em32* u = Creature();
    ASSERT_NE(u, nullptr);
    g_SystemWork->game.playerHp = 1000;
    services.mash = escape ? 31 : 0;
    EmSetRoutine(u, EM_ROUTINE_NORMAL, EM32_DEVOUR);
    bool knife = false, shown = false;
    for (int f = 0; f < 140; ++f) {
      Frame();
      // The frame doesn't run the player's own routine, so it is called here while he is under it.
      // Without this his frames would not advance and neither the remains nor the knife would
      // show.
      if (p->routine[0] == 4 && p->ownRoutine) p->ownRoutine(p);
      // Both signs last for part of the 140 frames at most, so they are remembered once seen. The
      // knife is gone again by the end, which the check after the loop needs.
      knife = knife || EmKnifeGet() != nullptr;
      shown = shown || (u->remainsBody.Get()->flags & EM_OBJ_DRAWN);
    }
    EXPECT_EQ(shown, !escape) << "the remains in its jaws at his frame 110";
    EXPECT_EQ(!(p->flags & EM_OBJ_DRAWN), !escape);
    EXPECT_EQ(knife, escape) << "the escape draws the knife";
    EXPECT_EQ(EmKnifeGet(), nullptr) << "and puts it away at its end";
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
    g_PlayerUnit = nullptr;
  }
}

}  // namespace

}  // namespace em_em32_test
