/*
 * Holds pictures in memory and moves them between BMP, TGA and .argb data, registered resources
 * and other images. Loaders fetch the bytes through a file stream or the resource table, check the
 * header against the length, create the pixel buffer and then copy rows so that the top one comes
 * first. Failures in loading go through Fail, which leaves a message on the image. The base class
 * works on pixels of whole bytes; the DIB class adds a bitmap header that carries palette, masks
 * and row order, and may keep its pixels in a section object.
 */
#include "dwr/render/dwr_image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "dwr/files/dwr_file_stream.h"

namespace {

constexpr uint32_t kArgbMagic = 0x41524742u;   // "BGRA"
constexpr uint32_t kArgbDepth8 = 0x08080808u;
constexpr uint32_t kArgbDepth16 = 0x10101010u;
constexpr uint16_t kBmpMagic = 0x4D42u;        // "BM"
constexpr uint32_t kBitfields = 3;
// Pixel buffers above this are refused rather than attempted.
constexpr int64_t kMaxImageBytes = int64_t{1} << 30;

// The map is built on first use, so a registration made during another file's static
// initialisation finds it ready.
std::map<std::string, std::vector<uint8_t>>& Resources() {
  static std::map<std::string, std::vector<uint8_t>> resources;
  return resources;
}

std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08x", v);
  return buf;
}

// The whole file through the file stream; false when it cannot be read.
bool LoadBytes(const std::string& path, DwrFileStream& fs, const uint8_t*& data, size_t& length) {
  if (!fs.LoadWhole(path)) return false;
  // The bytes belong to the stream's buffer, so callers keep `fs` in scope until they have decoded
  // them.
  data = fs.GetBuffer();
  length = static_cast<size_t>(fs.GetSize() & 0xFFFFFFFFu);
  // An empty file counts as read; the length check at the start of each parser then rejects it
  // with its own message.
  return data != nullptr || length == 0;
}

}  // namespace

// A second registration under the same name replaces the first.
void DwrRegisterImageResource(const std::string& name, std::vector<uint8_t> bytes) {
  Resources()[name] = std::move(bytes);
}

// --- DwrImageBase --------------------------------------------------------------------------------

DwrImageBase::~DwrImageBase() { delete[] pixels_; }

// Returns 0 so that a loader can record its message and leave in one statement.
int DwrImageBase::Fail(const std::string& name, const std::string& what) {
  error_ = (name.empty() ? std::string("image") : name) + ": " + what;
  return 0;
}

int DwrImageBase::Create(int width, int height, int bitsPerPixel) {
  // The checks come before the old buffer is freed, so refused arguments leave the current picture
  // as it was.
  if (width <= 0 || height <= 0 || !WholeBytePixels(bitsPerPixel)) return 0;
  const int64_t stride = StrideOf(width, bitsPerPixel);
  // The limit applies to the whole buffer: with a stride of 4096 bytes, 2^30 / 4096 allows up to
  // 262144 rows.
  if (stride > INT32_MAX || stride > kMaxImageBytes / height) return 0;
  FreePixels();
  // The trailing parentheses zero the buffer, so a new image starts with all bytes 0.
  uint8_t* p = new (std::nothrow) uint8_t[static_cast<size_t>(stride * height)]();
  if (!p) return 0;
  width_ = width;
  height_ = height;
  bitsPerPixel_ = bitsPerPixel;
  stride_ = static_cast<int>(stride);
  pixels_ = p;
  return 1;
}

void DwrImageBase::FreePixels() {
  delete[] pixels_;
  // With the pointer null, a second call or the destructor deletes nothing.
  pixels_ = nullptr;
}

int DwrImageBase::Clear() {
  if (!pixels_) return 0;
  std::memset(pixels_, 0, static_cast<size_t>(stride_) * static_cast<size_t>(height_));
  return 1;
}

// Does no range check, so callers test Inside first. With 32-bit pixels and a stride of 40, the
// pixel (3, 2) lies 2 * 40 + 3 * 4 = 92 bytes in.
uint8_t* DwrImageBase::PixelAt(int x, int y) const {
  return pixels_ + static_cast<size_t>(y) * static_cast<size_t>(stride_) +
         static_cast<size_t>(x) * static_cast<size_t>(bitsPerPixel_ / 8);
}

