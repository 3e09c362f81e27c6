/*
 * Pairs a texture with its level 0 surface and swaps that surface in as the device's render target
 * 0. Create obtains both or leaves neither. BeginRender holds references to the device's current
 * target and depth surface, and EndRender restores them and drops the references, so each
 * successful BeginRender needs its EndRender before the next one.
 */
#include "dwr/render/target/dwr_render_target.h"

#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_render_env.h"

using namespace host::d3d;

namespace {

void ReleaseSurface(Surface*& s) {
  if (s) s->Release();
  s = nullptr;
}

}  // namespace

DwrRenderTarget::DwrRenderTarget() { lostWithDevice_ = 1; }

DwrRenderTarget::~DwrRenderTarget() { DwrRenderTarget::Release(); }

void DwrRenderTarget::Release() {
  ReleaseSurface(surface_);
  DwrTexture::Release();
}

int DwrRenderTarget::Create(uint32_t width, uint32_t height) {
  Release();
  if (!CreateEx(width, height, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT)) {
    Release();
    return 0;
  }
  if (FAILED(texture_->GetSurfaceLevel(0, &surface_))) {
    surface_ = nullptr;
    Release();
    return 0;
  }
  DwrSharedDevice->ColorFill(surface_, nullptr, 0);
  return 1;
}

int DwrRenderTarget::BeginRender() {
  DwrD3DDevice* device = DwrSharedDevice;
  if (!surface_ || !device) return 0;
  // References left from a bracket that was not ended are dropped first; overwriting the pointers
  // would leak them.
  ReleaseSurface(savedTarget_);
  ReleaseSurface(savedDepth_);
  device->GetRenderTarget(0, &savedTarget_);
  if (FAILED(device->GetDepthStencilSurface(&savedDepth_))) savedDepth_ = nullptr;
  if (FAILED(device->SetRenderTarget(0, surface_))) {
    ReleaseSurface(savedTarget_);
    ReleaseSurface(savedDepth_);
    return 0;
  }
  depthDetached_ = false;
  if (savedDepth_) {
    D3DSURFACE_DESC depth{};
    savedDepth_->GetDesc(&depth);
    // Direct3D 9 needs a depth surface at least as large as the target. A 1024x1024 target over a
    // 1024x768 depth buffer is detached, since 1024 > 768.
    if (width_ > depth.Width || height_ > depth.Height) {
      device->SetDepthStencilSurface(nullptr);
      depthDetached_ = true;
    }
  }
  // Only colour is cleared: a depth buffer that stays attached keeps its contents.
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
  return 1;
}

int DwrRenderTarget::EndRender() {
  DwrD3DDevice* device = DwrSharedDevice;
  if (!surface_) return 0;
  if (device) {
    if (savedTarget_) device->SetRenderTarget(0, savedTarget_);
    if (depthDetached_) device->SetDepthStencilSurface(savedDepth_);
  }
  depthDetached_ = false;
  ReleaseSurface(savedTarget_);
  ReleaseSurface(savedDepth_);
  // SetRenderTarget resets the viewport to the whole target, so this must come after it.
  if (DwrCurrentEnv) DwrCurrentEnv->ApplyViewport();
  return 1;
}

int DwrRenderTarget::CopyBackBuffer() {
  DwrD3DDevice* device = DwrSharedDevice;
  if (!surface_ || !device) return 0;
  Surface* back = nullptr;
  if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return 0;
  const HRESULT hr = device->StretchRect(back, nullptr, surface_, nullptr, D3DTEXF_NONE);
  back->Release();
  return SUCCEEDED(hr) ? 1 : 0;
}
