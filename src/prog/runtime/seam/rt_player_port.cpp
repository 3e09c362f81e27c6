/*
 * Holds the player port's slot; installing null returns to the least form, whose PlSelectCostume
 * answers 0, unless a form is bound.
 */
#include "prog/runtime/seam/rt_player_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<RtPlayerPort, RtPlayerLeast> g_slot;
}  // namespace

RtPlayerPort& RtPlayerPortGet() { return g_slot.Get(); }
RtPlayerPort& RtPlayerPortInstalled() { return g_slot.Installed(); }
void RtPlayerPortInstall(RtPlayerPort* owner) { g_slot.Install(owner); }
void RtPlayerPortBind(RtPlayerPort* port) { g_slot.Bind(port); }
