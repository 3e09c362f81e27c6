// Stage module st6. The module registry starts "rel/st6_0.rel" with the entries of stage 5, whose
// prolog fills these rooms too; so this module is not registered on its own.
#include "prog/scenario/stage/stage_module.h"

STAGE_MODULE_BODY(6, "st6")
