// Stage module st7: the set-up and per-frame functions of the stage's rooms into the room table.
#include "prog/room/st7/st7_rooms.h"

STAGE_MODULE(7, "rel/st7_0.rel", "st7")
