// Fuzz target for the enemy-type modules: [type][placement kind, variant, flags, hit points][package
// bytes]. The type byte picks one of the built types (0x21 to 0x28, 0x2E, 0x30, 0x34), the next four
// bytes its placement (the flags byte's bits 7, 6 and 5 stand for placement flag bits 31, 30 and 29
// too), and the rest is its data package, taken as the unit's data block; the unit runs its init and 120
// frames beside a player that circles it. Every slot is read through the checked accessor: a package
// without its body refuses the unit, a missing motion ends at once, and no position becomes NaN.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "em/em_packs.h"
#include "fuzz/world_fuzz.h"
#include "prog/em/em21.h"
#include "prog/em/em22.h"
#include "prog/em/em23.h"
#include "prog/em/em24.h"
#include "prog/em/em25.h"
#include "prog/em/em26.h"
#include "prog/em/em27.h"
#include "prog/em/em28.h"
#include "prog/em/em2e.h"
#include "prog/em/em30.h"
#include "prog/em/em34.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace {

const uint8_t kTypes[] = {0x21, 0x22, 0x23, 0x24, 0x25};
// The pest and the rooted creatures, after the table above.
const uint8_t kRootedTypes[] = {0x2E, 0x30, 0x34};
// Types 0x26 to 0x28, after those.
const uint8_t kSmallTypes[] = {0x26, 0x27, 0x28};
constexpr size_t kTypeCount = sizeof kTypes + sizeof kRootedTypes + sizeof kSmallTypes;
uint8_t TypeAt(size_t i) {
  if (i < sizeof kTypes) return kTypes[i];
  if (i < sizeof kTypes + sizeof kRootedTypes) return kRootedTypes[i - sizeof kTypes];
  return kSmallTypes[i - sizeof kTypes - sizeof kRootedTypes];
}

em_test::TypePackSpec SpecOf(uint8_t type) {
  switch (type) {
    case 0x21: return em_test::Em21Spec();
    case 0x22: return em_test::Em22Spec();
    case 0x23: return em_test::Em23Spec();
    case 0x24: return em_test::Em24Spec();
    case 0x26: return em_test::Em26Spec();
    case 0x27: return em_test::Em27Spec();
    case 0x28: return em_test::Em28Spec();
    default: return em_test::Em25Spec();
  }
}

std::vector<uint8_t> PackOf(uint8_t type) {
  switch (type) {
    case 0x2E: return em_test::TypePack(em_test::Em2eSpec(), 12).Build();
    case 0x30: return em_test::Em30Pack(12).Build();
    case 0x34: return em_test::Em34Pack({{2, 1}, {3, 1}}, 12).Build();
    default: return em_test::TypePack(SpecOf(type), 12).Build();
  }
}

void WriteSeeds(const char* folder) {
  for (uint8_t i = 0; i < kTypeCount; ++i) {
    for (uint8_t kind : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
      // The rooted types' seeds take the variant from the kind and placement flag bit 31 (the props)
      // in the flags byte's top bit.
      std::vector<uint8_t> seed = {i, kind, kind, uint8_t(kind == 2 ? 0x80 : 1), 100};
      const std::vector<uint8_t> pack = PackOf(TypeAt(i));
      seed.insert(seed.end(), pack.begin(), pack.end());
      char name[32];
      std::snprintf(name, sizeof name, "em%02x_%u", TypeAt(i), kind);
      worldfuzz::WriteSeed(folder, name, seed);
    }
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
    case 0x26: return enemy_test::BuildOnPack<Em26>(pack, Em26Create);
    case 0x27: return enemy_test::BuildOnPack<Em27>(pack, Em27Create);
    case 0x28: return enemy_test::BuildOnPack<Em28>(pack, Em28Create);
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
  std::vector<uint8_t> pack(data + 5, data + size);  // exactly the input: a read past it is caught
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
    u->placeFlags = (data[3] & 0x80 ? data[3] | EM30_PLACE_PROPS : data[3]) | (uint32_t{data[3] & 0x60u} << 24);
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
  return 0;
}
