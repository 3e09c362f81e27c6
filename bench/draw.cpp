// The per-frame drawing paths: a frame's registrations into the ordering tables and their run, the
// frustum sphere test, the model light set-up, and the unswizzle of a texture at pack assignment.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/runtime/draw/light.h"
#include "prog/runtime/draw/ps2_dealtim2.h"
#include "prog/runtime/memory/work.h"

namespace {

// Times four drawing steps separately on fixed, made-up input. The depth and light benchmarks
// first call CameraAtOrigin, which puts a known view into the shared camera block; the
// registration and unswizzle benchmarks do not use it. The block is zeroed before its matrices and
// vectors are set, since clearing later would wipe them, and FrustumInit comes last because it
// takes the filled block.
void CameraAtOrigin() {
  CamBlock& c = g_SystemWork->camera;
  std::memset(static_cast<void*>(&c), 0, sizeof c);
  MtxUnit(&c.camera);
  MtxUnit(&c.view);
  c.back = Vec4{0, 0, 1, 0};
  c.eye = Vec4{0, 0, 0, 1};
  c.fov = 60.0f;
  FrustumInit(&c);
}

// Counts callback runs, so that every drawn entry has an effect the benchmark can hand to
// DoNotOptimize.
int g_sink = 0;
void Count(void*) { ++g_sink; }

void BM_DrawRegisterFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  DrawRegisterInit();
  int object = 0;
  for (auto _ : state) {
    DrawRegisterReset();
    // The callback ignores its object, so one address serves all entries. Entry 20 passes 20 % 16
    // = 4 and 20 * 7 = 140, which spreads the entries over both arguments.
    for (int i = 0; i < n; ++i) DrawRegister(&object, Count, static_cast<uint32_t>(i % 16), static_cast<uint32_t>(i * 7));
    for (uint32_t t = 0; t < OT_RUN_TABLES; ++t) DrawRegisterRun(t);
  }
  benchmark::DoNotOptimize(g_sink);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DrawRegisterFrame)->Arg(500)->Arg(5000);

void BM_PriorityFromDepth(benchmark::State& state) {
  CameraAtOrigin();
  DrawRegisterReset();
  std::vector<Vec4> centres;
  // The camera's back vector is +z, so these points run away in front of it: point 100 has x (36 -
  // 32) * 100 = 400 and z -5000.
  for (int i = 0; i < 1024; ++i)
    centres.push_back(Vec4{static_cast<float>(i % 64 - 32) * 100.0f, 0.0f, -static_cast<float>(i) * 50.0f, 1.0f});
  size_t i = 0;
  for (auto _ : state) {
    uint16_t priority = 0;
    // The mask wraps the index from 1023 to 0, which works only while the number of centres is a
    // power of two.
    DrawPriorityFromDepth(&centres[i++ & 1023], 50.0f, 0.0f, 10, &priority);
    benchmark::DoNotOptimize(priority);
  }
}
BENCHMARK(BM_PriorityFromDepth);

// Receives the lights and discards them, leaving the set-up itself as the measured work.
class NullPart : public DwrLightReceiver {
 public:
  void ClearLights() override {}
  void AddLight(int, const DwrTextureStage& r) override { benchmark::DoNotOptimize(&r); }
  void EnableLighting(int) override {}
};

void BM_ModelLightSetup(benchmark::State& state) {
  CameraAtOrigin();
  LightDefaultInit();
  RoomLight lights[4]{};
  // One light of each type 0 to 3. The farthest, at (300, 300, 0), is about 424 from the model,
  // well inside the range of 1000.
  for (int i = 0; i < 4; ++i) {
    lights[i].type = static_cast<uint8_t>(i);
    lights[i].colour[0] = lights[i].colour[1] = lights[i].colour[2] = 200;
    lights[i].intensityByte = 128;
    lights[i].range = 1000.0f;
    lights[i].fadeWidth = lights[i].fadeWidthSpot = 200.0f;
    lights[i].intensity = 0.8f;
    lights[i].cutoff = 40.0f;
    lights[i].direction = Vec4{0, -1, 0, 0};
    lights[i].position = Vec4{100.0f * i, 300.0f, 0.0f, 1.0f};
  }
  NullPart render[8];
  LightModelPart parts[8];
  // The parts and the model hold plain pointers to these local arrays, which must outlive the
  // loop.
  for (int i = 0; i < 8; ++i) parts[i] = LightModelPart{0, 0xFF808080u, &render[i]};
  LightModel model{};
  model.radius[0] = 100.0f;
  model.position = Vec4{0, 0, 0, 1};
  for (int i = 0; i < 4; ++i) model.lights[i] = &lights[i];
  model.parts = parts;
  model.partCount = 8;
  uint8_t ambient[4];
  for (auto _ : state) {
    ModelLightSetup(&model, ambient);
    benchmark::DoNotOptimize(ambient);
  }
}
BENCHMARK(BM_ModelLightSetup);

void BM_Unswizzle8(benchmark::State& state) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  std::vector<uint8_t> pixels(side * side);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13);
  for (auto _ : state) {
    // Nothing refills the pixels between iterations, so whatever a call writes there is the next
    // call's input.
    TexUnswizzle8(pixels.data(), side, side);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()));
}
BENCHMARK(BM_Unswizzle8)->Arg(256)->Arg(512);

}  // namespace
