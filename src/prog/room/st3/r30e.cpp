// Room 0x30e: once item 131 is taken (progress flag 77) the first set of enemies (entries 112 to 117) is
// no longer placed and the second (118 to 123) stands instead, and the room music follows that fight.
// Before that the music simply starts on entry.
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/music/bgm.h"

namespace {

enum : uint32_t { kProgressTaken = 77 };
enum : int { kFirstSetFrom = 112, kSecondSetFrom = 118, kSetSize = 6, kTypeFirst = 16, kTypeLast = 32 };

struct R30eWork {
  uint8_t unused;
};
R30eWork* g_work = nullptr;

bool SecondSet() { return GameProgressFlagTest(kProgressTaken); }

void SwapEnemies() {
  if (!SecondSet()) return;
  for (int entry = kFirstSetFrom; entry < kFirstSetFrom + kSetSize; ++entry) EmSetEntrySetFlag(entry, 0);
  for (int entry = kSecondSetFrom; entry < kSecondSetFrom + kSetSize; ++entry) {
    const EnemyBase* made = ActorFindEnemy(entry, -1, 0, 1, 1);
    RoomTrace("ActorFindEnemy %d %s", entry, made ? "made" : "none");
  }
}

void BgmStart(uint32_t) {
  ROOM_CALL(BgmRoomPlay, 1, 3, 1);
  EvtTaskEnd();
}

// The music from the first live enemy (after 30 frames at least) until none of types 16 to 32 is left.
void BgmWatch(uint32_t) {
  EvtWait(30);
  while (!ActorNearestToPlayer(nullptr)) EvtWait(1);
  ROOM_CALL(BgmRoomPlay, 1, 3, 1);
  while (SceCountEnemies(kTypeFirst, kTypeLast) != 0) EvtWait(1);
  ROOM_CALL(BgmRoomStop, 3);
  EvtTaskEnd();
}

}  // namespace

void R30eInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  SwapEnemies();
  RoomStart(SecondSet() ? BgmWatch : BgmStart);
}

void R30eFrame() {}
