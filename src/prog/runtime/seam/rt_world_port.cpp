/*
 * Keeps the world port in one shared slot, to which the free functions forward.
 */
#include "prog/runtime/seam/rt_world_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// Constant-initialised, so it is ready before any dynamic initialiser runs.
constinit PortSlot<RtWorldPort, RtWorldLeast> g_slot;
}  // namespace

RtWorldPort& RtWorldPortGet() { return g_slot.Get(); }
RtWorldPort& RtWorldPortInstalled() { return g_slot.Installed(); }
void RtWorldPortInstall(RtWorldPort* owner) { g_slot.Install(owner); }
void RtWorldPortBind(RtWorldPort* port) { g_slot.Bind(port); }
