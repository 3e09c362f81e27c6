// Fuzz target for the enemy-type modules: [type][placement kind, variant, flags, hit points][package
// bytes]. The type byte picks one of the built types (those of kTypes below), the next four bytes its
// placement (the flags byte's bits 7, 6 and 5 stand for placement flag bits 31, 30 and 29 too),
// and the rest is its data package, taken as the unit's data block; the unit runs its init and 120
// frames beside a player that circles it. Every slot is read through the checked accessor: a package
// without its body refuses the unit, a missing motion ends at once, and no position becomes NaN.
//
// Types 0x2F and 0x2D: their package is preceded by a u16 length and that many bytes of the room's
// "EMI" block (the lake beast's spots, the lurker's no-go points and drop edges). For type 0x2F the
// flags byte's bits 0, 1 and 2 raise status flags 42, 41 and 8 every frame (the fight, the rams, the
// trap), and a lake boat (a plain unit of id 0x0F) floats by.
//
// Type 0x35, the creature of room 0x11F, last: its seeds take the variant (the ground, climbing and
// plain forms) from the kind; the run is in room 0x11F, the player circling on the arena's floor.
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
#include "prog/em/em29.h"
#include "prog/em/em2a.h"
#include "prog/em/em2d.h"
#include "prog/em/em26.h"
#include "prog/em/em27.h"
#include "prog/em/em28.h"
#include "prog/em/em2e.h"
#include "prog/em/em2f.h"
#include "prog/em/em35.h"
#include "prog/em/em30.h"
#include "prog/em/em34.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/data/read.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// The built types, one row a type's helper: a new type is one more entry at the end.
const uint8_t kTypes[] = {0x21, 0x22, 0x23, 0x24, 0x25,  // the first five
                          0x2E, 0x30, 0x34,              // the pest and the rooted creatures
                          0x29, 0x2A,                    // the swarm and the traps
                          0x2F,                          // the lake beast
                          0x2D,                          // the lurker
                          0x26, 0x27, 0x28,              // the biters, swimmers and flying animals
                          0x35};                         // the creature of room 0x11F
constexpr size_t kTypeCount = sizeof kTypes;
uint8_t TypeAt(size_t i) { return kTypes[i]; }
uint8_t IndexOf(uint8_t type) {
  size_t i = 0;
  while (i + 1 < kTypeCount && kTypes[i] != type) ++i;
  return static_cast<uint8_t>(i);
}

em_test::TypePackLayout SpecOf(uint8_t type) {
  switch (type) {
    case 0x21: return em_test::Em21Layout();
    case 0x22: return em_test::Em22Layout();
    case 0x23: return em_test::Em23Layout();
    case 0x24: return em_test::Em24Layout();
    case 0x26: return em_test::Em26Layout();
    case 0x27: return em_test::Em27Layout();
    case 0x28: return em_test::Em28Layout();
    default: return em_test::Em25Layout();
  }
}

std::vector<uint8_t> PackOf(uint8_t type) {
  switch (type) {
    case 0x2E: return em_test::TypePack(em_test::Em2eLayout(), 12).Build();
    case 0x30: return em_test::Em30Pack(12).Build();
    case 0x34: return em_test::Em34Pack({{2, 1}, {3, 1}}, 12).Build();
    case 0x29: return em_test::Em29Pack(12).Build();
    case 0x2A: return em_test::Em2aPack(12, {{12, {{3, 0x4}}}}).Build();
    case 0x2F: return em_test::Em2fPack(12, {{28, {{1, 0xFF}, {4, 0x41}}}, {39, {{3, 0x05}}}, {43, {{2, 0x05}}}}).Build();
    case 0x2D: return em_test::Em2dPack(12, {{34, {{3, 1}}}, {61, {{4, 4}}}}).Build();
    case 0x35: return em_test::Em35Pack(12, {{25, {{3, 0x5}}}, {54, {{2, 0x7}}}, {23, {{2, 0x3}}}}).Build();
    default: return em_test::TypePack(SpecOf(type), 12).Build();
  }
}

// An "EMI" block of two kind-2 spots (an attack spot at the beast, a surface spot 20,000 ahead): a
// point's z at +8, its kind and sub-kind at +20 and +21.
std::vector<uint8_t> SpotBlock() {
  std::vector<uint8_t> b(EMI_HEADER_SIZE + 2 * EMI_POINT_SIZE, 0);
  b[0] = 2;
  const float z[2] = {0.0f, 20000.0f};
  const uint8_t kind[2] = {EM2F_SPOT_ATTACK, EM2F_SPOT_SURFACE};
  for (int i = 0; i < 2; ++i) {
    uint8_t* p = b.data() + EMI_HEADER_SIZE + EMI_POINT_SIZE * i;
    std::memcpy(p + 8, &z[i], 4);
    p[20] = EM2F_SPOT_POINT, p[21] = kind[i];
  }
  return b;
}

// The lurker's enemy points: a no-go point and a drop edge.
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

// The types that read the room's "EMI" block: the input gives it after the placement, a u16 length
// and that many bytes.
bool TakesPoints(uint8_t type) { return type == 0x2F || type == 0x2D; }

