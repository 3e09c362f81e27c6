// A screen sprite that shows one line of text: the text is rendered glyph by glyph into a 32-bit
// image of white pixels whose alpha is the glyph coverage, copied into a texture the sprite owns,
// and the sprite is sized to it. The texture is rebuilt only when the text, the face or the size
// really changes. Strings are UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "dwr/render/dwr_texture.h"
#include "dwr/render/sprite/dwr_sprite.h"

namespace host::font {
class Font;
struct GlyphMetrics;
}  // namespace host::font

class DwrImage;

// The face a new text sprite asks for; where it is missing the free face is found instead.
extern const char* const kDwrDefaultFontFace;

class DwrTextSprite : public DwrSprite {
 public:
  DwrTextSprite();
  ~DwrTextSprite() override;

  // The texture released, then the sprite's defaults with size 24, the default face and no text;
  // nothing is rebuilt.
  void Reset() override;
  // Each stores a changed value and rebuilds (its result); an unchanged one gives 1.
  int SetText(const std::string& text);
  int SetTextString(const std::string& text) { return SetText(text); }
  int SetFontFace(const std::string& face);
  int SetFontSize(int32_t size);
  // The text into the texture, the sprite sized to it; 1, or 0 with the previous texture and size
  // kept (no face, or a glyph that cannot be read).
  int Rebuild();

  const std::string& GetText() const { return text_; }
  const std::string& GetFontFace() const { return face_; }
  int32_t GetFontSize() const { return fontSize_; }
  DwrTexture& GetTextTexture() { return texture_; }
  // Rebuilds since construction, for tests.
  uint32_t RebuildCount() const { return rebuilds_; }

 private:
  void Defaults();

  int32_t fontSize_ = 24;
  std::string face_;
  std::string text_;
  DwrTexture texture_;
  uint32_t rebuilds_ = 0;
};

// Renders the text with the font into a new 32-bit image (extent + 1 on each side) as Rebuild does;
// 0 when a glyph cannot be read.
int DwrRenderTextImage(const host::font::Font& font, const std::string& text, DwrImage& image);

// The glyph of one UTF-8 character (its first code point) as a grey bitmap of levels 0 to 64; the
// font's result.
uint32_t DwrGetGlyphOutline(const host::font::Font& font, const std::string& character,
                            host::font::GlyphMetrics* metrics, uint32_t size, void* buffer);

// The program's one text sprite.
DwrTextSprite& DwrTheTextSprite();
