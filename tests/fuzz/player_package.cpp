// Fuzz target for the player's package: [kind u8][costume u8][60 pad bytes] then the package. The
// player of that kind and costume is built from the package (an exact copy, so that any read past it
// is caught) in a room with a floor and a wall, and stepped 60 frames, each frame's pad byte held.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/player_fuzz.h"
#include "fuzz/world_fuzz.h"
#include "player/player_blocks.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/base/player_base.h"
#include "prog/player/kinds/pl_kinds.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr size_t kHead = 62;
constexpr int kFrames = 60;
// The pad bits one input byte holds, bit by bit.
constexpr uint64_t kPadBits[8] = {PL_PAD_FORWARD, PL_PAD_BACK,  PL_PAD_TURN_UP,          PL_PAD_RUN,
                                  PL_PAD_ACTION,  PL_PAD_READY, PL_PAD_QUICK_TURN_PRESS, PL_PAD_AREA_ACTION};

std::vector<uint8_t> g_mesh;
std::vector<std::vector<uint8_t>> g_table;

void FillTable(PlayerBase* p) {
  for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e)
    PlEntrySet(&p->motionTable->entries[e], g_table[e].data(), static_cast<uint32_t>(g_table[e].size()));
}

std::vector<uint8_t> Input(uint8_t kind, uint8_t costume, uint8_t pads, const std::vector<uint8_t>& package) {
  std::vector<uint8_t> in{kind, costume};
  for (int i = 0; i < kFrames; ++i) in.push_back(static_cast<uint8_t>(i < 20 ? pads : i < 40 ? pads | 0x8 : 0x40));
  in.insert(in.end(), package.begin(), package.end());
  return in;
}

void WriteSeeds(const char* folder) {
  for (uint8_t kind = 0; kind < 6; ++kind) {
    const std::vector<uint8_t> package = pltest::Package(pltest::PackageSlots(kind));
    char name[16];
    std::snprintf(name, sizeof name, "kind%u", kind);
    worldfuzz::WriteSeed(folder, name, Input(kind, kind == 0 ? 4 : 0, 0x1, package));
  }
  std::vector<std::vector<uint8_t>> slots = pltest::PackageSlots(0);
  for (uint32_t n = 30; n < slots.size(); n += 3) slots[n].clear();
  worldfuzz::WriteSeed(folder, "holes", Input(0, 1, 0x11, pltest::Package(slots)));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  g_mesh = pltest::RoomMesh({{-2000, 2000, 900, 0, 2000, 0x200000 | 0x20 | 0x10}});
  for (uint32_t e = 0; e < PL_WEAPON_ENTRIES; ++e)
    g_table.push_back(pltest::MotionBlock(static_cast<uint16_t>(40 + e), pltest::TableTravel(e)));
  WepCreateHook = FillTable;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHead || size > (4u << 20)) return 0;
  const uint8_t kind = data[0] % 6, costume = data[1] % 5;
  std::vector<uint8_t> package(data + kHead, data + size);
  SystemWork& sw = *g_SystemWork;
  sw.game.playerKind = kind;
  sw.game.costume = costume;
  sw.game.costumeChoice = costume % 3;
  sw.game.playerHp = sw.game.playerHpMax = 1200;
  PlayerBase* p = playerfuzz::MakePlayer(kind, g_mesh, package);
  if (p) playerfuzz::Step(data + 2, kFrames, kPadBits);
  playerfuzz::Done(p);
  return 0;
}
