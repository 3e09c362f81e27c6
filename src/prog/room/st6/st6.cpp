// Stage module st6. The module registry starts "rel/st6_0.rel" with the entries of stage 5, whose
// prolog fills these rooms too; so this module registers its rows but no module file.
#include "prog/room/st6/st6_rooms.h"

STAGE_MODULE(6, nullptr, "st6")
