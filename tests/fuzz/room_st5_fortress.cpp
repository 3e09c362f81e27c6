// Fuzz target for the fortress rooms (0x513 to 0x517) on a mutated room data file. The first byte picks
// the room (mod the rooms' count) and, in its top bit, the later layout (room flags of a visit after the
// power-on and both turret sequences); the rest is the room's data file (its blocks taken by index, each
// checked). The set-up runs with a fresh room of pools, then 60 room frames with the event tasks it
// started.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_visit.h"
#include "room/st5/fortress_files.h"

namespace {

struct RoomCode {
  uint16_t room;
  RoomFunction init, frame;
};
constexpr RoomCode kRooms[] = {{0x513, R513Init, R513Frame}, {0x514, R514Init, R514Frame},
                               {0x515, R515Init, R515Frame}, {0x516, R516Init, R516Frame},
                               {0x517, R517Init, R517Frame}};
constexpr uint8_t kLater = 0x80;
// Room flags of a later visit: r513 powered with both sequences seen and item 49 used, r514 unlocked,
// r515's three opened, r516 dropped into.
constexpr uint32_t kLaterFlags = 0x1fffffffu;

scenario_test::Bytes Seed(uint8_t choice, const scenario_test::Bytes& file) {
  scenario_test::Bytes b{choice};
  b.insert(b.end(), file.begin(), file.end());
  return b;
}

void WriteSeeds(const char* folder) {
  FuzzWriteSeed(folder, "r513", Seed(0, room_test::R513File()));
  FuzzWriteSeed(folder, "r513_later", Seed(kLater | 0, room_test::R513File()));
  FuzzWriteSeed(folder, "r513_no_lifts", Seed(kLater | 0, room_test::R513File({1, 14, 27, 45})));
  FuzzWriteSeed(folder, "r514", Seed(1, room_test::R514File()));
  FuzzWriteSeed(folder, "r514_no_hooks", Seed(1, room_test::R514File({27, 30})));
  FuzzWriteSeed(folder, "r515", Seed(2, room_test::PlainFile()));
  FuzzWriteSeed(folder, "r515_later", Seed(kLater | 2, room_test::PlainFile()));
  FuzzWriteSeed(folder, "r516", Seed(3, room_test::PlainFile()));
  FuzzWriteSeed(folder, "r517", Seed(4, room_test::PlainFile()));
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
  g_SystemWork->game.enemySetList = 16;
  RoomGetState(code.room)->flags = (choice & kLater) ? kLaterFlags : 0;
  std::vector<uint8_t> file(data + 1, data + size);
  room_test::VisitRoom(file, "st5/r51x.dat", code.init, code.frame, 60);
  return 0;
}
