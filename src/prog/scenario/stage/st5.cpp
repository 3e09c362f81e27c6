// Stage module st5: the set-up and per-frame functions of the stage's rooms into the room table.
#include "prog/scenario/stage/stage_module.h"

STAGE_MODULE(5, "rel/st5_0.rel", "st5");
