// Stage module st4: the set-up and per-frame functions of the stage's rooms into the room table.
#include "prog/room/st4/st4_rooms.h"

STAGE_MODULE(4, "rel/st4_0.rel", "st4")
