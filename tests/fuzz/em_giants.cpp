// Fuzz target for the large enemy types: [type][variant][placement byte][EMI length, 2 bytes][EMI
// block][package bytes]. The type byte's low bits pick a type's run (each type keeps its run in a
// function of its own: 0 the crawler 0x2C, 1 the giant 0x2B), its high bits the run's options; the EMI block is taken as the room's marker
// points and the rest as the unit's data package, both in buffers of exactly their size (a read past
// either is caught). The unit runs its init and 300 frames beside a player that circles it: no
// position becomes NaN and no game flag outside the type's own is set.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "em/em2c_blocks.h"
#include "em/em_packs.h"
#include "fuzz/em_fuzz_room.h"
#include "fuzz/world_fuzz.h"
#include "prog/em/em2b.h"
#include "prog/em/em2c.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/data/read.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// The runs' numbers in the type byte (the table below).
enum : uint8_t { kCrawlerRun = 0, kGiantRun = 1 };

struct Input {
  uint8_t options = 0;  // the type byte's high bits
  uint8_t variant = 0, placement = 0;
  std::vector<uint8_t> emi, pack;
};

using emfuzz::Finite;
using emfuzz::Frames;
using emfuzz::World;

// ---- Type 0x2C -----------------------------------------------------------------------------------------
// Options: bit 0x80 room 0x221 (its leaps and portal), 0x40 a second body on the same package, 0x20
// game flag 64 raised at frame 150 (its second form). Its floor and a ceiling 5000 above are panels. The
// flags it may set are 0 and 1 (and 64 when the run raised it).

void CrawlerSeeds(const char* folder) {
  const std::vector<uint8_t> pack = em_test::Em2cPack(12).Build();
  const std::vector<uint8_t> emi =
      em2c_test::EmiBlock({{1500, 0, EM2C_EMI_NO_GO}, {3000, 0, EM2C_EMI_DROP}, {-3000, 2000, EM2C_EMI_DROP}});
  const struct {
    uint8_t options, variant, placement;
    const char* name;
  } seeds[] = {{0x00, 0, 0, "em2c_floor"},      {0x80, 0, 0, "em2c_room"},   {0xC0, 0, 1, "em2c_lurk"},
               {0xE0, 0, 2, "em2c_drop_in"},    {0xA0, 1, 0, "em2c_shell"},  {0x20, 0, 0, "em2c_form"}};
  for (const auto& s : seeds) {
    std::vector<uint8_t> seed = {uint8_t(kCrawlerRun | s.options), s.variant, s.placement, uint8_t(emi.size()),
                                 uint8_t(emi.size() >> 8)};
    seed.insert(seed.end(), emi.begin(), emi.end());
    seed.insert(seed.end(), pack.begin(), pack.end());
    worldfuzz::WriteSeed(folder, s.name, seed);
  }
}

Em2c* Crawler(std::vector<uint8_t>& pack, uint8_t variant, uint8_t placement, const Vec4& at) {
  auto* u = enemy_test::BuildOnPack<Em2c>(pack, Em2cCreate);
  if (!u) return nullptr;
  u->id = Em2c::kType;
  u->variant = variant;
  u->startKind = placement;
  u->hp = u->hpMax = 600;
  u->setNumber = variant;
  u->position = u->prevPosition = at;
  return u;
}

