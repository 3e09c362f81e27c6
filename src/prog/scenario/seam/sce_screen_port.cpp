/*
 * Holds the screens' port in one PortSlot, and gives its least form a working card screen by
 * forwarding to the runtime.
 */
#include "prog/scenario/seam/sce_screen_port.h"

#include "prog/runtime/card/card.h"
#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<SceScreenPort, SceScreenLeast> g_slot;
}  // namespace

// The leading :: reaches the runtime's free function; the bare name would find this member and
// recurse without end.
void SceScreenLeast::CardScreenStartOpt(uint32_t mode, uint32_t optionBits) { ::CardScreenStartOpt(mode, optionBits); }
void SceScreenLeast::CardScreenStartEx() { ::CardScreenStartEx(); }

SceScreenPort& SceScreenPortGet() { return g_slot.Get(); }
SceScreenPort& SceScreenPortInstalled() { return g_slot.Installed(); }
void SceScreenPortInstall(SceScreenPort* owner) { g_slot.Install(owner); }
void SceScreenPortBind(SceScreenPort* port) { g_slot.Bind(port); }
