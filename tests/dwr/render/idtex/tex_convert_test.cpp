/*
 * Checks the conversion of console textures into 32-bit images: colours, palette order, pixel
 * depths, transposed and swizzled layouts, and the failures. Words and NumberedPalette build the
 * stored bytes, View wraps them in a TexPictureView, and TexConvertToImage fills the image that
 * the tests read back pixel by pixel. Because a numbered palette puts the entry number in the red
 * byte, a wrong pixel shows which entry was taken. The error text and the allocator belong to the
 * converter, not to an image, so a test that replaces the allocator has to put it back.
 */
#include "dwr/render/idtex/tex_convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "dwr/render/dwr_image.h"

namespace dwr_render_idtex_tex_convert_test {

namespace {

// Stores the words in little-endian order whatever the host's byte order, so 0x80332211 becomes
// the bytes 11 22 33 80.
std::vector<uint8_t> Words(const std::vector<uint32_t>& words) {
  std::vector<uint8_t> out(words.size() * 4);
  for (size_t i = 0; i < words.size(); ++i) DwrStoreLE32(out.data() + 4 * i, words[i]);
  return out;
}

// A palette of n console colours whose red byte is the stored entry number, opaque.
std::vector<uint8_t> NumberedPalette(uint32_t n) {
  std::vector<uint32_t> words(n);
  // Alpha 0x80 is full opacity on the console and converts to 0xFF. The number has the low byte to
  // itself only up to entry 255.
  for (uint32_t k = 0; k < n; ++k) words[k] = 0x80000000u | k;
  return Words(words);
}

// The view holds pointers into the vectors, so both must outlive it; callers pass named vectors
// for that reason. Without a palette the view's palette fields keep their defaults.
TexPictureView View(uint32_t w, uint32_t h, uint16_t depth, const std::vector<uint8_t>& pixels,
                    const std::vector<uint8_t>* palette = nullptr, uint8_t flags = 0) {
  TexPictureView v;
  v.width = w;
  v.height = h;
  v.depth = depth;
  v.flags = flags;
  v.pixels = pixels.data();
  v.pixelBytes = pixels.size();
  if (palette) {
    v.palette = palette->data();
    v.paletteBytes = palette->size();
  }
  return v;
}

// Red sits in the low byte of a console colour and moves to bits 16 to 23. Alpha is doubled and
// capped at 255: 0x20 gives 0x40, 0x7F gives 0xFE, and both 0x80 and 0xFF give 0xFF.
TEST(TexConvert, ConsoleColoursSwapRedAndBlueAndScaleAlpha) {
  struct Case {
    uint32_t console, pc;
  } cases[] = {
      {0x80332211u, 0xFF112233u}, {0xFF332211u, 0xFF112233u}, {0x00332211u, 0x00112233u},
      {0x20000000u, 0x40000000u}, {0x40000000u, 0x80000000u}, {0x7F0000FFu, 0xFEFF0000u},
  };
  for (const Case& c : cases) EXPECT_EQ(TexConsoleColour(c.console), c.pc) << std::hex << c.console;
}

TEST(TexConvert, PaletteIndexExchangesBitsThreeAndFour) {
  // 40 is 32 + 8 and becomes 32 + 16 = 48. Values with both bits set or both clear, such as 24 and
  // 7, stay as they are.
  const uint32_t cases[][2] = {{0, 0}, {7, 7}, {8, 16}, {15, 23}, {16, 8}, {23, 15}, {24, 24}, {40, 48}, {255, 255}};
  for (const auto& c : cases) EXPECT_EQ(TexPaletteIndex(c[0]), c[1]) << c[0];
}

TEST(TexConvert, EightBitPicturesShowTheExchangedPaletteEntries) {
  const std::vector<uint8_t> pixels = {0, 8, 16, 40};
  const std::vector<uint8_t> palette = NumberedPalette(256);
  DwrImage image;
  ASSERT_EQ(TexConvertToImage(View(4, 1, TEX_DEPTH_8, pixels, &palette), &image), 1);
  ASSERT_EQ(image.GetWidth(), 4);
  // The stored entry number (the console's red byte) lands in the red byte.
  const uint32_t expected[] = {0xFF000000u, 0xFF100000u, 0xFF080000u, 0xFF300000u};
  for (int x = 0; x < 4; ++x) EXPECT_EQ(image.GetPixel(x, 0), expected[x]) << x;
}

TEST(TexConvert, FourBitPicturesReadTheLowNibbleFirst) {
  // Two rows of four: indices 1, 2, 9, 0 / 15, 0, 0, 3.
  const std::vector<uint8_t> pixels = {0x21, 0x09, 0x0F, 0x30};
  // Sixteen entries would be too few: indices 8 to 15 are exchanged to 16 to 23.
  const std::vector<uint8_t> palette = NumberedPalette(32);
  DwrImage image;
  ASSERT_EQ(TexConvertToImage(View(4, 2, TEX_DEPTH_4, pixels, &palette), &image), 1);
  // Index 9 reads entry 17 and index 15 reads entry 23; the others lie below 8 and are not moved.
  const uint32_t row0[] = {1, 2, 17, 0}, row1[] = {23, 0, 0, 3};
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(image.GetPixel(x, 0), 0xFF000000u | row0[x] << 16) << x;
    EXPECT_EQ(image.GetPixel(x, 1), 0xFF000000u | row1[x] << 16) << x;
  }
}

TEST(TexConvert, SixteenAndThirtyTwoBitPixels) {
  std::vector<uint8_t> p16(4);
  // 0x7FFF has its top bit clear, so alpha is 0, and each five-bit channel of 31 becomes 31 x 8 =
  // 0xF8. 0x801F has the top bit set, which makes it opaque, with only the low channel, red,
  // filled.
  DwrStoreLE16(p16.data(), 0x7FFF);
  DwrStoreLE16(p16.data() + 2, 0x801F);
  DwrImage image;
  ASSERT_EQ(TexConvertToImage(View(2, 1, TEX_DEPTH_16, p16), &image), 1);
  EXPECT_EQ(image.GetPixel(0, 0), 0x00F8F8F8u);
  EXPECT_EQ(image.GetPixel(1, 0), 0xFFF80000u);

  // Depth 0 stands for 32-bit pixels, which get the same channel swap and alpha doubling as
  // palette entries.
  const std::vector<uint8_t> p32 = Words({0x80112233u, 0x10445566u});
  ASSERT_EQ(TexConvertToImage(View(2, 1, 0, p32), &image), 1);
  EXPECT_EQ(image.GetPixel(0, 0), 0xFF332211u);
  EXPECT_EQ(image.GetPixel(1, 0), 0x20665544u);
}

TEST(TexConvert, TransposedPicturesAreTurnedBack) {
  std::vector<uint32_t> texels(64 * 32);
  // Each texel carries its own column in the red byte and its row in the green byte, so no two are
  // alike and a misplaced one is noticed.
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 64; ++x) texels[y * 64 + x] = 0x80000000u | y << 8 | x;
  const std::vector<uint8_t> pixels = Words(texels);
  DwrImage image;
  ASSERT_EQ(TexConvertToImage(View(64, 32, 0, pixels, nullptr, TEX_FLAG_TRANSPOSED), &image), 1);
  ASSERT_EQ(image.GetWidth(), 32);
  ASSERT_EQ(image.GetHeight(), 64);
  // The texel stored at (x, y) must come out at (y, x), so 64 x 32 stored gives an image 32 wide
  // and 64 high.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(image.GetPixel(y, x), TexConsoleColour(texels[y * 64 + x])) << x << "," << y;
}

