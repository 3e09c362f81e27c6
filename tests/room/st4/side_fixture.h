// The side story's rooms' tests: the stage-3 rooms' fixture with item areas that a global item flag
// marks taken, the shop flags and the taken items cleared after each test.
#pragma once

#include <cstdint>
#include <cstring>

#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area_items.h"
#include "room/st3/st3_fixture.h"

namespace room_test {

class SideTest : public St3Test {
 protected:
  void TearDown() override {
    std::memset(g_SystemWork->game.itemFlags, 0, sizeof g_SystemWork->game.itemFlags);
    std::memset(g_SystemWork->game.shopFlags, 0, sizeof g_SystemWork->game.shopFlags);
    std::memset(g_SystemWork->game.doorUnlockFlags, 0, sizeof g_SystemWork->game.doorUnlockFlags);
    St3Test::TearDown();
  }
  // An item area (id from 128) of the item kind, taken when global item flag `flag` is set; a pickup
  // or a room's AreaTrigger takes it.
  static scene_test::AreaDef TakenBy(int id, uint16_t flag) {
    scene_test::AreaDef a = ItemArea(id);
    a.kind = AREA_KIND_ITEM;
    a.trigger = 0;
    a.data = {{AREA_ITEM_FLAG, scene_test::U16(flag)}};
    return a;
  }
  static void ShopFlagOn(uint32_t n) { g_SystemWork->game.shopFlags[n / 32] |= 0x80000000u >> (n % 32); }
};

}  // namespace room_test
