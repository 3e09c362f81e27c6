// Fuzz target for the giant enemy types: [type][variant][placement byte][EMI length, u16][EMI block]
// [package bytes]. The type byte picks a giant type, the placement byte its start kind (bits 0-1), the
// aim beside the player (bit 2) and the room (bits 4-6, from the rooms with rules of their own); the
// marker block and the package are each taken as exactly their bytes, so that a read past either is
// caught. The unit runs its init and 300 frames beside a player that circles it, with hits posted
// now and then; no position becomes NaN, no global flag outside the room's rules is set, and the
// world pause does not outlive the unit.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "em/em_packs.h"
#include "fuzz/world_fuzz.h"
#include "prog/em/em2b.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/data/read.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr uint16_t kRooms[] = {0x105, EM2B_ROOM_ARENA_A, EM2B_ROOM_WALLS, EM2B_ROOM_WALLS_B, EM2B_ROOM_ARENA};
constexpr uint32_t kFlagsWatched = 64;

struct Input {
  uint8_t type, variant, placement;
  std::vector<uint8_t> emi, pack;
};

bool Finite(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

int BuildPlayer(void* slot) {
  new (slot) EnemyBase();
  return 1;
}

// ---- Type 0x2B ----

// The global flags a room's breakable-point rules may set (room 0x119: 0 to 5; rooms 0x11E and 0x50A:
// 0 to 3; elsewhere none).
bool Em2bFlagAllowed(uint16_t room, uint32_t flag) {
  if (room == EM2B_ROOM_ARENA_A) return flag <= 5;
  if (room == EM2B_ROOM_WALLS || room == EM2B_ROOM_WALLS_B) return flag <= 3;
  return false;
}

std::vector<uint8_t> Em2bSeedBlock() {
  return em_test::EmiBlock({{-6000, 0, -7000, 0, EM2B_EMI_PICKUP, 0, 0},
                            {2000, 0, 3000, 0, EM2B_EMI_BREAKABLE, 0, EM2B_POINT_INTACT},
                            {-2000, 0, 3000, 0, EM2B_EMI_BREAKABLE, 1, EM2B_POINT_DAMAGED},
                            {0, 0, 2500, 0, EM2B_EMI_BREAKABLE, 2, EM2B_POINT_INTACT},
                            {0, 0, -2500, 0, EM2B_EMI_BREAKABLE, 3, EM2B_POINT_INTACT},
                            {1500, 0, 1500, 0, EM2B_EMI_BREAKABLE, 9, EM2B_POINT_INTACT},
                            {0, 0, 9000, 0, EM2B_EMI_PLACEMENT, 1, 0}});
}

void Em2bSeeds(const char* folder) {
  const std::vector<uint8_t> pack = em_test::Em2bPack(12, {{36, {{3, 0x2}}}, {107, {{3, 0x3}}}}).Build();
  const std::vector<uint8_t> block = Em2bSeedBlock();
  for (uint8_t room = 0; room < 5; ++room)
    for (uint8_t variant : {uint8_t{0}, uint8_t{1}, uint8_t{3}}) {
      std::vector<uint8_t> seed = {0, variant, static_cast<uint8_t>(room << 4 | (variant & 3)),
                                   static_cast<uint8_t>(block.size()), static_cast<uint8_t>(block.size() >> 8)};
      seed.insert(seed.end(), block.begin(), block.end());
      seed.insert(seed.end(), pack.begin(), pack.end());
      char name[32];
      std::snprintf(name, sizeof name, "em2b_r%x_v%u", kRooms[room], variant);
      worldfuzz::WriteSeed(folder, name, seed);
    }
}

// The giant's run: hits of several kinds on its body and weak point now and then, the rooms' flags
// checked every frame.
void Em2bRun(const Input& in, EnemyBase* player) {
  std::vector<uint8_t> pack = in.pack;
  Em2b* u = enemy_test::BuildOnPack<Em2b>(pack, Em2bCreate);
  if (!u) return;
  const uint16_t room = g_SystemWork->game.currentRoom;
  u->id = Em2b::kType;
  u->startKind = in.placement & 3;
  u->variant = in.variant;
  u->placeFlags = (in.placement & 4) ? EM2B_PLACE_BESIDE : 0;
  u->hp = u->hpMax = 300;
  u->setNumber = 1;
  u->position = u->prevPosition = Vec4{0, 0, 0, 1};
  u->Move();
  static const uint8_t kKinds[] = {2, 13, 23, 46, 7};
  for (int frame = 0; frame < 300 && UnitIsLive(u); ++frame) {
    const float a = 0.02f * frame;
    const float r = 2000.0f + 200.0f * static_cast<float>(frame % 40);
    player->position = Vec4{r * std::sin(a), 0, r * std::cos(a), 1};
    player->CalcMatrix();
    if (frame % 25 == 24) {
      const Vec4 from = Vec4{player->position.x, 1000.0f, player->position.z, 1.0f};
      const void* source = (frame / 25) % 2 ? static_cast<const void*>(&u->shapes[EM2B_SHAPES - 1]) : &u->hitShape;
      EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kKinds[(frame / 25) % 5], &from, 0, source);
    }
    EnemyPoolMoveAll();
    if (UnitIsLive(u) && (!Finite(u->position) || !Finite(player->position))) {
      std::fprintf(stderr, "NaN frame %d routine %d.%d.%d\n", frame, u->routine[0], u->routine[1], u->routine[2]);
      std::abort();
    }
    for (uint32_t f = 0; f < kFlagsWatched; ++f)
      if (FlagArrayTest(f) && !Em2bFlagAllowed(room, f)) {
        std::fprintf(stderr, "flag %u set in room %x\n", f, room);
        std::abort();
      }
  }
  if (UnitIsLive(u)) g_EnemyPool.ReleaseNow(u);
  if (StatFlagTest(EM2B_STAT_PAUSE) || StatFlagTest(EM2B_STAT_PAUSE_B)) {
    std::fprintf(stderr, "the world pause outlived the giant\n");
    std::abort();
  }
}

