// The damage rule, the hit handlers, the fall over a ledge, the two deaths, the score classes and the
// head prop of the common family.
#include <gtest/gtest.h>

#include "enemy/family/family_fixtures.h"
#include "prog/enemy/family/damage/em_death.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/world/maths/game_math.h"

namespace enemy_family_damage_test {

namespace {

using enemy_test::RandScript;
using family_test::FamilyTest;

// Fixture for calling the damage, death and score routines directly on a member. The tests set
// posture flags, hit points and routine slots by hand, then read back the main state in
// routine[0], the move in routine[1] and its argument in routine[3].
class DamageTest : public FamilyTest {
 protected:
  // The base set-up has to come first, as the player is placed through the fixture. He stands 9000
  // ahead of the origin, where the members are built, and is turned back toward them.
  void SetUp() override {
    FamilyTest::SetUp();
    StandingPlayer({0, 0, 9000, 1}, kMathPi);
  }
  EnemyBase* Prop() { return enemy_test::Plain(0x70, {0, 0, -30000, 1}); }
};

// Each row fixes the member's state, the hit and the scripted draws, then compares the exact
// damage. The order of the steps matters because each one truncates: 71 at style 1 becomes
// int(39.4) + 1 = 40, and the protected head makes that 40 / 4 + 1 = 11. Likewise 40 becomes 23,
// then 5 + 1 = 6.
TEST_F(DamageTest, TheDamageRuleTable) {
  // The place flag that makes part 5, the head, a protected part. The rows with it show that a
  // head prop lifts that protection.
  enum : uint32_t { kHeadArmour = 0x200 };
  struct Case {
    uint8_t variant, style, heldKind;
    uint32_t placeFlags;
    bool prop;
    uint32_t kind;
    int part, base;
    std::initializer_list<uint32_t> draws;
    int damage;
    const char* what;
  } cases[] = {
      {6, 0, 0, 0, false, 2, 2, 500, {}, 0, "the merchant takes nothing"},
      {0, 0, 4, 0, false, 2, 2, 5000, {}, 1000, "held kind 4 caps at 1000"},
      {0, 0, 4, 0, false, 13, 2, 5000, {}, 5000, "but not kind 13"},
      {0, 0, 4, 0, false, 15, 2, 5000, {}, 5000, "nor 15"},
      {0, 0, 4, 0, false, 18, 2, 5000, {}, 5000, "nor 18"},
      {0, 0, 4, 0, false, 46, 2, 5000, {}, 5000, "nor 46"},
      {0, 0, 4, 0, false, 11, 2, 5000, {}, 2500, "kind 11 halves it"},
      {0, 1, 0, 0, false, 2, 2, 9, {}, 6, "style 1: int(9 x 0.5555556) + 1"},
      {0, 1, 0, 0, false, 2, 2, 18, {}, 11, "style 1: 18 loses 11"},
      {0, 2, 0, 0, false, 2, 2, 100, {}, 46, "style 2: int(100 x 0.45454544) + 1"},
      {0, 1, 0, kHeadArmour, false, 2, 5, 71, {}, 11, "a protected head: 71 is 40 after the style, 40 / 4 + 1"},
      {0, 1, 0, kHeadArmour, false, 2, 5, 40, {}, 6, "40 before the style does 6"},
      {0, 1, 0, kHeadArmour, true, 2, 5, 71, {0}, 96, "with a head prop the head is no protected part: 40 x 2.4"},
      {0, 0, 0, 0, false, 2, 5, 100, {0}, 120, "the head: 1.2"},
      {0, 0, 0, 0, false, 2, 5, 100, {6}, 1000, "a draw of 6 in 12: 10"},
      {0, 0, 0, 0, false, 0, 5, 100, {6}, 120, "kind 0 never rolls"},
      {0, 0, 0, 0, false, 9, 5, 100, {0}, 500, "kinds 9 and 10: 5"},
      {0, 0, 0, 0, false, 7, 5, 100, {0, 1}, 1000, "kind 7 from near: a draw of 1 in 3"},
      {0, 0, 0, 0, true, 2, 5, 100, {0}, 240, "a head prop doubles"},
      {0, 0, 0, 0, true, 2, 2, 100, {}, 67, "any other part with a prop: int(100 x 0.6666) + 1"},
      {0, 0, 4, 0, false, 2, 5, 100, {6}, 120, "held kind 4 always 1.2"},
      {2, 0, 0, 0, false, 2, 5, 100, {6}, 80, "variant 2: 67, then always 1.2"},
      {2, 0, 0, 0, false, 11, 2, 100, {}, 33, "variant 2 halves kind 11"},
      {10, 0, 0, 0, false, 2, 3, 100, {}, 4, "variant 10, a protected part: 100 / 32 + 1"},
      {10, 0, 0, 0, false, 2, 37, 100, {}, 200, "the core doubles"},
      {10, 0, 0, 0, false, 2, 2, 100, {}, 13, "other parts: 100 / 8 + 1"},
      {10, 0, 0, 0, false, 13, 3, 100, {}, 100, "kind 13 as it is"},
      {13, 0, 0, 0, false, 2, 5, 100, {}, 4, "variant 13: all but the core are protected"},
      {0, 0, 0, 0, false, 2, 2, 20000, {}, 9999, "capped at 9999"},
  };
  // One member serves all the rows, so every field a row depends on must be written again in the
  // loop, or it would leak in from the row before.
  EmCommon* u = Member({0, 0, 0, 1});
  for (const Case& c : cases) {
    u->variant = c.variant, u->familyStyle = c.style, u->heldKind = c.heldKind, u->placeFlags = c.placeFlags;
    // Setting null matters as much as setting the prop: it unlinks the one left by an earlier row.
    u->bodyLink.object.Set(c.prop ? Prop() : nullptr);
    RandScript::Set(c.draws);
    EXPECT_EQ(EmCommonDamageRule(u, c.base, c.kind, c.part, true), c.damage) << c.what;
  }
}

// The rows pin which condition wins when several hold. A running burnOnHitTimer beats posture 5
// (move 11, not 5), and no hit points turns a lying member's 2/10 into the death 3/1, but posture
// 4 with the survive flag goes to 2/4 instead of dying.
TEST_F(DamageTest, TheHandlersOfKinds23And46PickByPostureInTheirOrder) {
  struct Case {
    uint32_t flags;
    int16_t hp;
    int16_t react;
    uint8_t main, sub;
  } cases[] = {
      {EM_AI_PARTNER_HELD, 100, 0, 2, 12},     {EM_AI_POSTURE_5, 100, 0, 2, 5},
      {EM_AI_POSTURE_6, 100, 0, 2, 6},         {EM_AI_POSTURE_4_SURVIVE, 100, 0, 1, 16},
      {EM_AI_POSTURE_4_SURVIVE, 0, 0, 2, 4},   {EM_AI_POSTURE_4, 100, 0, 2, 4},
      {EM_AI_LYING, 100, 0, 2, 10},            {0, 100, 0, 2, 13},
      {EM_AI_IN_DAMAGE, 100, 0, 1, 16},        {0, 100, 20, 2, 11},
      {EM_AI_POSTURE_5, 100, 20, 2, 11},       {EM_AI_LYING, 0, 0, 3, 1},
      {0, 0, 0, 3, 2},
  };
  for (const Case& c : cases) {
    EmCommon* u = Member({0, 0, 0, 1});
    // Move 16 under main state 1 is the known starting point, so a row expecting 1/16 says that
    // the handler left the member's move alone.
    EmSetMove(u, 16);
    u->aiFlags = c.flags, u->hp = c.hp, u->burnOnHitTimer = c.react;
    EmCommonDecideDamage(u);
    EXPECT_EQ(u->routine[0], c.main) << std::hex << c.flags << std::dec << " hp " << c.hp;
    EXPECT_EQ(u->routine[1], c.sub) << std::hex << c.flags << std::dec << " hp " << c.hp;
    // Only the rows with the timer running check this: the reaction also starts a recovery of 120.
    if (c.react) {
      EXPECT_EQ(u->recoverTimer, 120u);
    }
  }
  // Kinds 46 and 47 stagger with the hit effect, or slump with the weapon's alternative mode; a kill
  // that does not fall slumps too.
  EmCommon* u = Member({0, 0, 0, 1});
  // No reset is needed between these calls, since each one is expected to choose a move different
  // from the one before or to change the main state.
  EmCommonDecideDie(u);
  EXPECT_EQ(u->routine[1], 13);
  family.weaponMode = 1;
  EmCommonDecideDie(u);
  EXPECT_EQ(u->routine[1], 9);
  u->hp = 0;
  EmCommonDecideDie(u);
  EXPECT_EQ(u->routine[0], 2);
  EXPECT_EQ(u->routine[1], 9);
  // The armoured variants leave kinds 23 and 42 alone; with a head prop every hit kills.
  EmCommon* armoured = Member({0, 0, 0, 1}, 0.0f, 10, 0, 0x1d);
  armoured->variant = 10;
  EmSetMove(armoured, 16);
  // Move 16 is still there afterwards, which shows that the handler returned without choosing a
  // reaction.
  EmCommonDecideDamage(armoured);
  EXPECT_EQ(armoured->routine[1], 16);
  EmCommon* crowned = Member({0, 0, 0, 1});
  crowned->bodyLink.object.Set(Prop());
  // The hit points are not touched by the test here, so the zero below comes from the handler
  // itself, and the death is the same 3/2 as for a plain kill.
  EmCommonDecideDamage(crowned);
  EXPECT_EQ(crowned->hp, 0);
  EXPECT_EQ(crowned->routine[0], 3);
  EXPECT_EQ(crowned->routine[1], 2);
}

TEST_F(DamageTest, AStaggeredMemberFallsOverALedgeOnlyWhereTheEdgeIsMarked) {
  SetRank(5);
  EmCommon* u = Member({0, 0, 0, 1});
  EXPECT_EQ(EmTryFallOver(u), 0) << "no ledge around";
  // A marked edge 600 behind it: the fall backwards (argument 0) along its own facing.
  Wall(&HitSysSat, {-1000, -500, -600, 1}, {1000, -500, -600, 1}, 0x800);
  // The member has yaw 0 and faces +z, so the edge at z = -600 lies behind it. It keeps its
  // facing, hence the chosen yaw of 0.
  EXPECT_EQ(EmTryFallOver(u), 1);
  EXPECT_EQ(u->routine[0], 2);
  EXPECT_EQ(u->routine[1], 7);
  EXPECT_EQ(u->routine[3], 0);
  EXPECT_NEAR(u->chosenYaw, 0.0f, 1e-4f);
  SetRank(10);
  EXPECT_EQ(EmTryFallOver(u), 0) << "never at rank 10";
  // The gun operators fall from their posts at once, with no drop.
  u->startKind = 44;
  // The rank is still 10, which has just refused the ledge fall, so the fall from a post does not
  // depend on that limit. Its argument is 2 instead of 0.
  u->routine[2] = 5;
  RandScript::Set({1});
  EXPECT_EQ(EmTryFallOver(u), 1);
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(u->routine[3], 2);
  EXPECT_TRUE(u->flags & EM_FLAG_DROP_DONE);
}

// Runs the dissolve by hand for 100 frames. Held kind 4 only delays the dead flag, from frame 1 to
// frame 60; sinking, fading and vanishing keep the same timing.
TEST_F(DamageTest, TheDissolveSinksFadesAndVanishes) {
  for (uint8_t held : {0, 4}) {
    EmCommon* u = Member({0, 0, 0, 1});
    u->heldKind = held;
    u->hp = 0;
    u->routine[0] = 3, u->routine[1] = 3, u->routine[2] = u->routine[3] = 0;
    // Both record the first frame at which the condition holds; -1 means not seen yet.
    int deadAt = -1, vanishedAt = -1;
    for (int frame = 1; frame <= 100; ++frame) {
      EmCommonDieDissolve(u);
      if (deadAt < 0 && EmFlagTest(u, 8)) deadAt = frame;
      if (vanishedAt < 0 && u->vanished) vanishedAt = frame;
      if (frame == 15) {
        EXPECT_FLOAT_EQ(u->position.y, 0.0f);
      }
      // Frames 16 to 20 are five steps: 5 x 6 = 30 down and 5 x 0.028 = 0.14 off the fade level,
      // leaving 0.86.
      if (frame == 20) {
        EXPECT_FLOAT_EQ(u->position.y, -30.0f) << "6 a frame after 15";
        EXPECT_NEAR(u->fadeLevel, 1.0f - 5 * 0.028f, 1e-4f);
      }
    }
    EXPECT_EQ(deadAt, held == 4 ? 60 : 1);
    EXPECT_EQ(vanishedAt, 63) << "53 frames, then ten of the alpha's steps of 0.1";
    // Read after frame 100, 37 frames past the vanishing, so these values must also hold once the
    // member is gone.
    EXPECT_FLOAT_EQ(u->fadeLevel, 0.1f);
    EXPECT_TRUE(u->aiFlags & EM_AI_INACTIVE);
    EXPECT_FALSE(u->flags & EM_FLAG_DRAWN);
    EXPECT_FALSE(EmFlagTest(u, EM_STATE_AWAKE));
  }
}

// Every call is one frame, so the count of calls is the clock: the score and the sound on call 1,
// the blast on call 2, inactive on call 4, vanished on call 94.
TEST_F(DamageTest, TheBurstBlowsTheMemberApartWithABlastAfterAFrame) {
  EmCommon* u = Member({0, 0, 0, 1});
  u->routine[0] = 3, u->routine[1] = 5, u->routine[2] = u->routine[3] = 0;
  EmCommonDieBurst(u);
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(u->scoreDone, 1);
  EXPECT_TRUE(family.shots.empty());
  EXPECT_EQ(family_test::SoundLog::Count(8, 150), 1);
  EmCommonDieBurst(u);
  ASSERT_EQ(family.shots.size(), 1u);
  EXPECT_EQ(family.shots[0].kind, 19);
  EXPECT_EQ(family.shots[0].radius, 4500.0f);
  EmCommonDieBurst(u);
  EXPECT_FALSE(u->aiFlags & EM_AI_INACTIVE);
  EmCommonDieBurst(u);
  EXPECT_TRUE(u->aiFlags & EM_AI_INACTIVE) << "after 3 frames";
  // Calls 5 to 93; one more makes the 90 frames since the member went inactive.
  for (int i = 0; i < 89; ++i) EmCommonDieBurst(u);
  EXPECT_EQ(u->vanished, 0);
  EmCommonDieBurst(u);
  EXPECT_EQ(u->vanished, 1) << "90 frames later";
}

// The class follows from the variant and the place flags at the time of the call, so one member
// can be changed from row to row. The flag in the last row takes variant 2 from class 8 to 2.
TEST_F(DamageTest, TheScoreClassesAndOneReportAMember) {
  struct Case {
    uint8_t variant;
    uint32_t flags;
    int score;
  } cases[] = {{2, 0, 8}, {5, 0, 4}, {6, 0, 4}, {7, 0, 3}, {10, 0, 5}, {11, 0, 1}, {14, 0, 6},
               {22, 0, 2}, {23, 0, 6}, {26, 0, 0}, {0, 0, 0}, {2, 0x10000000, 2}};
  EmCommon* u = Member({0, 0, 0, 1});
  for (const Case& c : cases) {
    u->variant = c.variant, u->placeFlags = c.flags;
    EXPECT_EQ(EmCommonScoreClass(u), c.score) << int(c.variant);
  }
  EmScoreKill(u);
  // The second call must leave the mark at 1.
  EmScoreKill(u);
  EXPECT_EQ(u->scoreDone, 1);
}

// The prop appears on the Move whose number equals the delay: with 31, thirty calls leave the list
// empty and the 31st fills it.
TEST_F(DamageTest, AHeadPropGrowsWhenItsDelayRunsOut) {
  for (uint32_t delay : {1u, 31u, 61u}) {
    // The list outlives a pass of the loop, so the three entries of the previous delay must go
    // before the empty checks.
    family.props.clear();
    family.propMaker = [this] { return static_cast<ModelObject*>(Prop()); };
    EmCommon* u = Member({0, 0, 0, 1}, 0.0f, 0, EM_PLACE_REVIVABLE);
    u->hp = 3000;
    u->reviveDelay = delay;
    for (uint32_t frame = 1; frame <= delay; ++frame) {
      // Checked before the Move of the same frame, so the last pass still expects no prop.
      EXPECT_TRUE(family.props.empty()) << delay << " at " << frame;
      u->Move();
    }
    ASSERT_EQ(family.props.size(), 3u) << "the prop and its two parts";
    EXPECT_EQ(u->bodyLink.object.Get(), family.props[0]);
    EXPECT_FALSE(u->placeFlags & EM_PLACE_REVIVABLE);
    EXPECT_TRUE(u->placeFlags & 0x20u);
    EXPECT_EQ(u->attackCooldown, 45);
  }
}

}  // namespace

}  // namespace enemy_family_damage_test
