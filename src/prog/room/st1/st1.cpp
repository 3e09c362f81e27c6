// Stage module st1: the set-up and per-frame functions of the stage's rooms into the room table.
#include "prog/room/st1/st1_rooms.h"

STAGE_MODULE(1, "rel/st1_0.rel", "st1")
