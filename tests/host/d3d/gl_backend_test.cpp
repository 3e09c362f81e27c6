/*
 * Draws small pictures through the Direct3D 9 style device on a real offscreen GL context and
 * compares the pixels read back with values worked out by hand. GlDevice opens the window, creates
 * the device, and gives its tests Quad to draw, Make to build shaders and Pixels to read the back
 * buffer. GlPresent does the same work without the fixture, because it needs windows of several
 * widths. Translator leaves the device out: it assembles a shader body, turns it into GLSL, runs
 * it on one vertex and captures the result by transform feedback. A machine without an offscreen
 * GL context skips these tests instead of failing them.
 */
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/d3d/device.h"
#include "host/d3d/gl_context.h"
#include "host/d3d/recording_device.h"
#include "host/d3d/shader_asm.h"
#include "host/d3d/shader_glsl.h"

namespace host_d3d_gl_backend_test {

namespace {

using namespace host::d3d;

// Size of the back buffer in pixels. Pixels and Lit use kW as the row stride, so pixel (x, y) is
// element y * 32 + x.
constexpr int kW = 32, kH = 16;

// The field order has to follow kFvf: 16 bytes of position with rhw, two 4-byte colours, then one
// pair of texture coordinates. The struct's size, 32 bytes, is passed as the stride of the draws.
struct Pretransformed {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};
constexpr uint32_t kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// Holds one device on a kW by kH window for the length of a test. TearDown runs even after SetUp
// has skipped, which is why it tests device_ and HasGL before undoing anything.
class GlDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_d3d::OpenGlWindow(kW, kH)) GTEST_SKIP() << "no offscreen GL context";
    device_ = testing_d3d::CreateDevice(testing_d3d::PresentParams(kW, kH));
    ASSERT_NE(device_, nullptr);
    ASSERT_STREQ(device_->GetBackend().Name(), "gl");
    // Quad's strip starts top left, bottom left, top right, which is counterclockwise on screen.
    // Direct3D culls that winding by default, so culling goes off before anything is drawn.
    device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device_->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  }
  void TearDown() override {
    // The device goes first, while the GL context its backend draws with still exists.
    if (device_) device_->Release();
    if (host::Current().HasGL()) testing_d3d::CloseGlWindow();
  }

  // Copies the back buffer into a system memory surface, since that one can be locked and read.
  // The rows are taken as one run of kW * kH words, which relies on a pitch of exactly kW * 4
  // bytes. The result is a copy, so it stays valid after the surfaces are released and further
  // draws are made.
  std::vector<uint32_t> Pixels() {
    Surface* back = nullptr;
    Surface* copy = nullptr;
    device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
    device_->CreateOffscreenPlainSurface(kW, kH, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr);
    EXPECT_EQ(device_->GetRenderTargetData(back, copy), D3D_OK);
    D3DLOCKED_RECT locked{};
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    std::vector<uint32_t> out(static_cast<const uint32_t*>(locked.pBits),
                              static_cast<const uint32_t*>(locked.pBits) + kW * kH);
    copy->UnlockRect();
    copy->Release();
    back->Release();
    return out;
  }

  // Corners are in screen pixels with rhw 1, so no transform applies. Texture coordinates run from
  // 0 at (x0, y0) to (u1, v1) at the opposite corner. The ASSERT leaves only this helper; the
  // calling test goes on after a failed draw.
  void Quad(float x0, float y0, float x1, float y1, uint32_t colour, float u1 = 1.0f, float v1 = 1.0f) {
    const Pretransformed q[4] = {{x0, y0, 0, 1, colour, 0, 0, 0},
                                 {x0, y1, 0, 1, colour, 0, 0, v1},
                                 {x1, y0, 0, 1, colour, 0, u1, 0},
                                 {x1, y1, 0, 1, colour, 0, u1, v1}};
    device_->SetFVF(kFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(Pretransformed)), D3D_OK);
  }

  // Assembles the text and creates a vertex or pixel shader from the code words. The caller owns
  // the returned reference and has to release it. A failed assembly is reported with the
  // assembler's own message.
  Shader* Make(const std::string& text, bool pixel = false) {
    Blob* code = nullptr;
    Blob* errors = nullptr;
    EXPECT_EQ(AssembleShader(text.data(), static_cast<uint32_t>(text.size()), nullptr, nullptr, 0, &code, &errors),
              D3D_OK)
        << (errors ? static_cast<const char*>(errors->GetBufferPointer()) : "");
    Shader* s = nullptr;
    const auto* words = static_cast<const uint32_t*>(code->GetBufferPointer());
    EXPECT_EQ(pixel ? device_->CreatePixelShader(words, &s) : device_->CreateVertexShader(words, &s), D3D_OK);
    code->Release();
    return s;
  }

  Device* device_ = nullptr;
};

