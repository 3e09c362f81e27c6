// The tests of the second scenario's later middle rooms (0x50c to 0x512): the middle rooms' fixture with
// the chapter card's port recorded, a registered scene callback called in a phase, and the characters a
// visit bound made active as their first move makes them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "room/st5/st5mid_fixture.h"

namespace room_test {

class St5LateTest : public St5MidTest {
 protected:
  void SetUp() override {
    St5MidTest::SetUp();
    SceGamePortBind(&card_);
  }
  void TearDown() override {
    SceGamePortBind(nullptr);
    g_ItemInventory = ItemInventory{};
    StatFlagSet(SS_STAT_MAY_OPEN);  // a case may hold it as the map screen's visit does
    St5MidTest::TearDown();
  }
  // The room entered from `from` with its flags, its areas and its file, every entry's state and the
  // global flags cleared (the last case's characters and scripts gone), the given entries enabled and
  // `live` active common enemies far off.
  void Begin(uint16_t room, uint16_t from, uint32_t flags, const std::vector<scene_test::AreaDef>& areas,
             const Bytes& file, RoomFunction init, const std::vector<int>& entries = {}, int live = 0) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    card_ = St5GamePort{};
    card_.loads = cardLoads_;
    InRoom(room);
    for (auto& e : g_SystemWork->game.enemySet) e[EM_SET_ENTRY_STATE] = 0;
    for (uint32_t& w : g_SystemWork->game.enemyKillBits) w = 0;
    for (uint32_t n = 0; n < 64; ++n) FlagArrayClear(n);  // as every room load clears them
    for (int n : entries) SetEntry(n);
    LiveOfType(0x11, live);
    Build(areas);
    PlayerAway();
    StartFrom(room, from, flags, file, init);
  }
  // The scene callback registered under `name` called in a phase at (cut, frame); false when none is.
  static bool Scene(const char* name, uint8_t phase, int cut = 0, int frame = 0) {
    EvtSceneFunc f = nullptr;
    if (!EvtFindFunc(&f, name) || !f) return false;
    EventInstance e;
    e.phase = phase, e.cut = cut, e.frame = frame;
    f(&e, 0);
    return true;
  }
  // A chapter start's first frames with the map screen's visit holding status flag 6: card `code` shown
  // and freed, then the two scenes and the area's own handler in that order.
  void ChapterStartFrames(RoomFunction frame, int code, const std::string& first, const std::string& second) {
    StatFlagClear(SS_STAT_MAY_OPEN);
    RoomFrames(frame, 30);
    EXPECT_EQ(card_.calls, (std::vector<std::string>{"Load", "Show " + std::to_string(code), "Free"}));
    EXPECT_LT(Position("HudInit"), Position(first));
    EXPECT_LT(Position(first), Position(second));
    EXPECT_LT(Position(second), Position("AreaTrigger"));
    EXPECT_TRUE(Traced("SsRequest"));
  }
  // Every placed character active (state bit 5), the pool's placeholders made for entries counted as
  // common enemies (id 0x11), as their first move would make them.
  static void AllActive() {
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
      auto* e = static_cast<EnemyBase*>(u);
      if (e->setNumber == EM_SET_NONE) continue;
      if (e->id == EM_ID_PLACEHOLDER) e->id = 0x11;
      e->stateBits |= 1u << 5;
    }
  }
  // The case's inventory made empty (false when it cannot be had); TearDown forgets it.
  static bool InventoryUp() {
    if (!ItemInventoryInit()) return false;
    ItemInventoryClear();
    return true;
  }
  static bool RoomFlag(uint16_t room, int n) { return (RoomGetState(room)->flags & Flag(n)) != 0; }
  St5GamePort card_;
  bool cardLoads_ = true;  // whether the chapter card's data are there at the next Begin
};

}  // namespace room_test
