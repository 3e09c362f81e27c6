// The program's one display device: created from the screen settings at start-up, reset when the
// window or display changes, and used every frame for Clear, Present and the scene brackets. A
// successful creation publishes the device and the back-buffer size in the shared values below, which
// the rest of the renderer reads directly.
#pragma once

#include <cstdint>
#include <string>

#include "host/d3d/device.h"

using DwrD3DDevice = host::d3d::Device;

// Ten words: size (40), a word not used, window handle (0: the program's window), width, height,
// bits per pixel, windowed, stencil, hardware vertex processing, reference rasteriser. A width,
// height or depth of 0 keeps the current value.
struct DwrDeviceParams {
  uint32_t size = 40;
  uint32_t reserved = 0;
  uint32_t window = 0;
  uint32_t width = 800;
  uint32_t height = 600;
  uint32_t bitsPerPixel = 32;
  uint32_t windowed = 1;
  uint32_t stencil = 1;
  uint32_t hardwareVertexProcessing = 1;
  uint32_t reference = 0;
};
static_assert(sizeof(DwrDeviceParams) == 40);

class DwrDevice {
 public:
  DwrDevice() = default;
  DwrDevice(const DwrDevice&) = delete;
  DwrDevice& operator=(const DwrDevice&) = delete;
  virtual ~DwrDevice();

  // 0 when the size word is not 40, else the result of Create.
  virtual int SetParams(const DwrDeviceParams& params);
  // Rebuilds the device from scratch: 1 created, 0 failed (with a message naming the step).
  virtual int Create();
  virtual void Release();
  virtual int IsWindowed() const { return windowed_; }
  virtual int IsFullScreen() const { return windowed_ ? 0 : 1; }
  virtual int ToggleWindowed();
  // 0 without a device, and 0 when the device refused to reset twice; else 1.
  virtual int Reset();
  virtual uint32_t GetWidth() const { return width_; }
  virtual uint32_t GetHeight() const { return height_; }
  virtual DwrD3DDevice* GetD3DDevice() const { return device_; }
  virtual host::d3d::HRESULT Present();
  // The whole back buffer to opaque black, depth 1.0 and (with a stencil) stencil 0.
  virtual host::d3d::HRESULT Clear();
  virtual int BeginScene();
  virtual int EndScene();
  // The front buffer as a BMP (named after the local time when the name is empty) and as
  // "ScreenShot.argb"; 1 saved, 0 failed.
  virtual int SaveScreenShot(std::string name);

  bool IsCreated() const { return device_ != nullptr; }
  bool HasStencil() const { return stencil_ != 0; }
  // Presents since start-up (tests and frame statistics).
  uint32_t PresentCount() const { return presents_; }
  // Drawn over the window's picture at every present.
  void SetPresentOverlay(void (*overlay)());

 private:
  uint32_t window_ = 0;
  uint32_t width_ = 640;
  uint32_t height_ = 480;
  uint32_t bitsPerPixel_ = 32;
  int windowed_ = 0;
  int stencil_ = 0;
  int hardwareVertexProcessing_ = 0;
  int reference_ = 0;
  host::d3d::Direct3D9* d3d_ = nullptr;
  DwrD3DDevice* device_ = nullptr;
  host::d3d::D3DPRESENT_PARAMETERS present_{};
  int resetBusy_ = 0;
  uint32_t presents_ = 0;
  void (*overlay_)() = nullptr;
};

DwrDevice& DwrTheDevice();

// Published by a successful Create. Create releases the old device first, so after a failed one
// DwrSharedDevice is null (as after Release) while the other three keep what the last successful
// Create published.
extern DwrD3DDevice* DwrSharedDevice;
extern int DwrSharedHwVertexProcessing;
extern uint32_t DwrScreenWidth;
extern uint32_t DwrScreenHeight;

// Sets a viewport on the shared device (nothing without one).
void DwrSetDeviceViewport(uint32_t x, uint32_t y, uint32_t width, uint32_t height, float minZ, float maxZ);
