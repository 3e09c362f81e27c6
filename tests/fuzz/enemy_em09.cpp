// Fuzz target for module em09's data: the bytes are its package (a u32 count, the offsets, the blocks),
// taken as the data block of an Em09 that runs its set-up and 60 frames beside a player at the place
// the first byte gives. Every entry is read through the checked accessor: a package too short for its
// body or its attack table refuses the character, and nothing reads past the bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "enemy/modules/em09_pack.h"
#include "fuzz/world_fuzz.h"
#include "prog/enemy/modules/em09/em09.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace {

void WriteSeeds(const char* folder) {
  worldfuzz::WriteSeed(folder, "full", enemy_test::Em09Pack().Build());
  enemy_test::PackBuilder shortTable(EM09_SLOT_ATTACKS + 1);
  shortTable.Slot(EM09_SLOT_BODY, enemy_test::BodyModel()).Slot(EM09_SLOT_TEXTURE, worldtest::TexturePack());
  shortTable.Slot(EM09_SLOT_ATTACKS, enemy_test::Em09AttackTable(2));
  worldfuzz::WriteSeed(folder, "short", shortTable.Build());
}

int BuildPlayer(void* slot) {
  new (slot) EnemyBase();
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4 || size > (1u << 20)) return 0;
  std::vector<uint8_t> pack(data, data + size);  // exactly the input: a read past it is caught
  SystemWorkGame& g = g_SystemWork->game;
  g.playerHp = g.playerHpMax = 1000;
  ModelPoolsSelect(0);
  g_PartPools[0].Init(3000);
  g_DataPools[0].Init(1200);
  g_EnemyPool.InitRoom(ENEMY_POOL_DEFAULT);  // the last input's buffer is freed
  PlayerKindCreateHook = BuildPlayer;
  g.playerKind = 2;
  auto* player = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLAYER));
  g.playerKind = 0;
  PlayerKindCreateHook = nullptr;
  if (!player) return 0;
  player->position = Vec4{0, 0, static_cast<float>(data[0]) * 20.0f, 1};
  player->CalcMatrix();
  g_PlayerUnit = player;
  Em09* u = enemy_test::BuildEm09(pack);
  if (u) {
    u->position = u->prevPosition = Vec4{0, 0, 0, 1};
    for (int frame = 0; frame < 60 && UnitIsLive(u); ++frame) EnemyPoolMoveAll();
  }
  g_PlayerUnit = nullptr;
  return 0;
}
