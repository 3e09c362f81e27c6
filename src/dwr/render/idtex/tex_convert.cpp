/*
 * Converts a console picture in stages: TexConvertToImage checks the sizes and byte counts, undoes
 * the 4-bit page order into a work buffer when the flags ask for it, creates the image, decodes
 * the palette and then writes pixel by pixel. Its failures go through Fail, which records the
 * message and empties the image. The message and the work allocator are file-wide state shared by
 * all conversions. The two paste functions at the end work on finished images and use none of that
 * state.
 */
#include "dwr/render/idtex/tex_convert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "dwr/render/dwr_image.h"
#include "dwr/files/dwr_stream.h"

namespace {

char g_error[160] = "";
TexWorkAlloc g_alloc = nullptr;

// Formats may use up to two %llu; printf ignores arguments the format does not consume. The return
// value is 0 so that a caller can fail and return in one statement.
int Fail(DwrImageBase* image, const char* format, uint64_t a = 0, uint64_t b = 0) {
  std::snprintf(g_error, sizeof g_error, format, static_cast<unsigned long long>(a), static_cast<unsigned long long>(b));
  if (image) image->FreePixels();
  return 0;
}

// Work buffers are released with std::free whichever allocator made them, so a replacement set
// through TexConvertSetAllocator must return memory that free accepts.
struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using WorkBuffer = std::unique_ptr<uint8_t, FreeDeleter>;

WorkBuffer TakeWork(size_t bytes) { return WorkBuffer(static_cast<uint8_t*>(g_alloc ? g_alloc(bytes) : std::malloc(bytes))); }

uint32_t Load32(const uint8_t* p) { return DwrLoadLE32(p); }

}  // namespace

uint32_t TexDepthBits(uint16_t depth) {
  switch (depth) {
    case TEX_DEPTH_4: return 4;
    case TEX_DEPTH_8: return 8;
    case TEX_DEPTH_16: return 16;
    default: return 32;
  }
}

