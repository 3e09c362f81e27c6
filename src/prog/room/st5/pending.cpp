// Least bodies of the rooms of stage 5 not built yet: set-up and per-frame functions that return at
// once (the built rooms have their own files).
#include "prog/room/st5/st5_rooms.h"

#define ROOM_LEAST(n) \
  void R##n##Init() {}  \
  void R##n##Frame() {}

// The middle's second half: the chapter rooms, the lift and platform, the enemy feed.
ROOM_LEAST(50c)
ROOM_LEAST(50d)
ROOM_LEAST(50e)
ROOM_LEAST(50f)
ROOM_LEAST(510)
ROOM_LEAST(511)
ROOM_LEAST(512)

// The fortress.
ROOM_LEAST(518)

// The fights up to the duel.
ROOM_LEAST(519)
ROOM_LEAST(51a)
ROOM_LEAST(51b)
ROOM_LEAST(51c)
ROOM_LEAST(51d)

// The event viewer and the lift hall.
ROOM_LEAST(51f)
ROOM_LEAST(530)
ROOM_LEAST(531)
ROOM_LEAST(532)
ROOM_LEAST(533)
ROOM_LEAST(534)
