/*
 * Holds the game port in a single slot; callers fetch it through ObjGamePortGet, so a rebinding
 * reaches their next call.
 */
#include "prog/object/seam/obj_game_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<ObjGamePort, ObjGameLeast> g_slot;
}  // namespace

ObjGamePort& ObjGamePortGet() { return g_slot.Get(); }
ObjGamePort& ObjGamePortInstalled() { return g_slot.Installed(); }
void ObjGamePortInstall(ObjGamePort* owner) { g_slot.Install(owner); }
void ObjGamePortBind(ObjGamePort* port) { g_slot.Bind(port); }
