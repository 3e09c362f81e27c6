// Least bodies of the rooms of stage 5 not built yet: set-up and per-frame functions that return at
// once (the built rooms have their own files).
#include "prog/room/st5/st5_rooms.h"

#define ROOM_LEAST(n) \
  void R##n##Init() {}  \
  void R##n##Frame() {}

// The fortress.
ROOM_LEAST(513)
ROOM_LEAST(514)
ROOM_LEAST(515)
ROOM_LEAST(516)
ROOM_LEAST(517)
