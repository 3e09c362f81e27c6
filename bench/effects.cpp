// Particles: a room's pool of 2,000 (capacity entry 2) camera-facing billboards moved by the particle
// pass and drawn by the draw pass and the ordering tables each frame, through the batched billboard
// path and through the shared billboard hook, on the recording backend and on the OpenGL backend (the
// software rasteriser when headless). The frame's world quads hold 1,280 of them; the rest are
// dropped as the pool's limit says.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <vector>

#include "bench/frame_loop.h"
#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_device.h"
#include "effect/eff_blocks.h"
#include "effect/eff_frame.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/data/eff_system.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_nodes.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/view/camera_view.h"
#include "world/work_heap.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;
constexpr uint32_t kParticles = 2000;

class Particles {
 public:
  explicit Particles(bool batched) {
    worldtest::WorkHeapOnce(32u << 20);
    DwrScreenConfig.SizeX = kWidth;
    DwrScreenConfig.SizeY = kHeight;
    MainViewSetup();
    FrustumInit();
    const Vec4 eye{0, 400, -3000, 1}, target{0, 0, 0, 1};
    CamBlockSet(&g_SystemWork->camera, &eye, &target, 0.0f, 50.0f);
    CamUpdate();
    EffSoftReset();
    EffSystemInit();
    EffPoolCreate(kParticles);
    EffTableCreate(16);
    efftest::Block k;
    k.sets.push_back(efftest::TexSet{1, efftest::SpotPack(16, 0x2080FF), 16, 16});
    k.definitions.push_back(efftest::Definition{0, 0, EFF_JOINT_WORLD, {}, {}, {efftest::Billboard(1, 60.0f).Decay(1.0f)}});
    block_ = efftest::EffBlock(k);
    EffDataRegister(block_.data(), static_cast<uint32_t>(block_.size()), 1, 0);
    for (uint32_t i = 0; i < kParticles; ++i) {
      EffParticle* p = nullptr;
      if (!EffParticleFromElement(1, 0, 0, &p, 0)) break;
      p->pos = Vec4{(static_cast<float>(i % 50) - 25) * 60, (static_cast<float>(i / 50 % 10)) * 60,
                    static_cast<float>(i / 500) * 200, 1.0f};
      p->vel = Vec4{0, 0.5f, 0, 1};
      p->drawFlags &= static_cast<uint16_t>(~PDF_STILL);
    }
    if (batched)
      g_SystemWork->stopFlags &= ~STOP_NO_BATCHED_BILLBOARDS;
    else
      g_SystemWork->stopFlags |= STOP_NO_BATCHED_BILLBOARDS;
  }
  ~Particles() {
    g_SystemWork->stopFlags &= ~STOP_NO_BATCHED_BILLBOARDS;
    EffTexturesReleaseAll();
    g_EffWork = nullptr;
  }
  Particles(const Particles&) = delete;
  Particles& operator=(const Particles&) = delete;

  void Frame() {
    EffParticleUpdateAll();
    efftest::DrawEffectFrame();
  }

 private:
  std::vector<uint8_t> block_;
};

void Frames(benchmark::State& state, bool batched, bool gl) {
  Particles scene(batched);
  scene.Frame();
  const uint64_t frames = benchframes::DrawFrames(state, [&] { scene.Frame(); }, gl);
  state.counters["live"] = static_cast<double>(EffParticleLiveCount());
  state.counters["quads"] = static_cast<double>(EffNodeCountsGet().worldQuads);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void Recording(benchmark::State& state, bool batched) {
  benchframes::RecordingScope scope;
  if (!benchframes::CreateDevice(kWidth, kHeight)) {
    state.SkipWithError("no device");
    return;
  }
  Frames(state, batched, false);
}

void BM_TwoThousandBatchedRecording(benchmark::State& state) { Recording(state, true); }
BENCHMARK(BM_TwoThousandBatchedRecording)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TwoThousandUnbatchedRecording(benchmark::State& state) { Recording(state, false); }
BENCHMARK(BM_TwoThousandUnbatchedRecording)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TwoThousandBatchedGl(benchmark::State& state) {
  benchframes::OnGlDevice(state, kWidth, kHeight, [&] { Frames(state, true, true); });
}
BENCHMARK(BM_TwoThousandBatchedGl)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoThousandUnbatchedGl(benchmark::State& state) {
  benchframes::OnGlDevice(state, kWidth, kHeight, [&] { Frames(state, false, true); });
}
BENCHMARK(BM_TwoThousandUnbatchedGl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
