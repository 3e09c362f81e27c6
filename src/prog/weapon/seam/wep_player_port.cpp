/*
 * Sends the weapon objects' shots through the enemy code's shot port and keeps the form in use in
 * g_slot.
 */
#include "prog/weapon/seam/wep_player_port.h"

#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<WepPlayerPort, WepPlayerLeast> g_slot;
}  // namespace

int WepPlayerLeast::WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach) {
  // EmShotPortGet is called for each shot and its result is not kept here.
  return EmShotPortGet().WepShoot(shooter, from, to, kind, flags, reach);
}

WepPlayerPort& WepPlayerPortGet() { return g_slot.Get(); }
WepPlayerPort& WepPlayerPortInstalled() { return g_slot.Installed(); }
void WepPlayerPortInstall(WepPlayerPort* owner) { g_slot.Install(owner); }
void WepPlayerPortBind(WepPlayerPort* port) { g_slot.Bind(port); }
