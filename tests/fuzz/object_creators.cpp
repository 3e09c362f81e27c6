// Fuzz target for the room-object kinds' creators: the input's first two bytes split it into model data
// and a texture pack, handed to every creator of the props, rides and enemy objects (and as the
// companions' model); whatever is made runs a few frames.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "prog/enemy/seam/em_blocks.h"
#include "console/sys_assert.h"
#include "fuzz/object_fuzz.h"
#include "object/kinds/kind_blocks.h"
#include "prog/effect/data/eff_system.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/enemy/obj_enemy_hazard.h"
#include "prog/object/enemy/obj_enemy_missile.h"
#include "prog/object/kit/obj_kit.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/props/obj_attached_body.h"
#include "prog/object/props/obj_limb.h"
#include "prog/object/props/obj_mounted_gun.h"
#include "prog/object/props/obj_noise_maker.h"
#include "prog/object/props/obj_roamer.h"
#include "prog/object/props/obj_swing.h"
#include "prog/object/rides/obj_carrier_platform.h"
#include "prog/object/rides/obj_hanging_cabin.h"
#include "prog/object/rides/obj_motion_prop.h"
#include "prog/object/rides/obj_ride_cars.h"
#include "prog/object/rides/obj_room_vehicle.h"
#include "prog/object/rides/obj_turret.h"
#include "prog/object/rides/obj_vehicle.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/model/model_data.h"

namespace {

// Stores the model length in two bytes, low byte first: 300 bytes give 0x2C, 0x01. The model must
// stay below 65536 bytes for the split to come back right.
std::vector<uint8_t> Input(const std::vector<uint8_t>& model, const std::vector<uint8_t>& texture) {
  std::vector<uint8_t> in = {static_cast<uint8_t>(model.size()), static_cast<uint8_t>(model.size() >> 8)};
  in.insert(in.end(), model.begin(), model.end());
  in.insert(in.end(), texture.begin(), texture.end());
  return in;
}

void WriteSeeds(const char* folder) {
  worldfuzz::WriteSeed(folder, "chain", Input(kindblocks::ChainModel(23), kindblocks::NoTextures()));
  worldfuzz::WriteSeed(folder, "short", Input(kindblocks::ChainModel(2), kindblocks::NoTextures()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes are the least that holds the split, and the subtraction below relies on it.
  if (size < 2 || size > (1u << 16)) return 0;
  // The shift binds before the or, so bytes 0x10, 0x01 ask for 272 model bytes. The result is
  // capped at what follows the header: with an input of 100 bytes the model gets 98 and the
  // texture none.
  const size_t split = std::min<size_t>(size - 2, data[0] | data[1] << 8);
  // Separate buffers keep a read past the model's end from landing unnoticed in the texture bytes.
  std::vector<uint8_t> model(data + 2, data + 2 + split), texture(data + 2 + split, data + size);
  // An empty half is passed as null with length 0, so the creators also meet absent data.
  const PlacementData d{model.empty() ? nullptr : model.data(), static_cast<uint32_t>(model.size()),
                        texture.empty() ? nullptr : texture.data(), static_cast<uint32_t>(texture.size())};
  objectfuzz::Room(0x103);
  ObjDummyModelReplace(&d);
  auto* owner = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  // An owner whose model is refused is treated as no owner at all, so the code below sees either
  // null or an enemy with model data.
  if (owner && !ModelSetData(owner, d.model, d.modelLength, d.texture, d.textureLength)) owner = nullptr;
  if (owner) owner->hp = 100;
  const EmBlock m{d.model, d.modelLength}, t{d.texture, d.textureLength};
  ObjCreateNoiseMaker(d, nullptr, nullptr);
  ObjMountedGun* gun = ObjCreateMountedGun(d, nullptr, nullptr);
  // The owner can be null here and in the swing call, and is passed on unchecked; the attached
  // body and the limb are made only when there is one.
  ObjGunSetGunner(gun, owner);
  ObjGunRequestFire(gun);
  ObjRoamerShove(ObjCreateRoamer(d, nullptr, nullptr), &kindblocks::kOrigin);
  ObjSwingAttachPair(ObjCreateSwing(m, t, nullptr, nullptr), owner, 1, nullptr, 7, nullptr, 0);
  if (owner) ObjCreateAttached(owner, 3, nullptr, 300.0f, 600.0f, ATTACHED_FOLLOW_JOINT);
  if (owner) ObjLimbStartAttack(ObjCreateLimb(owner, 0), 11, nullptr, 1);
  ObjVehicleBoard(ObjCreateVehicle(d, nullptr, nullptr, 1), 1);
  ObjCreateTurret(d, nullptr, nullptr, 0);
  ObjRideCarsStart(ObjRideCarsCreate(d, nullptr, nullptr));
  ObjMotionPropCreate(d, nullptr, nullptr);
  ObjCabinBoard(ObjCreateHangingCabin(d, nullptr, nullptr));
  ObjPlatformSetRun(ObjCreateCarrierPlatform(d, nullptr, nullptr, 3), 1);
  ObjCreateRoomVehicle(d, nullptr, nullptr);
  ObjEnemyMissileThrow(ObjCreateEnemyMissile(d, nullptr, nullptr, 1), nullptr);
  ObjHazardDrop(ObjCreateSimpleModel(d, nullptr, nullptr), ObjBlock{}, ObjBlock{});
  // The model and texture buffers live until the function returns, so objects that still point
  // into them can be updated here.
  for (int frame = 0; frame < 8; ++frame) ObjUpdateAll(&g_ObjPool);
  // The replacement was given the address of a local whose buffers end with this call, so it is
  // withdrawn before returning. An early return added above would have to do the same.
  ObjDummyModelReplace(nullptr);
  return 0;
}
