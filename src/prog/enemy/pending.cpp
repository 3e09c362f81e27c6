// Least bodies of the enemy framework, until it is built.
#include "prog/runtime/services/svc_enemy.h"

#include "prog/runtime/memory/work.h"

void EnemyPoolClear() {}

void EnemyPoolShadingVisit(void (*)(const ShadingUnit&, void*), void*) {}
void EnemyPoolDrawVisit(void (*)(const DrawCandidate&, void*), void*) {}

// The character pool's player and partner, for the game state machine and the game over.
void EnemyPoolInit(uint32_t) {}
void EnemyPoolMoveAll() {}
bool PlayerExists() { return false; }
bool PartnerExists() { return false; }
void PlayerCreate() {}
void PlayerWaterEffectsSet() {}
uint32_t PlayerFlagsGet() { return 0; }
void PlayerMove() {}
void PlayerTimeScaleSet(float) {}
bool PlayerPlacementGet(float[4], float*) { return false; }
EmHitRecord* PlayerHitRecord() { return nullptr; }
EmHitRecord* PartnerHitRecord() { return nullptr; }
void PlSelectCostume() {}
void PlCancelAim() {}
// Least: full hit points of 1000, so that a game without the player module does not end at once.
void PlNewGameHitPoints() {
  g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax = 1000;
}

// The scenario engine.
bool EmUnitDying(const void*) { return false; }
void PartnerSpawn(const float[4], float) {}
void PartnerCommand(int) {}
void EmSpawnRoomEnemies() {}
