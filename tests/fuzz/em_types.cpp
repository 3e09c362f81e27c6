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
// Type 0x35, the creature of room 0x11F: its seeds take the variant (the ground, climbing and
// plain forms) from the kind; the run is in room 0x11F, the player circling on the arena's floor.
//
// Type 0x39, the pursuer: its package is preceded by the room's "EMI" bytes as for types 0x2F and 0x2D
// (its route points of type 14, its jump links of type 17 and a finishing point of type 13); its seeds
// take the form from the kind and start it in the room's spawn modes.
//
// Type 0x32, the arena creature: the kind byte, taken modulo 9, is the room script's start mode (8 none)
// set after its set-up; its placement flag word's bit 0 is the release request.
//
// Type 0x36, the regenerating hunter: the kind is its placement mode; its placement flag word is the
// flags byte in bits 24 to 31 (the pods laid out and alive) and its bit 0 (the release request).
//
// Types 0x31 and 0x38, the walker with its rider and the five-unit creature: the unit's partners come
// from the kind byte (see Partners below): their variants, their order before and after the unit, one
// missing, one twice and one released on the way. Type 0x31 plays in room 0x332 on its east floor; its
// flags byte's bit 0 is the start bit, bits 1 to 3 call the room's stagger, death and restart.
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
#include "prog/em/em36.h"
#include "prog/em/em31.h"
#include "prog/em/em32.h"
#include "prog/em/em38.h"
#include "prog/em/em39.h"
#include "prog/em/em30.h"
#include "prog/em/em34.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_type_port.h"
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
                          0x35,                          // the creature of room 0x11F
                          0x31, 0x38,                    // the walker and its rider, the five-unit creature
                          0x39,                          // the pursuer
                          0x36,                          // the regenerating hunter
                          0x32};                         // the arena creature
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
    case 0x31: return em_test::Em31Pack(12, {{37, {{3, EM31_EV1 | EM31_EV2}}}, {88, {{4, EM31_EV2}}}, {96, {{4, EM31_EV2}}}}).Build();
    case 0x38: return em_test::Em38Pack(12, {{15, {{3, 0x3}}}, {24, {{4, 0x1}}}, {50, {{2, 0x3}}}}).Build();
    case 0x39: return em_test::Em39Pack(12, {{115, {{2, EM39_EV_CUE}}}, {64, {{3, EM39_EV_HIT | EM39_EV_TRAVEL}}}, {161, {{4, EM39_EV_HIT}}}}).Build();
    case 0x32: return em_test::Em32Pack(12, {{27, {{2, 0x1}}}, {37, {{3, 0x4}}}, {67, {{4, 0x1}}}}).Build();
    case 0x36: return em_test::Em36Pack(12, {{68, {{3, 0x1}}}, {53, {{2, 0x2}}}, {112, {{4, 0x3}}}}).Build();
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
bool TakesPoints(uint8_t type) { return type == 0x2F || type == 0x2D || type == 0x39; }

