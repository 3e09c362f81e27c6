// Fuzz target for the room objects' creators: [u16 model length][model bytes][texture bytes]. The pair,
// each copied exactly onto the heap, is handed to every creator of the room-object kinds (static,
// flying and event models, casings, projectiles, bars, bolts, enemy props, pickup models); those made
// are thrown, scattered and fired and run 30 frames of the object pass over a floor and a wall in both
// collision systems. A refused pair makes nothing.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/world_fuzz.h"
#include "object/room_mesh.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/debris/obj_bolt.h"
#include "prog/object/debris/obj_casing.h"
#include "prog/object/debris/obj_debris.h"
#include "prog/object/debris/obj_door_bar.h"
#include "prog/object/model/obj_event_model.h"
#include "prog/object/model/obj_flying_model.h"
#include "prog/object/model/obj_pickup_model.h"
#include "prog/object/model/obj_static_model.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/props/obj_enemy_prop.h"
#include "prog/world/collision/hit_mesh.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"
#include "world/world_fixtures.h"

namespace {

// Well-formed fixtures built once in LLVMFuzzerInitialize and shared by each input. They feed the
// collision systems and the carrier; the creators' own model and texture bytes come from the
// input.
std::vector<uint8_t> g_mesh, g_carrierModel, g_carrierPack;

// Each joint hangs from the one before it: Chain(3) gives parents 255, 0, 1, with a step of 40 on
// every joint but the first. The parent is one byte, so past 256 joints a real parent index would
// equal the first joint's 255.
std::vector<uint8_t> Chain(uint32_t joints) {
  std::vector<worldtest::Joint> j;
  for (uint32_t i = 0; i < joints; ++i) j.push_back({static_cast<uint8_t>(i ? i - 1 : 255), 0, i ? 40.0f : 0.0f, 0});
  return worldtest::ModelBin(j);
}

// Lays a seed out as LLVMFuzzerTestOneInput splits it: the model's length leads, low byte first,
// so a model of 0x0123 bytes starts the seed with 0x23, 0x01. The prefix holds no length above
// 65535.
std::vector<uint8_t> Input(const std::vector<uint8_t>& model, const std::vector<uint8_t>& pack) {
  std::vector<uint8_t> in = {static_cast<uint8_t>(model.size()), static_cast<uint8_t>(model.size() >> 8)};
  in.insert(in.end(), model.begin(), model.end());
  in.insert(in.end(), pack.begin(), pack.end());
  return in;
}

void WriteSeeds(const char* folder) {
  const std::vector<uint8_t> pack = worldtest::TexturePack();
  worldfuzz::WriteSeed(folder, "one_joint", Input(Chain(1), pack));
  worldfuzz::WriteSeed(folder, "props", Input(Chain(24), pack));
  worldtest::ModelOptions o;
  o.newer = true;
  // One entry for each of the three joints below: joints 1 and 2 name each other, joint 0 has -1.
  o.mirror = {-1, 2, 1};
  worldfuzz::WriteSeed(folder, "newer", Input(worldtest::ModelBin({{255, 0, 10, 0}, {0, 0, 20, 0}, {1, 5, 0, 0}}, o), pack));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  worldfuzz::HeapOnce();
  g_mesh = objtest::RoomMesh(HIT_ATTR_ROW_2);
  g_carrierModel = Chain(40);
  g_carrierPack = worldtest::TexturePack();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The length prefix takes two bytes, and size - 2 below would wrap round on anything shorter.
  if (size < 2 || size > (1u << 20)) return 0;
  // The stated length is cut to what is there: 500 stated in a 102-byte input gives a 100-byte
  // model and an empty pack.
  const size_t split = std::min<size_t>(size - 2, data[0] | (data[1] << 8));
  std::vector<uint8_t> model(data + 2, data + 2 + split), pack(data + 2 + split, data + size);
  // An empty half is passed as null with length 0, whatever data() would return for it.
  uint8_t* m = model.empty() ? nullptr : model.data();
  uint8_t* t = pack.empty() ? nullptr : pack.data();
  const auto ml = static_cast<uint32_t>(model.size()), tl = static_cast<uint32_t>(pack.size());

  // The pools come before anything is created: the carrier is taken from the enemy pool, and 24
  // object places exceed the twelve creator calls below.
  ModelPoolsSelect(0);
  g_PartPools[0].Init(2000);
  g_DataPools[0].Init(64);
  g_EnemyPool.InitRoom(8);
  ObjPoolInit(24);
  for (int system = 0; system < 2; ++system) HitSystemInit(system, 4, g_mesh.data(), uint32_t(g_mesh.size()));
  auto* carrier = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  if (carrier) {
    ModelSetData(carrier, g_carrierModel.data(), uint32_t(g_carrierModel.size()), g_carrierPack.data(),
                 uint32_t(g_carrierPack.size()));
    carrier->hp = 100;
  }

  const Vec4 at{0, 800, 0, 1}, zero{0, 0, 0, 0}, down{30, -40, 10, 0}, ahead{200, 20, 0, 0};
  ObjCreateModel(m, ml, t, tl, &at, &zero);
  if (ObjFlyingModel* f = ObjCreateFlyingModel(m, ml, t, tl, &at, &zero, &down, 10, 50, 60, 0x3, OBJ_FLYING_PROP))
    ObjFlyingModelSetParams(f, 1, 1, OBJ_FLYING_BURST, 1, 2, 0, 1, 0, 0);
  if (ObjCasing* c = ObjCreateCasing(m, ml, t, tl, &at, &zero, &down, 10, 50, 30, 0x3, 2)) c->variant = OBJ_CASING_PLAYER;
  // The carrier is null here if the enemy pool gave none; only the enemy prop is skipped in that
  // case.
  if (ObjDebris* d = ObjCreateDebris(carrier, m, ml, t, tl, &at, &zero, OBJ_DEBRIS_FLAG_SWEEP | 5, nullptr))
    ObjDebrisSetMotion(d, &ahead, 10.0f, 100.0f, 30);
  if (ObjDoorBar* b = ObjCreateDoorBar(m, ml, t, tl, &at, &zero)) ObjScatter(b, nullptr, size % 5);
  if (ObjBolt* b = ObjCreateBolt(m, ml, t, tl, &at, &zero)) ObjBoltFire(b, &ahead);
  if (carrier) {
    // Both 36 and 2 + size % 12 (2 to 13) lie below the carrier's 40 joints. The routine is set by
    // hand so that the prop enters the first frame already in OBJ_PROP_ACTIVE.
    if (ObjEnemyProp* p = ObjCreateEnemyProp(m, ml, t, tl, carrier, carrier, 36, 2 + int(size % 12), 1, nullptr, nullptr))
      p->ready = 1, p->routine[0] = 1, p->routine[1] = OBJ_PROP_ACTIVE, p->routine[2] = 1;
  }
  for (int variant : {0, 8, 19}) ObjCreateEventModel(m, ml, t, tl, &at, nullptr, variant);
  ObjCreatePickupModel(static_cast<uint16_t>(size % 300), m, ml, t, tl, &at, nullptr);
  ObjCreateItemProp(static_cast<uint16_t>(size % 300), m, ml, t, tl, &at, nullptr);
  // Enemies go first, so the carrier has had its turn when the objects made with it are updated.
  for (int frame = 0; frame < 30; ++frame) {
    g_EnemyPool.MoveAll();
    ObjUpdateAll(&g_ObjPool);
  }
  return 0;  // the next input sizes every pool afresh, as a room load does
}
