// The hit intake of the common family: the alert-event reactions, the links that make any hit fatal,
// the ride states, the merchant's ignored kinds, the fuse hit, the first-hit record and the hit joint;
// and the one table of the four reaction choosers.
#include <gtest/gtest.h>

#include "enemy/common/react_fixtures.h"
#include "prog/enemy/common/damage/em_intake.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"

namespace enemy_common_damage_intake_test {

namespace {

using react_test::Bytes4;
using react_test::RandScript;
using react_test::ReactTest;

// The tests drive the intake in two ways: through EmCommonTakeHit, which takes alert events,
// damage and the reaction together, or by calling a chooser directly on a hit already set, which
// leaves the intake's own checks out.
class IntakeTest : public ReactTest {
 protected:
  // The base fixture must be set up before the player is placed. The player's z of 9000 is relied
  // on later, where an armoured variant's hit position is expected to become the player's place.
  void SetUp() override {
    ReactTest::SetUp();
    StandingPlayer({0, 0, 9000, 1}, kMathPi);
  }
  // An alert event of the kind over the enemy's place.
  static void Alert(const EmCommon* u, int32_t kind) {
    // A failed ASSERT in this helper returns from the helper only; the test body would carry on
    // without the event.
    ASSERT_TRUE(AlertEventAdd(&g_AlertEventPool, kind, 75, u->position, 2000.0f, 2000.0f));
  }
  // Adds to a standing enemy what the EmCommonTakeHit tests start from: the drawn flag and a hit
  // timer at zero. Tests that call a chooser directly use Standing alone.
  EmCommon* Hittable(uint8_t variant, int16_t hp) {
    EmCommon* u = Standing(variant, hp);
    u->flags |= EM_FLAG_DRAWN;
    EmHitSetTimer(&u->hitRecord, 0, 0);
    return u;
  }
};

// The expected strings are the four routine bytes: a leading 1 is the normal routine, 2 damage and
// 3 dying. The rows pair 5000 hit points, which outlast the event, with 10, which do not, so the
// same posture shows both outcomes: lying gives 2 10 when it lives and 3 1 when it dies.
TEST_F(IntakeTest, AlertEventsReactByPostureAndVariant) {
  struct Case {
    uint32_t posture;
    uint8_t variant;
    int16_t hp;
    int32_t kind;
    const char* routine;
    bool killed;
    const char* what;
  } cases[] = {
      {EM_AI_PARTNER_HELD, 0, 5000, 1, "2 12 0 0", false, "holding the partner: 1200 and the drop"},
      {EM_AI_POSTURE_5, 0, 5000, 4, "2 5 0 0", false, "posture 5"},
      {EM_AI_POSTURE_6, 0, 5000, 5, "2 6 0 0", false, "posture 6"},
      {EM_AI_POSTURE_4_SURVIVE, 0, 5000, 7, "1 0 0 0", false, "the surviving posture stays while it lives"},
      {EM_AI_POSTURE_4_SURVIVE, 0, 10, 1, "2 4 0 0", true, "and falls when it killed"},
      {EM_AI_POSTURE_4, 0, 5000, 1, "2 4 0 0", false, "posture 4"},
      {0, 10, 5000, 1, "2 14 0 0", false, "an armoured variant turns to the player"},
      {0, 13, 10, 1, "2 11 0 1", true, "killed by its 200 it burns"},
      {0, 2, 5000, 1, "2 17 0 0", false, "variant 2 turns"},
      {0, 2, 10, 1, "2 11 0 1", true, "killed it burns"},
      {EM_AI_LYING, 0, 5000, 1, "2 10 0 0", false, "lying: the lying hit"},
      {EM_AI_LYING, 0, 10, 1, "3 1 0 0", true, "killed lying it dies lying"},
      {0, 0, 500, 1, "2 11 0 1", false, "anyone else burns without damage"},
      {0, 0, 500, 2, "1 0 0 0", false, "kind 2 is no alert event it reacts to"},
  };
  for (const Case& c : cases) {
    EmCommon* u = Hittable(c.variant, c.hp);
    u->aiFlags |= c.posture;
    Alert(u, c.kind);
    EmCommonTakeHit(u);
    EXPECT_EQ(Bytes4(u), c.routine) << c.what;
    EXPECT_EQ(u->hp <= 0, c.killed) << c.what;
    // The guard time is set even when the routine does not change, as with the surviving posture.
    // The kind 2 row is left out because no reaction took place.
    if (c.kind != 2) { EXPECT_EQ(u->areaGuardTimer, 120u) << c.what; }
    if (c.variant == 10) { EXPECT_FLOAT_EQ(u->hitRecord.position.z, 9000.0f) << "the player's place"; }
    if (c.posture == 0 && c.variant == 0 && c.kind == 1) { EXPECT_EQ(u->hp, 500) << "no damage"; }
    // The event lies over the place where the next row's enemy will stand, so it must go before
    // that enemy is made, or two events would act on one case.
    ClearAlerts();
    g_EnemyPool.ReleaseNow(u);
  }
}

// The one alert event stays in the pool for all four intakes, so a routine that stays at 1 0 0 0
// is due to the guard or the room rule and not to a missing event. The last intake proves that the
// event still works.
TEST_F(IntakeTest, TheAreaGuardAndTheGuardedRoomKeepAlertEventsAway) {
  EmCommon* u = Hittable(0, 500);
  Alert(u, 1);
  EmCommonTakeHit(u);
  ASSERT_EQ(Bytes4(u), "2 11 0 1");
  // Puts the enemy back into its normal routine by hand; byte 2 needs no reset because the string
  // just checked has it at 0.
  u->routine[0] = EM_ROUTINE_NORMAL, u->routine[1] = u->routine[3] = 0;
  // Counts the guard down from 120 to 1, the last value at which it still has to hold.
  for (int i = 0; i < 119; ++i) --u->areaGuardTimer;
  EmCommonTakeHit(u);
  EXPECT_EQ(Bytes4(u), "1 0 0 0") << "the guard still runs";
  // With the guard at 0 only the room rule can keep the event away. It needs both parts: the same
  // room with start kind 0 reacts again below.
  u->areaGuardTimer = 0;
  g_SystemWork->game.currentRoom = 0x200;
  u->startKind = 24;
  EmCommonTakeHit(u);
  EXPECT_EQ(Bytes4(u), "1 0 0 0") << "start kind 24 in room 0x200";
  u->startKind = 0;
  EmCommonTakeHit(u);
  EXPECT_EQ(Bytes4(u), "2 11 0 1");
}

// The alert event is in reach as well, so the untouched guard timer shows that the pending shot
// was handled first and the event was passed over.
TEST_F(IntakeTest, APendingHitSkipsTheAlertEvents) {
  EmCommon* u = Hittable(0, 500);
  Alert(u, 1);
  Hit(u, 2, 2);
  EmCommonTakeHit(u);
  EXPECT_EQ(u->areaGuardTimer, 0u) << "no alert reaction";
  EXPECT_EQ(Bytes4(u), "2 0 0 0") << "the shot's flinch";
  EXPECT_EQ(u->hitRecord.state, 0) << "the hit is consumed";
}

TEST_F(IntakeTest, ABoundOrScriptLinkedEnemyDiesOfAnyHit) {
  EnemyBase* link = enemy_test::Plain(0x70, {0, 0, -30000, 1});
  for (int linkKind = 0; linkKind < 2; ++linkKind) {
    EmCommon* u = Hittable(0, 500);
    // The two kinds of link are tried on separate enemies, so each must be enough by itself to
    // take the 500 hit points to 0. The reaction is skipped too: the routine bytes stay as they
    // were.
    if (linkKind == 0)
      u->boundUnit.Set(link);
    else
      u->scriptLink.Set(link);
    Hit(u, 14, 2);
    EmCommonTakeHit(u);
    EXPECT_EQ(u->hp, 0) << linkKind;
    EXPECT_EQ(Bytes4(u), "1 0 0 0") << "its own routine takes it to the death";
    EXPECT_EQ(u->hitRecord.state, 0);
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(IntakeTest, TheRideStatesTakeTheirOwnSteps) {
  EmCommon* u = Hittable(0, 500);
  // Only the sub-state byte is changed; the enemy remains in its normal routine, which is why the
  // later strings still begin with 1.
  u->routine[1] = 94;
  u->aiFlags |= EM_AI_IN_DAMAGE;
  Hit(u, 2, 2);
  EmCommonTakeHit(u);
  EXPECT_EQ(u->hp, 500) << "sub-state 94 takes no damage";
  EXPECT_EQ(u->hitRecord.state, 0);
  EXPECT_TRUE(StatFlagTest(34)) << "but the first hit is recorded";

  u->routine[1] = 95, u->routine[2] = 1;
  Hit(u, 2, 2);
  EmCommonTakeHit(u);
  EXPECT_LT(u->hp, 500);
  EXPECT_EQ(Bytes4(u), "1 95 4 0") << "alive: step 4";
  // Back to step 1 with the ride-hit timer running, so a step of 4 would mean that the timer was
  // ignored.
  u->routine[2] = 1, u->rideHitTimer = 10;
  Hit(u, 2, 2);
  EmCommonTakeHit(u);
  EXPECT_EQ(Bytes4(u), "1 95 1 0") << "the ride-hit timer keeps the step";
  // The test leaves the timer as set above, and the step still goes to 6: a fatal hit is not held
  // back by it.
  u->hp = 1;
  Hit(u, 2, 2);
  EmCommonTakeHit(u);
  EXPECT_EQ(Bytes4(u), "1 95 6 0") << "dead: step 6";
}

TEST_F(IntakeTest, TheMerchantLeavesItsIgnoredKindsPending) {
  // One hit point makes a hit that gets through fatal, so an ignored kind cannot pass unnoticed.
  // The same unit then takes kind 2 and dies, which shows that the kind made the difference.
  EmCommon* u = Hittable(6, 1);
  for (uint8_t kind : {14, 20, 22, 23, 25, 31, 32, 42}) {
    Hit(u, kind, 2);
    EmCommonTakeHit(u);
    EXPECT_TRUE(u->hitRecord.state & EM_HIT_PENDING) << int(kind);
    EXPECT_EQ(Bytes4(u), "1 0 0 0");
  }
  Hit(u, 2, 2);
  EmCommonTakeHit(u);
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(Bytes4(u), "3 2 0 0");
}

// Held kind 9 is lit only by a hit on the joint of the holding hand: 9 normally, 15 when the enemy
// is mirrored. Kinds 0 and 16 leave the fuse at 0 even on the right joint.
TEST_F(IntakeTest, AFuseHitOnTheHandSetsTheFuseAndTheFirstHitIsRecordedOnce) {
  struct Case {
    uint32_t placeFlags;
    int joint;
    uint8_t kind;
    int32_t fuse;
  } cases[] = {
      {0, 9, 2, 3}, {0, 15, 2, 0}, {EM_PLACE_MIRRORED, 15, 2, 3}, {EM_PLACE_MIRRORED, 9, 2, 0}, {0, 9, 0, 0}, {0, 9, 16, 0},
  };
  for (const Case& c : cases) {
    EmCommon* u = Hittable(0, 5000);
    u->heldKind = 9;
    u->placeFlags = c.placeFlags;
    ASSERT_NE(ShapeOf(u, c.joint), nullptr) << c.joint;
    Hit(u, c.kind, c.joint);
    EmCommonTakeHit(u);
    EXPECT_EQ(u->fuseTimer, c.fuse) << c.joint << " kind " << int(c.kind);
    g_EnemyPool.ReleaseNow(u);
  }
  EXPECT_TRUE(StatFlagTest(34));
  EmCommon* u = Hittable(0, 5000);
  u->position = Vec4{100, 0, 200, 1};
  // A marker unlike the enemy's x of 100, so a second record would overwrite it and be seen.
  g_SystemWork->lastShotPoint[0] = 7.0f;
  Hit(u, 2, 2);
  EmCommonTakeHit(u);
  EXPECT_FLOAT_EQ(g_SystemWork->lastShotPoint[0], 7.0f) << "status flag 34 is set: no second record";
}

TEST_F(IntakeTest, TheFirstHitStoresThePlaceOfTheEnemy) {
  EmCommon* u = Hittable(0, 5000);
  u->position = Vec4{100, 0, 200, 1};
  // The record is made only while status flag 34 is clear, so the test would prove nothing if the
  // flag were already set.
  ASSERT_FALSE(StatFlagTest(34));
  Hit(u, 2, 2);
  EmCommonTakeHit(u);
  EXPECT_TRUE(StatFlagTest(34));
  EXPECT_FLOAT_EQ(g_SystemWork->lastShotPoint[0], 100.0f);
  EXPECT_FLOAT_EQ(g_SystemWork->lastShotPoint[2], 200.0f);
}

// The hit joint is read only from a shape of the unit's own chain: another unit's head shape is the
// body, so the shot flinches (0) instead of the head flinch (1).
TEST_F(IntakeTest, TheHitJointComesOnlyFromTheUnitsOwnShapes) {
  EmCommon* other = Standing(0, 500, {0, 0, -20000, 1});
  EmCommon* u = Hittable(0, 5000);
  HitShape* head = ShapeOf(other, EM_JOINT_HEAD);
  ASSERT_NE(head, nullptr);
  const Vec4 at{0, 1000, 3000, 1};
  // The hit is written straight into the record so that it can carry a shape belonging to another
  // unit.
  EmHitSet(&u->hitRecord, 0, 0, 2, &at, 0, head);
  EXPECT_EQ(EmReactHitJoint(u), EM_JOINT_BODY);
  EmCommonTakeHit(u);
  EXPECT_EQ(Bytes4(u), "2 0 0 0");
  Hit(u, 2, EM_JOINT_HEAD);
  EXPECT_EQ(EmReactHitJoint(u), EM_JOINT_HEAD);
}

// The choosers by (kind, hit joint, posture bits, alive, variant, held kind, head prop, distance, draws).
TEST_F(IntakeTest, TheReactionChoosersTable) {
  // Distances are compared squared, so no root is needed: 500 becomes 250000. The middle distance
  // of 3000 is near for kind 7, which knocks down, but not close for kind 13, which bursts a body
  // at 500 and only knocks it down at 3000.
  constexpr float kNear = 500.0f * 500.0f, kMid = 3000.0f * 3000.0f, kFar = 8000.0f * 8000.0f;
  struct Case {
    uint8_t kind;
    int joint;
    uint32_t posture;
    bool alive;
    uint8_t variant, held;
    bool prop;
    float distance2;
    std::initializer_list<uint32_t> draws;
    const char* routine;
    const char* what;
  } cases[] = {
      // Shots.
      {2, 2, 0, true, 0, 0, false, kFar, {}, "2 0 0 0", "a standing enemy flinches by joint"},
      {2, 2, EM_AI_ON_THE_MOVE, true, 0, 0, false, kFar, {}, "2 2 0 0", "on the move"},
      {2, 19, EM_AI_ON_THE_MOVE, true, 0, 0, false, kFar, {}, "2 3 0 0", "on the move, a leg"},
      {2, 5, 0, true, 0, 0, false, kFar, {}, "2 1 0 0", "the head"},
      {2, 37, 0, true, 10, 0, false, kFar, {}, "2 15 0 0", "the core of an armoured variant"},
      {2, 2, EM_AI_PARTNER_HELD, true, 0, 0, false, kFar, {}, "2 12 0 0", "holding the partner"},
      {2, 2, EM_AI_POSTURE_5, true, 0, 0, false, kFar, {}, "2 5 0 0", "posture 5"},
      {2, 2, EM_AI_POSTURE_5, true, 22, 0, false, kFar, {}, "1 0 0 0", "variant 22 ends after the effects"},
      {2, 2, EM_AI_POSTURE_8, true, 0, 0, false, kFar, {}, "2 8 0 0", "posture 8"},
      {2, 2, EM_AI_LYING, true, 0, 0, false, kFar, {}, "2 10 0 0", "lying"},
      {2, 2, EM_AI_IN_DAMAGE, true, 0, 0, false, kFar, {}, "1 0 0 0", "an uninterruptible state"},
      {2, 2, 0, true, 0, 4, false, kFar, {1, 1}, "2 0 0 0", "armed: the skip drawn again, the flinch"},
      {2, 2, 0, true, 2, 0, false, kFar, {}, "1 0 0 0", "variant 2 ignores body hits of kind 2"},
      {9, 2, 0, true, 2, 0, false, kFar, {5}, "2 17 0 0", "kind 9 on a draw of 5 or more turns it"},
      {9, 2, 0, true, 2, 0, false, kFar, {4}, "1 0 0 0", "below it ignores"},
      {2, 5, 0, true, 2, 0, false, kFar, {10}, "2 1 0 0", "its head on a draw of 0 in 10"},
      {2, 2, 0, false, 0, 0, false, kFar, {}, "3 2 0 0", "dead: the collapse where it stands"},
      {2, 8, 0, false, 0, 0, false, kFar, {1}, "2 4 0 0", "dead on an arm: the knock-down"},
      {2, 8, 0, false, 0, 0, false, kFar, {0}, "3 2 0 0", "on a draw of 0 the collapse"},
      {2, 5, 0, false, 0, 0, false, kFar, {1}, "2 4 0 0", "dead on the head, no burst allowed: the knock-down"},
      {2, 2, EM_AI_LYING, false, 0, 0, false, kFar, {}, "3 1 0 0", "dead lying"},
      {2, 19, EM_AI_ON_THE_MOVE, false, 0, 0, false, kFar, {}, "2 3 0 0", "dead on the move, a leg"},
      {2, 2, 0, false, 10, 0, false, kFar, {}, "3 2 0 0", "an armoured variant collapses"},
      // Ranged.
      {7, 2, 0, true, 0, 0, false, kMid, {}, "2 4 0 0", "near: the knock-down"},
      {7, 2, 0, true, 0, 0, false, kFar, {}, "2 0 0 0", "far: the flinch"},
      {7, 23, EM_AI_ON_THE_MOVE, true, 0, 0, false, kFar, {}, "2 3 0 0", "far on the move, a leg"},
      {7, 5, 0, true, 2, 0, false, kMid, {}, "2 1 0 0", "variant 2, near, the head"},
      {7, 2, 0, true, 10, 0, false, kMid, {}, "1 0 0 0", "the armoured variants ignore it"},
      {7, 2, 0, false, 0, 0, false, kMid, {}, "2 4 0 0", "dead: the knock-down"},
      // Blasts.
      {5, 2, 0, true, 0, 0, false, kFar, {}, "2 4 0 0", "a blast knocks down"},
      {28, 19, 0, true, 0, 0, false, kFar, {}, "2 0 0 0", "kind 28 on a leg flinches"},
      {28, 5, 0, true, 0, 0, false, kFar, {}, "2 1 0 0", "kind 28 on the head"},
      {5, 2, 0, true, 10, 0, false, kFar, {}, "2 14 0 0", "an armoured variant turns"},
      {13, 2, 0, false, 0, 0, false, kNear, {}, "3 5 0 1", "a close strong blast bursts the body"},
      {19, 2, 0, false, 0, 0, false, kNear, {}, "3 5 0 1", "kind 19"},
      {41, 2, 0, false, 0, 0, false, kNear, {}, "3 5 0 1", "kind 41"},
      {13, 2, 0, false, 0, 0, false, kMid, {}, "2 4 0 0", "not close: the knock-down"},
      {13, 2, 0, false, 0, 4, false, kNear, {}, "2 4 0 0", "held kind 4 keeps it whole"},
      {13, 2, 0, true, 0, 9, false, kFar, {}, "3 5 0 0", "a held fuse blows up"},
      {45, 2, 0, true, 0, 0, false, kFar, {}, "3 5 0 2", "kind 45"},
      // Strikes.
      {0, 2, 0, true, 0, 0, false, kFar, {}, "2 4 0 1", "a strike knocks down"},
      {36, 2, 0, true, 0, 0, false, kFar, {}, "2 0 0 0", "kind 36 flinches"},
      {37, 2, 0, true, 0, 0, false, kFar, {}, "2 18 0 0", "kind 37 blows it away"},
      {0, 2, EM_AI_POSTURE_4_SURVIVE, true, 0, 0, false, kFar, {}, "1 0 0 0", "the surviving posture ignores"},
      {0, 24, EM_AI_ON_THE_MOVE, false, 0, 0, false, kFar, {}, "2 3 0 0", "dead on the move, a leg"},
  };
  // The chooser is called through the table by kind, so a row also checks which chooser that kind
  // leads to. No damage is worked out here: a dead case simply starts with 0 hit points.
  for (const Case& c : cases) {
    EmCommon* u = Standing(c.variant, c.alive ? 5000 : 0);
    u->aiFlags |= c.posture;
    u->heldKind = c.held;
    // Starts the armed rows at a skip of 0, where the enemy flinches and a new skip is drawn.
    u->flinchSkip = 0;
    if (c.joint == EM_JOINT_CORE) ShapeOf(u, EM_JOINT_HEAD)->joint = EM_JOINT_CORE;  // the armoured set's shape
    ASSERT_NE(ShapeOf(u, c.joint), nullptr) << c.what;
    Hit(u, c.kind, c.joint, c.distance2);
    // The draws are set last, after the enemy and its hit are made, so that the chooser gets the
    // first of them. An empty list makes the draws 0.
    RandScript::Set(c.draws);
    EmReactionTable[c.kind](u);
    EXPECT_EQ(Bytes4(u), c.routine) << c.what;
    RandScript::Off();
    g_EnemyPool.ReleaseNow(u);
  }
}

// The same strike on a living enemy gives 2 4 0 1 in the table above; the player kind alone
// changes it to 2 19.
TEST_F(IntakeTest, PlayerKindFiveKnocksDownWithItsOwnStrike) {
  g_SystemWork->game.playerKind = 5;
  EmCommon* u = Standing(0, 5000);
  Hit(u, 0, 2);
  EmReactStrike(u);
  EXPECT_EQ(Bytes4(u), "2 19 0 0");
}

TEST_F(IntakeTest, AnArmedEnemyIgnoresTwoToFourHitsBetweenFlinches) {
  EmCommon* u = Standing(0, 30000);
  u->heldKind = 4;
  u->flinchSkip = 0;
  std::string seen;
  // Every hit draws the ledge probe's chance (1: no fall) and, at a skip of 0, the new skip 2 + 2.
  RandScript::Set({1, 2, 1, 1, 1, 1, 1, 2});
  for (int i = 0; i < 6; ++i) {
    // Each hit must find the enemy in its normal routine; otherwise the damage routine left by an
    // earlier flinch would be counted again.
    u->routine[0] = EM_ROUTINE_NORMAL, u->routine[1] = u->routine[2] = u->routine[3] = 0;
    Hit(u, 2, 2);
    EmReactShot(u);
    seen += u->routine[0] == EM_ROUTINE_DAMAGE ? 'F' : '-';
  }
  EXPECT_EQ(seen, "F----F") << "a flinch, four ignored (2 + 2), a flinch";
}

// The limit follows the rank: rank 1 allows one revival and rank 2 allows two, so a count of 2 at
// rank 2 refuses. The first draw decides the chance (3 revives, 5 does not) and the second the
// delay, 30 times the draw plus 1: a draw of 2 gives 61.
TEST_F(IntakeTest, RevivalsAreCountedPerRoomByRank) {
  struct Case {
    uint8_t rank;
    uint16_t counted;
    std::initializer_list<uint32_t> draws;
    bool revives;
    uint32_t delay;
  } cases[] = {
      {2, 0, {3, 0}, true, 1}, {2, 1, {3, 1}, true, 31}, {5, 0, {3, 2}, true, 61}, {2, 2, {3, 0}, false, 0},
      {1, 1, {3, 0}, false, 0}, {1, 0, {3, 0}, true, 1}, {5, 0, {5, 0}, false, 0},
  };
  for (const Case& c : cases) {
    SetRank(c.rank);
    EmCommon* u = Standing(0, 0);
    u->placeFlags |= EM_PLACE_SETUP_CLEARED;
    // The count belongs to the room and outlives the enemy released at the end of a row, so it is
    // cleared before the row's own count is put in.
    EmSharedClearCount(u->sharedCounters, EM_SHARED_REVIVALS);
    EmSharedAdd(u->sharedCounters, EM_SHARED_REVIVALS, c.counted);
    RandScript::Set(c.draws);
    // The question also carries out the revival, restoring hit points and raising the shared
    // count, so it may be asked only once per row.
    EXPECT_EQ(EmCommonMayRevive(u), c.revives) << int(c.rank) << " " << c.counted;
    if (c.revives) {
      EXPECT_EQ(u->hp, 3000);
      EXPECT_EQ(u->reviveDelay, c.delay);
      EXPECT_TRUE(u->aiFlags & EM_AI_HEAD_DESTROYED);
      EXPECT_EQ(u->sharedCounted, 1);
      EXPECT_EQ(EmSharedGetCount(u->sharedCounters, EM_SHARED_REVIVALS), c.counted + 1);
    }
    RandScript::Off();
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(IntakeTest, HeadDestructionNeedsTheGoreByteButTheRevivalDoesNot) {
  EmCommon* u = Standing(0, 0);
  EXPECT_FALSE(EmHeadDestroy(u, 0, false)) << "without the gore byte no head is destroyed";
  EXPECT_FALSE(u->aiFlags & EM_AI_HEAD_DESTROYED);
  // From here on the gore byte is set, so the refusal for variant 13 at the end comes from the
  // variant and not from the option.
  g_OptionWork->language2 = 1;
  EmCommon* v = Standing(0, 0, {0, 0, 5000, 1});
  EXPECT_TRUE(EmHeadDestroy(v, 1, false));
  EXPECT_TRUE(v->aiFlags & EM_AI_HEAD_DESTROYED);
  EmCommon* w = Standing(13, 0, {0, 0, -5000, 1});
  EXPECT_FALSE(EmHeadDestroy(w, 1, false)) << "variant 13 is excluded";
}

}  // namespace

}  // namespace enemy_common_damage_intake_test