// The pursuer's points: an appearance point of mode 0 with its trigger, meeting and goal point, a jump
// link's two ends and a finishing point, all near the circling player.
std::vector<uint8_t> PursuerPoints() {
  return em_test::EmiBlock({{2000, 0, 2000, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_APPEAR, 1},
                            {0, 0, 3000, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_TRIGGER, 1},
                            {0, 0, -3000, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_MEETING, 1},
                            {5000, 0, 0, 0, EM39_POINT_ROUTE, 0, EM39_ROLE_GOAL, 1},
                            {500, 0, 500, 0, EM39_POINT_LINK, EM39_LINK_LANDING, EM39_END_NEAR, 2},
                            {2500, 0, 500, 0, EM39_POINT_LINK, EM39_LINK_LANDING, EM39_END_FAR, 2},
                            {0, 0, 3000, 0, EM39_POINT_FINISH, 0, 0, 0}});
}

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
      if (TypeAt(i) == 0x39) PushPoints(seed, PursuerPoints());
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
  // Type 0x36: the scripted entries, the second set, and placement words with pods laid out.
  const struct {
    uint8_t kind, variant, flags;
  } hunters[] = {{3, 0, 0x01}, {4, 2, 0x00}, {0, 2, 0x4C}, {2, 4, 0xA5}, {1, 1, 0x04}};
  for (const auto& h : hunters) {
    std::vector<uint8_t> seed = {IndexOf(0x36), h.kind, h.variant, h.flags, 200};
    const std::vector<uint8_t> pack = PackOf(0x36);
    seed.insert(seed.end(), pack.begin(), pack.end());
    char name[40];
    std::snprintf(name, sizeof name, "em36_k%u_v%u_f%02x", h.kind, h.variant, h.flags);
    worldfuzz::WriteSeed(folder, name, seed);
  }
  // Type 0x32: every start mode, released and not.
  for (uint8_t mode = 0; mode < 9; ++mode) {
    std::vector<uint8_t> seed = {IndexOf(0x32), mode, 0, static_cast<uint8_t>(mode & 1), 200};
    const std::vector<uint8_t> pack = PackOf(0x32);
    seed.insert(seed.end(), pack.begin(), pack.end());
    char name[40];
    std::snprintf(name, sizeof name, "em32_m%u", mode);
    worldfuzz::WriteSeed(folder, name, seed);
  }
  // Types 0x31 and 0x38: the partners before and after, one missing, one twice, one released; the room's
  // stagger, death and restart on type 0x31.
  const struct {
    uint8_t kind, flags;
  } pairs[] = {{0x00, 0x01}, {0x21, 0x03}, {0x18, 0x05}, {0x42, 0x09}, {0x33, 0x0F}};
  for (uint8_t type : {uint8_t{0x31}, uint8_t{0x38}})
    for (uint8_t variant = 0; variant < 2; ++variant)
      for (const auto& p : pairs) {
        std::vector<uint8_t> seed = {IndexOf(type), p.kind, variant, p.flags, 200};
        const std::vector<uint8_t> pack = PackOf(type);
        seed.insert(seed.end(), pack.begin(), pack.end());
        char name[40];
        std::snprintf(name, sizeof name, "em%02x_v%u_k%02x_f%x", type, variant, p.kind, p.flags);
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
    case 0x31: return enemy_test::BuildOnPack<Em31>(pack, Em31Create);
    case 0x38: return enemy_test::BuildOnPack<Em38>(pack, Em38Create);
    case 0x39: return enemy_test::BuildOnPack<Em39>(pack, Em39Create);
    case 0x36: return enemy_test::BuildOnPack<Em36>(pack, Em36Create);
    case 0x32: return enemy_test::BuildOnPack<Em32>(pack, Em32Create);
    default: return enemy_test::BuildOnPack<Em25>(pack, Em25Create);
  }
}

