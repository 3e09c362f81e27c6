/*
 * Holds two independent slots, one for shots and one for effects, so either can be installed or
 * bound without touching the other. The least forms do real work in just two places: reading the
 * last shot's place and filling the screen.
 */
#include "prog/enemy/seam/em_shot_port.h"

#include "prog/enemy/seam/em_port_slot.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/view/screen_fill.h"

namespace {
constinit EmPortSlot<EmShotPort, EmShotLeast> g_shot;
constinit EmPortSlot<EmEffectPort, EmEffectLeast> g_effect;
}  // namespace

// None before the first shot (the place's w is 1 once a shot was recorded).
bool EmShotLeast::WepLastShotPoint(Vec4* out) {
  const float* p = g_SystemWork->lastShotPoint;
  // When w is not exactly 1, out is left unwritten.
  if (p[3] != 1.0f) return false;
  *out = Vec4{p[0], p[1], p[2], 1.0f};
  return true;
}

// The leading :: reaches the global function; without it this method would call itself endlessly.
void EmEffectLeast::ScreenFillSet(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { ::ScreenFillSet(r, g, b, a); }

EmShotPort& EmShotPortGet() { return g_shot.Get(); }
EmShotPort& EmShotPortInstalled() { return g_shot.Installed(); }
void EmShotPortInstall(EmShotPort* owner) { g_shot.Install(owner); }
void EmShotPortBind(EmShotPort* port) { g_shot.Bind(port); }
EmEffectPort& EmEffectPortGet() { return g_effect.Get(); }
EmEffectPort& EmEffectPortInstalled() { return g_effect.Installed(); }
void EmEffectPortInstall(EmEffectPort* owner) { g_effect.Install(owner); }
void EmEffectPortBind(EmEffectPort* port) { g_effect.Bind(port); }
