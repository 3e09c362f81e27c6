/*
 * Holds the one current display mode and rebuilds its projection whenever the size is set, so the
 * integer size, the float size and the matrix agree.
 */
#include "prog/effect/frame/display_mode.h"

#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game_state.h"

namespace {

// The size defaults to the game display, but the projection is first built by SysSetDisplayMode.
DisplayMode g_mode;

}  // namespace

const DisplayMode& DisplayModeGet() { return g_mode; }

// At 640 wide this is false, which stops FilterPipelineRun.
bool DisplayIsGame() { return g_mode.width == DISPLAY_WIDTH_GAME && g_mode.height == DISPLAY_HEIGHT; }

bool SysInGameState() {
  const uint8_t state = g_SystemWork->gameState[0];
  return state == GAME_STATE_ROOM || state == GAME_STATE_LEAVE_ROOM || state == GAME_STATE_OPTIONS;
}

void SysSetDisplayMode(int width, int height) {
  g_mode.width = static_cast<uint16_t>(width);
  g_mode.height = static_cast<uint16_t>(height);
  g_mode.widthF = static_cast<float>(width);
  g_mode.heightF = static_cast<float>(height);
  // Depth 0 maps to 0 and -10,000 to 1; y runs down the screen.
  MtxMakeOrtho(&g_mode.projection, 0.0f, static_cast<float>(height), 0.0f, static_cast<float>(width),
               kDisplayDepthFar, 0.0f);
  MtxSetScreenProjection(&g_mode.projection, 1);
}
