/*
 * Routes the effect port's get, install and bind calls to one file-local slot.
 */
#include "prog/world/seam/world_effect_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// Initialised at compile time, so an install during static initialisation finds it ready.
constinit PortSlot<WorldEffectPort, WorldEffectLeast> g_slot;
}  // namespace

WorldEffectPort& WorldEffectPortGet() { return g_slot.Get(); }
WorldEffectPort& WorldEffectPortInstalled() { return g_slot.Installed(); }
void WorldEffectPortInstall(WorldEffectPort* owner) { g_slot.Install(owner); }
void WorldEffectPortBind(WorldEffectPort* port) { g_slot.Bind(port); }
