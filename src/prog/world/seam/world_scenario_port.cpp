/*
 * Holds the scenario port's slot, the only state behind its four access functions.
 */
#include "prog/world/seam/world_scenario_port.h"

#include "prog/runtime/seam/port_slot.h"

namespace {
// The unnamed namespace keeps this g_slot apart from the other ports' slots of the same name.
constinit PortSlot<WorldScenarioPort, WorldScenarioLeast> g_slot;
}  // namespace

WorldScenarioPort& WorldScenarioPortGet() { return g_slot.Get(); }
WorldScenarioPort& WorldScenarioPortInstalled() { return g_slot.Installed(); }
void WorldScenarioPortInstall(WorldScenarioPort* owner) { g_slot.Install(owner); }
void WorldScenarioPortBind(WorldScenarioPort* port) { g_slot.Bind(port); }
