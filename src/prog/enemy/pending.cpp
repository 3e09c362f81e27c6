// Least bodies of the enemy framework, until it is built.
#include "prog/runtime/svc_enemy.h"

void EnemyPoolClear() {}
