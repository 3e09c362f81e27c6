// The stage-3 rooms' tests: the stage-2 rooms' fixture (placements, characters placed for them, set
// objects by index, areas at places of their own, traced calls by name) with what the stage-3 rooms
// add: a placement's stored place and yaw, the room entered from a given room, and a scene callback
// called by its name.
#pragma once

#include <cstring>
#include <vector>

#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/data/read.h"
#include "room/st2/st2_fixture.h"

namespace room_test {

class St3Test : public St2Test {
 protected:
  // The room entered from `from` with its flags, its file and its set-up run.
  void StartFrom(uint16_t room, uint16_t from, uint32_t flags, const Bytes& file, RoomFunction init) {
    g_SystemWork->game.previousRoom = from;
    Start(room, flags, file, init);
  }
  // Between the cases of a test: the scripts ended, the characters released, the event locks the scenes
  // left released and the trace cleared.
  static void ClearScene() {
    EvtTaskKillAll();
    ReleaseCharacters();
    while (SceEventLockDepth() > 0) SceEventUnlock(0);
    Trace().clear();
  }
  // The current room, its placements under the stage's list 6.
  static void InRoom(uint16_t room) {
    g_SystemWork->game.currentRoom = room;
    g_SystemWork->game.enemySetList = 6;
  }
  // Entry n's stored place (position words, a tenth of the world units) and yaw word.
  static void PlacementAt(int n, int16_t x, int16_t y, int16_t z, int16_t yaw) {
    uint8_t* e = g_SystemWork->game.enemySet[n];
    const int16_t position[3] = {x, y, z}, angles[3] = {0, yaw, 0};
    std::memcpy(e + EM_SET_ENTRY_POSITION, position, sizeof position);
    std::memcpy(e + EM_SET_ENTRY_ROTATION, angles, sizeof angles);
  }
  static float Yaw(int16_t word) { return static_cast<float>(word) * 6.2831855f / 32768.0f; }
  // The scene callback registered under `name` called with the instance in a phase; false when the room
  // registered none.
  static bool SceneCall(const char* name, EventInstance* e, uint8_t phase) {
    EvtSceneFunc f = nullptr;
    if (!EvtFindFunc(&f, name)) return false;
    e->phase = phase;
    f(e, 0);
    return true;
  }
  // The core package with the common model and its textures (slots 7 and 8), which the rooms' props are
  // made of; this test's only (the next one starts from cleared work records).
  void LoadCommonModel() {
    std::vector<Bytes> core(12);
    core[CORE_SLOT_COMMON_MODEL] = ChainModel(2);
    core[CORE_SLOT_COMMON_TEXTURE] = worldtest::TexturePack();
    Put("etc/core.dat", scenario_test::DataPack(core));
    ASSERT_TRUE(RunInTask(CoreDataLoad));
    ASSERT_NE(CoreDataSlot(CORE_SLOT_COMMON_MODEL), nullptr);
  }
};

}  // namespace room_test
