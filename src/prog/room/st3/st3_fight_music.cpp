#include "prog/room/st3/st3_fight_music.h"

#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/room/frame/room_frame.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/music/bgm.h"

namespace {
enum : int { kRest = 90, kFade = 3 };
}

void St3FightMusic(int first, int last) {
  for (;;) {
    while (!ActorNearestToPlayer(nullptr)) EvtWait(1);
    ROOM_CALL(BgmRoomPlay, 1, kFade, 1);
    while (SceCountEnemies(first, last) != 0) EvtWait(1);
    ROOM_CALL(BgmRoomStop, kFade);
    EvtWait(kRest);
  }
}
