// The player's form of the scenario engine's player port (prog/scenario/seam/sce_player_port.h).
#pragma once

// Installs the player's and the partner's answers; called by the composition root.
void PlScenarioPortInstall();
