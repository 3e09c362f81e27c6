// The game states' forms of the ports of the layers below the roof that call them (the enemy code's,
// the player's, the room objects' and the menus'), installed at start-up by the composition root.
#pragma once

void GameStatesPortsInstall();
