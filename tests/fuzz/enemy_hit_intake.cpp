// Fuzz target for the common family's hit intake: [kind][shape][posture flags u32][hit points s16]
// [variant][held kind][placement flags u32][room byte][draws ...]. A common enemy is set up on a package
// built by code, takes the posture bits, hit points, variant and held kind, and a hit of the kind on the
// shape of its chain the byte names (255: another unit's shape) goes through EmCommonTakeHit; then the
// pool runs 30 frames. After every step the routine bytes lie in their tables: main routine 0 to 4 or
// 255, a move sub-state below 111, a damage sub-state below 22, a death sub-state below 6.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "enemy/enemy_packs.h"
#include "fuzz/world_fuzz.h"
#include "prog/enemy/common/damage/em_intake.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/model/model_data.h"

namespace {

std::vector<uint8_t> g_draws;
size_t g_next = 0;
uint32_t Draw() { return g_next < g_draws.size() ? g_draws[g_next++] : 0u; }

void WriteSeeds(const char* folder) {
  // A body shot on a standing guard, a blast on a lying one, a strike on a held-partner posture, a
  // shot on the merchant, a kill of a headless reviver.
  worldfuzz::WriteSeed(folder, "shot", {2, 0, 0, 0, 0, 0, 0xF4, 0x01, 0, 0, 0, 0, 0, 0, 0x05, 1, 2, 3});
  worldfuzz::WriteSeed(folder, "blast", {13, 3, 0x10, 0, 0, 0, 0x0A, 0, 0, 9, 0, 0, 0, 0, 0x13});
  worldfuzz::WriteSeed(folder, "strike", {0, 1, 0, 0x40, 0, 0, 0x64, 0, 22, 4, 0, 0, 0, 0, 0x00, 5});
  worldfuzz::WriteSeed(folder, "merchant", {14, 2, 0, 0, 0, 0, 0x01, 0, 6, 0, 0, 0, 0, 0, 0x05});
  worldfuzz::WriteSeed(folder, "revive", {2, 9, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0x05, 3, 1});
  worldfuzz::WriteSeed(folder, "foreign", {2, 255, 0, 0, 0, 0, 0x20, 0, 13, 12, 0, 0, 0, 0, 0x00});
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

void Check(const EmCommon* u) {
  if (g_EnemyPool.Holds(u) && !InTables(u)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 15) return 0;
  SystemWorkGame& g = g_SystemWork->game;
  g.currentRoom = static_cast<uint16_t>(0x100 | data[14]);
  g.playerHp = g.playerHpMax = 1000;
  g.rank = 5, g.rankPoints = 5500;
  ModelPoolsSelect(0);
  g_PartPools[0].Init(3000);
  g_DataPools[0].Init(1200);
  g_EnemyPool.InitRoom(ENEMY_POOL_DEFAULT);  // the last input's buffer is freed
  g_draws.assign(data + 15, data + size);
  g_next = 0;
  MathRandSourceSet(Draw);
  EmCommon* other = enemy_test::BuildCommon(enemy_test::CommonPackForRun(), 0x10, 0);
  EmCommon* u = enemy_test::BuildCommon(enemy_test::CommonPackForRun(), 0x10, 0);
  if (!u || !other) {
    MathRandSourceSet(nullptr);
    return 0;
  }
  other->position = other->prevPosition = Vec4{0, 0, -20000, 1};
  other->Move();
  u->setNumber = 1;
  u->Move();
  uint32_t posture = 0, placeFlags = 0;
  std::memcpy(&posture, data + 2, 4);
  std::memcpy(&placeFlags, data + 10, 4);
  int16_t hp = 0;
  std::memcpy(&hp, data + 6, 2);
  u->aiFlags |= posture;
  u->hp = hp;
  u->variant = data[8];
  u->heldKind = data[9];
  u->placeFlags = placeFlags;
  const HitShape* shape = &other->hitShape;
  if (data[1] != 255) {
    shape = &u->hitShape;
    for (int n = data[1] % 16; n > 0 && shape->next; --n) shape = shape->next;
  }
  const Vec4 at{0, 1000, 3000, 1};
  EmHitSet(&u->hitRecord, 0, 0, data[0], &at, 0, shape);
  EmCommonTakeHit(u);
  Check(u);
  for (int frame = 0; frame < 30 && g_EnemyPool.Holds(u); ++frame) {
    EnemyPoolMoveAll();
    Check(u);
  }
  MathRandSourceSet(nullptr);
  return 0;
}
