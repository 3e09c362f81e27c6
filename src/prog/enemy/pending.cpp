// Least bodies of the enemy framework, until it is built.
#include "prog/runtime/services/svc_enemy.h"

#include "prog/runtime/memory/work.h"

void EnemyPoolShadingVisit(void (*)(const ShadingUnit&, void*), void*) {}
void EnemyPoolDrawVisit(void (*)(const DrawCandidate&, void*), void*) {}

// The character pool's player and partner, for the game state machine and the game over.
void PlayerCreate() {}
void PlayerWaterEffectsSet() {}
void PlayerTimeScaleSet(float) {}
void PlSelectCostume() {}
void PlCancelAim() {}
// Least: full hit points of 1000, so that a game without the player module does not end at once.
void PlNewGameHitPoints() {
  g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax = 1000;
}

// The scenario engine.
void PartnerSpawn(const float[4], float) {}
void PartnerCommand(int) {}
void EmSpawnRoomEnemies() {}

// The player classes of kinds 0 and 1 wait for the player subsystem: nothing is built.
#include "prog/enemy/pool/enemy_pool.h"
int PlayerClassConstruct(void*, uint8_t) { return 0; }
// The object-enemy classes wait for their subsystem: a unit of the base class stands in.
#include <new>
int ObjEnemyConstruct(void* slot, uint8_t) {
  new (slot) EnemyBase();
  return 1;
}
