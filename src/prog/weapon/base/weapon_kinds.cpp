// The weapons' built-in room-object kinds: their constructor, registered with the room-object factory
// at start-up.
#include "prog/weapon/base/weapon_kinds.h"

#include "prog/object/pool/obj_factory.h"
#include "prog/weapon/base/weapon_base.h"
#include "prog/weapon/launchers/launcher13.h"
#include "prog/weapon/launchers/launcher_shot.h"
#include "prog/weapon/modules/wep_modules.h"
#include "prog/weapon/throwables/thrown_object.h"

namespace {

// Picks the class to build in the caller's memory by kind number; a kind without a case returns 0.
int ObjWeaponConstruct(void* slot, uint32_t kind) {
  switch (kind) {
    case WEP_KIND_HELD_PROP:
      return WepConstruct<WeaponBase>(slot);
    case 26:
      return WepConstruct<ThrownGrenade19>(slot);
    case 34:
      return WepConstruct<ObjLauncherShot>(slot);
    case 35:
      return WepConstruct<WepLauncher13>(slot);
    case 41:
      return WepConstruct<ThrownGrenade22>(slot);
    case 42:
      return WepConstruct<ThrownGrenade23>(slot);
    case 58:
      return WepConstruct<ThrownImpact25>(slot);
    default:
      return 0;
  }
}

// Initialising this constant performs the registration; its value is not read afterwards, hence
// the attribute.
[[maybe_unused]] const bool g_weaponConstructorRegistered = ObjWeaponConstructorRegister(ObjWeaponConstruct);

}  // namespace

// The empty body is enough: a reference to this symbol makes the linker keep the object file, and
// the initializer above with it.
void WeaponKindsAnchor() {}
