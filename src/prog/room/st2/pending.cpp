// Least bodies of the rooms of stage 2, until they are built: set-up and per-frame functions that
// return at once.
#include "prog/room/st2/st2_rooms.h"

#define ROOM_LEAST(n) \
  void R##n##Init() {}  \
  void R##n##Frame() {}
STAGE2_ROOMS(ROOM_LEAST)
