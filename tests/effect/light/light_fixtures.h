// A fixture that gives each test a work-memory heap, cleared work records and a light manager reset
// with the routine table, whose tables it installs (built with light_table_builder.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "console/sys_memory.h"
#include "effect/light/light_table_builder.h"
#include "prog/effect/filter/filter_glare.h"
#include "prog/effect/filter/filter_passes.h"
#include "prog/effect/light/light_manager.h"
#include "prog/effect/light/light_services.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"

namespace lighttest {

// The fog and glare filters as the light manager left them.
inline const FilterFog& Fog() { return *FilterOf<FilterFog>(FILTER_FOG); }
inline const FilterGlare& Glare() { return *FilterOf<FilterGlare>(FILTER_GLARE); }

class LightTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeap = 8u << 20;
  void SetUp() override {
    region_ = static_cast<uint8_t*>(std::aligned_alloc(64, kHeap));
    ASSERT_EQ(SysHeapInit(region_, kHeap), 1);
    MemSystemClear();
    MemBootMap();
    WorkRecordsClear();
    FilterPipelineInit();  // the fog and glare filters the manager hands its environment to
    LightManagerReset(LightRoutinesGet());
  }
  void TearDown() override {
    LightManagerReset(nullptr);
    ScreenFilterSetRelease();
    MemSystemClear();
    SysHeapReset();
    std::free(region_);
  }
  // Room table 1 (and optionally the default and second tables) with a pool of `pool` nodes.
  void Install(const std::vector<uint8_t>& room, uint32_t pool = 50, const std::vector<uint8_t>& core = {},
               const std::vector<uint8_t>& room2 = {}) {
    room_ = room, core_ = core, room2_ = room2;
    LightManagerSetTables(Block(core_), Block(room_), Block(room2_), pool);
  }
  std::vector<uint8_t> room_, core_, room2_;

 private:
  uint8_t* region_ = nullptr;
};

// The nodes on the active list, head first.
inline std::vector<LightNode*> Active() {
  std::vector<LightNode*> v;
  for (LightNode* n = g_LightManager.pool.head; n; n = n->next) v.push_back(n);
  return v;
}

}  // namespace lighttest
