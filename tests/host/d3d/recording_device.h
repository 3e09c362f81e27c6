// A device on the recording backend with its log on, for tests that check what reaches the backend.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/d3d/backend_record.h"
#include "host/d3d/device.h"

namespace testing_d3d {

// Installs a factory that makes logging recording backends (until the object goes).
class RecordingFactory {
 public:
  RecordingFactory() {
    host::d3d::SetBackendFactory([] {
      auto backend = host::d3d::CreateRecordingBackend();
      backend->EnableLog(true);
      return std::unique_ptr<host::d3d::Backend>(std::move(backend));
    });
  }
  ~RecordingFactory() { host::d3d::SetBackendFactory(nullptr); }
};

inline host::d3d::D3DPRESENT_PARAMETERS PresentParams(uint32_t w, uint32_t h, bool stencil = true) {
  host::d3d::D3DPRESENT_PARAMETERS p{};
  p.BackBufferWidth = w;
  p.BackBufferHeight = h;
  p.BackBufferFormat = host::d3d::D3DFMT_X8R8G8B8;
  p.BackBufferCount = 1;
  p.SwapEffect = host::d3d::D3DSWAPEFFECT_DISCARD;
  p.Windowed = 1;
  p.EnableAutoDepthStencil = 1;
  p.AutoDepthStencilFormat = stencil ? host::d3d::D3DFMT_D24S8 : host::d3d::D3DFMT_D16;
  return p;
}

inline host::d3d::Device* CreateDevice(host::d3d::D3DPRESENT_PARAMETERS p) {
  host::d3d::Direct3D9* d3d = host::d3d::Direct3DCreate9(host::d3d::D3D_SDK_VERSION);
  host::d3d::Device* device = nullptr;
  d3d->CreateDevice(0, host::d3d::D3DDEVTYPE_HAL, 0,
                    host::d3d::D3DCREATE_MIXED_VERTEXPROCESSING | host::d3d::D3DCREATE_MULTITHREADED, &p, &device);
  d3d->Release();
  return device;
}

inline host::d3d::RecordingBackend& Recorder(host::d3d::Device* device) {
  return dynamic_cast<host::d3d::RecordingBackend&>(device->GetBackend());
}

// The log lines since the last call, and the log cleared.
inline std::vector<std::string> Take(host::d3d::Device* device) {
  std::vector<std::string> lines = Recorder(device).Log();
  Recorder(device).ClearLog();
  return lines;
}

}  // namespace testing_d3d
