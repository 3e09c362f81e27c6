/*
 * Passes the sound code's menu requests through one file-local slot, whose fallback SndMenuLeast
 * ignores them, so callers need no null check.
 */
#include "prog/sound/seam/snd_menu_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<SndMenuPort, SndMenuLeast> g_slot;
}  // namespace

SndMenuPort& SndMenuPortGet() { return g_slot.Get(); }
SndMenuPort& SndMenuPortInstalled() { return g_slot.Installed(); }
void SndMenuPortInstall(SndMenuPort* owner) { g_slot.Install(owner); }
void SndMenuPortBind(SndMenuPort* port) { g_slot.Bind(port); }
