/*
 * Keeps the single slot through which game-over requests reach the installed, bound or least form.
 */
#include "prog/player/seam/pl_game_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// Constant-initialised, hence usable from other files' static initialisers.
constinit PortSlot<PlGamePort, PlGameLeast> g_slot;
}  // namespace

PlGamePort& PlGamePortGet() { return g_slot.Get(); }
PlGamePort& PlGamePortInstalled() { return g_slot.Installed(); }
void PlGamePortInstall(PlGamePort* owner) { g_slot.Install(owner); }
void PlGamePortBind(PlGamePort* port) { g_slot.Bind(port); }
