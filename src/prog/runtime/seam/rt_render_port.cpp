/*
 * Serves the render port from one slot; a reference already taken does not follow a later install
 * or bind, so fetch it again.
 */
#include "prog/runtime/seam/rt_render_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<RtRenderPort, RtRenderLeast> g_slot;
}  // namespace

RtRenderPort& RtRenderPortGet() { return g_slot.Get(); }
RtRenderPort& RtRenderPortInstalled() { return g_slot.Installed(); }
void RtRenderPortInstall(RtRenderPort* owner) { g_slot.Install(owner); }
void RtRenderPortBind(RtRenderPort* port) { g_slot.Bind(port); }
