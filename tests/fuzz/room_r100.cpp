// Fuzz target for room 0x100 on a mutated room data file: the file is registered as the room's data
// (its blocks taken by index, each checked), the room's set-up runs with a fresh room of pools, then
// 30 room frames with the event tasks it started.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/sys_assert.h"
#include "fuzz/fuzz_seeds.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/game/states/game.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/world/objects/unit_refs.h"
#include "room/room_files.h"
#include "scenario/scene_room.h"
#include "world/work_heap.h"

namespace {

void Room() {
  constexpr int kRoomArea = 4;
  static const bool ready = [] {
    worldtest::WorkHeapOnce(24u << 20);
    SysAssertSetHandler([](const char*, const char*) -> int { std::abort(); });
    TaskInit();
    return MemAreaDefine(kRoomArea, MemHeapStart(), 16u << 20) == 1;
  }();
  if (!ready) std::abort();
  EvtTaskKillAll();
  MemAreaFreeAll(kRoomArea);
  MemSetArea(kRoomArea);
  scene_test::RoomPools(16, 64, 64, 8);
  g_SystemWork->game.currentRoom = 0x100;
  RoomSelect(0x100);
  AreaBuild(nullptr, 0, nullptr, 0);
  if (auto* p = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER))) {
    p->id = EM_ID_PLAYER;
    p->Update();
    g_PlayerUnit = p;
  }
  GameStateSet(GAME_STATE_ROOM);
}

void WriteSeeds(const char* folder) {
  FuzzWriteSeed(folder, "r100", room_test::R100File());
  FuzzWriteSeed(folder, "r100_absent", room_test::R100File({23, 37, 40}));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  Room();
  std::vector<uint8_t> file(data, data + size);
  TagBlockFilesClear();
  TagBlockFileRegister(file.data(), static_cast<uint32_t>(file.size()), "st1/r100.dat");
  g_SystemWork->roomData = file.data();
  RoomGetState(0x100)->flags = size > 0 ? static_cast<uint32_t>(data[0] & 1) << (31 - 10) : 0;
  R100Init();
  EvtRunTasks();
  for (int frame = 0; frame < 30; ++frame) {
    R100Frame();
    AreaUpdate();
    EvtRunTasks();
  }
  EvtTaskKillAll();
  g_SystemWork->roomData = nullptr;
  TagBlockFileForget(file.data());
  return 0;
}
