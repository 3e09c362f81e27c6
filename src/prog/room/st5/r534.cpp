// Room 0x534: no script; its set-up takes a one-byte work block that nothing reads.
#include "prog/room/frame/room_placeholder.h"
#include "prog/room/st5/st5_rooms.h"

ROOM_PLACEHOLDER(534)
