#include "dwr/render/text/dwr_text_sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "dwr/render/dwr_image.h"
#include "dwr/render/render_fixture.h"
#include "host/font/font.h"

namespace dwr_render_text_text_sprite_test {

namespace {

using host::font::Font;
using host::font::GlyphMetrics;

// A face of square glyphs: each character is a 4 x 3 block of one grey level whose origin and
// advance the test chooses, so every placement and level can be checked.
class BlockFont : public Font {
 public:
  struct Glyph {
    uint8_t level;
    int32_t originX, originY, advance;
  };
  std::map<char32_t, Glyph> glyphs;
  int32_t ascent = 6, descent = 2;
  int32_t extentWidth = -1;  // the measured width, when set

  host::font::FontMetrics Metrics() const override { return {ascent + descent, ascent, descent}; }
  void Extent(const char32_t* text, size_t count, int32_t& width, int32_t& height) const override {
    width = 0;
    for (size_t i = 0; i < count; ++i) width += glyphs.count(text[i]) ? glyphs.at(text[i]).advance : 0;
    if (extentWidth >= 0) width = extentWidth;
    height = ascent + descent;
  }
  uint32_t GlyphGray(char32_t code, GlyphMetrics* m, uint32_t size, void* buffer) const override {
    auto it = glyphs.find(code);
    if (it == glyphs.end()) return host::font::kGlyphError;
    const Glyph& g = it->second;
    GlyphMetrics gm;
    gm.blackBoxX = g.level ? 4 : 0;
    gm.blackBoxY = g.level ? 3 : 0;
    gm.originX = g.originX, gm.originY = g.originY, gm.cellIncX = g.advance;
    if (m) *m = gm;
    if (!g.level) return 0;
    if (!buffer) return 12;
    if (size < 12) return host::font::kGlyphError;
    std::fill_n(static_cast<uint8_t*>(buffer), 12, g.level);
    return 12;
  }
  const std::string& Family() const override { return name_; }
  const std::string& File() const override { return name_; }

