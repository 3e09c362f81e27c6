// The effects' forms of the ports of the layers below them that call them (the sound's, the player's
// and the room objects'), installed at start-up by the composition root. The enemy code's effect port
// has its own installer (EffEnemyPortInstall).
#pragma once

void EffPortsInstall();
