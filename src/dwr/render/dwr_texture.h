// Textures: one single-level A8R8G8B8 texture in the managed pool, filled from a CPU image or loaded
// from an image file chosen by its extension. Sides are rounded up to powers of two (and squared on a
// device that asks for it); the image lands in the top-left corner. Every texture is entered in a
// registry through which a device reset releases and rebuilds those lost with the device.
//
// The cache texture shares one texture per path among its users, counted; the last user's release
// frees it.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "host/d3d/device.h"

class DwrImageBase;

class DwrTexture {
 public:
  DwrTexture();
  DwrTexture(const DwrTexture&) = delete;
  DwrTexture& operator=(const DwrTexture&) = delete;

  virtual int LoadArgb(const std::string& path);
  virtual int LoadTga(const std::string& path);
  virtual int LoadBmp(const std::string& path);
  virtual int OnLostDevice();
  virtual int OnResetDevice();
  virtual ~DwrTexture();
  // Any image that answers GetPixel, made opaque.
  virtual int CopyFromImageOpaque(const DwrImageBase& image);
  // A 32-bit image, copied as it is; 0 for another depth or when the texture cannot be written.
  virtual int CopyFromImage(const DwrImageBase& image);
  virtual int Create(uint32_t width, uint32_t height);
  virtual int CreateEx(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                       uint32_t pool);
  // By the lower-case extension: "argb", "bmp" or "tga"; 0 for any other (the texture unchanged).
  virtual int Load(const std::string& path);
  virtual void Release();
  virtual uint32_t GetWidth() const { return width_; }
  virtual uint32_t GetHeight() const { return height_; }
  virtual host::d3d::Texture* GetD3DTexture() const { return texture_; }

  int32_t UseCount() const { return useCount_; }
  int32_t LostWithDevice() const { return lostWithDevice_; }

 protected:
  uint32_t width_ = 0;
  uint32_t height_ = 0;
  host::d3d::Texture* texture_ = nullptr;
  int32_t lostWithDevice_ = 0;
  int32_t restorePending_ = 0;
  int32_t useCount_ = 0;

 private:
  friend class DwrTextureCache;
};

class DwrTextureCache : public DwrTexture {
 public:
  ~DwrTextureCache() override;
  // Shares or loads the texture of the path (an object already bound gives its old one up first);
  // always 1: a file that cannot be loaded leaves an empty shared texture under its path.
  int Load(const std::string& path) override;
  void Release() override;
  uint32_t GetWidth() const override { return shared_ ? shared_->GetWidth() : 0; }
  uint32_t GetHeight() const override { return shared_ ? shared_->GetHeight() : 0; }
  host::d3d::Texture* GetD3DTexture() const override { return shared_ ? shared_->GetD3DTexture() : nullptr; }

  const std::string& GetName() const { return name_; }
  DwrTexture* Shared() const { return shared_; }

 private:
  DwrTexture* shared_ = nullptr;
  std::string name_;
};

// Every live texture, ordered by address; null while there is none.
extern std::set<DwrTexture*>* DwrTextureRegistry;
void DwrTexturesOnLostDevice();
void DwrTexturesOnResetDevice();
// Paths with a shared texture (exact byte strings), for tests.
size_t DwrTextureCacheSize();

// The next power of two at or above a side (1 stays 1).
uint32_t DwrTextureSide(uint32_t side);