// One nibble of the stored page, and the linear pixel it becomes.
struct Probe {
  uint32_t row, column, high;  // in the stored rows of 2 x width bytes
  uint32_t x, y;
};

TEST(TexConvert, SwizzledFourBitPagesAreUnswizzled) {
  // Column 256 lands at x = 128 and row 32 at y = 128: those probes start the neighbouring 128 x
  // 128 pages, while the others stay within the first.
  const Probe probes[] = {
      {0, 0, 0, 0, 0},   {0, 4, 0, 1, 0},  {0, 1, 0, 8, 0},  {8, 0, 0, 32, 0},   {1, 0, 0, 0, 1},
      {0, 16, 1, 0, 2},  {2, 16, 0, 0, 4}, {0, 32, 0, 0, 16}, {0, 256, 0, 128, 0}, {32, 0, 0, 0, 128},
  };
  const std::vector<uint8_t> palette = NumberedPalette(32);
  for (const Probe& p : probes) {
    std::vector<uint8_t> pixels(256 * 256 / 2, 0);
    // Only this nibble is 1. Probe {2, 16, 0} sets the low nibble of byte 2 x 512 + 16 = 1040,
    // which must appear at (0, 4).
    pixels[p.row * 512 + p.column] = p.high ? 0x10 : 0x01;
    DwrImage image;
    ASSERT_EQ(TexConvertToImage(View(256, 256, TEX_DEPTH_4, pixels, &palette, TEX_FLAG_SWIZZLED), &image), 1);
    int lit = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        if (image.GetPixel(x, y) == 0xFF010000u) {
          ++lit;
          EXPECT_EQ(x, int(p.x)) << p.row << "," << p.column;
          EXPECT_EQ(y, int(p.y)) << p.row << "," << p.column;
        }
    // Exactly one lit pixel shows that the nibble was neither lost nor copied twice.
    EXPECT_EQ(lit, 1) << p.row << "," << p.column;
  }
}

