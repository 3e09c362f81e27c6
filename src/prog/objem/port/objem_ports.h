// The object enemies' forms of the ports of the layers below them that call them (the room
// objects'), installed at start-up by the composition root. The enemy code's object-enemy port has its
// own installer (ObjemEnemyPortInstall).
#pragma once

void ObjemPortsInstall();
