/*
 * Turns a pattern number into a pad vibration by adding the core package's table and the pad port,
 * with the form in use kept in g_slot.
 */
#include "prog/weapon/seam/wep_pad_port.h"

#include "prog/runtime/input/vibration.h"
#include "prog/runtime/seam/port_slot.h"
#include "prog/scenario/data/read.h"

namespace {
enum : uint16_t { kVibrationPort = 1 };
constinit PortSlot<WepPadPort, WepPadLeast> g_slot;
}  // namespace

void WepPadLeast::PadVibratePattern(uint32_t pattern) {
  // Without the table in the core data the request is dropped.
  if (const uint8_t* table = CoreDataSlot(CORE_SLOT_VIBRATION)) ::PadVibratePattern(table, pattern, kVibrationPort);
}

WepPadPort& WepPadPortGet() { return g_slot.Get(); }
WepPadPort& WepPadPortInstalled() { return g_slot.Installed(); }
void WepPadPortInstall(WepPadPort* owner) { g_slot.Install(owner); }
void WepPadPortBind(WepPadPort* port) { g_slot.Bind(port); }
