// The death routine of the common family: the keep or sink rules of the corpse, the pause between two
// sinking corpses, the burning fuse, the revival count given back, the kill and the drop made once,
// and the standing collapse that drops the item at frame 73.
#include <gtest/gtest.h>

#include "enemy/common/react_fixtures.h"
#include "prog/enemy/common/death/em_die.h"
#include "prog/enemy/family/damage/em_take_damage.h"
#include "prog/world/helper/helper_pool.h"

namespace enemy_common_death_die_test {

namespace {

using react_test::Bytes4;
using react_test::ReactTest;

// Dead gives an enemy with no hit points that has already been put into the dying routine, so a
// test can call Die on it directly. Tick is for tests where several corpses share one clock.
class DieTest : public ReactTest {
 protected:
  EmCommon* Dead(uint8_t sub = 0, uint8_t argument = 1, const Vec4& at = {0, 0, 0, 1}) {
    EmCommon* u = Standing(0, 0, at);
    EmSetDying(u, sub, argument);
    return u;
  }
  // One frame of the room: the death routine of each, then the shared timers.
  static void Tick(std::initializer_list<EmCommon*> units) {
    // The timers advance once a frame after all the units, not once per unit; otherwise two
    // corpses would run the shared pause at double speed.
    for (EmCommon* u : units)
      if (u->routine[0] == EM_ROUTINE_DYING) Die(u);
    HelperPoolUpdate(&g_HelperPool);
  }
};

TEST_F(DieTest, TheCorpseStaysOrSinksByTheKeepRules) {
  struct Case {
    uint16_t room;
    uint32_t placeFlags;
    uint8_t variant, startKind, style;
    bool stays;
    const char* what;
  } cases[] = {
      {0x105, 0, 0, 0, 0, false, "an ordinary corpse sinks"},
      {0x100, 0, 0, 0, 0, true, "room 0x100 keeps it"},
      {0x105, 0x10000000, 0, 0, 0, true, "placement flag 0x10000000"},
      {0x105, 0, 6, 0, 0, true, "variant 6"},
      {0x105, 0, 2, 0, 0, true, "variant 2"},
      {0x105, 0, 10, 0, 0, true, "variant 10"},
      {0x105, 0, 13, 0, 0, true, "variant 13"},
      {0x105, 0, 26, 0, 0, true, "variant 26"},
      {0x105, 0, 0, 57, 0, true, "start kind 57"},
      {0x105, 0x100, 0, 0, 1, true, "style 1 with placement flag 0x100"},
      {0x105, 0x100, 0, 0, 0, false, "not without the style"},
      {0x400, 0x10000000, 6, 57, 0, false, "rooms 0x400 to 0x404 always sink"},
      {0x404, 0, 2, 0, 0, false, "0x404"},
      {0x405, 0, 2, 0, 0, true, "but not 0x405"},
  };
  EmCommon* u = Standing(0, 0);
  for (const Case& c : cases) {
    g_SystemWork->game.currentRoom = c.room;
    // One unit serves every row, so each row writes all the fields, and nothing carries over from
    // the row before. The 0x400 row sets the flag, variant 6 and start kind 57 together, each
    // enough to keep a corpse elsewhere, to show that the room outranks them.
    u->placeFlags = c.placeFlags, u->variant = c.variant, u->startKind = c.startKind, u->familyStyle = c.style;
    EXPECT_EQ(EmCorpseStays(u), c.stays) << c.what;
  }
}

TEST_F(DieTest, TwoCorpsesNeverStartSinkingWithinFifteenFrames) {
  EmCommon* a = Dead(0, 1, {0, 0, 0, 1});
  EmCommon* b = Dead(0, 1, {0, 0, 3000, 1});
  int sankA = -1, sankB = -1;
  // Sub-state 3 is taken as the start of the sinking, and only the first frame it is seen in is
  // kept.
  for (int frame = 0; frame < 60 && (sankA < 0 || sankB < 0); ++frame) {
    Tick({a, b});
    if (sankA < 0 && a->routine[1] == 3) sankA = frame;
    if (sankB < 0 && b->routine[1] == 3) sankB = frame;
  }
  // Both must have sunk before the gap is measured: a leftover -1 against frame 20 would give 21
  // and pass.
  ASSERT_GE(sankA, 0);
  ASSERT_GE(sankB, 0);
  EXPECT_GE(std::abs(sankB - sankA), 15);
}

TEST_F(DieTest, ACorpseWithABurningFuseBlowsUp) {
  EmCommon* u = Dead();
  u->fuseTimer = 40;
  Die(u);
  Die(u);
  EXPECT_EQ(Bytes4(u), "3 5 0 0");
}

TEST_F(DieTest, ARevivalThatEndsInDeathGivesItsCountBack) {
  EmCommon* u = Dead();
  u->sharedCounted = 1;
  // The counter starts at 2, not 1, so that a second give-back would show as 0 instead of being
  // lost at the bottom.
  EmSharedAdd(u->sharedCounters, 4, 2);
  Die(u);
  EXPECT_EQ(u->sharedCounted, 0);
  EXPECT_EQ(EmSharedGetCount(u->sharedCounters, 4), 1);
  Die(u);
  EXPECT_EQ(EmSharedGetCount(u->sharedCounters, 4), 1) << "once";
}

TEST_F(DieTest, TheKillIsCountedAndTheItemDroppedOnce) {
  EmCommon* u = Dead();
  u->SetDropItem(44, 1, 0, 0, 0);
  const uint32_t kills = g_SystemWork->game.chapterKills;
  Die(u);
  // Clearing the step makes the sub-state run its entry again, so the once-only rule cannot rest
  // on the step byte.
  u->routine[2] = 0;  // entered again
  Die(u);
  EXPECT_EQ(g_SystemWork->game.chapterKills, kills + 1);
  EXPECT_EQ(react.drops.size(), 1u);
}

TEST_F(DieTest, TheStandingCollapseDropsTheItemAtFrameSeventyThree) {
  EmCommon* u = WithMotions({{102, 120}});
  u->hp = 0;
  u->SetDropItem(44, 1, 0, 0, 0);
  EmSetDying(u, 2);
  int dropped = -1;
  for (int frame = 0; frame < 120 && dropped < 0; ++frame) {
    Die(u);
    if (!react.drops.empty()) dropped = frame + 1;  // the frames it ran, its first included
  }
  EXPECT_EQ(dropped, 73);
  EXPECT_TRUE(u->flags & EM_FLAG_DROP_DONE);
  // The motion lasts 120 frames, so the drop at 73 comes in the middle of it.
  EXPECT_EQ(Bytes4(u), "3 2 1 0") << "still collapsing";
}

// Both end in sub-state 0 with argument 1, the same state Dead starts from by default.
TEST_F(DieTest, DyingLyingAndTheCollapseEndInTheCorpse) {
  for (uint8_t sub : {1, 4}) {
    EmCommon* u = WithMotions({{106, 20}, {107, 20}, {88, 20}});
    u->hp = 0;
    EmSetDying(u, sub);
    for (int frame = 0; frame < 40 && u->routine[1] == sub; ++frame) Die(u);
    EXPECT_EQ(Bytes4(u), "3 0 0 1") << int(sub);
    g_EnemyPool.ReleaseNow(u);
  }
}

}  // namespace

}  // namespace enemy_common_death_die_test
