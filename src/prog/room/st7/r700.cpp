// Room 0x700's placeholder pair, which no stage row binds.
#include "prog/room/frame/room_placeholder.h"
#include "prog/room/st7/st7_rooms.h"

ROOM_PLACEHOLDER(700)
