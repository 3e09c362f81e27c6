#include "dwr/render/dwr_device.h"

#include "host/gfx.h"
#include "host/host.h"

int DwrDevice::Create(const DwrDeviceParams& params) {
  if (params.size != sizeof(DwrDeviceParams)) return 0;
  if (!host::Current().HasWindow()) return 0;
  params_ = params;
  created_ = true;
  viewport_ = {0, 0, static_cast<int>(params.width), static_cast<int>(params.height), 0.0f, 1.0f};
  return 1;
}

void DwrDevice::Release() { created_ = false; }

int DwrDevice::Reset() { return created_ ? 1 : 0; }

void DwrDevice::SetViewport(const DwrViewport& vp) {
  viewport_ = vp;
  host::gfx::Viewport(vp.x, vp.y, vp.width, vp.height, vp.minZ, vp.maxZ);
}

void DwrDevice::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) {
  uint32_t f = 0;
  if (flags & D3DCLEAR_TARGET) f |= host::gfx::kClearTarget;
  if (flags & D3DCLEAR_ZBUFFER) f |= host::gfx::kClearDepth;
  if (flags & D3DCLEAR_STENCIL) f |= host::gfx::kClearStencil;
  host::gfx::Clear(f, argb, z, static_cast<int>(stencil));
}

int DwrDevice::BeginScene() { return created_ ? 1 : 0; }

int DwrDevice::EndScene() { return created_ ? 1 : 0; }

int DwrDevice::Present() {
  ++presents_;
  host::Current().SwapBuffers();
  return 1;
}

DwrDevice& DwrTheDevice() {
  static DwrDevice device;
  return device;
}
