/*
 * Owns the Direct3D interface and device and the parameters they were created with. Settings
 * arrive through SetParams, which goes on to Create; that builds the device, publishes it in the
 * shared globals and shows one black picture. Reset keeps the device and brackets the call with
 * notices to the textures, while Create throws the old device away. Frames then run through Clear,
 * the scene calls and Present, which report failure while no device exists.
 */
#include "dwr/render/dwr_device.h"

#include <cstdio>
#include <ctime>

#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/dwr_vertex_shader.h"
#include "dwr/text/dwr_string.h"

using namespace host::d3d;

// Not an owning reference: DwrDevice holds the device and takes this back to null on release.
DwrD3DDevice* DwrSharedDevice = nullptr;
int DwrSharedHwVertexProcessing = 0;
uint32_t DwrScreenWidth = 0;
uint32_t DwrScreenHeight = 0;

DwrDevice::~DwrDevice() { Release(); }

int DwrDevice::SetParams(const DwrDeviceParams& p) {
  if (p.size != sizeof(DwrDeviceParams)) return 0;
  window_ = p.window;
  if (p.width) width_ = p.width;
  if (p.height) height_ = p.height;
  if (p.bitsPerPixel) bitsPerPixel_ = p.bitsPerPixel;
  windowed_ = static_cast<int>(p.windowed);
  stencil_ = static_cast<int>(p.stencil);
  hardwareVertexProcessing_ = static_cast<int>(p.hardwareVertexProcessing);
  reference_ = static_cast<int>(p.reference);
  return Create();
}

int DwrDevice::Create() {
  // The old device goes first, so a failure further down leaves none at all.
  Release();
  d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d_) {
    std::fprintf(stderr, "The display device could not be created: no display interface.\n");
    return 0;
  }
  present_ = {};
  present_.BackBufferWidth = width_;
  present_.BackBufferHeight = height_;
  present_.BackBufferFormat = D3DFMT_X8R8G8B8;
  present_.BackBufferCount = 1;
  present_.SwapEffect = D3DSWAPEFFECT_DISCARD;
  present_.Windowed = windowed_;
  present_.EnableAutoDepthStencil = 1;
  present_.AutoDepthStencilFormat = stencil_ ? D3DFMT_D24S8 : D3DFMT_D16;
  present_.Flags = D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
  present_.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
  const uint32_t type = reference_ ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL;
  // The reference rasteriser gets mixed vertex processing whatever the hardware setting says.
  const uint32_t behaviour = (reference_ || hardwareVertexProcessing_)
                                 ? (D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_MULTITHREADED)
                                 : (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED);
  const HRESULT hr = d3d_->CreateDevice(D3DADAPTER_DEFAULT, type, window_, behaviour, &present_, &device_);
  if (FAILED(hr)) {
    device_ = nullptr;
    std::fprintf(stderr, "The display device could not be created (%ux%u, %s; error 0x%08x).\n", width_, height_,
                 reference_ ? "reference" : "hardware", static_cast<uint32_t>(hr));
    return 0;
  }
  DwrSharedDevice = device_;
  DwrSharedHwVertexProcessing = hardwareVertexProcessing_;
  DwrScreenWidth = width_;
  DwrScreenHeight = height_;
  // An overlay set before this device existed is handed to it here, since a new device knows
  // nothing of the old one's.
  if (overlay_) device_->SetPresentOverlay(overlay_);
  DwrGlobalLitShader.Create();
  // The first Clear gives Present a black picture to show. The second is needed because the
  // discard swap effect leaves the back buffer undefined after a present.
  Clear();
  Present();
  Clear();
  return 1;
}

void DwrDevice::Release() {
  // The shader is released while the device it was created on still exists.
  if (device_) {
    DwrGlobalLitShader.Release();
    device_->Release();
    if (DwrSharedDevice == device_) DwrSharedDevice = nullptr;
  }
  device_ = nullptr;
  if (d3d_) d3d_->Release();
  d3d_ = nullptr;
}

int DwrDevice::ToggleWindowed() {
  windowed_ = windowed_ ? 0 : 1;
  // Reset works from present_, so the new mode has to be written there before the call.
  present_.Windowed = windowed_;
  Reset();
  return 1;
}

