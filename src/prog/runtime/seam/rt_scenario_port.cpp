/*
 * Serves the scenario port from one slot; before any install or bind, callers reach the least form
 * and see zero room rows.
 */
#include "prog/runtime/seam/rt_scenario_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
constinit PortSlot<RtScenarioPort, RtScenarioLeast> g_slot;
}  // namespace

RtScenarioPort& RtScenarioPortGet() { return g_slot.Get(); }
RtScenarioPort& RtScenarioPortInstalled() { return g_slot.Installed(); }
void RtScenarioPortInstall(RtScenarioPort* owner) { g_slot.Install(owner); }
void RtScenarioPortBind(RtScenarioPort* port) { g_slot.Bind(port); }
