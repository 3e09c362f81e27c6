// Least bodies of the rooms of stage 6, until they are built: set-up and per-frame functions that
// return at once.
#include "prog/room/st6/st6_rooms.h"

#define ROOM_LEAST(n) \
  void R##n##Init() {}  \
  void R##n##Frame() {}
STAGE6_ROOMS(ROOM_LEAST)
