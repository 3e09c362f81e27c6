/*
 * Keeps the single slot behind the restart port and passes its four operations on; constinit
 * readies the slot before any dynamic initialiser runs.
 */
#include "prog/menu/seam/menu_game_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<MenuGamePort, MenuGameLeast> g_slot;
}  // namespace

MenuGamePort& MenuGamePortGet() { return g_slot.Get(); }
MenuGamePort& MenuGamePortInstalled() { return g_slot.Installed(); }
void MenuGamePortInstall(MenuGamePort* owner) { g_slot.Install(owner); }
void MenuGamePortBind(MenuGamePort* port) { g_slot.Bind(port); }
