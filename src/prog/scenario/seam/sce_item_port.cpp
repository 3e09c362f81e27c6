/*
 * Gives the item port's getters and setters one common slot.
 */
#include "prog/scenario/seam/sce_item_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// A pure virtual added to SceItemPort needs an override in SceItemLeast, or the fallback turns
// abstract.
constinit PortSlot<SceItemPort, SceItemLeast> g_slot;
}  // namespace

SceItemPort& SceItemPortGet() { return g_slot.Get(); }
SceItemPort& SceItemPortInstalled() { return g_slot.Installed(); }
void SceItemPortInstall(SceItemPort* owner) { g_slot.Install(owner); }
void SceItemPortBind(SceItemPort* port) { g_slot.Bind(port); }
