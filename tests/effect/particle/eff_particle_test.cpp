// The particle base: the colour fade, the texture animation's clock and loop modes, detaching, and the
// draw colour's rules (alpha 127, the blend darkening, doubled colour and alpha, premultiplying).
#include "prog/effect/particle/eff_particle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effect/eff_fixtures.h"
#include "prog/effect/particle/eff_classes.h"
#include "prog/effect/particle/eff_spawn.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/objects/model_object.h"

namespace effect_particle_eff_particle_test {

namespace {

// Checks the particle base by building a particle with plain, known values and then changing only
// the few fields a case is about. Most tests step it with Move, while the fade and draw colour
// tests call FadeColor and GetDrawColor directly, so no other step alters the numbers. A texture
// set has to be registered through Sets before a particle that should survive is moved, since Move
// ends one whose set is missing. The last test goes through the element spawner and the conversion
// helpers instead.
class EffBase : public efftest::EffectSystem {
 protected:
  // Texture set 1 with `frames` pictures and the loop mode.
  void Sets(uint16_t frames, uint8_t loop) {
    efftest::Block k;
    k.sets.push_back(efftest::TexSet{1, efftest::SolidPack(frames, 2, 0x80FFFFFFu), 2, 2, 0, 0, frames, loop});
    // ASSERT_EQ leaves the function with a bare return, so Sets has to stay void.
    ASSERT_EQ(Register(k, 2), 1);
  }
  static EffParticle* Make() {
    EffParticle* p = nullptr;
    EffParticleCreate(&p, 0);
    p->frame = EffWorldFrame();
    p->texture = 1;
    p->texSpeed = 32;
    p->scale = 1.0f;
    for (float& c : p->color) c = 255.0f;
    // A decay of 1 keeps the colour constant, so a test sees fading only when it sets its own
    // decay.
    for (float& d : p->colorDecay) d = 1.0f;
    p->baseColor[3] = 255;
    return p;
  }
};

TEST_F(EffBase, WithNoFadeTheDecayStartsAtTheSecondStep) {
  Sets(1, EFF_LOOP_WRAP);
  EffParticle* p = Make();
  for (float& d : p->colorDecay) d = 0.5f;
  p->Move();
  EXPECT_EQ(p->color[3], 255.0f);
  p->Move();
  EXPECT_EQ(p->color[3], 127.5f);
  // From 127.5 the alpha halves to 63.75, 31.875, 15.94 and 7.97, still at least 4; the next step
  // gives 3.98 and ends the particle.
  for (int i = 0; i < 4; ++i) p->Move();  // a life of 0 lives until the alpha is below 4
  EXPECT_TRUE(p->state & PTS_LIVE);
  p->Move();
  EXPECT_FALSE(p->state & PTS_LIVE);
}

TEST_F(EffBase, TheFadeInRaisesAlphaAndColourForBlend3) {
  Sets(1, EFF_LOOP_WRAP);
  EffParticle* p = Make();
  p->fadeIn = 4;
  p->blend = PT_BLEND_DARKEN_FADE;
  p->baseColor[0] = 200;
  // Age 1 of a 4-step fade-in is a quarter: alpha 63.75 and red 50. Red is scaled from baseColor,
  // because color itself still holds 255 from Make.
  p->age = 1;
  p->FadeColor();
  EXPECT_EQ(p->color[3], 255 * 0.25f);
  EXPECT_EQ(p->color[0], 200 * 0.25f);
}

// With two pictures the third Move runs past the end. END kills the particle with texFrame at 2,
// WRAP goes back to 0, HOLD stays on the last picture, 1, and COUNT lives on with the number still
// rising to 2.
TEST_F(EffBase, TheClockAdvancesAPictureEvery32TicksAndTheLoopModesDecideAtTheEnd) {
  const struct {
    uint8_t loop;
    bool alive;
    uint8_t frame;
  } rows[] = {{EFF_LOOP_END, false, 2}, {EFF_LOOP_WRAP, true, 0}, {EFF_LOOP_HOLD, true, 1}, {EFF_LOOP_COUNT, true, 2}};
  for (const auto& r : rows) {
    SCOPED_TRACE(int(r.loop));
    // Each row registers set 1 in bank 2 again with another loop mode, so the previous row's data
    // has to go first.
    EffDataRelease(2, 0);
    Sets(2, r.loop);
    EffParticle* p = Make();
    p->Move();
    EXPECT_EQ(p->texFrame, 0);  // 32 ticks: no picture yet
    p->Move();
    EXPECT_EQ(p->texFrame, 1);
    p->Move();  // would pass the last picture
    EXPECT_EQ((p->state & PTS_LIVE) != 0, r.alive);
    EXPECT_EQ(p->texFrame, r.frame);
  }
}

TEST_F(EffBase, AnEmptyTextureSetEndsTheParticle) {
  EffParticle* p = Make();
  p->texture = 77;
  p->Move();
  EXPECT_FALSE(p->state & PTS_LIVE);
}

TEST_F(EffBase, DetachAgeZeroMovesAJointBoundParticleIntoWorldSpaceAtOnce) {
  Sets(1, EFF_LOOP_WRAP);
  ModelObject owner;
  ASSERT_NE(Bind(&owner, worldtest::ThreeJoints()), nullptr);
  owner.position = Vec4{100, 0, 0, 1};
  owner.MatrixUpdate();
  EffParticle* p = Make();
  p->frame = ModelGetPart(&owner, 1);
  p->pos = Vec4{0, 5, 0, 1};
  p->detachAge = 0;
  // Taken before Move, which replaces both frame and pos; afterwards pos alone has to equal this
  // world position.
  const Vec4 world = p->WorldPosition();
  p->Move();
  EXPECT_EQ(p->frame, EffWorldFrame());
  EXPECT_NEAR(p->pos.x, world.x, 1e-4f);
  EXPECT_NEAR(p->pos.y, world.y, 1e-4f);
}

// The tint row multiplies by 255 and shifts right by 8, so 255 becomes 254 and 200 becomes 199.
// The darkening row divides the colour by 8 and leaves alpha alone. PTF_ALPHA_X4 takes alpha 70 to
// 280, held at 255. Premultiplying by alpha 51, a fifth of 255, turns 102 into 20 and puts out
// alpha 255.
TEST_F(EffBase, TheDrawColour) {
  const struct {
    const char* name;
    float colour[4];
    uint32_t flags;
    uint16_t drawFlags;
    uint8_t blend;
    bool hold;
    uint8_t want[4];
  } rows[] = {
      {"alpha 127 drawn as 128", {10, 20, 30, 127}, 0, PDF_NO_TINT, 0, false, {10, 20, 30, 128}},
      {"kept while 56 is clear", {10, 20, 30, 127}, PTF_ALPHA127_CLEAR, PDF_NO_TINT, 0, false, {10, 20, 30, 127}},
      {"not kept while 56 is set", {10, 20, 30, 127}, PTF_ALPHA127_CLEAR, PDF_NO_TINT, 0, true, {10, 20, 30, 128}},
      {"kept while 56 is set", {10, 20, 30, 127}, PTF_ALPHA127_SET, PDF_NO_TINT, 0, true, {10, 20, 30, 127}},
      {"tint of 255 shifts by 8", {255, 128, 0, 200}, 0, 0, 0, false, {254, 127, 0, 199}},
      {"darkening blend", {80, 160, 240, 200}, 0, PDF_NO_TINT, PT_BLEND_DARKEN, false, {10, 20, 30, 200}},
      {"doubled, saturating", {100, 200, 30, 70}, PTF_DOUBLE_RGB | PTF_ALPHA_X4, PDF_NO_TINT, 0, false, {200, 255, 60, 255}},
      {"premultiplied", {255, 102, 0, 51}, 0, PDF_PREMULTIPLIED | PDF_NO_TINT, 4, false, {51, 20, 0, 255}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    EffParticle p;
    for (int c = 0; c < 4; ++c) p.color[c] = r.colour[c];
    p.flags = r.flags, p.drawFlags = r.drawFlags, p.blend = r.blend;
    // The two alpha 127 flags look at opposite states of this status flag: one keeps 127 while it
    // is clear, the other while it is set. Without either, 127 becomes 128.
    if (r.hold) StatFlagSet(STAT_FLAG_EFF_ALPHA_HOLD);
    uint8_t out[4];
    EXPECT_EQ(p.GetDrawColor(out), 1);
    StatFlagClear(STAT_FLAG_EFF_ALPHA_HOLD);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(out[c], r.want[c]) << c;
  }
  EffParticle clear;
  uint8_t out[4];
  EXPECT_EQ(clear.GetDrawColor(out), 0);
}

}  // namespace

namespace {

// Element values that are not numbers give colours of 0, angles of 0 and a depth far past the last
// bucket, never a conversion out of range.
TEST_F(EffBase, ValuesThatAreNotNumbersBecomeZeroOrFar) {
  const float nan = std::nanf("");
  const struct {
    float v;
    uint8_t byte;
  } rows[] = {{nan, 0}, {-5.0f, 0}, {100.7f, 100}, {300.0f, 255}};
  // Fractions are cut off, not rounded, and values outside 0 to 255 are held at the nearer end.
  for (const auto& r : rows) EXPECT_EQ(EffColourByte(r.v), r.byte) << r.v;
  Sets(1, EFF_LOOP_WRAP);
  EffParticle* p = nullptr;
  uint32_t seed = 1;
  Mtx44 identity;
  MtxUnit(&identity);
  const efftest::Element e = efftest::Billboard(1).U8(EL_DRAW_KIND, 3).F32(EL_ANGLE_A, nan).F32(EL_ANGLE_B, 400);
  ASSERT_EQ(EffParticleSpawnElement(EffElement{e.b.b.data()}, EffSpawnHeader{}, &seed, nullptr, identity, 0, 0.0f, &p,
                                    nullptr, nullptr),
            1);
  EXPECT_EQ(p->angleA, 0);
  EXPECT_EQ(p->angleB, 3600);
  // One coordinate that is not a number is enough to send the whole point to the far end.
  const Vec4 far{0, 0, 1e30f, 1}, lost{nan, 0, 0, 1};
  EXPECT_GT(EffDepthKey(&far, 0.0f, 0.0f), 1000000);
  EXPECT_GT(EffDepthKey(&lost, 0.0f, 0.0f), 1000000);
}

}  // namespace

}  // namespace effect_particle_eff_particle_test
