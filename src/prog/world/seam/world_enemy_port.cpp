/*
 * Keeps the enemy port's single slot, through which all four access functions work.
 */
#include "prog/world/seam/world_enemy_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// constinit rules out a run-time initialiser that could undo an early install.
constinit PortSlot<WorldEnemyPort, WorldEnemyLeast> g_slot;
}  // namespace

WorldEnemyPort& WorldEnemyPortGet() { return g_slot.Get(); }
WorldEnemyPort& WorldEnemyPortInstalled() { return g_slot.Installed(); }
void WorldEnemyPortInstall(WorldEnemyPort* owner) { g_slot.Install(owner); }
void WorldEnemyPortBind(WorldEnemyPort* port) { g_slot.Bind(port); }
