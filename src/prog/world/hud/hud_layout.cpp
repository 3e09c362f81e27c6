/*
 * Keeps the single slot that holds the HUD's layout port and routes lookups, installs and test
 * bindings through it.
 */
#include "prog/world/hud/hud_layout.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<HudLayoutPort, HudLayoutLeast> g_slot;
}  // namespace

HudLayoutPort& HudLayoutPortGet() { return g_slot.Get(); }
HudLayoutPort& HudLayoutPortInstalled() { return g_slot.Installed(); }
void HudLayoutPortInstall(HudLayoutPort* owner) { g_slot.Install(owner); }
void HudLayoutPortBind(HudLayoutPort* port) { g_slot.Bind(port); }
