// Fuzz target for the enemy limbs' sound-cue list: the input is the list (a u16 count, then six-byte
// entries); it is stepped on a player whose motion runs, the whole list through, twice.
#include <cstdint>
#include <vector>

#include "fuzz/world_fuzz.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/props/obj_limb.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "world/world_fixtures.h"

namespace {

std::vector<uint8_t> List(const std::vector<std::vector<uint16_t>>& entries, uint16_t count) {
  worldtest::Bytes b;
  b.U16(0, count);
  uint32_t at = 2;
  for (const auto& e : entries)
    for (uint16_t v : e) b.U16(at, v), at += 2;
  b.Fit(at);
  return b.b;
}

void WriteSeeds(const char* folder) {
  worldfuzz::WriteSeed(folder, "cues", List({{0, 6, 1}, {10, 8, 33}, {22, 8, 38}}, 3));
  worldfuzz::WriteSeed(folder, "overcount", List({{5, 6, 2}}, 0xFFFF));
  worldfuzz::WriteSeed(folder, "short", {1});
}

MotionData g_motion{};
std::vector<uint8_t> g_motionBlock;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  g_SystemWork->motionScale = 1.0f;
  ModelPoolsSelect(0);
  g_PartPools[0].Init(64);
  g_DataPools[0].Init(16);
  EnemyPoolInit(4);
  g_motionBlock = worldtest::Motion(200, {});
  MotionDataBind(&g_motion, g_motionBlock.data(), static_cast<uint32_t>(g_motionBlock.size()), "cue motion");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::vector<uint8_t> list(data, data + size);  // an exact copy: reads past it are caught
  auto* player = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  if (!player) return 0;
  player->id = EM_ID_PLAYER;
  g_PlayerUnit = player;
  for (int pass = 0; pass < 2; ++pass) {
    MotSet(player, &player->motion, &g_motion, nullptr, 0, 0, 0);
    ObjLimbCueReset();
    for (int frame = 0; frame < 220; ++frame) {
      MotUpdate(player);
      while (ObjLimbCueStep(list.empty() ? nullptr : list.data(), static_cast<uint32_t>(list.size()))) {
      }
    }
  }
  g_PlayerUnit = nullptr;
  g_EnemyPool.Release(player);
  g_EnemyPool.Sweep();
  g_EnemyPool.Sweep();
  return 0;
}
