// Least bodies of the rooms of stage 4 not built yet: set-up and per-frame functions that return at
// once (the built rooms have their own files).
#include "prog/room/st4/st4_rooms.h"

#define ROOM_LEAST(n) \
  void R##n##Init() {}  \
  void R##n##Frame() {}

