// CPU-side images: a width, a height, a bit depth and rows of pixels (top row first), with pixel
// access by coordinates; and the three image files: the raw ".argb" format, uncompressed true-colour
// TGA, and BMP (read and written through the bitmap image).
//
// A 32-bit pixel is the little-endian word 0xAARRGGBB (bytes blue, green, red, alpha).
//
// Every reader takes the byte count of its data and refuses data that end before what the header
// announces, offsets that point outside, and sizes whose product does not fit; GetError then names
// the file and the fault ("name: what").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DwrImageBase {
 public:
  DwrImageBase() = default;
  DwrImageBase(const DwrImageBase&) = delete;
  DwrImageBase& operator=(const DwrImageBase&) = delete;
  virtual ~DwrImageBase();

  // 0 for a size of 0 or less, a depth this class cannot address (anything but 8, 16, 24 or 32) or
  // pixels that cannot be had; pixels already held are freed first. The new pixels are zero.
  virtual int Create(int width, int height, int bitsPerPixel);
  virtual void FreePixels();
  virtual int Clear();
  virtual int GetWidth() const { return width_; }
  virtual int GetHeight() const { return height_; }
  virtual int GetBitsPerPixel() const { return bitsPerPixel_; }
  virtual int GetStride() const { return stride_; }
  virtual uint8_t* GetPixels() { return pixels_; }
  virtual const uint8_t* GetPixelsConst() const { return pixels_; }
  // The pixel at (x, y), its bytes (as many as the depth holds) read little-endian: the 32-bit word
  // of a 32-bit image; 0 outside the image or without pixels. SetPixel writes the value's low bytes.
  virtual uint32_t GetPixel(int x, int y) const;
  virtual int SetPixel(int x, int y, uint32_t value);
  // Every pixel to target (x + i, y + j); what falls outside the target is dropped.
  virtual int DrawTo(DwrImageBase& target, int x, int y) const;

  const std::string& GetError() const { return error_; }

  // Bytes per row for a width and depth: rows are padded to 4 bytes.
  static int64_t StrideOf(int64_t width, int64_t bitsPerPixel) { return 4 * ((width * bitsPerPixel + 31) / 32); }

 protected:
  bool Inside(int x, int y) const { return pixels_ && x >= 0 && y >= 0 && x < width_ && y < height_; }
  static bool WholeBytePixels(int bits) { return bits == 8 || bits == 16 || bits == 24 || bits == 32; }
  // The first byte of pixel (x, y) of a whole-byte depth.
  uint8_t* PixelAt(int x, int y) const;
  // Records the fault; always 0, for `return Fail(...)`.
  int Fail(const std::string& name, const std::string& what);

  int width_ = 0;
  int height_ = 0;
  int bitsPerPixel_ = 0;
  int stride_ = 0;
  uint8_t* pixels_ = nullptr;
  std::string error_;
};

class DwrDibImage;

// The 32-bit image textures are filled from.
class DwrImage : public DwrImageBase {
 public:
  // A 32-bit copy of any image with every alpha byte 0xFF.
  virtual int CopyFrom(const DwrImageBase& source);
  // A BMP of any depth the bitmap image reads, as 32 bits with alpha 0xFF.
  virtual int LoadBmp(const std::string& path);
};

// The raw ".argb" format: "BGRA", u32 0x08080808, u32 width, u32 height, then the rows.
class DwrArgbImage : public DwrImage {
 public:
  virtual int ReadArgb(const uint8_t* data, size_t length, const std::string& name = "");
  virtual int LoadFile(const std::string& path);
  virtual int Create32(int width, int height) { return Create(width, height, 32); }
  // From the program's image resources (DwrRegisterImageResource); 0 when missing.
  virtual int LoadResource(const void* module, const std::string& name);
  // To an open file: the header, then the pixels; 1 only when every byte was written.
  virtual int Write(class DwrFileStream& stream) const;
  virtual int SaveFile(const std::string& path) const;
  // The 16-bit-per-channel variant (depth word 0x10101010), which no reader accepts; 1 only when
  // every byte was written.
  virtual int SaveFile16(const std::string& path) const;
  // This image's rectangle (sx, sy, w, h) blended over the target at (dx, dy) by its alpha.
  virtual int BlendTo(DwrImageBase& target, int dx, int dy, int sx, int sy, int w, int h) const;
};

// Uncompressed true-colour TGA of 24 or 32 bits.
class DwrTgaImage : public DwrImage {
 public:
  virtual int ReadTga(const uint8_t* data, size_t length, const std::string& name = "");
  virtual int LoadFile(const std::string& path);
};

// A device-independent bitmap of 1, 4, 8, 16, 24 or 32 bits with its info block (a 40-byte header
// holding the negative height of a top-down bitmap, then the palette or the three colour masks).
class DwrDibImage : public DwrImageBase {
 public:
  ~DwrDibImage() override;
  int Create(int width, int height, int bitsPerPixel) override;
  void FreePixels() override;
  int Clear() override;
  // 1, 4, 8 bits: the palette colour of the pixel; 24 bits 0x00RRGGBB; 32 bits the word; 16 bits 0.
  uint32_t GetPixel(int x, int y) const override;
  // 24 bits: the low three bytes; 32 bits: the word; other depths 0.
  int SetPixel(int x, int y, uint32_t value) override;

  virtual void Free();
  virtual void SetColorMasks(uint32_t red, uint32_t green, uint32_t blue);
  virtual int CreateHeader(int width, int height, int bitsPerPixel);
  virtual int LoadFile(const std::string& path);
  virtual int ReadBmp(const uint8_t* data, size_t length, const std::string& name = "");
  // The 40-byte header with its colour table or masks (infoLength bytes), and the rows.
  virtual int ReadDib(const uint8_t* info, size_t infoLength, const uint8_t* pixels, size_t pixelLength,
                      const std::string& name = "");
  virtual int LoadResource(const void* module, const std::string& name);
  virtual int SaveFile(const std::string& path) const;
  virtual int SetPaletteEntry(int index, uint32_t value);
  virtual uint32_t GetPaletteEntry(int index) const;
  // Moves the pixels into a section of their own; its handle, or null without an info block.
  virtual void* MakeSection();
  virtual int SetIndex(int x, int y, uint32_t index);
  virtual uint32_t GetIndex(int x, int y) const;
  virtual const uint8_t* GetBitmapInfo() const { return info_.empty() ? nullptr : info_.data(); }
  virtual void* GetBitmap() const { return section_.get(); }
  virtual int ReplaceColor(uint32_t from, uint32_t to);
  // Stretches the whole image into the rectangle of a target image (the drawing surface here).
  virtual int DrawStretched(DwrImageBase& target, int x, int y, int w, int h) const;
  virtual int Draw(DwrImageBase& target, int x, int y) const;

  uint32_t InfoSize() const { return static_cast<uint32_t>(info_.size()); }
  int PaletteEntries() const { return paletteEntries_; }
  // Header fields (the info block holds them little-endian).
  int32_t HeaderHeight() const;
  uint32_t HeaderSizeImage() const;
  uint32_t ColorMask(int i) const;

 private:
  struct Section {
    std::unique_ptr<uint8_t[]> bits;
  };
  void SetHeaderHeight(int32_t height);

  std::vector<uint8_t> info_;
  std::unique_ptr<Section> section_;
  int paletteEntries_ = 0;
};

// The program's image resources (module handles are not used): names to the bytes of an .argb image
// or of a bitmap without its file header.
void DwrRegisterImageResource(const std::string& name, std::vector<uint8_t> bytes);
