// Type 0x25: the life on the ground and its pause, the expiry that drops nothing, the rider's first
// hit, the host's loss and the place that brings it back, and the types' port answering the family's
// calls through the built type.
#include "prog/em/em25.h"

#include <gtest/gtest.h>

#include "em/em_fixtures.h"
#include "prog/enemy/seam/em_type_port.h"

namespace em_em25_test {

namespace {

using enemy_test::RandScript;
using em_test::EmTypeTest;

class Em25Test : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(0x25, em_test::TypePack(em_test::Em25Layout()).Build());
    RandScript::Set({});
  }
  void TearDown() override {
    g_SystemWork->scriptFlags = 0;
    EmTypeTest::TearDown();
  }
  Em25* Ground() { return Spawn<Em25>(0x25, {0, 0, 0, 1}, 1, 0, 300); }
  Em25* Dormant() { return Spawn<Em25>(0x25, {0, 0, 0, 1}, 0, 0, 300); }
};

TEST_F(Em25Test, ItLives900FramesOnTheGroundUnlessPausedAndItsExpiryDropsNothing) {
  Em25* u = Ground();
  ASSERT_NE(u, nullptr);
  u->SetDropItem(44, 1, 0, 0, 0);
  g_SystemWork->scriptFlags = EM25_LIFE_PAUSED;
  Frames(1000);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL) << "paused";
  EXPECT_EQ(u->life, EM25_LIFE);
  g_SystemWork->scriptFlags = 0;
  int frames = 0;
  while (u->routine[0] == EM_ROUTINE_NORMAL && ++frames < 2000) Frame();
  EXPECT_EQ(frames, EM25_LIFE);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(u->routine[1], EM25_COLLAPSE);
  Frames(200);
  EXPECT_TRUE(services.drops.empty()) << "an expired unit drops nothing";
  EXPECT_TRUE(u->IsDormant()) << "it never leaves the pool";
  EXPECT_FALSE(u->flags & EM_OBJ_DRAWN);
}

TEST_F(Em25Test, AKillOnTheGroundDropsItsItem) {
  Em25* u = Ground();
  ASSERT_NE(u, nullptr);
  u->SetDropItem(44, 1, 0, 0, 0);
  enemy_test::EffectLog::On();
  EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, 23, &u->position, 0, &u->hitShape);  // 9999
  Frames(100);
  enemy_test::EffectLog::Off();
  ASSERT_EQ(services.drops.size(), 1u);
  EXPECT_EQ(services.drops[0].item, 44);
  // The death's effect is not of the unit's own group, which the same frame kills.
  int deathEffects = 0;
  for (const EmEffectCall& c : enemy_test::EffectLog::Calls())
    if (c.bank == 29 && c.number == 4) {
      ++deathEffects;
      EXPECT_NE(c.group, uint32_t{EM25_EFFECT_GROUP});
    }
  EXPECT_EQ(deathEffects, 1);
}

// Riding, it has 0 hit points; its first hit leaves it 1, released, flinching on the host. A host that
// leaves the pool sends it dormant the next frame, and a place brings it back.
TEST_F(Em25Test, TheRidersFirstHitTheHostsLossAndThePlace) {
  EnemyBase* host = enemy_test::Plain(0x10, {0, 0, 0, 1}, 500);
  Em25* u = Dormant();
  ASSERT_NE(u, nullptr);
  EXPECT_TRUE(u->IsDormant());
  EXPECT_TRUE(u->IsFree());
  u->AttachTo(host, EM25_HOST_JOINT, nullptr, nullptr);
  Frames(20);
  ASSERT_EQ(u->routine[1], EM25_PERCH);
  EXPECT_EQ(u->hp, 0);
  EXPECT_TRUE(u->IsExposed());
  EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, 2, &u->position, 0, &u->hitShape);
  Frame();
  EXPECT_EQ(u->hp, 1);
  EXPECT_TRUE(u->IsReleased());
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
  EXPECT_EQ(u->routine[1], EM25_FLINCH_HOST);
  g_EnemyPool.ReleaseNow(host);
  Frame();
  EXPECT_TRUE(u->IsDormant());
  Frame();
  EXPECT_TRUE(u->flags & EM_OBJ_INERT);
  const Vec4 at{1000, 0, 2000, 1};
  u->PlaceAt(&at, 1.0f);
  Frame();
  EXPECT_EQ(u->routine[1], EM25_APPEAR);
  EXPECT_TRUE(u->flags & EM_OBJ_DRAWN);
  EXPECT_EQ(u->hp, 300);
  EXPECT_EQ(u->life, EM25_LIFE);
  EXPECT_FLOAT_EQ(u->position.z, 2000.0f);
  Frames(20);
  EXPECT_NE(u->routine[1], EM25_APPEAR) << "on the ground";
}

// The family's hosts reach the type through the port's installed form; another class answers no.
TEST_F(Em25Test, TheTypesPortForwardsToTheBuiltType) {
  EnemyBase* host = enemy_test::Plain(0x10, {0, 0, 0, 1}, 500);
  Em25* u = Dormant();
  ASSERT_NE(u, nullptr);
  EmTypePort& port = EmTypePortGet();
  EXPECT_TRUE(port.Em25IsFree(u));
  EXPECT_TRUE(port.Em25IsIdle(u));
  EXPECT_FALSE(port.Em25IsFree(host)) << "not a type 0x25 unit";
  port.Em25Attach(u, host, 3);
  EXPECT_EQ(u->host.Get(), host);
  EXPECT_FALSE(port.Em25IsFree(u));
  Frames(20);
  port.Em25NearAttack(u);
  EXPECT_EQ(u->routine[1], EM25_STRIKE);
  EXPECT_FALSE(port.Em25AttackHit(u));
  port.Em25FarAttack(u);
  EXPECT_EQ(u->routine[1], EM25_THROW);
  EXPECT_FALSE(port.Em25PartnerNearer(u)) << "no partner";
  port.Em25ThrowOff(u, 1);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
  EXPECT_EQ(u->routine[1], EM25_DROP_OFF);
  EXPECT_EQ(u->routine[3], 1);
  port.Em25Reset(u);
  EXPECT_TRUE(u->IsDormant());
  EXPECT_EQ(u->hp, 0);
}

}  // namespace

}  // namespace em_em25_test
