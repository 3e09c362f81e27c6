// Least bodies of the rooms of stage 5, until they are built: set-up and per-frame functions that
// return at once.
#include "prog/room/st5/st5_rooms.h"

#define ROOM_LEAST(n) \
  void R##n##Init() {}  \
  void R##n##Frame() {}
STAGE5_ROOMS(ROOM_LEAST)
