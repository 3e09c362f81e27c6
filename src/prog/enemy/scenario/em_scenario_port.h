// The enemy framework's form of the scenario engine's enemy port (prog/scenario/seam/sce_enemy_port.h).
#pragma once

// Installs the characters' answers; called by the composition root.
void EmScenarioPortInstall();