// Ignores alpha, because the clear colour 0xFF000000 is opaque black and would otherwise count as
// lit.
int Lit(const std::vector<uint32_t>& px, int x, int y) { return (px[size_t(y) * kW + size_t(x)] & 0xFFFFFF) != 0; }

TEST_F(GlDevice, PixelCentresLieOnIntegerCoordinatesAndRowZeroIsTheTop) {
  // -0.5 to 3.5 covers exactly pixels 0 to 3; 0.3 to 4.3 covers 1 to 4.
  Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFF0000u);
  // Vertically 8.3 to 12.3 takes in rows 9 to 12, which is why the last check in the loop, at row
  // 7 + x, expects light for x from 2 to 5.
  Quad(0.3f, 8.3f, 4.3f, 12.3f, 0xFF00FF00u);
  const std::vector<uint32_t> px = Pixels();
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(Lit(px, x, 0), x < 4) << x;
    EXPECT_EQ(Lit(px, 0, x), x < 4) << x;
    EXPECT_EQ(Lit(px, x, 9), x >= 1 && x <= 4) << x;
    EXPECT_EQ(Lit(px, 2, 7 + x), x >= 2 && x <= 5) << x;
  }
  // With the rows upside down, the red square would land in rows 12 to 15 and this pixel would
  // still be black.
  EXPECT_EQ(px[0], 0xFFFF0000u);
}

TEST_F(GlDevice, TexelsKeepTheirOrderAndMapOneToOneOntoAnAlignedQuad) {
  Texture* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(t->LockRect(0, &locked, nullptr, 0), D3D_OK);
  auto* texels = static_cast<uint32_t*>(locked.pBits);
  // Red rises, green falls and blue climbs slowly, so no two texels match and a swapped row,
  // column or channel shows. Texel 5, for example, is 0xFF50AF19.
  for (uint32_t i = 0; i < 16; ++i) texels[i] = 0xFF000000u | (i * 16) << 16 | (255 - i * 16) << 8 | (i * 5);
  t->UnlockRect(0);
  device_->SetTexture(0, t);
  // Linear filtering makes the test strict. Pixel 0 samples at u = 0.5 / 4 = 0.125, the exact
  // centre of texel 0; a shift of half a pixel would mix in a neighbour and change the colour.
  device_->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  device_->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
  Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0xFFFFFFFFu);
  const std::vector<uint32_t> px = Pixels();
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(px[(i / 4) * kW + i % 4], 0xFF000000u | (i * 16) << 16 | (255 - i * 16) << 8 | (i * 5)) << i;
  device_->SetTexture(0, nullptr);
  t->Release();
}

TEST_F(GlDevice, VertexColoursArriveInTheirByteOrder) {
  Quad(-0.5f, -0.5f, 1.5f, 1.5f, 0xFF102030u);
  // Blending starts only after the first quad, so pixel 0 keeps its exact colour for the byte
  // order check.
  device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // Stage 0 takes its alpha from the texture by default; with none bound that reads as opaque.
  device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  Quad(3.5f, -0.5f, 5.5f, 1.5f, 0x80FF0000u);  // half red over black
  const std::vector<uint32_t> px = Pixels();
  EXPECT_EQ(px[0], 0xFF102030u);
  // The quad from 3.5 to 5.5 covers pixels 4 and 5. Alpha 0x80 is 128 / 255, so red comes to 255 *
  // 128 / 255 = 128, and the black behind it adds nothing.
  const uint32_t blended = px[4];
  EXPECT_NEAR(static_cast<int>((blended >> 16) & 0xFF), 128, 1);
  EXPECT_EQ(blended & 0xFFFF, 0u);
}

TEST_F(GlDevice, TheCullModeNamesTheWindingSeenOnScreen) {
  // (0, 0), (8, 0), (0, 8) runs clockwise on a screen whose y grows downwards.
  const Pretransformed tri[3] = {{0, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {8, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
                                 {0, 8, 0, 1, 0xFFFFFFFF, 0, 0, 0}};
  // The cull mode names the winding that is dropped, so this clockwise triangle vanishes under
  // D3DCULL_CW and survives D3DCULL_CCW.
  const struct {
    uint32_t cull;
    bool drawn;
  } cases[] = {{D3DCULL_CW, false}, {D3DCULL_CCW, true}, {D3DCULL_NONE, true}};
  for (const auto& c : cases) {
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    device_->SetRenderState(D3DRS_CULLMODE, c.cull);
    device_->SetFVF(kFvf);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(Pretransformed)), D3D_OK);
    // Pixel (1, 1) lies well inside the triangle, away from its edges, so only culling can leave
    // it dark.
    EXPECT_EQ(Lit(Pixels(), 1, 1), c.drawn) << c.cull;
  }
}

