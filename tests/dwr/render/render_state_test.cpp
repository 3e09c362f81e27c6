/*
 * Checks the per-draw render state: setters fill a record, Apply sends it to the device and the
 * current environment, and Restore undoes it after the draw. Blend, cull and depth are read back
 * from the device; lights, colours and offsets from the environment. Restore goes back to fixed
 * defaults for the device states but to the environment's own values for the rest. The calls
 * therefore come in pairs, with an environment made current beforehand.
 */
#include "dwr/render/dwr_render_state.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "dwr/render/dwr_render_env.h"
#include "dwr/render/render_fixture.h"

namespace dwr_render_render_state_test {

namespace {

using namespace host::d3d;

std::array<uint32_t, kRenderStateCount> States() {
  std::array<uint32_t, kRenderStateCount> s{};
  // The array starts at zero, so a state number whose read writes nothing compares equal in both
  // snapshots.
  for (uint32_t i = 0; i < kRenderStateCount; ++i) DwrSharedDevice->GetRenderState(i, &s[i]);
  return s;
}

uint32_t State(uint32_t s) {
  uint32_t v = 0;
  DwrSharedDevice->GetRenderState(s, &v);
  return v;
}

class RenderState : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.Created());
    // Puts the device at the program defaults, the baseline that Restore returns to; a fresh
    // device may differ from it.
    env_.ApplyDefaults();
    // Apply and Restore act on the current environment, so the tests can look for their effect in
    // env_.
    env_.MakeCurrent();
  }
  RecordedDwrDevice device_;
  DwrRenderEnv env_;
};

TEST_F(RenderState, DefaultsChangeNothingAndRestoreReturnsToTheProgramDefaults) {
  const auto before = States();
  DwrRenderState plain;
  plain.Apply();
  plain.Restore();
  EXPECT_EQ(States(), before);

  // Restore writes the program defaults, not what stood before Apply.
  DwrSharedDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  DwrSharedDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  DwrRenderState s;
  s.SetBlend(DWR_BLEND_ADD);
  s.SetCull(DWR_CULL_CCW);
  s.SetZTest(0);
  s.SetZWrite(0);
  s.Apply();
  EXPECT_EQ(State(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
  EXPECT_EQ(State(D3DRS_DESTBLEND), D3DBLEND_ONE);
  EXPECT_EQ(State(D3DRS_CULLMODE), D3DCULL_CCW);
  // With the test off the compare function always passes, while depth writes keep a switch of
  // their own.
  EXPECT_EQ(State(D3DRS_ZFUNC), D3DCMP_ALWAYS);
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), 0u);
  s.Restore();
  EXPECT_EQ(State(D3DRS_SRCBLEND), D3DBLEND_SRCALPHA);
  EXPECT_EQ(State(D3DRS_DESTBLEND), D3DBLEND_INVSRCALPHA);
  EXPECT_EQ(State(D3DRS_CULLMODE), D3DCULL_CW);
  EXPECT_EQ(State(D3DRS_ZFUNC), D3DCMP_LESSEQUAL);
  EXPECT_EQ(State(D3DRS_ZWRITEENABLE), 1u);
}

TEST_F(RenderState, FogGoesOutClampedAndByMode) {
  DwrRenderState s;
  const float colour[4] = {1.2f, 0.5f, -0.1f, 1.0f};
  s.SetFog(DWR_FOG_LINEAR, 10.0f, 20.0f, 0.5f, colour);
  s.Apply();
  EXPECT_EQ(State(D3DRS_FOGENABLE), 1u);
  // 1.2 is clamped to 1 and gives FF, 0.5 * 255 = 127.5 is cut to 7F, -0.1 is clamped to 00; the
  // alpha of 1 is not packed.
  EXPECT_EQ(State(D3DRS_FOGCOLOR), 0x00FF7F00u);
  EXPECT_EQ(State(D3DRS_FOGTABLEMODE), D3DFOG_LINEAR);
  EXPECT_EQ(BitsFloat(State(D3DRS_FOGSTART)), 10.0f);
  EXPECT_EQ(BitsFloat(State(D3DRS_FOGEND)), 20.0f);
  s.Restore();  // the environment's fog (off) again
  EXPECT_EQ(State(D3DRS_FOGENABLE), 0u);

  // A marker value: it must survive the Apply below, which shows that exponential fog leaves the
  // start alone.
  DwrSharedDevice->SetRenderState(D3DRS_FOGSTART, FloatBits(-7.0f));
  s.SetFog(DWR_FOG_EXP, 99.0f, 99.0f, 0.25f, nullptr);  // colour kept
  s.Apply();
  EXPECT_EQ(State(D3DRS_FOGTABLEMODE), D3DFOG_EXP);
  EXPECT_EQ(BitsFloat(State(D3DRS_FOGDENSITY)), 0.25f);
  EXPECT_EQ(BitsFloat(State(D3DRS_FOGSTART)), -7.0f);  // no start or end for the exponential modes
  EXPECT_EQ(State(D3DRS_FOGCOLOR), 0x00FF7F00u);
  s.Restore();
}

