// The display device: a Direct3D-9-shaped front over the host's GL context. This first slice holds
// what the frame pacer and the view set-up use (viewport, clear, present, scene brackets); the render
// states, textures and shaders join it with the renderer.
#pragma once

#include <cstdint>

enum : uint32_t {
  D3DCLEAR_TARGET = 0x1,
  D3DCLEAR_ZBUFFER = 0x2,
  D3DCLEAR_STENCIL = 0x4,
};

struct DwrViewport {
  int x = 0, y = 0, width = 0, height = 0;
  float minZ = 0.0f, maxZ = 1.0f;
};

struct DwrDeviceParams {
  uint32_t size = 40;
  uint32_t reserved = 0;
  uint32_t window = 0;
  uint32_t width = 800;
  uint32_t height = 600;
  uint32_t bitsPerPixel = 32;
  uint32_t windowed = 1;
  uint32_t stencil = 1;
  uint32_t mixedVertexProcessing = 1;
  uint32_t reference = 0;
};
static_assert(sizeof(DwrDeviceParams) == 40);

class DwrDevice {
 public:
  int Create(const DwrDeviceParams& params);
  void Release();
  bool IsCreated() const { return created_; }
  bool IsWindowed() const { return params_.windowed != 0; }
  bool HasStencil() const { return params_.stencil != 0; }
  int Reset();

  void SetViewport(const DwrViewport& vp);
  const DwrViewport& Viewport() const { return viewport_; }
  void Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil);
  int BeginScene();
  int EndScene();
  int Present();

  // Counters for tests and the frame statistics.
  uint32_t PresentCount() const { return presents_; }

 private:
  DwrDeviceParams params_{};
  DwrViewport viewport_{};
  bool created_ = false;
  uint32_t presents_ = 0;
};

DwrDevice& DwrTheDevice();
