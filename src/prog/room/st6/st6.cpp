// Stage module st6. The module registry starts "rel/st6_0.rel" with the entries of stage 5, whose
// prolog fills these rooms too; so this module registers its rows but no module file. The last row,
// 0x61f, runs r600's pair.
#include "prog/room/st6/st6_rooms.h"

STAGE_MODULE(6, nullptr, "st6", STAGE_ROOM_ROW_AS(61f, 600))
