/*
 * Holds the single slot through which the sound code reaches the effects; internal linkage leaves
 * these four functions as its only access.
 */
#include "prog/sound/seam/snd_effect_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<SndEffectPort, SndEffectLeast> g_slot;
}  // namespace

SndEffectPort& SndEffectPortGet() { return g_slot.Get(); }
SndEffectPort& SndEffectPortInstalled() { return g_slot.Installed(); }
void SndEffectPortInstall(SndEffectPort* owner) { g_slot.Install(owner); }
void SndEffectPortBind(SndEffectPort* port) { g_slot.Bind(port); }
