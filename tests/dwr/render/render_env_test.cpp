/*
 * Checks the camera's lazily derived rotation and the matrices, point projection, visibility test,
 * lights and default device states of the render environment. The environment takes its view from
 * a camera passed by pointer; preparing it builds the matrices, makes it the current one and sends
 * the projection to the device. Expected values come from plain geometry or are read back from the
 * device.
 */
#include "dwr/render/dwr_render_env.h"

#include <gtest/gtest.h>

#include <cmath>

#include "dwr/render/dwr_render_state.h"
#include "dwr/render/render_fixture.h"

namespace dwr_render_render_env_test {

namespace {

using namespace host::d3d;

constexpr float kPi = 3.14159265f;

TEST(DwrCamera, RotationIsDerivedFromTheTargetOnceAsked) {
  DwrCamera cam;
  cam.SetPosition(1, 2, 3);
  cam.SetTarget(1, 7, 3);  // straight above
  const float* r = cam.GetRotation();
  EXPECT_NEAR(r[0], -kPi / 2, 1e-6f);
  EXPECT_EQ(r[1], 0.0f);
  // Asking for the rotation derives it from the target and leaves target mode, so the work is done
  // once.
  EXPECT_EQ(cam.TargetMode(), 0);

  cam.SetTarget(10, 0, 0);
  cam.SetPosition(0, 0, 0);  // moved before the rotation is asked: the new place counts
  // From (0, 0, 0) the target lies along +x, a yaw of 90 degrees. The old place (1, 2, 3) would
  // have given about 108 degrees.
  EXPECT_NEAR(cam.GetRotation()[1], kPi / 2, 1e-6f);
  cam.SetTarget(0, 0, 5);
  cam.SetRotation(0.1f, 0.2f, 0.3f);  // a set rotation ends target mode
  EXPECT_EQ(cam.GetRotation()[1], 0.2f);
  cam.Reset();
  EXPECT_EQ(cam.GetTarget()[2], 5.0f);  // the target stays
  EXPECT_EQ(cam.GetFieldOfView(), 1.5707964f);
}

class RenderEnv : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(device_.Created()); }
  // Declared ahead of the environment, so the device exists first and is destroyed last.
  RecordedDwrDevice device_{1280, 720};
  DwrRenderEnv env_;
};

TEST_F(RenderEnv, TheProjectionIsHorizontalAndMirrored) {
  env_.SetViewport(0, 0, 1280, 720, 0.0f, 1.0f);
  env_.SetNearFar(1.0f, 100.0f);
  DwrCamera cam;
  cam.SetFieldOfView(kPi / 3);
  env_.SetCamera(&cam);
  env_.Prepare();
  const DwrMatrix& p = env_.GetProjectionMatrix();
  EXPECT_LT(p.m[0], 0.0f);
  // The field of view sets the horizontal scale, and the vertical one follows from the 16:9
  // aspect. The sign differs because x is mirrored.
  EXPECT_NEAR(p.m[5], -p.m[0] * 16.0f / 9.0f, 1e-5f);
  EXPECT_EQ(env_.GetFieldOfView(), kPi / 3);  // the camera's
  EXPECT_EQ(DwrCurrentEnv, &env_);
  D3DMATRIX sent{};
  DwrSharedDevice->GetTransform(D3DTS_PROJECTION, &sent);
  EXPECT_EQ(sent.m[5], p.m[5]);

  // A point on the eye plane divides by 0.00001, not by zero; one in front lands in the middle.
  float out[4];
  const float onEye[3] = {0, 0, 0};
  env_.ProjectPoint4(onEye, out);
  // The fourth value is 1/w, hence 1 / 0.00001 = 100000. It also turns negative for a point behind
  // the eye, which lets a caller tell the two sides apart.
  EXPECT_FLOAT_EQ(out[3], 100000.0f);
  const float ahead[3] = {0, 0, 10};
  env_.ProjectPoint(ahead, out);
  EXPECT_FLOAT_EQ(out[0], 640.0f);
  EXPECT_FLOAT_EQ(out[1], 360.0f);
  const float right[3] = {1, 0, 10};
  env_.ProjectPoint(right, out);
  EXPECT_LT(out[0], 640.0f);  // x is mirrored
  const float nearer[3] = {0, 0, 0.5f};  // inside the near distance
  env_.ProjectPoint(nearer, out);
  EXPECT_LT(out[2], 0.0f);
  const float behind[3] = {0, 0, -10};
  env_.ProjectPoint4(behind, out);
  EXPECT_LT(out[3], 0.0f);

  // The second sphere begins at depth 149, past the far distance of 100. The third has a slope of
  // 200 / 50 = 4, far wider than a 60 degree field reaches.
  const float inside[3] = {0, 0, 50}, farAway[3] = {0, 0, 150}, aside[3] = {200, 0, 50};
  EXPECT_EQ(env_.SphereVisible(inside, 1.0f), 1);
  EXPECT_EQ(env_.SphereVisible(farAway, 1.0f), 0);
  EXPECT_EQ(env_.SphereVisible(aside, 1.0f), 0);
}

