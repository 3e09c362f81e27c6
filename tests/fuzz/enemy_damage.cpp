// Fuzz target for the damage rules: [id][kind][rank][mode][level][player kind][costume][flags]
// [amount s32][spread s32][near][draws ...]. The table gives the kind's damage for the id, and the
// amount (with its spread and the draws as the random values) is taken from the store of the id. Hit
// points never go below 0 (from a store at 0 or above), an empty store takes nothing, and with
// keep-one a store that held some keeps at least 1.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/world_fuzz.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/objects/unit_refs.h"

namespace {

std::vector<uint8_t> g_draws;
size_t g_next = 0;
uint32_t Draw() { return g_next < g_draws.size() ? g_draws[g_next++] : 0u; }

void WriteSeeds(const char* folder) {
  const std::vector<uint8_t> enemy = {0x10, 5, 5, 5, 3, 0, 0, 1, 100, 0, 0, 0, 10, 0, 0, 0, 1, 7, 9, 3};
  worldfuzz::WriteSeed(folder, "enemy", enemy);
  const std::vector<uint8_t> player = {0, 1, 2, 1, 0, 0, 0, 0, 0x88, 0x13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4};
  worldfuzz::WriteSeed(folder, "player", player);
  const std::vector<uint8_t> partner = {3, 20, 10, 6, 6, 4, 2, 1, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0x80, 1, 1};
  worldfuzz::WriteSeed(folder, "partner", partner);
}

void Fail() { std::abort(); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 17) return 0;
  SystemWorkGame& g = g_SystemWork->game;
  const uint8_t id = data[0], kind = data[1];
  g.rank = static_cast<uint8_t>(data[2] % 11);
  g.rankPoints = 1000 * g.rank + 500;
  g.difficultyMode = data[3];
  g.firepowerLevel = data[4];
  g.playerKind = data[5];
  g.costumeChoice = static_cast<uint8_t>(data[6] % 3);
  const uint32_t flags = data[7];
  int32_t amount, spread;
  std::memcpy(&amount, data + 8, 4);
  std::memcpy(&spread, data + 12, 4);
  const int near = data[16] & 1;
  g_draws.assign(data + 17, data + size);
  g_next = 0;
  MathRandSourceSet(Draw);
  g_EnemyPool.InitRoom(8);  // the last input's buffer is freed
  auto* unit = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  unit->id = id;
  g.playerHp = g.playerHpMax = static_cast<int16_t>(300 + data[2] * 7);
  g.partnerHp = g.partnerHpMax = static_cast<int16_t>(200 + data[3]);
  unit->hp = unit->hpMax = static_cast<int16_t>((data[5] << 8) | data[6]);
  if (EmGetDamage(unit, kind, near) < 0) Fail();
  const int16_t before = id == 0 ? g.playerHp : (id >= 1 && id <= 13) ? g.partnerHp : unit->hp;
  const int left = EmApplyDamageEx(unit, amount, spread, flags);
  const int16_t after = id == 0 ? g.playerHp : (id >= 1 && id <= 13) ? g.partnerHp : unit->hp;
  if (left < 0 || (before >= 0 && after < 0) || left != (before > 0 ? after : 0)) Fail();
  if ((flags & EM_DAMAGE_KEEP_ONE) && before > 0 && after < 1) Fail();
  MathRandSourceSet(nullptr);
  return 0;
}
