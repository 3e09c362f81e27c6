// The inventory's and the sub-screens' answers to the enemy code's item port (EmItemPort), installed
// at start-up.
#pragma once

void ItemEnemyPortInstall();