TEST_F(RenderEnv, TheViewTurnsTheCameraTargetOntoTheForwardAxis) {
  DwrCamera cam;
  cam.SetPosition(3, 4, 5);
  cam.SetTarget(3, 10, 11);
  env_.SetCamera(&cam);
  env_.BuildView();
  const DwrMatrix& v = env_.GetViewMatrix();
  const float t[3] = {3, 10, 11};
  float r[3];
  // Row vector times matrix, with the translation in elements 12 to 14.
  for (int c = 0; c < 3; ++c) r[c] = t[0] * v.m[c] + t[1] * v.m[4 + c] + t[2] * v.m[8 + c] + v.m[12 + c];
  EXPECT_NEAR(r[0], 0.0f, 1e-4f);
  EXPECT_NEAR(r[1], 0.0f, 1e-4f);
  // The target is (0, 6, 6) away from the camera, so its depth is the square root of 36 + 36.
  EXPECT_NEAR(r[2], std::sqrt(72.0f), 1e-4f);
}

TEST_F(RenderEnv, LightsFogAndDefaults) {
  DwrLight light;
  env_.SetLight(3, &light);
  // The count is the highest slot used plus one; slots 0 to 2 are holes and read as null. An index
  // of DWR_MAX_LIGHTS changes nothing.
  EXPECT_EQ(env_.GetLightCount(), 4);
  EXPECT_EQ(env_.GetLight(0), nullptr);
  env_.SetLight(DWR_MAX_LIGHTS, &light);
  EXPECT_EQ(env_.GetLightCount(), 4);

  env_.SetFogColor(nullptr);
  env_.SetFogMode(DWR_ENV_FOG_EXP2);
  env_.SetFogDensity(0.125f);
  env_.ApplyDefaults();
  const struct {
    uint32_t state, value;
  } states[] = {{D3DRS_LIGHTING, 1},     {D3DRS_ALPHABLENDENABLE, 1},           {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                {D3DRS_CULLMODE, D3DCULL_CW}, {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA}, {D3DRS_SPECULARENABLE, 1},
                {D3DRS_FOGENABLE, 1},    {D3DRS_FOGCOLOR, 0},                   {D3DRS_FOGTABLEMODE, D3DFOG_EXP2},
                {D3DRS_FOGDENSITY, FloatBits(0.125f)}};
  for (const auto& s : states) {
    // Starts from an odd value, so a read that writes nothing cannot pass where 0 is expected, as
    // for the fog colour.
    uint32_t v = 0xDEAD;
    DwrSharedDevice->GetRenderState(s.state, &v);
    EXPECT_EQ(v, s.value) << s.state;
  }
  uint32_t v = 0;
  DwrSharedDevice->GetSamplerState(1, D3DSAMP_ADDRESSU, &v);
  EXPECT_EQ(v, D3DTADDRESS_CLAMP);
  DwrSharedDevice->GetTextureStageState(0, D3DTSS_ALPHAOP, &v);
  EXPECT_EQ(v, D3DTOP_MODULATE);
}

}  // namespace

}  // namespace dwr_render_render_env_test
