// The weapon objects' forms of the ports of the layers below them that call them (the player's),
// installed at start-up by the composition root.
#pragma once

void WeaponPortsInstall();
