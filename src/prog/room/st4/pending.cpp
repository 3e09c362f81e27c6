// Least bodies of the rooms of stage 4, until they are built: set-up and per-frame functions that
// return at once.
#include "prog/room/st4/st4_rooms.h"

#define ROOM_LEAST(n) \
  void R##n##Init() {}  \
  void R##n##Frame() {}
STAGE4_ROOMS(ROOM_LEAST)
