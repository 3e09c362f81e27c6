/*
 * Loops a room's fight music around two polled conditions, an enemy near the player to start it
 * and the caller's `live` count to end it.
 */
#include "prog/room/st5/st5_script.h"

#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/room/frame/room_frame.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/music/bgm.h"

namespace {
enum : int { kRest = 90, kFade = 3 };
}

void St5FightMusic(int (*live)()) {
  for (;;) {
    while (!ActorNearestToPlayer(nullptr)) EvtWait(1);
    // If `live` already answers 0 here, the stop follows with no wait between.
    ROOM_CALL(BgmRoomPlay, 1, kFade, 1);
    while (live() != 0) EvtWait(1);
    // No enemy is looked for during the rest, so a new fight stays silent until it ends.
    ROOM_CALL(BgmRoomStop, kFade);
    EvtWait(kRest);
  }
}

int St5LiveCommon() { return SceCountEnemies(0x10, 0x20); }
int St5LiveLate() { return SceCountEnemies(0x40, 0x4F); }
int St5LiveHostiles() { return SceCountHostiles(); }
