/*
 * Passes the sound port's get, install and bind calls on to one slot.
 */
#include "prog/world/seam/world_sound_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// Set up before dynamic initialisation, so no start-up code can reach it too early.
constinit PortSlot<WorldSoundPort, WorldSoundLeast> g_slot;
}  // namespace

WorldSoundPort& WorldSoundPortGet() { return g_slot.Get(); }
WorldSoundPort& WorldSoundPortInstalled() { return g_slot.Installed(); }
void WorldSoundPortInstall(WorldSoundPort* owner) { g_slot.Install(owner); }
void WorldSoundPortBind(WorldSoundPort* port) { g_slot.Bind(port); }
