#include "prog/world/collision/hit_shape.h"

#include <gtest/gtest.h>

#include "prog/world/objects/model_object.h"

namespace world_collision_hit_shape_test {

namespace {

TEST(HitShapes, ChainAppendsOnceAndKeepsItsTail) {
  ModelObject unit;
  HitShapeInit(&unit, 0, 10, 0, 50, 100, 3, HIT_SHAPE_ACTIVE);
  HitShape a, b, c;
  HitShapeAdd(&unit, &a, 1, 0, 0, 10, 20, 1, HIT_SHAPE_ACTIVE);
  HitShapeAddEx(&unit, &b, 2, 0, 0, 10, 20, 30, 2, HIT_SHAPE_ACTIVE);
  HitShapeAdd(&unit, &c, 3, 0, 0, 10, 20, 3, HIT_SHAPE_ACTIVE);
  ASSERT_EQ(unit.hitShape.next, &a);
  EXPECT_EQ(b.kind, HIT_SHAPE_ACTIVE | HIT_SHAPE_BOX);
  EXPECT_EQ(b.secondSize, 30.0f);

  // Adding a shape of the middle again refills it in place; the shapes behind it stay chained.
  HitShapeAdd(&unit, &b, 9, 0, 0, 5, 6, 4, HIT_SHAPE_ACTIVE);
  EXPECT_EQ(a.next, &b);
  EXPECT_EQ(b.next, &c);
  EXPECT_EQ(c.next, nullptr);
  EXPECT_EQ(b.offset[0], 9.0f);
  // The last one likewise, and the unit's own first shape.
  HitShapeAddEx(&unit, &c, 7, 0, 0, 5, 6, 7, 4, 0);
  HitShapeAdd(&unit, &unit.hitShape, 0, 0, 0, 1, 1, 0, HIT_SHAPE_ACTIVE);
  EXPECT_EQ(b.next, &c);
  EXPECT_EQ(c.next, nullptr);
  EXPECT_EQ(unit.hitShape.next, &a);
  // Init restarts the chain.
  HitShapeInitEx(&unit, 0, 0, 0, 1, 1, 1, 0, 0);
  EXPECT_EQ(unit.hitShape.next, nullptr);
  EXPECT_EQ(unit.hitShape.kind, HIT_SHAPE_BOX);
}

TEST(HitShapes, ConditionalShapesSkipSomeShotKinds) {
  HitShape s;
  s.kind = HIT_SHAPE_ACTIVE | HIT_SHAPE_CONDITIONAL;
  for (uint8_t kind : {1, 2, 3, 4, 17, 38, 43}) EXPECT_FALSE(HitShapeTakesShot(&s, kind)) << int{kind};
  for (uint8_t kind : {0, 5, 16, 18, 39, 44}) EXPECT_TRUE(HitShapeTakesShot(&s, kind)) << int{kind};
  s.kind = HIT_SHAPE_ACTIVE;
  EXPECT_TRUE(HitShapeTakesShot(&s, 1));
  s.kind = HIT_SHAPE_CONDITIONAL;  // inactive
  EXPECT_FALSE(HitShapeTakesShot(&s, 0));
}

}  // namespace

}  // namespace world_collision_hit_shape_test
