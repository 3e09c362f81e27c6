// Text rendering for the text sprite: a face found through fontconfig by its family name and drawn
// with FreeType, measured and rendered glyph by glyph the way the sprite expects of a system font:
// a cell height in pixels, an ascent, advances, and 8-bit grey glyph bitmaps with levels 0 to 64 in
// rows padded to 4 bytes, placed by their origin (x to the right of the pen, y up from the
// baseline).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace host::font {

struct FontMetrics {
  int32_t height = 0;  // ascent + descent
  int32_t ascent = 0;
  int32_t descent = 0;
};

struct GlyphMetrics {
  uint32_t blackBoxX = 0, blackBoxY = 0;  // the bitmap's size
  int32_t originX = 0, originY = 0;       // its top-left corner from the pen on the baseline
  int32_t cellIncX = 0, cellIncY = 0;     // the pen's advance
};

constexpr uint32_t kGlyphError = 0xFFFFFFFFu;

// A coverage value 0..255 as a grey level 0..64: round(v x 64 / 255).
constexpr uint8_t GrayLevel(uint8_t coverage) { return static_cast<uint8_t>((coverage * 64u + 127u) / 255u); }

class Font {
 public:
  // The face of the family (else the free face the program installs, else any face fontconfig
  // offers; an empty family starts at the free face), sized so that its cell (ascent plus
  // descent) is `height` pixels. Null when no face can be had or the height is not above 0.
  static std::unique_ptr<Font> Create(int height, const std::string& family);
  virtual ~Font() = default;

  virtual FontMetrics Metrics() const = 0;
  // The summed advances of the code points and the cell height.
  virtual void Extent(const char32_t* text, size_t count, int32_t& width, int32_t& height) const = 0;
  // With no buffer (or size 0), the bytes the bitmap needs; else the bitmap into the buffer and its
  // size. 0 for a glyph with no ink; kGlyphError when the glyph cannot be had or the buffer is short.
  virtual uint32_t GlyphGray(char32_t code, GlyphMetrics* metrics, uint32_t size, void* buffer) const = 0;
  // The family and file of the face that was found.
  virtual const std::string& Family() const = 0;
  virtual const std::string& File() const = 0;
};

// The family the program asks for when the wanted one is missing.
constexpr const char* kFallbackFamily = "DejaVu Sans";

}  // namespace host::font
