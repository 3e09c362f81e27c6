// Fuzz target for stage 1's rooms 0x101 to 0x10f on a mutated room data file. The first byte chooses
// the room (its low four bits, modulo the rooms built) and which of its room flags stand (its high
// four bits, each one of room flags 0, 5, 6 and 7 through a table of the rooms' own meanings: bit 4
// the first flag, bit 5 the second, ...). The rest is the room's data file (its blocks taken by index,
// each checked). The set-up runs with a fresh room of pools, then 60 room frames with the event tasks
// it started.
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "fuzz/room_fuzz.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_files.h"
#include "room/room_visit.h"

namespace {

struct RoomCode {
  uint16_t room;
  RoomFunction init, frame;
  uint8_t flags[4];  // the room flags the choice byte's high bits stand for
};
constexpr RoomCode kRooms[] = {
    {0x101, R101Init, R101Frame, {6, 7, 8, 10}},
    {0x102, R102Init, R102Frame, {0, 1, 2, 3}},
    {0x103, R103Init, R103Frame, {0, 1, 2, 3}},
    {0x104, R104Init, R104Frame, {1, 15, 22, 29}},
    {0x105, R105Init, R105Frame, {0, 1, 2, 4}},
    {0x106, R106Init, R106Frame, {0, 1, 2, 3}},
    {0x108, R108Init, R108Frame, {0, 1, 2, 3}},
    {0x109, R109Init, R109Frame, {0, 1, 2, 3}},
    {0x10a, R10aInit, R10aFrame, {0, 1, 2, 3}},
    {0x10b, R10bInit, R10bFrame, {0, 1, 2, 3}},
    {0x10c, R10cInit, R10cFrame, {1, 5, 7, 14}},
    {0x10f, R10fInit, R10fFrame, {0, 5, 6, 1}},
};
constexpr uint32_t kRoomCount = sizeof kRooms / sizeof kRooms[0];

constexpr auto Seed = FuzzRoomSeed;

void WriteSeeds(const char* folder) {
  FuzzWriteSeed(folder, "r101", Seed(0, room_test::R101File()));
  FuzzWriteSeed(folder, "r101_siege", Seed(0x10, room_test::R101File({26, 33})));
  FuzzWriteSeed(folder, "r101_over", Seed(0x20 | 0x80, room_test::R101File({31, 32})));
  FuzzWriteSeed(folder, "r102", Seed(1, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r102_done", Seed(1 | 0x30, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r103", Seed(2, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r103_doors", Seed(2 | 0x70, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r104", Seed(3, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r104_waves", Seed(3 | 0x30, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r105", Seed(4, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r105_shot", Seed(4 | 0x80, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r106", Seed(5, room_test::R106File()));
  FuzzWriteSeed(folder, "r106_taken", Seed(5 | 0x40, room_test::R106File({48, 50})));
  FuzzWriteSeed(folder, "r108", Seed(6, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r108_seen", Seed(6 | 0x30, room_test::BlocksFile(4, {})));
  FuzzWriteSeed(folder, "r109", Seed(7, room_test::R109File()));
  FuzzWriteSeed(folder, "r10a", Seed(8, room_test::R10aFile()));
  FuzzWriteSeed(folder, "r10a_waves", Seed(8 | 0x30, room_test::R10aFile()));
  FuzzWriteSeed(folder, "r10b", Seed(9, room_test::R10bFile()));
  FuzzWriteSeed(folder, "r10b_seen", Seed(9 | 0x10, room_test::R10bFile()));
  FuzzWriteSeed(folder, "r10c", Seed(10, room_test::R10cFile()));
  FuzzWriteSeed(folder, "r10c_drained", Seed(10 | 0x60 | 0x80, room_test::R10cFile()));
  FuzzWriteSeed(folder, "r10f", Seed(11, room_test::R10fFile()));
  FuzzWriteSeed(folder, "r10f_ridden", Seed(11 | 0x30, room_test::R10fFile()));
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
  g_SystemWork->game.previousRoom = 0x101;
  GameProgressFlagSet(18);  // the first visit's call, whose snapshot the visit has no use for
  std::vector<uint8_t> file(data + 1, data + size);
  room_test::VisitRoom(file, "st1/r10x.dat", code.init, code.frame, 60);
  return 0;
}
