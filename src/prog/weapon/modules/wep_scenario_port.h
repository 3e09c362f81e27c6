// The weapons' form of the scenario engine's weapon port (prog/scenario/seam/sce_weapon_port.h).
#pragma once

// Installs the weapon modules' registration; called by the composition root.
void WepScenarioPortInstall();
