// The menus' forms of the ports of the layers below them that call them (the sound's, the player's,
// the room objects' and the weapon objects'), installed at start-up by the composition root. The
// enemy code's item port has its own installer (ItemEnemyPortInstall).
#pragma once

void MenuPortsInstall();
