// Stage module st7: the set-up and per-frame functions of the stage's rooms into the room table.
#include "prog/scenario/stage/stage_module.h"

STAGE_MODULE(7, "rel/st7_0.rel", "st7");
