/*
 * Keeps the room objects' port in one PortSlot and forwards get, install and bind to it, with
 * SceObjectLeast as fallback.
 */
#include "prog/scenario/seam/sce_object_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<SceObjectPort, SceObjectLeast> g_slot;
}  // namespace

SceObjectPort& SceObjectPortGet() { return g_slot.Get(); }
SceObjectPort& SceObjectPortInstalled() { return g_slot.Installed(); }
void SceObjectPortInstall(SceObjectPort* owner) { g_slot.Install(owner); }
void SceObjectPortBind(SceObjectPort* port) { g_slot.Bind(port); }
