/*
 * Checks the generated vertex shader texts, the constants uploaded for them, the handling of
 * failed builds and the CPU routines that do the same work. The text tests need no device: they
 * look for fragments in the strings and run the texts through the assembler. The constant tests
 * set lights, colours, material or palette in the current environment, call SetConstants and read
 * the registers back. Text and upload have to agree on one layout: the lights start at register 10
 * with three registers each, and the world matrix or bone palette follows at 10 + 3 * lights.
 */
#include "dwr/render/dwr_vertex_shader.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "dwr/entry/dwr_exception.h"
#include "dwr/render/dwr_material.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_render_state.h"
#include "dwr/render/render_fixture.h"
#include "host/d3d/shader_asm.h"

namespace dwr_render_vertex_shader_test {

namespace {

using namespace host::d3d;

int Count(const std::string& text, const std::string& what) {
  int n = 0;
  // The search goes on one character after each hit, so overlapping hits are counted too.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(DwrShaderText, LitTextsPlaceTheWorldMatrixAfterEveryLight) {
  const std::string none = DwrLitShaderText(0, true);
  EXPECT_EQ(none.substr(0, 8), "vs_2_0 \n");
  EXPECT_EQ(Count(none, "\n"), 21);
  EXPECT_EQ(Count(none, "lit  r7"), 0);
  EXPECT_EQ(Count(none, "c[0 + 10]"), 2);
  EXPECT_NE(none.find("mov  oD0,    r5\n"), std::string::npos);

  const std::string three = DwrLitShaderText(3, true);
  // The light registers are grouped by kind, not by light: with n lights, light i has its position
  // at 10 + i, its colour at 10 + n + i and its attenuation at 10 + 2n + i. For n = 3 and i = 2
  // that is 12, 15 and 18, and the matrix follows at 19.
  EXPECT_EQ(Count(three, "c[0 + 19]"), 2);
  EXPECT_EQ(Count(three, "lit  r7,     r8              \n"), 3);
  EXPECT_NE(three.find("mad  r10.xyz,  c12.w,  -r2,    c12 \n"), std::string::npos);  // light 2's position
  EXPECT_NE(three.find("mad  r5.xyz, r7.y, c15, r5.xyz \n"), std::string::npos);     // its colour
  EXPECT_NE(three.find("dp3  r11,      r11,     c18    \n"), std::string::npos);     // its attenuation
  EXPECT_EQ(Count(three, "\n"), 21 + 3 * 18);

  // Version 1.1 codes four lights while the constants hold all six.
  const std::string old = DwrLitShaderText(6, false);
  EXPECT_EQ(old.substr(0, 8), "vs_1_1 \n");
  EXPECT_EQ(Count(old, "lit  r7"), 4);
  EXPECT_EQ(Count(old, "c[0 + 28]"), 2);
  // Light 3's colour is at 10 + 6 + 3 = 19. Counting just the four coded lights would give 17,
  // which holds light 1's colour.
  EXPECT_NE(old.find("mad  r5.xyz, r7.y, c19, r5.xyz \n"), std::string::npos);
}

TEST(DwrShaderText, SkinnedTextsBlendTwoBonesFromThePalette) {
  // The argument is the number of lights, not of bones: two lights put the palette at 10 + 3 * 2 =
  // 16.
  const std::string two = DwrSkinShaderText(2, true);
  EXPECT_EQ(two.substr(0, 7), "vs_2_0\n");
  EXPECT_EQ(Count(two, "mova  a0.x, v3."), 2);
  EXPECT_EQ(Count(two, "c[a0.x + 16]"), 4);
  EXPECT_NE(two.find("mad  r2,     r2.xyz, v2.x, r1.xyz\n"), std::string::npos);
  const std::string old = DwrSkinShaderText(2, false);
  // The mova instruction exists from vs_2_0 on; version 1.1 loads the address register with mov.
  EXPECT_EQ(Count(old, "mov  a0.x, v3."), 2);
  EXPECT_EQ(Count(old, "mova"), 0);
}

TEST(DwrShaderText, EveryGeneratedTextAssembles) {
  for (int version = 0; version < 2; ++version)
    for (int n = 0; n <= DWR_MAX_LIGHTS; ++n)
      for (const std::string& text : {DwrLitShaderText(n, version == 1), DwrSkinShaderText(n, version == 1)}) {
        ShaderProgram p;
        std::string error;
        EXPECT_TRUE(AssembleText(text.data(), text.size(), p, error)) << n << " " << error;
      }
}

class ShaderConstants : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.Created());
    // SetConstants takes no arguments and works from the current environment, so this one has to
    // be made current first.
    env_.MakeCurrent();
    camera_.SetPosition(1, 1, 1);
    env_.SetCamera(&camera_);
    env_.Prepare();
  }
  std::array<float, 4> C(uint32_t reg) {
    std::array<float, 4> v{};
    DwrSharedDevice->GetVertexShaderConstantF(reg, v.data(), 1);
    return v;
  }
  RecordedDwrDevice device_;
  DwrRenderEnv env_;
  DwrCamera camera_;
};

