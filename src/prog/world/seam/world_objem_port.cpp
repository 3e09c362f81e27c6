/*
 * Gives the object-enemy port its one slot and forwards its access functions there.
 */
#include "prog/world/seam/world_objem_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// Ready before any dynamic initialiser runs, whichever source file installs first.
constinit PortSlot<WorldObjemPort, WorldObjemLeast> g_slot;
}  // namespace

WorldObjemPort& WorldObjemPortGet() { return g_slot.Get(); }
WorldObjemPort& WorldObjemPortInstalled() { return g_slot.Installed(); }
void WorldObjemPortInstall(WorldObjemPort* owner) { g_slot.Install(owner); }
void WorldObjemPortBind(WorldObjemPort* port) { g_slot.Bind(port); }
