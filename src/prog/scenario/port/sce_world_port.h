// The scenario engine's answers to the world's scenario port: the core package, the areas, the event tasks,
// the key streams, the set objects and the room's meshes.
#pragma once

// Installs the owner's form of WorldScenarioPort (prog/world/seam/world_scenario_port.h).
void SceWorldPortInstall();
