/*
 * Keeps the single slot for the enemy types' operations; the four functions forward to it and hold
 * no other state.
 */
#include "prog/enemy/seam/em_type_port.h"

#include "prog/enemy/seam/em_port_slot.h"

namespace {
constinit EmPortSlot<EmTypePort, EmTypeLeast> g_slot;
}  // namespace

EmTypePort& EmTypePortGet() { return g_slot.Get(); }
EmTypePort& EmTypePortInstalled() { return g_slot.Installed(); }
void EmTypePortInstall(EmTypePort* owner) { g_slot.Install(owner); }
void EmTypePortBind(EmTypePort* port) { g_slot.Bind(port); }
