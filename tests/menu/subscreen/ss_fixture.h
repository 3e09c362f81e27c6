// A sub-screen visit run the way the sub-screen task will run it: a task on level 1 runs SsBuildGraph
// on the context the test fills (path, load and model buffers, draw arena, common data), frame by frame
// with scripted pad words, over the recording layout and host; the screens' files are written into the
// data folder by code.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "menu/menu_fakes.h"
#include "menu/item_fixtures.h"
#include "menu/subscreen/ss_visit_buffers.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_main.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/menu/subscreen/ss_weapon_swap.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "scenario/scenario_fixtures.h"

namespace menu_test {

using Bytes = std::vector<uint8_t>;

// A DataPack of `count` slots, the listed ones holding `fill` bytes each.
inline Bytes Pack(uint32_t count, const std::vector<uint32_t>& present, uint32_t fill = 16) {
  std::vector<Bytes> slots(count);
  for (uint32_t s : present)
    if (s < count) slots[s] = Bytes(fill, static_cast<uint8_t>(s));
  return scenario_test::DataPack(slots);
}

class VisitTest : public ItemTest {
 protected:
  static constexpr uint32_t kLoadCapacity = SsVisitBuffers::kLoadCapacity;

  void SetUp() override {
    ItemTest::SetUp();
    buffers_.commonData = Pack(20, {5, 8, 12, 16, 17, 18, 19});
    buffers_.Fill(&g_SsContext);
    g_PadWork.TRG = g_PadWork.REP = g_PadWork.ON = 0;
  }
  void TearDown() override {
    TaskKill(1);
    TaskKill(SS_SWAP_TASK_LEVEL);
    // A visit killed part-way keeps its screen models; drop them with the memory they live in, as the
    // room reset does, so the next test's visit frame finds an empty pool.
    SsPoolsRelease(&g_SsContext);
    g_ScreenModelPool.Init(0);
    g_SsContext = SsContext{};
    ItemTest::TearDown();
  }

  void Put(const std::string& name, const Bytes& bytes) { File(name, std::string(bytes.begin(), bytes.end())); }
  static void VisitEntry(uint32_t) { SsBuildGraph(&g_SsContext); }
  void StartVisit(uint32_t request) {
    g_SsContext.request = request;
    g_SsContext.running = 1;
    TaskCreate(1, VisitEntry, 0);
  }
  bool Visiting() const { return TaskGetState(1) != TASK_STATE_FREE && TaskGetEntry(1) == VisitEntry; }
  // One frame with the pad bits newly pressed (and repeating) or held.
  void Step(uint32_t trg = 0, uint32_t rep = 0, uint64_t on = 0) {
    g_PadWork.TRG = trg;
    g_PadWork.REP = rep ? rep : trg;
    g_PadWork.ON = on;
    Frame();
    g_PadWork.TRG = g_PadWork.REP = g_PadWork.ON = 0;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  template <typename F>
  bool StepUntil(F done, int limit = 60) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }

  BoundFakes fakes_;
  SsVisitBuffers buffers_;
};

}  // namespace menu_test
