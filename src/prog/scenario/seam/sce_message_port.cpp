/*
 * Holds the slot through which scripts reach the menus' message form.
 */
#include "prog/scenario/seam/sce_message_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// A script polling MesAnswerGet relies on the fallback's 1, since 0 means still unanswered.
constinit PortSlot<SceMessagePort, SceMessageLeast> g_slot;
}  // namespace

SceMessagePort& SceMessagePortGet() { return g_slot.Get(); }
SceMessagePort& SceMessagePortInstalled() { return g_slot.Installed(); }
void SceMessagePortInstall(SceMessagePort* owner) { g_slot.Install(owner); }
void SceMessagePortBind(SceMessagePort* port) { g_slot.Bind(port); }
