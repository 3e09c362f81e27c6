/*
 * Cycles a room's music between two waits that test different things: any engaged enemy starts it,
 * but only the count of types first to last ends it.
 */
#include "prog/room/st3/st3_fight_music.h"

#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/room/frame/room_frame.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/music/bgm.h"

namespace {
enum : int { kStopFade = 3 };
}

void St3FightMusic(int first, int last, int startFade, int rest) {
  for (;;) {
    while (!ActorNearestToPlayer(nullptr)) EvtWait(1);
    ROOM_CALL(BgmRoomPlay, 1, startFade, 1);
    while (SceCountEnemies(first, last) != 0) EvtWait(1);
    ROOM_CALL(BgmRoomStop, kStopFade);
    EvtWait(rest > 0 ? rest : 1);  // at least a frame a turn: the watch never spins
  }
}
