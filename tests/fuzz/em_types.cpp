// Fuzz target for the enemy-type modules: [type][placement kind, variant, flags, hit points][package
// bytes][enemy points]. The type byte picks one of the built types (0x21 to 0x25, 0x2E, 0x30, 0x34,
// 0x2D), the next four bytes its placement (the flags byte's bit 7 stands for placement flag bit 31
// too); type 0x2D takes its room's enemy points from the input's end; the rest is its data package,
// taken as the unit's data block. The unit runs its init and 120 frames beside a player that circles
// it. Every slot is read through the checked accessor: a package without its body refuses the unit, a
// missing motion ends at once, and no position becomes NaN.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "em/em_packs.h"
#include "fuzz/world_fuzz.h"
#include "prog/em/em21.h"
#include "prog/em/em22.h"
#include "prog/em/em23.h"
#include "prog/em/em24.h"
#include "prog/em/em25.h"
#include "prog/em/em2d.h"
#include "prog/em/em2e.h"
#include "prog/em/em30.h"
#include "prog/em/em34.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/scenario/data/read.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace {

const uint8_t kTypes[] = {0x21, 0x22, 0x23, 0x24, 0x25};
// The pest and the rooted creatures, after the table above.
const uint8_t kRootedTypes[] = {0x2E, 0x30, 0x34};
// Type 0x2D, after both: bits 4 and 5 of its flags byte count the room's enemy points (64 bytes each
// after a 16-byte header), the input's last bytes.
const uint8_t kLurkerType = 0x2D;
constexpr size_t kTypeCount = sizeof kTypes + sizeof kRootedTypes + 1;
uint8_t TypeAt(size_t i) {
  if (i < sizeof kTypes) return kTypes[i];
  return i < sizeof kTypes + sizeof kRootedTypes ? kRootedTypes[i - sizeof kTypes] : kLurkerType;
}
size_t PointBytes(uint8_t type, uint8_t flags) {
  return type == kLurkerType ? EMI_HEADER_SIZE + EMI_POINT_SIZE * ((flags >> 4) & 3u) : 0;
}

em_test::TypePackSpec SpecOf(uint8_t type) {
  switch (type) {
    case 0x21: return em_test::Em21Spec();
    case 0x22: return em_test::Em22Spec();
    case 0x23: return em_test::Em23Spec();
    case 0x24: return em_test::Em24Spec();
    default: return em_test::Em25Spec();
  }
}

std::vector<uint8_t> PackOf(uint8_t type) {
  switch (type) {
    case 0x2E: return em_test::TypePack(em_test::Em2eSpec(), 12).Build();
    case 0x30: return em_test::Em30Pack(12).Build();
    case 0x34: return em_test::Em34Pack({{2, 1}, {3, 1}}, 12).Build();
    case kLurkerType: return em_test::Em2dPack(12, {{34, {{3, 1}}}, {61, {{4, 4}}}}).Build();
    default: return em_test::TypePack(SpecOf(type), 12).Build();
  }
}

// The seeds' enemy points of type 0x2D: a no-go point and a drop edge.
std::vector<uint8_t> LurkerPoints() {
  std::vector<uint8_t> b(EMI_HEADER_SIZE + 2 * EMI_POINT_SIZE, 0);
  b[0] = 2;
  const float at[2][3] = {{4000, 0, 0}, {-3000, 0, 2000}};
  const uint8_t kinds[2] = {EM2D_POINT_NO_GO, EM2D_POINT_DROP_EDGE};
  for (int i = 0; i < 2; ++i) {
    uint8_t* p = b.data() + EMI_HEADER_SIZE + EMI_POINT_SIZE * i;
    const float f[4] = {at[i][0], at[i][1], at[i][2], 1.0f};
    std::memcpy(p, f, sizeof f);
    p[20] = kinds[i];
  }
  return b;
}

