// The damage states of the common family: the flinch cases and their guards, the daze loop, the
// knock-down off a ledge with its fall and landing, the fall with no floor, the player's throw and
// finisher draws, and the burning.
#include <gtest/gtest.h>

#include <sstream>

#include "enemy/common/react_fixtures.h"
#include "prog/enemy/common/damage/em_flinch.h"
#include "prog/enemy/common/damage/em_knockdown.h"
#include "prog/enemy/common/damage/em_react_frame.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/world/maths/game_math.h"

namespace enemy_common_damage_states_test {

namespace {

using react_test::Bytes4;
using react_test::RandScript;
using react_test::ReactTest;

const Vec4 kFront{0, 1000, 3000, 1}, kBack{0, 1000, -3000, 1};

class StatesTest : public ReactTest {
 protected:
  void SetUp() override {
    ReactTest::SetUp();
    StandingPlayer({0, 0, 9000, 1}, kMathPi);
  }
  // The damage sub-state entered at step 0 by a hit of the kind on the joint from the point.
  static void Enter(EmCommon* u, uint8_t sub, uint8_t kind, int joint, const Vec4& from, uint8_t argument = 0) {
    Hit(u, kind, joint, 1.0e8f, from);
    u->hitRecord.state = 0;  // taken: only its place and shape remain
    EmSetDamage(u, sub, argument);
  }
};

TEST_F(StatesTest, TheFlinchCaseFollowsTheJointAndTheSide) {
  EmCommon* u = Standing();
  struct Case {
    int joint;
    bool front;
    uint8_t variant, held;
    int flinch;
  } cases[] = {
      {24, true, 0, 0, 9}, {20, true, 0, 0, 8}, {23, true, 0, 0, 6}, {19, true, 0, 0, 5}, {15, true, 0, 0, 4},
      {14, true, 0, 0, 3}, {9, true, 0, 0, 2},  {8, true, 0, 0, 1},  {2, true, 0, 0, 0},  {5, true, 0, 0, 0},
      {15, false, 0, 0, 11}, {9, false, 0, 0, 10}, {24, false, 0, 0, 9}, {20, false, 0, 0, 8}, {2, false, 0, 0, 7},
      {2, true, 0, 12, 12}, {20, true, 6, 0, 5}, {24, true, 6, 0, 6}, {20, false, 22, 0, 5}, {24, false, 22, 0, 6},
      {19, true, 6, 0, 5},
  };
  for (const Case& c : cases) {
    u->variant = c.variant, u->heldKind = c.held;
    EXPECT_EQ(EmFlinchCase(u, c.joint, c.front), c.flinch) << c.joint << (c.front ? " front" : " back") << " v"
                                                          << int(c.variant);
  }
}

// stateTimer guards the flinch: 999 is never cut short, 10 after 10 frames, 0 at once.
TEST_F(StatesTest, TheFlinchGuardDecidesWhenAnotherHitCutsIn) {
  struct Case {
    uint8_t held;
    const Vec4& from;
    int firstOpenFrame;  // 0: never within 40 frames
  } cases[] = {{12, kFront, 0}, {0, kBack, 10}, {0, kFront, 1}};
  for (const Case& c : cases) {
    EmCommon* u = WithMotions({{80, 60}, {68, 60}, {37, 60}, {39, 60}});
    u->heldKind = c.held;
    Enter(u, 0, 2, 2, c.from);
    int open = 0;
    for (int frame = 1; frame <= 40 && !open; ++frame) {
      Damage(u);
      ASSERT_EQ(u->routine[0], EM_ROUTINE_DAMAGE) << frame;
      if (!(u->aiFlags & EM_AI_IN_DAMAGE)) open = frame;
    }
    EXPECT_EQ(open, c.firstOpenFrame) << int(c.held);
    g_EnemyPool.ReleaseNow(u);
  }
}

// The body flinch searches for a step-in point once, 10 frames in: a side point whose landing is where
// the enemy stands takes it to 23 then, not before; a flinch case that clears the delay never searches.
TEST_F(StatesTest, TheBodyFlinchStepsInToAJumpPointAfterTenFrames) {
  family_test::Bytes block =
      family_test::EmiBlock({family_test::Marker{{-2000, 0, 0, 1}, 0.0f, EMI_KIND_JUMP, EMI_JUMP_SIDE_A, 0, 0}});
  Markers(block);
  struct Case {
    const Vec4& from;
    int joint, switchFrame;  // 0: it never switches within 40 frames
  } cases[] = {{kFront, 2, 10}, {kBack, 2, 0}};
  for (const Case& c : cases) {
    EmCommon* u = WithMotions({{68, 60}, {37, 60}, {39, 60}});
    Enter(u, 0, 2, c.joint, c.from);
    int switched = 0;
    for (int frame = 1; frame <= 40 && !switched; ++frame) {
      Damage(u);
      if (u->routine[0] != EM_ROUTINE_DAMAGE) switched = frame;
    }
    EXPECT_EQ(switched, c.switchFrame) << (&c.from == &kFront ? "front" : "back");
    if (c.switchFrame) { EXPECT_EQ(Bytes4(u), "1 23 0 1"); }
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(StatesTest, TheLegFlinchesOfferTheFollowUpEveryFrame) {
  StandingPlayer({0, 0, 1200, 1}, kMathPi);
  EmCommon* u = WithMotions({{56, 30}, {80, 30}});
  Enter(u, 0, 2, 20, kFront);
  RandScript::Set({0});  // no lying stagger (the draw of 2)
  int offered = 0, frames = 0;
  for (; frames < 20 && u->routine[0] == EM_ROUTINE_DAMAGE; ++frames) {
    ActionPromptReset(g_ActionPrompts);
    Track(u);
    Damage(u);
    if (frames == 0) RandScript::Off();
    EXPECT_EQ(u->stateWord, 1) << "the stagger's follow-up";
    if (g_ActionPrompts.count > 0) ++offered;
  }
  EXPECT_EQ(offered, frames) << "offered every frame";
  EXPECT_EQ(frames, 20);
}

TEST_F(StatesTest, TheDazeLoopsFiveToNineTimes) {
  for (uint32_t draw : {0u, 4u}) {
    EmCommon* u = WithMotions({{685, 10}, {687, 10}, {689, 10}});
    Enter(u, 13, 2, 2, kFront);
    RandScript::Set({0});
    int looping = 0;
    for (int frame = 0; frame < 300 && u->routine[0] == EM_ROUTINE_DAMAGE; ++frame) {
      if (u->routine[2] == 1 && RandScript::Queue().empty()) RandScript::Push(draw);
      Damage(u);
      if (u->routine[2] == 2) ++looping;
      if (frame == 0) { EXPECT_EQ(u->stateTimer, 14); }
    }
    RandScript::Off();
    const int loops = 5 + static_cast<int>(draw);
    EXPECT_NEAR(looping, 10 * loops, 2) << loops << " loops of 10 frames";
    EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL) << "then the action choice";
    g_EnemyPool.ReleaseNow(u);
  }
}

// A floor at 0 that ends 300 behind the enemy, a lower one 2000 below: the knock-down from the front
// sends it backwards, the ledge check on the key-0x4 frame sees the drop, and it falls and lands; the
// fall costs 50 a frame.
class LedgeTest : public StatesTest {
 protected:
  EmCommon* OnTheLedge(float lowerFloor) {
    Floor(0.0f, -300.0f, 5000.0f);
    if (lowerFloor > kHitNoFloor) Floor(lowerFloor, -20000.0f, -300.0f);
    const std::vector<std::pair<int, uint8_t>> ledge = {{5, EM_KEY_LEDGE}};
    EmCommon* u = WithMotions({{62, 40, 63, ledge}, {66, 40, 67, ledge}, {82, 30}, {83, 20}, {90, 30}},
                              0, {0, 0, -280, 1});
    u->hp = u->hpMax = 5000;
    RandScript::Set({});  // every draw 1: the front knock-down of slots 66/67, the fall of 82, the landing 83
    for (int i = 0; i < 2000; ++i) RandScript::Push(1);
    return u;
  }
  std::string Trace(EmCommon* u, int frames) {
    std::ostringstream rows;
    std::string last;
    for (int frame = 0; frame < frames && u->routine[0] == EM_ROUTINE_DAMAGE; ++frame) {
      u->prevPosition = u->position;
      Damage(u);
      std::ostringstream key;
      key << Bytes4(u) << " | falling " << u->stateCounter2;
      if (key.str() != last) rows << frame << ": " << key.str() << " | y " << std::lround(u->position.y) << " hp " << u->hp << "\n";
      last = key.str();
    }
    return rows.str();
  }
};

TEST_F(LedgeTest, AKnockDownOffALedgeFallsAndLands) {
  EmCommon* u = OnTheLedge(-2000.0f);
  Enter(u, 4, 5, 2, kFront);
  // The knock-down plays unmirrored (argument 1) and sends it backwards; the ledge check of frame 5
  // sees the lower floor under the point (50, 0, -50): the fall (step 3)
  // lasts 10 frames and costs 10 x 50 (499 at rank 5's scale); it lies (step 5) and then lies in the
  // move routine (sub-state 30).
  EXPECT_EQ(Trace(u, 200),
            "0: 2 4 1 1 | falling 0 | y 0 hp 5000\n"
            "6: 2 4 3 1 | falling 0 | y 0 hp 5000\n"
            "7: 2 4 3 1 | falling 1 | y -120 hp 5000\n"
            "8: 2 4 3 1 | falling 2 | y -260 hp 5000\n"
            "9: 2 4 3 1 | falling 3 | y -420 hp 5000\n"
            "10: 2 4 3 1 | falling 4 | y -600 hp 5000\n"
            "11: 2 4 3 1 | falling 5 | y -800 hp 5000\n"
            "12: 2 4 3 1 | falling 6 | y -1020 hp 5000\n"
            "13: 2 4 3 1 | falling 7 | y -1260 hp 5000\n"
            "14: 2 4 3 1 | falling 8 | y -1520 hp 5000\n"
            "15: 2 4 3 1 | falling 9 | y -1800 hp 5000\n"
            "16: 2 4 5 1 | falling 10 | y -2000 hp 4501\n"
            "37: 1 30 0 0 | falling 10 | y -2000 hp 4501\n");
}

TEST_F(LedgeTest, AtTheEdgeOfAnUnbrokenFloorItDoesNotFall) {
  Floor(0.0f, -20000.0f, 5000.0f);
  const std::vector<std::pair<int, uint8_t>> ledge = {{5, EM_KEY_LEDGE}};
  EmCommon* u = WithMotions({{62, 40, 63, ledge}, {66, 40, 67, ledge}}, 0, {0, 0, -280, 1});
  u->hp = 5000;
  Enter(u, 4, 5, 2, kFront);
  for (int i = 0; i < 60 && u->routine[0] == EM_ROUTINE_DAMAGE; ++i) {
    Damage(u);
    EXPECT_NE(u->routine[2], 3) << "no fall";
  }
  EXPECT_EQ(Bytes4(u), "1 30 0 0");
  EXPECT_EQ(u->hp, 5000);
}

TEST_F(LedgeTest, AFallOfMoreThanSixtyFramesKillsOnLanding) {
  EmCommon* u = OnTheLedge(-50000.0f);
  Enter(u, 4, 5, 2, kFront);
  Trace(u, 400);
  EXPECT_GT(u->stateCounter2, 60);
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
  EXPECT_FLOAT_EQ(u->position.y, -50000.0f);
}

// With no floor below, the fall used to go on for ever; below -99000 it lands there and dies.
TEST_F(LedgeTest, AFallWithNoFloorLandsAndDiesBelowTheLimit) {
  EmCommon* u = OnTheLedge(kHitNoFloor);
  Enter(u, 4, 5, 2, kFront);
  Trace(u, 400);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING) << "it landed";
  EXPECT_EQ(u->hp, 0);
  EXPECT_LT(u->position.y, EM_FALL_FLOOR_LIMIT);
  EXPECT_GT(u->position.y, EM_FALL_FLOOR_LIMIT - 3000.0f) << "in the frame it passed the limit";
}

TEST_F(LedgeTest, TheMerchantTakesNoFallDamage) {
  EmCommon* u = OnTheLedge(-2000.0f);
  u->variant = 6;
  Enter(u, 4, 5, 2, kFront);
  Trace(u, 200);
  EXPECT_EQ(u->hp, 5000);
}

// The player's throw (16) kills on draws 0 to 39 of 100, else takes 300; the finisher (20) 9999 or 1000.
TEST_F(StatesTest, TheThrowAndTheFinisherKillOnTheLowDraws) {
  struct Case {
    uint8_t sub;
    uint32_t draw;
    int16_t hp;
  } cases[] = {{16, 39, 0}, {16, 40, 20000 - 299}, {20, 39, 0}, {20, 40, 20000 - 999}, {16, 139, 0}};
  for (const Case& c : cases) {
    SetRank(5);  // a kill's rank event may have moved it
    EmCommon* u = Standing(0, 20000);
    u->aiFlags |= EM_AI_HEAD_DESTROYED;  // no voices: no draws of their own
    Enter(u, c.sub, 0, 2, kFront);
    RandScript::Set({c.draw});
    Damage(u);
    RandScript::Off();
    EXPECT_EQ(u->hp, c.hp) << int(c.sub) << " " << c.draw;
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(StatesTest, ABurningEnemyTakesFiveHundredAndTenAFrameForFiftyFrames) {
  EmCommon* u = WithMotions({{100, 80}});
  u->hp = 5000;
  Enter(u, 11, 2, 2, kFront);
  for (int i = 0; i < 70 && u->routine[0] == EM_ROUTINE_DAMAGE; ++i) Damage(u);
  const double s = 2.0 - 5 * static_cast<double>(0.2f);  // rank 5's damage scale
  EXPECT_EQ(u->hp, 5000 - static_cast<int>(500 * s) - 50 * static_cast<int>(10 * s)) << "1000 before the rank's scale";
  EXPECT_FALSE(u->aiFlags & EM_AI_IN_DAMAGE) << "a burning enemy on its feet can be interrupted";
}

// While its hit points are spent, a burning body darkens its live props every frame: the carried one,
// the joined one and the slots beside it; a released prop is left alone, and none while it lives.
TEST_F(StatesTest, ABurntBodyDarkensItsLivePropsEachFrame) {
  EmCommon* u = WithMotions({{100, 80}});
  EnemyBase* carried = enemy_test::Plain(0x70, {0, 0, -30000, 1});
  EnemyBase* joined = enemy_test::Plain(0x71, {0, 0, -31000, 1});
  EnemyBase* beside = enemy_test::Plain(0x72, {0, 0, -32000, 1});
  EnemyBase* gone = enemy_test::Plain(0x73, {0, 0, -33000, 1});
  u->carriedProp.object.Set(carried);
  u->bodyLink.object.Set(joined);
  u->bodyLinkProps[1].Set(beside);
  u->bodyLinkProps[3].Set(gone);
  g_EnemyPool.ReleaseNow(gone);
  u->hp = 5000;
  Enter(u, 11, 2, 2, kFront);
  Damage(u);
  EXPECT_TRUE(react.darkened.empty()) << "not while it lives";
  u->hp = 0;
  Damage(u);
  Damage(u);
  const std::vector<ModelObject*> frame = {carried, joined, beside};
  std::vector<ModelObject*> both = frame;
  both.insert(both.end(), frame.begin(), frame.end());
  EXPECT_EQ(react.darkened, both);
}

// Over a railing, the hanging cabin the enemy rides lets it go when the 20-frame delay has run out: the
// cabin's places through the object port, then the enemy's own link; a cabin no longer live is not asked.
TEST_F(StatesTest, OverARailingTheCabinLetsTheEnemyGoAfterTwentyFrames) {
  for (bool live : {true, false}) {
    EmCommon* u = WithMotions({{94, 80}, {96, 80}});
    u->hp = 5000;
    EnemyBase* cabin = enemy_test::Plain(0x70, {0, 0, -30000, 1});
    u->cabinObject.Set(cabin);
    if (!live) g_EnemyPool.ReleaseNow(cabin);
    Enter(u, 7, 2, 2, kFront);
    Damage(u);  // step 0: the delay set
    for (int i = 0; i < 19; ++i) Damage(u);
    EXPECT_TRUE(react.detached.empty()) << "not before the delay's last frame";
    EXPECT_TRUE(u->cabinObject.Held());
    Damage(u);
    if (live) {
      ASSERT_EQ(react.detached.size(), 1u);
      EXPECT_EQ(react.detached[0].first, cabin);
      EXPECT_EQ(react.detached[0].second, u);
    } else {
      EXPECT_TRUE(react.detached.empty()) << "a cabin no longer live";
    }
    EXPECT_FALSE(u->cabinObject.Held());
    react.detached.clear();
    g_EnemyPool.ReleaseNow(u);
    if (live) g_EnemyPool.ReleaseNow(cabin);
  }
}

TEST_F(StatesTest, ADeadEnemyWithALegHitDiesWhenTheMotionEnds) {
  EmCommon* u = WithMotions({{88, 20}});
  u->hp = 0;
  Enter(u, 3, 2, 19, kFront);
  int frames = 0;
  while (u->routine[0] == EM_ROUTINE_DAMAGE && frames < 60) Damage(u), ++frames;
  EXPECT_EQ(Bytes4(u), "3 0 0 1");
  EXPECT_GE(frames, 20) << "not before the motion's end";
}

}  // namespace

namespace {

// The head flinch throws the carried prop off (always for variant 2), but only the unit it took: a
// prop released and its slot given to another unit is not touched.
TEST_F(StatesTest, TheHeadFlinchThrowsOnlyTheLivePropItTook) {
  EmCommon* u = Standing(2, 5000);
  EnemyBase* prop = enemy_test::Plain(0x70, {0, 0, -30000, 1});
  u->carriedProp.object.Set(prop);
  u->carriedPropKind = 1;
  Enter(u, 1, 2, 5, kFront);
  Damage(u);
  ASSERT_EQ(react.scattered.size(), 1u);
  EXPECT_EQ(react.scattered[0].first, prop);
  EXPECT_EQ(react.scattered[0].second, 2);
  EXPECT_EQ(u->carriedProp.object.Get(), nullptr);

  EnemyBase* gone = enemy_test::Plain(0x70, {0, 0, -31000, 1});
  u->carriedProp.object.Set(gone);
  g_EnemyPool.ReleaseNow(gone);
  EnemyBase* stranger = enemy_test::Plain(0x71, {0, 0, -32000, 1});
  ASSERT_EQ(static_cast<void*>(stranger), static_cast<void*>(gone)) << "the slot is taken again";
  Enter(u, 1, 2, 5, kFront);
  Damage(u);
  EXPECT_EQ(react.scattered.size(), 1u) << "the stranger is not thrown";
}

TEST_F(StatesTest, TheKillingGrabCatchesThePlayerAndDiesAtItsEnd) {
  EmCommon* u = WithMotions({{697, 40}});
  u->hp = 5000;
  Enter(u, 21, 0, 2, kFront);
  Damage(u);
  EXPECT_EQ(react.handOvers, 1) << "the player is caught";
  EXPECT_EQ(u->hp, 0);
  int frames = 1;
  while (u->routine[0] == EM_ROUTINE_DAMAGE && frames < 100) Damage(u), ++frames;
  EXPECT_EQ(Bytes4(u), "3 0 0 1");
  EXPECT_GE(frames, 40) << "at the end of its motion";
}

}  // namespace

namespace {

// Blown away (18): after its 12 guarded frames it lands on a floor under it and pays 50 a frame of
// flight; a flight whose motion ends before any landing kills.
TEST_F(StatesTest, ABlownAwayEnemyLandsOrDiesWhenItsFlightEnds) {
  for (bool floor : {true, false}) {
    if (floor) Floor(0.0f, -5000.0f, 5000.0f);
    EmCommon* u = WithMotions({{692, 60}, {693, 20}}, 0, {0, 0, floor ? 0.0f : 20000.0f, 1});
    u->hp = 5000;
    Enter(u, 18, 37, 2, kFront);
    for (int i = 0; i < 100 && u->routine[0] == EM_ROUTINE_DAMAGE && u->routine[2] < 2; ++i) Damage(u);
    EXPECT_EQ(u->routine[2], 2) << "landed";
    if (floor) {
      EXPECT_EQ(u->stateCounter2, 13) << "the guarded frames and the landing frame";
      EXPECT_EQ(u->hp, 5000 - static_cast<int>(13 * 50 * (2.0 - 5 * static_cast<double>(0.2f))));
    } else {
      EXPECT_EQ(u->hp, 0) << "the flight ended in the air";
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

}  // namespace

}  // namespace enemy_common_damage_states_test
