// Fuzz target for the common enemy's attack states: [state][variant][held kind][rank][switches]
// [player distance] then blocks [entry][length][bytes ...] that become the motion entries and key tables
// the attacks start by entry (so motions and key tables are fuzzed), then the draws. The enemy is put
// into the attack sub-state the first byte names, holding an object when asked, beside a plain player,
// and the pool runs 120 frames. The package is kept in a buffer of its own size, so a read outside it is
// caught by the address checker; after every frame the routine bytes lie in their tables.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "enemy/enemy_packs.h"
#include "fuzz/world_fuzz.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr uint8_t kStates[] = {33, 34, 35, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 52, 55, 96, 109};
constexpr uint32_t kEntries[] = {
    0x4b0, 0x4b4, 0x4b8, 0x4bc, 0x4c4, 0x4c8, 0x4cc, 0x4d0, 0x4d4, 0x4d8, 0x4dc, 0x4e0, 0x4e4, 0x604, 0x608,
    0x60c, 0x610, 0x618, 0x61c, 0x620, 0x624, 0x628, 0x62c, 0x660, 0x664, 0x668, 0x66c, 0x670, 0x674, 0x678,
    0x67c, 0x200, 0x204, 0x5e0, 0x5e4, 0x694, 0x698, 0x5c0, 0x5c4, 0x688, 0x68c, 0x5b8, 0x5bc, 0x210, 0x214,
    0x574, 0x578, 0x57c, 0x580, 0x584, 0x588, 0x4f4, 0x4f8, 0x520, 0x524, 0xaf0, 0xaf4, 0x470, 0x474, 0x484,
    0x488, 0x454, 0x460, 0x464, 0x42c, 0x430, 0x478, 0x47c, 0x468, 0x46c, 0x480, 0x3a4, 0x3a8, 0x3ac, 0x3b0,
    0x3ec, 0x3f8, 0x3fc, 0x3f4, 0x400,
};
constexpr size_t kHeader = 6;

std::vector<uint8_t> g_draws;
size_t g_next = 0;
uint32_t Draw() { return g_next < g_draws.size() ? g_draws[g_next++] : 0u; }

// The player: a plain pool unit at a place.
class FuzzPlayer : public EnemyBase {};
int BuildPlayer(void* slot) {
  new (slot) FuzzPlayer();
  return 1;
}

void WriteSeeds(const char* folder) {
  // A crossbow volley with a keyed shot, a swing with a keyed blow, a tool swing into the catch, an
  // overhead blow, a machine-gun burst, a relentless advance with a truncated key table.
  const std::vector<uint8_t> keys = {3, 0, 0, 0x4, 0, 0, 0x1, 0x40, 0, 0x20, 0x80, 0};
  std::vector<uint8_t> crossbow = {0, 0, 8, 5, 0x5, 10, 3, static_cast<uint8_t>(keys.size())};
  crossbow.insert(crossbow.end(), keys.begin(), keys.end());
  worldfuzz::WriteSeed(folder, "crossbow", crossbow);
  std::vector<uint8_t> swing = {3, 0, 2, 4, 0x4, 2, 32, static_cast<uint8_t>(keys.size())};
  swing.insert(swing.end(), keys.begin(), keys.end());
  worldfuzz::WriteSeed(folder, "swing", swing);
  worldfuzz::WriteSeed(folder, "tool", {12, 0, 4, 5, 0x4, 2, 72, 4, 1, 0, 0, 0});
  worldfuzz::WriteSeed(folder, "overhead", {10, 10, 0, 7, 0xC, 3, 66, 2, 0xff, 0xff});
  worldfuzz::WriteSeed(folder, "gun", {2, 2, 0, 6, 0x1, 20, 23, 0});
  worldfuzz::WriteSeed(folder, "relentless", {19, 22, 0, 5, 0x2, 4, 56, 3, 9, 0, 0});
}

bool InTables(const EnemyBase* u) {
  switch (u->routine[0]) {
    case EM_ROUTINE_INIT: case EM_ROUTINE_MOTION_ONLY: case EM_ROUTINE_REMOVE: return true;
    case EM_ROUTINE_NORMAL: return u->routine[1] < EM_MOVE_STATES;
    case EM_ROUTINE_DAMAGE: return u->routine[1] < EM_DAMAGE_STATES;
    case EM_ROUTINE_DYING: return u->routine[1] < EM_DIE_STATES;
    default: return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeader) return 0;
  SystemWorkGame& g = g_SystemWork->game;
  g.playerHp = g.playerHpMax = 1000;
  g.rank = static_cast<uint8_t>(data[3] % 11), g.rankPoints = g.rank * 1000 + 999;
  g.playerKind = 0;
  g_OptionWork->language2 = (data[4] & 0x8) ? 1 : 0;
  ModelPoolsSelect(0);
  g_PartPools[0].Init(3000);
  g_DataPools[0].Init(1200);
  g_EnemyPool.InitRoom(ENEMY_POOL_DEFAULT);  // the last input's units and buffers are freed

  // The package: the common one with the fuzzed blocks at the attacks' entries.
  enemy_test::PackBuilder builder = enemy_test::CommonPack();
  size_t at = kHeader;
  while (at + 2 <= size) {
    const uint32_t entry = kEntries[data[at] % (sizeof kEntries / sizeof kEntries[0])];
    const size_t length = std::min<size_t>(data[at + 1], size - at - 2);
    builder.Entry(entry, enemy_test::Bytes(data + at + 2, data + at + 2 + length));
    at += 2 + length;
    if (length == 0) break;  // the rest are the draws
  }
  static enemy_test::Bytes pack;
  pack = builder.Build();
  pack.shrink_to_fit();
  g_draws.assign(data + std::min(at, size), data + size);
  g_next = 0;
  MathRandSourceSet(Draw);

  PlayerKindCreateHook = BuildPlayer;
  g.playerKind = 2;
  auto* player = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLAYER));
  g.playerKind = 0;
  g_PlayerUnit = player;
  if (player) {
    player->position = player->prevPosition = Vec4{0, 0, 200.0f * data[5], 1};
    player->rotation = Vec4{0, 3.1415927f, 0, 0};
    player->CalcMatrix();
  }
  EmCommon* u = enemy_test::BuildCommon(pack, 0x10, data[1]);
  if (!u) {
    MathRandSourceSet(nullptr);
    g_PlayerUnit = nullptr;
    return 0;
  }
  u->setNumber = 1;
  u->hp = u->hpMax = 500;
  u->Move();
  u->variant = data[1];
  u->heldKind = data[2];
  u->placeFlags = (data[4] & 0x1 ? 0x1u : 0u) | (data[4] & 0x2 ? EM_PLACE_MIRRORED : 0u);
  u->aiFlags |= EM_AI_HUNTING;
  if (data[4] & 0x4) {
    if (EnemyBase* held = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLAYER))) {
      held->id = 0x30;  // a plain object, not a second player
      held->position = Vec4{0, 1000, 400, 1};
      held->CalcMatrix();
      u->heldObject.Set(held);
    }
  }
  EmSetMove(u, kStates[data[0] % sizeof kStates]);
  for (int frame = 0; frame < 120 && g_EnemyPool.Holds(u); ++frame) {
    EnemyPoolMoveAll();
    if (g_EnemyPool.Holds(u) && !InTables(u)) std::abort();
  }
  MathRandSourceSet(nullptr);
  g_PlayerUnit = nullptr;
  PlayerKindCreateHook = nullptr;
  return 0;
}
