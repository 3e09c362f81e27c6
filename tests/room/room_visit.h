// A room visit outside the game loop, for the rooms' fuzz targets and benchmarks: a fresh room of
// pools in the room memory area with a player and no areas, then the room's set-up on its data file
// and its frames (the per-frame function, the area pass, the event tasks it started).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "console/sys_assert.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/game/states/game.h"
#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/objects/unit_refs.h"
#include "scenario/scene_room.h"
#include "world/work_heap.h"

namespace room_test {

// The room entered afresh: its memory area emptied, small pools (`characters` in the character pool), no
// areas, a player (a halt aborts).
inline void FreshRoom(uint16_t room, uint32_t characters = 16) {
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
  scene_test::RoomPools(characters, 64, 64, 8);
  g_SystemWork->game.currentRoom = room;
  RoomSelect(room);
  AreaBuild(nullptr, 0, nullptr, 0);
  if (auto* p = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER))) {
    p->id = EM_ID_PLAYER;
    p->Update();
    g_PlayerUnit = p;
  }
  GameStateSet(GAME_STATE_ROOM);
}

// The file as the room's data, registered under `name` (an empty one is no file); and forgotten again.
inline void RoomFileMount(std::vector<uint8_t>& file, const char* name) {
  TagBlockFilesClear();
  if (!file.empty()) TagBlockFileRegister(file.data(), static_cast<uint32_t>(file.size()), name);
  g_SystemWork->roomData = file.empty() ? nullptr : file.data();
}
inline void RoomFileUnmount(std::vector<uint8_t>& file) {
  g_SystemWork->roomData = nullptr;
  if (!file.empty()) TagBlockFileForget(file.data());
}

// The file as the room's data (RoomFileMount), the set-up, then `frames` room frames; the tasks killed
// and the file forgotten after.
inline void VisitRoom(std::vector<uint8_t>& file, const char* name, RoomFunction init, RoomFunction frame, int frames) {
  RoomFileMount(file, name);
  init();
  EvtRunTasks();
  for (int f = 0; f < frames; ++f) {
    frame();
    AreaUpdate();
    EvtRunTasks();
  }
  EvtTaskKillAll();
  RoomFileUnmount(file);
}

// A room of a fuzz target: its number and its set-up and per-frame functions.
struct FuzzRoom {
  uint16_t room;
  RoomFunction init, frame;
};
// A fuzz seed: the selector byte before the room's data file.
inline std::vector<uint8_t> FuzzRoomSeed(uint8_t choice, const std::vector<uint8_t>& file) {
  std::vector<uint8_t> b{choice};
  b.insert(b.end(), file.begin(), file.end());
  return b;
}
// One fuzz input on a target's rooms: the first byte's low seven bits pick the room (mod the count),
// the fresh room is made and handed to `prepare` with the whole byte, and the rest is the room's data
// file, visited for `frames` frames. No byte, or more than 1 MiB, is passed over.
inline void FuzzRoomInput(const FuzzRoom* rooms, size_t count, const uint8_t* data, size_t size,
                          void (*prepare)(uint16_t room, uint8_t choice), const char* name, int frames = 60) {
  if (size < 1 || size > (1u << 20) || count == 0) return;
  const FuzzRoom& code = rooms[(data[0] & 0x7f) % count];
  FreshRoom(code.room);
  prepare(code.room, data[0]);
  std::vector<uint8_t> file(data + 1, data + size);
  VisitRoom(file, name, code.init, code.frame, frames);
}

}  // namespace room_test
