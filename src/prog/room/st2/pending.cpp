// Least bodies of the rooms of stage 2 not built yet: set-up and per-frame functions that return at
// once (the built rooms have their own files), and room 0x22c's range game, which scores nothing and
// starts no event.
#include "prog/room/st2/r22c_range.h"
#include "prog/room/st2/st2_rooms.h"

#define ROOM_LEAST(n) \
  void R##n##Init() {}  \
  void R##n##Frame() {}
ROOM_LEAST(222) ROOM_LEAST(223) ROOM_LEAST(224) ROOM_LEAST(225)
ROOM_LEAST(226) ROOM_LEAST(227) ROOM_LEAST(228) ROOM_LEAST(22a) ROOM_LEAST(22b)
ROOM_LEAST(22c)

void R22cScoreHit(int, int, const Vec4&, int, int32_t) {}
void R22cSpecialEvent(int) {}
