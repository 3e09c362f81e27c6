// The side story's rooms' tests: the stage-3 rooms' fixture for one room, each case arranged afresh
// (the scene, the recorder, the one-shot doors and the taken items, shop and door-unlock flags
// cleared, the player away, the room's areas, set objects and entries as the test's Arrange puts
// them), with item areas that a global item flag marks taken.
#pragma once

#include <cstdint>
#include <cstring>

#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "room/st3/st3_fixture.h"

namespace room_test {

class SideTest : public St3Test {
 protected:
  explicit SideTest(uint16_t room) : room_(room) {}
  void SetUp() override {
    St3Test::SetUp();
    InRoom(room_);
    Reset();
  }
  void TearDown() override {
    ClearFlags();
    St3Test::TearDown();
  }
  // A fresh case of the room.
  void Reset() {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    SceOneShotTableClear();
    ClearFlags();
    Arrange();
    PlayerAway();
  }
  // The room's areas, set objects and placements for a case.
  virtual void Arrange() = 0;
  // The room entered from `from` with its flags, on its file.
  void Enter(RoomFunction init, const Bytes& file, uint32_t flags, uint16_t from) {
    StartFrom(room_, from, flags, file, init);
  }
  static uint32_t RoomFlags() { return RoomGetState(g_SystemWork->game.currentRoom)->flags; }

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
  // n characters of an id (the common family's by default), active, for the live counts.
  static std::vector<EnemyBase*> Crowd(int n, uint8_t id = 0x11) {
    std::vector<EnemyBase*> units;
    for (int k = 0; k < n; ++k) units.push_back(Placed(100 + k, Vec4{-60000.0f, 0.0f, 1000.0f * k, 1.0f}, id));
    return units;
  }
  static bool Made(int entry) { return EmFindBySetNo(entry) != nullptr; }

 private:
  static void ClearFlags() {
    SystemWorkGame& g = g_SystemWork->game;
    std::memset(g.itemFlags, 0, sizeof g.itemFlags);
    std::memset(g.shopFlags, 0, sizeof g.shopFlags);
    std::memset(g.doorUnlockFlags, 0, sizeof g.doorUnlockFlags);
  }
  uint16_t room_;
};

}  // namespace room_test
