// PC models: loading a 5,000-vertex skinned model from ".x" text and from ".pmd", and drawing 60
// skinned characters a frame through the model draw registration, on the OpenGL backend (the software
// rasteriser when headless) and on the recording backend.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

#include "bench/frame_loop.h"
#include "dwr/dwr_temp_tree.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/model/dwr_model.h"
#include "dwr/render/model/x_fixture.h"
#include "host/d3d/backend_record.h"
#include "host/d3d/device.h"
#include "host/host.h"
#include "world/draw/model_draw_fixture.h"
#include "world/work_heap.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

bool CreateDevice() { return benchframes::CreateDevice(kWidth, kHeight); }

// A device on the recording backend for the scope.
struct Recording {
  benchframes::RecordingScope scope;
  bool ok = CreateDevice();
};

// The 5,000-vertex tube (100 rings of 50) as ".x" and as ".pmd".
struct Files {
  Files() {
    tree.File("big.x", xfix::SkinnedTube(12, 100, 50, 0.2f, 0.3f));
    DwrModel m;
    m.Load(tree.Host("big.x"));
    vertices = static_cast<int>(m.Part(0)->positions.size());
    m.SavePmd(tree.Host("big.pmd"));
  }
  DwrTempTree tree;
  int vertices = 0;
};

void Load(benchmark::State& state, const char* name) {
  Recording device;
  Files files;
  const std::string path = files.tree.Host(name);
  for (auto _ : state) {
    DwrModel m;
    if (!m.Load(path)) {
      state.SkipWithError("the model does not load");
      break;
    }
    benchmark::DoNotOptimize(m.PartCount());
  }
  state.counters["vertices"] = files.vertices;
}

void BM_LoadX5000(benchmark::State& state) { Load(state, "big.x"); }
BENCHMARK(BM_LoadX5000)->Unit(benchmark::kMillisecond);

void BM_LoadPmd5000(benchmark::State& state) { Load(state, "big.pmd"); }
BENCHMARK(BM_LoadPmd5000)->Unit(benchmark::kMillisecond);

void Frames(benchmark::State& state, bool gl) {
  worldtest::WorkHeapOnce(32u << 20);
  drawtest::Characters crowd(60, kWidth, kHeight);
  crowd.Frame();
  uint64_t frames = 0;
  for (auto _ : state) {
    crowd.Frame();
    DwrTheDevice().Present();
    if (gl) glFinish();
    ++frames;
  }
  state.counters["draws_per_frame"] = static_cast<double>(GameNodeListGet(6)->NodeCount(0));
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void BM_SixtySkinnedGl(benchmark::State& state) {
  benchframes::OnGlDevice(state, kWidth, kHeight, [&] { Frames(state, true); });
}
BENCHMARK(BM_SixtySkinnedGl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SixtySkinnedRecording(benchmark::State& state) {
  Recording device;
  if (!device.ok) {
    state.SkipWithError("no device");
    return;
  }
  Frames(state, false);
}
BENCHMARK(BM_SixtySkinnedRecording)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
