// The message fonts: 16 x 8 cells of 4-bit glyphs (palette entry 0 clear, 1 to 15 white of rising
// alpha, stored in the console's row layout: entries 8 to 15 at 16 to 23), glyph g the character
// g + 32, drawn with FreeType from the free face the text sprite uses; each glyph's width entry spans
// its advance. Glyphs 0 and 1 are the choice markers: 0 blank, 1 the cursor (a triangle pointing at
// the item; no text of the demo uses '!').
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstdio>

#include "demo_files.h"
#include "dwr/render/idtex/tex_convert.h"
#include "host/font/font.h"
#include "menu/screen_data.h"

namespace demo {
namespace {

using menutest::Bytes;

constexpr int kColumns = 16, kRows = 8, kGlyphs = kColumns * kRows, kPrinted = 96, kMargin = 2;

// The file of cell x cell cells; the 5 x 7 pixel face of the screen tests when no face can be had.
Bytes RenderedFontFile(uint8_t cell) {
  const std::unique_ptr<host::font::Font> face = host::font::Font::Create(cell - 2 * kMargin, host::font::kFallbackFamily);
  if (!face) {
    std::fprintf(stderr, "demo_data: no font face could be had; the fonts get the pixel face\n");
    return menutest::LetterFontFile(cell);
  }
  const uint16_t w = static_cast<uint16_t>(kColumns * cell), h = static_cast<uint16_t>(kRows * cell);
  std::vector<uint8_t> ink(size_t(w) * h, 0);
  std::vector<std::array<int8_t, 2>> widths(kGlyphs, {kMargin, static_cast<int8_t>(kMargin + cell / 3)});
  const int ascent = face->Metrics().ascent;
  std::vector<uint8_t> bitmap;
  for (int g = 2; g < kPrinted; ++g) {
    const char32_t code = static_cast<char32_t>(g + 32);
    host::font::GlyphMetrics m{};
    const uint32_t size = face->GlyphGray(code, &m, 0, nullptr);
    if (size == host::font::kGlyphError) continue;
    widths[size_t(g)] = {kMargin, static_cast<int8_t>(std::min<int>(kMargin + std::max(m.cellIncX, 1), cell - 1))};
    if (size == 0) continue;
    bitmap.assign(size, 0);
    if (face->GlyphGray(code, &m, size, bitmap.data()) == host::font::kGlyphError) continue;
    const uint32_t pitch = (m.blackBoxX + 3) & ~3u;
    const int cx = (g % kColumns) * cell, cy = (g / kColumns) * cell;
    for (uint32_t y = 0; y < m.blackBoxY; ++y)
      for (uint32_t x = 0; x < m.blackBoxX; ++x) {
        const int px = kMargin + m.originX + static_cast<int>(x), py = kMargin + ascent - m.originY + static_cast<int>(y);
        if (px < 0 || px >= cell || py < 0 || py >= cell) continue;
        const uint8_t level = bitmap[y * pitch + x];  // 0 to 64
        ink[size_t(cy + py) * w + size_t(cx + px)] = static_cast<uint8_t>((level * 15 + 32) / 64);
      }
  }
  // The choice cursor in cell 1: a triangle pointing right, its tip at the cell's middle height.
  const int mid = cell / 2, half = cell / 4;
  for (int y = mid - half; y <= mid + half; ++y)
    for (int x = kMargin; x <= kMargin + (half - std::abs(y - mid)) * 3 / 2; ++x) ink[size_t(y) * w + size_t(cell + x)] = 15;
  widths[1] = {kMargin, static_cast<int8_t>(kMargin + half * 3 / 2 + 2)};
  std::vector<uint8_t> pixels(ink.size() / 2);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(ink[2 * i] | ink[2 * i + 1] << 4);
  std::vector<uint32_t> palette(32, 0);
  for (uint32_t k = 1; k < 16; ++k) palette[TexPaletteIndex(k)] = (k * 0x80u / 15u) << 24 | 0x00FFFFFFu;
  const Bytes pack = texpack::Build({{w, h, 8, 0, pixels, texpack::Words(palette)}});
  Bytes file(16, 0);
  menutest::Put32(file, 0, 16);
  file.insert(file.end(), pack.begin(), pack.end());
  menutest::Align(file, 4);
  menutest::Put32(file, 4, static_cast<uint32_t>(file.size()));
  for (const auto& e : widths) file.push_back(static_cast<uint8_t>(e[0])), file.push_back(static_cast<uint8_t>(e[1]));
  return file;
}

}  // namespace

void AddFonts(Files& files) {
  files.push_back({"Font/common_p.fnt", RenderedFontFile(32)});
  files.push_back({"Font/common_j.fnt", RenderedFontFile(28)});
  files.push_back({"Font/system_j.fnt", RenderedFontFile(20)});
}

}  // namespace demo