 private:
  std::string name_ = "blocks";
};

TEST(TextImage, LevelsBecomeAlphaAndGlyphsSitOnTheAscent) {
  BlockFont font;
  font.glyphs[U'a'] = {32, 1, 6, 5};   // top at the ascent line less 6: row 0
  font.glyphs[U' '] = {0, 0, 0, 3};    // no ink, only an advance
  font.glyphs[U'b'] = {64, 0, 2, 4};   // two rows above the baseline
  DwrImage image;
  ASSERT_EQ(DwrRenderTextImage(font, "a b", image), 1);
  EXPECT_EQ(image.GetWidth(), 5 + 3 + 4 + 1);
  EXPECT_EQ(image.GetHeight(), 8 + 1);
  EXPECT_EQ(image.GetPixel(1, 0), 0x7FFFFFFFu);   // coverage 32: alpha 127
  EXPECT_EQ(image.GetPixel(4, 2), 0x7FFFFFFFu);
  EXPECT_EQ(image.GetPixel(5, 0), 0u);
  EXPECT_EQ(image.GetPixel(8, 4), 0xFFFFFFFFu);   // coverage 64: alpha 255, at pen 8, row 6 - 2
  EXPECT_EQ(image.GetPixel(11, 6), 0xFFFFFFFFu);
  EXPECT_EQ(image.GetPixel(8, 7), 0u);
  EXPECT_EQ(image.GetPixel(0, 0), 0u);            // transparent black around the ink

  // An empty text: one pixel wide, the extent's height plus one, nothing drawn.
  ASSERT_EQ(DwrRenderTextImage(font, "", image), 1);
  EXPECT_EQ(image.GetWidth(), 1);
  EXPECT_EQ(image.GetHeight(), 9);
  EXPECT_EQ(image.GetPixel(0, 0), 0u);

  // A glyph past the measured extent is cut at the border; one that cannot be read fails.
  font.extentWidth = 2;
  font.glyphs[U'c'] = {64, 0, 7, 4};  // a row above the image and a column past it
  ASSERT_EQ(DwrRenderTextImage(font, "c", image), 1);
  EXPECT_EQ(image.GetWidth(), 3);
  EXPECT_EQ(image.GetPixel(2, 0), 0xFFFFFFFFu);
  EXPECT_EQ(image.GetPixel(2, 1), 0xFFFFFFFFu);
  EXPECT_EQ(image.GetPixel(2, 2), 0u);
  EXPECT_EQ(DwrRenderTextImage(font, "x", image), 0);
}

TEST(TextImage, MalformedUtf8IsReadWithinTheText) {
  BlockFont font;
  font.glyphs[0xFFFD] = {64, 0, 6, 4};
  font.glyphs[0x00E9] = {32, 0, 6, 4};
  DwrImage image;
  // A lead byte whose character runs past the end, and a stray continuation byte: each one
  // replacement glyph, nothing read beyond the string.
  ASSERT_EQ(DwrRenderTextImage(font, std::string("\xC3\xA9\x80\xE3\x81", 5), image), 1);
  EXPECT_EQ(image.GetWidth(), 3 * 4 + 1);
  EXPECT_EQ(image.GetPixel(0, 0) >> 24, 127u);
  EXPECT_EQ(image.GetPixel(4, 0) >> 24, 255u);
  EXPECT_EQ(image.GetPixel(8, 0) >> 24, 255u);
  // A zero byte ends the text.
  ASSERT_EQ(DwrRenderTextImage(font, std::string("\xC3\xA9\0\xC3\xA9", 5), image), 1);
  EXPECT_EQ(image.GetWidth(), 5);
}

TEST(TextImage, AKnownStringsInkBoxMatchesTheFacesMetrics) {
  std::unique_ptr<Font> font = Font::Create(24, kDwrDefaultFontFace);
  if (!font) GTEST_SKIP() << "fontconfig offers no face";
  GlyphMetrics h, g;
  ASSERT_NE(font->GlyphGray(U'H', &h, 0, nullptr), host::font::kGlyphError);
  ASSERT_NE(font->GlyphGray(U'g', &g, 0, nullptr), host::font::kGlyphError);
  DwrImage image;
  ASSERT_EQ(DwrRenderTextImage(*font, "Hg", image), 1);
  int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x)
      if (image.GetPixel(x, y) >> 24) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  const int ascent = font->Metrics().ascent;
  EXPECT_EQ(left, h.originX);
  EXPECT_EQ(top, ascent - h.originY);  // the capital's top
  EXPECT_EQ(right, h.cellIncX + g.originX + static_cast<int>(g.blackBoxX) - 1);
  EXPECT_EQ(bottom, std::min(ascent - g.originY + static_cast<int>(g.blackBoxY) - 1, image.GetHeight() - 1));
}

TEST(DwrTextSprite, ChangesRebuildOnceAndSizeTheSpriteToTheText) {
  RecordedDwrDevice device;
  DwrTextSprite s;
  EXPECT_EQ(s.GetFontSize(), 24);
  EXPECT_EQ(s.GetFontFace(), kDwrDefaultFontFace);
  if (!Font::Create(24, "")) GTEST_SKIP() << "fontconfig offers no face";
  ASSERT_EQ(s.SetText("Hello"), 1);
  ASSERT_EQ(s.SetText("Hello"), 1);
  EXPECT_EQ(s.RebuildCount(), 1u);
  ASSERT_EQ(s.GetTexture(), &s.GetTextTexture());
  const float w = s.GetW(), h = s.GetH();
  EXPECT_GT(w, 20.0f);
  EXPECT_GE(h, 24.0f);
  const float tw = static_cast<float>(s.GetTextTexture().GetWidth());
  EXPECT_EQ(s.Vertex(DWR_SPRITE_TOP_RIGHT).u, w / tw);
  EXPECT_EQ(s.SetFontSize(12), 1);
  EXPECT_EQ(s.RebuildCount(), 2u);
  EXPECT_LT(s.GetH(), h);
  s.Reset();
  EXPECT_EQ(s.GetText(), "");
  EXPECT_EQ(s.GetTextTexture().GetD3DTexture(), nullptr);
  EXPECT_EQ(s.GetFontSize(), 24);
}

}  // namespace

}  // namespace dwr_render_text_text_sprite_test
