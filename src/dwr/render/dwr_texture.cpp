/*
 * Creates Direct3D textures from 32-bit images, carries them through a device loss and shares them
 * by path. Each DwrTexture enters a registry when constructed and leaves it when destroyed, and
 * the device-loss functions walk that registry. A DwrTextureCache is a handle that holds one use
 * of a shared texture in a map keyed by path; the last handle to let go deletes the texture.
 */
#include "dwr/render/dwr_texture.h"

#include <cstring>
#include <map>

#include "dwr/files/dwr_path.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_image.h"

using namespace host::d3d;

std::set<DwrTexture*>* DwrTextureRegistry = nullptr;

namespace {

// Reachable for the whole run, so textures destroyed at exit may still reach it.
std::map<std::string, DwrTexture*>& CacheMap() {
  static auto* map = new std::map<std::string, DwrTexture*>();
  return *map;
}

}  // namespace

// Smallest power of two not below the side: 300 gives 512, 512 stays 512, 0 gives 1.
uint32_t DwrTextureSide(uint32_t side) {
  // 64 bits, because a 32-bit value would shift to 0 for sides above 0x80000000 and the loop would
  // never end.
  uint64_t p = 1;
  while (p < side) p <<= 1;
  return p > 0x80000000ull ? 0x80000000u : static_cast<uint32_t>(p);
}

size_t DwrTextureCacheSize() { return CacheMap().size(); }

DwrTexture::DwrTexture() {
  if (!DwrTextureRegistry) DwrTextureRegistry = new std::set<DwrTexture*>();
  DwrTextureRegistry->insert(this);
}

DwrTexture::~DwrTexture() {
  DwrTexture::Release();
  if (DwrTextureRegistry) {
    DwrTextureRegistry->erase(this);
    // The set goes with its last texture, and the next constructor makes a new one, so users must
    // check the pointer for null.
    if (DwrTextureRegistry->empty()) {
      delete DwrTextureRegistry;
      DwrTextureRegistry = nullptr;
    }
  }
}

// width_ and height_ are kept, since OnResetDevice needs them to make the texture again.
void DwrTexture::Release() {
  if (texture_) texture_->Release();
  texture_ = nullptr;
  useCount_ = 0;
}

int DwrTexture::CreateEx(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                         uint32_t pool) {
  if (!DwrSharedDevice) return 0;
  // Releases the Direct3D object directly, because DwrTexture::Release would also zero useCount_,
  // which DwrTextureCache::Load has raised by now. The old texture is gone even if a later step
  // fails.
  if (texture_) texture_->Release();
  texture_ = nullptr;
  if (width == 0 || height == 0) return 0;
  D3DCAPS9 caps{};
  if (FAILED(DwrSharedDevice->GetDeviceCaps(&caps))) return 0;
  // A request for 300 x 200 becomes 512 x 256, or 512 x 512 on square-only devices, then is cut to
  // the device limits. width_ and height_ record this final size, not the requested one.
  uint32_t w = DwrTextureSide(width), h = DwrTextureSide(height);
  if (caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) w = h = w > h ? w : h;
  if (w >= caps.MaxTextureWidth) w = caps.MaxTextureWidth;
  if (h >= caps.MaxTextureHeight) h = caps.MaxTextureHeight;
  Texture* t = nullptr;
  if (FAILED(DwrSharedDevice->CreateTexture(w, h, levels, usage, static_cast<D3DFORMAT>(format),
                                            static_cast<D3DPOOL>(pool), &t, nullptr)))
    return 0;
  texture_ = t;
  width_ = w;
  height_ = h;
  return 1;
}

int DwrTexture::Create(uint32_t width, uint32_t height) {
  return CreateEx(width, height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED);
}

