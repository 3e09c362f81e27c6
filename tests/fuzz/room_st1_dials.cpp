// Fuzz target for stage 1's rooms 0x117, 0x118, 0x119 and 0x11b on a mutated room data file. The first
// byte chooses the room (its low two bits), progress flag 11 (bit 2), the room before (bit 3: 0x11a,
// else 0x10d) and which of its room flags stand (its high four bits, each
// one of four room flags of the room's own through a table: bit 4 the first flag, bit 5 the second,
// ...). The rest is the room's data file (its blocks taken by index, each checked). The set-up runs
// with a fresh room of pools, then 60 room frames with the event tasks it started.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "fuzz/room_fuzz.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_files_dials.h"
#include "room/room_visit.h"

namespace {

struct RoomCode {
  uint16_t room;
  RoomFunction init, frame;
  uint8_t flags[4];  // the room flags the choice byte's high bits stand for
};
constexpr RoomCode kRooms[] = {
    {0x117, R117Init, R117Frame, {1, 2, 5, 18}},
    {0x118, R118Init, R118Frame, {0, 1, 2, 3}},
    {0x119, R119Init, R119Frame, {0, 1, 4, 7}},
    {0x11b, R11bInit, R11bFrame, {0, 1, 6, 7}},
};

constexpr auto Seed = FuzzRoomSeed;

void WriteSeeds(const char* folder) {
  FuzzWriteSeed(folder, "r117", Seed(0, room_test::R117File()));
  FuzzWriteSeed(folder, "r117_active", Seed(0x20 | 0x40, room_test::R117File()));
  FuzzWriteSeed(folder, "r117_open", Seed(0x10, room_test::R117File({29})));
  FuzzWriteSeed(folder, "r118", Seed(1, room_test::BlocksFile(28, {})));
  FuzzWriteSeed(folder, "r118_done", Seed(1 | 0x70, room_test::BlocksFile(28, {})));
  FuzzWriteSeed(folder, "r119", Seed(2, room_test::R119File()));
  FuzzWriteSeed(folder, "r119_broken", Seed(2 | 0x60, room_test::R119File({29})));
  FuzzWriteSeed(folder, "r119_after", Seed(2 | 0x90, room_test::R119File()));
  FuzzWriteSeed(folder, "r11b", Seed(3, room_test::R11bFile()));
  FuzzWriteSeed(folder, "r11b_after", Seed(3 | 0x70, room_test::R11bFile({30})));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t choice = data[0];
  const RoomCode& code = kRooms[choice & 0x03u];
  room_test::FreshRoom(code.room);
  FuzzRoomFlags(code.room, choice, code.flags);
  g_SystemWork->game.previousRoom = (choice & 0x08u) ? 0x11a : 0x10d;
  choice & 0x04u ? GameProgressFlagSet(11) : GameProgressFlagClear(11);
  std::vector<uint8_t> file(data + 1, data + size);
  room_test::VisitRoom(file, "st1/r11x.dat", code.init, code.frame, 60);
  return 0;
}
