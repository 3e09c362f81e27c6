/*
 * Keeps the single effect slot; it stores bare pointers and deletes nothing, so an installed or
 * bound form must outlive its use.
 */
#include "prog/runtime/seam/rt_effect_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<RtEffectPort, RtEffectLeast> g_slot;
}  // namespace

RtEffectPort& RtEffectPortGet() { return g_slot.Get(); }
RtEffectPort& RtEffectPortInstalled() { return g_slot.Installed(); }
void RtEffectPortInstall(RtEffectPort* owner) { g_slot.Install(owner); }
void RtEffectPortBind(RtEffectPort* port) { g_slot.Bind(port); }
