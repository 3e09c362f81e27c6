/*
 * Keeps the one shared port slot; the getters read it, while the room's start-up and tests fill
 * separate places in it.
 */
#include "prog/objem/seam/objem_range_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<ObjemRangePort, ObjemRangeLeast> g_slot;
}  // namespace

ObjemRangePort& ObjemRangePortGet() { return g_slot.Get(); }
ObjemRangePort& ObjemRangePortInstalled() { return g_slot.Installed(); }
void ObjemRangePortInstall(ObjemRangePort* owner) { g_slot.Install(owner); }
void ObjemRangePortBind(ObjemRangePort* port) { g_slot.Bind(port); }
