/*
 * Passes the game-state port's accessors on to one slot private to this file.
 */
#include "prog/scenario/seam/sce_game_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// constinit makes the build fail if the slot ever needs run-time construction.
constinit PortSlot<SceGamePort, SceGameLeast> g_slot;
}  // namespace

SceGamePort& SceGamePortGet() { return g_slot.Get(); }
SceGamePort& SceGamePortInstalled() { return g_slot.Installed(); }
void SceGamePortInstall(SceGamePort* owner) { g_slot.Install(owner); }
void SceGamePortBind(SceGamePort* port) { g_slot.Bind(port); }
