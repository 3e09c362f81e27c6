// A texture that can be drawn into: one A8R8G8B8 level in the default pool, released and re-created
// around every device reset (black again after one), and able to take a stretched copy of the back
// buffer. BeginRender and EndRender bracket drawing into it; they do not nest.
//
// A target keeps the device's depth buffer while it renders when that buffer covers it; one larger
// than the depth buffer (sides are rounded up to powers of two, so a full-screen target outgrows the
// back buffer) renders with no depth buffer at all rather than with a depth area smaller than itself.
#pragma once

#include <cstdint>

#include "dwr/render/dwr_texture.h"

class DwrRenderTarget : public DwrTexture {
 public:
  DwrRenderTarget();
  ~DwrRenderTarget() override;

  // 1 created (sides rounded up to powers of two and clamped to the device), the surface filled
  // with 0; 0 failed, with no texture left.
  int Create(uint32_t width, uint32_t height) override;
  // The surface, then the texture.
  void Release() override;
  // Keeps the device's render target and depth buffer, makes this the render target and clears it
  // to transparent black; 0 without a surface or when the device refuses it (nothing changed).
  virtual int BeginRender();
  // Puts the kept render target and depth buffer back and sets the current environment's viewport
  // again; 0 without a surface.
  virtual int EndRender();
  // The whole back buffer stretched onto the whole surface, unfiltered; 1 copied, 0 failed.
  virtual int CopyBackBuffer();

  host::d3d::Surface* GetSurface() const { return surface_; }

 private:
  host::d3d::Surface* surface_ = nullptr;
  host::d3d::Surface* savedTarget_ = nullptr;
  host::d3d::Surface* savedDepth_ = nullptr;
  bool depthDetached_ = false;
};
