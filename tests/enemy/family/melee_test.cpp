// The strikes and grabs of the common family on the scripted player: the cooldowns by rank, the damage
// rules of a strike (the script value of kind 13, the halving placement flag, the held player left at 1
// hit point), one strike an attack, the grab zone's bounds and the severed head only with the gore
// byte and the player's own package.
#include <gtest/gtest.h>

#include "enemy/family/family_fixtures.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"

namespace enemy_family_melee_test {

namespace {

using family_test::FamilyTest;

class MeleeTest : public FamilyTest {
 protected:
  void SetUp() override {
    FamilyTest::SetUp();
    player_ = StandingPlayer({0, 0, 800, 1}, kMathPi);
    enemy_test::Capsule(player_, 0, 300, 1600);
    u_ = Member({0, 0, 0, 1});
  }
  // A strike of the kind at the player's chest; the player back to full health and hittable first.
  int Strike(uint32_t kind) {
    g_SystemWork->game.playerHp = 1000;
    EmHitClear(&player_->hitRecord);
    u_->attackHitDone = 0;
    const Vec4 at{0, 1000, 800, 1}, from{0, 1000, 100, 1};
    return EmCommonAttackHit(u_, &at, &from, kind, 10);
  }
  enemy_test::ScriptedPlayer* player_ = nullptr;
  EmCommon* u_ = nullptr;
};

TEST_F(MeleeTest, ALandedStrikeSetsTheCooldownsByRank) {
  struct Case {
    uint8_t rank;
    int16_t cooldown;
    bool attackToken, throwToken;
  } cases[] = {{0, 60, true, true}, {3, 60, true, true}, {4, 45, true, true}, {6, 45, true, true},
               {7, 30, true, true}, {10, 30, true, true}};
  for (const Case& c : cases) {
    SetRank(c.rank);
    EmSharedClear(u_->sharedCounters, 6);
    EmSharedClear(u_->sharedCounters, 8);
    ASSERT_EQ(Strike(0), 1) << int(c.rank);
    EXPECT_EQ(u_->attackCooldown, c.cooldown) << int(c.rank);
    EXPECT_TRUE(EmSharedTest(u_->sharedCounters, 6));
    EXPECT_TRUE(EmSharedTest(u_->sharedCounters, 9)) << "the others back off";
    EXPECT_LT(g_SystemWork->game.playerHp, 1000) << "the rank scales the 380";
  }
  // A second strike of the same attack does nothing.
  const Vec4 at{0, 1000, 800, 1}, from{0, 1000, 100, 1};
  EmHitClear(&player_->hitRecord);
  const int16_t hp = g_SystemWork->game.playerHp;
  EXPECT_EQ(EmCommonAttackHit(u_, &at, &from, 0, 10), 0);
  EXPECT_EQ(g_SystemWork->game.playerHp, hp);
}

TEST_F(MeleeTest, TheDamageOfAStrike) {
  struct Case {
    uint8_t variant;
    uint32_t kind;
    int32_t script;
    uint32_t place;
    bool fullBlows, held;
    uint8_t rank;
    int damage;
    uint8_t flags;
  } cases[] = {
      {0, 0, 0, 0, false, false, 5, 380, 0},
      {8, 0, 0, 0, false, false, 5, 570, 0},           // x 1.5
      {14, 14, 0, 0, false, false, 5, 2240, 0},        // x 1.6
      {0, 13, 0, 0, false, false, 5, 640, 0},          // kind 13 from the script value
      {0, 13, 1, 0, false, false, 5, 320, 0},
      {8, 13, 5, 0, false, false, 5, 160, 0},          // any other, whatever the variant
      {0, 0, 0, EM_PLACE_HALF_BLOW, false, false, 5, 191, 0},   // 380 / 2 + 1
      {0, 0, 0, EM_PLACE_HALF_BLOW, true, false, 5, 380, 0},    // in full with system flag 26
      {8, 13, 5, EM_PLACE_HALF_BLOW, false, false, 5, 81, 0},
      {0, 0, 0, 0, false, true, 4, EM_DAMAGE_KILL, EM_ATTACK_KEEP_ONE},  // held: left at 1
      {0, 0, 0, 0, false, true, 3, 380, 0},
      {0, 12, 0, 0, false, false, 5, 9999, EM_ATTACK_KILL},
  };
  for (const Case& c : cases) {
    u_->variant = c.variant, u_->stateWord = c.script, u_->placeFlags = c.place;
    if (c.fullBlows) SysFlagSet(26); else SysFlagClear(26);
    if (c.held) StatFlagSet(50); else StatFlagClear(50);
    SetRank(c.rank);
    uint8_t flags = 0xFF;
    EXPECT_EQ(EmCommonStrikeDamage(u_, c.kind, &flags), c.damage) << int(c.variant) << " kind " << c.kind;
    EXPECT_EQ(flags, c.flags);
  }
  // At rank 4 a strike on the held player leaves him at exactly 1.
  u_->variant = 0, u_->placeFlags = 0;
  SysFlagClear(26);
  StatFlagSet(50);
  SetRank(4);
  ASSERT_EQ(Strike(0), 1);
  EXPECT_EQ(g_SystemWork->game.playerHp, 1);
  StatFlagClear(50);
}

TEST_F(MeleeTest, TheGrabZoneIncludesItsBounds) {
  struct Case {
    Vec4 at;
    int taken;
  } cases[] = {{{0, 0, 3500, 1}, 1}, {{500, 0, 100, 1}, 1}, {{-500, 0, 100, 1}, 1}, {{0, 1500, 100, 1}, 1},
               {{0, -500, 100, 1}, 1}, {{0, 0, 3501, 1}, 0}, {{501, 0, 100, 1}, 0}, {{0, 1501, 100, 1}, 0},
               {{0, 0, -1, 1}, 0}};
  for (const Case& c : cases) {
    player_->position = c.at;
    EmHitClear(&player_->hitRecord);
    u_->attackHitDone = 0;
    const int before = family.handOvers;
    EXPECT_EQ(EmCommonCheckGrabZone(u_), c.taken) << c.at.x << " " << c.at.y << " " << c.at.z;
    EXPECT_EQ(family.handOvers - before, c.taken);
    if (c.taken) {
      EXPECT_EQ(player_->hitRecord.timer, 30);
      EXPECT_EQ(u_->attackHitDone, 1);
    }
  }
  player_->position = Vec4{0, 0, 100, 1};
  EmHitClear(&player_->hitRecord);
  EXPECT_EQ(EmCommonCheckGrabZone(u_), 1);
  EmHitClear(&player_->hitRecord);
  EXPECT_EQ(EmCommonCheckGrabZone(u_), 0) << "one grab an attack";
}

TEST_F(MeleeTest, AKillingBlowSeversTheHeadOnlyWithTheGoreByteAndThePlayersOwnPieces) {
  EXPECT_EQ(Strike(12), 1);
  EXPECT_EQ(g_SystemWork->game.playerHp, 0);
  EXPECT_TRUE(family.bodyParts.empty());
  EXPECT_EQ(family.headVariants, 0) << "the gore byte 0: a voice and blood instead";
  bool blood = false;
  for (const auto& [bank, number] : enemy_test::EffectLog::Pairs()) blood = blood || (bank == 16 && number == 164);
  EXPECT_TRUE(blood);
  g_OptionWork->language2 = 1;
  EXPECT_EQ(Strike(12), 1);
  EXPECT_EQ(family.headVariants, 1);
  EXPECT_TRUE(family.bodyParts.empty()) << "the scripted player has no package: no body part";
  // With the player's own package (entries 6 and 11 for player kind 0) the head flies.
  std::vector<uint8_t> pack = enemy_test::PackBuilder(16).Slot(6, enemy_test::PieceModel()).Slot(11, enemy_test::Bytes(32, 1)).Build();
  player_->ownDataBlock = player_->dataBlock = pack.data();
  player_->dataSize = static_cast<uint32_t>(pack.size());
  EXPECT_EQ(Strike(12), 1);
  ASSERT_EQ(family.bodyParts.size(), 1u);
  // The package's base data (entry 11) first, the head part's model (entry 6) second.
  EXPECT_EQ(family.bodyParts[0].a, 4 + 4 * 11);
  EXPECT_EQ(family.bodyParts[0].b, 4 + 4 * 6);
}

}  // namespace

}  // namespace enemy_family_melee_test