// The giant types' runs and seeds, by the type byte.
using Run = void (*)(const Input&, EnemyBase* player);
const Run kRuns[] = {Em2bRun};
constexpr size_t kRunCount = sizeof kRuns / sizeof kRuns[0];

void WriteSeeds(const char* folder) { Em2bSeeds(folder); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > (1u << 20)) return 0;
  const size_t emiLength = data[3] | size_t{data[4]} << 8;
  if (5 + emiLength > size) return 0;
  // Exactly the input's bytes: a read past either is caught.
  Input in{data[0], data[1], data[2], std::vector<uint8_t>(data + 5, data + 5 + emiLength),
           std::vector<uint8_t>(data + 5 + emiLength, data + size)};
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  g.playerHp = g.playerHpMax = 1000;
  g.currentRoom = kRooms[(in.placement >> 4) % (sizeof kRooms / sizeof kRooms[0])];
  for (uint32_t f = 0; f < kFlagsWatched; ++f) FlagArrayClear(f);
  StatFlagClear(EM2B_STAT_PAUSE);
  StatFlagClear(EM2B_STAT_PAUSE_B);
  ModelPoolsSelect(0);
  g_PartPools[0].Init(3000);
  g_DataPools[0].Init(1200);
  g_HelperPool.Init(HELPER_POOL_DEFAULT);
  g_EnemyPool.InitRoom(ENEMY_POOL_DEFAULT);  // the last input's buffer is freed
  sw.room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] =
      EmiBlockTake(in.emi.empty() ? nullptr : in.emi.data(), static_cast<uint32_t>(in.emi.size()));
  PlayerKindCreateHook = BuildPlayer;
  g.playerKind = 2;
  auto* player = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLAYER));
  g.playerKind = 0;
  PlayerKindCreateHook = nullptr;
  if (player) {
    g_PlayerUnit = player;
    kRuns[in.type % kRunCount](in, player);
  }
  g_PlayerUnit = nullptr;
  sw.room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = EmiBlockTake(nullptr, 0);
  return 0;
}
