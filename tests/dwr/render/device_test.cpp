#include "dwr/render/dwr_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/files/dwr_path.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/render_fixture.h"

namespace dwr_render_device_test {

namespace {

using namespace host::d3d;

class DeviceClass : public ::testing::Test {
 protected:
  // The fault counters are shared by the tests, so what one of them leaves unused must be cleared
  // here or it would fail a call in a later test.
  void TearDown() override {
    device_.Release();
    Faults() = TestFaults{};
  }
  // Declared before device_, so it is destroyed after it and is still there while the device is
  // released.
  testing_d3d::RecordingFactory factory_;
  DwrDevice device_;
};

TEST_F(DeviceClass, ParametersKeepWhatIsZeroAndEveryCreateStartsAfresh) {
  DwrDeviceParams p;
  // A parameter block with the wrong size field is refused before any device is made.
  p.size = 36;
  EXPECT_EQ(device_.SetParams(p), 0);
  EXPECT_FALSE(device_.IsCreated());
  p = DwrDeviceParams{};
  p.width = 0;
  p.height = 0;
  p.stencil = 0;
  ASSERT_EQ(device_.SetParams(p), 1);
  EXPECT_EQ(device_.GetWidth(), 640u);
  EXPECT_EQ(device_.GetHeight(), 480u);
  EXPECT_EQ(DwrScreenWidth, 640u);
  EXPECT_EQ(DwrSharedDevice, device_.GetD3DDevice());
  // The first frame shown is black: clear, present, clear; depth only without a stencil.
  const std::vector<std::string> log = testing_d3d::Take(DwrSharedDevice);
  // The flags are Direct3D's: 1 for the target, 2 for depth, 4 for stencil. So 3 is a clear
  // without a stencil, and 7 below is one with it.
  EXPECT_EQ(LogLines(log, "clear 3 ff000000 1 0 at 0 0 640 480"), 2);
  EXPECT_EQ(LogLines(log, "present"), 1);

  // The height is still 0 in this block, so only the width changes and 480 is kept.
  p.width = 320;
  p.stencil = 1;
  ASSERT_EQ(device_.SetParams(p), 1);
  // Log() only looks, so the two clears made during creation are still there for the Take() below.
  // With the one from Clear() they make 3.
  EXPECT_EQ(LogLines(testing_d3d::Recorder(DwrSharedDevice).Log(), "backbuffer 320x480 depth 75"), 1);  // a new device
  EXPECT_EQ(device_.GetWidth(), 320u);
  EXPECT_EQ(device_.GetHeight(), 480u);
  device_.Clear();
  EXPECT_EQ(LogLines(testing_d3d::Take(DwrSharedDevice), "clear 7 ff000000 1 0 at 0 0 320 480"), 3);

  Faults().createDevice = 1;
  EXPECT_EQ(device_.SetParams(p), 0);  // reported, with the device gone
  EXPECT_FALSE(device_.IsCreated());
  EXPECT_EQ(DwrSharedDevice, nullptr);  // nulled with the old device, not kept
  EXPECT_EQ(DwrScreenWidth, 320u);      // the size stays the last one published
  EXPECT_EQ(device_.Reset(), 0);
  EXPECT_EQ(device_.Present(), D3DERR_INVALIDCALL);
}

// Asks for a reset again from inside the reset, as a nested window message would.
class ResettingTexture : public DwrTexture {
 public:
  // Keeps what the inner call returned, so the test can see how a nested reset is answered.
  int OnLostDevice() override {
    nested = DwrTheDevice().Reset();
    return DwrTexture::OnLostDevice();
  }
  int OnResetDevice() override {
    ++resets;
    return DwrTexture::OnResetDevice();
  }
  int nested = -1;
  int resets = 0;
};

TEST(DwrDeviceReset, IsNotReenteredAndReportsASecondFailure) {
  RecordedDwrDevice device;
  ASSERT_TRUE(device.Created());
  ResettingTexture t;
  device.Take();
  EXPECT_EQ(DwrTheDevice().Reset(), 1);
  // The inner call reports success without doing anything: the log has one "backbuffer" line, not
  // two.
  EXPECT_EQ(t.nested, 1);
  EXPECT_EQ(LogLines(device.Take(), "backbuffer"), 1);

  Faults().reset = 1;  // one failure: the second try succeeds
  EXPECT_EQ(DwrTheDevice().Reset(), 1);
  // Reset() tries twice, so two failures use up both tries and it returns 0. The counter is then
  // spent, and the toggles below succeed.
  Faults().reset = 2;
  EXPECT_EQ(DwrTheDevice().Reset(), 0);
  // One rebuild for each of the three outer calls, the failed one included; the nested calls add
  // none.
  EXPECT_EQ(t.resets, 3);  // textures are asked to rebuild whatever the outcome

  const int windowed = DwrTheDevice().IsWindowed();
  device.Take();
  DwrTheDevice().ToggleWindowed();
  EXPECT_EQ(DwrTheDevice().IsFullScreen(), windowed);
  DwrTheDevice().ToggleWindowed();
  EXPECT_EQ(DwrTheDevice().IsWindowed(), windowed);
  EXPECT_EQ(LogLines(device.Take(), "backbuffer"), 2);
}

TEST(DwrDeviceScreenShot, WritesTheFrontBufferAsBmpAndArgb) {
  DwrTempTree tree;
  DwrSetBaseDirectory(tree.Root());
  RecordedDwrDevice device(32, 24);
  ASSERT_TRUE(device.Created());
  DwrSharedDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0);
  DwrTheDevice().Present();
  EXPECT_EQ(DwrTheDevice().SaveScreenShot("shot.bmp"), 1);
  DwrImage bmp;
  ASSERT_EQ(bmp.LoadBmp("shot.bmp"), 1);
  EXPECT_EQ(bmp.GetWidth(), 32);
  // The last pixel of the 32 by 24 image, which shows that the whole area was written and not just
  // its start.
  EXPECT_EQ(bmp.GetPixel(31, 23), 0xFF336699u);
  DwrArgbImage argb;
  ASSERT_EQ(argb.LoadFile("ScreenShot.argb"), 1);
  EXPECT_EQ(argb.GetPixel(0, 0), 0xFF336699u);

  // With no name given, the file is named by date and time. The check can only compare the prefix
  // and the length, and the underscore in the prefix leaves out ScreenShot.argb.
  EXPECT_EQ(DwrTheDevice().SaveScreenShot(""), 1);
  int stamped = 0;
  for (const auto& e : std::filesystem::directory_iterator(tree.Root())) {
    const std::string name = e.path().filename().string();
    stamped += name.size() == std::string("ScreenShot_20240101_000000.bmp").size() && name.rfind("ScreenShot_", 0) == 0;
  }
  EXPECT_EQ(stamped, 1);
  // A front buffer copy that cannot be locked must give 0 and leave no file behind.
  Faults().lockRect = 1;
  EXPECT_EQ(DwrTheDevice().SaveScreenShot("fail.bmp"), 0);
  EXPECT_FALSE(std::filesystem::exists(tree.Host("fail.bmp")));
  // The base directory is global to the process and would otherwise go on pointing into the
  // temporary tree.
  DwrSetBaseDirectoryToCurrentDir();
}

}  // namespace

}  // namespace dwr_render_device_test