TEST_F(GlDevice, ClipSpaceIsYUpWithDepthFromZeroToW) {
  VertexShader* vs = Make("vs_2_0\ndcl_position v0\ndcl_color v6\nmov oPos, v0\nmov oD0, v6\n");
  const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                                        {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0}, D3DDECL_END()};
  VertexDeclaration* decl = nullptr;
  ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl), D3D_OK);
  device_->SetVertexDeclaration(decl);
  device_->SetVertexShader(vs);
  // With the depth test off, only clipping can remove the strip. The lambda below clears colour
  // but not depth, so depths left by earlier draws would otherwise hide later ones.
  device_->SetRenderState(D3DRS_ZENABLE, 0);
  struct V {
    float x, y, z, w;
    uint32_t colour;
  };
  // A strip over x -1..1 and y from `bottom` to 1 (the top), at depth z / w.
  auto draw = [&](float bottom, float z, float w) {
    // Every coordinate is multiplied by w, so the divide by w brings back the same place on screen
    // whatever w is.
    const V q[4] = {{-w, w, z * w, w, 0xFFFFFFFF}, {-w, bottom * w, z * w, w, 0xFFFFFFFF},
                    {w, w, z * w, w, 0xFFFFFFFF}, {w, bottom * w, z * w, w, 0xFFFFFFFF}};
    device_->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
    ASSERT_EQ(device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)), D3D_OK);
  };
  // Clip y from 1 down to 0.5 is (1 - 0.5) / 2 * 16 = 4 rows. Rows 0 to 3 are lit and row 4 is
  // not; a flipped y axis would light the bottom rows instead.
  draw(0.5f, 0.5f, 1.0f);  // the top quarter
  std::vector<uint32_t> px = Pixels();
  EXPECT_TRUE(Lit(px, 10, 0));
  EXPECT_TRUE(Lit(px, 10, 3));
  EXPECT_FALSE(Lit(px, 10, 4));
  EXPECT_FALSE(Lit(px, 10, 15));
  // These are drawn with w = 2 to tell a limit of w from a limit of 1: depth 1.0 is clip z 2.0 and
  // stays, 1.01 is 2.02 and goes. Depth -0.01 is clip z -0.02, which GL's own range of -w to w
  // would have kept.
  const struct {
    float z;
    bool drawn;
  } depths[] = {{0.0f, true}, {-0.01f, false}, {1.0f, true}, {1.01f, false}};
  for (const auto& d : depths) {
    draw(-1.0f, d.z, 2.0f);
    EXPECT_EQ(Lit(Pixels(), 16, 8), d.drawn) << d.z;
  }
  device_->SetVertexShader(nullptr);
  device_->SetVertexDeclaration(nullptr);
  vs->Release();
  decl->Release();
}

TEST_F(GlDevice, PixelShadersSampleSaturateAndAddUp) {
  Texture* t = nullptr;
  ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
  D3DLOCKED_RECT locked{};
  t->LockRect(0, &locked, nullptr, 0);
  *static_cast<uint32_t*>(locked.pBits) = 0x80402010u;
  t->UnlockRect(0);
  // Red shows whether sub_sat clamps: 0.251 - 0.5 becomes 0, and 0 * 2 + 0.1 gives 26. Without the
  // clamp the sum would be negative and red would come out as 0.
  PixelShader* ps = Make(
      "ps_2_0\ndcl v0.rgba\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nsub_sat r1, r0, c0\nmad r2, r1, c1, c2\n"
      "mul r2, r2, v0\nmov oC0, r2\n",
      true);
  // Three registers of four floats: c0 is subtracted, c1 multiplies and c2 is added.
  const float c[12] = {0.5f, 0.0f, 0.0f, 0.0f, 2.0f, 2.0f, 2.0f, 1.0f, 0.1f, 0.0f, 0.0f, 0.5f};
  device_->SetPixelShaderConstantF(0, c, 3);
  device_->SetPixelShader(ps);
  device_->SetTexture(0, t);
  Quad(-0.5f, -0.5f, 1.5f, 1.5f, 0xFFFFFFFFu);
  const uint32_t p = Pixels()[0];
  // texel (0.251, 0.125, 0.063, 0.502): minus c0 saturated, times 2, plus c2.
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 26, 1);
  EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 64, 1);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 32, 1);
  device_->SetPixelShader(nullptr);
  device_->SetTexture(0, nullptr);
  ps->Release();
  t->Release();
}

