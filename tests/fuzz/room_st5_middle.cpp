// Fuzz target for the second scenario's middle rooms (0x504 to 0x50b) on a mutated room data file. The
// first byte picks the room (mod the rooms' count) and, in its top bit, the later layout (progress flag
// 193); the rest is the room's data file (its blocks taken by index, each checked). The set-up runs with
// a fresh room of pools, then 60 room frames with the event tasks it started.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "prog/room/st5/st5_middle.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_visit.h"
#include "room/st5/st5mid_files.h"

namespace {

struct RoomCode {
  uint16_t room;
  RoomFunction init, frame;
};
constexpr RoomCode kRooms[] = {{0x504, R504Init, R504Frame}, {0x505, R505Init, R505Frame},
                               {0x506, R506Init, R506Frame}, {0x507, R507Init, R507Frame},
                               {0x508, R508Init, R508Frame}, {0x509, R509Init, R509Frame},
                               {0x50a, R50aInit, R50aFrame}, {0x50b, R50bInit, R50bFrame}};
constexpr uint8_t kLater = 0x80;

scenario_test::Bytes Seed(uint8_t choice, const scenario_test::Bytes& file) {
  scenario_test::Bytes b{choice};
  b.insert(b.end(), file.begin(), file.end());
  return b;
}

void WriteSeeds(const char* folder) {
  FuzzWriteSeed(folder, "r504", Seed(0, room_test::SquareFile()));
  FuzzWriteSeed(folder, "r504_later", Seed(kLater | 0, room_test::SquareFile({37, 44})));
  FuzzWriteSeed(folder, "r505", Seed(1, room_test::SquareFile()));
  FuzzWriteSeed(folder, "r505_later", Seed(kLater | 1, room_test::SquareFile()));
  FuzzWriteSeed(folder, "r506", Seed(2, room_test::SquareFile()));
  FuzzWriteSeed(folder, "r506_later", Seed(kLater | 2, room_test::SquareFile()));
  FuzzWriteSeed(folder, "r507", Seed(3, room_test::R507File()));
  FuzzWriteSeed(folder, "r507_no_prop", Seed(3, room_test::R507File({32})));
  FuzzWriteSeed(folder, "r508", Seed(4, room_test::R508File()));
  FuzzWriteSeed(folder, "r508_no_cabins", Seed(4, room_test::R508File({31, 50})));
  FuzzWriteSeed(folder, "r509", Seed(5, room_test::SquareFile()));
  FuzzWriteSeed(folder, "r50a", Seed(6, room_test::R50aFile()));
  FuzzWriteSeed(folder, "r50a_no_walls", Seed(6, room_test::R50aFile({30, 32})));
  FuzzWriteSeed(folder, "r50b", Seed(7, room_test::R50bFile()));
  FuzzWriteSeed(folder, "r50b_no_item", Seed(7, room_test::R50bFile({32, 27})));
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
  g_SystemWork->game.enemySetList = 14;
  RoomGetState(code.room)->flags = 0;
  if (choice & kLater)
    GameProgressFlagSet(ST5_PROGRESS_GATE_EVENT);
  else
    GameProgressFlagClear(ST5_PROGRESS_GATE_EVENT);
  std::vector<uint8_t> file(data + 1, data + size);
  room_test::VisitRoom(file, "st5/r50x.dat", code.init, code.frame, 60);
  return 0;
}
