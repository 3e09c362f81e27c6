/*
 * Routes the sound code's player and partner questions through one slot.
 */
#include "prog/sound/seam/snd_enemy_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// constinit guarantees constant initialization, so no static constructor can reach the slot first.
constinit PortSlot<SndEnemyPort, SndEnemyLeast> g_slot;
}  // namespace

SndEnemyPort& SndEnemyPortGet() { return g_slot.Get(); }
SndEnemyPort& SndEnemyPortInstalled() { return g_slot.Installed(); }
void SndEnemyPortInstall(SndEnemyPort* owner) { g_slot.Install(owner); }
void SndEnemyPortBind(SndEnemyPort* port) { g_slot.Bind(port); }
