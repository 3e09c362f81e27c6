// The game states' forms of the ports of the layers below the roof that call them (the enemy code's
// and the player's), installed at start-up by the composition root.
#pragma once

void GameStatesPortsInstall();
