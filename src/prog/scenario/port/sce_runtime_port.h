// The scenario engine's answers to the runtime's scenario port: the room states, the placement lists, the
// chapters and the module reader.
#pragma once

// Installs the owner's form of RtScenarioPort (prog/runtime/seam/rt_scenario_port.h).
void SceRuntimePortInstall();
