// Least bodies of the rooms of stage 2 not built yet: set-up and per-frame functions that return at
// once (the built rooms have their own files).
#include "prog/room/st2/st2_rooms.h"

#define ROOM_LEAST(n) \
  void R##n##Init() {}  \
  void R##n##Frame() {}
ROOM_LEAST(220) ROOM_LEAST(221) ROOM_LEAST(229)