TEST_F(GlDevice, WorkFromAnotherThreadRunsInOrderOnTheContextsThread) {
  // Game tasks run one at a time on threads of their own; what they send reaches GL in order.
  Texture* t = nullptr;
  // The second quad depends on the order of the calls. If the green texture were still bound,
  // green times red would give black instead of red at pixel 2.
  std::thread task([&] {
    ASSERT_EQ(device_->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT locked{};
    t->LockRect(0, &locked, nullptr, 0);
    *static_cast<uint32_t*>(locked.pBits) = 0xFF00FF00u;
    t->UnlockRect(0);
    device_->SetTexture(0, t);
    Quad(-0.5f, -0.5f, 1.5f, 1.5f, 0xFFFFFFFFu);
    device_->SetTexture(0, nullptr);
    Quad(1.5f, -0.5f, 2.5f, 0.5f, 0xFFFF0000u);
  });
  // The join comes before Pixels, so the task has issued its draws by the time the picture is
  // read, and t is set before the main thread releases it.
  task.join();
  const std::vector<uint32_t> px = Pixels();
  EXPECT_EQ(px[0], 0xFF00FF00u);
  EXPECT_EQ(px[2], 0xFFFF0000u);
  t->Release();
}

TEST_F(GlDevice, ARepeatedDrawCostsOnlyTheDrawWithTheStateCache) {
  // Returns how far one identical quad moves the backend's call counter.
  auto cost = [&] {
    const uint64_t before = device_->GetBackend().Stats().calls;
    Quad(0, 0, 4, 4, 0xFFFFFFFFu);
    return device_->GetBackend().Stats().calls - before;
  };
  // The first draw also has to send state that is not cached yet, so its cost is thrown away and
  // the repeat is measured.
  cost();
  EXPECT_EQ(cost(), 2u);  // the vertices uploaded, and the draw
  // Without the cache the same repeated draw sends its state again, which shows that the low count
  // above comes from the cache.
  device_->SetStateCache(false);
  cost();
  EXPECT_GT(cost(), 15u);
}

TEST(GlPresent, TheWindowKeepsThePictureAndOnlyItsBarsAreCleared) {
  // A window of the back buffer's shape is the picture; a wider one gets it centred between black bars,
  // whatever the window held before.
  struct Case {
    int windowWidth;
    int pictureLeft;  // the first window column of the picture
  };
  // The second window is 64 columns wide for a picture of 32, so the picture starts at (64 - 32) /
  // 2 = 16 and ends before column 48.
  for (const Case& c : {Case{kW, 0}, Case{2 * kW, kW / 2}}) {
    if (!testing_d3d::OpenGlWindow(c.windowWidth, kH)) GTEST_SKIP() << "no offscreen GL context";
    Device* device = testing_d3d::CreateDevice(testing_d3d::PresentParams(kW, kH));
    ASSERT_NE(device, nullptr);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00u, 1.0f, 0);
    // Paints the window's own framebuffer red behind the device's back. Any red left after Present
    // means that part of the window was neither covered by the picture nor cleared.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    device->Present(nullptr, nullptr, 0, nullptr);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // Present has swapped the buffers, so the finished picture is read from the front one.
    glReadBuffer(GL_FRONT);
    std::vector<uint32_t> row(static_cast<size_t>(c.windowWidth));
    glReadPixels(0, kH / 2, c.windowWidth, 1, GL_BGRA, GL_UNSIGNED_BYTE, row.data());
    for (int x = 0; x < c.windowWidth; ++x) {
      const bool picture = x >= c.pictureLeft && x < c.pictureLeft + kW;
      EXPECT_EQ(row[static_cast<size_t>(x)] & 0xFFFFFFu, picture ? 0x00FF00u : 0u) << c.windowWidth << " " << x;
    }
    device->Release();
    testing_d3d::CloseGlWindow();
  }
}

// --- The translation of each instruction against what it computes ---------------------------------

