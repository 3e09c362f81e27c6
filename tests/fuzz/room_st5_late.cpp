// Fuzz target for the second scenario's later middle rooms (0x50c to 0x512) on a mutated room data file.
// The first byte chooses: the room (bits 0 to 2, mod the rooms' count), the arrival the script tells
// apart with scenario kind 2 (bit 3), and four of the room's flags (bits 4 to 7, through the room's
// table). The rest is the room's data file (its blocks taken by index, each checked). The set-up runs
// with a fresh room of pools, then 60 room frames with the event tasks it started.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "fuzz/room_fuzz.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/work.h"
#include "room/room_visit.h"
#include "room/st5/st5late_files.h"

namespace {

struct RoomCode {
  uint16_t room;
  RoomFunction init, frame;
  uint16_t from;     // the previous room the script tells apart
  uint8_t flags[4];  // the room flags of the choice byte's bits 4 to 7
};
constexpr RoomCode kRooms[] = {
    {0x50c, R50cInit, R50cFrame, 0x50b, {10, 0, 1, 2}},  {0x50d, R50dInit, R50dFrame, 0x50e, {7, 2, 3, 6}},
    {0x50e, R50eInit, R50eFrame, 0x50d, {0, 1, 3, 5}},   {0x50f, R50fInit, R50fFrame, 0x50e, {0, 3, 4, 6}},
    {0x510, R510Init, R510Frame, 0x50f, {0, 1, 2, 3}},   {0x511, R511Init, R511Frame, 0x510, {0, 1, 2, 3}},
    {0x512, R512Init, R512Frame, 0x513, {0, 1, 2, 3}},
};
constexpr unsigned kRoomCount = sizeof kRooms / sizeof kRooms[0];
constexpr uint8_t kArrival = 0x08, kFlag1 = 0x10, kFlag2 = 0x20, kFlag3 = 0x40, kFlag4 = 0x80;

void WriteSeeds(const char* folder) {
  FuzzWriteSeed(folder, "r50c", FuzzRoomSeed(0, room_test::R50cFile()));
  FuzzWriteSeed(folder, "r50c_skipped_no_motion", FuzzRoomSeed(0 | kFlag1, room_test::R50cFile({28})));
  FuzzWriteSeed(folder, "r50d_from_50e", FuzzRoomSeed(1 | kArrival, room_test::R50dFile()));
  FuzzWriteSeed(folder, "r50d_doors_open", FuzzRoomSeed(1 | kFlag1 | kFlag2 | kFlag3, room_test::R50dFile({31})));
  FuzzWriteSeed(folder, "r50e_first", FuzzRoomSeed(2, room_test::R50eFile()));
  FuzzWriteSeed(folder, "r50e_later", FuzzRoomSeed(2 | kFlag1 | kFlag3, room_test::R50eFile()));
  FuzzWriteSeed(folder, "r50f", FuzzRoomSeed(3, room_test::R50fFile()));
  FuzzWriteSeed(folder, "r50f_returned", FuzzRoomSeed(3 | kFlag1 | kFlag2, room_test::R50fFile()));
  FuzzWriteSeed(folder, "r50f_no_blocks", FuzzRoomSeed(3 | kFlag2 | kFlag3, room_test::R50fFile({1, 14, 27})));
  FuzzWriteSeed(folder, "r510_kind2", FuzzRoomSeed(4 | kArrival, room_test::R510File()));
  FuzzWriteSeed(folder, "r510_return", FuzzRoomSeed(4 | kFlag1 | kFlag4, room_test::R510File({14, 28})));
  FuzzWriteSeed(folder, "r511", FuzzRoomSeed(5, room_test::R50eFile()));
  FuzzWriteSeed(folder, "r512_first", FuzzRoomSeed(6, room_test::R512File()));
  FuzzWriteSeed(folder, "r512_from_513", FuzzRoomSeed(6 | kArrival | kFlag1, room_test::R512File({27, 30})));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSelected in = FuzzSelect(data, size);
  if (!in.valid) return 0;
  const RoomCode& code = kRooms[(in.selector & 0x07u) % kRoomCount];
  room_test::FreshRoom(code.room);
  SystemWorkGame& g = g_SystemWork->game;
  const bool arrival = in.selector & kArrival;
  g.previousRoom = arrival ? code.from : 0x500;
  g.playerKind = arrival ? 2 : 0;
  g.enemySetList = 15;
  FuzzRoomFlags(code.room, in.selector, code.flags);
  room_test::VisitRoom(in.bytes, "st5/r5xx.dat", code.init, code.frame, 60);
  return 0;
}