void RunCrawler(Input& in) {
  EnemyBase* player = World(in.options & 0x80 ? EM2C_ROOM : 0x105, in.emi);
  if (!player) return;
  for (const em2c_test::Plane& p : {em2c_test::Floor(0), em2c_test::Ceiling(5000)}) {
    const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
    HitObjCreateProc(&HitSysSat, &zero, &still, p.corners, 0, 0, HIT_PROC_PANEL);
  }
  std::vector<EnemyBase*> units;
  // The second body first: the main body finds it on its first frame.
  std::vector<uint8_t> shellPack;
  if (in.options & 0x40) {
    shellPack = in.pack;
    if (Em2c* shell = Crawler(shellPack, 1, 0, Vec4{-2000, 0, 0, 1})) units.push_back(shell);
  }
  if (Em2c* u = Crawler(in.pack, in.variant, in.placement, Vec4{0, 0, 0, 1})) units.push_back(u);
  for (EnemyBase* u : units) u->Move();
  const bool form = in.options & 0x20;
  Frames(player, 300, units, [&](int frame) {
    if (form && frame == 150) FlagArraySet(EM2C_FLAG_SECOND_FORM);
    // The room's release signal now and then: the drop-in and the second body's drops.
    if (frame % 97 == 60)
      for (EnemyBase* u : units)
        if (UnitIsLive(u)) u->placeFlags |= EM2C_PLACE_RELEASE;
  });
  for (uint32_t n = 0; n < 32 * ROOM_FLAG_WORDS; ++n) {
    const bool own = n == EM2C_FLAG_FORM_STARTED || n == EM2C_FLAG_DROPPED || (form && n == EM2C_FLAG_SECOND_FORM);
    if (!own && FlagArrayTest(n)) {
      std::fprintf(stderr, "game flag %u set by type 0x2c\n", n);
      std::abort();
    }
  }
}

// ---- Type 0x2B -----------------------------------------------------------------------------------------
// The placement byte: the start kind (bits 0-1), the aim beside the player (bit 2) and the room (bits
// 4-6, from the rooms with rules of their own). Hits of several kinds on its body and weak point now
// and then; the rooms' flags checked every frame; the world pause must not outlive the giant.

constexpr uint16_t kGiantRooms[] = {0x105, EM2B_ROOM_ARENA_A, EM2B_ROOM_WALLS, EM2B_ROOM_WALLS_B, EM2B_ROOM_ARENA};
constexpr uint32_t kGiantFlagsWatched = 64;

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
      std::vector<uint8_t> seed = {kGiantRun, variant, static_cast<uint8_t>(room << 4 | (variant & 3)),
                                   static_cast<uint8_t>(block.size()), static_cast<uint8_t>(block.size() >> 8)};
      seed.insert(seed.end(), block.begin(), block.end());
      seed.insert(seed.end(), pack.begin(), pack.end());
      char name[32];
      std::snprintf(name, sizeof name, "em2b_r%x_v%u", kGiantRooms[room], variant);
      worldfuzz::WriteSeed(folder, name, seed);
    }
}

void Em2bRun(Input& in) {
  const uint16_t room = kGiantRooms[(in.placement >> 4) % (sizeof kGiantRooms / sizeof kGiantRooms[0])];
  StatFlagClear(EM2B_STAT_PAUSE);
  StatFlagClear(EM2B_STAT_PAUSE_B);
  EnemyBase* player = World(room, in.emi);
  if (!player) return;
  Em2b* u = enemy_test::BuildOnPack<Em2b>(in.pack, Em2bCreate);
  if (!u) return;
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
    for (uint32_t f = 0; f < kGiantFlagsWatched; ++f)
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

// ---- The table --------------------------------------------------------------------------------------------

using Run = void (*)(Input&);
using Seeds = void (*)(const char*);
const Run kRuns[] = {RunCrawler, Em2bRun};
const Seeds kSeeds[] = {CrawlerSeeds, Em2bSeeds};
constexpr uint8_t kTypeMask = 0x1F;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit([](const char* folder) {
    for (Seeds s : kSeeds) s(folder);
  });
  worldfuzz::HeapOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size > (1u << 20)) return 0;
  const size_t emiLength = data[3] | size_t{data[4]} << 8;
  if (5 + emiLength > size) return 0;
  Input in;
  in.options = data[0] & ~kTypeMask;
  in.variant = data[1];
  in.placement = data[2];
  in.emi.assign(data + 5, data + 5 + emiLength);
  in.pack.assign(data + 5 + emiLength, data + size);
  kRuns[(data[0] & kTypeMask) % (sizeof kRuns / sizeof kRuns[0])](in);
  g_PlayerUnit = nullptr;
  return 0;
}
