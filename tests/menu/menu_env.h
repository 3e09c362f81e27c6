// The set-up the screen tests share: a work heap, the work records kept, the device on the recording
// backend, a 640-wide display (2D scale 1, no letterbox offset), the frame's draw lists, the texture-id
// table and the main layout instance, all fresh for every test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "dwr/render/render_fixture.h"
#include "dwr/render/sprite/dwr_grid_sprite.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/menu/layout/layout.h"
#include "prog/render/idtex/idtex.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "runtime/work_records_kept.h"
#include "world/work_heap.h"

namespace menutest {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    worldtest::WorkHeapOnce(32u << 20);
    ASSERT_TRUE(device_.Created());
    screen_ = g_Screen2D;
    g_Screen2D.scaleX = g_Screen2D.scaleY = 1.0f;
    g_Screen2D.offsetY = 0.0f;
    g_SystemWork->stopFlags = 0;
    g_SystemWork->room.gameFlags = 0;
    g_OptionWork->language = 1;
    DrawRegisterInit();
    NextFrame();
    if (!g_IdTex.Capacity()) g_IdTex.Init("IdTex", IDTEX_CAPACITY);
    g_IdTex.Reset();
    g_LayoutMain.Init(40);
  }
  void TearDown() override {
    g_LayoutMain.Release();
    g_IdTex.Reset();
    g_Screen2D = screen_;
  }
  // The top of a frame: registrations, sprites and node lists empty.
  static void NextFrame() {
    DrawRegisterReset();
    Sprite2DFrameReset();
    GameNodeListsClear();
  }
  // Runs one ordering table's registrations; the nodes they added to its game list, in order.
  static std::vector<DwrNode*> RunBucket(uint32_t table) {
    DrawRegisterRun(table);
    std::vector<DwrNode*> nodes;
    DwrNodeList* list = GameNodeListGet(static_cast<int>(table));
    for (size_t i = 0; i < list->NodeCount(0); ++i) nodes.push_back(list->NodeAt(0, i));
    return nodes;
  }
  static std::vector<DwrSprite*> Sprites(const std::vector<DwrNode*>& nodes) {
    std::vector<DwrSprite*> out;
    for (DwrNode* n : nodes)
      if (auto* s = dynamic_cast<DwrSprite*>(n)) out.push_back(s);
    return out;
  }

  WorkRecordsKept kept_;
  RecordedDwrDevice device_{640, 480};
  Screen2D screen_{};
};

}  // namespace menutest
