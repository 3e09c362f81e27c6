// The throws and thrower posts: the plain throw's sideways part by rank; the armed arc by the player's
// height; the post of argument 0 that keeps within 10 degrees of its post yet throws into its box; the
// fixed thrower along its set-up facing at each trigger; the outpost thrower's wait while the player
// keeps outside, and its leaving the post for a player inside; the stock's fetch, which takes a live pending object and loops on an empty or gone one.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy/common/move/attack_fixtures.h"
#include "prog/enemy/common/move/throws.h"
#include "prog/world/maths/game_math.h"

namespace enemy_common_move_throws_test {

namespace {

using attack_test::AttackTest;
using enemy_test::RandScript;

class ThrowsTest : public AttackTest {
 protected:
  // A thrower with the post's motions: the light (0x1 at frame 4), the throw (0x4 at 19, 0x1 at 21)
  // and the fetch (0x4 at 5), holding a kind-9 object.
  EmCommon* Thrower(uint8_t subState, uint8_t argument, const Vec4& at = {0, 0, 0, 1}) {
    EmCommon* u = WithEntries({{0x1f8, 10, {{4, 0x1}}}, {0x208, 30, {{19, 0x4}, {21, 0x1}}}, {0x1d8, 10, {{5, 0x4}}}}, at);
    Arm(u);
    u->territoryRadius = 0.0f;
    EmSetMove(u, subState, argument);
    return u;
  }
  static void Arm(EmCommon* u) {
    u->heldObject.Set(enemy_test::Plain(0x52, u->position));
    u->heldKind = 9;
  }
};

TEST_F(ThrowsTest, ThePlainThrowsSidewaysPartIsFixedHalfTheTimeBelowRank4AndEightInTenBelowRank2) {
  Standing({0, 0, 2000, 1}, kMathPi);
  EmCommon* u = WithEntries({});
  struct Case {
    uint8_t rank;
    uint32_t tenth, bit;
    float x;  // -30: the random part with every float draw at its least
  } cases[] = {{5, 9, 1, -30.0f}, {3, 4, 1, -30.0f}, {3, 5, 1, 50.0f}, {3, 9, 0, -10.0f},
               {1, 1, 1, -30.0f}, {1, 2, 1, 50.0f}};
  for (const Case& c : cases) {
    SetRank(c.rank);
    RandScript::Set({0, 0, 0, 0, 0, 0, 0, 0, 0, c.tenth, c.bit});
    EXPECT_FLOAT_EQ(EmPlainThrowVelocity(u).x, c.x) << int(c.rank) << " " << c.tenth;
  }
}

// The plain throw's release: a held kind 6 flies straight at the point 1500 above the player at 250
// with row 6 (the blade's launch, sub-state 10), any other kind is lobbed with row 5 and a fall of 15.
TEST_F(ThrowsTest, AHeldKindSixFliesStraightAtThePlayerAndOtherKindsAreLobbed) {
  Standing({0, 0, 4000, 1}, kMathPi);
  for (const uint8_t kind : {uint8_t(6), uint8_t(2)}) {
    attack.lobs.clear(), attack.blades.clear();
    // The aimed throw's motion is entry 0x4f4 and its key table 0x4fc.
    EmCommon* u = WithEntries({{0x208, 30, {{19, 0x4}, {21, 0x1}}}, {0x4f4, 30}, {0x4f8, 30, {{19, 0x4}, {21, 0x1}}}});
    u->heldObject.Set(enemy_test::Plain(0x52, u->position));
    u->heldKind = kind;
    EmSetMove(u, 36, 0);
    for (int i = 0; i < 40 && u->heldObject.Get(); ++i) g_EnemyPool.MoveAll();
    const bool blade = kind == 6;
    ASSERT_EQ(attack.blades.size(), blade ? 1u : 0u) << int(kind);
    ASSERT_EQ(attack.lobs.size(), blade ? 0u : 1u) << int(kind);
    const auto& t = blade ? attack.blades[0] : attack.lobs[0];
    EXPECT_EQ(t.row, blade ? 6 : 5);
    if (blade) {
      const Vec4& v = t.velocity;
      EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 250.0f, 0.01f);
      EXPECT_GT(v.z, 0.0f) << "toward the player";
    } else {
      EXPECT_FLOAT_EQ(t.fall, 15.0f);
    }
    g_EnemyPool.ReleaseNow(u);
  }
}

// The armed throw: D / 45 within 1000 below, D / 55 and a fuse of 60 to 74 within 3000, D / 65 and 70
// to 84 lower (every draw 0: the shortest fuse, the float draws -1).
TEST_F(ThrowsTest, TheArmedArcFollowsThePlayersHeight) {
  struct Case {
    float below, divisor;
    int fuse;
  } cases[] = {{500.0f, 45.0f, 50}, {2000.0f, 55.0f, 60}, {4000.0f, 65.0f, 70}};
  for (const Case& c : cases) {
    Standing({0, -c.below, 6000, 1}, kMathPi);
    SetRank(5);
    EmCommon* u = Thrower(37, 0);
    RandScript::Set({});
    attack.launched.clear();
    for (int i = 0; i < 40 && attack.launched.empty(); ++i) g_EnemyPool.MoveAll();
    ASSERT_EQ(attack.launched.size(), 1u) << c.below;
    EXPECT_EQ(attack.launched[0].a, c.fuse);
    const float d = std::fmax(std::sqrt(u->playerDist2), 4000.0f);
    EXPECT_NEAR(attack.launchVelocity.z, d / c.divisor - 5.0f, 1.0f) << c.below;
    EXPECT_EQ(u->heldObject.Get(), nullptr);
    EXPECT_EQ(u->heldThrowState, 10);
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(static_cast<EnemyBase*>(g_PlayerUnit));
  }
}

// Argument 0: the player 20 degrees off within its box; it turns 10 degrees at most, lights and throws.
TEST_F(ThrowsTest, APostOfArgumentZeroKeepsWithinTenDegreesYetThrowsIntoItsBox) {
  Standing({3000, 0, 8000, 1}, kMathPi);
  EmCommon* u = Thrower(80, 0);
  float most = 0.0f;
  for (int i = 0; i < 80 && attack.launched.empty(); ++i) {
    g_EnemyPool.MoveAll();
    most = std::fmax(most, std::fabs(u->rotation.y));
  }
  EXPECT_LE(most, 0.17453294f + 1e-5f);
  EXPECT_GT(most, 0.15f) << "it did turn toward him";
  EXPECT_EQ(attack.launched.size(), 1u) << "thrown";
}

// The fixed thrower throws only at its trigger, along its set-up facing.
TEST_F(ThrowsTest, TheFixedThrowerThrowsAlongItsFacingAtEachTrigger) {
  Standing({5000, 0, 0, 1}, kMathPi);
  EmCommon* u = Thrower(106, 0);
  u->homeYaw = 0.5f;
  for (int i = 0; i < 60; ++i) g_EnemyPool.MoveAll();
  EXPECT_TRUE(attack.launched.empty()) << "no trigger, no throw";
  u->placeFlags |= 0x1;
  for (int i = 0; i < 60 && attack.launched.empty(); ++i) g_EnemyPool.MoveAll();
  ASSERT_EQ(attack.launched.size(), 1u);
  EXPECT_FALSE(u->placeFlags & 0x1) << "the trigger is used up";
  EXPECT_NEAR(u->rotation.y, 0.5f, 0.05f) << "along its set-up facing, not at the player";
}

// While the player keeps outside, the outpost thrower lights after 60 to 89 frames (60 with every draw
// 0) and throws at the throw motion's event.
TEST_F(ThrowsTest, TheOutpostThrowerThrowsAfterItsWaitWhileThePlayerIsOutside) {
  Standing({0, 0, 8000, 1}, kMathPi);
  EmCommon* u = Thrower(108, 1);
  RandScript::Set({});
  int first = -1;
  for (int i = 0; i < 120 && first < 0; ++i) {
    g_EnemyPool.MoveAll();
    if (!attack.launched.empty()) first = i;
  }
  EXPECT_GE(first, 60) << "not before its wait";
  EXPECT_LE(first, 60 + 30) << "the wait, the throw motion's event";
  EXPECT_EQ(u->routine[1], 108);
}

TEST_F(ThrowsTest, TheOutpostThrowerLeavesItsPostForAPlayerInside) {
  Standing({0, 0, 3000, 1}, kMathPi);
  EmCommon* u = Thrower(108, 0);
  u->territoryRadius = 1.0e9f;
  u->startKind = 0x40;
  for (int i = 0; i < 3 && u->routine[1] == 108; ++i) g_EnemyPool.MoveAll();
  EXPECT_EQ(u->routine[1], 16);
  EXPECT_EQ(u->startKind, 0);
}

// The fetch takes the pending object while it is live; an empty stock, or a pending object gone from
// its slot, leaves the hand empty and the post fetching again (the player behind it, out of its box).
TEST_F(ThrowsTest, TheFetchTakesALivePendingObjectAndLoopsOnAnEmptyOrGoneOne) {
  Standing({0, 0, -3000, 1}, 0.0f);
  struct Case {
    bool pending, gone;
  } cases[] = {{true, false}, {false, false}, {true, true}};
  for (const Case& c : cases) {
    EmCommon* u = Thrower(80, 1);
    u->heldObject.Clear(), u->heldKind = 0;
    EnemyBase* next = nullptr;
    if (c.pending) {
      next = enemy_test::Plain(0x52, u->position);
      u->heldObject2.Set(next), u->heldKind2 = 9;
      if (c.gone) g_EnemyPool.ReleaseNow(next), next = nullptr;
    }
    for (int i = 0; i < 30; ++i) g_EnemyPool.MoveAll();
    EXPECT_EQ(u->routine[1], 80);
    if (next) {
      EXPECT_EQ(u->heldObject.Get(), next);
      EXPECT_EQ(u->heldKind, 9);
    } else {
      EXPECT_EQ(u->heldObject.Get(), nullptr) << c.pending;
    }
    EXPECT_EQ(u->heldObject2.Get(), nullptr);
    g_EnemyPool.ReleaseNow(u);
  }
}

}  // namespace

}  // namespace enemy_common_move_throws_test
