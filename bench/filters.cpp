// The screen filters and the placements: a frame of the particle field at its full 2,048 streaks (the
// run moves and wraps them round the camera, the pass draws them as one node) on the recording backend
// and on the OpenGL backend (the software rasteriser when headless); and the named-package lookups a
// device placement makes (its twenty motion names) in a package of 60 entries.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "bench/frame_loop.h"
#include "dwr/entry/dwr_config.h"
#include "effect/eff_frame.h"
#include "object/etc/etc_blocks.h"
#include "prog/effect/filter/filter_field.h"
#include "prog/effect/filter/filter_pipeline.h"
#include "prog/effect/frame/display_mode.h"
#include "prog/effect/particle/eff_nodes.h"
#include "prog/object/etc/named_pack.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/maths/random.h"
#include "prog/game/states/game.h"
#include "prog/world/view/camera_view.h"
#include "world/work_heap.h"

namespace {

// Times a particle field frame on two backends and, separately, name lookups in a built package.
// FieldFrames holds the set-up and the frame body for both field benchmarks, which differ in the
// device they bring up first and in whether each frame waits for GL to finish. The device must
// exist before FieldFrames runs, since its frame body clears and draws on it.
constexpr int kWidth = 800, kHeight = 600;

void FieldFrames(benchmark::State& state, bool gl) {
  worldtest::WorkHeapOnce(32u << 20);
  DwrScreenConfig.SizeX = kWidth;
  DwrScreenConfig.SizeY = kHeight;
  MainViewSetup();
  FrustumInit();
  DrawRegisterInit();
  const Vec4 eye{0, 200, -1000, 1}, target{0, 0, 0, 1};
  CamBlockSet(&g_SystemWork->camera, &eye, &target, 0.0f, 50.0f);
  CamUpdate();
  SysSetDisplayMode(DISPLAY_WIDTH_GAME, DISPLAY_HEIGHT);
  g_SystemWork->gameState[0] = GAME_STATE_ROOM;
  FilterPipelineInit();
  FilterResetAll();
  // A fixed seed, so both backends start from the same random sequence.
  MathRandSeed(1);
  const Vec4 velocity{0, -20, 5, 0}, spread{4, 4, 4, 0};
  ParticleFieldStart(FIELD_PARTICLES, 220, 230, 255, 200, 0.1f, 0.0f, &velocity, &spread, 3.0f, 8.0f);
  const uint64_t frames = benchframes::DrawFrames(
      state,
      [] {
        DrawRegisterReset();
        EffectCountersReset();
        GameNodeListsClear();
        // Added after the clear, which would otherwise drop it, and before the pipeline run.
        GameNodeListGet(0)->Add(0, &g_RenderViews[0].env);
        FilterPipelineRun();
        for (uint32_t t = 0; t < OT_RUN_TABLES; ++t) DrawRegisterRun(t);
        DwrTheDevice().Clear();
        DwrFrameDraw(GameMainNodeList());
      },
      gl);
  state.counters["nodes"] = static_cast<double>(EffNodeCountsGet().largeNodes);
  // A rate counter is divided by elapsed time, which is wall time here because both benchmarks ask
  // for UseRealTime.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
  ScreenFilterSetRelease();
}

void BM_ParticleField2048Recording(benchmark::State& state) {
  // Declared before the device is made, because its destructor releases the device and then the
  // platform, on the early return too.
  benchframes::RecordingScope scope;
  if (!benchframes::CreateDevice(kWidth, kHeight)) {
    state.SkipWithError("no device");
    return;
  }
  FieldFrames(state, false);
}
BENCHMARK(BM_ParticleField2048Recording)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ParticleField2048Gl(benchmark::State& state) {
  benchframes::OnGlDevice(state, kWidth, kHeight, [&] { FieldFrames(state, true); });
}
BENCHMARK(BM_ParticleField2048Gl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeviceMotionLookups(benchmark::State& state) {
  std::vector<etctest::NamedEntry> entries;
  for (int i = 0; i < 60; ++i) entries.push_back({"et" + std::to_string(1000 + i) + ".bin", std::vector<uint8_t>(256)});
  // Puts the names at even indices into every sixth entry: i = 2 goes to entry 6 and i = 18 to
  // entry 54, within the 60. The ten at odd indices are not put in, so the loop also times
  // searches for names not placed here.
  for (int i = 0; i < 20; i += 2) entries[static_cast<size_t>(i) * 3].name = kEtcDeviceMotionNames[i];
  const std::vector<uint8_t> pack = etctest::NamedPack(entries);
  uint32_t found = 0;
  for (auto _ : state)
    for (const char* name : kEtcDeviceMotionNames)
      found += PackFindEntry(pack.data(), static_cast<uint32_t>(pack.size()), name) != nullptr;
  benchmark::DoNotOptimize(found);
  // One item is one name looked up, twenty per iteration.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 20);
}
BENCHMARK(BM_DeviceMotionLookups);

}  // namespace
