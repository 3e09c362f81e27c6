#include "prog/object/pool/obj_factory.h"

#include <new>

#include "prog/object/device/obj_device.h"
#include "prog/object/effect/obj_effect.h"
#include "prog/object/pool/room_object.h"

ObjKindCreator ObjKindCreators[OBJ_KINDS] = {};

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
  return ObjWeaponConstruct(slot, Kind);
}

// The built-in classes by kind; null for the kinds that code modules fill at run time.
constexpr ObjKindCreator kBuiltIn[OBJ_KINDS] = {
    ConstructBase,  // 0 static model
    ConstructBase,  // 1 flying model
    ConstructBase,  // 2 set object
    ConstructBase,  // 3 model on a curve path
    Construct<ObjEffectDebris>,  // 4 effect debris
    Construct<ObjShatter>,  // 5 shattering effect model
    ConstructBase,  // 6 plain effect model
    nullptr,        // 7
    ConstructBase,  // 8 thrown projectile
    Construct<ObjRigidBox>,  // 9 rigid-body box of an effect
    ConstructBase,  // 10 cartridge casing
    ConstructWeapon<11>,  // 11 held weapon
    nullptr,        // 12
    nullptr,        // 13
    nullptr,        // 14
    nullptr,        // 15
    nullptr,        // 16 weapon module
    nullptr,        // 17 weapon module
    ConstructBase,  // 18 barricade bar
    Construct<ObjDevice>,  // 19 climbable device
    ConstructBase,  // 20 hanging noise-maker
    ConstructBase,  // 21 mounted gun
    ConstructBase,  // 22 enemy prop
    nullptr,        // 23
    ConstructBase,  // 24 event model
    ConstructBase,  // 25 pickup model
    ConstructWeapon<26>,  // 26 player weapon projectile
    ConstructBase,  // 27 bolt
    ConstructBase,  // 28 roaming prop
    ConstructBase,  // 29 swinging object
    nullptr,        // 30 character module
    ConstructBase,  // 31 simple model object
    ConstructBase,  // 32 invisible collision body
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
    ConstructBase,  // 53 weapons-stretch object
    nullptr,        // 54 weapon module
    ConstructBase,  // 55 to 57 weapons-stretch objects
    ConstructBase,
    ConstructBase,
    ConstructWeapon<58>,  // 58 player weapon projectile
    ConstructBase,  // 59 weapons-stretch object
    nullptr,        // 60 weapon module
    nullptr,        // 61 weapon module
    ConstructBase,  // 62 vehicle
    nullptr,        // 63
    ConstructBase,  // 64 prop
    ConstructBase,  // 65 enemy limb
    nullptr,        // 66 weapon module
    ConstructBase,  // 67 player-operated turret
};

}  // namespace

int ObjFactory(void* slot, uint32_t kind) {
  if (kind >= OBJ_KINDS) return 0;
  const ObjKindCreator create = kBuiltIn[kind] ? kBuiltIn[kind] : ObjKindCreators[kind];
  if (!create || !create(slot)) return 0;
  static_cast<RoomObject*>(slot)->id = static_cast<uint8_t>(kind);
  return 1;
}