void WriteSeeds(const char* folder) {
  for (uint8_t i = 0; i < kTypeCount; ++i) {
    for (uint8_t kind : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
      // The rooted types' seeds take the variant from the kind and placement flag bit 31 (the props)
      // in the flags byte's top bit.
      std::vector<uint8_t> seed = {i, kind, kind, uint8_t(kind == 2 ? 0x80 : 1), 100};
      const std::vector<uint8_t> pack = PackOf(TypeAt(i));
      seed.insert(seed.end(), pack.begin(), pack.end());
      if (TypeAt(i) == kLurkerType) {
        // Its starts 0 to 2 here (3 to 5 below), each with a no-go point and a drop edge.
        seed[3] = 0x20;
        const std::vector<uint8_t> points = LurkerPoints();
        seed.insert(seed.end(), points.begin(), points.end());
      }
      char name[32];
      std::snprintf(name, sizeof name, "em%02x_%u", TypeAt(i), kind);
      worldfuzz::WriteSeed(folder, name, seed);
    }
  }
  for (uint8_t kind : {uint8_t{3}, uint8_t{4}, uint8_t{5}}) {
    std::vector<uint8_t> seed = {uint8_t(kTypeCount - 1), kind, kind, 0x20, 100};
    const std::vector<uint8_t> pack = PackOf(kLurkerType), points = LurkerPoints();
    seed.insert(seed.end(), pack.begin(), pack.end());
    seed.insert(seed.end(), points.begin(), points.end());
    char name[32];
    std::snprintf(name, sizeof name, "em2d_%u", kind);
    worldfuzz::WriteSeed(folder, name, seed);
  }
}

int BuildPlayer(void* slot) {
  new (slot) EnemyBase();
  return 1;
}

EnemyBase* Build(uint8_t type, std::vector<uint8_t>& pack) {
  switch (type) {
    case 0x21: return enemy_test::BuildOnPack<Em21>(pack, Em21Create);
    case 0x22: return enemy_test::BuildOnPack<Em22>(pack, Em22Create);
    case 0x23: return enemy_test::BuildOnPack<Em23>(pack, Em23Create);
    case 0x24: return enemy_test::BuildOnPack<Em24>(pack, Em24Create);
    case 0x2E: return enemy_test::BuildOnPack<Em2e>(pack, Em2eCreate);
    case 0x30: return enemy_test::BuildOnPack<Em30>(pack, Em30Create);
    case 0x34: return enemy_test::BuildOnPack<Em34>(pack, Em34Create);
    case kLurkerType: return enemy_test::BuildOnPack<Em2d>(pack, Em2dCreate);
    default: return enemy_test::BuildOnPack<Em25>(pack, Em25Create);
  }
}

bool Finite(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 9 || size > (1u << 20)) return 0;
  const uint8_t type = TypeAt(data[0] % kTypeCount);
  const size_t pointBytes = PointBytes(type, data[3]);
  if (size < 9 + pointBytes) return 0;
  // Exactly the input: a read past either is caught.
  std::vector<uint8_t> pack(data + 5, data + size - pointBytes);
  std::vector<uint8_t> points(data + size - pointBytes, data + size);
  g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] =
      pointBytes ? EmiBlockTake(points.data(), static_cast<uint32_t>(points.size())) : EmiBlockTake(nullptr, 0);
  SystemWorkGame& g = g_SystemWork->game;
  g.playerHp = g.playerHpMax = 1000;
  g.currentRoom = 0x105;
  ModelPoolsSelect(0);
  g_PartPools[0].Init(3000);
  g_DataPools[0].Init(1200);
  g_HelperPool.Init(HELPER_POOL_DEFAULT);
  g_EnemyPool.InitRoom(ENEMY_POOL_DEFAULT);  // the last input's buffer is freed
  PlayerKindCreateHook = BuildPlayer;
  g.playerKind = 2;
  auto* player = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLAYER));
  g.playerKind = 0;
  PlayerKindCreateHook = nullptr;
  if (!player) return 0;
  g_PlayerUnit = player;
  EnemyBase* u = Build(type, pack);
  if (u) {
    u->id = type;
    u->startKind = data[1];
    u->variant = data[2];
    u->placeFlags = data[3] & 0x80 ? data[3] | EM30_PLACE_PROPS : data[3];
    u->hp = u->hpMax = data[4];
    u->setNumber = 1;
    u->position = u->prevPosition = Vec4{0, 0, 0, 1};
    u->Move();
    for (int frame = 0; frame < 120 && UnitIsLive(u); ++frame) {
      const float a = 0.05f * frame;
      player->position = Vec4{3000.0f * std::sin(a), 0, 3000.0f * std::cos(a), 1};
      player->CalcMatrix();
      EnemyPoolMoveAll();
      if (UnitIsLive(u) && !Finite(u->position)) {
        std::fprintf(stderr, "NaN frame %d type %x routine %d.%d.%d motion %p\n", frame, type, u->routine[0], u->routine[1], u->routine[2], (const void*)u->motion.data);
        std::abort();
      }
    }
  }
  g_PlayerUnit = nullptr;
  g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(nullptr, 0);
  return 0;
}