uint32_t DwrImageBase::GetPixel(int x, int y) const {
  if (!Inside(x, y)) return 0;
  const uint8_t* p = PixelAt(x, y);
  uint32_t v = 0;
  // The lowest byte comes first: at 24 bits the bytes 0x11, 0x22, 0x33 give 0x00332211.
  for (int i = 0; i < bitsPerPixel_ / 8; ++i) v |= uint32_t{p[i]} << (8 * i);
  return v;
}

int DwrImageBase::SetPixel(int x, int y, uint32_t value) {
  if (!Inside(x, y)) return 0;
  uint8_t* p = PixelAt(x, y);
  // The reverse of GetPixel; at 24 bits the top byte of the value is dropped.
  for (int i = 0; i < bitsPerPixel_ / 8; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
  return 1;
}

// Hands over pixel values without blending or converting them. Clipping is left to the target,
// whose SetPixel turns away positions outside it, and the result is 1 even when nothing landed.
int DwrImageBase::DrawTo(DwrImageBase& target, int x, int y) const {
  for (int j = 0; j < height_; ++j)
    for (int i = 0; i < width_; ++i) target.SetPixel(x + i, y + j, GetPixel(i, j));
  return 1;
}

// --- DwrImage ------------------------------------------------------------------------------------

int DwrImage::CopyFrom(const DwrImageBase& source) {
  const int w = source.GetWidth(), h = source.GetHeight();
  if (!DwrImageBase::Create(w, h, 32)) return 0;
  // Alpha is forced to 255 because a 24-bit source has 0 in the top byte: 0x00112233 is stored as
  // 0xFF112233.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) DwrImageBase::SetPixel(x, y, source.GetPixel(x, y) | 0xFF000000u);
  return 1;
}

int DwrImage::LoadBmp(const std::string& path) {
  DwrDibImage dib;
  if (!dib.LoadFile(path)) {
    // The message sits in the temporary image, so it is copied before that goes out of scope.
    error_ = dib.GetError();
    return 0;
  }
  return CopyFrom(dib);
}

// --- DwrArgbImage --------------------------------------------------------------------------------

int DwrArgbImage::ReadArgb(const uint8_t* data, size_t length, const std::string& name) {
  // The header is four little-endian words: magic at 0, channel depths at 4, width at 8 and height
  // at 12. The rows follow from byte 16, top first and without padding.
  if (!data || length < 16) return Fail(name, "shorter than the 16-byte header of an .argb image");
  if (DwrLoadLE32(data) != kArgbMagic) return Fail(name, "not an .argb image");
  if (const uint32_t depth = DwrLoadLE32(data + 4); depth != kArgbDepth8)
    return Fail(name, "channel depths " + Hex(depth) + " are not four of 8 bits");
  const uint32_t w = DwrLoadLE32(data + 8), h = DwrLoadLE32(data + 12);
  // The width stops at INT32_MAX / 4 so that a row of 4-byte pixels still fits an int stride.
  if (w == 0 || h == 0 || w > INT32_MAX / 4 || h > INT32_MAX)
    return Fail(name, "bad size " + std::to_string(w) + " x " + std::to_string(h));
  // In 64 bits the largest size accepted above stays below 2^62, so the product cannot overflow.
  const uint64_t bytes = uint64_t{w} * h * 4;
  // The length is at least 16 by now, so the subtraction cannot wrap. Bytes after the pixels are
  // ignored.
  if (bytes > length - 16)
    return Fail(name, std::to_string(w) + " x " + std::to_string(h) + " pixels need " + std::to_string(bytes) +
                          " bytes, the file holds " + std::to_string(length - 16));
  if (!Create32(static_cast<int>(w), static_cast<int>(h))) return Fail(name, "no memory for the pixels");
  for (uint32_t y = 0; y < h; ++y)
    std::memcpy(pixels_ + size_t(y) * size_t(stride_), data + 16 + size_t(y) * w * 4, size_t(w) * 4);
  return 1;
}

int DwrArgbImage::LoadFile(const std::string& path) {
  DwrFileStream fs;
  const uint8_t* data = nullptr;
  size_t length = 0;
  if (!LoadBytes(path, fs, data, length)) return Fail(path, "cannot be read");
  return ReadArgb(data, length, path);
}

int DwrArgbImage::LoadResource(const void*, const std::string& name) {
  // Only names given to DwrRegisterImageResource are found; the pointer argument plays no part.
  auto it = Resources().find(name);
  if (it == Resources().end()) return Fail(name, "no such image resource");
  return ReadArgb(it->second.data(), it->second.size(), name);
}

int DwrArgbImage::Write(DwrFileStream& stream) const {
  uint8_t header[16];
  DwrStoreLE32(header, kArgbMagic);
  DwrStoreLE32(header + 4, kArgbDepth8);
  DwrStoreLE32(header + 8, static_cast<uint32_t>(width_));
  DwrStoreLE32(header + 12, static_cast<uint32_t>(height_));
  if (stream.Write(header, sizeof header) != sizeof header) return 0;
  const uint64_t bytes = uint64_t(width_) * uint64_t(height_) * uint64_t(bitsPerPixel_) / 8;
  // An image of no size is written as a bare header and counts as success, while one with a size
  // but no buffer fails below.
  if (bytes == 0) return 1;
  if (!pixels_ || bytes > UINT32_MAX) return 0;
  // One block is enough only because a 32-bit row is exactly width * 4 bytes; ReadArgb expects the
  // rows packed like that.
  return stream.Write(pixels_, static_cast<uint32_t>(bytes)) == bytes ? 1 : 0;
}

int DwrArgbImage::SaveFile(const std::string& path) const {
  DwrFileStream fs;
  if (!fs.Open(path, DwrFileStream::kModeCreate)) return 0;
  return Write(fs);
}

int DwrArgbImage::SaveFile16(const std::string& path) const {
  DwrFileStream fs;
  if (!fs.Open(path, DwrFileStream::kModeCreate)) return 0;
  uint8_t header[16];
  DwrStoreLE32(header, kArgbMagic);
  // This depth word marks the 16-bit form, which ReadArgb refuses, so such a file cannot be loaded
  // back through LoadFile.
  DwrStoreLE32(header + 4, kArgbDepth16);
  DwrStoreLE32(header + 8, static_cast<uint32_t>(width_));
  DwrStoreLE32(header + 12, static_cast<uint32_t>(height_));
  if (fs.Write(header, sizeof header) != sizeof header) return 0;
  const size_t bytes = size_t(width_) * size_t(height_) * 4;
  std::vector<uint8_t> wide(bytes * 2);
  // Each channel byte becomes the high half of a little-endian 16-bit word: 0x80 is written as 00
  // 80, that is 0x8000. Without a pixel buffer the loop ends at once and zeros are written.
  for (size_t i = 0; i < bytes && pixels_; ++i) {
    wide[2 * i] = 0;
    wide[2 * i + 1] = pixels_[i];
  }
  if (wide.empty()) return 1;
  return wide.size() <= UINT32_MAX && fs.Write(wide.data(), static_cast<uint32_t>(wide.size())) == wide.size() ? 1 : 0;
}

int DwrArgbImage::BlendTo(DwrImageBase& target, int dx, int dy, int sx, int sy, int w, int h) const {
  // Draws a w by h rectangle starting at (sx, sy) here to (dx, dy) in the target, choosing by
  // source alpha between skipping, copying and mixing.
  for (int r = 0; r < h; ++r)
    for (int c = 0; c < w; ++c) {
      const uint32_t s = GetPixel(sx + c, sy + r);
      // Alpha 0 draws nothing. Source positions outside the image end here too, because GetPixel
      // gives 0 for them.
      if (s <= 0x00FFFFFFu) continue;
      if (s >= 0xFF000000u) {
        target.SetPixel(dx + c, dy + r, s);
        continue;
      }
      const uint32_t a = s >> 24, d = target.GetPixel(dx + c, dy + r);
      // Each colour channel is weighted by the source alpha and rounded down: target 100, source
      // 200 and alpha 128 give (100 * 127 + 200 * 128) / 255 = 150.
      auto mix = [&](int shift) { return (((d >> shift) & 0xFF) * (255 - a) + ((s >> shift) & 0xFF) * a) / 255; };
      const uint32_t alpha = ((d >> 24) * (255 - a) + a * a) / 255;
      target.SetPixel(dx + c, dy + r, alpha << 24 | mix(16) << 16 | mix(8) << 8 | mix(0));
    }
  return 1;
}

// --- DwrTgaImage ---------------------------------------------------------------------------------

int DwrTgaImage::ReadTga(const uint8_t* data, size_t length, const std::string& name) {
  if (!data || length < 18) return Fail(name, "shorter than the 18-byte header of a TGA image");
  const uint32_t idLength = data[0], mapType = data[1], type = data[2], depth = data[16];
  if (mapType != 0) return Fail(name, "colour-mapped TGA images are not read");
  if (type != 2) return Fail(name, "TGA image type " + std::to_string(type) + " is not uncompressed true colour");
  if (depth != 24 && depth != 32) return Fail(name, "TGA depth " + std::to_string(depth) + " is not 24 or 32");
  const uint32_t w = DwrLoadLE16(data + 12), h = DwrLoadLE16(data + 14);
  // Bit 5 of the descriptor byte means that the top row is stored first; when it is clear the rows
  // run from the bottom up.
  const bool topFirst = (data[17] & 0x20) != 0;
  if (w == 0 || h == 0) return Fail(name, "empty TGA image");
  // An optional ID field lies between header and pixels, so an ID of 10 bytes moves the pixels to
  // byte 28.
  const size_t start = 18 + idLength;
  const uint64_t bytes = uint64_t{w} * h * (depth / 8);
  // The start is tested first, which keeps `length - start` from wrapping.
  if (start > length || bytes > length - start)
    return Fail(name, std::to_string(w) + " x " + std::to_string(h) + " pixels run past the end of the file");
  // Both file depths end up as 32-bit pixels in memory.
  if (!Create(static_cast<int>(w), static_cast<int>(h), 32)) return Fail(name, "no memory for the pixels");
  const size_t rowBytes = size_t(w) * (depth / 8);
  for (uint32_t i = 0; i < h; ++i) {
    const uint8_t* src = data + start + size_t(i) * rowBytes;
    // For 4 rows stored bottom-up, file row 0 lands in row 3 and file row 3 in row 0.
    uint8_t* dst = pixels_ + size_t(topFirst ? i : h - 1 - i) * size_t(stride_);
    if (depth == 32) {
      // The file's pixels already have the byte order used in memory, so they keep their alpha
      // unchanged.
      std::memcpy(dst, src, rowBytes);
    } else {
      for (uint32_t x = 0; x < w; ++x) {
        dst[4 * x] = src[3 * x];
        dst[4 * x + 1] = src[3 * x + 1];
        dst[4 * x + 2] = src[3 * x + 2];
        // 24-bit pixels carry no alpha, so they are made opaque.
        dst[4 * x + 3] = 0xFF;
      }
    }
  }
  return 1;
}

int DwrTgaImage::LoadFile(const std::string& path) {
  DwrFileStream fs;
  const uint8_t* data = nullptr;
  size_t length = 0;
  if (!LoadBytes(path, fs, data, length)) return Fail(path, "cannot be read");
  return ReadTga(data, length, path);
}

// --- DwrDibImage ---------------------------------------------------------------------------------

DwrDibImage::~DwrDibImage() { Free(); }

// The sign carries the row order: negative for top row first, positive for bottom row first.
// Without a full 40-byte header the result is 0.
int32_t DwrDibImage::HeaderHeight() const {
  return info_.size() >= 40 ? static_cast<int32_t>(DwrLoadLE32(info_.data() + 8)) : 0;
}

// Changes the header alone. The rows are not moved and height_ keeps its value, but SaveFile picks
// its row order by this sign.
void DwrDibImage::SetHeaderHeight(int32_t height) {
  if (info_.size() >= 40) DwrStoreLE32(info_.data() + 8, static_cast<uint32_t>(height));
}

// The byte size of all rows, written by CreateHeader as stride * height. Create, MakeSection and
// SaveFile size their buffers and writes from it.
uint32_t DwrDibImage::HeaderSizeImage() const { return info_.size() >= 40 ? DwrLoadLE32(info_.data() + 20) : 0; }

// The three masks follow the 40-byte header, 4 bytes each, in the order red, green, blue, hence
// the 52 bytes required.
uint32_t DwrDibImage::ColorMask(int i) const {
  if ((bitsPerPixel_ != 16 && bitsPerPixel_ != 32) || i < 0 || i > 2 || info_.size() < 52) return 0;
  return DwrLoadLE32(info_.data() + 40 + 4 * i);
}

// Drops pixels, header and palette count. While a section exists it owns the memory behind
// pixels_, so the pointer is cleared along with it; otherwise the base class would delete the same
// memory again.
void DwrDibImage::Free() {
  if (section_) {
    section_.reset();
    pixels_ = nullptr;
  }
  info_.clear();
  paletteEntries_ = 0;
  DwrImageBase::FreePixels();
}

// Works as Free does for the pixels but leaves the header and palette in place.
void DwrDibImage::FreePixels() {
  if (section_) {
    section_.reset();
    pixels_ = nullptr;
  }
  DwrImageBase::FreePixels();
}

int DwrDibImage::Clear() { return DwrImageBase::Clear(); }

// Sets the size members and lays out a header with room for the colour table or masks, without
// allocating pixels. The members may already be changed when it returns 0, so Create calls Free
// after a refusal.
int DwrDibImage::CreateHeader(int width, int height, int bitsPerPixel) {
  width_ = width;
  height_ = height;
  bitsPerPixel_ = bitsPerPixel;
  if (width <= 0 || height <= 0) return 0;
  if (bitsPerPixel != 1 && bitsPerPixel != 4 && bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 &&
      bitsPerPixel != 32)
    return 0;
  const int64_t stride = StrideOf(width, bitsPerPixel);
  if (stride > kMaxImageBytes / height) return 0;
  // Depths 1, 4 and 8 get 2, 16 and 256 entries.
  paletteEntries_ = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
  // That makes 40 + 1024 = 1064 bytes at 8 bits, 40 + 12 = 52 at 16 or 32 bits, and 40 at 24 bits.
  const size_t size = 40 + 4 * size_t(paletteEntries_) + (bitsPerPixel == 16 || bitsPerPixel == 32 ? 12 : 0);
  info_.assign(size, 0);
  stride_ = static_cast<int>(stride);
  uint8_t* h = info_.data();
  DwrStoreLE32(h, 40);
  DwrStoreLE32(h + 4, static_cast<uint32_t>(width));
  // A negative height declares the top row first, which is the order the pixel methods count y in.
  DwrStoreLE32(h + 8, static_cast<uint32_t>(-height));
  DwrStoreLE16(h + 12, 1);
  DwrStoreLE16(h + 14, static_cast<uint16_t>(bitsPerPixel));
  DwrStoreLE32(h + 20, static_cast<uint32_t>(stride * height));
  DwrStoreLE32(h + 32, static_cast<uint32_t>(paletteEntries_));
  return 1;
}

int DwrDibImage::Create(int width, int height, int bitsPerPixel) {
  // Unlike the base class's Create, this gives up the old picture even when the new size is then
  // refused.
  Free();
  if (!CreateHeader(width, height, bitsPerPixel)) {
    Free();
    return 0;
  }
  pixels_ = new (std::nothrow) uint8_t[HeaderSizeImage()]();
  if (!pixels_) {
    Free();
    return 0;
  }
  return 1;
}

// Writes the mask words in the header only; pixels already stored are not converted, and depths
// without masks are left alone.
void DwrDibImage::SetColorMasks(uint32_t red, uint32_t green, uint32_t blue) {
  if (bitsPerPixel_ != 16 && bitsPerPixel_ != 32) return;
  if (info_.size() < 52) return;
  DwrStoreLE32(info_.data() + 40, red);
  DwrStoreLE32(info_.data() + 44, green);
  DwrStoreLE32(info_.data() + 48, blue);
}

// Entries start at byte 40 and take 4 bytes each, so entry 3 is at byte 52. Deeper images have no
// table and get 0.
int DwrDibImage::SetPaletteEntry(int index, uint32_t value) {
  if (bitsPerPixel_ > 8 || index < 0 || index >= paletteEntries_ || info_.size() < 40 + 4 * size_t(index + 1)) return 0;
  DwrStoreLE32(info_.data() + 40 + 4 * index, value);
  return 1;
}

uint32_t DwrDibImage::GetPaletteEntry(int index) const {
  if (bitsPerPixel_ > 8 || index < 0 || index >= paletteEntries_ || info_.size() < 40 + 4 * size_t(index + 1)) return 0;
  return DwrLoadLE32(info_.data() + 40 + 4 * index);
}

uint32_t DwrDibImage::GetIndex(int x, int y) const {
  if (!Inside(x, y)) return 0;
  const uint8_t* row = pixels_ + size_t(y) * size_t(stride_);
  switch (bitsPerPixel_) {
    // The leftmost pixel is the highest bit: x = 10 reads byte 1 shifted right by 7 - 2 = 5.
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    // An even x is the high half of the byte, an odd one the low half.
    case 4: return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0xF;
    case 8: return row[x];
    default: return 0;
  }
}

// Cuts the index to the pixel's depth but does not compare it with the palette count; an index
// past the table reads back as colour 0 through GetPixel.
int DwrDibImage::SetIndex(int x, int y, uint32_t index) {
  if (!Inside(x, y)) return 0;
  uint8_t* row = pixels_ + size_t(y) * size_t(stride_);
  switch (bitsPerPixel_) {
    case 1: {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
      row[x / 8] = static_cast<uint8_t>(index & 1 ? row[x / 8] | bit : row[x / 8] & ~bit);
      return 1;
    }
    case 4:
      // The neighbour's half is kept: storing 0xA at x = 1 in a byte of 0x35 gives 0x3A.
      row[x / 2] = static_cast<uint8_t>(x % 2 == 0 ? (row[x / 2] & 0x0F) | ((index & 0xF) << 4)
                                                   : (row[x / 2] & 0xF0) | (index & 0xF));
      return 1;
    case 8: row[x] = static_cast<uint8_t>(index); return 1;
    default: return 0;
  }
}

uint32_t DwrDibImage::GetPixel(int x, int y) const {
  if (!Inside(x, y)) return 0;
  const uint8_t* row = pixels_ + size_t(y) * size_t(stride_);
  switch (bitsPerPixel_) {
    // Palette depths return the colour from the table, not the index, which GetIndex gives.
    case 1: case 4: case 8: return GetPaletteEntry(static_cast<int>(GetIndex(x, y)));
    case 24: return uint32_t{row[3 * x]} | uint32_t{row[3 * x + 1]} << 8 | uint32_t{row[3 * x + 2]} << 16;
    case 32: return DwrLoadLE32(row + 4 * x);
    default: return 0;
  }
}

// Takes a colour and so works at 24 and 32 bits only. The palette depths are written with
// SetIndex.
int DwrDibImage::SetPixel(int x, int y, uint32_t value) {
  if (!Inside(x, y)) return 0;
  uint8_t* row = pixels_ + size_t(y) * size_t(stride_);
  switch (bitsPerPixel_) {
    case 24:
      row[3 * x] = static_cast<uint8_t>(value);
      row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
      row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
      return 1;
    case 32: DwrStoreLE32(row + 4 * x, value); return 1;
    default: return 0;
  }
}

int DwrDibImage::LoadFile(const std::string& path) {
  DwrFileStream fs;
  const uint8_t* data = nullptr;
  size_t length = 0;
  if (!LoadBytes(path, fs, data, length)) return Fail(path, "cannot be read");
  return ReadBmp(data, length, path);
}

int DwrDibImage::ReadBmp(const uint8_t* data, size_t length, const std::string& name) {
  if (!data || length < 14) return Fail(name, "shorter than the 14-byte header of a BMP file");
  if (DwrLoadLE16(data) != kBmpMagic) return Fail(name, "not a BMP file");
  const uint32_t offset = DwrLoadLE32(data + 10);
  // Keeping the offset within the file also keeps `length - offset` below from wrapping.
  if (offset < 14 || offset > length)
    return Fail(name, "pixel offset " + std::to_string(offset) + " lies outside the file of " +
                          std::to_string(length) + " bytes");
  // Header and pixels are passed as separate blocks, so extra bytes between them do no harm.
  return ReadDib(data + 14, length - 14, data + offset, length - offset, name);
}

int DwrDibImage::ReadDib(const uint8_t* info, size_t infoLength, const uint8_t* pixels, size_t pixelLength,
                         const std::string& name) {
  if (!info || infoLength < 40) return Fail(name, "the bitmap header is cut short");
  const int32_t w = static_cast<int32_t>(DwrLoadLE32(info + 4));
  const int32_t h = static_cast<int32_t>(DwrLoadLE32(info + 8));
  const uint32_t depth = DwrLoadLE16(info + 14), compression = DwrLoadLE32(info + 16);
  uint32_t colours = DwrLoadLE32(info + 32);
  // INT32_MIN is refused because it has no positive counterpart, and negating it for the row count
  // would overflow.
  if (w <= 0 || h == 0 || h == INT32_MIN)
    return Fail(name, "bad bitmap size " + std::to_string(w) + " x " + std::to_string(h));
  const int32_t rows = h < 0 ? -h : h;
  // Create builds a fresh header with the top row first, so of the file's own header only the
  // palette or masks are carried over below.
  if (depth > 32 || !Create(w, rows, static_cast<int>(depth)))
    return Fail(name, "bitmap depth " + std::to_string(depth) + " or size cannot be read");
  if (depth <= 8) {
    const uint32_t full = 1u << depth;
    // A count of 0 stands for the full table and a larger one is cut to it: at 4 bits both 0 and
    // 300 become 16.
    if (colours == 0 || colours > full) colours = full;
    if (40 + size_t{colours} * 4 > infoLength) return Fail(name, "the colour table runs past the end of the file");
    // A shorter table lowers the count, and GetPaletteEntry then gives 0 for indices beyond it.
    paletteEntries_ = static_cast<int>(colours);
    DwrStoreLE32(info_.data() + 32, colours);
    std::memcpy(info_.data() + 40, info + 40, size_t{colours} * 4);
  } else if (depth == 16 || depth == 32) {
    if (compression != kBitfields)
      return Fail(name, std::to_string(depth) + "-bit bitmaps must hold colour masks (compression 3)");
    if (52 > infoLength) return Fail(name, "the colour masks run past the end of the file");
    SetColorMasks(DwrLoadLE32(info + 40), DwrLoadLE32(info + 44), DwrLoadLE32(info + 48));
  }
  const size_t rowBytes = static_cast<size_t>(stride_);
  // File rows are taken to have the same stride as rows in memory, so one product covers the whole
  // block.
  if (!pixels || uint64_t{rowBytes} * uint64_t(rows) > pixelLength)
    return Fail(name, std::to_string(w) + " x " + std::to_string(rows) + " pixels run past the end of the file");
  for (int32_t i = 0; i < rows; ++i) {
    // A positive height means the bottom row comes first: of 3 rows, file row 0 goes to row 2.
    // Memory ends up top row first either way.
    const int32_t target = h > 0 ? rows - 1 - i : i;
    std::memcpy(pixels_ + size_t(target) * rowBytes, pixels + size_t(i) * rowBytes, rowBytes);
  }
  return 1;
}

// A resource has no 14-byte file header and so no pixel offset; the start of the rows is worked
// out from the depth and colour count. At 8 bits with a count of 0 the rows begin at 40 + 1024 =
// 1064.
int DwrDibImage::LoadResource(const void*, const std::string& name) {
  auto it = Resources().find(name);
  if (it == Resources().end()) return Fail(name, "no such image resource");
  const std::vector<uint8_t>& b = it->second;
  if (b.size() < 40) return Fail(name, "the bitmap header is cut short");
  // The rows follow the header and its colour table or masks.
  const uint32_t depth = DwrLoadLE16(b.data() + 14), compression = DwrLoadLE32(b.data() + 16);
  uint32_t colours = DwrLoadLE32(b.data() + 32);
  size_t table = 0;
  if (depth <= 8) {
    if (colours == 0 || colours > (1u << (depth & 0xF))) colours = 1u << (depth & 0xF);
    table = size_t{colours} * 4;
  } else if ((depth == 16 || depth == 32) && compression == kBitfields) {
    table = 12;
  }
  if (40 + table > b.size()) return Fail(name, "the colour table runs past the end of the resource");
  return ReadDib(b.data(), b.size(), b.data() + 40 + table, b.size() - 40 - table, name);
}

int DwrDibImage::SaveFile(const std::string& path) const {
  if (info_.size() < 40 || !pixels_) return 0;
  DwrFileStream fs;
  if (!fs.Open(path, DwrFileStream::kModeCreate)) return 0;
  const uint32_t infoSize = InfoSize(), image = HeaderSizeImage();
  uint8_t header[14];
  DwrStoreLE16(header, kBmpMagic);
  DwrStoreLE32(header + 2, 14 + infoSize + image);
  DwrStoreLE16(header + 6, 0);
  DwrStoreLE16(header + 8, 0);
  DwrStoreLE32(header + 10, 14 + infoSize);
  if (fs.Write(header, sizeof header) != sizeof header) return 0;
  // The height is changed in a copy, so the image in memory keeps its own row order.
  std::vector<uint8_t> info = info_;
  const int32_t height = HeaderHeight();
  if (height < 0) {
    // Stored bottom-up, as BMP files usually are.
    DwrStoreLE32(info.data() + 8, static_cast<uint32_t>(-height));
    if (fs.Write(info.data(), infoSize) != infoSize) return 0;
    for (int y = height_ - 1; y >= 0; --y)
      if (fs.Write(pixels_ + size_t(y) * size_t(stride_), static_cast<uint32_t>(stride_)) != uint32_t(stride_)) return 0;
  } else {
    // When the header's height is not negative, the rows go out as one block in the order they
    // have in memory.
    if (fs.Write(info.data(), infoSize) != infoSize || fs.Write(pixels_, image) != image) return 0;
  }
  return fs.Close() ? 1 : 0;
}

// Moves the pixels into a section and returns it; further calls return the same one. The image
// stays the owner, so the pointer is valid only until Free or FreePixels.
void* DwrDibImage::MakeSection() {
  if (info_.empty()) return nullptr;
  if (section_) return section_.get();
  auto section = std::make_unique<Section>();
  const size_t bytes = HeaderSizeImage();
  section->bits.reset(new (std::nothrow) uint8_t[bytes]);
  // Nothing has been changed yet, so a failed allocation leaves the image on its old buffer.
  if (!section->bits) return nullptr;
  if (pixels_) std::memcpy(section->bits.get(), pixels_, bytes);
  // The old buffer is freed only after the copy, and from here pixels_ merely points into the
  // section.
  DwrImageBase::FreePixels();
  pixels_ = section->bits.get();
  section_ = std::move(section);
  return section_.get();
}

// Compares the whole value from GetPixel, so on a 24-bit image `from` needs a top byte of 0 to
// match.
int DwrDibImage::ReplaceColor(uint32_t from, uint32_t to) {
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (GetPixel(x, y) == from) SetPixel(x, y, to);
  return 1;
}

// Each target pixel takes one source pixel, without filtering: stretching 4 columns to 8, column 5
// reads 5 * 4 / 8 = 2. The products are 64-bit so that large sizes cannot overflow. Returns the
// height drawn, or 0 for an empty size.
int DwrDibImage::DrawStretched(DwrImageBase& target, int x, int y, int w, int h) const {
  if (w <= 0 || h <= 0 || width_ <= 0 || height_ <= 0) return 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i)
      target.SetPixel(x + i, y + j,
                      GetPixel(static_cast<int>(int64_t{i} * width_ / w), static_cast<int>(int64_t{j} * height_ / h)));
  return h;
}

// At equal sizes each pixel maps to itself, and the result is again the height.
int DwrDibImage::Draw(DwrImageBase& target, int x, int y) const { return DrawStretched(target, x, y, width_, height_); }
