// Fuzz target for room 0x100 on a mutated room data file: the file is registered as the room's data
// (its blocks taken by index, each checked), the room's set-up runs with a fresh room of pools, then
// 30 room frames with the event tasks it started.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_files.h"
#include "room/room_visit.h"

namespace {

void WriteSeeds(const char* folder) {
  FuzzWriteSeed(folder, "r100", room_test::R100File());
  FuzzWriteSeed(folder, "r100_absent", room_test::R100File({23, 37, 40}));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  room_test::FreshRoom(0x100);
  std::vector<uint8_t> file(data, data + size);
  RoomGetState(0x100)->flags = size > 0 ? static_cast<uint32_t>(data[0] & 1) << (31 - 10) : 0;
  room_test::VisitRoom(file, "st1/r100.dat", R100Init, R100Frame, 30);
  return 0;
}
