// Fuzz target for the late enemy types: [id][variant or sub-type][parameter byte][flags][EMI length, 2
// bytes][EMI block][package bytes]. The id byte picks a type's run (each type keeps its run in a function
// of its own, found by the id); the EMI block is taken as the room's marker points and the rest as the
// unit's data package, both in buffers of exactly their size (a read past either is caught). The unit
// runs its init and 300 frames beside a player that circles it: no position becomes NaN.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "em/em_packs.h"
#include "fuzz/em_fuzz_room.h"
#include "fuzz/world_fuzz.h"
#include "prog/em/em3a.h"
#include "prog/em/em3b.h"
#include "prog/em/em3c.h"
#include "prog/em/em3f/em3f.h"
#include "prog/em/em3d.h"
#include "prog/em/em4e.h"
#include "prog/em/em4x_variants.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/scenario/data/read.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/unit_refs.h"
#include "world/world_fixtures.h"

namespace {

struct Input {
  uint8_t id = 0, variant = 0, parameter = 0, flags = 0;
  std::vector<uint8_t> emi, pack;
};

using emfuzz::Frames;
using emfuzz::World;

void Place(EnemyBase* u, const Input& in) {
  u->startKind = in.parameter;
  u->hp = u->hpMax = 300;
  u->setNumber = 1;
  u->position = u->prevPosition = Vec4{0, 0, 0, 1};
}

// ---- Type 0x4E ------------------------------------------------------------------------------------------
// The flags byte is the room's: placement flags 0x1, 0x10 and 0x20 as given, set after the init; its
// other bits give the room's orders now and then (the timing, an aim, continuous fire, a motion of the
// package and one of the EMI bytes as a room block).

void Em4eSeeds(const char* folder) {
  const std::vector<uint8_t> pack = em_test::Em4ePack(12).Build();
  const struct {
    uint8_t variant, parameter, flags;
    const char* name;
  } seeds[] = {{EM4E_GUN, 0, 0xC1, "em4e_gun"}, {EM4E_CANNON, 1, 0xC1, "em4e_cannon"}, {EM4E_GUN, 1, 0x21, "em4e_auto"},
               {EM4E_CANNON, 0, 0x11, "em4e_unbreakable"}};
  for (const auto& s : seeds) {
    std::vector<uint8_t> seed = {Em4e::kType, s.variant, s.parameter, s.flags, 0, 0};
    seed.insert(seed.end(), pack.begin(), pack.end());
    worldfuzz::WriteSeed(folder, s.name, seed);
  }
  // A room block's motion in the EMI slot.
  const std::vector<uint8_t> motion = worldtest::Motion(20, {});
  std::vector<uint8_t> seed = {Em4e::kType, EM4E_GUN, 0, 0x05, static_cast<uint8_t>(motion.size() & 0xFF),
                               static_cast<uint8_t>(motion.size() >> 8)};
  seed.insert(seed.end(), motion.begin(), motion.end());
  seed.insert(seed.end(), pack.begin(), pack.end());
  worldfuzz::WriteSeed(folder, "em4e_room_motion", seed);
}

void RunEm4e(Input& in) {
  EnemyBase* player = World(0x105, in.emi);
  if (!player) return;
  auto* u = enemy_test::BuildOnPack<Em4e>(in.pack, Em4eCreate);
  if (!u) return;
  u->id = Em4e::kType;
  u->variant = in.variant & 1;
  Place(u, in);
  u->Move();
  if (!UnitIsLive(u)) return;  // a refused body releases the unit in its first Move
  u->placeFlags = in.flags & (EM4E_AWAKE | EM4E_UNBREAKABLE | EM4E_AUTO_FIRE);
  const Vec4 point{2000, 500, 6000, 1};
  Frames(player, 300, {u}, [&](int frame) {
    if (!UnitIsLive(u)) return;
    if ((in.flags & 0x40) && frame % 50 == 10) Em4eSetFireTiming(u, frame % 7 * 20, frame % 5 * 10);
    if ((in.flags & 0x80) && frame % 60 == 30) Em4eAimOrder(u, frame % 120 ? &point : nullptr, frame % 3 * 10);
    if ((in.flags & 0x02) && frame == 100) Em4eStartAutoFire(u);
    if ((in.flags & 0x02) && frame == 160) Em4eStopAutoFire(u);
    if ((in.flags & 0x04) && frame == 200) Em4ePlayMotion(u, 11 + frame % 9);
    MotionData roomMotion;  // the EMI bytes taken as a room block's motion too
    if ((in.flags & 0x04) && frame == 240 &&
        MotionDataBind(&roomMotion, in.emi.data(), static_cast<uint32_t>(in.emi.size()), "room") == 1)
      Em4ePlayRoomMotion(u, &roomMotion);
    if ((in.flags & 0x08) && frame == 280) Em4eKill(u);
  });
}

// ---- The late common members (0x40 to 0x4D and 0x4F) ------------------------------------------------------
// The id byte names the module; the variant byte is the sub-type, the flags byte the placement flags.

void Em4xSeeds(const char* folder) {
  const struct {
    uint8_t id, subType;
    const char* name;
  } seeds[] = {{0x40, 7, "em40_7"}, {0x41, 9, "em41_9"}, {0x42, 11, "em42_11"}, {0x43, 0, "em43"},
               {0x44, 4, "em44_4"}, {0x4b, 3, "em4b_3"}, {0x4f, 12, "em4f_12"}};
  for (const auto& s : seeds) {
    const std::vector<uint8_t> pack = em_test::Em4xPack(s.id, s.subType).Build();
    std::vector<uint8_t> seed = {s.id, s.subType, 0, 0, 0, 0};
    seed.insert(seed.end(), pack.begin(), pack.end());
    worldfuzz::WriteSeed(folder, s.name, seed);
  }
}

void RunEm4x(Input& in) {
  EnemyBase* player = World(0x105, in.emi);
  if (!player) return;
  EmCommon* u = enemy_test::BuildCommon(in.pack, in.id, in.variant);
  if (!u) return;
  Place(u, in);
  u->placeFlags = in.flags;
  u->Move();
  Frames(player, 300, {u}, [](int) {});
}

// ---- Types 0x3A, 0x3B and 0x3D ----------------------------------------------------------------------------
// 0x3A: the gunship (variants 0 and 1) and the mine (2); 0x3B: the machine (variant 0, its run started by
// flag bit 0) and the explosive objects; 0x3D: the allied gunship, sent to the point of the parameter
// byte. The flags byte is the placement flags, its low bits the route group of the marker points.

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

void FlyerSeeds(const char* folder) {
  const std::vector<uint8_t> emi = RouteBlock();
  const uint8_t ids[3] = {0x3A, 0x3B, 0x3D};
  const std::vector<uint8_t> packs[3] = {em_test::Em3aPack(12).Build(), em_test::Em3bPack(60).Build(),
                                         em_test::TypePack(em_test::Em3dLayout(), 12).Build()};
  for (int type = 0; type < 3; ++type)
    for (uint8_t variant : {uint8_t{0}, uint8_t{1}, uint8_t{2}})
      for (uint8_t parameter : {uint8_t{0}, uint8_t{3}, uint8_t{6}}) {
        std::vector<uint8_t> seed = {ids[type], variant, parameter, 1, static_cast<uint8_t>(emi.size()),
                                     static_cast<uint8_t>(emi.size() >> 8)};
        seed.insert(seed.end(), emi.begin(), emi.end());
        seed.insert(seed.end(), packs[type].begin(), packs[type].end());
        char name[32];
        std::snprintf(name, sizeof name, "em%x_%u_%u", ids[type], variant, parameter);
        worldfuzz::WriteSeed(folder, name, seed);
      }
}

void RunFlyer(Input& in) {
  EnemyBase* player = World(0x105, in.emi);
  if (!player) return;
  EnemyBase* u = nullptr;
  if (in.id == 0x3A) u = enemy_test::BuildOnPack<Em3a>(in.pack, Em3aCreate);
  if (in.id == 0x3B) u = enemy_test::BuildOnPack<Em3b>(in.pack, Em3bCreate);
  if (in.id == 0x3D)
    if (Em3d* d = enemy_test::BuildOnPack<Em3d>(in.pack, Em3dCreate)) {
      d->goOrder = 1, d->point = Em3dClampPoint(in.parameter);
      u = d;
    }
  if (!u) return;
  u->id = in.id;
  u->variant = in.variant;
  u->behaviourKind = in.flags & 0x0F;
  u->placeFlags = in.flags;
  Place(u, in);
  u->Move();
  Frames(player, 300, {u}, [](int) {});
}

// ---- Type 0x3C -------------------------------------------------------------------------------------------
// The grappling creature of the variant (its two model and motion sets) and the start of the parameter
// byte (1 dormant, 2 the ambush); flags bit 0 releases the dormant one. Hits now and then on its shapes
// (the head, the weak spot) by the flags' high bits.

void Em3cSeeds(const char* folder) {
  const std::vector<uint8_t> pack = em_test::Em3cPack(12).Build();
  for (uint8_t variant : {uint8_t{0}, uint8_t{1}, uint8_t{3}})
    for (uint8_t parameter : {uint8_t{0}, uint8_t{EM3C_START_DORMANT}, uint8_t{EM3C_START_AMBUSH}}) {
      std::vector<uint8_t> seed = {Em3c::kType, variant, parameter, 0xF1, 0, 0};
      seed.insert(seed.end(), pack.begin(), pack.end());
      char name[32];
      std::snprintf(name, sizeof name, "em3c_%u_%u", variant, parameter);
      worldfuzz::WriteSeed(folder, name, seed);
    }
}

void RunEm3c(Input& in) {
  EnemyBase* player = World(0x105, in.emi);
  if (!player) return;
  Em3c* u = enemy_test::BuildOnPack<Em3c>(in.pack, Em3cCreate);
  if (!u) return;
  u->id = Em3c::kType;
  u->variant = in.variant;
  u->placeFlags = in.flags & 0x1;
  Place(u, in);
  u->Move();
  const uint8_t every = static_cast<uint8_t>((in.flags >> 4) | 1);
  Frames(player, 300, {u}, [u, every](int frame) {
    if (!UnitIsLive(u) || frame % (every * 8) != 0) return;
    HitShape* shape = frame % 3 == 0 ? &u->shapes[9] : frame % 3 == 1 ? &u->shapes[0] : &u->hitShape;
    EmHitSetTimer(&u->hitRecord, 0, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, static_cast<uint8_t>(frame % 50), &u->position, 0, shape);
  });
  if (!UnitIsLive(u)) return;
  for (const Em3cPart& p : u->parts)
    for (const auto& point : p.point)
      for (float v : point)
        if (!std::isfinite(v)) std::abort();
}

// ---- Type 0x3F -------------------------------------------------------------------------------------------
// The two-armed enemy, in room 0x51d when flags bit 7 is set (its room tests and its handshake: the die-go
// byte set once it is dying), else outside it; flags bits 0 and 1 its placement flags (the intro's
// release); hits now and then on its shapes (the weak points among them) by the flags' bits 4 to 6.

void Em3fSeeds(const char* folder) {
  const std::vector<uint8_t> pack = em_test::Em3fPack(12).Build();
  for (uint8_t flags : {uint8_t{0x13}, uint8_t{0x93}, uint8_t{0x70}}) {
    std::vector<uint8_t> seed = {Em3f::kType, 0, 0, flags, 0, 0};
    seed.insert(seed.end(), pack.begin(), pack.end());
    char name[32];
    std::snprintf(name, sizeof name, "em3f_%02x", flags);
    worldfuzz::WriteSeed(folder, name, seed);
  }
}

constexpr Vec4 kHitFrom{0, 1000, 3000, 1};

void RunEm3f(Input& in) {
  EnemyBase* player = World(in.flags & 0x80 ? EM3F_ROOM : 0x105, in.emi);
  if (!player) return;
  Em3f* u = enemy_test::BuildOnPack<Em3f>(in.pack, Em3fCreate);
  if (!u) return;
  u->id = Em3f::kType;
  u->variant = in.variant;
  u->placeFlags = in.flags & 0x3;
  Place(u, in);
  u->Move();
  const uint8_t every = static_cast<uint8_t>(((in.flags >> 4) & 0x7) | 1);
  Frames(player, 300, {u}, [u, every](int frame) {
    if (!UnitIsLive(u)) return;
    if (*Em3fDying(u)) *Em3fDieGo(u) = 1;
    if (frame % (every * 6) != 0) return;
    HitShape* shape = &u->hitShape;
    for (int n = frame % (EM3F_SHAPES + 1); n > 0 && shape->next; --n) shape = shape->next;
    EmHitSetTimer(&u->hitRecord, 0, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, static_cast<uint8_t>(frame % 50), &kHitFrom, 0, shape);
  });
}

// ---- The table --------------------------------------------------------------------------------------------

using Seeds = void (*)(const char*);
const Seeds kSeeds[] = {Em4eSeeds, Em4xSeeds, FlyerSeeds, Em3cSeeds, Em3fSeeds};

void RunOf(Input& in) {
  if (in.id == Em4e::kType) return RunEm4e(in);
  if (in.id == 0x3A || in.id == 0x3B || in.id == 0x3D) return RunFlyer(in);
  if (in.id == Em3c::kType) return RunEm3c(in);
  if (in.id == Em3f::kType) return RunEm3f(in);
  if (Em4xModuleFile(in.id)) return RunEm4x(in);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit([](const char* folder) {
    for (Seeds s : kSeeds) s(folder);
  });
  worldfuzz::HeapOnce();
  EmVariantLateSetupSet(Em4xSetup);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6 || size > (1u << 20)) return 0;
  const size_t emiLength = data[4] | size_t{data[5]} << 8;
  if (6 + emiLength > size) return 0;
  Input in;
  in.id = data[0];
  in.variant = data[1];
  in.parameter = data[2];
  in.flags = data[3];
  in.emi.assign(data + 6, data + 6 + emiLength);
  in.pack.assign(data + 6 + emiLength, data + size);
  RunOf(in);
  g_PlayerUnit = nullptr;
  return 0;
}
