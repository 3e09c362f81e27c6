// Stage module st5: the set-up and per-frame functions of the stage's rooms into the room table; rows
// 0x520 to 0x52f run r500's pair.
#include "prog/room/st5/st5_rooms.h"

STAGE_MODULE(5, "rel/st5_0.rel", "st5", STAGE_ROOM_ROW_AS(520, 500) STAGE_ROOM_ROW_AS(521, 500)
             STAGE_ROOM_ROW_AS(522, 500) STAGE_ROOM_ROW_AS(523, 500) STAGE_ROOM_ROW_AS(524, 500)
             STAGE_ROOM_ROW_AS(525, 500) STAGE_ROOM_ROW_AS(526, 500) STAGE_ROOM_ROW_AS(527, 500)
             STAGE_ROOM_ROW_AS(528, 500) STAGE_ROOM_ROW_AS(529, 500) STAGE_ROOM_ROW_AS(52a, 500)
             STAGE_ROOM_ROW_AS(52b, 500) STAGE_ROOM_ROW_AS(52c, 500) STAGE_ROOM_ROW_AS(52d, 500)
             STAGE_ROOM_ROW_AS(52e, 500) STAGE_ROOM_ROW_AS(52f, 500))
