/*
 * Shares one slot for room-object requests and supplies the least form's lookup.
 */
#include "prog/player/seam/pl_object_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<PlObjectPort, PlObjectLeast> g_slot;
}  // namespace

PlObjectPort& PlObjectPortGet() { return g_slot.Get(); }
PlObjectPort& PlObjectPortInstalled() { return g_slot.Installed(); }
void PlObjectPortInstall(PlObjectPort* owner) { g_slot.Install(owner); }
void PlObjectPortBind(PlObjectPort* port) { g_slot.Bind(port); }

int PlObjectLeast::EtcGetAnyUnit(int, ModelObject** out) {
  // Clears the result so the caller keeps no stale unit; out may be null.
  if (out) *out = nullptr;
  return 0;
}