int DwrDevice::Reset() {
  if (!device_) return 0;
  // A reset asked for while one is running, for example from a texture's callback, returns at once
  // instead of nesting.
  if (resetBusy_) return 1;
  resetBusy_ = 1;
  // Direct3D refuses a reset while default-pool resources are alive, so the textures hear of it
  // first.
  DwrTexturesOnLostDevice();
  // Reset may write to the structure it is given. A copy keeps present_ as configured and lets the
  // second try start from the same values.
  D3DPRESENT_PARAMETERS p = present_;
  HRESULT hr = device_->Reset(&p);
  if (FAILED(hr)) {
    p = present_;
    hr = device_->Reset(&p);
  }
  DwrTexturesOnResetDevice();
  resetBusy_ = 0;
  if (FAILED(hr)) {
    std::fprintf(stderr, "The display device could not be reset (error 0x%08x).\n", static_cast<uint32_t>(hr));
    return 0;
  }
  return 1;
}

HRESULT DwrDevice::Present() {
  if (!device_) return D3DERR_INVALIDCALL;
  // Counted before the outcome is known, so failed presents are included.
  ++presents_;
  return device_->Present(nullptr, nullptr, 0, nullptr);
}

HRESULT DwrDevice::Clear() {
  if (!device_) return D3DERR_INVALIDCALL;
  // A device clear reaches no further than the viewport, so a smaller one left by drawing is
  // widened first. It stays at full size afterwards.
  const D3DVIEWPORT9 vp{0, 0, width_, height_, 0.0f, 1.0f};
  device_->SetViewport(&vp);
  // Asking to clear a stencil that the depth format lacks makes the whole clear fail.
  const uint32_t flags = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | (stencil_ ? uint32_t{D3DCLEAR_STENCIL} : 0u);
  return device_->Clear(0, nullptr, flags, 0xFF000000u, 1.0f, 0);
}

int DwrDevice::BeginScene() { return device_ && SUCCEEDED(device_->BeginScene()) ? 1 : 0; }

int DwrDevice::EndScene() { return device_ && SUCCEEDED(device_->EndScene()) ? 1 : 0; }

void DwrDevice::SetPresentOverlay(void (*overlay)()) {
  overlay_ = overlay;
  if (device_) device_->SetPresentOverlay(overlay);
}

int DwrDevice::SaveScreenShot(std::string name) {
  if (!device_) return 0;
  // Front buffer data covers the whole screen, so the surface takes the display mode's size and
  // not the back buffer's.
  D3DDISPLAYMODE mode{};
  if (FAILED(device_->GetDisplayMode(0, &mode))) return 0;
  Surface* surface = nullptr;
  if (FAILED(device_->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM,
                                                  &surface, nullptr)))
    return 0;
  D3DLOCKED_RECT locked{};
  if (FAILED(device_->GetFrontBufferData(0, surface)) || FAILED(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
    surface->Release();
    return 0;
  }
  DwrDibImage image;
  const int w = static_cast<int>(mode.Width), h = static_cast<int>(mode.Height);
  // A failure is only noted here, so that the surface is still unlocked and released before the
  // return.
  const bool made = image.Create(w, h, 24) != 0;
  if (made)
    for (int y = 0; y < h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
      for (int x = 0; x < w; ++x) image.SetPixel(x, y, row[x]);
    }
  surface->UnlockRect();
  surface->Release();
  if (!made) return 0;
  if (name.empty()) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 0 prints as 01.
    name = "ScreenShot" + DwrStringFormat("_%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                                          t.tm_hour, t.tm_min, t.tm_sec) +
           ".bmp";
  }
  if (!image.SaveFile(name)) return 0;
  // Made from the BMP just written, read back with its alpha set to 255.
  DwrArgbImage argb;
  if (!argb.LoadBmp(name) || !argb.SaveFile("ScreenShot.argb")) return 0;
  return 1;
}

DwrDevice& DwrTheDevice() {
  // Constructed on the first call; its destructor releases the device at program exit.
  static DwrDevice device;
  return device;
}

void DwrSetDeviceViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ, float maxZ) {
  if (!DwrSharedDevice) return;
  const D3DVIEWPORT9 vp{x, y, width, height, minZ, maxZ};
  DwrSharedDevice->SetViewport(&vp);
}
