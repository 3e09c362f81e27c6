// The device's back buffer read back as ARGB pixels (the main thread only); empty when it cannot be
// read. Free of the test framework, for the drivers the benchmarks share.
#pragma once

#include <cstdint>
#include <vector>

#include "dwr/render/dwr_device.h"

inline std::vector<uint32_t> DwrBackBufferRead(int width, int height) {
  using namespace host::d3d;
  Surface* back = nullptr;
  Surface* copy = nullptr;
  std::vector<uint32_t> out;
  DwrSharedDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back);
  DwrSharedDevice->CreateOffscreenPlainSurface(uint32_t(width), uint32_t(height), D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                               &copy, nullptr);
  if (back && copy && DwrSharedDevice->GetRenderTargetData(back, copy) == D3D_OK) {
    D3DLOCKED_RECT locked{};
    copy->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    const auto* p = static_cast<const uint32_t*>(locked.pBits);
    out.assign(p, p + size_t(width) * size_t(height));
    copy->UnlockRect();
  }
  if (copy) copy->Release();
  if (back) back->Release();
  return out;
}
