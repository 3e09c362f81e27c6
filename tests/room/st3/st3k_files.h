// The room data file of rooms 0x328, 0x329 and 0x330 for their tests, the fuzz target and the
// benchmarks: the rooms take no block of their own, so their file is an empty block table.
#pragma once

#include "room/room_files.h"

namespace room_test {

inline Bytes St3kFile() { return BlocksFile(4, {}); }

}  // namespace room_test
