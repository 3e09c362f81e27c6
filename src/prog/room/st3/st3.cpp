// Stage module st3: the set-up and per-frame functions of the stage's rooms into the room table.
#include "prog/room/st3/st3_rooms.h"

STAGE_MODULE(3, "rel/st3_0.rel", "st3")
