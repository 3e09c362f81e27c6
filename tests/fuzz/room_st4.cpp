// Fuzz target for stage 4's arenas (r400, r402, r403, r404) on a mutated room data file. The first byte
// chooses: the room (bits 0 and 1), scenario kind 2 (bit 2, the devices' motions and the rides' pose),
// every wave flag held (bit 3), the enemy-set entries enabled for the room (bit 4) and MathRand's
// answer (bits 5 to 7, the start point and the random mode). The rest is the room's data file (its
// blocks taken by index, each checked). The set-up runs with a fresh room of pools, then 60 room frames
// with the event tasks it started.
#include <cstdint>
#include <cstring>

#include "fuzz/fuzz_seeds.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_visit.h"
#include "room/st4/arena_files.h"

namespace {

struct RoomCode {
  uint16_t room;
  RoomFunction init, frame;
};
constexpr RoomCode kRooms[4] = {{0x400, R400Init, R400Frame},
                                {0x402, R402Init, R402Frame},
                                {0x403, R403Init, R403Frame},
                                {0x404, R404Init, R404Frame}};
enum : uint8_t { kKind2 = 0x04, kWaves = 0x08, kEntries = 0x10 };

uint32_t g_rand = 0;

scenario_test::Bytes Seed(uint8_t choice, const scenario_test::Bytes& file) {
  scenario_test::Bytes b{choice};
  b.insert(b.end(), file.begin(), file.end());
  return b;
}

void WriteSeeds(const char* folder) {
  for (uint8_t k = 0; k < 4; ++k) {
    const uint16_t room = kRooms[k].room;
    const std::string name = "r" + std::to_string(400 + (room & 0xf));
    FuzzWriteSeed(folder, name.c_str(), Seed(k, room_test::ArenaFile(room)));
    FuzzWriteSeed(folder, (name + "_waves").c_str(), Seed(k | kWaves | kEntries | 0x20, room_test::ArenaFile(room)));
    FuzzWriteSeed(folder, (name + "_kind2").c_str(), Seed(k | kKind2 | kEntries | 0x40, room_test::ArenaFile(room)));
  }
  // Blocks refused: the record's block, the machine's model and motions.
  FuzzWriteSeed(folder, "r400_no_record", Seed(0 | kWaves | kEntries, room_test::ArenaFile(0x400, {45})));
  FuzzWriteSeed(folder, "r403_no_machine", Seed(2 | kKind2, room_test::ArenaFile(0x403, {38, 41})));
  FuzzWriteSeed(folder, "r404_no_ride", Seed(3 | kEntries, room_test::ArenaFile(0x404, {27, 28, 31})));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSeedsIfAsked(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSelected in = FuzzSelect(data, size);
  if (!in.valid) return 0;
  const uint8_t choice = in.selector;
  const RoomCode& code = kRooms[choice & 3u];
  room_test::FreshRoom(code.room);
  SystemWork& sw = *g_SystemWork;
  sw.game.enemySetList = code.room >= 0x403 ? 12 : 11;
  sw.game.playerKind = (choice & kKind2) ? 2 : 0;
  for (int n = 0; n < 128; ++n) FlagArrayClear(static_cast<uint32_t>(n));
  if (choice & kEntries)
    room_test::ArenaEntriesFor(code.room);
  else
    for (auto& e : sw.game.enemySet) std::memset(e, 0, EM_SET_ENTRY_SIZE);
  g_rand = static_cast<uint32_t>(choice >> 5) * 37u;
  MathRandSourceSet([]() -> uint32_t { return g_rand++ & 0xffu; });
  TagBlockFilesClear();
  if (in.size()) TagBlockFileRegister(in.data(), in.size(), "st4/r40x.dat");
  sw.roomData = in.data();
  code.init();
  EvtRunTasks();
  for (int f = 0; f < 60; ++f) {
    if (choice & kWaves) room_test::ArenaWavesOn();
    code.frame();
    AreaUpdate();
    if (choice & kWaves) room_test::ArenaWavesOn();
    EvtRunTasks();
  }
  EvtTaskKillAll();
  sw.roomData = nullptr;
  if (in.size()) TagBlockFileForget(in.data());
  MathRandSourceSet(nullptr);
  return 0;
}
