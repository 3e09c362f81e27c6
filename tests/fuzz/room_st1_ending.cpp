// Fuzz target for stage 1's rooms 0x107, 0x10d, 0x10e, 0x111, 0x112, 0x113, 0x11a and 0x120 and the
// stage-0 rooms 0x004 and 0x021 to 0x026 on a mutated room data file. The first byte chooses the room (its low four
// bits, modulo the rooms) and which of its room flags stand (its high four bits, each one of four room
// flags through a table of the rooms' own meanings); for r004 the high bits choose the buttons held at
// entry instead (bit 4 select, bit 5 R1) and the skip combination. The rest is the room's data file.
// The set-up runs with a fresh room of pools, then 60 room frames with the event tasks it started.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "fuzz/room_fuzz.h"
#include "prog/room/st0/st0_rooms.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/input/pad.h"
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
    {0x107, R107Init, R107Frame, {1, 3, 4, 5}}, {0x10d, R10dInit, R10dFrame, {0, 1, 2, 3}},
    {0x10e, R10eInit, R10eFrame, {0, 1, 2, 3}}, {0x111, R111Init, R111Frame, {0, 1, 2, 3}},
    {0x112, R112Init, R112Frame, {0, 1, 2, 3}}, {0x113, R113Init, R113Frame, {0, 1, 2, 3}},
    {0x004, R004Init, R004Frame, {0, 1, 2, 3}}, {0x021, R021Init, R021Frame, {0, 1, 2, 3}},
    {0x022, R022Init, R022Frame, {0, 1, 2, 3}}, {0x023, R023Init, R023Frame, {0, 1, 2, 3}},
    {0x024, R024Init, R024Frame, {0, 1, 2, 3}}, {0x025, R025Init, R025Frame, {0, 1, 2, 3}},
    {0x026, R026Init, R026Frame, {0, 1, 2, 3}}, {0x11a, R11aInit, R11aFrame, {0, 1, 2, 3}},
    {0x120, R120Init, R120Frame, {0, 1, 2, 3}},
};
constexpr uint32_t kRoomCount = sizeof kRooms / sizeof kRooms[0];
constexpr uint32_t kR004 = 6, kSurfaceEnd = 13;

constexpr auto Seed = FuzzRoomSeed;

void WriteSeeds(const char* folder) {
  const scenario_test::Bytes small = room_test::BlocksFile(30, {});
  FuzzWriteSeed(folder, "r107", Seed(0, small));
  FuzzWriteSeed(folder, "r107_done", Seed(0 | 0xF0, small));
  FuzzWriteSeed(folder, "r10d", Seed(1, small));
  FuzzWriteSeed(folder, "r10e", Seed(2, small));
  FuzzWriteSeed(folder, "r10e_chosen", Seed(2 | 0x10, small));
  FuzzWriteSeed(folder, "r111", Seed(3, small));
  FuzzWriteSeed(folder, "r111_came", Seed(3 | 0x30, small));
  FuzzWriteSeed(folder, "r112", Seed(4, small));
  FuzzWriteSeed(folder, "r113", Seed(5, small));
  FuzzWriteSeed(folder, "r113_extra", Seed(5 | 0x80, small));
  FuzzWriteSeed(folder, "r004", Seed(kR004, room_test::R004File()));
  FuzzWriteSeed(folder, "r004_showcase", Seed(kR004 | 0x20, room_test::R004File()));
  FuzzWriteSeed(folder, "r004_surface", Seed(kR004 | 0x10 | 0x40, room_test::R004File()));
  for (uint8_t n = 7; n < kSurfaceEnd; ++n) FuzzWriteSeed(folder, ("surface" + std::to_string(n)).c_str(), Seed(n, small));
  FuzzWriteSeed(folder, "r11a", Seed(kSurfaceEnd, small));
  FuzzWriteSeed(folder, "r120", Seed(kSurfaceEnd + 1, small));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const uint8_t choice = data[0];
  const uint32_t index = (choice & 0x0Fu) % kRoomCount;
  const RoomCode& code = kRooms[index];
  room_test::FreshRoom(code.room);
  g_PadChannels[0] = PadChannel{};
  if (index == kR004) {
    if (choice & 0x10u) g_PadChannels[0].button |= PAD_SELECT;
    if (choice & 0x20u) g_PadChannels[0].button |= PAD_R1;
    if (choice & 0x40u) g_PadChannels[0].button |= PAD_L1 | PAD_CROSS | PAD_TRIANGLE;
    g_PadChannels[0].SUB_STICK_X = static_cast<int8_t>(choice);
    g_PadChannels[0].SUB_STICK_Y = static_cast<int8_t>(-choice);
    if (RoomState* state = RoomGetState(code.room)) state->flags = 0;
  } else {
    FuzzRoomFlags(code.room, choice, code.flags);
  }
  g_SystemWork->game.previousRoom = (choice & 0x40u) ? code.room : 0x100;
  g_SystemWork->game.roomOption = static_cast<uint8_t>(choice >> 6);
  (choice & 0x20u) ? GameProgressFlagSet(39) : GameProgressFlagClear(39);
  std::vector<uint8_t> file(data + 1, data + size);
  room_test::VisitRoom(file, code.room < 0x100 ? "st0/r0xx.dat" : "st1/r1xx.dat", code.init, code.frame, 60);
  g_PadChannels[0] = PadChannel{};
  return 0;
}
