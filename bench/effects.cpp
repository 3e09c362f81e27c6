// Particles: a room's pool of n (2,000 is capacity entry 2; n the argument) camera-facing billboards moved by the particle
// pass and drawn by the draw pass and the ordering tables each frame, through the batched billboard
// path and through the shared billboard hook, on the recording backend and on the OpenGL backend (the
// software rasteriser when headless). The frame's world quads hold 1,280 of them; the rest are
// dropped as the pool's limit says. And a pool of 2,000 mixed over the classes: billboards, streaks,
// strands (with their trail buffers), tiled sprites and a field round the camera.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <vector>

#include "bench/frame_loop.h"
#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_device.h"
#include "host/d3d/backend_gl.h"
#include "host/d3d/device.h"
#include "effect/eff_blocks.h"
#include "effect/eff_frame.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/data/eff_system.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_classes.h"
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

// The billboard counts the batched and unbatched paths are measured at.
void Counts(benchmark::internal::Benchmark* b) { b->Arg(500)->Arg(2000)->ArgNames({"n"}); }

// The effect system on an 800 by 600 view from (0, 400, -3000), with a pool of `count` and the block's
// definition 0 (texture set 1, a soft spot) as bank 1.
class EffectScene {
 public:
  explicit EffectScene(const std::vector<efftest::Element>& elements, uint32_t count = kParticles) {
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
    EffPoolCreate(count);
    EffTableCreate(16);
    EffSetPrewarmFrames(0);
    efftest::Block k;
    k.sets.push_back(efftest::TexSet{1, efftest::SpotPack(16, 0x2080FF), 16, 16});
    k.definitions.push_back(efftest::Definition{0, 0, EFF_JOINT_WORLD, {}, {}, elements});
    block_ = efftest::EffBlock(k);
    EffDataRegister(block_.data(), static_cast<uint32_t>(block_.size()), 1, 0);
  }
  ~EffectScene() {
    g_SystemWork->stopFlags &= ~STOP_NO_BATCHED_BILLBOARDS;
    EffTexturesReleaseAll();
    g_EffWork = nullptr;
  }
  EffectScene(const EffectScene&) = delete;
  EffectScene& operator=(const EffectScene&) = delete;

  void Frame() {
    EffParticleUpdateAll();
    efftest::DrawEffectFrame();
  }
  // Particle i of element n on the grid of 50 by 10 by 4, or null when the pool is full.
  static EffParticle* Place(int element, uint32_t i) {
    EffParticle* p = nullptr;
    if (!EffParticleFromElement(1, 0, element, &p, 0)) return nullptr;
    p->pos = Vec4{(static_cast<float>(i % 50) - 25) * 60, static_cast<float>(i / 50 % 10) * 60,
                  static_cast<float>(i / 500) * 200, 1.0f};
    return p;
  }

 private:
  std::vector<uint8_t> block_;
};

class Particles : public EffectScene {
 public:
  Particles(bool batched, uint32_t count) : EffectScene({efftest::Billboard(1, 60.0f).Decay(1.0f)}, count) {
    for (uint32_t i = 0; i < count; ++i) {
      EffParticle* p = Place(0, i);
      if (!p) break;
      p->vel = Vec4{0, 0.5f, 0, 1};
      p->drawFlags &= static_cast<uint16_t>(~PDF_STILL);
    }
    if (batched)
      g_SystemWork->stopFlags &= ~STOP_NO_BATCHED_BILLBOARDS;
    else
      g_SystemWork->stopFlags |= STOP_NO_BATCHED_BILLBOARDS;
  }
};

