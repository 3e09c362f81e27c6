// The room objects' forms of the ports of the layers below them that call them (the player's),
// installed at start-up by the composition root. The enemy code's room-object port has its own
// installer (ObjEnemyPortInstall).
#pragma once

void ObjPortsInstall();
