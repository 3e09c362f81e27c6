// Fuzz target for the companions and rides: [class u8][flags u8][120 pad bytes] then a package (an exact
// copy, so that a read past it is caught). The class byte picks the partner (three variants), the armed
// ally, the companion of player kind 2, the chase vehicle or the lake boat; it is built on the package as
// its module builds it, set beside a player of kind 0, made the partner or the ride (flag bit 0 boards
// the vehicle on a straight path or starts the boat aboard), and stepped 120 frames with the player, each
// frame's pad byte held.
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "fuzz/player_fuzz.h"
#include "fuzz/world_fuzz.h"
#include "player/companion_packs.h"
#include "player/player_blocks.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/ally/ally_gunner.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_variants.h"
#include "prog/player/ally/armed_ally.h"
#include "prog/player/ride/chase_vehicle.h"
#include "prog/player/ride/lake_boat.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/world/curve/curve_path.h"

namespace {

constexpr int kFrames = 120;
constexpr size_t kHead = 2 + kFrames;
constexpr uint64_t kPadBits[8] = {PL_PAD_FORWARD, PL_PAD_BACK, PL_PAD_TURN_DOWN, PL_PAD_TURN_UP,
                                  PL_PAD_READY,   PL_PAD_FIRE, PL_PAD_ACTION,    PL_PAD_AREA_ACTION};
struct ClassOf {
  int (*create)(void*);
  uint8_t id;
};
const ClassOf kClasses[7] = {{PartnerVariantACreate, 2}, {PartnerEscortedCreate, 3}, {PartnerVariantCCreate, 12},
                             {ArmedAllyCreate, 4},       {AllyGunnerCreate, 2},       {ChaseVehicleCreate, 0x0E},
                             {LakeBoatCreate, 0x0F}};

std::vector<uint8_t> g_mesh, g_player, g_path;
CurvePath g_curve;

// What the unit took from the room's area goes back (the room would free the area whole).
void Forget(EnemyBase* u) {
  UnitPack* pack = nullptr;
  if (auto* p = PartnerOf(u)) pack = &p->pack;
  else if (auto* a = AllyOf(u)) pack = &a->pack;
  else if (auto* v = dynamic_cast<ChaseVehicle*>(u)) pack = &v->pack;
  else if (auto* b = dynamic_cast<LakeBoat*>(u)) pack = &b->pack;
  if (pack && pack->entries) MemFree(pack->entries);
  if (pack) pack->entries = nullptr;
}

std::vector<uint8_t> Input(uint8_t which, uint8_t flags, const pltest::PackDef& def) {
  std::vector<uint8_t> in{which, flags};
  for (int i = 0; i < kFrames; ++i) in.push_back(static_cast<uint8_t>(i < 40 ? 0x1 : i < 80 ? 0x8 | 0x1 : 0x10 | 0x20));
  const std::vector<uint8_t> pack = pltest::CompanionPackage(def);
  in.insert(in.end(), pack.begin(), pack.end());
  return in;
}

void WriteSeeds(const char* folder) {
  const pltest::PackDef defs[7] = {pltest::PartnerDef(),   pltest::PartnerDef(), pltest::PartnerDef(),
                                     pltest::ArmedAllyDef(), pltest::GunnerDef(),  pltest::VehicleDef(),
                                     pltest::BoatDef()};
  for (uint8_t c = 0; c < 7; ++c) {
    char name[16];
    std::snprintf(name, sizeof name, "class%u", c);
    worldfuzz::WriteSeed(folder, name, Input(c, 1, defs[c]));
  }
  pltest::PackDef few = pltest::PartnerDef();
  few.slots = 20;  // the motions past slot 19 absent
  worldfuzz::WriteSeed(folder, "short", Input(1, 0, few));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  g_mesh = pltest::RoomMesh({{-2000, 2000, 3000, 0, 500, 0x20}, {-2000, 2000, 6000, 0, 3000, 0x200000}});
  g_player = pltest::Package(pltest::PackageSlots(0));
  worldtest::Bytes b;
  b.U16(0, 2);
  for (uint32_t k = 0; k < 2; ++k) {
    const uint32_t at = CURVE_PATH_HEADER + k * CURVE_KEY_SIZE;
    b.F32(at + 8, k * 2.0e6f - 50000.0f), b.F32(at + 16, 1.0f), b.F32(at + 24, k * 2.0e6f);
    b.U8(at + 31, 1), b.U8(at + 32, 100);  // bound to the path frame's root
  }
  b.Fit(CURVE_PATH_HEADER + 2 * CURVE_KEY_SIZE);
  g_path = b.b;
  CurvePathBind(g_path.data(), static_cast<uint32_t>(g_path.size()), &g_curve);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHead || size > (4u << 20)) return 0;
  std::vector<uint8_t> pack(data + kHead, data + size);
  const ClassOf& c = kClasses[data[0] % 7];
  SystemWork& sw = *g_SystemWork;
  sw.game.playerKind = 0;
  sw.game.costume = 0;
  sw.game.costumeChoice = data[0] / 7 % 3;
  sw.game.playerHp = sw.game.playerHpMax = 1200;
  sw.game.partnerHp = sw.game.partnerHpMax = 600;
  ObjPoolInit(16);
  std::vector<uint8_t> player = g_player;
  PlayerBase* p = playerfuzz::MakePlayer(0, g_mesh, player);
  EnemyBase* u = p ? pltest::BuildOnPackage(c.create, c.id, pack) : nullptr;
  if (u) {
    const Vec4 at{0, 0, 1500, 1};
    ModelSetPosRotY(u, &at, 0.0f);
    if (c.id <= 12) {
      u->stateBits |= 1u;
      g_PartnerUnit = u;
    }
    u->Move();  // its set-up frame
    if (data[1] & 1) {
      if (auto* v = dynamic_cast<ChaseVehicle*>(u)) {
        v->SetPath(&g_curve);
        v->StartRun();
      } else if (auto* boat = dynamic_cast<LakeBoat*>(u)) {
        BoatRiderStart(boat, 0);
      }
    }
  }
  if (p) {
    for (int f = 0; f < kFrames; ++f) {
      uint64_t on = 0;
      for (int b = 0; b < 8; ++b)
        if (data[2 + f] & (1 << b)) on |= kPadBits[b];
      g_PadWork.TRG = on & ~g_PadWork.ON;
      g_PadWork.ON = on;
      g_EnemyPool.MoveAll();
      PlayerMove();
    }
  }
  PlCharacterHook = nullptr;
  if (u && UnitIsLive(u)) Forget(u);
  playerfuzz::Done(p);
  return 0;  // the next input's ObjPoolInit frees the room objects' buffer
}
