#include "prog/world/view/screen_fill.h"

#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/seam/world_effect_port.h"

namespace {
ScreenFill g_fill{};
}  // namespace

void ScreenFillSet(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  g_fill.colour[0] = r, g_fill.colour[1] = g, g_fill.colour[2] = b, g_fill.colour[3] = a;
  g_fill.set = true;
  StatFlagSet(STATUS_FLAG_SCREEN_FILL);
}

void ScreenFillReset() { g_fill = ScreenFill{}; }

// The overlay colour setter raises the same flag at every soft reset: only a stored fill is drawn.
void ScreenFillDraw() {
  if (g_fill.set && StatFlagTest(STATUS_FLAG_SCREEN_FILL))
    DrawRegister(&g_fill, ScreenFillDrawNow, SCREEN_FILL_TABLE, SCREEN_FILL_PRIORITY);
}

void ScreenFillDrawNow(void* fill) {
  const auto* f = static_cast<const ScreenFill*>(fill);
  const uint32_t rgb = uint32_t{f->colour[0]} << 16 | uint32_t{f->colour[1]} << 8 | f->colour[2];
  WorldEffectPortGet().Sprite2DFullScreen(0xFF000000u | rgb);
}
