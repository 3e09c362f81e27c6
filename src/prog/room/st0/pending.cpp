// Least bodies of the rooms of stage 0, until they are built: set-up and per-frame functions that
// return at once.
#include "prog/room/st0/st0_rooms.h"

#define ROOM_LEAST(n) \
  void R##n##Init() {}  \
  void R##n##Frame() {}
STAGE0_ROOMS(ROOM_LEAST)
