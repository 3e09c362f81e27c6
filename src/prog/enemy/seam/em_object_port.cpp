/*
 * Keeps the slot through which enemy code reaches the room objects, and supplies the least form's
 * mounted gun.
 */
#include "prog/enemy/seam/em_object_port.h"

#include "prog/enemy/common/gun/em_mounted_gun.h"
#include "prog/enemy/seam/em_port_slot.h"

namespace {
constinit EmPortSlot<EmObjectPort, EmObjectLeast> g_slot;
}  // namespace

// Defined here so that the header need not include the gun's assembly.
MountedGun* EmObjectLeast::MountedGunCreate(int kind) { return EmMountedGunAssemble(kind); }

EmObjectPort& EmObjectPortGet() { return g_slot.Get(); }
EmObjectPort& EmObjectPortInstalled() { return g_slot.Installed(); }
void EmObjectPortInstall(EmObjectPort* owner) { g_slot.Install(owner); }
void EmObjectPortBind(EmObjectPort* port) { g_slot.Bind(port); }