void PushPoints(std::vector<uint8_t>& seed, const std::vector<uint8_t>& emi) {
  seed.push_back(static_cast<uint8_t>(emi.size())), seed.push_back(static_cast<uint8_t>(emi.size() >> 8));
  seed.insert(seed.end(), emi.begin(), emi.end());
}

void WriteSeeds(const char* folder) {
  for (uint8_t i = 0; i < kTypeCount; ++i) {
    for (uint8_t kind : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
      // The rooted types' seeds take the variant from the kind and placement flag bit 31 (the props)
      // in the flags byte's top bit.
      std::vector<uint8_t> seed = {i, kind, kind, uint8_t(kind == 2 ? 0x80 : 1), 100};
      if (TypeAt(i) == 0x2F) {
        seed[3] = static_cast<uint8_t>(1 << kind);  // the fight, the rams or the trap
        PushPoints(seed, SpotBlock());
      }
      if (TypeAt(i) == 0x2D) PushPoints(seed, LurkerPoints());
      const std::vector<uint8_t> pack = PackOf(TypeAt(i));
      seed.insert(seed.end(), pack.begin(), pack.end());
      char name[32];
      std::snprintf(name, sizeof name, "em%02x_%u", TypeAt(i), kind);
      worldfuzz::WriteSeed(folder, name, seed);
    }
  }
  for (uint8_t kind : {uint8_t{3}, uint8_t{4}, uint8_t{5}}) {  // the lurker's other starts
    std::vector<uint8_t> seed = {IndexOf(0x2D), kind, kind, 1, 100};
    PushPoints(seed, LurkerPoints());
    const std::vector<uint8_t> pack = PackOf(0x2D);
    seed.insert(seed.end(), pack.begin(), pack.end());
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
    case 0x29: return enemy_test::BuildOnPack<Em29>(pack, Em29Create);
    case 0x2A: return enemy_test::BuildOnPack<Em2a>(pack, Em2aCreate);
    case 0x2F: return enemy_test::BuildOnPack<Em2f>(pack, Em2fCreate);
    case 0x2D: return enemy_test::BuildOnPack<Em2d>(pack, Em2dCreate);
    case 0x26: return enemy_test::BuildOnPack<Em26>(pack, Em26Create);
    case 0x27: return enemy_test::BuildOnPack<Em27>(pack, Em27Create);
    case 0x28: return enemy_test::BuildOnPack<Em28>(pack, Em28Create);
    case 0x35: return enemy_test::BuildOnPack<Em35>(pack, Em35Create);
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
  size_t at = 5;
  std::vector<uint8_t> emi;
  if (TakesPoints(type)) {
    const size_t length = data[5] | (size_t{data[6]} << 8);
    if (size < 7 + length) return 0;
    emi.assign(data + 7, data + 7 + length);  // exactly its bytes
    at = 7 + length;
  }
  std::vector<uint8_t> pack(data + at, data + size);  // exactly the input: a read past it is caught
  SystemWorkGame& g = g_SystemWork->game;
  g.playerHp = g.playerHpMax = 1000;
  g.currentRoom = type == 0x35 ? EM35_ROOM : 0x105;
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
  void*& points = g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS];
  points = EmiBlockTake(emi.empty() ? nullptr : emi.data(), static_cast<uint32_t>(emi.size()));
  if (type == 0x2F)
    if (auto* boat = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER))) {
      boat->id = EM2F_BOAT_ID;
      boat->position = boat->prevPosition = Vec4{2000, 0, 0, 1};
      boat->CalcMatrix();
    }
  EnemyBase* u = Build(type, pack);
  if (u) {
    u->id = type;
    u->startKind = data[1];
    u->variant = data[2];
    u->placeFlags = (data[3] & 0x80 ? data[3] | EM30_PLACE_PROPS : data[3]) | (uint32_t{data[3] & 0x60u} << 24);
    u->hp = u->hpMax = data[4];
    u->setNumber = 1;
    const Vec4 start = type == 0x35 ? Vec4{36500, -8000, -60000, 1} : Vec4{0, 0, 0, 1};
    u->position = u->prevPosition = start;
    u->Move();
    for (int frame = 0; frame < 120 && UnitIsLive(u); ++frame) {
      const float a = 0.05f * frame;
      player->position = Vec4{start.x + 3000.0f * std::sin(a), start.y, start.z + 3000.0f * std::cos(a), 1};
      player->CalcMatrix();
      if (type == 0x2F) {
        const uint32_t flags[3] = {EM2F_STAT_FIGHT, EM2F_STAT_RAMS, EM2F_STAT_TRAP};
        for (int b = 0; b < 3; ++b) (data[3] >> b) & 1 ? StatFlagSet(flags[b]) : StatFlagClear(flags[b]);
      }
      EnemyPoolMoveAll();
      if (UnitIsLive(u) && !Finite(u->position)) {
        std::fprintf(stderr, "NaN frame %d type %x routine %d.%d.%d motion %p\n", frame, type, u->routine[0], u->routine[1], u->routine[2], (const void*)u->motion.data);
        std::abort();
      }
    }
  }
  g_PlayerUnit = nullptr;
  points = EmiBlockTake(nullptr, 0);
  return 0;
}
