/*
 * Holds the sound port's slot with the least form inside it, so writes to that form's link tables
 * persist between calls.
 */
#include "prog/runtime/seam/rt_sound_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<RtSoundPort, RtSoundLeast> g_slot;
}  // namespace

RtSoundPort& RtSoundPortGet() { return g_slot.Get(); }
RtSoundPort& RtSoundPortInstalled() { return g_slot.Installed(); }
void RtSoundPortInstall(RtSoundPort* owner) { g_slot.Install(owner); }
void RtSoundPortBind(RtSoundPort* port) { g_slot.Bind(port); }
