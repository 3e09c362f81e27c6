// Stage module st5: the set-up and per-frame functions of the stage's rooms into the room table.
#include "prog/room/st5/st5_rooms.h"

STAGE_MODULE(5, "rel/st5_0.rel", "st5")
