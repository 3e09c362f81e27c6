/*
 * Routes the scenario engine's player and partner calls through one PortSlot, which falls back to
 * ScePlayerLeast when nothing is installed.
 */
#include "prog/scenario/seam/sce_player_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<ScePlayerPort, ScePlayerLeast> g_slot;
}  // namespace

ScePlayerPort& ScePlayerPortGet() { return g_slot.Get(); }
ScePlayerPort& ScePlayerPortInstalled() { return g_slot.Installed(); }
void ScePlayerPortInstall(ScePlayerPort* owner) { g_slot.Install(owner); }
void ScePlayerPortBind(ScePlayerPort* port) { g_slot.Bind(port); }
