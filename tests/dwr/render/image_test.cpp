/*
 * Checks the image classes against files built in memory by image_files and against files written
 * to a temporary folder. The same few pixels go through each format and depth, come back through
 * PixelsOf as 0xAARRGGBB words, top row first, and are compared with the original, or with its
 * opaque form where the format stores no alpha. Damaged copies of valid files must be refused with
 * an exact message. The remaining tests cover strides, pixel addressing, blending and palette
 * indices.
 */
#include "dwr/render/dwr_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/files/dwr_path.h"
#include "dwr/render/image_files.h"

namespace dwr_render_image_test {

namespace {

using namespace image_files;

// Six different colours for a 3 x 2 picture, with alphas from 0 to 255, so swapped rows, swapped
// channels or lost alpha all show.
const std::vector<uint32_t> kSix = {0x80112233u, 0xFF445566u, 0x00778899u, 0x10AABBCCu, 0xFFDDEEFFu, 0x01020304u};

std::vector<uint32_t> PixelsOf(const DwrImageBase& img) {
  std::vector<uint32_t> p;
  for (int y = 0; y < img.GetHeight(); ++y)
    for (int x = 0; x < img.GetWidth(); ++x) p.push_back(img.GetPixel(x, y));
  return p;
}

// The expected result for formats without alpha: keeps the bits in mask and sets alpha to 255, so
// 0x80112233 becomes 0xFF112233.
std::vector<uint32_t> Opaque(std::vector<uint32_t> p, uint32_t mask = 0x00FFFFFFu) {
  for (uint32_t& v : p) v = (v & mask) | 0xFF000000u;
  return p;
}

TEST(DwrImage, StridesPadRowsToFourBytes) {
  const struct {
    int bits, stride;
  } cases[] = {{24, 12}, {32, 12}, {8, 4}, {1, 4}, {4, 4}, {16, 8}};
  for (const auto& c : cases) {
    DwrDibImage dib;
    ASSERT_EQ(dib.Create(3, 2, c.bits), 1);
    EXPECT_EQ(dib.GetStride(), c.stride) << c.bits;
    // The negative height marks rows stored top first.
    EXPECT_EQ(dib.HeaderHeight(), -2);
  }
  DwrImage img;
  EXPECT_EQ(img.Create(0, 4, 32), 0);
  EXPECT_EQ(img.Create(3, 2, 32), 1);
  EXPECT_EQ(img.Create(5, 1, 32), 1);  // a second create gives the first pixels back (checked under ASan)
  // x = 5 is the first column past the row. Reads outside the image give 0, and writes there
  // return 0.
  EXPECT_EQ(img.GetPixel(5, 0), 0u);
  EXPECT_EQ(img.SetPixel(-1, 0, 1), 0);
}

// The generic pixel access addresses a pixel by the image's depth (the last pixel of a row stays
// inside it, as ASan checks) and the depths it cannot address are refused.
TEST(DwrImage, PixelsAreAddressedByTheDepthAndSubBytePixelsRefused) {
  const struct {
    int bits;
    uint32_t read;
  } depths[] = {{8, 0xDDu}, {16, 0xCCDDu}, {24, 0xBBCCDDu}, {32, 0xAABBCCDDu}};
  for (const auto& d : depths) {
    DwrImage img;
    ASSERT_EQ(img.Create(4, 2, d.bits), 1) << d.bits;
    ASSERT_EQ(img.SetPixel(3, 1, 0xAABBCCDDu), 1);
    EXPECT_EQ(img.GetPixel(3, 1), d.read) << d.bits;
    const int bytes = d.bits / 8;
    // The second row starts one stride in, and pixel 3 lies 3 x bytes further: at 24 bits that is
    // 12 + 9 = 21.
    const uint8_t* last = img.GetPixels() + img.GetStride() + 3 * bytes;
    EXPECT_EQ(last[0], 0xDD) << d.bits;
    // The highest byte kept comes last. At 24 bits the shift is 16, which gives 0xBB.
    EXPECT_EQ(last[bytes - 1], static_cast<uint8_t>(0xAABBCCDDu >> (8 * (bytes - 1)))) << d.bits;
    EXPECT_EQ(img.GetPixel(2, 1), 0u) << d.bits;  // its neighbour untouched
  }
  // DwrImage refuses 1 and 4 bits although DwrDibImage accepts them, and a refused Create leaves
  // no pixels.
  for (int bits : {-8, 0, 1, 4, 12, 48, 64}) {
    DwrImage img;
    EXPECT_EQ(img.Create(4, 1, bits), 0) << bits;
    EXPECT_EQ(img.GetPixels(), nullptr) << bits;
  }
}

TEST(DwrImage, EveryFormatDecodesToTheSamePicture) {
  const std::vector<uint32_t> palette = {0x00000000u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu};
  const std::vector<uint32_t> indices = {0, 1, 2, 3, 2, 1};
  // The colours that indices picks from palette, with alpha set: index 1 is red, 2 green and 3
  // blue.
  const std::vector<uint32_t> paletted = {0xFF000000u, 0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
  const struct {
    const char* name;
    // The reader casts its argument to the class of its format without a check, so the object made
    // in the loop has to be of that class.
    std::function<int(DwrImageBase&)> read;
    std::vector<uint32_t> expected;
  } cases[] = {
      {"argb", [](DwrImageBase& i) { auto b = Argb(3, 2, kSix); return static_cast<DwrArgbImage&>(i).ReadArgb(b.data(), b.size()); }, kSix},
      {"tga32 top first", [](DwrImageBase& i) { auto b = Tga(3, 2, 32, true, kSix); return static_cast<DwrTgaImage&>(i).ReadTga(b.data(), b.size()); }, kSix},
      {"tga32 bottom first", [](DwrImageBase& i) { auto b = Tga(3, 2, 32, false, kSix, 2, 0, 5); return static_cast<DwrTgaImage&>(i).ReadTga(b.data(), b.size()); }, kSix},
      {"tga24", [](DwrImageBase& i) { auto b = Tga(3, 2, 24, false, kSix); return static_cast<DwrTgaImage&>(i).ReadTga(b.data(), b.size()); }, Opaque(kSix)},
      {"bmp24 bottom up", [](DwrImageBase& i) { auto b = Bmp(3, 2, 24, false, kSix); return static_cast<DwrDibImage&>(i).ReadBmp(b.data(), b.size()); }, Opaque(kSix, 0xFFFFFF) },
      {"bmp24 top down", [](DwrImageBase& i) { auto b = Bmp(3, 2, 24, true, kSix); return static_cast<DwrDibImage&>(i).ReadBmp(b.data(), b.size()); }, Opaque(kSix, 0xFFFFFF)},
      {"bmp32 masks", [](DwrImageBase& i) { auto b = Bmp(3, 2, 32, false, kSix, {}, 3); return static_cast<DwrDibImage&>(i).ReadBmp(b.data(), b.size()); }, Opaque(kSix)},
      {"bmp8", [&](DwrImageBase& i) { auto b = Bmp(3, 2, 8, false, indices, palette); return static_cast<DwrDibImage&>(i).ReadBmp(b.data(), b.size()); }, Opaque(paletted)},
      {"bmp4", [&](DwrImageBase& i) { auto b = Bmp(3, 2, 4, true, indices, palette); return static_cast<DwrDibImage&>(i).ReadBmp(b.data(), b.size()); }, Opaque(paletted)},
      {"bmp1", [&](DwrImageBase& i) { auto b = Bmp(3, 2, 1, false, {0, 1, 1, 1, 0, 0}, {0x00000000u, 0x00FFFFFFu}); return static_cast<DwrDibImage&>(i).ReadBmp(b.data(), b.size()); },
       {0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFF000000u, 0xFF000000u}},
  };
  for (const auto& c : cases) {
    const std::string name = c.name;
    std::unique_ptr<DwrImageBase> img;
    // The start of the name chooses the class. A new case must begin with argb or tga to get
    // those; any other name gets a DwrDibImage.
    if (name.rfind("argb", 0) == 0) img = std::make_unique<DwrArgbImage>();
    else if (name.rfind("tga", 0) == 0) img = std::make_unique<DwrTgaImage>();
    else img = std::make_unique<DwrDibImage>();
    ASSERT_EQ(c.read(*img), 1) << c.name << ": " << img->GetError();
    ASSERT_EQ(img->GetWidth(), 3) << c.name;
    // A bitmap's pixels come out as GetPixel gives them; a 32-bit copy makes them comparable.
    DwrImage copy;
    // Bitmaps go through a 32-bit copy first, while the other two classes are compared directly.
    if (dynamic_cast<DwrDibImage*>(img.get())) {
      ASSERT_EQ(copy.CopyFrom(*img), 1);
      EXPECT_EQ(PixelsOf(copy), c.expected) << c.name;
    } else {
      EXPECT_EQ(PixelsOf(*img), c.expected) << c.name;
    }
  }
}

TEST(DwrImage, BrokenFilesAreRefusedWithTheirFault) {
  // The three readers return an empty string when a file is accepted, so a missing refusal shows
  // up as a mismatch with the expected message. The name passed in becomes the prefix of that
  // message.
  auto argb = [](std::vector<uint8_t> b) {
    DwrArgbImage i;
    return i.ReadArgb(b.data(), b.size(), "x.argb") ? std::string() : i.GetError();
  };
  auto tga = [](std::vector<uint8_t> b) {
    DwrTgaImage i;
    return i.ReadTga(b.data(), b.size(), "x.tga") ? std::string() : i.GetError();
  };
  auto bmp = [](std::vector<uint8_t> b) {
    DwrDibImage i;
    return i.ReadBmp(b.data(), b.size(), "x.bmp") ? std::string() : i.GetError();
  };
  // These helpers take and return the file by value, so a, t and m stay intact for the next case.
  auto cut = [](std::vector<uint8_t> b, size_t n) { return b.resize(b.size() - n), b; };
  auto patch32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) { return DwrStoreLE32(b.data() + at, v), b; };
  auto patch8 = [](std::vector<uint8_t> b, size_t at, uint8_t v) { return b[at] = v, b; };
  // The files are 40, 42 and 78 bytes long: headers of 16, 18 and 54 bytes and 24 bytes of pixels
  // each.
  const std::vector<uint8_t> a = Argb(3, 2, kSix), t = Tga(3, 2, 32, true, kSix), m = Bmp(3, 2, 24, false, kSix);
  // Each case breaks one thing. Patched offsets are the width and height at 8 and 12 in an .argb,
  // the depth at 16 in a TGA, and in a BMP the pixel offset at 10, the width at 18, the height at
  // 22 and the colour count at 46. The huge sizes test the arithmetic: 0x10000000 squared times 4
  // is 2 to the power 58, which would wrap to 0 in 32 bits and seem to fit. A height of 0x80000000
  // has no positive counterpart in 32 bits.
  const struct {
    std::string got, expected;
  } cases[] = {
      {argb({1, 2, 3}), "x.argb: shorter than the 16-byte header of an .argb image"},
      {argb(cut(a, 1)), "x.argb: 3 x 2 pixels need 24 bytes, the file holds 23"},
      {argb(Argb(3, 2, kSix, 0x10101010u)), "x.argb: channel depths 0x10101010 are not four of 8 bits"},
      {argb(patch32(a, 0, 0x12345678u)), "x.argb: not an .argb image"},
      {argb(patch32(patch32(a, 8, 0x40000000u), 12, 0x40000000u)), "x.argb: bad size 1073741824 x 1073741824"},
      {argb(patch32(patch32(a, 8, 0x10000000u), 12, 0x10000000u)),
       "x.argb: 268435456 x 268435456 pixels need 288230376151711744 bytes, the file holds 24"},
      {tga(cut(t, 1)), "x.tga: 3 x 2 pixels run past the end of the file"},
      {tga(patch8(t, 0, 250)), "x.tga: 3 x 2 pixels run past the end of the file"},  // lying id length
      {tga(Tga(3, 2, 32, true, kSix, 2, 1)), "x.tga: colour-mapped TGA images are not read"},
      {tga(Tga(3, 2, 32, true, kSix, 10)), "x.tga: TGA image type 10 is not uncompressed true colour"},
      {tga(patch8(t, 16, 16)), "x.tga: TGA depth 16 is not 24 or 32"},
      {tga({0}), "x.tga: shorter than the 18-byte header of a TGA image"},
      {bmp(cut(m, 1)), "x.bmp: 3 x 2 pixels run past the end of the file"},
      {bmp(patch32(m, 10, 100000)), "x.bmp: pixel offset 100000 lies outside the file of 78 bytes"},
      {bmp(patch32(m, 18, 0xFFFFFFFFu)), "x.bmp: bad bitmap size -1 x 2"},
      {bmp(patch32(m, 22, 0x80000000u)), "x.bmp: bad bitmap size 3 x -2147483648"},
      {bmp(patch32(patch32(m, 18, 0x7FFFFFFF), 22, 0x7FFFFFFF)), "x.bmp: bitmap depth 24 or size cannot be read"},
      {bmp(Bmp(3, 2, 32, false, kSix)), "x.bmp: 32-bit bitmaps must hold colour masks (compression 3)"},
      {bmp(patch32(Bmp(3, 2, 8, false, {0, 1, 2, 3, 2, 1}, {1, 2, 3, 4}), 46, 256)),
       "x.bmp: the colour table runs past the end of the file"},
      {bmp({'B', 'X', 0, 0, 0, 0, 0, 0, 0, 0, 14, 0, 0, 0}), "x.bmp: not a BMP file"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(DwrImage, FilesRoundTripThroughTheFileStream) {
  DwrTempTree tree;
  DwrSetBaseDirectory(tree.Root());
  DwrArgbImage a;
  // Both temporary files live until the read returns, and they have equal contents, so the pointer
  // of one goes with the size of the other.
  ASSERT_EQ(a.ReadArgb(Argb(3, 2, kSix).data(), Argb(3, 2, kSix).size()), 1);
  // The path would lead back to the root, yet the save fails because the folder Tex is missing.
  ASSERT_EQ(a.SaveFile("Tex\\..\\pic.argb"), 0) << "no such folder";
  ASSERT_EQ(a.SaveFile("pic.argb"), 1);
  DwrArgbImage back;
  // The other spelling must find the same file, since names are matched without regard to case.
  ASSERT_EQ(back.LoadFile("PIC.ARGB"), 1);
  EXPECT_EQ(PixelsOf(back), kSix);
  // SaveFile16 writes channel depths that LoadFile does not accept, so the save succeeds and the
  // load names the fault.
  ASSERT_EQ(a.SaveFile16("pic16.argb"), 1);
  EXPECT_EQ(back.LoadFile("pic16.argb"), 0);
  EXPECT_EQ(back.GetError(), "pic16.argb: channel depths 0x10101010 are not four of 8 bits");
  EXPECT_EQ(back.LoadFile("missing.argb"), 0);
  EXPECT_EQ(back.GetError(), "missing.argb: cannot be read");

  // A 24-bit bitmap written here reads back to the same pixels; LoadBmp makes them opaque.
  DwrDibImage dib;
  ASSERT_EQ(dib.Create(3, 2, 24), 1);
  // Index i runs along the rows: i = 4 is column 1 of row 1. The alpha in kSix has no place in 24
  // bits, hence Opaque in the check below.
  for (int i = 0; i < 6; ++i) dib.SetPixel(i % 3, i / 3, kSix[size_t(i)]);
  ASSERT_EQ(dib.SaveFile("pic.bmp"), 1);
  DwrImage img;
  ASSERT_EQ(img.LoadBmp("pic.bmp"), 1);
  EXPECT_EQ(PixelsOf(img), Opaque(kSix));
  // The base directory is not tied to the test, so it must stop pointing into the temporary tree
  // before that goes out of scope.
  DwrSetBaseDirectoryToCurrentDir();
}

TEST(DwrImage, BlendingIndicesAndBitmapPixels) {
  DwrArgbImage src;
  src.Create32(3, 1);
  src.SetPixel(0, 0, 0x00FFFFFFu);  // transparent: nothing written
  src.SetPixel(1, 0, 0xFF123456u);  // opaque: copied
  src.SetPixel(2, 0, 0x80000000u);  // half black
  DwrImage dst;
  dst.Create(3, 1, 32);
  for (int x = 0; x < 3; ++x) dst.SetPixel(x, 0, 0xFFFFFFFFu);
  src.BlendTo(dst, 0, 0, 0, 0, 3, 1);
  EXPECT_EQ(dst.GetPixel(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(dst.GetPixel(1, 0), 0xFF123456u);
  // The colour channels are 255 x 127 / 255 = 127, or 0x7F, because the black source adds nothing.
  EXPECT_EQ(dst.GetPixel(2, 0), 0xBF7F7F7Fu);  // alpha (255 x 127 + 128 x 128) / 255 = 191

  DwrDibImage one;
  // Nine pixels of one bit need a second byte. Pixel 0 is the top bit of the first, hence 0x80,
  // and pixel 8 opens the second.
  one.Create(9, 1, 1);
  EXPECT_EQ(one.SetIndex(0, 0, 1), 1);
  EXPECT_EQ(one.GetPixelsConst()[0], 0x80);
  EXPECT_EQ(one.GetIndex(0, 0), 1u);
  EXPECT_EQ(one.GetIndex(8, 0), 0u);
  DwrDibImage four;
  four.Create(3, 1, 4);
  four.SetIndex(1, 0, 0xA);
  // Pixel 1 is the low nibble of the first byte; the high nibble belongs to pixel 0 and stays 0.
  EXPECT_EQ(four.GetPixelsConst()[0], 0x0A);
  EXPECT_EQ(four.GetIndex(1, 0), 0xAu);
  DwrDibImage sixteen;
  sixteen.Create(2, 2, 16);
  // A 16-bit DwrDibImage reads pixels as 0 and refuses to set them, unlike a DwrImage of the same
  // depth.
  EXPECT_EQ(sixteen.GetPixel(0, 0), 0u);
  EXPECT_EQ(sixteen.SetPixel(0, 0, 5), 0);
  EXPECT_EQ(sixteen.InfoSize(), 52u);
  ASSERT_NE(sixteen.MakeSection(), nullptr);
  // Clearing must still succeed once the section has been made.
  EXPECT_EQ(sixteen.Clear(), 1);
}

}  // namespace

}  // namespace dwr_render_image_test
