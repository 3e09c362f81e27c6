// The weapon modules: one code module per weapon ("rel\wep00.rel" to "rel\wep54.rel"). Loading a
// weapon's module runs its prolog, which switches the weapon on: the weapon-create hook and the
// weapon-ready hook of the player, and the run-time constructors of the room-object factory under the
// kinds of its classes. Its epilog takes back both hooks and the constructors of the kinds it lists.
// Every module registers with the module registry through WeaponModulesRegister, which the weapon load
// calls before it asks for a module.
//
// The create hooks share one form: the object from the end of ObjPool, its Load, and only once that
// succeeded the holder's main slot, SetupOwner and the effect data (what they registered is kept, so
// the weapon unload gives back only that).
#pragma once

#include <cstdint>
#include <new>

#include "prog/object/pool/obj_factory.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/runtime/reader/dvdreq.h"

class WeaponBase;

// A constructor entry a prolog stores.
struct WepModuleKind {
  uint8_t kind = 0;
  ObjKindCreator create = nullptr;
};
enum : uint32_t { WEP_MODULE_KINDS = 2 };
enum : uint8_t { WEP_MODULE_NO_KIND = 0xFF };

struct WepModule {
  const char* name;
  PlWeaponCreateFn create;  // null: the module builds nothing
  PlWeaponFamilyFn ready;   // null: the ready state stands down
  WepModuleKind kinds[WEP_MODULE_KINDS];
  uint8_t clears[WEP_MODULE_KINDS];  // the kinds its epilog clears (WEP_MODULE_NO_KIND none)
  const char* epilogLine;            // printed by the epilog through the silent log, or null
  void (*epilogExtra)();             // what else the epilog does, or null
  ModuleEntries entries;             // WepModuleEntries<kWepNN>()
};

// Every weapon module under its file name (again after a registry reset).
void WeaponModulesRegister();
// The modules (44), for tests and tools.
const WepModule* const* WeaponModules(uint32_t* count);
const WepModule* WeaponModuleNamed(const char* name);

// The entries of a module.
int WepModuleProlog(const WepModule& module);
int WepModuleEpilog(const WepModule& module);
template <const WepModule& M>
int WepPrologOf(int, ModuleRecord*) {
  return WepModuleProlog(M);
}
template <const WepModule& M>
int WepEpilogOf(int, ModuleRecord*) {
  return WepModuleEpilog(M);
}
int WepModuleUnresolved(int, ModuleRecord*);
template <const WepModule& M>
constexpr ModuleEntries WepModuleEntries() {
  return ModuleEntries{WepPrologOf<M>, WepEpilogOf<M>, WepModuleUnresolved};
}

// The room-object constructor of a class.
template <class T>
int WepConstruct(void* slot) {
  static_assert(sizeof(T) <= OBJ_UNIT_SIZE);
  new (slot) T();
  return 1;
}

// ---- The create hooks' pieces -------------------------------------------------------------------

// An object of the kind from the end of ObjPool, as a weapon (null when none is free, or when the kind
// built something that is no weapon, which is released again).
WeaponBase* WepCreateFromEnd(uint8_t kind);
// A weapon that could not be loaded given back to the pool (when it is still there).
void WepDiscard(WeaponBase* weapon);
// The common form: the object of the kind loaded for the player (and what the module does between its
// Load and its storing), then the main slot, SetupOwner and the effect data of the weapon slot under
// the bank (bank 0: none); the weapon, or null (the main slot then stays empty).
using WepBeforeStore = void (*)(PlayerBase* player, WeaponBase* weapon);
WeaponBase* WepCreateMain(PlayerBase* player, uint8_t kind, uint16_t effectSlot, int bank,
                          WepBeforeStore beforeStore = nullptr);
// The effect data of a weapon slot registered under the bank, and kept as the one to give back.
void WepEffectDataRegister(uint16_t slot, int bank);
