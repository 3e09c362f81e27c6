// The object enemies' answers to the enemy code's object-enemy port (EmObjemPort: the doors, topplers,
// vault panels and the held object), installed at start-up.
#pragma once

void ObjemEnemyPortInstall();
