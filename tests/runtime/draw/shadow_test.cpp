/*
 * Checks where cast shadows land, how strong they are and when none appear. The fixture sets up
 * one caster and one directional light that together give exactly one full-strength quad, and each
 * test changes a few fields before calling Cast. ShadowCastLights hands its quads to
 * RecordingSink, which stores them as centre, half size and colour for the assertions. Quads pile
 * up over several casts unless a test clears them, and the stop and status flags live in the
 * global g_SystemWork.
 */
#include "prog/runtime/draw/shadow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "prog/runtime/memory/work.h"

namespace runtime_draw_shadow_test {

namespace {

struct Quad {
  Vec4 centre;
  float halfSize;
  uint32_t argb;
};

class RecordingSink : public ShadowSink {
 public:
  bool TextureReady() override { return texture; }
  float FloorBelow(const Vec4&) override { return floor; }
  // Reduces four corners to a centre and a half size. This relies on corners 0 and 2 being
  // opposite and on corner 1 lying along x from corner 0. Returning false once capacity is reached
  // reports a full record buffer.
  bool Quad(const Vec4 corners[4], uint32_t argb, float blend) override {
    EXPECT_EQ(blend, kShadowBlend);
    if (quads.size() >= capacity) return false;
    const Vec4 c{(corners[0].x + corners[2].x) / 2, corners[0].y, (corners[0].z + corners[2].z) / 2, 1};
    quads.push_back({c, (corners[1].x - corners[0].x) / 2, argb});
    return true;
  }
  bool texture = true;
  float floor = 0.0f;
  size_t capacity = SHADOW_SPRITE_RECORDS;
  // The word struct is needed because the member function Quad hides the type of the same name
  // inside this class.
  std::vector<struct Quad> quads;
};

class Shadows : public ::testing::Test {
 protected:
  // Also called between the cases of one test, so it must restore each caster, light and flag
  // field they change. It does not touch the sink.
  void SetUp() override {
    g_SystemWork->stopFlags = 0;
    g_SystemWork->game.status1 = 0;
    caster_.position = Vec4{0, 0, 0, 1};
    caster_.rootPosition = Vec4{0, 100, 0, 1};
    caster_.darkness = 0;
    caster_.groupMask = 0x1;
    caster_.points = points_;
    caster_.pointCount = 1;
    caster_.partPositions = parts_;
    caster_.partCount = 4;
    points_[0] = ShadowPoint{0, 0, 0, 255, 20.0f};
    light_ = ShadowLight{};
    light_.onFlags = 3;
    light_.lightClass = 4;
    light_.groupMask = 0x1;
    light_.intensity = 255;
    light_.shadowMode = 5;
    light_.kind = SHADOW_LIGHT_DIRECTIONAL;
    light_.position = Vec4{0, 1000, 0, 1};
  }
  void Cast() { ShadowCastLights(&caster_, &light_, 1, sink_); }
  ShadowCaster caster_{};
  ShadowPoint points_[4]{};
  Vec4 parts_[4] = {{0, 100, 0, 1}, {100, 100, 0, 1}, {200, 100, 0, 1}, {300, 100, 0, 1}};
  ShadowLight light_{};
  RecordingSink sink_;
};

TEST_F(Shadows, AStraightDownLightPutsTheQuadUnderThePart) {
  Cast();
  ASSERT_EQ(sink_.quads.size(), 1u);
  // The light has no slant and the part stands at x = 0, so the quad keeps the part's x.
  const Quad& q = sink_.quads[0];
  EXPECT_NEAR(q.centre.x, 0.0f, 1e-4f);
  EXPECT_NEAR(q.centre.y, 50.0f, 1e-4f);  // the floor, lifted by height x 10 + 50
  EXPECT_EQ(q.halfSize, 20.0f);
  // Darkness 0 under an intensity-255 light: strength 1; the light is 1,000 away in a radius of 1e9.
  EXPECT_EQ(q.argb, 0xFFFFFFFFu);
}

TEST_F(Shadows, LightsThatCastNothing) {
  // The change is a plain function pointer. The lambdas capture nothing, and therefore convert to
  // it and receive the objects as arguments.
  struct Case {
    const char* what;
    void (*change)(ShadowCaster&, ShadowLight&, RecordingSink&);
  } cases[] = {
      {"darkness 255", [](ShadowCaster& c, ShadowLight&, RecordingSink&) { c.darkness = 255; }},
      {"another group", [](ShadowCaster&, ShadowLight& l, RecordingSink&) { l.groupMask = 0x2; }},
      {"outside its radius", [](ShadowCaster&, ShadowLight& l, RecordingSink&) { l.radius = 999.0f; }},
      {"off", [](ShadowCaster&, ShadowLight& l, RecordingSink&) { l.onFlags = 1; }},
      {"another class", [](ShadowCaster&, ShadowLight& l, RecordingSink&) { l.lightClass = 3; }},
      {"another shadow mode", [](ShadowCaster&, ShadowLight& l, RecordingSink&) { l.shadowMode = 4; }},
      {"no shadow texture", [](ShadowCaster&, ShadowLight&, RecordingSink& s) { s.texture = false; }},
      {"horizontal light", [](ShadowCaster&, ShadowLight& l, RecordingSink&) { l.angleX = 90; }},
      {"point light level with the root", [](ShadowCaster& c, ShadowLight& l, RecordingSink&) {
         // At the root's own height, the line from the light to the root never descends, so it
         // cannot meet the floor.
         l.kind = SHADOW_LIGHT_POINT;
         l.position = Vec4{500, c.rootPosition.y, 0, 1};
       }},
      {"point light at the root", [](ShadowCaster& c, ShadowLight& l, RecordingSink&) {
         // Light and root coincide, so there is no direction to cast along.
         l.kind = SHADOW_LIGHT_POINT;
         l.position = c.rootPosition;
       }},
      {"shadows stopped", [](ShadowCaster&, ShadowLight&, RecordingSink&) { g_SystemWork->stopFlags = 0x2000000u; }},
  };
  for (const Case& c : cases) {
    // Undoes the previous case so that the changes do not add up; the sink's state is reset by
    // hand below.
    SetUp();
    sink_.quads.clear();
    sink_.texture = true;
    c.change(caster_, light_, sink_);
    Cast();
    EXPECT_TRUE(sink_.quads.empty()) << c.what;
    for (const Quad& q : sink_.quads) EXPECT_TRUE(std::isfinite(q.centre.x)) << c.what;
  }
  // The last case leaves the stop bit set in global state, which would silence shadows in later
  // tests.
  g_SystemWork->stopFlags = 0;
}

TEST_F(Shadows, StrengthFollowsDarknessIntensityAndFalloff) {
  caster_.darkness = 128;
  light_.intensity = 128;
  light_.radius = 2000.0f;
  Cast();
  ASSERT_EQ(sink_.quads.size(), 1u);
  // (1 - (1000^2 / 2000^2)^2) x 255 x (127 / 255) x (128 / 255)
  const float expect = (1.0f - 0.0625f) * 255.0f * (127.0f / 255.0f) * (128.0f / 255.0f);
  // Alpha is the top byte. The product is about 59.76 and the cast truncates it to 59.
  EXPECT_EQ(sink_.quads[0].argb >> 24, static_cast<uint32_t>(expect));
  // Here the squared distance of 1,000,000 is divided by 4, giving 250,000. The result is far
  // below zero, so the falloff function does not clamp.
  EXPECT_FLOAT_EQ(ShadowFalloff(4.0f, &caster_.position, &light_.position), 1.0f - 250000.0f * 250000.0f);
}

TEST_F(Shadows, ASlantedLightMovesTheShadowAlongItsDirection) {
  light_.angleX = 45;  // (0, -1, 0) turned 45 degrees about x: toward -z
  parts_[0] = Vec4{0, 100, 0, 1};
  Cast();
  ASSERT_EQ(sink_.quads.size(), 1u);
  // At 45 degrees the shift equals the part's height above the floor, 100. It is reckoned to the
  // floor at 0; the lifted height of 50 would give only -50.
  EXPECT_NEAR(sink_.quads[0].centre.z, -100.0f, 1e-3f);
}

TEST_F(Shadows, ChainsAreFilledAtEvenFractions) {
  points_[0] = ShadowPoint{0, 0, 1, 200, 10.0f};
  points_[1] = ShadowPoint{3, 3, 0, 100, 30.0f};  // three fill quads toward point 0
  caster_.pointCount = 2;
  Cast();
  ASSERT_EQ(sink_.quads.size(), 5u);
  // Both points' own quads come first and then the fills, which split the gap into four equal
  // steps: 300 / 4 = 75 in x and (30 - 10) / 4 = 5 in size.
  const float xs[5] = {0, 300, 75, 150, 225};
  const float sizes[5] = {10, 30, 15, 20, 25};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(sink_.quads[i].centre.x, xs[i], 1e-3f) << i;
    EXPECT_NEAR(sink_.quads[i].halfSize, sizes[i], 1e-3f) << i;
  }
  EXPECT_GT(sink_.quads[2].argb, sink_.quads[4].argb);  // opacity falls from 200 toward 100

  // Not chained: no fill.
  points_[0].chain = 0;
  sink_.quads.clear();
  Cast();
  EXPECT_EQ(sink_.quads.size(), 2u);
}

TEST_F(Shadows, FaintQuadsAndQuadsPastTheRecordLimitAreDropped) {
  points_[0].opacity = 1;  // alpha below 2
  Cast();
  EXPECT_TRUE(sink_.quads.empty());

  points_[0].opacity = 255;
  sink_.capacity = 3;
  // Each cast offers one quad, so the last two are refused by the full sink.
  for (int i = 0; i < 5; ++i) Cast();
  EXPECT_EQ(sink_.quads.size(), 3u);
}

TEST_F(Shadows, TheRootFloorIsUsedWhenAsked) {
  g_SystemWork->game.status1 = 0x1000u;
  sink_.floor = -40.0f;
  Cast();
  ASSERT_EQ(sink_.quads.size(), 1u);
  // The sink's floor of -40 plus the lift of 50 gives 10, against 50 in the default set-up.
  EXPECT_NEAR(sink_.quads[0].centre.y, 10.0f, 1e-4f);
  g_SystemWork->game.status1 = 0;
}

}  // namespace

}  // namespace runtime_draw_shadow_test
