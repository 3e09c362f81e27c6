// Least bodies of the rooms of stage 4 not built yet: set-up and per-frame functions that return at
// once (the built rooms have their own files).
#include "prog/room/st4/st4_rooms.h"

#define ROOM_LEAST(n) \
  void R##n##Init() {}  \
  void R##n##Frame() {}

// The arenas of the timed combat mode.
ROOM_LEAST(400)
ROOM_LEAST(402)
ROOM_LEAST(403)
ROOM_LEAST(404)

// The side story.
ROOM_LEAST(405)
ROOM_LEAST(406)
ROOM_LEAST(40a)
ROOM_LEAST(40b)
ROOM_LEAST(40c)
ROOM_LEAST(40d)
ROOM_LEAST(40f)
ROOM_LEAST(410)
ROOM_LEAST(411)
