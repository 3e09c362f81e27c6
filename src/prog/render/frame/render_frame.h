// The renderer's per-frame words: the draw-suppress byte, the model pass's start mark and the frame's
// counts, cleared and set by the frame loop and the frame draw (svc_render.h declares the calls).
#pragma once

#include <cstdint>

struct RenderFrameState {
  uint8_t drawSuppress = 0;  // set to keep the model pass from drawing; cleared before every pass
  uint8_t passStarted = 0;   // the model pass of this frame has begun
  uint32_t modeSets = 0;     // accepted render-mode calls this frame
};
extern RenderFrameState g_RenderFrame;
