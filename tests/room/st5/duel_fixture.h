// The tests of rooms 0x518 to 0x51d: the middle rooms' fixture (the stage-3 rooms' one with the
// recorded game port of the chapter card) with set objects' heights and first-part turns by index, a
// placeholder recorded at a scenery instance of a type, and the characters bound for entries made
// active by hand (the fixture runs no enemy moves).
#pragma once

#include <initializer_list>
#include <vector>

#include "prog/object/pool/obj_pool.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "room/st5/duel_files.h"
#include "room/st5/st5mid_fixture.h"

namespace room_test {

class DuelTest : public St5MidTest {
 protected:
  using Bytes = scenario_test::Bytes;
  void SetUp() override {
    St5MidTest::SetUp();
    SceGamePortBind(&card_);
  }
  void TearDown() override {
    SceGamePortBind(nullptr);
    for (uint32_t n = 0; n < 64; ++n) FlagArrayClear(n);
    St5MidTest::TearDown();
  }
  // A fresh case: scripts, characters and trace gone, the card recorder and the entries cleared.
  void Fresh(uint16_t room) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    card_ = St5GamePort{};
    for (uint32_t n = 0; n < 64; ++n) FlagArrayClear(n);
    for (uint32_t& w : g_SystemWork->game.enemyKillBits) w = 0;
    for (int n = 0; n < 256; ++n) g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] = 0;
    InRoom(room);
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);
    SetObjPoolClear();
    SetObjPoolInit(32);  // the last case's set objects gone
  }
  static uint32_t Flags() { return RoomGetState(g_SystemWork->game.currentRoom)->flags; }
  static float ObjY(int n) {
    const ModelObject* o = SetObjGet(n);
    return o ? o->position.y : -1.0f;
  }
  static float PartZ(int n) {
    const ModelObject* o = SetObjGet(n);
    return o && o->parts ? o->parts->rotation.z : -99.0f;
  }
  // A placeholder unit at scenery instance n under placement type `type`.
  EnemyBase* AtInstance(int instance, uint16_t type, const Vec4& at) {
    return EtcAt(instance, type, Character(EM_ID_PLACEHOLDER, at));
  }
  // Every live unit made for the entries given active (their first move done).
  static void Activate(std::initializer_list<int> entries) {
    for (int n : entries)
      if (EnemyBase* e = EmFindBySetNo(n)) e->stateBits |= 1u << 5;
  }
  St5GamePort card_;
};

}  // namespace room_test
