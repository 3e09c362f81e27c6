/*
 * Checks a texture that is drawn into instead of the back buffer: its size, its begin and end
 * bracket, the copy of the back buffer into it and its return after a device reset. The fixture
 * gives each test a recording device. Take() hands back the calls logged so far as text lines, so
 * a test that compares the log takes it once beforehand to drop what came earlier, and
 * Backend().Pixels gives the texels stored for a texture id.
 */
#include "dwr/render/target/dwr_render_target.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/render/dwr_render_env.h"
#include "dwr/render/render_fixture.h"

namespace dwr_render_target_render_target_test {

namespace {

using namespace host::d3d;

class RenderTargets : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(device_.Created()); }
  static std::string Id(const DwrRenderTarget& t) { return "#" + std::to_string(t.GetD3DTexture()->Id()); }
  RecordedDwrDevice device_;  // 160 x 120 with a depth buffer of that size
};

TEST_F(RenderTargets, SidesRoundUpToPowersOfTwoAndSquareWhereTheDeviceAsks) {
  DwrRenderTarget t;
  ASSERT_EQ(t.Create(160, 90), 1);
  EXPECT_EQ(t.GetWidth(), 256u);
  EXPECT_EQ(t.GetHeight(), 128u);
  EXPECT_TRUE(t.GetD3DTexture()->IsRenderTarget());

  D3DCAPS9 caps{};
  DwrSharedDevice->GetDeviceCaps(&caps);
  D3DCAPS9 square = caps;
  square.TextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
  // With the square flag the shorter side follows the longer one, so 90 gives 256 instead of 128.
  DwrSharedDevice->OverrideCaps(square);
  ASSERT_EQ(t.Create(160, 90), 1);
  EXPECT_EQ(t.GetHeight(), 256u);
  DwrSharedDevice->OverrideCaps(caps);

  // The injected failure hits a target that already holds a 256 x 256 texture: a failed Create
  // leaves neither the new texture nor the old one.
  Faults().createTexture = 1;
  EXPECT_EQ(t.Create(64, 64), 0);
  EXPECT_EQ(t.GetD3DTexture(), nullptr);
  EXPECT_EQ(t.GetSurface(), nullptr);
}

TEST_F(RenderTargets, ATargetNeverCreatedRefusesAndLeavesTheBackBuffer) {
  DwrRenderTarget t;
  device_.Take();
  EXPECT_EQ(t.BeginRender(), 0);
  EXPECT_EQ(t.EndRender(), 0);
  EXPECT_EQ(t.CopyBackBuffer(), 0);
  EXPECT_TRUE(device_.Take().empty());
  Surface* current = nullptr;
  ASSERT_EQ(DwrSharedDevice->GetRenderTarget(0, &current), D3D_OK);
  EXPECT_EQ(current->GetKind(), Surface::Kind::kBackBuffer);
  // GetRenderTarget adds a reference to the surface, which the caller has to give back.
  current->Release();
}

TEST_F(RenderTargets, RenderingKeepsTheDepthBufferOnlyWhereItCoversTheTarget) {
  DwrRenderEnv env;
  env.SetViewport(0, 15, 160, 90, 0.0f, 1.0f);
  env.MakeCurrent();
  DwrRenderTarget small, large;
  ASSERT_EQ(small.Create(64, 64), 1);
  ASSERT_EQ(large.Create(160, 120), 1);  // 256 x 128: wider and taller than the depth buffer
  // A draw sends the target; each bracket ends on the back buffer with the environment's viewport.
  auto drawIn = [&](DwrRenderTarget& t) {
    EXPECT_EQ(t.BeginRender(), 1);
    DwrSharedDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    EXPECT_EQ(t.EndRender(), 1);
    DwrSharedDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
  };
  device_.Take();
  drawIn(small);
  drawIn(large);
  // Each bracket clears the target to 00000000 by itself before the lambda's own clear to
  // ff102030. A 64 x 64 target fits inside the 160 x 120 depth buffer and keeps it (depth 1); 256
  // x 128 does not and goes without (depth 0).
  const std::vector<std::string> want = {
      "target " + Id(small) + " depth 1", "clear 1 00000000 1 0 at 0 0 64 64", "clear 1 ff102030 1 0 at 0 0 64 64",
      "target back depth 1",              "clear 3 ff000000 1 0 at 0 15 160 90",
      "target " + Id(large) + " depth 0", "clear 1 00000000 1 0 at 0 0 256 128", "clear 1 ff102030 1 0 at 0 0 256 128",
      "target back depth 1",              "clear 3 ff000000 1 0 at 0 15 160 90"};
  EXPECT_EQ(device_.Take(), want);
  // The last texel of 256 x 128, outside the depth buffer's area, shows that the clear covered the
  // whole target.
  EXPECT_EQ(device_.Backend().Pixels(large.GetD3DTexture()->Id())[127 * 256 + 255], 0xFF102030u);
}

TEST_F(RenderTargets, TheBackBufferCopyScalesTheWholePictureBarsIncluded) {
  Surface* back = nullptr;
  ASSERT_EQ(DwrSharedDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  const RECT bar{0, 0, 160, 15}, left{0, 15, 80, 120}, right{80, 15, 160, 120};
  DwrSharedDevice->ColorFill(back, &bar, 0xFF000000u);
  DwrSharedDevice->ColorFill(back, &left, 0xFFFF0000u);
  DwrSharedDevice->ColorFill(back, &right, 0xFF00FF00u);
  back->Release();
  DwrRenderTarget t;
  ASSERT_EQ(t.Create(256, 256), 1);
  ASSERT_EQ(t.CopyBackBuffer(), 1);
  const std::vector<uint32_t> p = device_.Backend().Pixels(t.GetD3DTexture()->Id());
  ASSERT_EQ(p.size(), 256u * 256u);
  EXPECT_EQ(p[10 * 256 + 10], 0xFF000000u);    // 15 of 120 lines: the top 32 of 256
  EXPECT_EQ(p[40 * 256 + 10], 0xFFFF0000u);
  EXPECT_EQ(p[255 * 256 + 255], 0xFF00FF00u);
}

TEST_F(RenderTargets, ADeviceResetRebuildsTheTargetBlackAtItsSize) {
  DwrRenderTarget t;
  ASSERT_EQ(t.Create(100, 50), 1);
  // White beforehand, so that the 0 read after the reset cannot be old content.
  DwrSharedDevice->ColorFill(t.GetSurface(), nullptr, 0xFFFFFFFFu);
  ASSERT_EQ(DwrTheDevice().Reset(), 1);
  ASSERT_NE(t.GetSurface(), nullptr);
  EXPECT_EQ(t.GetWidth(), 128u);
  EXPECT_EQ(t.GetHeight(), 64u);
  EXPECT_EQ(device_.Backend().Pixels(t.GetD3DTexture()->Id())[0], 0u);
}

}  // namespace

}  // namespace dwr_render_target_render_target_test