// For example 0x80112233 becomes 0xFF332211, and an alpha of 0x40 becomes 0x80. Doubling cannot
// overflow the byte, as the largest doubled value is 0x7F, giving 0xFE.
uint32_t TexConsoleColour(uint32_t c) {
  const uint32_t a = c >> 24;
  const uint32_t alpha = a >= 0x80 ? 0xFFu : 2 * a;
  return alpha << 24 | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

// Within each run of 32, entries 8 to 15 trade places with 16 to 23: 8 gives 16, 16 gives 8, 40
// gives 48, and 24 stays. Applying it twice returns the original index.
uint32_t TexPaletteIndex(uint32_t k) {
  const uint32_t low = k & 31;
  if (low >= 8 && low < 16) return k + 8;
  if (low >= 16 && low < 24) return k - 8;
  return k;
}

// A successful conversion does not clear the text, so it is meaningful only right after a failure.
const char* TexConvertLastError() { return g_error; }

void TexConvertSetAllocator(TexWorkAlloc alloc) { g_alloc = alloc; }

void TexUnswizzle4Page(const uint8_t* page, uint8_t* out) {
  // The output is cleared first because each byte is built by OR-ing in two pixels.
  std::memset(out, 0, TEX_PAGE_BYTES);
  for (uint32_t y = 0; y < TEX_PAGE_SIDE; ++y) {
    const uint32_t nibble = (y >> 1) & 1;
    const uint32_t flip = 4 * (((y >> 2) ^ (y >> 1)) & 1);
    for (uint32_t x = 0; x < TEX_PAGE_SIDE; ++x) {
      // x / 32 selects a band of 8 rows and y / 16 a block of 32 columns. Row reaches at most 24 +
      // 6 + 1 = 31 and column 4 x 63 + 3 = 255, so reads stay inside the page. For x = 0, y = 2:
      // flip is 4, row 0, column 16, and the high nibble is taken.
      const uint32_t row = 8 * (x >> 5) + 2 * ((y >> 2) & 3) + (y & 1);
      const uint32_t m = (x & 7) ^ flip;
      const uint32_t column = 4 * (8 * (y >> 4) + m) + ((x >> 3) & 3);
      const uint32_t v = (page[row * TEX_PAGE_ROW_BYTES + column] >> (4 * nibble)) & 0xF;
      out[y * 64 + x / 2] |= static_cast<uint8_t>(v << (4 * (x & 1)));
    }
  }
}

int TexUnswizzle4(uint32_t w, uint32_t h, const uint8_t* source, uint8_t* destination) {
  WorkBuffer gathered = TakeWork(TEX_PAGE_BYTES);
  WorkBuffer linear = gathered ? TakeWork(TEX_PAGE_BYTES) : WorkBuffer();
  if (!gathered || !linear) {
    std::fputs("作業用バッファの確保に失敗しました\n", stdout);
    return 0;
  }
  // A page is 256 bytes wide in the source but 64 in the destination: for w = 256 the rows are 512
  // and 128 bytes. Both layouts total w x h / 2 bytes. The buffers must not overlap, because
  // writing one page covers bytes that the next page across still has to read.
  const size_t sourceRow = size_t{2} * w, destinationRow = w / 2;
  for (uint32_t py = 0; py < h / TEX_PAGE_SIDE; ++py)
    for (uint32_t px = 0; px < w / TEX_PAGE_SIDE; ++px) {
      for (uint32_t r = 0; r < TEX_PAGE_ROWS; ++r)
        std::memcpy(gathered.get() + r * TEX_PAGE_ROW_BYTES,
                    source + (size_t{TEX_PAGE_ROWS} * py + r) * sourceRow + size_t{TEX_PAGE_ROW_BYTES} * px,
                    TEX_PAGE_ROW_BYTES);
      TexUnswizzle4Page(gathered.get(), linear.get());
      for (uint32_t r = 0; r < TEX_PAGE_SIDE; ++r)
        std::memcpy(destination + (size_t{TEX_PAGE_SIDE} * py + r) * destinationRow + size_t{64} * px,
                    linear.get() + r * 64, 64);
    }
  return 1;
}

int TexConvertToImage(const TexPictureView& pic, DwrImageBase* image) {
  if (!image) return Fail(nullptr, "no image");
  const uint32_t bpp = TexDepthBits(pic.depth), w = pic.width, h = pic.height;
  if (w == 0 || h == 0) return Fail(image, "empty picture (%llu x %llu)", w, h);
  // Rounded up to whole bytes: 3 x 3 pixels at 4 bits are 36 bits, so 5 bytes.
  const uint64_t needed = (uint64_t{w} * h * bpp + 7) / 8;
  if (!pic.pixels || needed > pic.pixelBytes)
    return Fail(image, "%llu pixel bytes needed, %llu in the pack", needed, pic.pixels ? pic.pixelBytes : 0);
  // Indexed pictures need their palette's rows: 16 or 256 entries of 4 bytes.
  const uint32_t entries = bpp == 4 ? 16 : bpp == 8 ? 256 : 0;
  if (entries && (!pic.palette || pic.paletteBytes < size_t{entries} * 4))
    return Fail(image, "%llu palette bytes needed, %llu in the pack", uint64_t{entries} * 4,
                pic.palette ? pic.paletteBytes : 0);

  const uint8_t* pixels = pic.pixels;
  WorkBuffer work;
  const bool pages = w % TEX_PAGE_SIDE == 0 && h % TEX_PAGE_SIDE == 0;
  // A swizzled flag on any other depth, or on a size that is not whole pages, is ignored and the
  // pixels are read in linear order.
  if ((pic.flags & TEX_FLAG_SWIZZLED) && bpp == 4 && w >= TEX_PAGE_SIDE && h >= TEX_PAGE_SIDE && pages) {
    work = TakeWork(needed);
    if (!work) return Fail(image, "no work buffer of %llu bytes", needed);
    if (!TexUnswizzle4(w, h, pic.pixels, work.get())) return Fail(image, "no unswizzle work buffers");
    pixels = work.get();
  }

  const bool transposed = pic.flags & TEX_FLAG_TRANSPOSED;
  if (!(transposed ? image->Create(static_cast<int>(h), static_cast<int>(w), 32)
                   : image->Create(static_cast<int>(w), static_cast<int>(h), 32)))
    return Fail(image, "no image of %llu x %llu", w, h);

  uint32_t palette[256] = {};
  for (uint32_t k = 0; k < entries; ++k) {
    // The exchange reaches entries 16 to 23 of a 16-entry palette; what lies past the pack reads 0.
    const size_t at = size_t{TexPaletteIndex(k)} * 4;
    // With a 64-byte palette, index 8 looks for entry 16 at byte 64, which does not fit, and
    // becomes 0.
    palette[k] = at + 4 <= pic.paletteBytes ? TexConsoleColour(Load32(pic.palette + at)) : 0;
  }
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      // Rows follow each other without padding. At 4 bits and w = 3, row 1 starts at i = 3, the
      // high nibble of byte 1.
      const size_t i = size_t{y} * w + x;
      uint32_t value;
      switch (bpp) {
        case 4: value = palette[(pixels[i / 2] >> (4 * (i & 1))) & 0xF]; break;
        case 8: value = palette[pixels[i]]; break;
        case 16: {
          // Five-bit channels are shifted up without filling the low bits, so full red 0x801F
          // becomes 0xFFF80000.
          const uint32_t v = DwrLoadLE16(pixels + 2 * i);
          // The top bit is the console's opacity bit.
          value = (v & 0x8000u ? 0xFF000000u : 0u) | (v & 0x1Fu) << 19 | (v >> 5 & 0x1Fu) << 11 | (v >> 10 & 0x1Fu) << 3;
          break;
        }
        default: value = TexConsoleColour(Load32(pixels + 4 * i)); break;
      }
      if (transposed)
        image->SetPixel(static_cast<int>(y), static_cast<int>(x), value);
      else
        image->SetPixel(static_cast<int>(x), static_cast<int>(y), value);
    }
  return 1;
}

void ImagePasteMasked(const DwrImageBase& source, DwrImageBase& target, int x, int y) {
  // Here the target's alpha is the mask. The source pixel replaces it whole, alpha included, so
  // pasting a pixel of alpha 0 closes that spot to later pastes.
  for (int row = 0; row < source.GetHeight(); ++row)
    for (int column = 0; column < source.GetWidth(); ++column)
      if (target.GetPixel(x + column, y + row) > 0x00FFFFFFu) target.SetPixel(x + column, y + row, source.GetPixel(column, row));
}

void ImageOverlayOpaque(const DwrImageBase& source, DwrImageBase& target, int x, int y) {
  for (int row = 0; row < source.GetHeight(); ++row)
    for (int column = 0; column < source.GetWidth(); ++column) {
      const uint32_t value = source.GetPixel(column, row);
      // Any value above 0x00FFFFFF has a non-zero alpha byte, so even alpha 1 replaces the target
      // pixel completely.
      if (value > 0x00FFFFFFu) target.SetPixel(x + column, y + row, value);
    }
}