TEST_F(RenderState, LightsReplaceTheEnvironmentsForTheDrawOnly) {
  DwrLight a, b;
  env_.SetLight(0, &a);
  env_.SetLight(1, &b);
  DwrRenderState s;
  // Without a source the slot gets a default light: directional, white, with a constant
  // attenuation of 1.
  DwrLight* fresh = s.SetLight(0, nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->GetType(), DWR_LIGHT_TYPE_DIRECTIONAL);
  EXPECT_EQ(fresh->GetColor()[1], 1.0f);
  EXPECT_EQ(fresh->GetAttenuation()[0], 1.0f);
  DwrLight red;
  red.SetColor(1, 0, 0);
  // The state stores its own copy, so later changes to red do not reach it. Setting the slot again
  // replaces the record, and the earlier pointer must not be used any more.
  DwrLight* copy = s.SetLight(2, &red);
  EXPECT_NE(copy, &red);
  EXPECT_EQ(s.Lights().size(), 3u);
  EXPECT_EQ(s.Lights()[1], nullptr);  // a hole
  EXPECT_EQ(s.SetLight(DWR_MAX_LIGHTS, &red), nullptr);  // past the lights the shaders know
  // The state's own record given back to it: copied before the old one goes (ASan checks).
  copy = s.SetLight(2, s.Lights()[2]);
  EXPECT_EQ(copy->GetColor()[0], 1.0f);
  EXPECT_EQ(copy->GetColor()[1], 0.0f);

  s.SetLightsOverride(1);
  s.Apply();
  // The override swaps the whole set: two lights become three, with the hole at index 1, and
  // Restore brings back the count of two as well.
  ASSERT_EQ(env_.GetLightCount(), 3);
  // The environment points straight at the state's records, so the state must live on, with its
  // lights unreplaced, until Restore.
  EXPECT_EQ(env_.GetLight(0), fresh);
  EXPECT_EQ(env_.GetLight(2), copy);
  s.Restore();
  ASSERT_EQ(env_.GetLightCount(), 2);
  EXPECT_EQ(env_.GetLight(0), &a);
  EXPECT_EQ(env_.GetLight(1), &b);
}

TEST_F(RenderState, ColourOverridesAndOffsetsAreTheEnvironmentsDuringTheDraw) {
  const float grey[4] = {0.5f, 0.5f, 0.5f, 1.0f};
  const float one[4] = {1, 1, 1, 1};
  env_.SetGlobalColor(one);
  DwrRenderState s;
  s.SetGlobalColor(1, grey);
  s.SetUVOffset(1, 0.25f, 0.5f);
  s.SetAlphaScale(0.5f);
  s.SetAmbientOverride(1, grey);
  // A null colour is accepted and the override still takes effect, here with a power of 8.
  s.SetSpecularOverride(1, nullptr, 8);
  s.Apply();
  EXPECT_EQ(env_.GetGlobalColor()[0], 0.5f);
  EXPECT_EQ(env_.GetUVOffset()[1], 0.5f);
  EXPECT_EQ(env_.GetAlphaScale(), 0.5f);
  const float* c = nullptr;
  int32_t power = 0;
  // The return value tells whether an override is in force; the colour comes back through the
  // reference.
  EXPECT_TRUE(env_.AmbientOverride(c));
  EXPECT_TRUE(env_.SpecularOverride(c, power));
  EXPECT_EQ(power, 8);
  s.Restore();
  EXPECT_EQ(env_.GetGlobalColor()[0], 1.0f);
  EXPECT_EQ(env_.GetUVOffset()[1], 0.0f);
  EXPECT_EQ(env_.GetAlphaScale(), 1.0f);
  EXPECT_FALSE(env_.AmbientOverride(c));
  EXPECT_FALSE(env_.SpecularOverride(c, power));
}

}  // namespace

}  // namespace dwr_render_render_state_test
