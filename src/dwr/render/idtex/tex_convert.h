// Console pictures into 32-bit images: the console's pixel depths (4- and 8-bit indexed, 16-bit,
// 32-bit), its colour order (red in the low byte, alpha 0x80 opaque), its palette row order and the
// 4-bit page order of its video memory are undone; transposed pictures are turned back.
//
// A picture comes with the bytes its pixels and palette may use (to the end of their pack); a
// picture whose data do not fit, or whose work buffers cannot be had, fails and leaves the image
// empty, with TexConvertLastError naming the fault.
#pragma once

#include <cstddef>
#include <cstdint>

class DwrImageBase;

// Depth codes of a console picture header; any other code is 32 bits.
enum : uint16_t { TEX_DEPTH_4 = 8, TEX_DEPTH_8 = 9, TEX_DEPTH_16 = 10 };
// Picture flags.
enum : uint8_t { TEX_FLAG_TRANSPOSED = 0x1, TEX_FLAG_SWIZZLED = 0x2 };
// The console's 4-bit page: 128 x 128 pixels, kept as 32 rows of 256 bytes.
enum : uint32_t { TEX_PAGE_SIDE = 128, TEX_PAGE_ROWS = 32, TEX_PAGE_ROW_BYTES = 256, TEX_PAGE_BYTES = 8192 };

struct TexPictureView {
  uint32_t width = 0, height = 0;
  uint16_t depth = 0;
  uint8_t flags = 0;
  const uint8_t* pixels = nullptr;
  size_t pixelBytes = 0;  // readable bytes from pixels on
  const uint8_t* palette = nullptr;
  size_t paletteBytes = 0;
};

// Bits per pixel of a depth code: 4, 8, 16 or 32.
uint32_t TexDepthBits(uint16_t depth);
// A console colour word as 0xAARRGGBB: red and blue exchanged, alpha 0x80 and above opaque, below
// doubled.
uint32_t TexConsoleColour(uint32_t colour);
// The stored palette entry that index k shows (bits 3 and 4 exchanged).
uint32_t TexPaletteIndex(uint32_t k);

// 1 with the picture in the image (h x w when transposed), else 0 and the image emptied.
int TexConvertToImage(const TexPictureView& picture, DwrImageBase* image);
const char* TexConvertLastError();

// One page: page (32 rows of 256 bytes) into out (128 rows of 64 bytes, even x in the low nibble).
void TexUnswizzle4Page(const uint8_t* page, uint8_t* out);
// A whole 4-bit picture of whole pages (width and height multiples of 128): source rows of 2 x width
// bytes into destination rows of width / 2 bytes. 0 without writing when the work buffers cannot be
// had.
int TexUnswizzle4(uint32_t width, uint32_t height, const uint8_t* source, uint8_t* destination);

// The allocator of the conversion's work buffers (null: the default); tests make it fail.
using TexWorkAlloc = void* (*)(size_t bytes);
void TexConvertSetAllocator(TexWorkAlloc alloc);

// Every source pixel whose alpha byte is not 0 to target (x + column, y + row); no blending.
void ImageOverlayOpaque(const DwrImageBase& source, DwrImageBase& target, int x, int y);
// Every source pixel to target (x + column, y + row) where the target's pixel has a non-zero alpha
// byte; no blending.
void ImagePasteMasked(const DwrImageBase& source, DwrImageBase& target, int x, int y);