using F4 = std::array<float, 4>;

TEST_F(ShaderConstants, LitConstantsComeFromTheEnvironmentAndTheMaterial) {
  DwrLight point, sun;
  point.SetType(DWR_LIGHT_TYPE_POINT)->SetPosition(1, 2, 3)->SetColor(1, 0.5f, 0.25f)->SetAttenuation(0, 0, 1, 7);
  sun.SetDirection(0, -1, 0);
  env_.SetLight(0, &point);
  env_.SetLight(1, &sun);
  env_.SetLight(2, nullptr);  // a hole adds nothing
  const float global[4] = {0.2f, 0.3f, 0.4f, 1.0f};
  env_.SetGlobalColor(global);
  env_.SetAlphaScale(0.5f);
  DwrMaterial material;
  material.SetDiffuse(0.5f, 0.5f, 0.5f, 1.0f);
  material.SetSpecular(0.1f, 0.2f, 0.3f, 1.0f);
  material.SetPower(20.0f);
  env_.SetCurrentMaterial(&material);
  DwrMatrixTranslation(env_.GetPalette(0), 7, 8, 9);
  DwrGlobalLitShader.SetConstants();
  EXPECT_EQ(C(4), (F4{0, 0.5f, 1, 2}));
  EXPECT_EQ(C(5), (F4{0.2f, 0.3f, 0.4f, 0.5f}));
  EXPECT_EQ(C(6), (F4{0.1f, 0.2f, 0.3f, 20.0f}));
  EXPECT_EQ(C(7), (F4{1, 1, 1, -0.0f}));
  EXPECT_EQ(C(10), (F4{1, 2, 3, 1}));
  // A direction is stored negated with w = 0, a position as it is with w = 1. The generated line
  // "mad r10.xyz, c12.w, -r2, c12" therefore subtracts r2 for a point light and leaves a
  // directional one alone.
  EXPECT_EQ(C(11), (F4{-0.0f, 1, -0.0f, 0}));
  // The null light still occupies its slot, with a black colour at 15, so the registers behind it
  // keep their places.
  EXPECT_EQ(C(12), (F4{0, 0, 1, 0}));
  // The light's colour times the material's diffuse: (1, 0.5, 0.25) * 0.5.
  EXPECT_EQ(C(13), (F4{0.5f, 0.25f, 0.125f, 1}));
  EXPECT_EQ(C(14), (F4{0.5f, 0.5f, 0.5f, 1}));
  EXPECT_EQ(C(15), (F4{0, 0, 0, 1}));
  EXPECT_EQ(C(16), (F4{0, 0, 1, 7}));
  EXPECT_EQ(C(18), (F4{1, 0, 0, 0}));
  EXPECT_EQ(C(19), (F4{1, 0, 0, 7}));
  EXPECT_EQ(C(21), (F4{0, 0, 1, 9}));

  // Without a material and overrides there is no specular and the light colours go as they are.
  env_.SetCurrentMaterial(nullptr);
  env_.SetLight(2, &sun);
  DwrGlobalLitShader.SetConstants();
  EXPECT_EQ(C(6), (F4{0, 0, 0, 0}));
  EXPECT_EQ(C(13), (F4{1, 0.5f, 0.25f, 1}));
  const float grey[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  env_.SetDiffuseOverride(1, grey);
  DwrGlobalLitShader.SetConstants();
  // The override halves the sun's white as the material did, but its alpha of 0.5 does not reach
  // the register.
  EXPECT_EQ(C(14), (F4{0.5f, 0.5f, 0.5f, 1}));
}

TEST_F(ShaderConstants, TheBonePaletteFollowsTheLightsAndStaysInsideTheConstants) {
  DwrSkinVertexShader skin;
  ASSERT_EQ(skin.Create(), 1);
  EXPECT_EQ(DwrSkinVertexShader::MaxBones(), (256 - 10 - 45) / 3);
  DwrLight a, b;
  env_.SetLight(0, &a);
  env_.SetLight(1, &b);
  env_.SetPaletteCount(3);
  for (int k = 0; k < 3; ++k) DwrMatrixTranslation(env_.GetPalette(k), float(k), 0, 0);
  skin.SetConstants();
  EXPECT_EQ(C(16), (F4{1, 0, 0, 0}));
  EXPECT_EQ(C(22), (F4{1, 0, 0, 2}));  // bone 2's first row
  EXPECT_EQ(C(24), (F4{0, 0, 1, 0}));

  D3DCAPS9 caps{};
  DwrSharedDevice->GetDeviceCaps(&caps);
  D3DCAPS9 small = caps;
  small.MaxVertexShaderConst = 96;
  DwrSharedDevice->OverrideCaps(small);
  // (96 - 10 - 45) / 3 is 13.67, rounded down to whole bones.
  EXPECT_EQ(DwrSkinVertexShader::MaxBones(), 13);
  env_.ClearLights();
  env_.SetPaletteCount(100);
  for (int k = 0; k < 100; ++k) DwrMatrixTranslation(env_.GetPalette(k), 100.0f + float(k), 0, 0);
  skin.SetConstants();
  // Without lights the palette starts at 10, so bone 27 fills 91 to 93 and holds 100 + 27. Bone 28
  // would need 94 to 96, one past the last register, and is left out entirely. The upload goes by
  // the room that is really free, which is more than the 13 bones of MaxBones.
  EXPECT_EQ(C(91)[3], 127.0f);  // bone 27, the last that fits below 96
  EXPECT_EQ(C(94), (F4{0, 0, 0, 0}));
  DwrSharedDevice->OverrideCaps(caps);
  skin.Release();
}

TEST_F(ShaderConstants, AFailedBuildThrowsWhenTheShaderIsAskedFor) {
  // The shader object is global and may be built already; releasing it forces GetShader to build
  // it and meet the injected failure.
  DwrGlobalLitShader.Release();
  Faults().createShader = 1;
  try {
    DwrGlobalLitShader.GetShader();
    FAIL() << "no exception";
  } catch (const DwrException& e) {
    EXPECT_EQ(e.GetMessage(), "頂点シェーダのハンドルの取得に失敗");
  }
  EXPECT_EQ(DwrGlobalLitShader.Create(), 1);
  EXPECT_NE(DwrGlobalLitShader.GetShader(), nullptr);
}

TEST_F(ShaderConstants, AnAssemblyFailureShowsItsBoxAndThrows) {
  DwrSkinVertexShader skin;
  Faults().assemble = 1;
  ::testing::internal::CaptureStderr();
  try {
    skin.Create();
    FAIL() << "no exception";
  } catch (const DwrException& e) {
    EXPECT_EQ(e.GetMessage(), "頂点シェーダのアセンブルに失敗");
  }
  // Ends the capture before the checks, so that their own messages reach the real stderr.
  const std::string box = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(box.find("IB Error"), std::string::npos) << box;
  EXPECT_NE(box.find("Light 0, (1): error: assembly failure injected"), std::string::npos) << box;
  EXPECT_EQ(skin.Created(), 0);
  EXPECT_EQ(skin.Create(), 1);  // nothing was left half built
}

TEST_F(ShaderConstants, TheCpuRoutinesLightEveryLightAsDirectional) {
  DwrLight point;
  // The position is a decoy: the direction (0, 0, -1) meets the normal (0, 0, 1) head on, so the
  // light's full colour is added.
  point.SetType(DWR_LIGHT_TYPE_POINT)->SetPosition(100, 100, 100)->SetDirection(0, 0, -1)->SetColor(0.5f, 0.25f, 0);
  env_.SetLight(0, &point);
  const float global[4] = {0.25f, 0.25f, 0.25f, 1.0f};
  env_.SetGlobalColor(global);
  const DwrLitVertex in = {0, 0, 5, 0, 0, 1, 0.5f, 0.5f, 1, 1, 1, 1};
  DwrTransformedVertex out{};
  out.specular = 0xDEAD;
  DwrLitSoftwareVertices(&out, reinterpret_cast<const uint8_t*>(&in), 1);
  // Fractions are cut off, not rounded: 0.75 * 255 = 191.25 gives BF and 0.5 * 255 = 127.5 gives
  // 7F.
  EXPECT_EQ(out.diffuse, 0xFFBF7F3Fu);  // (0.25 + 0.5, 0.25 + 0.25, 0.25) of 255
  EXPECT_EQ(out.specular, 0u);
  EXPECT_EQ(out.u, 0.5f);

  // A blend index of 5 selects palette entry 1.
  DwrMatrixTranslation(env_.GetPalette(1), 0, 0, 10);
  DwrSkinVertex s = DwrMakeSkinVertices(1)[0];
  s.z = 5, s.w0 = 1, s.i0 = 5, s.nz = 1;
  DwrTransformedVertex skinned{};
  DwrSkinSoftwareVertices(&skinned, reinterpret_cast<const uint8_t*>(&s), 1);
  // Palette entry 1 moves the skinned vertex from z 5 to 15, so it has to come out like an
  // unskinned one placed there.
  const DwrLitVertex far = {0, 0, 15, 0, 0, 1, 0, 0, 1, 1, 1, 1};
  DwrTransformedVertex expected{};
  DwrLitSoftwareVertices(&expected, reinterpret_cast<const uint8_t*>(&far), 1);
  EXPECT_FLOAT_EQ(skinned.z, expected.z);
  EXPECT_FLOAT_EQ(skinned.rhw, expected.rhw);
}

}  // namespace

}  // namespace dwr_render_vertex_shader_test
