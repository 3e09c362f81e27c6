// An offscreen SDL window with a GL context for tests that draw on the software rasteriser.
#pragma once

#include <dlfcn.h>

#include <cstdlib>

#include "host/host.h"

namespace testing_d3d {

// The SDL platform on its offscreen driver, installed.
inline void InstallOffscreenSdl() {
  // The software driver keeps a few blocks for itself when it is unloaded with the display; held
  // loaded, they stay reachable for the leak checker.
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  host::Install(host::CreateSdlPlatform());
}

// False (and no platform installed) when no offscreen GL context can be had.
inline bool OpenGlWindow(int width, int height) {
  InstallOffscreenSdl();
  host::WindowDesc desc;
  desc.width = width;
  desc.height = height;
  desc.title = "test";
  if (!host::Current().CreateWindow(desc) || !host::Current().HasGL()) {
    host::Install(nullptr);
    return false;
  }
  return true;
}

inline void CloseGlWindow() {
  host::Current().DestroyWindow();
  host::Install(nullptr);
}

}  // namespace testing_d3d
