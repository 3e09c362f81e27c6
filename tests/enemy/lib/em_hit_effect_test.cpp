// Hit positions and hit effects: the point a shot or a blow struck, a source that is not the unit's
// own, the standard blood by kind with scripted draws, the player's and the partner's forms, water.
#include "prog/enemy/lib/em_hit_effect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "enemy/enemy_fixtures.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/world/maths/game_math.h"

namespace enemy_lib_em_hit_effect_test {

namespace {

using enemy_test::Capsule;
using enemy_test::EffectLog;
using enemy_test::EnemyTest;
using enemy_test::Plain;
using enemy_test::RandScript;

class EmHitEffectTest : public EnemyTest {
 protected:
  // A unit at the origin with a capsule of radius 100 from y 0 to 1000, hit by a record at the point.
  EnemyBase* Struck(const Vec4& posted, bool shot, uint8_t kind = 5) {
    EnemyBase* u = Plain(0x10);
    Capsule(u, 0, 100, 1000);
    u->hitShape.lastHit = Vec4{7, 8, 9, 1};
    if (shot) u->hitShape.kind |= HIT_SHAPE_SHOT;
    EmHitSet(&u->hitRecord, 0, 10, kind, &posted, 0, &u->hitShape);
    return u;
  }
};

TEST_F(EmHitEffectTest, TheHitPositionOfShotsBlowsAndUnknownSources) {
  struct Case {
    Vec4 posted;
    bool shot;
    Vec4 position;
    float yaw;
  };
  const Case cases[] = {
      {{500, 300, 0, 1}, true, {7, 8, 9, 1}, 1.5890498f},        // the recorded contact point
      {{500, 300, 0, 1}, false, {100, 300, 0, 1}, 1.5707964f},   // on the surface, at the blow's height
      {{0, 300, -40, 1}, false, {0, 300, -100, 1}, 3.1415927f},
      {{20, 1600, 0, 1}, false, {100, 1000, 0, 1}, 1.5707964f},  // beyond the end: clamped to it
      {{0, -50, 0, 1}, false, {100, 0, 0, 1}, 0.0f},             // on the axis: the direction (1, 0)
  };
  for (const Case& c : cases) {
    EnemyBase* u = Struck(c.posted, c.shot);
    Vec4 p, r;
    ASSERT_EQ(EmGetHitPos(u, &p, &r), 1);
    EXPECT_NEAR(p.x, c.position.x, 1e-3f) << c.posted.x << " " << c.posted.y;
    EXPECT_NEAR(p.y, c.position.y, 1e-3f) << c.posted.x << " " << c.posted.y;
    EXPECT_NEAR(p.z, c.position.z, 1e-3f) << c.posted.x << " " << c.posted.y;
    if (c.posted.x != 0 || c.posted.z != 0) {
      EXPECT_NEAR(std::fabs(r.y), c.yaw, 1e-5f);  // toward the posted point from the reference
    }
  }
  // Null, small and foreign sources give no position; a live attacker's blow its posted point.
  EnemyBase* u = Struck({0, 0, 0, 1}, false);
  Vec4 p, r;
  for (const void* source : {static_cast<const void*>(nullptr), reinterpret_cast<const void*>(0x1000)}) {
    u->hitRecord.source = source;
    EXPECT_EQ(EmGetHitPos(u, &p, &r), 0);
  }
  static HitShape foreign{};
  foreign.lastHit = Vec4{1, 2, 3, 1};
  u->hitRecord.source = &foreign;
  EXPECT_EQ(EmGetHitPos(u, &p, &r), 0) << "a shape of no unit's chain";
  EnemyBase* attacker = Plain(0x11, Vec4{0, 0, -1000, 1});
  u->hitRecord.source = attacker;
  u->hitRecord.position = Vec4{0, 500, -100, 1};
  ASSERT_EQ(EmGetHitPos(u, &p, &r), 1);
  EXPECT_EQ(p.z, -100.0f);
  EXPECT_NEAR(r.y, 0.0f, 1e-6f);
  g_EnemyPool.ReleaseNow(attacker);
  EXPECT_EQ(EmGetHitPos(u, &p, &r), 0) << "an attacker no longer live";
  EffectLog::Calls().clear();
  EXPECT_EQ(EmSpawnHitEffect(u, 16, 3, 0, 0, 0), 0);
  EXPECT_TRUE(EffectLog::Calls().empty());
}

TEST_F(EmHitEffectTest, BloodBurstsByKindWithScriptedDraws) {
  struct Case {
    uint8_t kind;
    std::initializer_list<uint32_t> draws;
    std::vector<std::pair<int, int>> effects;
  };
  const Case cases[] = {
      {1, {0}, {{0, 0}}},                                        // the second draw even: one effect
      {1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{0, 0}, {0, 2}}},  // odd, then even
      {1, {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {{0, 0}, {0, 2}, {0, 2}}},
      {5, {}, {{0, 1}, {0, 2}, {0, 2}, {0, 2}}},
  };
  for (const Case& c : cases) {
    EnemyBase* u = Struck({500, 300, 0, 1}, true, c.kind);
    RandScript::Set(c.draws);
    EffectLog::Calls().clear();
    EmSpawnBloodBurst(u);
    EXPECT_EQ(EffectLog::Pairs(), c.effects) << int(c.kind);
    for (const EmEffectCall& e : EffectLog::Calls()) EXPECT_EQ(e.tag, u);
  }
  // A jittered spawn moves each coordinate by at most 50.
  EnemyBase* u = Struck({500, 300, 0, 1}, true);
  RandScript::Off();
  EffectLog::Calls().clear();
  EXPECT_EQ(EmSpawnHitEffect(u, 16, 3, 1, 0x10, 44), 1);
  ASSERT_EQ(EffectLog::Calls().size(), 1u);
  const EmEffectCall& e = EffectLog::Calls()[0];
  EXPECT_LE(std::fabs(e.position.x - 7.0f), 50.0f);
  EXPECT_EQ(e.group, 44u);
  EXPECT_EQ(e.effectId, 0x10u);
}

TEST_F(EmHitEffectTest, ThePlayersAndThePartnersFormsAndTheDefaultRule) {
  EnemyBase* player = NewPlayer();
  Capsule(player, 0, 150, 1500);
  player->CalcMatrix();
  player->body.height = 1700, player->body.radius = 300;
  const Vec4 posted{0, 500, 500, 1};
  EmHitSet(&player->hitRecord, 0, 10, 1, &posted, 0, &player->hitShape);
  EffectLog::Calls().clear();
  PlSpawnHitEffect(1, EM_EFFECT_DEFAULT_BANK, 3);
  EXPECT_EQ(EffectLog::Pairs(), (std::vector<std::pair<int, int>>{{0, 1}, {0, 2}}));
  EffectLog::Calls().clear();
  PlSpawnHitEffect(5, EM_EFFECT_DEFAULT_BANK, 3);
  EXPECT_EQ(EffectLog::Pairs(), (std::vector<std::pair<int, int>>{{0, 0}}));
  EffectLog::Calls().clear();
  PlSpawnHitEffect(5, 16, 40);
  EXPECT_EQ(EffectLog::Pairs(), (std::vector<std::pair<int, int>>{{16, 40}}));
  // Toward a point: at the point's height on the body (held to the body), half the radius out.
  EffectLog::Calls().clear();
  RandScript::Set({0, 0, 64, 0, 0, 64});  // no jitter
  const Vec4 toward{0, 5000, 1000, 1};
  PlSpawnHitEffectToward(&toward, 1, 16, 9);
  ASSERT_EQ(EffectLog::Calls().size(), 1u);
  EXPECT_NEAR(EffectLog::Calls()[0].position.y, 850.0f, 1e-3f);  // 0.5 x 1700
  EXPECT_NEAR(EffectLog::Calls()[0].position.z, 150.0f, 1e-3f);
  // The partner: nothing with the costume setting 2.
  EnemyBase* partner = Plain(3, Vec4{1000, 0, 0, 1});
  g_PartnerUnit = partner;
  partner->body.height = 1500, partner->body.radius = 200;
  EffectLog::Calls().clear();
  PartnerSpawnHitEffect(&toward, 1, EM_EFFECT_DEFAULT_BANK, -1);
  EXPECT_EQ(EffectLog::Calls().size(), 2u);
  g_SystemWork->game.costumeChoice = 2;
  EffectLog::Calls().clear();
  PartnerSpawnHitEffect(&toward, 1, EM_EFFECT_DEFAULT_BANK, -1);
  EXPECT_TRUE(EffectLog::Calls().empty());
  g_SystemWork->game.costumeChoice = 0;
}

TEST_F(EmHitEffectTest, NoWaterNoWadingAndTheRootOffset) {
  EnemyBase* u = Plain(0x10, Vec4{100, 0, 200, 1});
  EXPECT_FALSE(EmInWaterAtJoint(u, 0));  // the effect system reports no water yet
  Vec4 out;
  EXPECT_EQ(EmGetRootOffsetPos(&out, 1.0f, u), &out);
  EXPECT_EQ(out.x, 100.0f);
  EXPECT_EQ(out.z, 200.0f);
  EXPECT_EQ(out.w, 1.0f);
}

}  // namespace

}  // namespace enemy_lib_em_hit_effect_test
