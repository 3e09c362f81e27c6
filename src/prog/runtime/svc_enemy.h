// What the runtime calls of the enemy framework. Defined in prog/enemy.
#pragma once

void EnemyPoolClear();
