// Room 0x40e's data file for its tests, the fuzz target and the benchmarks: the room takes no block of
// its own (an empty block table).
#pragma once

#include "room/room_files.h"

namespace endings_test {

inline room_test::Bytes R40eFile() { return room_test::BlocksFile(4, {}); }

}  // namespace endings_test
