// Room 0x11a, a water passage: its enemies come in pairs chosen by the room the player came from and
// are released in two waves by global flags 1 and 0 (room flags 0 to 3 record the four steps).
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_helpers.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr uint16_t kRoom = 0x11a;
constexpr uint16_t kFromRoom = 0x119;
constexpr int kMostEnemies = 8;
constexpr int kFirstEnemyId = 0x10, kLastEnemyId = 0x20;

// The room's work block, never read.
struct R11aWork {
  uint8_t unused;
};
R11aWork* g_work = nullptr;

// An entry's character, made unless it exists or is recorded as killed, and marked.
void MakeSure(int entry) {
  RoomTrace("ActorFindEnemy %d", entry);
  ActorFindEnemy(entry, -1, 0, 1, 1);
}

// One wave under a global flag: its first step makes the first entry, its second the other.
struct Wave {
  uint32_t globalFlag;
  uint32_t firstStep, secondStep;  // room flags
  int firstEntry, secondEntry;
};
constexpr Wave kWaves[] = {{1, 0, 1, 22, 24}, {0, 2, 3, 28, 29}};

void WaveTask(uint32_t) {
  for (;;) {
    if (SceCountEnemies(kFirstEnemyId, kLastEnemyId) <= kMostEnemies) {
      for (const Wave& w : kWaves) {
        if (!FlagArrayTest(w.globalFlag)) continue;
        if (!RoomFlagTest(w.firstStep, kRoom)) {
          RoomFlagSet(w.firstStep, kRoom);
          MakeSure(w.firstEntry);
        } else if (!RoomFlagTest(w.secondStep, kRoom)) {
          RoomFlagSet(w.secondStep, kRoom);
          MakeSure(w.secondEntry);
        }
      }
    }
    EvtWait(1);
  }
}

}  // namespace

void R11aInit() {
  RoomWorkTake(&g_work);
  EffSpawn(g_PlayerUnit, -1, nullptr, nullptr, 3, 2, 0, 0, g_PlayerUnit, nullptr);
  EffSpawn(g_PlayerUnit, -1, nullptr, nullptr, 1, 0, 0, 0, g_PlayerUnit, nullptr);
  HitSysSetSlotParams(&HitSysEat, ROOM_WALL_ROW, &g_RoomWallRow2);
  if (g_SystemWork->game.previousRoom == kFromRoom) {
    MakeSure(28);
    MakeSure(29);
  } else {
    MakeSure(22);
    MakeSure(24);
  }
  RoomTaskStart(WaveTask, 0, ROOM_TASK_INHERIT);
}

void R11aFrame() { EffPlayerInWater(); }
