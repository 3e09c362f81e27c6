// Fuzz target for the enemy marker points: [member byte][the "EMI" block ...]. The block (copied exactly
// onto the heap) goes through the room load's check; three common enemies stand at the first points (or
// the origin), the player at the last, and every marker check runs on each of them before the pool
// runs 30 frames with the members walking (their checks read the points again).
#include <cstdint>
#include <cstring>
#include <vector>

#include "enemy/enemy_packs.h"
#include "fuzz/fuzz_seeds.h"
#include "fuzz/world_fuzz.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/path/em_markers.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/scenario/data/read.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// The count is stored as given, not taken from points.size(), so a caller can build a block whose
// header disagrees with its contents. Each point is zero-padded to EMI_POINT_SIZE and must not be
// longer than that, or the copy overruns the record.
std::vector<uint8_t> Block(const std::vector<std::vector<uint8_t>>& points, uint32_t count) {
  std::vector<uint8_t> b(EMI_HEADER_SIZE, 0);
  std::memcpy(b.data(), &count, 4);
  for (const auto& p : points) {
    std::vector<uint8_t> point(EMI_POINT_SIZE, 0);
    std::memcpy(point.data(), p.data(), p.size());
    b.insert(b.end(), point.begin(), point.end());
  }
  return b;
}

// Five floats fill bytes 0 to 19 (x, y = 0, z, w = 1, yaw) and the four small values follow at 20
// to 23, 24 bytes in all.
std::vector<uint8_t> Point(float x, float z, float yaw, uint8_t kind, uint8_t sub, uint8_t a, uint8_t b) {
  std::vector<uint8_t> p(24, 0);
  const float f[5] = {x, 0.0f, z, 1.0f, yaw};
  std::memcpy(p.data(), f, sizeof f);
  p[20] = kind, p[21] = sub, p[22] = a, p[23] = b;
  return p;
}

void WriteSeeds(const char* folder) {
  std::vector<uint8_t> seed{1};
  const auto block = Block({Point(0, 0, 0, 15, 0, 0, 1), Point(2000, 0, 0, 1, 0, 0, 0), Point(0, 2000, 0, 5, 0, 1, 0),
                            Point(0, -2000, 0, 5, 1, 1, 0), Point(500, 500, 0, 12, 0, 0, 0),
                            Point(9000, 0, 0, 15, 2, 0, 1), Point(20000, 0, 0, 15, 1, 0, 1)},
                           7);
  seed.insert(seed.end(), block.begin(), block.end());
  FuzzWriteSeed(folder, "points", seed);
  std::vector<uint8_t> longCount = seed;
  // Byte 0 is the selector, so index 1 is the low byte of the count: it goes from 7 to 200 while
  // only seven points follow.
  longCount[1] = 200;
  FuzzWriteSeed(folder, "long_count", longCount);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzSelected in = FuzzSelect(data, size);
  if (!in.valid) return 0;
  SystemWork& sw = *g_SystemWork;
  sw.game.playerHp = sw.game.playerHpMax = 1000;
  sw.game.currentRoom = 0x105;
  ModelPoolsSelect(0);
  g_PartPools[0].Init(3000);
  g_DataPools[0].Init(1200);
  g_EnemyPool.InitRoom(ENEMY_POOL_DEFAULT);
  // An input of the selector alone is valid and arrives here as a null pointer with size 0.
  sw.room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(in.data(), in.size());
  const uint32_t n = EmiPointCount();
  EmiPoint p{};
  auto* player = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  if (player) {
    player->hp = 1000;
    // Testing n first keeps n - 1 from wrapping to 0xFFFFFFFF when there are no points.
    if (n && EmiPointGet(n - 1, &p)) player->position = p.position;
    g_PlayerUnit = player;
  }
  std::vector<EmCommon*> members;
  for (uint32_t i = 0; i < 3; ++i) {
    EmCommon* u = enemy_test::BuildCommon(enemy_test::CommonPackForRun(), 0x10, 0);
    if (!u) break;
    u->hp = u->hpMax = 300;
    // The selector's low two bits give the behaviour and bit 2 the held kind: 6 gives behaviour 2
    // and held kind 8, the seeds' 1 gives behaviour 1 and none held.
    u->behaviourKind = static_cast<uint8_t>(in.selector & 3);
    u->heldKind = (in.selector & 4) ? 8 : 0;
    u->setNumber = static_cast<uint8_t>(i);
    u->position = u->prevPosition = (i < n && EmiPointGet(i, &p)) ? p.position : Vec4{0, 0, 0, 1};
    u->Move();
    members.push_back(u);
  }
  for (EmCommon* u : members) {
    // Liveness is tested once per member, not again between the checks below.
    if (!UnitIsLive(u)) continue;
    EmCommonCheckJumpDown(u);
    EmCommonCheckDropPoint(u);
    EmCommonCheckAmbush(u, 1);
    EmCommonFindEscapePoint(u);
    EmCommonFindExitPair(u);
    EmCommonCheckGatherPoint(u);
    EmTryAmbushPoint(u);
    // Comes after the checks, so it replaces any move state they may have chosen before the frames
    // run.
    EmSetMove(u, 16);
  }
  for (int frame = 0; frame < 30; ++frame) EnemyPoolMoveAll();
  g_PlayerUnit = nullptr;
  // The room slot outlives this call but the input's bytes do not, so the slot is refilled from an
  // empty block before returning.
  sw.room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(nullptr, 0);
  return 0;
}
