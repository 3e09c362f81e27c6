/*
 * Backs the player port's access functions with one slot that they all share.
 */
#include "prog/world/seam/world_player_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// The build fails if this ever needs run-time initialisation, which keeps early installs valid.
constinit PortSlot<WorldPlayerPort, WorldPlayerLeast> g_slot;
}  // namespace

WorldPlayerPort& WorldPlayerPortGet() { return g_slot.Get(); }
WorldPlayerPort& WorldPlayerPortInstalled() { return g_slot.Installed(); }
void WorldPlayerPortInstall(WorldPlayerPort* owner) { g_slot.Install(owner); }
void WorldPlayerPortBind(WorldPlayerPort* port) { g_slot.Bind(port); }
