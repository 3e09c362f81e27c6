// Builders of small image files in the three formats, from their layouts.
#pragma once

#include <cstdint>
#include <vector>

#include "dwr/files/dwr_stream.h"

namespace image_files {

inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
  const size_t at = b.size();
  // The address is taken after the resize, which may move the buffer.
  b.resize(at + 4);
  DwrStoreLE32(b.data() + at, v);
}
inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
  const size_t at = b.size();
  b.resize(at + 2);
  DwrStoreLE16(b.data() + at, v);
}

// "BGRA", 8 bits a channel, width, height, rows of 0xAARRGGBB words.
inline std::vector<uint8_t> Argb(uint32_t w, uint32_t h, const std::vector<uint32_t>& pixels,
                                 uint32_t depth = 0x08080808u) {
  std::vector<uint8_t> b;
  // Stored little-endian, this word becomes the bytes 42 47 52 41, which spell BGRA.
  Put32(b, 0x41524742u);
  Put32(b, depth);
  Put32(b, w);
  Put32(b, h);
  for (uint32_t p : pixels) Put32(b, p);
  return b;
}

// Uncompressed true colour; pixels as 0xAARRGGBB, given top row first.
inline std::vector<uint8_t> Tga(uint16_t w, uint16_t h, int depth, bool topFirst, const std::vector<uint32_t>& pixels,
                                uint8_t type = 2, uint8_t mapType = 0, uint8_t idLength = 0) {
  // These 12 bytes with the size, depth and descriptor below make the 18-byte header.
  std::vector<uint8_t> b = {idLength, mapType, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(b, w);
  Put16(b, h);
  b.push_back(static_cast<uint8_t>(depth));
  b.push_back(topFirst ? 0x20 : 0x00);
  // The id bytes stand between header and pixels, so a reader that ignores idLength starts at the
  // wrong byte.
  b.insert(b.end(), idLength, 'i');
  for (uint32_t r = 0; r < h; ++r) {
    // With h = 2 and the bottom row first, the file's row 0 is taken from row 1 of pixels.
    const uint32_t row = topFirst ? r : h - 1 - r;
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t p = pixels[row * w + x];
      // Channels go out as blue, green, red; alpha follows only at 32 bits.
      b.push_back(static_cast<uint8_t>(p));
      b.push_back(static_cast<uint8_t>(p >> 8));
      b.push_back(static_cast<uint8_t>(p >> 16));
      if (depth == 32) b.push_back(static_cast<uint8_t>(p >> 24));
    }
  }
  return b;
}

// A BMP of 1, 4, 8, 24 or 32 bits (32 with colour masks). Paletted pixels are indices; the others
// 0x00RRGGBB (32 bits: the word). Rows padded to 4 bytes, bottom row first unless topDown.
inline std::vector<uint8_t> Bmp(int32_t w, int32_t h, int depth, bool topDown, const std::vector<uint32_t>& pixels,
                                const std::vector<uint32_t>& palette = {}, uint32_t compression = 0) {
  // Rounds the bits of a row up to whole 32-bit words: 3 pixels of 24 bits are 72 bits, so 3 words
  // or 12 bytes.
  const uint32_t stride = 4 * ((uint32_t(w) * uint32_t(depth) + 31) / 32);
  // Four bytes for each palette entry, or 12 for the three channel masks of compression 3. The
  // file size and pixel offset both count it.
  const uint32_t table = depth <= 8 ? uint32_t(palette.size()) * 4 : (compression == 3 ? 12 : 0);
  std::vector<uint8_t> b;
  Put16(b, 0x4D42);
  Put32(b, 14 + 40 + table + stride * uint32_t(h));
  Put32(b, 0);
  Put32(b, 14 + 40 + table);
  Put32(b, 40);
  Put32(b, uint32_t(w));
  // A negative height tells readers that the top row comes first.
  Put32(b, uint32_t(topDown ? -h : h));
  Put16(b, 1);
  Put16(b, uint16_t(depth));
  Put32(b, compression);
  Put32(b, stride * uint32_t(h));
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, depth <= 8 ? uint32_t(palette.size()) : 0);
  Put32(b, 0);
  if (depth <= 8) {
    for (uint32_t c : palette) Put32(b, c);
  } else if (compression == 3) {
    Put32(b, 0x00FF0000u);
    Put32(b, 0x0000FF00u);
    Put32(b, 0x000000FFu);
  }
  for (int32_t r = 0; r < h; ++r) {
    const int32_t row = topDown ? r : h - 1 - r;
    // Starts at zero because the 1- and 4-bit cases only OR their bits in, and the padding stays
    // zero.
    std::vector<uint8_t> line(stride, 0);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = pixels[size_t(row) * size_t(w) + size_t(x)];
      switch (depth) {
        // The leftmost pixel takes the highest bit: x = 0 is bit 7 of byte 0, and x = 9 is bit 6
        // of byte 1.
        case 1: line[size_t(x / 8)] |= uint8_t((p & 1) << (7 - x % 8)); break;
        // Even pixels take the high nibble and odd ones the low.
        case 4: line[size_t(x / 2)] |= uint8_t(x % 2 ? (p & 0xF) : (p & 0xF) << 4); break;
        case 8: line[size_t(x)] = uint8_t(p); break;
        case 24: line[3 * size_t(x)] = uint8_t(p), line[3 * size_t(x) + 1] = uint8_t(p >> 8), line[3 * size_t(x) + 2] = uint8_t(p >> 16); break;
        default: DwrStoreLE32(&line[4 * size_t(x)], p); break;
      }
    }
    b.insert(b.end(), line.begin(), line.end());
  }
  return b;
}

}  // namespace image_files
