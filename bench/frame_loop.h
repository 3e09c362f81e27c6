// What the drawing benchmarks share: an offscreen window with a GL context, and the loop that draws,
// presents and (on GL) waits for one frame per iteration.
#pragma once

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "dwr/render/dwr_device.h"
#include "host/d3d/backend_record.h"
#include "host/d3d/device.h"
#include "host/host.h"

namespace benchframes {

// False, no platform installed, when no offscreen GL context can be had.
inline bool OpenGlWindow(int width, int height) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  host::Install(host::CreateSdlPlatform());
  host::WindowDesc desc;
  desc.width = width;
  desc.height = height;
  if (host::Current().CreateWindow(desc) && host::Current().HasGL()) return true;
  host::Install(nullptr);
  return false;
}

inline void CloseGlWindow() {
  host::Current().DestroyWindow();
  host::Install(nullptr);
}

// The platform's device at a size; false when it cannot be made.
inline bool CreateDevice(int width, int height) {
  DwrDeviceParams params;
  params.width = static_cast<uint32_t>(width);
  params.height = static_cast<uint32_t>(height);
  return DwrTheDevice().SetParams(params) == 1;
}

// Runs `frames` on a device in an offscreen GL window of the size, then releases both; the benchmark
// is skipped, saying why, when either cannot be had.
template <typename Frames>
void OnGlDevice(benchmark::State& state, int width, int height, Frames&& frames) {
  if (!OpenGlWindow(width, height)) {
    state.SkipWithError("no GL context");
    return;
  }
  if (CreateDevice(width, height))
    frames();
  else
    state.SkipWithError("no device");
  DwrTheDevice().Release();
  CloseGlWindow();
}

// The null platform with recording backends for the scope; the device goes with it.
struct RecordingScope {
  RecordingScope() {
    host::Install(host::CreateNullPlatform());
    host::d3d::SetBackendFactory([] { return std::unique_ptr<host::d3d::Backend>(host::d3d::CreateRecordingBackend()); });
  }
  ~RecordingScope() {
    DwrTheDevice().Release();
    host::d3d::SetBackendFactory(nullptr);
    host::Install(nullptr);
  }
  RecordingScope(const RecordingScope&) = delete;
  RecordingScope& operator=(const RecordingScope&) = delete;
};

// The frames drawn; the time of each is the whole frame's. The counters split it: `draw_ms` the
// frame's drawing, `present_ms` the present (on GL each ends with a finish, so the rasteriser's work
// lands in the part that asked for it), wall time a frame.
template <typename Draw>
uint64_t DrawFrames(benchmark::State& state, Draw&& draw, bool gl) {
  using Clock = std::chrono::steady_clock;
  uint64_t frames = 0;
  Clock::duration drawing{}, presenting{};
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    draw();
    if (gl) glFinish();
    const Clock::time_point drawn = Clock::now();
    DwrTheDevice().Present();
    if (gl) glFinish();
    drawing += drawn - start;
    presenting += Clock::now() - drawn;
    ++frames;
  }
  const double perFrame = frames ? 1.0 / static_cast<double>(frames) : 0.0;
  state.counters["draw_ms"] = std::chrono::duration<double, std::milli>(drawing).count() * perFrame;
  state.counters["present_ms"] = std::chrono::duration<double, std::milli>(presenting).count() * perFrame;
  return frames;
}

}  // namespace benchframes
