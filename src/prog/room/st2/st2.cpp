// Stage module st2: the set-up and per-frame functions of the stage's rooms into the room table.
#include "prog/room/st2/st2_rooms.h"

STAGE_MODULE(2, "rel/st2_0.rel", "st2")
