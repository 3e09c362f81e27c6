#include "prog/world/areas/area_shape.h"

#include <gtest/gtest.h>

#include <cstring>

#include "prog/world/maths/game_math.h"
#include "prog/world/view/camera_view.h"
#include "world/world_fixtures.h"

namespace world_areas_area_shape_test {

namespace {

Vec4 P(float x, float y, float z) { return Vec4{x, y, z, 1.0f}; }

// A quad built round (0, 0, 0) with size 1500, 200 high: it spans 750 each side.
TEST(AreaShapes, BuiltQuadAndItsHeightBand) {
  AreaShape q;
  const Vec4 centre = P(0, 0, 0);
  AreaShapeInit(&q, &centre, 1500.0f, 200.0f, AREA_SHAPE_QUAD);
  EXPECT_EQ(q.built, 1);
  EXPECT_FLOAT_EQ(q.radius, 750.0f);
  struct Case {
    Vec4 p;
    bool inside;
  };
  const Case cases[] = {
      {P(0, 0, 0), true},      {P(750, 0, 750), true},  // a corner is on two edges
      {P(751, 0, 0), false},   {P(0, 0, -751), false},
      {P(0, -50, 0), true},    // 50 below the base: within the tolerance of 100
      {P(0, -100, 0), true},   {P(0, -100.5f, 0), false},
      {P(0, 199.9f, 0), true}, {P(0, 200, 0), false},  // the top is outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << " " << c.p.y << " " << c.p.z);
    EXPECT_EQ(AreaShapeContains(&q, &c.p), c.inside);
  }
  Vec4 centreOut{9, 9, 9, 9};
  AreaShapeGetCentre(&centreOut, &q);
  EXPECT_FLOAT_EQ(centreOut.x, 0.0f);
  EXPECT_FLOAT_EQ(centreOut.z, 0.0f);
}

TEST(AreaShapes, CylinderPointAndUnknownTypes) {
  AreaShape c, d, none;
  const Vec4 centre = P(100, 10, -100);
  AreaShapeInit(&c, &centre, 400.0f, 50.0f, AREA_SHAPE_CYLINDER);
  AreaShapeInit(&d, &centre, 400.0f, 50.0f, AREA_SHAPE_POINT);
  const Vec4 near = P(299, 20, -100), edge = P(300, 20, -100);
  EXPECT_TRUE(AreaShapeContains(&c, &near));
  EXPECT_FALSE(AreaShapeContains(&c, &edge));  // the radius itself is outside
  EXPECT_FALSE(AreaShapeContains(&d, &near));  // a directed point contains nothing
  Vec4 r{0, 0, 0, 7};
  AreaShapeRandomPoint(&r, &c);
  EXPECT_EQ(r.x, 100.0f);
  EXPECT_EQ(r.y, 10.0f);
  EXPECT_EQ(r.z, -100.0f);
  EXPECT_EQ(r.w, 7.0f);
  none.type = 9;
  Vec4 untouched{1, 2, 3, 4};
  AreaShapeGetCentre(&untouched, &none);
  EXPECT_EQ(untouched.x, 1.0f);
  EXPECT_FALSE(AreaShapeContains(&none, &near));
}

// The room-data form: little-endian bytes at their offsets, read by the runtime's blocks.
TEST(AreaShapes, DecodesTheStoredRecord) {
  worldtest::Bytes b;
  b.U8(1, AREA_SHAPE_QUAD);
  b.F32(4, 0.0f);
  b.F32(8, 100.0f);
  const float corners[8] = {0, 0, 100, 0, 100, 100, 0, 100};
  for (int i = 0; i < 8; ++i) b.F32(16 + 4 * i, corners[i]);
  const Vec4 in = P(50, 0, 50), out = P(150, 0, 50);
  EXPECT_EQ(AreaShapeContains(b.b.data(), &in), 1);
  EXPECT_EQ(AreaShapeContains(b.b.data(), &out), 0);
}

TEST(AreaShapes, DirectedPointSeenFromACone) {
  AreaShape s;
  const Vec4 centre = P(0, 0, 1000);
  AreaShapeInit(&s, &centre, 100.0f, 0.0f, AREA_SHAPE_POINT);
  s.p[3] = kMathPi;  // facing back along -z, toward the viewer
  s.p[5] = 1.0f;     // opening angle: +-0.5
  CamCone cone{P(0, 0, 0), Vec4{0, 0, 1, 0}, 0.3f, 2000.0f, 0.0f};
  EXPECT_TRUE(AreaShapeConeTest(&s, &cone));
  s.p[3] = 0.0f;  // facing away
  EXPECT_FALSE(AreaShapeConeTest(&s, &cone));
  s.p[5] = 0.0f;  // any direction short of straight away
  EXPECT_FALSE(AreaShapeConeTest(&s, &cone));
  s.p[3] = kMathHalfPi;
  EXPECT_TRUE(AreaShapeConeTest(&s, &cone));
  s.type = AREA_SHAPE_CYLINDER;
  EXPECT_FALSE(AreaShapeConeTest(&s, &cone));
}

}  // namespace

}  // namespace world_areas_area_shape_test
