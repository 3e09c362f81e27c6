// Fuzz target for the fights up to the duel (rooms 0x518 to 0x51d) on a mutated room data file. The
// first byte picks the room (mod the rooms' count) and, in its top bit, a later visit (every room flag
// set, with the restart's system flag 12); the rest is the room's data file (its blocks taken by index,
// each checked). The set-up runs with a fresh room of pools, then 60 room frames with the event tasks
// it started.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_visit.h"
#include "room/st5/duel_files.h"

namespace {

struct RoomCode {
  uint16_t room;
  RoomFunction init, frame;
};
constexpr RoomCode kRooms[] = {{0x518, R518Init, R518Frame}, {0x519, R519Init, R519Frame},
                               {0x51a, R51aInit, R51aFrame}, {0x51b, R51bInit, R51bFrame},
                               {0x51c, R51cInit, R51cFrame}, {0x51d, R51dInit, R51dFrame}};
constexpr uint8_t kLater = 0x80;
constexpr uint32_t kSysFlagRestart = 12;

scenario_test::Bytes Seed(uint8_t choice, const scenario_test::Bytes& file) {
  scenario_test::Bytes b{choice};
  b.insert(b.end(), file.begin(), file.end());
  return b;
}

void WriteSeeds(const char* folder) {
  FuzzWriteSeed(folder, "r518", Seed(0, room_test::R518File()));
  FuzzWriteSeed(folder, "r518_later", Seed(kLater | 0, room_test::R518File()));
  FuzzWriteSeed(folder, "r518_no_intro", Seed(0, room_test::R518File({44, 45, 30})));
  FuzzWriteSeed(folder, "r519", Seed(1, room_test::R519File()));
  FuzzWriteSeed(folder, "r519_no_scenery", Seed(1, room_test::R519File({28})));
  FuzzWriteSeed(folder, "r51a", Seed(2, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r51a_later", Seed(kLater | 2, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r51b", Seed(3, room_test::R51bFile()));
  FuzzWriteSeed(folder, "r51b_later", Seed(kLater | 3, room_test::R51bFile({27, 32})));
  FuzzWriteSeed(folder, "r51c", Seed(4, room_test::R51cFile()));
  FuzzWriteSeed(folder, "r51c_no_traverse", Seed(4, room_test::R51cFile({27, 30, 34})));
  FuzzWriteSeed(folder, "r51d", Seed(5, room_test::R51dFile()));
  FuzzWriteSeed(folder, "r51d_no_pose", Seed(5, room_test::R51dFile({27})));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t choice = data[0];
  const RoomCode& code = kRooms[(choice & 0x7f) % (sizeof kRooms / sizeof kRooms[0])];
  room_test::FreshRoom(code.room);
  g_SystemWork->game.enemySetList = 17;
  const bool later = (choice & kLater) != 0;
  RoomGetState(code.room)->flags = later ? 0xFFFFFFFFu : 0u;
  if (later)
    SysFlagSet(kSysFlagRestart);
  else
    SysFlagClear(kSysFlagRestart);
  std::vector<uint8_t> file(data + 1, data + size);
  room_test::VisitRoom(file, "st5/r51x.dat", code.init, code.frame, 60);
  return 0;
}
