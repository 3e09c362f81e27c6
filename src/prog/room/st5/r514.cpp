// Room 0x514: a long fight in which the common family comes in waves as the player crosses areas 5 to 8
// (never topped up beyond nine live members), and a held door at the far end that opens only from the
// near side (area 10, room flag 0, door-unlock flag 151).
#include <cstdint>
#include <span>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/player/base/pl_motion.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint32_t { kFlagUnlocked = 0, kUnlockLock = 151 };
enum : int { kHandles = 23, kDoorInstance = 8, kAreaUnlock = 10, kMostLive = 9, kModule1d = 0x1d };
enum : int { kMessageUnlocked = 179, kMessageOtherSide = 178 };
constexpr float kDoorSideX = 5795.16015625f;  // below it the player stands on the near side

struct R514Work {
  ActorHandle handles[kHandles];
  RoomUnitRef door;
};
R514Work* g_work = nullptr;

// A wave: the count thinned to before it comes in and its (handle, set entry) list in bind order.
struct Bind {
  uint8_t handle, entry;
};
struct Wave {
  int keep;
  std::span<const Bind> list;
};
constexpr Bind kWaveA[] = {{5, 47}, {4, 46}, {3, 45}, {2, 44}};
constexpr Bind kWaveB[] = {{7, 49}, {6, 48}, {13, 55}, {12, 54}, {10, 52}, {9, 51}, {8, 50}};
constexpr Bind kWaveC[] = {{20, 62}, {18, 60}, {17, 59}, {16, 58}, {15, 57}, {14, 56}};
constexpr Bind kWaveD[] = {{22, 64}, {21, 63}, {19, 61}};
constexpr Wave kWaves[4] = {{2, kWaveA}, {4, kWaveB}, {3, kWaveC}, {6, kWaveD}};

// The farthest thinned to the wave's count, then the last min(n, 9 - c) entries of its list bound, a
// frame apart (c the live common family).
void WaveIn(uint32_t w) {
  if (!g_work || w >= 4) return EvtTaskEnd();
  const Wave& wave = kWaves[w];
  ROOM_CALL(ActorCullFarthest, wave.keep, kHandles, 1, g_work->handles);
  const int live = SceCountEnemies(0x10, 0x20);
  const int n = static_cast<int>(wave.list.size());
  const int binds = live >= kMostLive ? 0 : (n < kMostLive - live ? n : kMostLive - live);
  for (int i = n - binds; i < n; ++i) {
    const Bind& b = wave.list[static_cast<size_t>(i)];
    RoomTrace("ActorBindSlot %d %d", b.handle, b.entry);
    ActorBindSlot(b.handle, b.entry, 0, g_work->handles);
    if (i + 1 < n) EvtWait(1);
  }
  EvtTaskEnd();
}

void Unlock(uint32_t) {
  if (g_PlayerUnit && g_PlayerUnit->position.x < kDoorSideX) {
    RoomSound(1);
    RoomMessage(kMessageUnlocked, 1);
    AreaEnable(kAreaUnlock, 0);
    RoomFlagOn(kFlagUnlocked);
    if (EnemyBase* door = g_work ? RoomUnit<EnemyBase>(g_work->door) : nullptr) ROOM_CALL(EmDoorRelease, door);
    RoomDoorUnlockOn(kUnlockLock);
  } else {
    RoomSound(2);
    RoomMessage(kMessageOtherSide, 1);
  }
  EvtTaskEnd();
}

// The player's event hooks: the first eight left as they are, the last four blocks 27 to 30.
void EventHooks() {
  PlBlock hooks[12] = {};
  for (int k = 0; k < 4; ++k) {
    hooks[8 + k].block = RoomDataBlock(27 + k, &hooks[8 + k].length);
    if (!hooks[8 + k].block) RoomFault("no block %d", 27 + k);
  }
  PlSetEventHooks(hooks);
}

}  // namespace

void R514Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EventHooks();
  ROOM_CALL(ReadModuleGet, kModule1d, nullptr, 0);
  EnemyBase* door = nullptr;
  if (!RoomFlagIs(kFlagUnlocked) && EtcGetDoor(kDoorInstance, &door) && door) {
    RoomUnitSet(&g_work->door, door);
    ROOM_CALL(EmDoorClose, door);
    RoomAreaSet(kAreaUnlock, Unlock);
  } else {
    AreaEnable(kAreaUnlock, 0);
  }
  for (uint32_t w = 0; w < 4; ++w) AreaSetCallback(5 + static_cast<int>(w), ROOM_TASK_LEVEL, 0, WaveIn, w, ROOM_TASK_PLAIN);
  ActorBindSlot(0, 40, 0, g_work->handles);
  ActorBindSlot(1, 43, 0, g_work->handles);
}

void R514Frame() {}
