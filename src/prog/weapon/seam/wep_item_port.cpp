/*
 * Holds the slot through which the weapon objects reach the inventory; each of the four functions
 * only hands its call to g_slot.
 */
#include "prog/weapon/seam/wep_item_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<WepItemPort, WepItemLeast> g_slot;
}  // namespace

WepItemPort& WepItemPortGet() { return g_slot.Get(); }
WepItemPort& WepItemPortInstalled() { return g_slot.Installed(); }
void WepItemPortInstall(WepItemPort* owner) { g_slot.Install(owner); }
void WepItemPortBind(WepItemPort* port) { g_slot.Bind(port); }
