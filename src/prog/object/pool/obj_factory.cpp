#include "prog/object/pool/obj_factory.h"

#include <new>

#include "prog/object/device/obj_device.h"
#include "prog/object/debris/obj_bolt.h"
#include "prog/object/debris/obj_casing.h"
#include "prog/object/debris/obj_debris.h"
#include "prog/object/debris/obj_door_bar.h"
#include "prog/object/effect/obj_effect.h"
#include "prog/object/enemy/obj_enemy_hazard.h"
#include "prog/object/enemy/obj_enemy_missile.h"
#include "prog/object/model/obj_effect_model.h"
#include "prog/object/model/obj_event_model.h"
#include "prog/object/model/obj_flying_model.h"
#include "prog/object/model/obj_pickup_model.h"
#include "prog/object/model/obj_static_model.h"
#include "prog/object/props/obj_enemy_prop.h"
#include "prog/object/set/set_obj_unit.h"
#include "prog/object/pool/room_object.h"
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

ObjKindCreator ObjKindCreators[OBJ_KINDS] = {};

namespace {

constinit ObjWeaponConstructor g_weaponConstructor = nullptr;

}  // namespace

bool ObjWeaponConstructorRegister(ObjWeaponConstructor construct) {
  g_weaponConstructor = construct;
  return true;
}

static_assert(sizeof(RoomObject) <= OBJ_UNIT_SIZE);

namespace {

// A kind whose class is not built yet is built as the base class: it moves nothing and draws what
// its creation function binds.
int ConstructBase(void* slot) {
  new (slot) RoomObject();
  return 1;
}

// A built-in kind's own class.
template <class Kind>
int Construct(void* slot) {
  static_assert(sizeof(Kind) <= OBJ_UNIT_SIZE);
  new (slot) Kind();
  return 1;
}

// A built-in kind whose class the weapons define.
template <uint32_t Kind>
int ConstructWeapon(void* slot) {
  return g_weaponConstructor ? g_weaponConstructor(slot, Kind) : 0;
}

// The built-in classes by kind; null for the kinds that code modules fill at run time.
constexpr ObjKindCreator kBuiltIn[OBJ_KINDS] = {
    Construct<ObjStaticModel>,  // 0 static model
    Construct<ObjFlyingModel>,  // 1 flying model
    Construct<SetObjUnit>,  // 2 set object
    ConstructBase,  // 3 model on a curve path
    Construct<ObjEffectDebris>,  // 4 effect debris
    Construct<ObjShatter>,  // 5 shattering effect model
    Construct<ObjEffectModel>,  // 6 plain effect model
    nullptr,        // 7
    Construct<ObjDebris>,  // 8 thrown projectile
    Construct<ObjRigidBox>,  // 9 rigid-body box of an effect
    Construct<ObjCasing>,  // 10 cartridge casing
    ConstructWeapon<11>,  // 11 held weapon
    nullptr,        // 12
    nullptr,        // 13
    nullptr,        // 14
    nullptr,        // 15
    nullptr,        // 16 weapon module
    nullptr,        // 17 weapon module
    Construct<ObjDoorBar>,  // 18 barricade bar
    Construct<ObjDevice>,  // 19 climbable device
    Construct<ObjNoiseMaker>,  // 20 hanging noise-maker
    Construct<ObjMountedGun>,  // 21 mounted gun
    Construct<ObjEnemyProp>,  // 22 enemy prop
    nullptr,        // 23
    Construct<ObjEventModel>,  // 24 event model
    Construct<ObjPickupModel>,  // 25 pickup model
    ConstructWeapon<26>,  // 26 player weapon projectile
    Construct<ObjBolt>,  // 27 bolt
    Construct<ObjRoamer>,  // 28 roaming prop
    Construct<ObjSwing>,  // 29 swinging object
    nullptr,        // 30 character module
    Construct<ObjEnemyHazard>,  // 31 simple model object (the enemy hazard)
    Construct<ObjAttachedBody>,  // 32 invisible collision body
    nullptr,        // 33 weapon module
    ConstructWeapon<34>,  // 34 weapons-stretch object
    ConstructWeapon<35>,  // 35 weapon subclass
    nullptr,        // 36 weapon module
    nullptr,        // 37 weapon module
    ConstructBase,  // 38 prop
    nullptr,        // 39 weapon module
    nullptr,        // 40 weapon module
    ConstructWeapon<41>,  // 41 player weapon projectile
    ConstructWeapon<42>,  // 42 player weapon projectile
    nullptr,        // 43 to 52 weapon modules
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    Construct<ObjHangingCabin>,  // 53 hanging cabin
    nullptr,        // 54 weapon module
    Construct<ObjRoomVehicle>,  // 55 room vehicle
    Construct<ObjEnemyMissile>,  // 56 enemy missile
    Construct<ObjMotionProp>,  // 57 motion prop
    ConstructWeapon<58>,  // 58 player weapon projectile
    Construct<ObjRideCars>,  // 59 ride cars
    nullptr,        // 60 weapon module
    nullptr,        // 61 weapon module
    Construct<ObjVehicle>,  // 62 vehicle
    nullptr,        // 63
    Construct<ObjCarrierPlatform>,  // 64 carrier platform
    Construct<ObjLimb>,  // 65 enemy limb
    nullptr,        // 66 weapon module
    Construct<ObjPlayerTurret>,  // 67 player-operated turret
};

}  // namespace

int ObjFactory(void* slot, uint32_t kind) {
  if (kind >= OBJ_KINDS) return 0;
  const ObjKindCreator create = kBuiltIn[kind] ? kBuiltIn[kind] : ObjKindCreators[kind];
  if (!create || !create(slot)) return 0;
  static_cast<RoomObject*>(slot)->id = static_cast<uint8_t>(kind);
  return 1;
}
