// The few drawing calls the frame loop needs before the device stand-in exists: viewport, clear and
// read-back, on the current platform's GL context. Without GL they do nothing (read-back gives 0).
#pragma once

#include <cstdint>

namespace host::gfx {

// Window coordinates with the origin at the top left, as the game's viewports are given.
void Viewport(int x, int y, int width, int height, float minDepth, float maxDepth);

enum ClearFlags : uint32_t { kClearTarget = 1, kClearDepth = 2, kClearStencil = 4 };
void Clear(uint32_t flags, uint32_t argb, float depth, int stencil);

// The back buffer's pixel at (x, y) from the top left, as 0xAARRGGBB.
uint32_t ReadPixel(int x, int y);

}  // namespace host::gfx
