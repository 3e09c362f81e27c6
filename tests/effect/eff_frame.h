// One frame of the effects' drawing as the frame draw and the ordering tables will run it: the
// registrations reset, the node pools from their start, the main view's environment first in list 0,
// the particle and instance draw passes, every ordering table run; then the node lists drawn.
#pragma once

#include "dwr/entry/dwr_frame.h"
#include "dwr/render/dwr_device.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_nodes.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"

namespace efftest {

inline void RegisterEffectFrame() {
  DrawRegisterReset();
  EffectCountersReset();
  GameNodeListsClear();
  GameNodeListGet(0)->Add(0, &g_RenderViews[0].env);
  EffParticleDrawAll();
  EffDrawAll();
  for (uint32_t t = 0; t < OT_RUN_TABLES; ++t) DrawRegisterRun(t);
}

inline void DrawEffectFrame() {
  RegisterEffectFrame();
  DwrTheDevice().Clear();
  DwrFrameDraw(GameMainNodeList());
}

}  // namespace efftest
