/*
 * Ties the menu port's access functions to one shared slot.
 */
#include "prog/world/seam/world_menu_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// Constant-initialised, so start-up order between source files cannot matter to it.
constinit PortSlot<WorldMenuPort, WorldMenuLeast> g_slot;
}  // namespace

WorldMenuPort& WorldMenuPortGet() { return g_slot.Get(); }
WorldMenuPort& WorldMenuPortInstalled() { return g_slot.Installed(); }
void WorldMenuPortInstall(WorldMenuPort* owner) { g_slot.Install(owner); }
void WorldMenuPortBind(WorldMenuPort* port) { g_slot.Bind(port); }
