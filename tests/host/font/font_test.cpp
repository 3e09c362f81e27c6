/*
 * Checks how coverage becomes 65 gray levels and how a created font reports metrics, glyph bitmaps
 * and text extents. The fixture asks for a family that should not exist, so its tests run on the
 * face found instead and skip when there is none. Glyph reads take two steps: a call with a null
 * buffer gives the size, a second call fills a buffer of that size.
 */
#include "host/font/font.h"

#include <gtest/gtest.h>

#include <vector>

namespace host_font_font_test {

namespace {

using host::font::Font;
using host::font::GlyphMetrics;

TEST(FontGray, CoverageBecomesSixtyFiveLevels) {
  struct Case {
    uint8_t coverage, level;
  } cases[] = {{0, 0}, {1, 0}, {2, 1}, {127, 32}, {128, 32}, {254, 64}, {255, 64}};
  // The expected levels match c * 64 / 255 rounded to nearest: 1 gives 0.25 and so 0, 2 gives
  // 0.502 and so 1.
  for (const Case& c : cases) EXPECT_EQ(host::font::GrayLevel(c.coverage), c.level) << int(c.coverage);
}

class Fonts : public ::testing::Test {
 protected:
  void SetUp() override {
    font_ = Font::Create(20, "a family nobody has");
    if (!font_) GTEST_SKIP() << "fontconfig offers no face";
  }
  std::unique_ptr<Font> font_;
};

TEST_F(Fonts, AMissingFamilyFallsBackToTheFreeFaceAtTheCellHeight) {
  if (font_->Family() != host::font::kFallbackFamily) GTEST_SKIP() << "the free face is not installed";
  const host::font::FontMetrics m = font_->Metrics();
  EXPECT_EQ(m.height, m.ascent + m.descent);
  EXPECT_NEAR(m.height, 20, 1);
  EXPECT_GT(m.descent, 0);
  EXPECT_EQ(Font::Create(0, ""), nullptr);
  EXPECT_NE(Font::Create(12, ""), nullptr);
}

TEST_F(Fonts, GlyphsComeAsPaddedGreyRowsPlacedByTheirOrigin) {
  GlyphMetrics h;
  const uint32_t size = font_->GlyphGray(U'H', &h, 0, nullptr);
  ASSERT_NE(size, host::font::kGlyphError);
  ASSERT_GT(h.blackBoxX, 2u);
  // Rows are padded to a multiple of four bytes: a width of 13 gives a pitch of 16.
  const uint32_t pitch = (h.blackBoxX + 3) & ~3u;
  EXPECT_EQ(size, pitch * h.blackBoxY);
  EXPECT_EQ(static_cast<int32_t>(h.blackBoxY), h.originY);  // a capital sits on the baseline
  EXPECT_GT(h.cellIncX, static_cast<int32_t>(h.blackBoxX) / 2);
  // 0xEE lies above 64, so a byte the call leaves unwritten fails the range check below.
  std::vector<uint8_t> bits(size, 0xEE);
  ASSERT_EQ(font_->GlyphGray(U'H', &h, size, bits.data()), size);
  uint8_t most = 0;
  for (uint32_t y = 0; y < h.blackBoxY; ++y)
    for (uint32_t x = 0; x < pitch; ++x) {
      const uint8_t v = bits[y * pitch + x];
      ASSERT_LE(v, 64) << x << "," << y;
      if (x >= h.blackBoxX) {
        ASSERT_EQ(v, 0) << "padding";
      }
      most = std::max(most, v);
    }
  EXPECT_EQ(most, 64);  // the stems are solid
  EXPECT_EQ(font_->GlyphGray(U'H', &h, size - 1, bits.data()), host::font::kGlyphError);

  GlyphMetrics space;
  EXPECT_EQ(font_->GlyphGray(U' ', &space, 0, nullptr), 0u);
  EXPECT_GT(space.cellIncX, 0);
  int32_t w = 0, ht = 0;
  const char32_t text[] = {U'H', U' ', U'H'};
  font_->Extent(text, 3, w, ht);
  EXPECT_EQ(w, 2 * h.cellIncX + space.cellIncX);
  EXPECT_EQ(ht, font_->Metrics().height);
}

}  // namespace

}  // namespace host_font_font_test
