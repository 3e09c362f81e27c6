/*
 * Holds the weapons' port in one PortSlot; until an owner installs a form, registering modules
 * through it does nothing.
 */
#include "prog/scenario/seam/sce_weapon_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<SceWeaponPort, SceWeaponLeast> g_slot;
}  // namespace

SceWeaponPort& SceWeaponPortGet() { return g_slot.Get(); }
SceWeaponPort& SceWeaponPortInstalled() { return g_slot.Installed(); }
void SceWeaponPortInstall(SceWeaponPort* owner) { g_slot.Install(owner); }
void SceWeaponPortBind(SceWeaponPort* port) { g_slot.Bind(port); }
