// Stage module st0: the set-up and per-frame functions of the stage's rooms into the room table.
#include "prog/room/st0/st0_rooms.h"

STAGE_MODULE(0, "rel/st0.rel", "st0")
