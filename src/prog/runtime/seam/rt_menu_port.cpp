/*
 * Holds the menu port's slot; an install made while a form is bound reaches RtMenuPortGet only
 * once the binding is cleared.
 */
#include "prog/runtime/seam/rt_menu_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<RtMenuPort, RtMenuLeast> g_slot;
}  // namespace

RtMenuPort& RtMenuPortGet() { return g_slot.Get(); }
RtMenuPort& RtMenuPortInstalled() { return g_slot.Installed(); }
void RtMenuPortInstall(RtMenuPort* owner) { g_slot.Install(owner); }
void RtMenuPortBind(RtMenuPort* port) { g_slot.Bind(port); }
