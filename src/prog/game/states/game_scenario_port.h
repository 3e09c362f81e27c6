// The game states' form of the scenario engine's game port (prog/scenario/seam/sce_game_port.h).
#pragma once

// Installs the game over's answer; called by the composition root.
void GameScenarioPortInstall();
