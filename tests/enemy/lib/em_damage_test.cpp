// The damage table and the damage rules: hit points by group, kind, firepower level and range; the
// spread, the stores, the rank scaling both ways, the keep-one rules and the rank events; blows and
// blasts against the player and the partner.
#include "prog/enemy/lib/em_damage.h"

#include <gtest/gtest.h>

#include "enemy/enemy_fixtures.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/runtime/states/rank.h"
#include "prog/world/collision/hit_system.h"

namespace enemy_lib_em_damage_test {

namespace {

using enemy_test::EnemyTest;
using enemy_test::RandScript;

class EmDamageTest : public EnemyTest {
 protected:
  // The change of the rank points that the events make from the current points.
  static int32_t EventsChange(std::initializer_list<int> events) {
    int32_t points = g_SystemWork->game.rankPoints, sum = 0;
    for (int e : events) {
      const int32_t d = GameRankChange(e, points, g_SystemWork->game.difficultyMode);
      sum += d;
      points += d;
    }
    return sum;
  }
};

TEST_F(EmDamageTest, TheTableByIdKindLevelRangePlayerKindAndWeaponMode) {
  struct Case {
    uint8_t id, kind, level;
    int near;
    uint8_t playerKind;
    uint32_t weaponMode;
    int damage;
  };
  const Case cases[] = {
      {0x10, 1, 3, 1, 0, 0, 225},      // 150 x 1.5
      {0x10, 5, 6, 1, 0, 0, 7500},     // 150 x 50
      {0x10, 7, 0, 1, 0, 0, 600},      // 150 x 4
      {0x10, 7, 0, 0, 0, 0, 210},      // the far row: 150 x 1.4
      {0x10, 8, 6, 0, 0, 0, 600},      // 150 x 4
      {0x10, 33, 6, 0, 0, 0, 1200},    // 150 x 8
      {0x10, 33, 6, 1, 0, 0, 1500},    // 150 x 10
      {0x10, 20, 0, 1, 0, 0, 200},     {0x10, 20, 0, 1, 4, 0, 2000}, {0x10, 20, 0, 1, 3, 0, 1000},
      {0x10, 46, 0, 1, 0, 0, 250},     {0x10, 46, 0, 1, 0, 1, 29999}, {0x31, 46, 0, 1, 0, 0, 29999},
      {0x10, 49, 0, 1, 0, 0, 150},     // kind 49 as kind 2
      {0x10, 200, 3, 1, 0, 0, 240},    // 150 x 1.6
      {0x10, 1, 7, 1, 0, 0, 285},      // level 7 as 6: 150 x 1.9
      {0x10, 11, 6, 1, 0, 0, 378},     // 210 x 1.8
      {0x24, 13, 0, 1, 0, 0, 9999},    {0x4E, 13, 0, 1, 0, 0, 1000}, {0x31, 1, 0, 1, 0, 0, 14},
      {0x36, 16, 0, 1, 0, 0, 60},      {0x2B, 23, 0, 1, 0, 0, 600},  {0x51, 0, 0, 1, 0, 0, 0},
      {0x10, 48, 0, 1, 0, 0, 2490},    // 150 x 16.6
  };
  for (const Case& c : cases) {
    EnemyBase* u = enemy_test::Plain(c.id);
    g_SystemWork->game.firepowerLevel = c.level;
    g_SystemWork->game.playerKind = c.playerKind;
    services.weaponMode = c.weaponMode;
    EXPECT_EQ(EmGetDamage(u, c.kind, c.near), c.damage)
        << std::hex << int(c.id) << std::dec << " kind " << int(c.kind) << " level " << int(c.level);
    g_EnemyPool.Release(u);
  }
  g_SystemWork->game.playerKind = 0;
}

TEST_F(EmDamageTest, TheSpreadTwoDrawsAndTheEnemyRankScale) {
  // High byte first: r = 256 a + b, then amount + r mod 20 - 10.
  struct Case {
    uint32_t a, b;
    int32_t amount, spread;
    uint8_t rank;
    int16_t left;
  };
  for (const Case& c : {Case{0, 0, 100, 10, 5, 1000 - 89}, Case{0, 19, 100, 10, 5, 1000 - 108},
                        Case{1, 0, 100, 10, 5, 1000 - 105},   // 256 mod 20 = 16
                        Case{0, 0, 100, 0, 5, 1000 - 99},     // 100 at rank 5 takes 99
                        Case{0, 0, 100, 0, 0, 1000 - 200},    Case{0, 0, 100, 0, 10, 1000 - 85},
                        Case{0, 0, 100, 0, 7, 1000 - 94}}) {
    EnemyBase* u = enemy_test::Plain(0x10, {0, 0, 0, 1}, 1000);
    SetRank(c.rank);
    RandScript::Set({c.a, c.b});
    EXPECT_EQ(EmApplyDamageEx(u, c.amount, c.spread, 0), c.left) << c.a << " " << c.b << " rank " << int(c.rank);
    EXPECT_EQ(RandScript::Taken(), 2u) << "two draws on every call";
    g_EnemyPool.Release(u);
  }
}

TEST_F(EmDamageTest, ExemptIdsObjectEnemiesAndKills) {
  SetRank(0);
  for (uint8_t id : {0x27, 0x2E, 0x33, 0x3B, 0x3D, 0x3E, 0x51, 0x0E, 0x0F}) {
    EnemyBase* u = enemy_test::Plain(id, {0, 0, 0, 1}, 1000);
    EXPECT_EQ(EmApplyDamageEx(u, 100, 0, 0), 900) << std::hex << int(id);
  }
  // 9999 is a kill at any rank, whatever the unit holds; keep-one still keeps one.
  SetRank(10);
  EnemyBase* strong = enemy_test::Plain(0x10, {0, 0, 0, 1}, 20000);
  EXPECT_EQ(EmApplyDamageEx(strong, EM_DAMAGE_KILL, 0, 0), 0);
  EnemyBase* kept = enemy_test::Plain(0x10, {0, 0, 0, 1}, 20000);
  EXPECT_EQ(EmApplyDamageEx(kept, 29999, 0, EM_DAMAGE_KEEP_ONE), 1);
  // An empty store takes nothing more.
  EXPECT_EQ(EmApplyDamageEx(strong, 50, 0, 0), 0);
  EXPECT_EQ(strong->hp, 0);
  // Healing never runs past the store's range.
  EnemyBase* healed = enemy_test::Plain(0x51, {0, 0, 0, 1}, 30000);
  EXPECT_EQ(EmApplyDamageEx(healed, -20000, 0, 0), 32767);
}

TEST_F(EmDamageTest, ThePlayersAndThePartnersStores) {
  SystemWorkGame& g = g_SystemWork->game;
  EnemyBase* player = NewPlayer();
  struct Case {
    uint8_t rank, mode;
    int32_t amount;
    int16_t left;
  };
  for (const Case& c : {Case{0, 5, 100, 950}, Case{10, 5, 100, 850}, Case{5, 5, 100, 900}, Case{0, 1, 100, 975},
                        Case{3, 5, 100, 920}}) {
    SetRank(c.rank);
    g.difficultyMode = c.mode, g.playerHp = 1000;
    RandScript::Set({0, 0, 1});
    EXPECT_EQ(EmApplyDamageEx(player, c.amount, 0, 0), c.left) << int(c.rank) << " " << int(c.mode);
  }
  g.difficultyMode = 5;
  SetRank(5);
  services.damageCut = true;
  g.playerHp = 1000;
  RandScript::Set({0, 0, 1});
  EXPECT_EQ(EmApplyDamageEx(player, 100, 0, 0), 931) << "0.7 in single precision takes 69";
  services.damageCut = false;
  // Player kind 1 with the costume setting 2 takes nothing and keeps full hit points.
  g.playerKind = 1, g.costumeChoice = 2, g.playerHp = 500;
  EXPECT_EQ(EmApplyDamageEx(player, 400, 0, 0), g.playerHpMax);
  g.playerKind = 0, g.costumeChoice = 0;
  // The partner ids 1 to 13 share one store; id 3 with costume 2 is spared.
  EnemyBase* partner = enemy_test::Plain(3);
  EXPECT_EQ(EmApplyDamageEx(partner, 100, 0, 0), 500);
  g.costumeChoice = 2;
  EXPECT_EQ(EmApplyDamageEx(partner, 100, 0, 0), g.partnerHpMax);
  EnemyBase* ally = enemy_test::Plain(4);
  EXPECT_EQ(EmApplyDamageEx(ally, 100, 0, 0), 500);
  g.costumeChoice = 0;
}

TEST_F(EmDamageTest, TheKeepOneRulesOfThePlayer) {
  SystemWorkGame& g = g_SystemWork->game;
  EnemyBase* player = NewPlayer();
  struct Case {
    uint8_t rank;
    int16_t hp;
    uint32_t draw;
    int16_t left;
  };
  for (const Case& c : {Case{2, 400, 1, 1}, Case{3, 400, 1, 0}, Case{3, 400, 4, 1}, Case{2, 300, 0, 0},
                        Case{9, 301, 0, 1}}) {
    SetRank(c.rank);
    g.playerHp = c.hp;
    RandScript::Set({0, 0, c.draw});
    EXPECT_EQ(EmApplyDamageEx(player, 5000, 0, 0), c.left) << int(c.rank) << " " << c.hp << " " << c.draw;
  }
  // With the flag the store always keeps one.
  SetRank(5);
  g.playerHp = 100;
  EXPECT_EQ(EmApplyDamageEx(player, 5000, 0, EM_DAMAGE_KEEP_ONE), 1);
  // The rule reads the rank after the hurt's rank event: a rank that falls below 3 keeps one.
  g.rank = 3, g.rankPoints = 3000;
  g.playerHp = 400;
  RandScript::Set({0, 0, 1});
  EXPECT_EQ(EmApplyDamageEx(player, 5000, 0, 0), 1);
  EXPECT_LT(g.rank, 3);
}

TEST_F(EmDamageTest, RankEventsOfBothSides) {
  SystemWorkGame& g = g_SystemWork->game;
  EnemyBase* player = NewPlayer();
  int32_t before = g.rankPoints;
  int32_t expected = EventsChange({EM_RANK_PLAYER_HURT});
  RandScript::Set({0, 0, 1});
  EmApplyDamageEx(player, 200, 0, 0);  // 200 taken: event 2
  EXPECT_EQ(g.rankPoints - before, expected);
  before = g.rankPoints;
  expected = EventsChange({EM_RANK_PLAYER_HURT_BADLY});
  g.playerHp = 1000;
  RandScript::Set({0, 0, 1});
  EmApplyDamageEx(player, 600, 0, 0);  // event 3
  EXPECT_EQ(g.rankPoints - before, expected);
  before = g.rankPoints;
  expected = EventsChange({EM_RANK_ENEMY_HURT, EM_RANK_ENEMY_DOWN});
  EnemyBase* enemy = enemy_test::Plain(0x10, {0, 0, 0, 1}, 150);
  EmApplyDamageEx(enemy, 200, 0, 0);  // 199 after scaling: events 12 and 13
  EXPECT_EQ(g.rankPoints - before, expected);
  before = g.rankPoints;
  EnemyBase* object = enemy_test::Plain(0x53, {0, 0, 0, 1}, 150);
  EmApplyDamageEx(object, 200, 0, 0);  // object enemies raise no events
  EXPECT_EQ(g.rankPoints, before);
}

// The player stands at the origin facing +z, a capsule of radius 200 from 0 up to 1800.
class EmAttackTest : public EmDamageTest {
 protected:
  void SetUp() override {
    EmDamageTest::SetUp();
    player_ = NewPlayer();
    enemy_test::Capsule(player_, 0, 200, 1800);
    player_->CalcMatrix();
  }
  EnemyBase* player_ = nullptr;
};

TEST_F(EmAttackTest, BlowsByHeightSideWallAndFlags) {
  SystemWorkGame& g = g_SystemWork->game;
  struct Case {
    Vec4 centre, from;
    uint8_t flags;
    int reaction;
    int16_t left;
  };
  const Case cases[] = {
      {{0, 500, -250, 1}, {0, 500, -1000, 1}, 0, 5, 900},    // low, travelling along the facing: from behind
      {{0, 500, 250, 1}, {0, 500, 1000, 1}, 0, 4, 900},      // low, from the front
      {{0, 1000, 250, 1}, {0, 1000, 1000, 1}, 0, 2, 900},    // middle
      {{0, 1300, 250, 1}, {0, 1300, 1000, 1}, 0, 0, 900},    // high (1300 is not below 1300)
      {{0, 500, 250, 1}, {0, 500, 1000, 1}, EM_ATTACK_KEEP_ONE, 4, 1},
      {{0, 500, 250, 1}, {0, 500, 1000, 1}, EM_ATTACK_KILL | EM_ATTACK_KEEP_ONE, -1, 0},
  };
  for (const Case& c : cases) {
    g.playerHp = 1000;
    EmHitSetTimer(&player_->hitRecord, 0, 0);
    player_->routine[0] = 1;
    services.reactions.clear();
    EmAttackParam blow{300.0f, 0, static_cast<uint16_t>(c.flags & EM_ATTACK_KEEP_ONE ? 5000 : 100), c.flags, 0, 0};
    RandScript::Set({0, 0, 1});
    EXPECT_EQ(EmAttackPlayer(&blow, &c.centre, &c.from, 1), 1);
    EXPECT_EQ(g.playerHp, c.left) << c.centre.y;
    if (c.reaction >= 0) {
      ASSERT_EQ(services.reactions.size(), 1u);
      EXPECT_EQ(services.reactions[0], c.reaction) << c.centre.y << " " << c.from.z;
    } else {
      EXPECT_EQ(player_->routine[0], 2) << "killed: the die routine";
    }
    EXPECT_EQ(player_->hitRecord.timer, c.reaction >= 0 ? 30 : EM_HIT_TIMER_HOLD);
  }
  // While its no-hit period runs, nothing.
  const Vec4 centre{0, 500, 250, 1}, from{0, 500, 1000, 1};
  EmAttackParam blow{300.0f, 0, 100, 0, 0, 0};
  g.playerHp = 1000;
  EXPECT_EQ(EmAttackPlayer(&blow, &centre, &from, 1), 0);
  // A wall between the player's root and the centre stops the blow.
  EmHitSetTimer(&player_->hitRecord, 0, 0);
  HitSystemInit(1, 4, nullptr, 0);
  const Vec4 c4[4] = {{-1000, 0, 100, 1}, {1000, 0, 100, 1}, {1000, 0, 110, 1}, {-1000, 0, 110, 1}};
  const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
  ASSERT_NE(HitObjCreateProc(&HitSysEat, &zero, &still, c4, 3000, 0, HIT_PROC_WALLS), nullptr);
  EXPECT_EQ(EmAttackPlayer(&blow, &centre, &from, 1), 0);
  EXPECT_EQ(g.playerHp, 1000);
}

TEST_F(EmAttackTest, APartnerBlowIsPostedAndTheStateMachineAppliesIt) {
  EnemyBase* partner = enemy_test::Plain(3, {2000, 0, 0, 1}, 600);
  enemy_test::Capsule(partner, 0, 200, 1500);
  g_PartnerUnit = partner;
  const Vec4 centre{2000, 500, 250, 1}, from{2000, 500, 1000, 1};
  EmAttackParam blow{300.0f, 0, 100, 0, 0, 0};
  EXPECT_EQ(EmAttackPlayer(&blow, &centre, &from, 0), 2);
  EXPECT_TRUE(partner->hitRecord.state & EM_HIT_PENDING);
  EXPECT_EQ(partner->hitRecord.kind, EM_KIND_PARTNER_BLOW);
  EXPECT_EQ(partner->hitRecord.timer, EM_HIT_POST_TIMER);
  EXPECT_EQ(partner->hitRecord.source, &partner->hitShape);
  EXPECT_EQ(partner->hp, 600);
  EXPECT_EQ(EmAttackPlayer(&blow, &centre, &from, 1), 0) << "player only";
}

TEST_F(EmAttackTest, BlastsByDistanceAndWeapon) {
  SystemWorkGame& g = g_SystemWork->game;
  struct Case {
    float distance, radius;
    uint8_t weapon, variant;
    int result, reaction;
    int16_t left;
  };
  for (const Case& c : {Case{2000, 3000, 0, 0, 1, PL_REACT_BLAST, 1}, Case{2000, 3000, 48, 0, 1, PL_REACT_STAGGER, 1000},
                        Case{2000, 3000, 13, 2, 1, PL_REACT_STAGGER, 1000}, Case{2000, 3000, 13, 1, 1, PL_REACT_BLAST, 1},
                        Case{6100, 9000, 0, 0, 0, -1, 1000}, Case{2000, 1500, 0, 0, 0, -1, 1000},
                        Case{1700, 1500, 0, 0, 1, PL_REACT_BLAST, 1}}) {
    SetRank(5);
    g.playerHp = 1000, g.weaponId = c.weapon, g.weaponVariant = c.variant;
    EmHitSetTimer(&player_->hitRecord, 0, 0);
    services.reactions.clear();
    const Vec4 centre{c.distance, 0, 0, 1};
    RandScript::Set({0, 0, 1});
    EXPECT_EQ(EmBlastPlayer(&centre, c.radius), c.result) << c.distance << " " << int(c.weapon);
    EXPECT_EQ(g.playerHp, c.left) << c.distance << " " << int(c.weapon);
    if (c.reaction >= 0) {
      ASSERT_EQ(services.reactions.size(), 1u);
      EXPECT_EQ(services.reactions[0], c.reaction);
    }
  }
  // 1200 from a store of 500 or less: no keep-one.
  SetRank(5);
  g.playerHp = 400, g.weaponId = 0;
  EmHitSetTimer(&player_->hitRecord, 0, 0);
  const Vec4 near{1000, 0, 0, 1};
  RandScript::Set({0, 0, 1});
  EmBlastPlayer(&near, 3000);
  EXPECT_EQ(g.playerHp, 0);
}

}  // namespace

}  // namespace enemy_lib_em_damage_test
