// Stage module st7: registered under its file name, so that a stage-7 room's module loads and its prolog
// runs, but it binds no room: every stage-7 row keeps null functions and runs no script.
#include "prog/room/st7/st7_rooms.h"

STAGE_MODULE_ROWS(7, "rel/st7_0.rel", "st7")