using Vec = std::array<float, 4>;
// The values are picked to reach special cases: a negative v0.y for rsq and for lit without
// specular, a negative v2.x for lit without light, and 0.7 in v2.z to tell rounding from
// truncation.
const Vec kV0 = {0.5f, -2.0f, 3.0f, 1.0f}, kV1 = {1.5f, 0.25f, -1.0f, 2.0f}, kV2 = {-3.0f, 4.0f, 0.7f, -0.5f};

// Gives each constant register different contents, so reading the wrong one shows. C(1) is {2,
// -1.5, 0.25, 1} and C(3) is {4, -3.5, 0.75, -1}.
Vec C(int i) { return {float(i + 1), -(i + 0.5f), 0.25f * float(i), 2.0f - float(i)}; }
float Dot4(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3]; }
float Dot3(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
// Expected value of instructions that copy one scalar result to all four components.
Vec All(float f) { return {f, f, f, f}; }

// Needs the window only for its GL context. Nothing is rasterised, so the 8 by 8 size has no
// bearing on the results.
class Translator : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_d3d::OpenGlWindow(8, 8)) GTEST_SKIP() << "no offscreen GL context";
  }
  void TearDown() override {
    if (host::Current().HasGL()) testing_d3d::CloseGlWindow();
  }

  // Runs the shader body on one vertex with v0, v1, v2 and c0..c7; the value left in oT0.
  Vec Run(const std::string& version, const std::string& body) {
    // The body has to leave its result in r0, which the added last line copies to oT0 for capture.
    // Cases with a partial write mask expect 0 in the other components, so r0 must start out as
    // zero.
    const std::string text =
        version + "\ndcl_position v0\ndcl_normal v1\ndcl_texcoord v2\n" + body + "\nmov oPos, v0\nmov oT0, r0\n";
    ShaderProgram program;
    std::string error;
    EXPECT_TRUE(AssembleText(text.data(), text.size(), program, error)) << error;
    const std::string vs = VertexGlsl(program);
    const char* fs = "#version 330 core\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n";
    const GLuint p = glCreateProgram();
    for (const auto& [kind, src] : {std::pair<GLenum, const char*>{GL_VERTEX_SHADER, vs.c_str()}, {GL_FRAGMENT_SHADER, fs}}) {
      const GLuint s = glCreateShader(kind);
      glShaderSource(s, 1, &src, nullptr);
      glCompileShader(s);
      GLint ok = 0;
      glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
      EXPECT_TRUE(ok) << vs;
      glAttachShader(p, s);
      // An attached shader is only marked here; GL frees it when the program is deleted.
      glDeleteShader(s);
    }
    const char* varying = "dx_T[0]";
    // The captured output has to be named before linking, because the link fixes what transform
    // feedback records.
    glTransformFeedbackVaryings(p, 1, &varying, GL_INTERLEAVED_ATTRIBS);
    glLinkProgram(p);
    GLint linked = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &linked);
    EXPECT_TRUE(linked);
    glUseProgram(p);

    // 256 registers of four floats make the 4096 bytes uploaded below. Registers from c8 up stay
    // zero.
    std::vector<float> constants(256 * 4, 0.0f);
    for (int i = 0; i < 8; ++i) std::memcpy(&constants[size_t(i) * 4], C(i).data(), 16);
    const float fixed[20] = {0, 0, 1, 1};
    GLuint buffers[3];
    glGenBuffers(3, buffers);
    glBindBuffer(GL_UNIFORM_BUFFER, buffers[0]);
    glBufferData(GL_UNIFORM_BUFFER, 4096, constants.data(), GL_STATIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, buffers[0]);
    // If the generated GLSL had no block of this name, the index would be invalid and GL would
    // raise an error, which the glGetError check at the end reports.
    glUniformBlockBinding(p, glGetUniformBlockIndex(p, "dx_VsConst"), 0);
    glBindBuffer(GL_UNIFORM_BUFFER, buffers[1]);
    glBufferData(GL_UNIFORM_BUFFER, sizeof fixed, fixed, GL_STATIC_DRAW);
    glBindBufferBase(GL_UNIFORM_BUFFER, 2, buffers[1]);
    glUniformBlockBinding(p, glGetUniformBlockIndex(p, "dx_Fixed"), 2);
    glBindBuffer(GL_TRANSFORM_FEEDBACK_BUFFER, buffers[2]);
    // Room for exactly one vec4 from one vertex.
    glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, 16, nullptr, GL_STATIC_READ);
    glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffers[2]);

    // A core profile context refuses to draw without a bound vertex array object, even though no
    // array is used.
    GLuint vao = 0;
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    const Vec inputs[3] = {kV0, kV1, kV2};
    // No attribute array is enabled, so the vertex takes these current values. Attribute i has to
    // be input register v(i) in the generated GLSL.
    for (GLuint i = 0; i < 3; ++i) glVertexAttrib4fv(i, inputs[i].data());
    glEnable(GL_RASTERIZER_DISCARD);
    glBeginTransformFeedback(GL_POINTS);
    glDrawArrays(GL_POINTS, 0, 1);
    glEndTransformFeedback();
    glDisable(GL_RASTERIZER_DISCARD);
    Vec out{};
    // Reading the buffer waits until GL has finished the draw, so no explicit sync is needed.
    glGetBufferSubData(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 16, out.data());
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(3, buffers);
    glDeleteProgram(p);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return out;
  }
};

