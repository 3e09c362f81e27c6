/*
 * Covers how textures take their size and texels from images and files, how cache objects share a
 * texture per path, and how textures lost with the device are released and rebuilt. The fixture
 * joins a recording device with a temporary tree that serves as base directory, so files made by
 * Write are loaded by relative names. Results are read back through Texel, while Faults() and
 * overridden caps bring about failures and device limits.
 */
#include "dwr/render/dwr_texture.h"

#include <gtest/gtest.h>

#include "dwr/dwr_temp_tree.h"
#include "dwr/files/dwr_path.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/image_files.h"
#include "dwr/render/render_fixture.h"

namespace dwr_render_texture_test {

namespace {

using namespace host::d3d;

// The texel at (x, y) as the device holds it.
uint32_t Texel(const DwrTexture& t, uint32_t x, uint32_t y) {
  D3DLOCKED_RECT locked{};
  // A failed lock gives a value that none of the tests expects, so it shows as a mismatch.
  if (FAILED(t.GetD3DTexture()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return 0xDEADBEEF;
  // Pitch is the length of a row in bytes and may exceed the visible width, so the row step is
  // Pitch / 4 texels.
  const uint32_t v = static_cast<const uint32_t*>(locked.pBits)[y * (uint32_t(locked.Pitch) / 4) + x];
  t.GetD3DTexture()->UnlockRect(0);
  return v;
}

class Textures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device_.Created());
    DwrSetBaseDirectory(tree_.Root());
  }
  // The base directory outlives the fixture and would otherwise still name this test's tree.
  void TearDown() override { DwrSetBaseDirectoryToCurrentDir(); }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    tree_.File(name, std::string(bytes.begin(), bytes.end()));
  }
  RecordedDwrDevice device_;
  DwrTempTree tree_;
};

TEST_F(Textures, SidesRoundUpAndTheImageLandsTopLeft) {
  DwrImage img;
  ASSERT_EQ(img.Create(100, 60, 32), 1);
  // The image's last pixel is set and its right neighbour, (100, 59), lies in the padding of the
  // 128 x 64 texture, so an image placed or stretched differently would show.
  img.SetPixel(99, 59, 0x12345678u);
  DwrTexture t;
  ASSERT_EQ(t.CopyFromImage(img), 1);
  EXPECT_EQ(t.GetWidth(), 128u);
  EXPECT_EQ(t.GetHeight(), 64u);
  EXPECT_EQ(Texel(t, 99, 59), 0x12345678u);
  EXPECT_EQ(Texel(t, 100, 59), 0u);

  D3DCAPS9 caps{};
  DwrSharedDevice->GetDeviceCaps(&caps);
  D3DCAPS9 square = caps;
  square.TextureCaps |= D3DPTEXTURECAPS_SQUAREONLY;
  // The square rule makes 256 x 64 into 256 x 256, and the maximum then cuts both sides to 128.
  square.MaxTextureWidth = square.MaxTextureHeight = 128;
  DwrSharedDevice->OverrideCaps(square);
  DwrImage wide;
  wide.Create(256, 64, 32);
  ASSERT_EQ(t.CopyFromImage(wide), 1);  // square, then clamped to the maximum
  EXPECT_EQ(t.GetWidth(), 128u);
  EXPECT_EQ(t.GetHeight(), 128u);
  DwrSharedDevice->OverrideCaps(caps);

  DwrDibImage eight;
  eight.Create(4, 4, 8);
  EXPECT_EQ(t.CopyFromImage(eight), 0);  // only 32-bit images are copied as they are
  EXPECT_EQ(t.CopyFromImageOpaque(eight), 1);
  EXPECT_EQ(Texel(t, 0, 0), 0xFF000000u);
  Faults().lockRect = 1;
  EXPECT_EQ(t.CopyFromImage(img), 0);  // a texture that cannot be written is not a success
  EXPECT_EQ(DwrTextureSide(1), 1u);
  EXPECT_EQ(DwrTextureSide(128), 128u);
}

