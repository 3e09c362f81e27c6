/*
 * Hands scenario code the characters' form through one slot that install and bind act on.
 */
#include "prog/scenario/seam/sce_enemy_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<SceEnemyPort, SceEnemyLeast> g_slot;
}  // namespace

// A reference kept across a later bind still names the earlier form.
SceEnemyPort& SceEnemyPortGet() { return g_slot.Get(); }
SceEnemyPort& SceEnemyPortInstalled() { return g_slot.Installed(); }
void SceEnemyPortInstall(SceEnemyPort* owner) { g_slot.Install(owner); }
void SceEnemyPortBind(SceEnemyPort* port) { g_slot.Bind(port); }