// The mixed pool: 1,000 billboards, 200 streaks, 50 strands of 12 points (a head and two buffers of a
// head and two chunks: 350 slots), 150 tiled sprites of 2 by 2 repeats and 300 field particles.
std::vector<efftest::Element> MixedElements() {
  using efftest::Billboard;
  return {Billboard(1, 60.0f).V3(EL_VEL, 0, 0.5f, 0).F32(EL_DRAG, 1.0f),
          Billboard(1).Kind(EFF_PT_STREAK).Size(10, 3).V3(EL_VEL, 6, 4, 0).V3(EL_ACCEL, 0, -0.1f, 0).F32(EL_DRAG, 1.0f),
          Billboard(1).Kind(EFF_PT_STRAND).Size(4, 1).U8(EL_CLASS, 10).F32(0xD8, 20).F32(0xDC, 90).V3(0xE4, 0, -1, 0),
          Billboard(1, 120.0f).Kind(EFF_PT_TILED_SPRITE).U8(EL_CLASS, 10).U8(EL_CLASS + 1, 10).U32(0xCC, 5),
          Billboard(1, 30.0f).Kind(EFF_PT_AMBIENT_FIELD).F32(EL_POS_SPREAD + 8, 1500).V3(EL_VEL, 0, -2, 0).F32(EL_DRAG, 1.0f)};
}

class MixedParticles : public EffectScene {
 public:
  MixedParticles() : EffectScene(MixedElements()) {
    const uint32_t counts[5] = {1000, 200, 50, 150, 300};
    uint32_t n = 0;
    for (int element = 0; element < 5; ++element)
      for (uint32_t i = 0; i < counts[element]; ++i, ++n) {
        if (element == 4) {  // the field finds its own place round the camera
          EffParticle* p = nullptr;
          EffParticleFromElement(1, 0, element, &p, 0);
        } else {
          Place(element, n);
        }
      }
  }
};

template <class Scene, class... Args>
void Frames(benchmark::State& state, bool gl, Args... args) {
  Scene scene(args...);
  scene.Frame();
  const host::d3d::BackendStats before = DwrSharedDevice->GetBackend().Stats();
  const uint64_t uploadsBefore = host::d3d::GlBufferUploads();
  const uint64_t frames = benchframes::DrawFrames(state, [&] { scene.Frame(); }, gl);
  const host::d3d::BackendStats after = DwrSharedDevice->GetBackend().Stats();
  const double perFrame = frames ? 1.0 / static_cast<double>(frames) : 0.0;
  state.counters["draws_per_frame"] = static_cast<double>(after.draws - before.draws) * perFrame;
  state.counters["calls_per_frame"] = static_cast<double>(after.calls - before.calls) * perFrame;
  if (gl) state.counters["uploads_per_frame"] = static_cast<double>(host::d3d::GlBufferUploads() - uploadsBefore) * perFrame;
  state.counters["live"] = static_cast<double>(EffParticleLiveCount());
  state.counters["quads"] = static_cast<double>(EffNodeCountsGet().worldQuads);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

bool RecordingDevice(benchmark::State& state) {
  if (benchframes::CreateDevice(kWidth, kHeight)) return true;
  state.SkipWithError("no device");
  return false;
}

uint32_t Count(const benchmark::State& state) { return static_cast<uint32_t>(state.range(0)); }

void Recording(benchmark::State& state, bool batched) {
  benchframes::RecordingScope scope;
  if (RecordingDevice(state)) Frames<Particles>(state, false, batched, Count(state));
}

void BM_BatchedRecording(benchmark::State& state) { Recording(state, true); }
BENCHMARK(BM_BatchedRecording)->Apply(Counts)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_UnbatchedRecording(benchmark::State& state) { Recording(state, false); }
BENCHMARK(BM_UnbatchedRecording)->Apply(Counts)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BatchedGl(benchmark::State& state) {
  benchframes::OnGlDevice(state, kWidth, kHeight, [&] { Frames<Particles>(state, true, true, Count(state)); });
}
BENCHMARK(BM_BatchedGl)->Apply(Counts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_UnbatchedGl(benchmark::State& state) {
  benchframes::OnGlDevice(state, kWidth, kHeight, [&] { Frames<Particles>(state, true, false, Count(state)); });
}
BENCHMARK(BM_UnbatchedGl)->Apply(Counts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TwoThousandMixedRecording(benchmark::State& state) {
  benchframes::RecordingScope scope;
  if (RecordingDevice(state)) Frames<MixedParticles>(state, false);
}
BENCHMARK(BM_TwoThousandMixedRecording)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TwoThousandMixedGl(benchmark::State& state) {
  benchframes::OnGlDevice(state, kWidth, kHeight, [&] { Frames<MixedParticles>(state, true); });
}
BENCHMARK(BM_TwoThousandMixedGl)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
