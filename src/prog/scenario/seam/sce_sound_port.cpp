/*
 * Keeps the sound and movie port in one file-local PortSlot, so the four functions here are the
 * way to reach it.
 */
#include "prog/scenario/seam/sce_sound_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<SceSoundPort, SceSoundLeast> g_slot;
}  // namespace

SceSoundPort& SceSoundPortGet() { return g_slot.Get(); }
SceSoundPort& SceSoundPortInstalled() { return g_slot.Installed(); }
void SceSoundPortInstall(SceSoundPort* owner) { g_slot.Install(owner); }
void SceSoundPortBind(SceSoundPort* port) { g_slot.Bind(port); }
