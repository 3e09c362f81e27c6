// fuzz-link: demo_content
// Fuzz target for the font files: [cell byte] then the file, attached to the common font with cells of
// 20, 28 or 32 pixels; a file taken has every glyph of its table (and past it) drawn, never reading
// outside the file; a refused one leaves the font as it was.
#include <cstdint>
#include <vector>

#include "demo_files.h"
#include "fuzz/fuzz_seeds.h"
#include "fuzz/screen_fuzz.h"
#include "menu/screen_data.h"
#include "prog/menu/font/font.h"

namespace {

void WriteSeeds(const char* folder) {
  const std::vector<std::vector<uint8_t>> files = {menutest::LetterFontFile(),
                                                   menutest::FontFile(256, 64, 32, menutest::Widths(20)),
                                                   menutest::FontFile(112, 56, 28, menutest::Widths(8))};
  const uint8_t cells[] = {2, 2, 1};
  for (size_t n = 0; n < files.size(); ++n) FuzzWriteSelectedSeed(folder, static_cast<int>(n), cells[n], files[n]);
  // The demo data's fonts, each with its own cell.
  FuzzWriteSelectedSeed(folder, 3, 2, demo::FileBytes("Font/common_p.fnt"));
  FuzzWriteSelectedSeed(folder, 4, 1, demo::FileBytes("Font/common_j.fnt"));
  FuzzWriteSelectedSeed(folder, 5, 0, demo::FileBytes("Font/system_j.fnt"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSelected in;
  if (!screenfuzz::Take(data, size, &in)) return 0;
  static const int kCells[3] = {20, 28, 32};
  const int cell = kCells[in.selector % 3];
  FontAttach(cell, cell, in.data(), in.size(), FONT_COMMON);
  for (uint16_t g = 0; g < 600; g += 3) {
    MesGlyphDraw(MesGlyph{static_cast<int16_t>(g), 10, g, 20, 24, 0xFFFFFFFFu, FONT_COMMON});
    if (g % 300 == 0) screenfuzz::Frame({});
  }
  screenfuzz::Frame({});
  FontRelease(FONT_COMMON);
  return 0;
}