TEST_F(Translator, EveryInstructionComputesWhatTheDeviceDefines) {
  const Vec& a = kV0;
  const Vec& b = kV1;
  const Vec& c = kV2;
  // Expected values are worked out in C++ from the same inputs. In the last case the mask .yw
  // picks the second and fourth letters of the swizzle zxwy, so y gets -v1.x and w gets -v1.y,
  // while x and z keep what c1 put there.
  const struct {
    const char* version;
    const char* body;
    Vec expected;
  } cases[] = {
      {"vs_2_0", "mov r0, v1", b},
      {"vs_2_0", "add r0, v0, v1", {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]}},
      {"vs_2_0", "sub r0, v0, v1", {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]}},
      {"vs_2_0", "mul r0, v0, -v2.yxwz", {-a[0] * c[1], -a[1] * c[0], -a[2] * c[3], -a[3] * c[2]}},
      {"vs_2_0", "mad r0, v0, v1, v2", {a[0] * b[0] + c[0], a[1] * b[1] + c[1], a[2] * b[2] + c[2], a[3] * b[3] + c[3]}},
      {"vs_2_0", "dp3 r0, v0, v1", All(Dot3(a, b))},
      {"vs_2_0", "rsq r0, v0.y", All(1.0f / std::sqrt(2.0f))},  // of the magnitude
      {"vs_2_0", "rsq r0.xz, v2.z", {1.0f / std::sqrt(0.7f), 0.0f, 1.0f / std::sqrt(0.7f), 0.0f}},
      {"vs_2_0", "rcp r0, v0.y", All(-0.5f)},
      {"vs_2_0", "dst r0, v0, v1", {1.0f, a[1] * b[1], a[2], b[3]}},
      {"vs_2_0", "lit r0, v0", {1.0f, 0.5f, 0.0f, 1.0f}},   // N.H below zero: no specular
      {"vs_2_0", "lit r0, v1", {1.0f, 1.5f, 0.0625f, 1.0f}},  // 0.25 to the power 2
      {"vs_2_0", "lit r0, v2", {1.0f, 0.0f, 0.0f, 1.0f}},   // N.L below zero: nothing
      {"vs_2_0", "m4x4 r0, v0, c2", {Dot4(a, C(2)), Dot4(a, C(3)), Dot4(a, C(4)), Dot4(a, C(5))}},
      {"vs_2_0", "m4x3 r0.xyz, v0, c1", {Dot4(a, C(1)), Dot4(a, C(2)), Dot4(a, C(3)), 0.0f}},
      {"vs_2_0", "m3x3 r0.xyz, v1, c4", {Dot3(b, C(4)), Dot3(b, C(5)), Dot3(b, C(6)), 0.0f}},
      {"vs_2_0", "mova a0.x, v2.z\nmov r0, c[a0.x + 2]", C(3)},  // 0.7 rounds to 1
      {"vs_1_1", "mov a0.x, v2.z\nmov r0, c[a0.x + 2]", C(2)},   // and truncates to 0
      {"vs_2_0", "mova a0.x, v2.y\nmov r0, c[a0.x + 254]", All(0.0f)},  // past the constants: zero
      {"vs_2_0", "mov r0, c1\nmov r0.yw, -v1.zxwy", {C(1)[0], -b[0], C(1)[2], -b[1]}},
  };
  for (const auto& t : cases) {
    const Vec got = Run(t.version, t.body);
    // The tolerance grows with the expected value: 1e-5 around zero, 5e-5 for a result of 4.
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(got[i], t.expected[i], 1e-5f * (1.0f + std::fabs(t.expected[i]))) << t.body << " [" << i << "]";
  }
}

}  // namespace

}  // namespace host_d3d_gl_backend_test
