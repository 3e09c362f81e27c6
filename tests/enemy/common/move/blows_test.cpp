// The close blows on the scripted player: the wind-up turn by rank, the cooldown a landed blow leaves
// by rank (the ending's value over the strike's), a miss that raises rank event 11 and keeps the
// cooldown, the thrust's height classes, the high or low swing at 1300 with the ambush's start frame,
// and the relentless advance that may hurt at every blow event.
#include <gtest/gtest.h>

#include "enemy/common/move/attacks_fixtures.h"
#include "prog/enemy/family/checks.h"
#include "prog/enemy/family/victims.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace enemy_common_move_blows_test {

namespace {

using strike_test::AttackTest;

class BlowsTest : public AttackTest {};

TEST_F(BlowsTest, TheWindUpTurnLastsByRank) {
  Motions({{0x5b8, 60}});
  Victim({0, 0, -5000, 1}, 0.0f);  // behind: the kick turns pi/32 a frame and never gets round in time
  struct Case {
    uint8_t rank;
    int frames;
  } cases[] = {{3, 5}, {4, 20}, {6, 20}, {7, 30}};
  for (const Case& c : cases) {
    SetRank(c.rank);
    EmCommon* u = In(39);
    int turning = 0;
    for (int f = 0; f < 45; ++f) {
      const float before = u->rotation.y;
      Frame(player_);
      if (u->rotation.y != before) ++turning;
    }
    EXPECT_EQ(turning, c.frames) << int(c.rank);
    Idle(u);
  }
}

TEST_F(BlowsTest, ALandedSwingLeavesTheEndingsCooldownAMissARankEvent) {
  Motions({{0x200, 12, {{4, 0x1}}}});
  struct Case {
    uint8_t rank;
    int16_t cooldown;
  } cases[] = {{1, 90}, {3, 45}, {4, 15}, {8, 15}};
  for (const Case& c : cases) {
    enemy_test::RandScript::Set({});
    SetRank(c.rank);
    Victim({0, 0, 700, 1});
    g_SystemWork->game.playerHp = 1000;
    EmHitClear(&player_->hitRecord);
    EmCommon* u = In(38);
    Hold(u, {0, 1000, 700, 1}, 2);
    for (int f = 0; f < 14 && u->routine[1] == 38; ++f) Frame(player_);
    EXPECT_NE(u->routine[1], 38) << "the swing ends with its motion";
    EXPECT_LT(g_SystemWork->game.playerHp, 1000) << int(c.rank);
    EXPECT_EQ(u->attackCooldown, c.cooldown) << int(c.rank) << ": the ending's value stands";
    Idle(u);
  }
  // Out of reach: the miss keeps the cooldown and raises rank event 11.
  SetRank(5);
  Victim({0, 0, 9000, 1});
  EmCommon* u = In(38);
  Hold(u, {0, 1000, 700, 1}, 2);
  const int32_t points = g_SystemWork->game.rankPoints;
  const int32_t expected = points + GameRankChange(11, points, g_SystemWork->game.difficultyMode);
  for (int f = 0; f < 14 && u->routine[1] == 38; ++f) Frame(player_);
  EXPECT_EQ(u->attackCooldown, 0);
  EXPECT_EQ(g_SystemWork->game.rankPoints, expected);
}

TEST_F(BlowsTest, TheThrustsHeightClassesAndTheHighOrLowSwing) {
  Motions({{0x574, 30}, {0x57c, 30}, {0x584, 30}, {0x4f4, 40}, {0x520, 40}});
  struct Thrust {
    float playerY;
    uint32_t entry;  // the class's motion
  } thrusts[] = {{0, 0x57c}, {-99, 0x57c}, {-100, 0x574}, {-800, 0x574}, {-801, 0x584}};
  for (const Thrust& t : thrusts) {
    Victim({0, t.playerY, 3000, 1});
    EmCommon* u = In(41);
    Frame(player_);
    MotionData expected{};
    ASSERT_TRUE(EmPackMotion(u, t.entry, &expected));
    EXPECT_EQ(u->motion.data, &u->chosenMotion) << t.playerY;
    EXPECT_EQ(u->chosenMotion.base, expected.base) << t.playerY;
    Idle(u);
  }
  // The high swing while the player's joint 4 (the scripted player's place: he has no joints) stands
  // 1300 above the enemy's feet or more; the argument on entry is the start frame (10 from the ambush),
  // then the swing's class.
  struct Swing {
    float playerY;
    uint8_t argument;
    uint8_t high;
  } swings[] = {{1300, 10, 0}, {1299, 0, 1}, {-500, 10, 1}};
  for (const Swing& s : swings) {
    Victim({0, s.playerY, 3000, 1});
    EmCommon* u = In(42, s.argument);
    Frame(player_);
    EXPECT_EQ(u->routine[3], s.high) << s.playerY;
    EXPECT_NEAR(MotGetTime(&u->motion), s.argument, 0.01f) << s.playerY;
    Idle(u);
  }
}

TEST_F(BlowsTest, TheRelentlessAdvanceHurtsAtEveryBlowEventAndHoldsAfterALandedOne) {
  Motions({{0xaf0, 20, {{5, 0x1}, {15, 0x1}}}});
  enemy_test::RandScript::Set({});
  SetRank(5);
  Victim({0, 0, 8000, 1});
  EmCommon* u = In(109, 0, 22);
  for (int f = 0; f < 8; ++f) Frame(player_);
  EXPECT_EQ(u->routine[1], 109) << "far off: nothing lands, the advance goes on";
  EXPECT_EQ(g_SystemWork->game.playerHp, 1000);
  Victim({0, 0, 300, 1});
  for (int f = 0; f < 30 && u->routine[1] == 109; ++f) Frame(player_);
  EXPECT_EQ(g_SystemWork->game.playerHp, 0) << "row 12 kills";
  EXPECT_EQ(u->routine[1], EM_MOVE_HOLD);
}

}  // namespace

