// The fortress rooms' tests (0x513 to 0x517): the second scenario's middle fixture with the game port
// recorded, units of a placement entry bound in the current room with hit points, and the areas the
// rooms arm.
#pragma once

#include <initializer_list>

#include "prog/enemy/lib/em_set.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "room/st5/st5mid_fixture.h"

namespace room_test {

class FortressTest : public St5MidTest {
 protected:
  void SetUp() override {
    St5MidTest::SetUp();
    SceGamePortBind(&game_);
  }
  void TearDown() override {
    SceGamePortBind(nullptr);
    for (uint32_t n = 0; n < 16; ++n) FlagArrayClear(n);
    St5MidTest::TearDown();
  }
  // Script areas with the given ids, each at a place of its own.
  static std::vector<scene_test::AreaDef> ScriptAreas(std::initializer_list<int> ids) {
    std::vector<scene_test::AreaDef> out;
    for (int id : ids) out.push_back(ScriptArea(static_cast<uint8_t>(id)));
    return out;
  }
  // Entry n's hit points (the placeholder's unit takes them when made).
  static void EntryHp(int n, int16_t hp) {
    uint8_t* e = SetEntry(n);
    std::memcpy(e + EM_SET_ENTRY_HP, &hp, sizeof hp);
  }
  St5GamePort game_;
};

}  // namespace room_test
