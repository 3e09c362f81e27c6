// Fuzz target for the large enemy types: [type][variant][placement byte][EMI length, 2 bytes][EMI
// block][package bytes]. The type byte's low bits pick a type's run (each type keeps its run in a
// function of its own), its high bits the run's options; the EMI block is taken as the room's marker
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
#include "prog/em/em2c.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/data/read.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/unit_refs.h"

namespace {

struct Input {
  uint8_t options = 0;  // the type byte's high bits
  uint8_t variant = 0, placement = 0;
  std::vector<uint8_t> emi, pack;
};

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
    std::vector<uint8_t> seed = {uint8_t(0 | s.options), s.variant, s.placement, uint8_t(emi.size()),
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

// ---- The table --------------------------------------------------------------------------------------------

using Run = void (*)(Input&);
using Seeds = void (*)(const char*);
const Run kRuns[] = {RunCrawler};
const Seeds kSeeds[] = {CrawlerSeeds};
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
