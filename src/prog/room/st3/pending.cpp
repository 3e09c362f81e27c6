// Least bodies of the rooms of stage 3, until they are built: set-up and per-frame functions that
// return at once.
#include "prog/room/st3/st3_rooms.h"

#define ROOM_LEAST(n) \
  void R##n##Init() {}  \
  void R##n##Frame() {}
STAGE3_ROOMS(ROOM_LEAST)
