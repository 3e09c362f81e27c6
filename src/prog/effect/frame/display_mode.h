// The display mode: the console 2D screen (512 or 640 by 448) that game 2D coordinates live in, and
// its orthographic projection (x 0 to width, y 0 to 448, depth 0 to -10,000).
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

enum : uint16_t { DISPLAY_WIDTH_GAME = 512, DISPLAY_WIDTH_WIDE = 640, DISPLAY_HEIGHT = 448 };
inline constexpr float kDisplayDepthFar = -10000.0f;

struct DisplayMode {
  uint16_t width = DISPLAY_WIDTH_GAME, height = DISPLAY_HEIGHT;
  float widthF = DISPLAY_WIDTH_GAME, heightF = DISPLAY_HEIGHT;
  float originX = 0.0f, originY = 0.0f;
  Mtx44 projection{};
};
const DisplayMode& DisplayModeGet();
// Whether the game display (512 by 448) is set.
bool DisplayIsGame();
// True while the game state byte is 3 (room), 4 (leave room) or 6 (options).
bool SysInGameState();

// The 2D display size (512 or 640 by 448).
void SysSetDisplayMode(int width, int height);