namespace {

// In the game loop: a hunting enemy of variant 24 (it strikes with its body) walks up to the player
// standing 3000 ahead, swings, and his hit points fall by row 18's damage by the variant's factor under
// the rank rules of the player's damage.
TEST_F(BlowsTest, AHuntingEnemyClosesInAndStrikesThePlayer) {
  Motions({{0x200, 30, {{25, 0x1}}, 0, true}});  // the swing carries it 40 a frame toward him
  enemy_test::RandScript::Set({});
  SetRank(5);
  Victim({0, 0, 3000, 1});
  EmCommon* u = In(16, 0, 24);
  g_SystemWork->game.playerHp = 5000;  // well above the blow: no rule keeps him at 1
  int frames = 0;
  bool swung = false;
  while (g_SystemWork->game.playerHp == 5000 && frames < 400) {
    Frame(player_);
    swung = swung || u->routine[1] == 38;
    ++frames;
  }
  ASSERT_TRUE(swung) << "it closed in and swung";
  const int hp = g_SystemWork->game.playerHp;
  uint8_t flags = 0;
  const int damage = EmCommonStrikeDamage(u, 18, &flags);
  EXPECT_EQ(damage, static_cast<int>(570 * 1.6f));
  g_SystemWork->game.playerHp = 5000;
  enemy_test::RandScript::Set({});
  EmApplyDamageEx(EmPlayer(), damage, 0, flags);
  EXPECT_EQ(hp, g_SystemWork->game.playerHp) << "the strike's damage under the rank rules";
  EXPECT_LT(hp, 5000 - 800);
}

}  // namespace

namespace {

// The kick strikes from its foot joint and again 500 below it: a player reached only at the joint's
// height and one reached only low down are both kicked (the test body's joints stand at the root's
// height, the kick's reach is 350).
TEST_F(BlowsTest, TheKickStrikesAtTheFootAndFiveHundredBelowIt) {
  Motions({{0x5b8, 20, {{6, 0x1}}}});
  SetRank(5);
  struct Case {
    const char* name;
    float y0, length;  // the player's capsule, radius 50, beside the foot
  } cases[] = {{"at the foot", -50, 300}, {"500 below it", -700, 150}};
  for (const Case& c : cases) {
    enemy_test::RandScript::Set({});
    Victim({0, 0, 330, 1});
    enemy_test::Capsule(player_, c.y0, 50, c.length);
    g_SystemWork->game.playerHp = 1000;
    EmHitClear(&player_->hitRecord);
    EmCommon* u = In(39);
    for (int f = 0; f < 22 && u->routine[1] == 39; ++f) Frame(player_);
    EXPECT_LT(g_SystemWork->game.playerHp, 1000) << c.name;
    g_EnemyPool.ReleaseNow(u);  // its body would push the next one off its place
  }
}

// The catching lunge's box on its blow key: 500 to each side, 0 to 3500 ahead, 500 below to 1500 above;
// a player within it is caught (his routine the strangling hold's), one outside is not. The lunge's
// first frames turn it toward him, so the box is asked of an enemy that stands as placed.
TEST_F(BlowsTest, TheLungeCatchesOnlyWithinItsBox) {
  Motions({{0x210, 20, {{1, 0x1}}}});
  SetRank(5);
  struct Case {
    Vec4 at;
    bool caught;
  } cases[] = {
      {{0, 0, 3400, 1}, true},     {{450, 0, 100, 1}, true},   {{-450, 1400, 1000, 1}, true},
      {{0, 0, 3600, 1}, false},    {{600, 0, 1000, 1}, false}, {{0, 0, -100, 1}, false},
      {{0, 1600, 1000, 1}, false}, {{0, -600, 1000, 1}, false},
  };
  for (const Case& c : cases) {
    Victim(c.at);
    player_->ownRoutine = nullptr;
    EmHitClear(&player_->hitRecord);
    EmCommon* u = In(40);
    u->attackHitDone = 0;
    EXPECT_EQ(EmCommonCheckGrabZone(u), c.caught ? 1 : 0) << c.at.x << " " << c.at.y << " " << c.at.z;
    EXPECT_EQ(player_->ownRoutine == &PlRoutineStrangled, c.caught) << c.at.x << " " << c.at.y << " " << c.at.z;
    g_EnemyPool.ReleaseNow(u);
  }
  // In the state: the blow key with the tool in hand catches him once.
  Victim({0, 0, 1000, 1});
  player_->ownRoutine = nullptr;
  EmHitClear(&player_->hitRecord);
  EmCommon* u = In(40);
  Hold(u, {0, 1000, 300, 1}, 4);
  const int handOvers = attacks.handOvers;
  for (int f = 0; f < 3; ++f) Frame(player_);
  EXPECT_EQ(player_->ownRoutine, &PlRoutineStrangled);
  EXPECT_EQ(attacks.handOvers - handOvers, 1);
}

}  // namespace

}  // namespace enemy_common_move_blows_test
