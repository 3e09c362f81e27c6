// The lit scene (a textured cube under three lights and a two-bone ribbon) drawn frame after frame:
// frames per second on the OpenGL backend (the software rasteriser when headless) and on the
// recording backend, and the calls into GL per frame with and without the state cache.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>

#include "dwr/render/dwr_device.h"
#include "dwr/render/scene_fixture.h"
#include "host/d3d/backend_record.h"
#include "host/d3d/device.h"
#include "host/host.h"

namespace {

// The configured screen the game opens by default.
constexpr int kWidth = 800, kHeight = 600;

bool OpenWindow() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  host::Install(host::CreateSdlPlatform());
  host::WindowDesc desc;
  desc.width = kWidth;
  desc.height = kHeight;
  if (host::Current().CreateWindow(desc) && host::Current().HasGL()) return true;
  host::Install(nullptr);
  return false;
}

bool CreateDevice() {
  DwrDeviceParams params;
  params.width = kWidth;
  params.height = kHeight;
  return DwrTheDevice().SetParams(params) == 1;
}

// Each frame is cleared, drawn and presented; on GL it is waited for, so the time is the whole frame's.
void Frames(benchmark::State& state, bool cache, bool gl) {
  DwrSharedDevice->SetStateCache(cache);
  {
    scene::Scene s(kWidth, kHeight);
    s.Draw();
    DwrTheDevice().Present();
    const uint64_t before = DwrSharedDevice->GetBackend().Stats().calls;
    uint64_t frames = 0;
    for (auto _ : state) {
      s.Draw();
      DwrTheDevice().Present();
      if (gl) glFinish();
      ++frames;
    }
    const double calls = static_cast<double>(DwrSharedDevice->GetBackend().Stats().calls - before);
    // The one glFinish a frame is the benchmark's, not the renderer's.
    state.counters["calls_per_frame"] = frames ? calls / static_cast<double>(frames) : 0.0;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  }
  DwrTheDevice().Release();
}

void BM_LitSceneGl(benchmark::State& state) {
  if (!OpenWindow()) {
    state.SkipWithError("no GL context");
    return;
  }
  if (!CreateDevice()) {
    state.SkipWithError("no device");
  } else {
    Frames(state, state.range(0) != 0, true);
  }
  host::Current().DestroyWindow();
  host::Install(nullptr);
}
BENCHMARK(BM_LitSceneGl)->ArgName("cache")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LitSceneRecording(benchmark::State& state) {
  host::Install(host::CreateNullPlatform());
  host::d3d::SetBackendFactory([] { return std::unique_ptr<host::d3d::Backend>(host::d3d::CreateRecordingBackend()); });
  if (!CreateDevice()) {
    state.SkipWithError("no device");
  } else {
    Frames(state, state.range(0) != 0, false);
  }
  host::d3d::SetBackendFactory(nullptr);
  host::Install(nullptr);
}
BENCHMARK(BM_LitSceneRecording)->ArgName("cache")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
