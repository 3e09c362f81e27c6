// What the drawing benchmarks share: an offscreen window with a GL context, and the loop that draws,
// presents and (on GL) waits for one frame per iteration.
#pragma once

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdint>
#include <cstdlib>

#include "dwr/render/dwr_device.h"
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

// The frames drawn; the time of each is the whole frame's.
template <typename Draw>
uint64_t DrawFrames(benchmark::State& state, Draw&& draw, bool gl) {
  uint64_t frames = 0;
  for (auto _ : state) {
    draw();
    DwrTheDevice().Present();
    if (gl) glFinish();
    ++frames;
  }
  return frames;
}

}  // namespace benchframes
