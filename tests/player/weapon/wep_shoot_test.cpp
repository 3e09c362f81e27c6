// The one shot of the game on the real hit tests: how far kinds pierce, the area kinds and the kind-46
// line switch, the partner rules, the stopping ids, busy records, the list of 20 and a door, the
// misses' rank events, the results statistics; the plain area hit and its cap of 20.
#include "prog/player/weapon/wep_shoot.h"

#include <gtest/gtest.h>

#include "player/weapon_fixture.h"
#include "prog/player/family/rapid.h"
#include "prog/runtime/states/rank.h"

namespace pltest {
namespace player_weapon_wep_shoot_test {
namespace {

class ShootTest : public WeaponTest {
 public:
  void SetUp() override {
    WeaponTest::SetUp();
    EnemyPoolInit(40);
    g_SystemWork->game.costumeChoice = 0;
  }
  // A character with an upright capsule at z on the shot line.
  static EnemyBase* At(uint8_t id, float z, float x = 0.0f) {
    auto* u = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    u->id = id;
    u->hp = u->hpMax = 100;
    u->position = u->prevPosition = Vec4{x, 0.0f, z, 1.0f};
    u->CalcMatrix();
    HitShapeInit(u, 0.0f, 0.0f, 0.0f, 150.0f, 1500.0f, 0, HIT_SHAPE_ACTIVE);
    return u;
  }
  static bool Hit(const EnemyBase* u) { return u->hitRecord.state & EM_HIT_PENDING; }
  // A shot along +z at height 700.
  static int Shoot(int kind, int flags = 0, ModelObject* shooter = nullptr) {
    const Vec4 from{0.0f, 700.0f, -500.0f, 1.0f}, to{0.0f, 700.0f, 40000.0f, 1.0f};
    return WepShoot(shooter, &from, &to, kind, flags, 6000.0f);
  }
};

TEST_F(ShootTest, TheKindsRules) {
  struct Pierce {
    int kind, level, n;
  } const pierce[] = {{1, 5, 2}, {1, 6, 5}, {9, 0, 5}, {15, 0, 5}, {5, 0, 3}, {16, 0, 20}, {46, 0, 20}, {2, 6, 1}};
  for (const Pierce& c : pierce) EXPECT_EQ(WepPierceCount(c.kind, c.level), c.n) << c.kind << "/" << c.level;
  for (int kind : {18, 19, 20, 22, 23, 41, 45}) EXPECT_TRUE(WepAreaKind(kind, true)) << kind;
  EXPECT_TRUE(WepAreaKind(46, false));
  EXPECT_FALSE(WepAreaKind(46, true));  // the line switch on
  EXPECT_FALSE(WepAreaKind(1, false));
  struct Miss {
    int kind, rounds, event;
  } const misses[] = {{0, 0, 4},  {17, 0, 4}, {8, 0, 5},   {33, 0, 5},  {10, 0, 7}, {11, 0, 8},
                      {11, 5, 8}, {11, 10, 8}, {12, 3, 0}, {11, 4, 0}, {19, 0, 6}, {20, 0, 0}};
  for (const Miss& c : misses) EXPECT_EQ(WepMissEvent(c.kind, c.rounds), c.event) << c.kind << "/" << c.rounds;
  for (uint32_t w : {1u, 12u, 15u, 21u, 27u, 30u, 45u, 47u, 60u}) EXPECT_TRUE(WepShotCounted(w, false)) << w;
  for (uint32_t w : {0u, 13u, 14u, 16u, 18u, 20u, 22u, 26u, 32u, 46u}) EXPECT_FALSE(WepShotCounted(w, false)) << w;
  EXPECT_TRUE(WepShotCounted(8, false));
  EXPECT_FALSE(WepShotCounted(8, true));  // a spread pellet of weapons 7, 8 and 33
}

TEST_F(ShootTest, Kind1PiercesByFirepowerLevel) {
  for (const auto& [level, hits] : {std::pair{5, 2}, std::pair{6, 5}}) {
    EnemyPoolInit(40);
    std::vector<EnemyBase*> line;
    for (int i = 0; i < 6; ++i) line.push_back(At(0x10, 1000.0f + 1000.0f * i));
    g_SystemWork->game.firepowerLevel = static_cast<uint8_t>(level);
    EXPECT_EQ(Shoot(1), hits) << level;
    int posted = 0;
    for (EnemyBase* u : line) posted += Hit(u);
    EXPECT_EQ(posted, hits) << level;
    EXPECT_TRUE(Hit(line[0]));
  }
}

TEST_F(ShootTest, ThePartnerRules) {
  // With no partner present every rule leaves the enemies to the shot.
  g_SystemWork->game.costumeChoice = PL_COSTUME_SETTING_ARMOURED;
  for (const int kind : {1, 9, 10, 20}) {
    EnemyPoolInit(40);
    EnemyBase* alone = At(0x10, 1000.0f);
    const Vec4 from{0.0f, 700.0f, -500.0f, 1.0f}, to{0.0f, 700.0f, 40000.0f, 1.0f};
    EXPECT_EQ(WepShoot(nullptr, &from, &to, kind, 0, 3000.0f), 1) << kind;
    EXPECT_TRUE(Hit(alone)) << kind;
  }
  g_SystemWork->game.costumeChoice = 0;
  EnemyPoolInit(40);
  // Kind 9 hits the partner first in line and goes on, but passes over her behind an enemy.
  EnemyBase* partner = At(3, 1000.0f);
  EnemyBase* enemy = At(0x10, 2000.0f);
  Shoot(9);
  EXPECT_TRUE(Hit(partner));
  EXPECT_TRUE(Hit(enemy));
  EnemyPoolInit(40);
  enemy = At(0x10, 1000.0f);
  partner = At(4, 2000.0f);
  EXPECT_EQ(Shoot(9), 2);
  EXPECT_TRUE(Hit(enemy));
  EXPECT_FALSE(Hit(partner));
  // The spread flag keeps the partner out of the search.
  EnemyPoolInit(40);
  partner = At(3, 1000.0f);
  enemy = At(0x10, 2000.0f);
  EXPECT_EQ(Shoot(9, WEP_SHOT_SPREAD), 1);
  EXPECT_FALSE(Hit(partner));
  // Kind 1 stops at the armoured partner; at another costume setting it pierces her.
  for (const uint8_t setting : {uint8_t{2}, uint8_t{0}}) {
    EnemyPoolInit(40);
    g_SystemWork->game.costumeChoice = setting;
    partner = At(3, 1000.0f);
    enemy = At(0x10, 2000.0f);
    Shoot(1);
    EXPECT_TRUE(Hit(partner));
    EXPECT_EQ(Hit(enemy), setting != 2) << int{setting};
  }
  // Kind 20, an area kind, never takes the escorted partner.
  EnemyPoolInit(40);
  partner = At(3, 300.0f);
  enemy = At(0x10, -300.0f);
  const Vec4 centre{0.0f, 700.0f, 0.0f, 1.0f};
  WepShoot(nullptr, &centre, &centre, 20, 0, 3000.0f);
  EXPECT_FALSE(Hit(partner));
  EXPECT_TRUE(Hit(enemy));
}

TEST_F(ShootTest, Id0x38StopsTheShotAndABusyRecordIsLeftAlone) {
  EnemyBase* stopper = At(0x38, 1000.0f);
  EnemyBase* behind = At(0x10, 2000.0f);
  Shoot(9);
  EXPECT_TRUE(Hit(stopper));
  EXPECT_FALSE(Hit(behind));
  // The guard object is found while busy: its record keeps what it holds.
  EnemyPoolInit(40);
  EnemyBase* guard = At(0x60, 1000.0f);
  EmHitSet(&guard->hitRecord, 0, 10, 7, nullptr, 0, nullptr);
  EXPECT_EQ(Shoot(9), 1);
  EXPECT_EQ(guard->hitRecord.kind, 7);
}

TEST_F(ShootTest, AShotThroughTwentyCharactersAndADoorPostsAll21) {
  std::vector<EnemyBase*> line;
  for (int i = 0; i < 20; ++i) line.push_back(At(0x10, 1000.0f + 500.0f * i));
  EnemyBase* door = At(0x51, 12000.0f);
  EXPECT_EQ(Shoot(16), 21);
  for (EnemyBase* u : line) EXPECT_TRUE(Hit(u));
  EXPECT_TRUE(Hit(door));
}

TEST_F(ShootTest, TheAreaHitTakesAtMost20) {
  for (int i = 0; i < 25; ++i) At(0x10, 200.0f * (i % 5), 200.0f * (i / 5));
  const Vec4 centre{400.0f, 700.0f, 400.0f, 1.0f};
  EXPECT_EQ(WepHitArea(&centre, 18, 3000.0f, 40), 20);
  EXPECT_EQ(WepHitArea(&centre, 18, 3000.0f, 5), 5);
  EXPECT_EQ(WepHitArea(&centre, 18, 3000.0f, 0), 0);
}

TEST_F(ShootTest, TheMissesRankEventsAndTheStatistics) {
  PlayerBase* p = Armed(WepFamilyRapid, 11, 0);
  SystemWorkGame& g = g_SystemWork->game;
  g.rankPoints = 5000;
  // Kind 11 misses cost rank points only at a multiple of 5 rounds left.
  for (const auto& [rounds, costs] : {std::pair{5, true}, std::pair{3, false}, std::pair{0, true}}) {
    weapon_.shots = rounds;
    const int32_t before = g.rankPoints;
    EXPECT_EQ(Shoot(11, 0, p), 0);
    EXPECT_TRUE(StatFlagTest(71));
    EXPECT_EQ(g.rankPoints < before, costs) << rounds;
  }
  // The player's counted weapon: a shot, and a hit, each counted twice.
  g.chapterShots = g.totalShots = g.chapterHits = g.totalHits = 0;
  g.weaponId = 1;
  EXPECT_EQ(Shoot(1, 0, p), 0);
  EnemyBase* enemy = At(0x10, 1000.0f);
  EXPECT_EQ(Shoot(1, 0, p), 1);
  EXPECT_EQ(g.chapterShots, 2u);
  EXPECT_EQ(g.totalShots, 2u);
  EXPECT_EQ(g.chapterHits, 1u);
  EXPECT_EQ(g.totalHits, 1u);
  // Not counted: flags bit 1, another shooter, weapon 13, status flag 14.
  EmHitClear(&enemy->hitRecord);
  Shoot(1, WEP_SHOT_NOT_COUNTED, p);
  Shoot(1, 0, nullptr);
  g.weaponId = 13;
  Shoot(1, 0, p);
  g.weaponId = 1;
  StatFlagSet(14);
  Shoot(1, 0, p);
  StatFlagClear(14);
  EXPECT_EQ(g.chapterShots, 2u);
  // The last-shot point: the muzzle of the shooter's weapon.
  weapon_.muzzle = Vec4{11.0f, 22.0f, 33.0f, 1.0f};
  Shoot(1, 0, p);
  EXPECT_EQ(g_SystemWork->lastShotPoint[1], 22.0f);
  EXPECT_EQ(g_SystemWork->explosiveShot, 0);
}

}  // namespace
}  // namespace player_weapon_wep_shoot_test
}  // namespace pltest
