// Stage module st0: the set-up and per-frame functions of the stage's rooms into the room table.
#include "prog/scenario/stage/stage_module.h"

STAGE_MODULE(0, "rel/st0.rel", "st0");
