// What members of the common family carry: the placement rules of the main-hand and belt objects, the
// bundle's pieces, the fused explosive's throw, the mount and pair links kept by slot serial.
#include <gtest/gtest.h>

#include <cmath>

#include "enemy/family/family_fixtures.h"
#include "prog/enemy/family/held/em_held.h"
#include "prog/world/maths/game_math.h"

namespace enemy_family_held_test {

namespace {

using enemy_test::Bytes;
using family_test::FamilyTest;

class HeldTest : public FamilyTest {
 protected:
  // A member set up on a package with the held models of the kinds, with the placement flags.
  EmCommon* Equipped(uint8_t id, uint8_t variant, uint32_t placeFlags, std::initializer_list<uint8_t> models) {
    enemy_test::PackBuilder builder = enemy_test::CommonPack();
    for (uint8_t k : models) {
      builder.Slot(EM_HELD_MODEL_SLOT + 2u * (k - 1u), enemy_test::PieceModel());
      builder.Slot(EM_HELD_MODEL_SLOT + 2u * (k - 1u) + 1, enemy_test::PieceModel());
    }
    const Bytes pack = builder.Build();
    EmCommon* u = NewCommon(id, variant, &pack);
    u->placeFlags = placeFlags;
    u->setNumber = 1;
    u->Move();
    return u;
  }
};

TEST_F(HeldTest, ThePlacementFlagsChooseTheHandAndTheBelt) {
  // 0x20000000 with 0x2000 and gait class 0: nothing in the hand, the kind-2 object at the belt.
  EmCommon* a = Equipped(0x10, 0, EM_PLACE_HELD_2 | EM_PLACE_HELD_BELT, {2});
  EXPECT_EQ(a->heldKind, 0);
  EXPECT_FALSE(a->heldObject.Get());
  EXPECT_EQ(a->heldKind2, 2);
  ASSERT_TRUE(a->heldObject2.Get());
  ASSERT_FALSE(family.attached.empty());
  EXPECT_EQ(family.attached.back().a, 17) << "the belt joint";
  EXPECT_FLOAT_EQ(a->heldObject2.Get()->position.x, 140.0f);
  // With a gait class rule 4 clears 0x2000 first: rule 5 then reads it clear and gives kind 3.
  family.attached.clear();
  EmCommon* b = Equipped(0x11, 7, EM_PLACE_HELD_2 | EM_PLACE_HELD_BELT | EM_PLACE_HELD_3, {2, 3});
  ASSERT_EQ(b->familyStyle, 1);
  EXPECT_EQ(b->heldKind, 3);
  EXPECT_FALSE(b->placeFlags & EM_PLACE_HELD_BELT);
  EXPECT_EQ(b->heldKind2, 0) << "nothing for the belt";
  EmCommon* c = Equipped(0x11, 7, EM_PLACE_HELD_2 | EM_PLACE_HELD_BELT, {2});
  EXPECT_EQ(c->heldKind, 11);
  // The merchant carries a hidden kind-8 object at the belt when its kind-8 model is present.
  family.shown.clear();
  EmCommon* m = Equipped(0x13, 6, 0, {8});
  ASSERT_EQ(m->variant, 6);
  EXPECT_EQ(m->heldKind, 0);
  EXPECT_EQ(m->heldKind2, 8);
  ASSERT_EQ(family.shown.size(), 1u);
  EXPECT_EQ(family.shown[0].a, 0) << "hidden";
  // Without the model the kind is not made.
  EmCommon* none = Equipped(0x10, 0, EM_PLACE_HELD_4, {});
  EXPECT_EQ(none->heldKind, 0);
}

TEST_F(HeldTest, ABundleShowsOnePartAPieceLeft) {
  EmCommon* u = Member({0, 0, 0, 1});
  EmCommon* bundle = Member({0, 0, -40000, 1});  // any model with parts
  u->heldObject.Set(bundle);
  u->heldKind = 8;
  u->heldCount = 2;
  EmCommonShowHeldCount(u);
  EXPECT_EQ(ModelGetJoint(bundle, 1)->scale.x, 0.0f);
  for (int part : {2, 3, 4}) EXPECT_EQ(ModelGetJoint(bundle, part)->scale.x, 1.0f) << part;
  u->heldCount = 0;
  EmCommonShowHeldCount(u);
  EXPECT_EQ(ModelGetJoint(bundle, 3)->scale.x, 0.0f);
  EXPECT_EQ(ModelGetJoint(bundle, 4)->scale.x, 1.0f);
}

TEST_F(HeldTest, TheFusedExplosiveFliesWithTheSpeedOfItsDistanceAtLeast4000) {
  struct Case {
    uint8_t rank;
    float z, y;
    float distance, factor;
    int minFrames, maxFrames;
  } cases[] = {{6, 2000, 0, 4000, 1.0f / 45, 50, 59},   {7, 5000, 0, 6000, 1.0f / 45, 50, 59},
               {6, 8000, -2000, 8000, 1.0f / 55, 60, 74}, {6, 8000, -4000, 8000, 1.0f / 65, 70, 84}};
  for (const Case& c : cases) {
    ClearPool();
    EnemyPoolInit(ENEMY_POOL_DEFAULT);
    SetRank(c.rank);
    StandingPlayer({0, c.y, c.z, 1}, kMathPi);
    EmCommon* u = Member({0, 0, 0, 1});
    Track(u);
    u->heldObject.Set(enemy_test::Plain(0x52, {0, 0, -40000, 1}));
    u->heldKind = 9;
    u->fuseTimer = 100;
    family.launched.clear();
    EmThrowArmed(u);
    ASSERT_EQ(family.launched.size(), 1u);
    const float speed = c.distance * c.factor;
    EXPECT_NEAR(family.launchVelocity.z, speed, 5.0f) << "z " << c.z;
    EXPECT_GE(family.launched[0].a, c.minFrames);
    EXPECT_LE(family.launched[0].a, c.maxFrames);
    EXPECT_FALSE(u->heldObject.Held());
    EXPECT_EQ(u->heldKind, 0);
    EXPECT_EQ(u->fuseTimer, 0);
    EXPECT_EQ(u->heldThrowState, 10);
  }
}

TEST_F(HeldTest, TheLinksHoldOnlyTheUnitsTheyTook) {
  EmCommon* u = Member({0, 0, 0, 1});
  EnemyBase* busy = enemy_test::Plain(0x25, {1000, 0, 0, 1});
  EXPECT_EQ(EmCommonLinkMount(u), 0) << "every unit of id 0x25 busy";
  EXPECT_FALSE(u->bodyLink2.Held());
  family.mountFree[busy] = true;
  EXPECT_EQ(EmCommonLinkMount(u), 1);
  EXPECT_EQ(u->bodyLink2.Get(), busy);
  ASSERT_EQ(family.mounted.size(), 1u);
  EXPECT_EQ(family.mounted[0].a, 3);
  // The mount's slot taken by another unit: letting go touches nothing.
  g_EnemyPool.ReleaseNow(busy);
  EnemyBase* taker = enemy_test::Plain(0x25, {1000, 0, 0, 1}, 50);
  ASSERT_EQ(taker, busy) << "the freed slot";
  EmFreeCompanion(u);
  EXPECT_TRUE(family.thrownOff.empty());
  EXPECT_EQ(taker->hp, 50);
  EnemyBase* pair = enemy_test::Plain(0x3B, {0, 0, 500, 1});
  EXPECT_EQ(EmCommonLinkPair3B(u), 1);
  EXPECT_EQ(u->pairedUnit.Get(), pair);
  g_EnemyPool.ReleaseNow(pair);
  enemy_test::Plain(0x3B, {0, 0, 500, 1});
  EXPECT_EQ(u->pairedUnit.Get(), nullptr);
}

}  // namespace

}  // namespace enemy_family_held_test
