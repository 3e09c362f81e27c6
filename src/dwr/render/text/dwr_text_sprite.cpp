/*
 * Turns one line of UTF-8 text into a texture and fits a screen sprite to it. The setters store a
 * changed value and call Rebuild, which creates the font, has DwrRenderTextImage draw the glyphs
 * into an image, copies that into the owned texture and only then resizes the sprite. Characters
 * and Decode split the text, and a malformed sequence becomes 0xFFFD rather than stopping the
 * line.
 */
#include "dwr/render/text/dwr_text_sprite.h"

#include <cstdio>
#include <vector>

#include "dwr/render/dwr_image.h"
#include "host/font/font.h"

// "MS Gothic" in its own script, as UTF-8.
const char* const kDwrDefaultFontFace = "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF";

namespace {

// The byte length of the UTF-8 character led by this byte (a stray byte counts as a lead of its
// range).
size_t CharLength(uint8_t lead) { return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// The code point of the character at s (n bytes of it available); 0xFFFD when malformed.
char32_t Decode(const uint8_t* s, size_t n) {
  const size_t len = CharLength(s[0]);
  if (len == 1) return s[0];
  if (n < len || s[0] < 0xC0) return 0xFFFD;
  // The shift leaves the payload bits of the lead byte, and each following byte adds six. E3 82
  // B4: 0xE3 & 0x0F = 3, then 0xC2, then 0x30B4.
  char32_t c = s[0] & (0x7F >> len);
  for (size_t i = 1; i < len; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0xFFFD;
    c = c << 6 | (s[i] & 0x3F);
  }
  return c;
}

// The characters of the text up to its end or a zero byte, each with its byte range.
struct Character {
  size_t at, length;
  char32_t code;
};
std::vector<Character> Characters(const std::string& text) {
  std::vector<Character> out;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t i = 0; i < text.size() && s[i] != 0;) {
    size_t len = CharLength(s[i]);
    // A sequence cut off by the end of the text is clipped, so the index never passes the end.
    if (len > text.size() - i) len = text.size() - i;
    out.push_back({i, len, Decode(s + i, text.size() - i)});
    i += len;
  }
  return out;
}

// Shared by all text sprites, so the message appears once per process.
bool g_noFaceSaid = false;

}  // namespace

uint32_t DwrGetGlyphOutline(const host::font::Font& font, const std::string& character,
                            host::font::GlyphMetrics* metrics, uint32_t size, void* buffer) {
  if (character.empty()) return host::font::kGlyphError;
  const char32_t code = Decode(reinterpret_cast<const uint8_t*>(character.data()), character.size());
  return font.GlyphGray(code, metrics, size, buffer);
}

int DwrRenderTextImage(const host::font::Font& font, const std::string& text, DwrImage& image) {
  const std::vector<Character> chars = Characters(text);
  std::vector<char32_t> codes;
  for (const Character& c : chars) codes.push_back(c.code);
  int32_t extentW = 0, extentH = 0;
  font.Extent(codes.data(), codes.size(), extentW, extentH);
  const int32_t ascent = font.Metrics().ascent;
  if (!image.Create(extentW + 1, extentH + 1, 32)) return 0;
  int32_t pen = 0;
  std::vector<uint8_t> bitmap;
  for (const Character& c : chars) {
    const std::string one = text.substr(c.at, c.length);
    host::font::GlyphMetrics gm;
    // The first call, without a buffer, asks for the byte count; the second fills the bitmap. A
    // glyph of size 0 draws nothing and only advances the pen.
    const uint32_t size = DwrGetGlyphOutline(font, one, &gm, 0, nullptr);
    if (size == host::font::kGlyphError) return 0;
    if (size) {
      bitmap.assign(size, 0);
      if (DwrGetGlyphOutline(font, one, &gm, size, bitmap.data()) == host::font::kGlyphError) return 0;
      // Bitmap rows are padded to four bytes: a glyph 5 wide has a pitch of 8.
      const uint32_t pitch = (gm.blackBoxX + 3u) & ~3u;
      for (uint32_t row = 0; row < gm.blackBoxY && size_t(row) * pitch < bitmap.size(); ++row)
        for (uint32_t col = 0; col < gm.blackBoxX; ++col) {
          const uint32_t g = bitmap[size_t(row) * pitch + col];
          // Levels 0 to 64 become alpha 0 to 255: 32 gives 127, 64 gives 255.
          const uint32_t a = g * 255u / 64u;
          // SetPixel drops what falls outside the image.
          image.SetPixel(pen + gm.originX + static_cast<int32_t>(col), ascent - gm.originY + static_cast<int32_t>(row),
                         a ? (a > 255u ? 255u : a) << 24 | 0x00FFFFFFu : 0u);
        }
    }
    pen += gm.cellIncX;
  }
  return 1;
}

DwrTextSprite::DwrTextSprite() { Defaults(); }

DwrTextSprite::~DwrTextSprite() { texture_.Release(); }

void DwrTextSprite::Defaults() {
  fontSize_ = 24;
  face_ = kDwrDefaultFontFace;
  text_.clear();
}

void DwrTextSprite::Reset() {
  texture_.Release();
  DwrSprite::Reset();
  Defaults();
}

int DwrTextSprite::SetText(const std::string& text) {
  if (text == text_) return 1;
  text_ = text;
  return Rebuild();
}

int DwrTextSprite::SetFontFace(const std::string& face) {
  if (face == face_) return 1;
  face_ = face;
  return Rebuild();
}

int DwrTextSprite::SetFontSize(int32_t size) {
  if (size == fontSize_) return 1;
  fontSize_ = size;
  return Rebuild();
}

int DwrTextSprite::Rebuild() {
  ++rebuilds_;
  std::unique_ptr<host::font::Font> font = host::font::Font::Create(fontSize_, face_);
  if (!font) font = host::font::Font::Create(fontSize_, "");
  if (!font) {
    if (!g_noFaceSaid) std::fprintf(stderr, "No font face can be found: text is not drawn.\n");
    g_noFaceSaid = true;
    return 0;
  }
  // Image and texture copy must both succeed before the sprite is touched.
  DwrImage image;
  if (!DwrRenderTextImage(*font, text_, image)) return 0;
  if (!texture_.CopyFromImage(image)) return 0;
  const int w = image.GetWidth(), h = image.GetHeight();
  // The texture goes first because it supplies the size by which SetUVPixels divides its pixel
  // rectangle.
  SetTexture(&texture_);
  SetUVPixels(0, 0, w, h);
  SetSize(static_cast<float>(w), static_cast<float>(h));
  return 1;
}

DwrTextSprite& DwrTheTextSprite() {
  static DwrTextSprite sprite;
  return sprite;
}
