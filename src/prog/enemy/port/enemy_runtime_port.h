// The character pool's answers to the runtime's enemy port: the shading visit and the player's placement.
#pragma once

// Installs the owner's form of RtEnemyPort (prog/runtime/seam/rt_enemy_port.h).
void EnemyRuntimePortInstall();
