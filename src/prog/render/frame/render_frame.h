// The renderer's per-frame words: the draw-suppress byte, the model pass's start mark and the frame's
// counts, cleared and set by the frame loop and the frame draw.
#pragma once

#include <cstdint>

struct RenderFrameState {
  uint8_t drawSuppress = 0;  // set to keep the model pass from drawing; cleared before every pass
  uint8_t passStarted = 0;   // the model pass of this frame has begun
  uint32_t modeSets = 0;     // accepted render-mode calls this frame
};
extern RenderFrameState g_RenderFrame;

// The renderer's per-frame counts zeroed.
void RenderFrameCountersReset();

// Per frame before the model pass (the draw-suppress byte cleared first).
void RenderDrawSuppressClear();
void RenderFrameSetup();

// The display width and height that ViewDefaultsSet reads.
extern uint16_t g_RenderDisplaySize[2];
