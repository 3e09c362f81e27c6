// Fuzz target for the fights up to the duel (rooms 0x518 to 0x51d) on a mutated room data file. The
// first byte picks the room (mod the rooms' count) and, in its top bit, a later visit (every room flag
// set, with the restart's system flag 12); the rest is the room's data file (its blocks taken by index,
// each checked). The set-up runs with a fresh room of pools, then 60 room frames with the event tasks
// it started.
#include <cstdint>

#include "fuzz/fuzz_seeds.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_visit.h"
#include "room/st5/duel_files.h"

namespace {

using room_test::FuzzRoomSeed;

constexpr room_test::FuzzRoom kRooms[] = {{0x518, R518Init, R518Frame}, {0x519, R519Init, R519Frame},
                                          {0x51a, R51aInit, R51aFrame}, {0x51b, R51bInit, R51bFrame},
                                          {0x51c, R51cInit, R51cFrame}, {0x51d, R51dInit, R51dFrame}};
constexpr uint8_t kLater = 0x80;
constexpr uint32_t kSysFlagRestart = 12, kList = 17;

void WriteSeeds(const char* folder) {
  FuzzWriteSeed(folder, "r518", FuzzRoomSeed(0, room_test::R518File()));
  FuzzWriteSeed(folder, "r518_later", FuzzRoomSeed(kLater | 0, room_test::R518File()));
  FuzzWriteSeed(folder, "r518_no_intro", FuzzRoomSeed(0, room_test::R518File({44, 45, 30})));
  FuzzWriteSeed(folder, "r519", FuzzRoomSeed(1, room_test::R519File()));
  FuzzWriteSeed(folder, "r519_no_scenery", FuzzRoomSeed(1, room_test::R519File({28})));
  FuzzWriteSeed(folder, "r51a", FuzzRoomSeed(2, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r51a_later", FuzzRoomSeed(kLater | 2, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r51b", FuzzRoomSeed(3, room_test::R51bFile()));
  FuzzWriteSeed(folder, "r51b_later", FuzzRoomSeed(kLater | 3, room_test::R51bFile({27, 32})));
  FuzzWriteSeed(folder, "r51c", FuzzRoomSeed(4, room_test::R51cFile()));
  FuzzWriteSeed(folder, "r51c_no_traverse", FuzzRoomSeed(4, room_test::R51cFile({27, 30, 34})));
  FuzzWriteSeed(folder, "r51d", FuzzRoomSeed(5, room_test::R51dFile()));
  FuzzWriteSeed(folder, "r51d_no_pose", FuzzRoomSeed(5, room_test::R51dFile({27})));
}

// The placements of list 17; a later visit with every room flag and system flag 12.
void Prepare(uint16_t room, uint8_t choice) {
  g_SystemWork->game.enemySetList = kList;
  const bool later = (choice & kLater) != 0;
  RoomGetState(room)->flags = later ? 0xFFFFFFFFu : 0u;
  if (later)
    SysFlagSet(kSysFlagRestart);
  else
    SysFlagClear(kSysFlagRestart);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  room_test::FuzzRoomInput(kRooms, sizeof kRooms / sizeof kRooms[0], data, size, Prepare, "st5/r51x.dat");
  return 0;
}
