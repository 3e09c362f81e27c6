// Stage module st4: the set-up and per-frame functions of the stage's rooms into the room table.
#include "prog/scenario/stage/stage_module.h"

STAGE_MODULE(4, "rel/st4_0.rel", "st4");
