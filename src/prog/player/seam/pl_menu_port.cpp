/*
 * Gives player code one shared slot for reaching the menus, whichever form is in use.
 */
#include "prog/player/seam/pl_menu_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// Must stay constant-initialised so that start-up order does not matter.
constinit PortSlot<PlMenuPort, PlMenuLeast> g_slot;
}  // namespace

PlMenuPort& PlMenuPortGet() { return g_slot.Get(); }
PlMenuPort& PlMenuPortInstalled() { return g_slot.Installed(); }
void PlMenuPortInstall(PlMenuPort* owner) { g_slot.Install(owner); }
void PlMenuPortBind(PlMenuPort* port) { g_slot.Bind(port); }
