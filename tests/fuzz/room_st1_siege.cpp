// Fuzz target for stage 1's rooms 0x11c, 0x11f, 0x11e and 0x11d on a mutated room data file. The first byte chooses
// the room (its low four bits, modulo the rooms listed) and which of its room flags stand (its high
// four bits, each one of the room's flags through the table: bit 4 the first, bit 5 the second, ...);
// bit 7 also sets the progress flag the room reads for "after". The rest is the room's data file (its
// blocks taken by index, each checked). The set-up runs with a fresh room of pools, then 60 room frames
// with the event tasks it started.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "fuzz/room_fuzz.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_files.h"
#include "room/room_files_dials.h"
#include "room/room_visit.h"
#include "room/st1/r11d_files.h"

namespace {

struct RoomCode {
  uint16_t room;
  RoomFunction init, frame;
  uint8_t flags[4];   // the room flags the choice byte's high bits stand for
  uint32_t progress;  // the progress flag bit 7 also sets (0: none)
};
constexpr RoomCode kRooms[] = {
    {0x11c, R11cInit, R11cFrame, {1, 2, 6, 7}, 14},
    {0x11f, R11fInit, R11fFrame, {0, 1, 0, 1}, 0},
    {0x11e, R11eInit, R11eFrame, {0, 2, 4, 6}, 0},
    {0x11d, R11dInit, R11dFrame, {0, 2, 3, 4}, 0},
};
constexpr uint32_t kRoomCount = sizeof kRooms / sizeof kRooms[0];

constexpr auto Seed = FuzzRoomSeed;

void WriteSeeds(const char* folder) {
  FuzzWriteSeed(folder, "r11c", Seed(0, room_test::R11cFile()));
  FuzzWriteSeed(folder, "r11c_after", Seed(0x10 | 0x20 | 0x80, room_test::R11cFile()));
  FuzzWriteSeed(folder, "r11c_no_props", Seed(0x40, room_test::R11cFile({27, 29})));
  FuzzWriteSeed(folder, "r11f", Seed(1, room_test::R11fFile()));
  FuzzWriteSeed(folder, "r11f_done", Seed(1 | 0x30, room_test::R11fFile({30, 40})));
  FuzzWriteSeed(folder, "r11e", Seed(2, room_test::R11eFile()));
  FuzzWriteSeed(folder, "r11e_walls", Seed(2 | 0x30, room_test::R11eFile({36, 38})));
  FuzzWriteSeed(folder, "r11d", Seed(3, room_test::R11dFile()));
  FuzzWriteSeed(folder, "r11d_after", Seed(3 | 0x10 | 0x20 | 0x40, room_test::R11dFile()));
  FuzzWriteSeed(folder, "r11d_no_blocks", Seed(3 | 0x40, room_test::R11dFile({27, 31, 33})));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t choice = data[0];
  const RoomCode& code = kRooms[(choice & 0x0Fu) % kRoomCount];
  room_test::FreshRoom(code.room);
  FuzzRoomFlags(code.room, choice, code.flags);
  if (code.progress) {
    if (choice & 0x80u)
      GameProgressFlagSet(code.progress);
    else
      GameProgressFlagClear(code.progress);
  }
  std::vector<uint8_t> file(data + 1, data + size);
  room_test::VisitRoom(file, "st1/r11x.dat", code.init, code.frame, 60);
  return 0;
}
