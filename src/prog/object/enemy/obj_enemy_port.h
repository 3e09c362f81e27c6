// The room objects' answers to the enemy code's room-object port (EmObjectPort: the props it carries,
// the rides, the turret, the devices, the vehicle deck, the cabin, body parts), installed at start-up.
#pragma once

void ObjEnemyPortInstall();
