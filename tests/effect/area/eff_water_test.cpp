// Water surfaces: the sea that answers everywhere, bounded surfaces, the query block, the crossing of
// a ray, the second kind's own query, the particle field's switch, the sizes an element may give and
// the sea's reset values.
#include "prog/effect/area/eff_water.h"

#include <gtest/gtest.h>

#include "effect/particle/class_fixtures.h"

namespace effect_area_eff_water_test {

namespace {

using efftest::Billboard;
using efftest::Element;

class WaterSurfaces : public efftest::ParticleClasses {
 protected:
  void TearDown() override {
    EffWaterQueryBlock(0);
    ParticleClasses::TearDown();
  }
};

TEST_F(WaterSurfaces, TheSeaWithoutBoundsAnswersEverywhereAndABoundedOneWithinItsSize) {
  EffSeaHeightOverrideSet(0);  // its own height, not the reset override far below
  Water(EFF_TYPE_WATER3, 40);
  float h = 0.0f;
  for (const Vec4& p : {Vec4{0, 0, 0, 1}, Vec4{99999, -500, -5000, 1}}) {
    ASSERT_TRUE(EffWaterHeight(&p, &h));
    EXPECT_FLOAT_EQ(h, 40.0f);
  }
  EffKillEverything();
  Frame();
  const Vec4 under{0, 0, 0, 1}, beside{500, 0, 0, 1};
  h = -1.0f;
  EXPECT_FALSE(EffWaterHeight(&under, &h));
  EXPECT_EQ(h, -1.0f);  // a query without surfaces leaves the height
  Water(EFF_TYPE_WATER3, 40, 64, 0x4000);  // bounded: 64 wide round the camera's look-at point
  ASSERT_TRUE(EffWaterHeight(&under, &h));
  EXPECT_FALSE(EffWaterHeight(&beside, &h));
}

TEST_F(WaterSurfaces, TheQueryBlockAndTheHighestSurfaceWin) {
  Water(EFF_TYPE_WATER, 100);
  EffSeaHeightOverrideSet(0);
  Water(EFF_TYPE_WATER3, 40);
  const Vec4 p{0, 0, 0, 1};
  float h = 0.0f;
  ASSERT_TRUE(EffWaterHeight(&p, &h));
  EXPECT_FLOAT_EQ(h, 40.0f);  // the unbounded sea replaces what it found
  EffWaterQueryBlock(1);
  EXPECT_FALSE(EffWaterHeight(&p, &h));
  EffWaterQueryBlock(0);
  StatFlagClear(STAT_FLAG_EFF_WATER);
  EXPECT_FALSE(EffWaterHeight(&p, &h));
}

TEST_F(WaterSurfaces, AHitPointIsTheCrossingOfARayNotOfTheSegmentOnly) {
  Water(EFF_TYPE_WATER, 100);
  const struct {
    Vec4 start, direction;
    int hit;
  } rows[] = {
      {{0, 300, 0, 1}, {0, -50, 0, 0}, 1},    // four steps on
      {{0, 0, 10, 1}, {0, 50, 0, 0}, 1},      // from below
      {{0, 300, 0, 1}, {0, 50, 0, 0}, 0},     // away from it
      {{0, 300, 0, 1}, {0, 0, 0, 0}, 0},      // no direction
      {{0, 300, 0, 1}, {50, 0, 0, 0}, 0},     // along it: no crossing
      {{500, 300, 0, 1}, {0, -50, 0, 0}, 0},  // beside its bounds
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.start.y);
    Vec4 out{};
    ASSERT_EQ(EffWaterHitPoint(&r.start, &r.direction, &out), r.hit);
    if (r.hit) {
      EXPECT_NEAR(out.y, 100.0f, 1e-3f);
    }
  }
}

TEST_F(WaterSurfaces, TheSeaIsCrossedAnywhereButNotAlongIt) {
  EffSeaHeightOverrideSet(0);
  Water(EFF_TYPE_WATER3, 40);
  const Vec4 high{7000, 300, -7000, 1}, down{0, -10, 5, 0}, along{50, 0, 0, 0};
  Vec4 out{};
  ASSERT_EQ(EffWaterHitPoint(&high, &down, &out), 1);
  EXPECT_NEAR(out.y, 40.0f, 1e-3f);
  EXPECT_NEAR(out.z, -7000.0f + 26 * 5, 1e-2f);
  const Vec4 low{0, 0, 0, 1};
  EXPECT_EQ(EffWaterHitPoint(&low, &along, &out), 0);  // an endless plane is never met by a level ray
}

TEST_F(WaterSurfaces, TheSecondKindAnswersItsOwnQuery) {
  const Vec4 p{0, 0, 0, 1}, far{900, 0, 0, 1};
  float h = 0.0f;
  EXPECT_EQ(EffWaterHeightB(&p, &h), 0);
  Water(EFF_TYPE_WATER2, 60, 200);
  ASSERT_EQ(EffWaterHeightB(&p, &h), 1);
  EXPECT_NEAR(h, 60.0f, 1e-3f);
  EXPECT_EQ(EffWaterHeightB(&far, &h), 0);
  EXPECT_FALSE(EffWaterHeight(&p, &h));  // not a surface of the first query
}

TEST_F(WaterSurfaces, TheFieldSwitchStartsAndStopsTheScreenParticleField) {
  Element e = Billboard(1).Instance(EFF_TYPE_FILTER_SWITCH).Colour(10, 20, 30, 200).F32(EL_WIDTH, 40).U8(200, 5).U8(201, 9);
  EffFieldRequest r{};
  EXPECT_FALSE(EffFieldRequestOf(e.b.b.data(), true, &r));  // byte 1 (its kind) is 0: no switch
  e.U8(EL_KIND, 1);
  ASSERT_TRUE(EffFieldRequestOf(e.b.b.data(), true, &r));
  EXPECT_EQ(r.count, 600u);
  EXPECT_EQ(r.targetAlpha, 100);
  EXPECT_FLOAT_EQ(r.fadeSpeed, 0.2f);
  EXPECT_EQ(r.alphaFloor, 9);
  ASSERT_TRUE(EffFieldRequestOf(Element(e).U8(200, 30).b.b.data(), true, &r));
  EXPECT_EQ(r.count, uint32_t{EFF_FIELD_COUNT_MAX});
  ASSERT_TRUE(EffFieldRequestOf(e.b.b.data(), false, &r));
  EXPECT_EQ(r.count, 0u);  // the kill switches it off
}

TEST_F(WaterSurfaces, SizesLieInTheirRanges) {
  const struct {
    uint32_t value;
    bool second;
    uint16_t size;
  } rows[] = {{0, false, 64}, {10, false, 64}, {100, false, 96}, {184, false, 184}, {255, false, 184},
              {0, true, 64},  {100, true, 100}, {300, true, 256}};
  for (const auto& r : rows) EXPECT_EQ(EffWaterSize(r.value, r.second), r.size) << r.value << " " << r.second;
}

TEST_F(WaterSurfaces, TheSeasValuesResetWithTheTable) {
  EffSeaFollowCameraSet(0);
  EffSeaHeightSet(5);
  EffWaterQueryBlock(1);
  EffTableReset();
  const EffSeaState& s = EffSeaStateGet();
  EXPECT_EQ(s.followCamera, 1);
  EXPECT_EQ(s.heightOverride, 1);
  EXPECT_EQ(s.height, -10000000000.0f);
  EXPECT_EQ(s.x, 10000000000.0f);
  EXPECT_EQ(s.z, 99999997952.0f);
  ASSERT_EQ(EffTableCreate(256), 1);
  StatFlagSet(STAT_FLAG_EFF_WATER);
  Water(EFF_TYPE_WATER, 100);
  const Vec4 p{0, 0, 0, 1};
  float h = 0.0f;
  EXPECT_TRUE(EffWaterHeight(&p, &h));  // the block went with the reset
}

}  // namespace

}  // namespace effect_area_eff_water_test
