// The character pool's answers to the world's enemy port: the chain movement and the alert test.
#pragma once

// Installs the owner's form of WorldEnemyPort (prog/world/seam/world_enemy_port.h).
void EnemyWorldPortInstall();
