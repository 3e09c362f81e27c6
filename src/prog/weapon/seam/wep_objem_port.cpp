/*
 * Keeps the slot through which the weapons launch the flying shot unit; the four functions pass
 * straight to g_slot.
 */
#include "prog/weapon/seam/wep_objem_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<WepObjemPort, WepObjemLeast> g_slot;
}  // namespace

WepObjemPort& WepObjemPortGet() { return g_slot.Get(); }
WepObjemPort& WepObjemPortInstalled() { return g_slot.Installed(); }
void WepObjemPortInstall(WepObjemPort* owner) { g_slot.Install(owner); }
void WepObjemPortBind(WepObjemPort* port) { g_slot.Bind(port); }
