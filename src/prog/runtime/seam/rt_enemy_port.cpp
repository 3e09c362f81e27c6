/*
 * Routes the character-pool port through one slot; binding leaves the installed owner in place, so
 * binding null brings it back.
 */
#include "prog/runtime/seam/rt_enemy_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<RtEnemyPort, RtEnemyLeast> g_slot;
}  // namespace

RtEnemyPort& RtEnemyPortGet() { return g_slot.Get(); }
RtEnemyPort& RtEnemyPortInstalled() { return g_slot.Installed(); }
void RtEnemyPortInstall(RtEnemyPort* owner) { g_slot.Install(owner); }
void RtEnemyPortBind(RtEnemyPort* port) { g_slot.Bind(port); }
