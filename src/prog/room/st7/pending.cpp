// Least bodies of the rooms of stage 7, until they are built: set-up and per-frame functions that
// return at once.
#include "prog/room/st7/st7_rooms.h"

#define ROOM_LEAST(n) \
  void R##n##Init() {}  \
  void R##n##Frame() {}
STAGE7_ROOMS(ROOM_LEAST)
