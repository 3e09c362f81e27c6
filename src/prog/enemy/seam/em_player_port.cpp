/*
 * Keeps the one slot through which enemy code reaches the player, and answers the damage-cut query
 * for a game with no player installed. The four free functions only forward to that slot.
 */
#include "prog/enemy/seam/em_player_port.h"

#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/seam/em_item_port.h"
#include "prog/enemy/seam/em_port_slot.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"

namespace {
enum : int { ITEM_DAMAGE_CUT = 254 };
constinit EmPortSlot<EmPlayerPort, EmPlayerLeast> g_slot;
}  // namespace

// Player kind 0, the full-blow system flag clear, the damage-cut item in the inventory.
bool EmPlayerLeast::PlHasDamageCutItem() {
  // The tests short-circuit, so the item port is asked only for kind 0 with the flag clear;
  // g_SystemWork must already be set.
  return g_SystemWork->game.playerKind == 0 && !SysFlagTest(EM_SYS_FLAG_FULL_BLOW) &&
         EmItemPortGet().ItemCount(ITEM_DAMAGE_CUT) > 0;
}

EmPlayerPort& EmPlayerPortGet() { return g_slot.Get(); }
EmPlayerPort& EmPlayerPortInstalled() { return g_slot.Installed(); }
void EmPlayerPortInstall(EmPlayerPort* owner) { g_slot.Install(owner); }
void EmPlayerPortBind(EmPlayerPort* port) { g_slot.Bind(port); }
