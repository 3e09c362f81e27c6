/*
 * Keeps the effects form in one file-local slot, which the four free functions share.
 */
#include "prog/scenario/seam/sce_effect_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// Constant-initialised, so static constructors elsewhere can already use it.
constinit PortSlot<SceEffectPort, SceEffectLeast> g_slot;
}  // namespace

SceEffectPort& SceEffectPortGet() { return g_slot.Get(); }
SceEffectPort& SceEffectPortInstalled() { return g_slot.Installed(); }
void SceEffectPortInstall(SceEffectPort* owner) { g_slot.Install(owner); }
void SceEffectPortBind(SceEffectPort* port) { g_slot.Bind(port); }
