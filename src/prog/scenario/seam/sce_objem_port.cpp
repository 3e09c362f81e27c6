/*
 * Holds the object enemies' port in a constant-initialised PortSlot, so it is ready before any
 * dynamic initialiser could install a form.
 */
#include "prog/scenario/seam/sce_objem_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<SceObjemPort, SceObjemLeast> g_slot;
}  // namespace

SceObjemPort& SceObjemPortGet() { return g_slot.Get(); }
SceObjemPort& SceObjemPortInstalled() { return g_slot.Installed(); }
void SceObjemPortInstall(SceObjemPort* owner) { g_slot.Install(owner); }
void SceObjemPortBind(SceObjemPort* port) { g_slot.Bind(port); }
