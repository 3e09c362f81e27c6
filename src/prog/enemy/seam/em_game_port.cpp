/*
 * Keeps the one slot that holds the game port; the free functions install, bind and fetch through
 * it.
 */
#include "prog/enemy/seam/em_game_port.h"

#include "prog/enemy/seam/em_port_slot.h"

namespace {
constinit EmPortSlot<EmGamePort, EmGameLeast> g_slot;
}  // namespace

EmGamePort& EmGamePortGet() { return g_slot.Get(); }
EmGamePort& EmGamePortInstalled() { return g_slot.Installed(); }
void EmGamePortInstall(EmGamePort* owner) { g_slot.Install(owner); }
void EmGamePortBind(EmGamePort* port) { g_slot.Bind(port); }
