// Fuzz target for the later enemy types: [id][variant or sub-type][parameter byte][flags][EMI length,
// u16][package bytes][EMI block of that length]. The id byte picks a type of the table, the package is
// taken as the unit's data block and the EMI block as the room's marker points; the unit runs its init
// and 300 frames beside a player that circles it. Every package entry is read through the checked
// accessor and every marker point through the block's reader: no read outside either, and no position
// becomes NaN.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "em/em_packs.h"
#include "fuzz/world_fuzz.h"
#include "prog/em/em3a.h"
#include "prog/em/em3b.h"
#include "prog/em/em3d.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace {

struct Input {
  uint8_t variant, parameter, flags;
  std::vector<uint8_t> pack, emi;
};

bool Finite(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The room's frames with the unit: the player circling it at 3000; a NaN position aborts.
void Run(EnemyBase* player, EnemyBase* u, uint8_t id, const Input& in) {
  if (!u) return;
  u->id = id;
  u->variant = in.variant;
  u->startKind = in.parameter;
  u->behaviourKind = in.flags & 0x0F;  // a route group of the marker points
  u->placeFlags = in.flags;
  u->hp = u->hpMax = 200;
  u->setNumber = 1;
  u->position = u->prevPosition = Vec4{0, 0, 0, 1};
  u->Move();
  for (int frame = 0; frame < 300 && UnitIsLive(u); ++frame) {
    const float a = 0.05f * frame;
    player->position = Vec4{3000.0f * std::sin(a), 0, 3000.0f * std::cos(a), 1};
    player->CalcMatrix();
    EnemyPoolMoveAll();
    if (UnitIsLive(u) && !Finite(u->position)) {
      std::fprintf(stderr, "NaN frame %d type %x routine %d.%d.%d\n", frame, id, u->routine[0], u->routine[1],
                   u->routine[2]);
      std::abort();
    }
  }
}

// ---- Type 0x3A: the gunship (variants 0 and 1) and the mine (2) ----
void Type3a(EnemyBase* player, Input& in) {
  Run(player, enemy_test::BuildOnPack<Em3a>(in.pack, Em3aCreate), 0x3A, in);
}

// ---- Type 0x3B: the machine (variant 0, its run started by flag bit 0) and the explosive objects ----
void Type3b(EnemyBase* player, Input& in) {
  Run(player, enemy_test::BuildOnPack<Em3b>(in.pack, Em3bCreate), 0x3B, in);
}

// ---- Type 0x3D: the allied gunship, sent to the point of the parameter byte ----
void Type3d(EnemyBase* player, Input& in) {
  Em3d* u = enemy_test::BuildOnPack<Em3d>(in.pack, Em3dCreate);
  if (u) u->goOrder = 1, u->point = Em3dClampPoint(in.parameter);
  Run(player, u, 0x3D, in);
}

// The types by the id byte (modulo the table's size).
void (*const kTypes[])(EnemyBase*, Input&) = {Type3a, Type3b, Type3d};

// A route of four kind-19 points of group 1 round the middle.
std::vector<uint8_t> RouteBlock() {
  std::vector<uint8_t> b(EMI_HEADER_SIZE + EMI_POINT_SIZE * 4, 0);
  const uint32_t n = 4;
  std::memcpy(b.data(), &n, 4);
  for (uint8_t i = 0; i < 4; ++i) {
    uint8_t* p = b.data() + EMI_HEADER_SIZE + EMI_POINT_SIZE * i;
    const float xyzw[4] = {i & 1 ? 5000.0f : -5000.0f, 0, i & 2 ? 5000.0f : -5000.0f, 1};
    std::memcpy(p, xyzw, 16);
    p[20] = EM3A_ROUTE_POINT, p[22] = 1, p[23] = i;
  }
  return b;
}

void WriteSeeds(const char* folder) {
  const std::vector<uint8_t> emi = RouteBlock();
  const std::vector<uint8_t> packs[3] = {em_test::Em3aPack(12).Build(), em_test::Em3bPack(60).Build(),
                                         em_test::TypePack(em_test::Em3dSpec(), 12).Build()};
  for (uint8_t type = 0; type < 3; ++type) {
    for (uint8_t variant : {uint8_t{0}, uint8_t{1}, uint8_t{2}}) {
      for (uint8_t parameter : {uint8_t{0}, uint8_t{3}, uint8_t{6}}) {
        std::vector<uint8_t> seed = {type, variant, parameter, 1, static_cast<uint8_t>(emi.size()),
                                     static_cast<uint8_t>(emi.size() >> 8)};
        seed.insert(seed.end(), packs[type].begin(), packs[type].end());
        seed.insert(seed.end(), emi.begin(), emi.end());
        char name[32];
        std::snprintf(name, sizeof name, "em%x_%u_%u", 0x3A + type + (type == 2), variant, parameter);
        worldfuzz::WriteSeed(folder, name, seed);
      }
    }
  }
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
  if (size < 10 || size > (1u << 20)) return 0;
  const size_t emiSize = data[4] | size_t{data[5]} << 8;
  if (emiSize > size - 6) return 0;
  Input in{data[1], data[2], data[3], {}, {}};
  // Exactly the input's bytes in blocks of their own: a read past either is caught.
  in.pack.assign(data + 6, data + size - emiSize);
  in.emi.assign(data + size - emiSize, data + size);
  SystemWorkGame& g = g_SystemWork->game;
  g.playerHp = g.playerHpMax = 1000;
  g.currentRoom = 0x105;
  ModelPoolsSelect(0);
  g_PartPools[0].Init(3000);
  g_DataPools[0].Init(1200);
  g_HelperPool.Init(HELPER_POOL_DEFAULT);
  g_EnemyPool.InitRoom(ENEMY_POOL_DEFAULT);  // the last input's buffer is freed
  EmiBlockTake(in.emi.empty() ? nullptr : in.emi.data(), static_cast<uint32_t>(in.emi.size()));
  PlayerKindCreateHook = BuildPlayer;
  g.playerKind = 2;
  auto* player = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLAYER));
  g.playerKind = 0;
  PlayerKindCreateHook = nullptr;
  if (player) {
    g_PlayerUnit = player;
    kTypes[data[0] % std::size(kTypes)](player, in);
  }
  g_PlayerUnit = nullptr;
  EmiBlockTake(nullptr, 0);
  return 0;
}
