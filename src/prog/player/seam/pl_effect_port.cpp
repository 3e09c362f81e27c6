/*
 * Routes effect requests through one slot shared by all callers.
 */
#include "prog/player/seam/pl_effect_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// constinit rules out dynamic initialisation, so start-up code can already use it.
constinit PortSlot<PlEffectPort, PlEffectLeast> g_slot;
}  // namespace

PlEffectPort& PlEffectPortGet() { return g_slot.Get(); }
PlEffectPort& PlEffectPortInstalled() { return g_slot.Installed(); }
void PlEffectPortInstall(PlEffectPort* owner) { g_slot.Install(owner); }
void PlEffectPortBind(PlEffectPort* port) { g_slot.Bind(port); }