// The image lands unscaled in the top left corner. For 300 x 200 in a 512 x 256 texture, the rest
// is not written and the image ends at u = 300 / 512. An image beyond the device limit is cropped.
int DwrTexture::CopyFromImage(const DwrImageBase& image) {
  if (image.GetBitsPerPixel() != 32 || !image.GetPixelsConst()) return 0;
  const int iw = image.GetWidth(), ih = image.GetHeight();
  if (iw <= 0 || ih <= 0) return 0;
  if (!Create(static_cast<uint32_t>(iw), static_cast<uint32_t>(ih))) return 0;
  const uint8_t* src = image.GetPixelsConst();
  const int stride = image.GetStride();
  D3DLOCKED_RECT locked{};
  if (FAILED(texture_->LockRect(0, &locked, nullptr, 0))) return 0;
  const uint32_t rows = height_ < static_cast<uint32_t>(ih) ? height_ : static_cast<uint32_t>(ih);
  const uint32_t cols = width_ < static_cast<uint32_t>(iw) ? width_ : static_cast<uint32_t>(iw);
  // Copied row by row because the texture's pitch and the image's stride can differ.
  for (uint32_t y = 0; y < rows; ++y)
    std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch), src + size_t(y) * size_t(stride),
                size_t(cols) * 4);
  texture_->UnlockRect(0);
  return 1;
}

int DwrTexture::CopyFromImageOpaque(const DwrImageBase& image) {
  DwrImage copy;
  // A failed copy returns before the present texture is touched.
  if (!copy.CopyFrom(image)) return 0;
  return CopyFromImage(copy);
}

int DwrTexture::LoadArgb(const std::string& path) {
  DwrArgbImage image;
  return image.LoadFile(path) ? CopyFromImage(image) : 0;
}

int DwrTexture::LoadTga(const std::string& path) {
  DwrTgaImage image;
  return image.LoadFile(path) ? CopyFromImage(image) : 0;
}

int DwrTexture::LoadBmp(const std::string& path) {
  DwrImage image;
  return image.LoadBmp(path) ? CopyFromImage(image) : 0;
}

int DwrTexture::Load(const std::string& path) {
  const std::string absolute = DwrMakeAbsolutePath(path);
  const std::string ext = DwrStringToLower(absolute);
  if (ext == "argb") return LoadArgb(absolute);
  if (ext == "bmp") return LoadBmp(absolute);
  if (ext == "tga") return LoadTga(absolute);
  return 0;
}

int DwrTexture::OnLostDevice() {
  if (lostWithDevice_) {
    // Remembers that there was a texture, so that only those are made again; a second loss before
    // the reset keeps the mark.
    if (texture_) restorePending_ = 1;
    Release();
  }
  return 1;
}

int DwrTexture::OnResetDevice() {
  if (lostWithDevice_ && restorePending_) {
    // Brings back the size, not the pixels, which have to be filled again. The stored sides are
    // already rounded, so 512 stays 512.
    Create(width_, height_);
    restorePending_ = 0;
  }
  return 1;
}

void DwrTexturesOnLostDevice() {
  if (!DwrTextureRegistry) return;
  // Walks a copy, since a callback that adds or removes a texture would disturb the live set. A
  // callback must not destroy a texture that is still to be visited.
  const std::set<DwrTexture*> all = *DwrTextureRegistry;
  for (DwrTexture* t : all) t->OnLostDevice();
}

void DwrTexturesOnResetDevice() {
  if (!DwrTextureRegistry) return;
  const std::set<DwrTexture*> all = *DwrTextureRegistry;
  for (DwrTexture* t : all) t->OnResetDevice();
}

DwrTextureCache::~DwrTextureCache() { DwrTextureCache::Release(); }

int DwrTextureCache::Load(const std::string& path) {
  // Must come before name_ changes, because Release erases the map entry under the old name.
  Release();
  name_ = path;
  std::map<std::string, DwrTexture*>& map = CacheMap();
  // The path is the key exactly as given, so two spellings of one file make two textures.
  auto it = map.find(path);
  if (it == map.end()) {
    auto* texture = new DwrTexture();
    shared_ = texture;
    ++texture->useCount_;
    map[path] = texture;
    // The result is not passed on: the 1 returned below does not tell whether the pixels were
    // loaded.
    texture->Load(path);
  } else {
    shared_ = it->second;
    ++shared_->useCount_;
  }
  return 1;
}

void DwrTextureCache::Release() {
  if (!shared_) return;
  // With two handles the first release takes the count from 2 to 1 and the texture stays; the
  // second reaches 0, and it leaves the map before it is deleted.
  if (--shared_->useCount_ <= 0) {
    shared_->Release();
    CacheMap().erase(name_);
    delete shared_;
  }
  shared_ = nullptr;
}