TEST(TexConvert, SmallOrPartialSwizzledPicturesConvertAsStored) {
  const std::vector<uint8_t> palette = NumberedPalette(32);
  // 64 is smaller than a page of 128 and 192 is not a multiple of it. Unswizzling would have moved
  // this nibble to x = 8, as the probe at column 1 shows.
  for (uint32_t side : {64u, 192u}) {
    std::vector<uint8_t> pixels(side * side / 2, 0);
    pixels[1] = 0x01;  // pixel (2, 0) when linear
    DwrImage image;
    ASSERT_EQ(TexConvertToImage(View(side, side, TEX_DEPTH_4, pixels, &palette, TEX_FLAG_SWIZZLED), &image), 1);
    EXPECT_EQ(image.GetPixel(2, 0), 0xFF010000u) << side;
  }
}

TEST(TexConvert, PicturesWhoseDataDoNotFitFail) {
  const std::vector<uint8_t> pixels(16 * 16, 0);
  const std::vector<uint8_t> palette = NumberedPalette(256);
  const std::vector<uint8_t> shortPalette = NumberedPalette(255);
  DwrImage image;
  // The image starts with pixels, so the null check after the failure proves that the old picture
  // is dropped.
  image.Create(4, 4, 32);
  // 16 x 17 at 8 bits needs 16 bytes more than the pack holds.
  EXPECT_EQ(TexConvertToImage(View(16, 17, TEX_DEPTH_8, pixels, &palette), &image), 0);
  EXPECT_EQ(image.GetPixels(), nullptr);
  EXPECT_NE(std::strstr(TexConvertLastError(), "pixel bytes"), nullptr) << TexConvertLastError();
  // 255 entries give 1020 bytes where an 8-bit picture needs 1024.
  EXPECT_EQ(TexConvertToImage(View(16, 16, TEX_DEPTH_8, pixels, &shortPalette), &image), 0);
  EXPECT_NE(std::strstr(TexConvertLastError(), "palette bytes"), nullptr) << TexConvertLastError();
  EXPECT_EQ(TexConvertToImage(View(16, 16, TEX_DEPTH_8, pixels), &image), 0);
  EXPECT_EQ(TexConvertToImage(View(0, 16, 0, pixels), &image), 0);
  // The same image must still convert after the failures before it.
  EXPECT_EQ(TexConvertToImage(View(16, 16, TEX_DEPTH_8, pixels, &palette), &image), 1);
}

int g_allocationsLeft = 0;
// Grants the set number of requests and then returns null. Refused calls lower the count too, so
// it is set again before each conversion.
void* CountedAlloc(size_t bytes) { return g_allocationsLeft-- > 0 ? std::malloc(bytes) : nullptr; }

TEST(TexConvert, AFailedUnswizzleBufferFailsThePicture) {
  const std::vector<uint8_t> pixels(128 * 128 / 2, 0x11);
  const std::vector<uint8_t> palette = NumberedPalette(32);
  TexConvertSetAllocator(CountedAlloc);
  for (int granted : {0, 1, 2}) {  // the picture's buffer, then the two page buffers
    g_allocationsLeft = granted;
    DwrImage image;
    testing::internal::CaptureStdout();
    EXPECT_EQ(TexConvertToImage(View(128, 128, TEX_DEPTH_4, pixels, &palette, TEX_FLAG_SWIZZLED), &image), 0) << granted;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(image.GetPixels(), nullptr);
    // The message concerns the page buffers, so with no allocation granted the output is left
    // unchecked.
    if (granted > 0) {
      EXPECT_EQ(out, "作業用バッファの確保に失敗しました\n");
    }
  }
  g_allocationsLeft = 3;
  DwrImage image;
  EXPECT_EQ(TexConvertToImage(View(128, 128, TEX_DEPTH_4, pixels, &palette, TEX_FLAG_SWIZZLED), &image), 1);
  // The three grants are used up, so leaving CountedAlloc in place would make later conversions
  // fail.
  TexConvertSetAllocator(nullptr);
}

TEST(TexConvert, OverlayCopiesOnlyPixelsWithAlpha) {
  DwrImage source, target;
  source.Create(2, 1, 32);
  source.SetPixel(0, 0, 0x00FFFFFFu);
  // Alpha 1 is enough for a pixel to be copied whole, without blending: the target receives
  // 0x01000000 itself.
  source.SetPixel(1, 0, 0x01000000u);
  target.Create(4, 2, 32);
  for (int x = 0; x < 4; ++x) target.SetPixel(x, 1, 0xFF123456u);
  ImageOverlayOpaque(source, target, 2, 1);
  EXPECT_EQ(target.GetPixel(2, 1), 0xFF123456u);
  EXPECT_EQ(target.GetPixel(3, 1), 0x01000000u);
  target.SetPixel(3, 0, 0xFF123456u);
  ImageOverlayOpaque(source, target, 3, 0);  // the transparent pixel skipped, the other past the edge
  EXPECT_EQ(target.GetPixel(3, 0), 0xFF123456u);
}

}  // namespace

}  // namespace dwr_render_idtex_tex_convert_test
