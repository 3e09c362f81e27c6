// Least bodies of the rooms of stage 5 not built yet: set-up and per-frame functions that return at
// once (the built rooms have their own files).
#include "prog/room/st5/st5_rooms.h"

#define ROOM_LEAST(n) \
  void R##n##Init() {}  \
  void R##n##Frame() {}

// The event viewer and the lift hall.
ROOM_LEAST(51f)
ROOM_LEAST(530)
ROOM_LEAST(531)
ROOM_LEAST(532)
ROOM_LEAST(533)
ROOM_LEAST(534)
