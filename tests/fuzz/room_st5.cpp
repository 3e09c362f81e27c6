// Fuzz target for stage 5's built rooms on a mutated room data file. The first byte picks the room
// (modulo the table's rows); bytes 1 to 4 are the room's flags; byte 5 the entry: bit 0 from the room
// before it (0x500 for 0x501), bit 1 the second character (player kind 2: the devices' motion lists),
// bit 2 a completed game before, bit 3 status flag 6 (the map screen closed), bits 4 to 7 global flags 8
// to 11 (the square's waves, clock and set object 30, room 0x502's cut-in). The rest is the room's data
// file (its blocks taken by index, each checked). The set-up runs with a fresh room of pools, then 60
// room frames with the event tasks it started. A stage-5 room joins with a row of the table and its
// seeds.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_files.h"
#include "room/room_visit.h"
#include "room/st5/st5open_files.h"

namespace {

constexpr size_t kHeader = 6;
enum : uint8_t { kFromBefore = 0x01, kSecondCharacter = 0x02, kCompleted = 0x04, kMapClosed = 0x08 };

struct RoomCode {
  uint16_t room, before;
  RoomFunction init, frame;
};
constexpr RoomCode kRooms[] = {
    {0x500, 0x501, R500Init, R500Frame},
    {0x501, 0x500, R501Init, R501Frame},
    {0x502, 0x501, R502Init, R502Frame},
    {0x503, 0x502, R503Init, R503Frame},
};
constexpr size_t kRoomCount = sizeof kRooms / sizeof kRooms[0];

scenario_test::Bytes Seed(uint8_t room, uint32_t flags, uint8_t entry, const scenario_test::Bytes& file) {
  scenario_test::Bytes b{room};
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(flags >> (8 * i)));
  b.push_back(entry);
  b.insert(b.end(), file.begin(), file.end());
  return b;
}

// Flags as the rooms number them (bit 0 the top one).
constexpr uint32_t F(int n) { return 0x80000000u >> n; }

void WriteSeeds(const char* folder) {
  using room_test::R500File;
  constexpr uint8_t kWaves = 0x10;  // global flag 8
  FuzzWriteSeed(folder, "r500_first", Seed(0, 0, kSecondCharacter | kMapClosed, R500File()));
  FuzzWriteSeed(folder, "r500_completed", Seed(0, 0, kCompleted | kMapClosed, R500File({47, 48, 59})));
  FuzzWriteSeed(folder, "r500_waves", Seed(0, F(0), kSecondCharacter | kWaves, R500File()));
  FuzzWriteSeed(folder, "r500_after_event", Seed(0, F(0) | F(1) | F(5) | F(6), kWaves, R500File({26, 33, 57})));
  FuzzWriteSeed(folder, "r501", Seed(1, 0, kFromBefore, room_test::R501File()));
  FuzzWriteSeed(folder, "r501_turned", Seed(1, F(0) | F(2), 0, room_test::R501File()));
  FuzzWriteSeed(folder, "r502", Seed(2, 0, 0, room_test::R502File()));
  FuzzWriteSeed(folder, "r502_solved_taken", Seed(2, F(4) | F(5) | F(7) | F(17), 0, room_test::R502File()));
  FuzzWriteSeed(folder, "r502_placed_118", Seed(2, F(3) | F(5) | F(8) | F(10), 0, room_test::R502File()));
  FuzzWriteSeed(folder, "r503", Seed(3, 0, 0, room_test::R503File()));
  FuzzWriteSeed(folder, "r503_active_malformed", Seed(3, F(2) | 0x1FFFFFE0u, 0, room_test::R503File()));
  FuzzWriteSeed(folder, "r503_open", Seed(3, F(1) | F(15) | F(22), 0, room_test::R503File({31})));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader || size > (1u << 20)) return 0;
  const RoomCode& code = kRooms[data[0] % kRoomCount];
  const uint8_t entry = data[5];
  room_test::FreshRoom(code.room);
  SystemWork& sw = *g_SystemWork;
  sw.game.previousRoom = (entry & kFromBefore) ? code.before : 0x5ff;
  sw.game.enemySetList = 13;
  sw.game.playerKind = (entry & kSecondCharacter) ? 2 : 0;
  sw.game.playthroughCount = (entry & kCompleted) ? 1 : 0;
  (entry & kMapClosed) ? StatFlagSet(6) : StatFlagClear(6);
  for (uint32_t n = 0; n < 4; ++n) (entry >> (4 + n) & 1) ? FlagArraySet(8 + n) : FlagArrayClear(8 + n);
  uint32_t flags = 0;
  std::memcpy(&flags, data + 1, 4);
  RoomGetState(code.room)->flags = flags;
  std::vector<uint8_t> file(data + kHeader, data + size);
  room_test::VisitRoom(file, "st5/r50x.dat", code.init, code.frame, 60);
  return 0;
}
