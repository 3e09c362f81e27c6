/*
 * Hands throw launches to whichever weapon form the shared slot currently selects.
 */
#include "prog/player/seam/pl_weapon_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// Ready before dynamic initialisation, so an early install is not overwritten.
constinit PortSlot<PlWeaponPort, PlWeaponLeast> g_slot;
}  // namespace

PlWeaponPort& PlWeaponPortGet() { return g_slot.Get(); }
PlWeaponPort& PlWeaponPortInstalled() { return g_slot.Installed(); }
void PlWeaponPortInstall(PlWeaponPort* owner) { g_slot.Install(owner); }
void PlWeaponPortBind(PlWeaponPort* port) { g_slot.Bind(port); }