TEST_F(Textures, LoadChoosesItsReaderByTheExtension) {
  Write("a.ARGB", image_files::Argb(2, 2, {1, 2, 3, 4}));
  Write("b.tga", image_files::Tga(2, 1, 24, true, {0x00FF0000u, 0x0000FF00u}));
  Write("c.bmp", image_files::Bmp(1, 1, 24, false, {0x00123456u}));
  Write("dir.argb/file", {});
  // The content is valid for the argb reader, so it is the extension that makes Load refuse the
  // file.
  Write("d.png", image_files::Argb(2, 2, {1, 2, 3, 4}));
  DwrTexture t;
  ASSERT_EQ(t.Load("a.ARGB"), 1);
  EXPECT_EQ(Texel(t, 1, 1), 4u);
  ASSERT_EQ(t.Load("b.tga"), 1);
  EXPECT_EQ(Texel(t, 1, 0), 0xFF00FF00u);
  ASSERT_EQ(t.Load("c.bmp"), 1);
  EXPECT_EQ(Texel(t, 0, 0), 0xFF123456u);
  EXPECT_EQ(t.Load("dir.argb\\file"), 0);
  EXPECT_EQ(t.Load("d.png"), 0);
  EXPECT_EQ(t.Load("missing.argb"), 0);
  EXPECT_EQ(Texel(t, 0, 0), 0xFF123456u);  // the previous texture stays
}

TEST_F(Textures, CacheObjectsShareOneTexturePerPath) {
  Write("s.argb", image_files::Argb(1, 1, {7}));
  // Counted before the first cache object exists and compared after the last one is gone.
  const size_t live = DwrSharedDevice->LiveObjectCount();
  {
    DwrTextureCache a, b, c;
    EXPECT_EQ(a.Load("s.argb"), 1);
    EXPECT_EQ(b.Load("s.argb"), 1);
    EXPECT_EQ(a.GetD3DTexture(), b.GetD3DTexture());
    EXPECT_EQ(a.Shared()->UseCount(), 2);
    EXPECT_EQ(c.Load("S.argb"), 1);  // another path, another entry
    EXPECT_NE(c.Shared(), a.Shared());
    EXPECT_EQ(DwrTextureCacheSize(), 2u);
    a.Release();
    EXPECT_NE(b.GetD3DTexture(), nullptr);
    // Since a has released its share, b holds the last reference to s.argb. Loading another path
    // drops that entry, so the cache goes from 2 to 1 and S.argb is shared by b and c.
    b.Load("S.argb");  // a second load gives the first reference up
    EXPECT_EQ(DwrTextureCacheSize(), 1u);
    EXPECT_EQ(c.Shared()->UseCount(), 2);

    DwrTextureCache missing;
    EXPECT_EQ(missing.Load("none.argb"), 1);  // no failure reported, an empty texture shared
    EXPECT_EQ(missing.GetD3DTexture(), nullptr);
    EXPECT_EQ(missing.GetWidth(), 0u);
  }
  EXPECT_EQ(DwrTextureCacheSize(), 0u);
  EXPECT_EQ(DwrSharedDevice->LiveObjectCount(), live);  // every shared texture freed
}

// Sets the inherited flag that has a texture released when the device is lost; a plain DwrTexture
// keeps its texture through the same calls.
class LostTexture : public DwrTexture {
 public:
  LostTexture() { lostWithDevice_ = 1; }
};

TEST_F(Textures, TheRegistryReleasesAndRebuildsWhatTheDeviceLoses) {
  // Textures alive elsewhere may already have brought the registry into being. It has to vanish
  // with the two textures below only if it was absent before them.
  const bool hadRegistry = DwrTextureRegistry != nullptr;
  {
    DwrTexture plain;
    LostTexture lost;
    ASSERT_NE(DwrTextureRegistry, nullptr);
    ASSERT_EQ(plain.Create(8, 8), 1);
    ASSERT_EQ(lost.Create(20, 10), 1);
    Texture* before = plain.GetD3DTexture();
    DwrTexturesOnLostDevice();
    EXPECT_EQ(lost.GetD3DTexture(), nullptr);
    EXPECT_EQ(lost.GetWidth(), 32u);  // kept for the rebuild
    EXPECT_EQ(plain.GetD3DTexture(), before);
    DwrTexturesOnResetDevice();
    EXPECT_NE(lost.GetD3DTexture(), nullptr);
    EXPECT_EQ(lost.GetHeight(), 16u);
  }
  if (!hadRegistry) {
    EXPECT_EQ(DwrTextureRegistry, nullptr);
  }
}

}  // namespace

}  // namespace dwr_render_texture_test
