/*
 * Holds the menu port in a single slot, where binding and installing are separate steps that leave
 * the callers' code unchanged.
 */
#include "prog/object/seam/obj_menu_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<ObjMenuPort, ObjMenuLeast> g_slot;
}  // namespace

ObjMenuPort& ObjMenuPortGet() { return g_slot.Get(); }
ObjMenuPort& ObjMenuPortInstalled() { return g_slot.Installed(); }
void ObjMenuPortInstall(ObjMenuPort* owner) { g_slot.Install(owner); }
void ObjMenuPortBind(ObjMenuPort* port) { g_slot.Bind(port); }