bool Finite(const Vec4& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// ---- Types 0x31 and 0x38 ----
// The kind byte's bits: 0 to 2 turn the partners' variants (the others of the type's, after the unit's
// own), 3 leaves the last one out, 4 adds one of the unit's own variant, 5 places the partners after
// the unit (else before: the pool's order is the order of the links' scans), 6 releases the first
// partner at frame 60. Each unit has its own copy of the package.
bool HasPartners(uint8_t type) { return type == 0x31 || type == 0x38; }

struct Partners {
  std::vector<std::vector<uint8_t>> packs;
  std::vector<EnemyBase*> units;
};

void PlacePartners(Partners& out, uint8_t type, uint8_t kind, uint8_t variant, const std::vector<uint8_t>& pack,
                   const Vec4& at) {
  const uint8_t count = type == 0x31 ? 2 : EM38_UNITS;
  std::vector<uint8_t> variants;
  for (uint8_t k = 1; k < count; ++k) variants.push_back(static_cast<uint8_t>((variant + k + (kind & 7)) % count));
  if (kind & 0x8) variants.pop_back();
  if (kind & 0x10) variants.push_back(variant);
  out.packs.reserve(variants.size());
  for (size_t i = 0; i < variants.size(); ++i) {
    out.packs.push_back(pack);
    EnemyBase* u = Build(type, out.packs.back());
    if (!u) continue;
    u->id = type;
    u->variant = variants[i];
    u->placeFlags = EM31_PLACE_START;
    u->hp = u->hpMax = 200;
    u->setNumber = static_cast<uint8_t>(2 + i);
    u->position = u->prevPosition = Vec4{at.x + 500.0f * static_cast<float>(i), at.y, at.z, 1};
    out.units.push_back(u);
  }
}

// The room's operations on type 0x31 that the flags byte's bits 1 to 3 ask for, at frames 40, 80 and
// 100, on every unit of the run; slot 9, 17 and 18 read every frame.
void Em31RoomCalls(uint8_t flags, int frame, const std::vector<EnemyBase*>& units) {
  EmTypePort& room = EmTypePortGet();
  for (EnemyBase* u : units) {
    if (!UnitIsLive(u)) continue;
    room.Em31WasEyeHit(u);
    room.Em31IsRiderBelowHalf(u);
    if (frame == 40 && (flags & 0x2)) room.Em31Stagger(u);
    if (frame == 80 && (flags & 0x4)) room.Em31Die(u);
    if (frame == 100 && (flags & 0x8)) room.Em31Restart(u);
    if (frame == 110) room.Em31PlaceAtEntry(u, frame & 3);
  }
}

// The room scripts' operations on type 0x39 that the flags byte's bits 0 to 3 ask for (slots 11, 12, 17
// and 20 at frames 20, 40, 60 and 90); its queries every frame.
void Em39RoomCalls(uint8_t flags, int frame, EnemyBase* u) {
  EmTypePort& room = EmTypePortGet();
  for (int slot : {EM39_SLOT_IS_AWAY, EM39_SLOT_CROSSED_AGAIN, EM39_SLOT_LEFT_FOR_GOOD, EM39_SLOT_FINISHED_MOVE})
    room.Em39Script(u, slot);
  const int orders[4][2] = {{20, EM39_SLOT_SET_MODE1}, {40, EM39_SLOT_SET_MODE4}, {60, EM39_SLOT_ATTACK},
                            {90, EM39_SLOT_LEAVE}};
  for (int b = 0; b < 4; ++b)
    if (frame == orders[b][0] && ((flags >> b) & 1)) room.Em39Script(u, orders[b][1]);
}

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
  g.currentRoom = type == 0x35 ? EM35_ROOM : type == 0x31 ? EM31_ROOM : 0x105;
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
  const Vec4 start = type == 0x35   ? Vec4{36500, -8000, -60000, 1}
                     : type == 0x31 ? Vec4{-36000, EM31_EAST_FLOOR, 70000, 1}
                                    : Vec4{0, 0, 0, 1};
  Partners partners;
  const bool partnersFirst = HasPartners(type) && !(data[1] & 0x20);
  if (partnersFirst) PlacePartners(partners, type, data[1], data[2], pack, start);
  EnemyBase* u = Build(type, pack);
  if (u && HasPartners(type) && !partnersFirst) PlacePartners(partners, type, data[1], data[2], pack, start);
  if (u) {
    u->id = type;
    u->startKind = data[1];
    u->variant = data[2];
    u->placeFlags = (data[3] & 0x80 ? data[3] | EM30_PLACE_PROPS : data[3]) | (uint32_t{data[3] & 0x60u} << 24);
    if (type == 0x36) u->placeFlags = (uint32_t{data[3]} << 24) | (data[3] & EM36_RELEASE);
    u->hp = u->hpMax = data[4];
    u->setNumber = 1;
    u->position = u->prevPosition = start;
    u->Move();
    if (type == 0x32 && UnitIsLive(u)) static_cast<Em32*>(u)->SetMode(data[1] % 9);
    std::vector<EnemyBase*> all = partners.units;
    all.push_back(u);
    for (int frame = 0; frame < 120 && UnitIsLive(u); ++frame) {
      const float a = 0.05f * frame;
      player->position = Vec4{start.x + 3000.0f * std::sin(a), start.y, start.z + 3000.0f * std::cos(a), 1};
      player->CalcMatrix();
      if (type == 0x2F) {
        const uint32_t flags[3] = {EM2F_STAT_FIGHT, EM2F_STAT_RAMS, EM2F_STAT_TRAP};
        for (int b = 0; b < 3; ++b) (data[3] >> b) & 1 ? StatFlagSet(flags[b]) : StatFlagClear(flags[b]);
      }
      if (type == 0x31) Em31RoomCalls(data[3], frame, all);
      if (type == 0x39) Em39RoomCalls(data[3], frame, u);
      if (frame == 60 && (data[1] & 0x40) && !partners.units.empty() && UnitIsLive(partners.units[0]))
        g_EnemyPool.ReleaseNow(partners.units[0]);
      EnemyPoolMoveAll();
      for (const EnemyBase* v : all)
        if (UnitIsLive(v) && !Finite(v->position)) {
          std::fprintf(stderr, "NaN frame %d type %x routine %d.%d.%d motion %p\n", frame, type, v->routine[0],
                       v->routine[1], v->routine[2], (const void*)v->motion.data);
          std::abort();
        }
    }
  }
  g_PlayerUnit = nullptr;
  points = EmiBlockTake(nullptr, 0);
  return 0;
}
