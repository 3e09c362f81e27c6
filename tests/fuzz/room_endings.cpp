// Fuzz target for the endings of the side story (r40e) and the second scenario (r51e) on a mutated room
// data file. The first byte's low bit chooses the room; bytes 1 to 4 are the room's flags and byte 5
// where the data splits: the rest is the room's data file (its blocks taken by index, each checked),
// and its first part, byte 5 / 256 of it, is also the final results' package, opened and stepped by the
// results screen r51e hands it to (its slots looked up within its size). The set-up runs with a fresh
// room of pools, then 60 room frames with the event tasks it started.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "room/endings_files.h"
#include "room/room_visit.h"
#include "room/st4/endings_r40e_files.h"
#include "room/st5/endings_r51e_files.h"

namespace {

constexpr size_t kHeader = 6;

struct RoomCode {
  uint16_t room;
  RoomFunction init, frame;
  const char* name;
};
constexpr RoomCode kRooms[] = {{0x40e, R40eInit, R40eFrame, "st4/r40e.dat"}, {0x51e, R51eInit, R51eFrame, "st5/r51e.dat"}};

scenario_test::Bytes Seed(uint8_t room, uint32_t flags, uint8_t split, const scenario_test::Bytes& file) {
  scenario_test::Bytes b{room};
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(flags >> (8 * i)));
  b.push_back(split);
  b.insert(b.end(), file.begin(), file.end());
  return b;
}

void WriteSeeds(const char* folder) {
  FuzzWriteSeed(folder, "r40e", Seed(0, 0, 0, endings_test::R40eFile()));
  FuzzWriteSeed(folder, "r40e_introduced", Seed(0, 0x50000000u, 0, endings_test::R40eFile()));
  FuzzWriteSeed(folder, "r40e_lift_up", Seed(0, 0x30000000u, 0, endings_test::R40eFile()));
  // The results package first, then the room's file.
  scenario_test::Bytes both = endings_test::ScreenPack();
  const scenario_test::Bytes r51e = endings_test::R51eFile();
  const auto split = static_cast<uint8_t>(both.size() * 256 / (both.size() + r51e.size()));
  both.insert(both.end(), r51e.begin(), r51e.end());
  FuzzWriteSeed(folder, "r51e", Seed(1, 0, 0, endings_test::R51eFile()));
  FuzzWriteSeed(folder, "r51e_results", Seed(1, 0, split, both));
  FuzzWriteSeed(folder, "r51e_skipped", Seed(1, 0x00200000u, 0, endings_test::R51eFile({72, 90, 102})));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader || size > (1u << 20)) return 0;
  const RoomCode& code = kRooms[data[0] & 1u];
  room_test::FreshRoom(code.room);
  SystemWork& sw = *g_SystemWork;
  sw.game.previousRoom = static_cast<uint16_t>(code.room - 1);
  sw.game.enemySetList = code.room == 0x40e ? 10 : 17;
  uint32_t flags = 0;
  std::memcpy(&flags, data + 1, 4);
  RoomGetState(code.room)->flags = flags;
  std::vector<uint8_t> file(data + kHeader, data + size);
  room_test::VisitRoom(file, code.name, code.init, code.frame, 60);
  if (code.room == 0x51e && data[5] != 0) {
    // The package as the room reads it (a fresh block of its own size), opened on both layouts.
    std::vector<uint8_t> pack(data + kHeader, data + kHeader + (size - kHeader) * data[5] / 256);
    SceGamePort& screens = SceGamePortGet();
    for (int variant = 0; variant < 2; ++variant) {
      screens.ResultsFinalOpen(pack.empty() ? nullptr : pack.data(), static_cast<uint32_t>(pack.size()), variant, 1);
      for (int frame = 0; frame < 3; ++frame) {
        screens.ResultsFinalCount();
        screens.ResultsFinalWait();
      }
    }
  }
  return 0;
}
