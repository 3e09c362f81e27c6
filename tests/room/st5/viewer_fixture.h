// The tests of room 0x51f's event viewer and of the lift hall 0x532: the stage-3 rooms' fixture with a
// data folder of its own (the viewer's screen file written as asked), the texture table and the main
// layouts made, the pad's words set for a step, and the options, flags and pad words put back after.
#pragma once

#include <memory>

#include "dwr/dwr_temp_tree.h"
#include "prog/menu/layout/layout.h"
#include "prog/render/idtex/idtex.h"
#include "prog/room/st5/r51f_viewer.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "room/st3/st3_fixture.h"
#include "room/st5/viewer_files.h"

namespace room_test {

class ViewerTest : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    options_ = *g_OptionWork;
    g_OptionWork->language = 1;
    sysFlags_ = g_SystemWork->sysFlags;
    seen_ = g_SystemWork->seenUnlocks;
    tree_ = std::make_unique<DwrTempTree>();
    base_ = std::make_unique<DwrBaseScope>(tree_->Root());
    // The table's arrays come from the test's work memory, made anew for each test.
    g_IdTex.Init("IdTex", IDTEX_CAPACITY);
    g_LayoutMain.Init(80);
  }
  void TearDown() override {
    EvtTaskKillAll();
    g_LayoutMain.Release();
    g_IdTex.Reset();
    g_IdTex.Init("IdTex", 0);  // no arrays left behind in the test's memory
    base_.reset();
    tree_.reset();
    *g_OptionWork = options_;
    g_SystemWork->sysFlags = sysFlags_;
    g_SystemWork->seenUnlocks = seen_;
    g_SystemWork->stopFlags = 0;
    g_SystemWork->room.gameFlags = 0;
    g_PadWork.TRG = g_PadWork.REP = 0;
    St3Test::TearDown();
  }
  void PutViewerFile(const Bytes& file) { tree_->File("SS/eng/id51f.dat", scenario_test::Text(file)); }

  // A viewer over the test's screen file, opened as the room opens it.
  void Open(EventViewer* v, const Bytes& file = ViewerFile()) {
    file_ = file;
    char why[120];
    ASSERT_TRUE(ViewerDataCheck(file_.data(), static_cast<uint32_t>(file_.size()), &v->data, why, sizeof why)) << why;
    ASSERT_TRUE(ViewerOpen(v));
  }
  // One step of the viewer with the pad's newly pressed and repeated words, the layouts updated after.
  static bool Step(EventViewer* v, uint64_t trg = 0, uint64_t rep = 0) {
    g_PadWork.TRG = trg;
    g_PadWork.REP = rep;
    const bool on = ViewerStep(v);
    g_PadWork.TRG = g_PadWork.REP = 0;
    LayoutUpdate();
    return on;
  }
  static LayoutElement* Element(int id) { return LayoutFind(id, VIEWER_LAYOUT_SET); }
  static bool Drawn(int id) { return (Element(id)->flags & LAYOUT_DRAWN) != 0; }

  OptionWork options_{};
  uint32_t sysFlags_ = 0, seen_ = 0;
  Bytes file_;
  std::unique_ptr<DwrTempTree> tree_;
  std::unique_ptr<DwrBaseScope> base_;
};

}  // namespace room_test
