/*
 * Keeps the table of weapon modules and runs the steps they have in common. A module's prolog
 * stores its hooks and kind creators; the create hook then builds the weapon through
 * WepCreateMain, and the epilog clears the hooks and the listed kinds. ObjKindCreators, the hooks
 * and WepEffectBankHeld are shared state, so a module's prolog has to run before its create hook
 * can build its own kinds.
 */
#include "prog/weapon/modules/wep_modules.h"

#include <cstring>

#include "console/sys_assert.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/player/base/player_base.h"
#include "prog/weapon/base/weapon_base.h"
#include "prog/weapon/base/weapon_data.h"
#include "prog/weapon/modules/wep_module_files.h"
#include "prog/weapon/seam/wep_effect_port.h"

namespace {

enum : int { kEffRegisterCounted = 0 };

const WepModule* const kModules[] = {&kWep00, &kWep01, &kWep02, &kWep03, &kWep04, &kWep05, &kWep06, &kWep07, &kWep08,
                                     &kWep09, &kWep10, &kWep11, &kWep12, &kWep13, &kWep14, &kWep15, &kWep16, &kWep17,
                                     &kWep19, &kWep26, &kWep27, &kWep28, &kWep29, &kWep30, &kWep33, &kWep34, &kWep35,
                                     &kWep36, &kWep37, &kWep38, &kWep39, &kWep40, &kWep41, &kWep42, &kWep43, &kWep44,
                                     &kWep45, &kWep46, &kWep47, &kWep48, &kWep49, &kWep50, &kWep51, &kWep54};

}  // namespace

void WeaponModulesRegister() {
  for (const WepModule* m : kModules) ModuleRegister(m->name, m->entries);
}

const WepModule* const* WeaponModules(uint32_t* count) {
  if (count) *count = static_cast<uint32_t>(std::size(kModules));
  return kModules;
}

// The whole name is compared, folder and case included: "rel\wep14.rel" is found, "wep14" is not.
// A null name gives null.
const WepModule* WeaponModuleNamed(const char* name) {
  for (const WepModule* m : kModules)
    if (name && std::strcmp(m->name, name) == 0) return m;
  return nullptr;
}

int WepModuleProlog(const WepModule& m) {
  WepCreateHook = m.create;
  PlWeaponReadyHook = m.ready;
  // Entries without a creator are passed over, so a module with an empty list, such as kWep46,
  // leaves the creators as they were.
  for (const WepModuleKind& k : m.kinds)
    if (k.create) ObjKindCreators[k.kind] = k.create;
  WepSlotReportReset();
  return 1;
}

int WepModuleEpilog(const WepModule& m) {
  for (uint8_t kind : m.clears)
    if (kind < OBJ_KINDS) ObjKindCreators[kind] = nullptr;
  WepModuleHooksClear();
  if (m.epilogExtra) m.epilogExtra();
  if (m.epilogLine) SysLogPrint("%s", m.epilogLine);
  return 1;
}

int WepModuleUnresolved(int, ModuleRecord*) { return 1; }

WeaponBase* WepCreateFromEnd(uint8_t kind) {
  auto* object = static_cast<RoomObject*>(g_ObjPool.CreateFromEnd(kind));
  if (!object) return nullptr;
  // An object of another class is released here, or its unit would stay taken with nobody holding
  // it.
  if (auto* weapon = dynamic_cast<WeaponBase*>(object)) return weapon;
  ObjRelease(&g_ObjPool, object);
  return nullptr;
}

void WepDiscard(WeaponBase* weapon) {
  if (weapon && g_ObjPool.Holds(weapon) && UnitIsLive(weapon)) ObjRelease(&g_ObjPool, weapon);
}

// The new use is added before the held one is given back. With bank 75 registered twice the uses
// go 1, 2, 1, so the data is not dropped in between. A failed registration leaves the held bank as
// it was.
void WepEffectDataRegister(uint16_t slot, int bank) {
  if (bank <= 0) return;
  const PlBlock block = WepSlotBlock(slot);
  // Registered in the counting mode: a bank already in use then adds a use and says so (the single
  // mode adds the use too, yet answers 0, and the use would never be given back).
  if (!block.block || !WepEffectPortGet().EffDataRegister(block.block, block.length, bank, kEffRegisterCounted)) return;
  // One registration is held at a time: a hook run again before the unload gives its first use back.
  if (WepEffectBankHeld) WepEffectPortGet().EffDataRelease(WepEffectBankHeld, 1);
  WepEffectBankHeld = bank;
}

WeaponBase* WepCreateMain(PlayerBase* p, uint8_t kind, uint16_t effectSlot, int bank, WepBeforeStore beforeStore) {
  WeaponBase* w = WepCreateFromEnd(kind);
  if (!w) return nullptr;
  // A failed Load empties the main slot, while a failed creation above returns without touching
  // it.
  if (!w->Load(p)) {
    WepDiscard(w);
    p->weaponHolder.mainWeapon = nullptr;
    return nullptr;
  }
  if (beforeStore) beforeStore(p, w);
  p->weaponHolder.mainWeapon = w;
  w->SetupOwner(p);
  WepEffectDataRegister(effectSlot, bank);
  return w;
}
