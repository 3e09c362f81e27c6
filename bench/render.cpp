// The lit scene (a textured cube under three lights and a two-bone ribbon) drawn frame after frame:
// frames per second on the OpenGL backend (the software rasteriser when headless) and on the
// recording backend, and the calls into GL per frame with and without the state cache.
#include <benchmark/benchmark.h>

#include "bench/frame_loop.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/scene_fixture.h"
#include "host/d3d/backend_record.h"
#include "host/d3d/device.h"
#include "host/host.h"

namespace {

// The configured screen the game opens by default.
constexpr int kWidth = 800, kHeight = 600;

bool CreateDevice() { return benchframes::CreateDevice(kWidth, kHeight); }

// Each frame is cleared, drawn and presented; on GL it is waited for, so the time is the whole frame's.
void Frames(benchmark::State& state, bool cache, bool gl) {
  DwrSharedDevice->SetStateCache(cache);
  {
    scene::Scene s(kWidth, kHeight);
    s.Draw();
    DwrTheDevice().Present();
    const uint64_t before = DwrSharedDevice->GetBackend().Stats().calls;
    const uint64_t frames = benchframes::DrawFrames(state, [&] { s.Draw(); }, gl);
    const double calls = static_cast<double>(DwrSharedDevice->GetBackend().Stats().calls - before);
    // The one glFinish a frame is the benchmark's, not the renderer's.
    state.counters["calls_per_frame"] = frames ? calls / static_cast<double>(frames) : 0.0;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  }
  DwrTheDevice().Release();
}

void BM_LitSceneGl(benchmark::State& state) {
  benchframes::OnGlDevice(state, kWidth, kHeight, [&] { Frames(state, state.range(0) != 0, true); });
}
BENCHMARK(BM_LitSceneGl)->ArgName("cache")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LitSceneRecording(benchmark::State& state) {
  benchframes::RecordingScope recording;
  if (!CreateDevice()) {
    state.SkipWithError("no device");
  } else {
    Frames(state, state.range(0) != 0, false);
  }
}
BENCHMARK(BM_LitSceneRecording)->ArgName("cache")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
