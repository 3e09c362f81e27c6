// Fuzz target for the side story's rooms (0x405, 0x406, 0x40a to 0x40d, 0x40f, 0x410, 0x411) on a
// mutated room data file. The first byte chooses: the room (bits 0 to 3, mod the rooms' count), whether
// the player comes from the room the script tells apart (bit 4), a preset of the room's flags (bits 5
// and 6) and the scenario kind 2 (bit 7). The rest is the room's data file (its blocks taken by index,
// each checked). The set-up runs with a fresh room of pools, then 60 room frames with the event tasks
// it started.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_seeds.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_visit.h"
#include "room/st4/side_files.h"

namespace {

constexpr size_t kHeader = 1;

struct RoomCode {
  uint16_t room;
  RoomFunction init, frame;
  uint16_t from;          // the previous room the script tells apart
  uint32_t flags[4];      // the room-flag presets
};
constexpr RoomCode kRooms[] = {
    {0x405, R405Init, R405Frame, 0x406, {0, 0x80000000u, 0xC0000000u, 0xF8000000u}},
    {0x406, R406Init, R406Frame, 0x405, {0, 0x10400000u, 0x50400000u, 0xFFC00000u}},
    {0x40a, R40aInit, R40aFrame, 0x406, {0, 0x40000000u, 0x70000000u, 0xF0000000u}},
    {0x40b, R40bInit, R40bFrame, 0x40a, {0, 0x80000000u, 0, 0x80000000u}},
    {0x40c, R40cInit, R40cFrame, 0x40b, {0, 0x40000000u, 0, 0x40000000u}},
    {0x40d, R40dInit, R40dFrame, 0x40c, {0, 0x80000000u, 0xC0000000u, 0xFE000000u}},
    {0x40f, R40fInit, R40fFrame, 0x410, {0, 0x04000000u, 0x16000000u, 0x1F000000u}},
    {0x410, R410Init, R410Frame, 0x40f, {0, 0x80000000u, 0x40000000u, 0xC0000000u}},
    {0x411, R411Init, R411Frame, 0x410, {0, 0x80000000u, 0x90000000u, 0xF0000000u}},
};
constexpr unsigned kRoomCount = sizeof kRooms / sizeof kRooms[0];
// Room 0x40a's other arrival: room 0x407, which stage 4 does not have.
constexpr uint16_t kR40aUnusedFrom = 0x407;

scenario_test::Bytes Seed(unsigned choice, const scenario_test::Bytes& file) {
  scenario_test::Bytes b{static_cast<uint8_t>(choice)};
  b.insert(b.end(), file.begin(), file.end());
  return b;
}

void WriteSeeds(const char* folder) {
  constexpr unsigned kFrom = 0x10, kPreset1 = 0x20, kPreset2 = 0x40, kPreset3 = 0x60, kKind2 = 0x80;
  FuzzWriteSeed(folder, "r405", Seed(0, room_test::R405File()));
  FuzzWriteSeed(folder, "r405_from_hall", Seed(0 | kFrom | kPreset2, room_test::R405File()));
  FuzzWriteSeed(folder, "r405_kind2_no_hooks", Seed(0 | kKind2 | kPreset1, room_test::R405File({29, 31})));
  FuzzWriteSeed(folder, "r406", Seed(1, room_test::R406File()));
  FuzzWriteSeed(folder, "r406_done", Seed(1 | kPreset3, room_test::R406File({27, 30})));
  FuzzWriteSeed(folder, "r406_kind2", Seed(1 | kKind2 | kPreset1, room_test::R406File({33})));
  FuzzWriteSeed(folder, "r40a_climb", Seed(2 | kFrom, room_test::R40aFile()));
  FuzzWriteSeed(folder, "r40a_no_climb_block", Seed(2 | kFrom | kPreset2, room_test::R40aFile({29})));
  FuzzWriteSeed(folder, "r40b", Seed(3, room_test::SidePlainFile()));
  FuzzWriteSeed(folder, "r40c_open", Seed(4 | kPreset1, room_test::SidePlainFile()));
  FuzzWriteSeed(folder, "r40d", Seed(5, room_test::SidePlainFile()));
  FuzzWriteSeed(folder, "r40d_cut", Seed(5 | kPreset1, room_test::SidePlainFile()));
  FuzzWriteSeed(folder, "r40d_back", Seed(5 | kPreset2, room_test::SidePlainFile()));
  FuzzWriteSeed(folder, "r40f_raised", Seed(6 | kPreset1, room_test::SidePlainFile()));
  FuzzWriteSeed(folder, "r410", Seed(7, room_test::SidePlainFile()));
  FuzzWriteSeed(folder, "r411_watch", Seed(8 | kPreset1, room_test::SidePlainFile()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader || size > (1u << 20)) return 0;
  const uint8_t choice = data[0];
  const RoomCode& code = kRooms[(choice & 0x0Fu) % kRoomCount];
  room_test::FreshRoom(code.room);
  SystemWorkGame& g = g_SystemWork->game;
  const bool from = choice & 0x10u;
  g.previousRoom = from ? code.from : (code.room == 0x40a ? kR40aUnusedFrom : 0x400);
  g.enemySetList = 10;
  g.playerKind = (choice & 0x80u) ? 2 : 0;
  RoomGetState(code.room)->flags = code.flags[(choice >> 5) & 3u];
  std::vector<uint8_t> file(data + kHeader, data + size);
  room_test::VisitRoom(file, "st4/r4xx.dat", code.init, code.frame, 60);
  return 0;
}
