// Shared by the screen fuzz targets: a work heap, a device on a recording backend that keeps no log,
// a 640-wide display, texture sets 1 to 3 and the rippling set 17 registered, and one frame's draw:
// the ordering tables run into the game lists, which are then emptied.
#pragma once

#include <cstdint>
#include <vector>

#include "dwr/render/dwr_device.h"
#include "fuzz/fuzz_seeds.h"
#include "host/d3d/backend_record.h"
#include "host/d3d/device.h"
#include "menu/menu_fixtures.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/render/idtex/idtex.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "world/work_heap.h"

namespace screenfuzz {

inline void Ready() {
  static bool ready = [] {
    worldtest::WorkHeapOnce(32u << 20);
    host::d3d::SetBackendFactory([] { return std::unique_ptr<host::d3d::Backend>(host::d3d::CreateRecordingBackend()); });
    DwrDeviceParams params;
    params.width = 640;
    params.height = 480;
    DwrTheDevice().SetParams(params);
    g_Screen2D.scaleX = g_Screen2D.scaleY = 1.0f;
    g_Screen2D.offsetY = 0.0f;
    DrawRegisterInit();
    g_IdTex.Init("IdTex", IDTEX_CAPACITY);
    static const std::vector<uint8_t> sets = texpack::Block11(
        {{1, menutest::SolidPack(8, 8, {0x80FFFFFFu})}, {2, menutest::SolidPack(8, 8, {0x80FF0000u}, 3)},
         {3, menutest::SolidPack(16, 8, {0x8000FF00u}, 2)}, {17, menutest::SolidPack(8, 8, {0x800000FFu})}},
        {0, 3, 0, 1});
    IdTexLoadPack(sets.data(), static_cast<uint32_t>(sets.size()), 7);
    return true;
  }();
  (void)ready;
}

// The input split by its selector byte, once the set-up is ready; false for an input to skip.
inline bool Take(const uint8_t* data, size_t size, FuzzSelected* in) {
  Ready();
  *in = FuzzSelect(data, size);
  return in->valid;
}

inline void Frame(const std::vector<uint32_t>& tables) {
  for (uint32_t t : tables) DrawRegisterRun(t);
  DrawRegisterReset();
  Sprite2DFrameReset();
  GameNodeListsClear();
}

}  // namespace screenfuzz
