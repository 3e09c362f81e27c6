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

// The placement entries (least: the characters of the placements are not created yet).
#include "prog/enemy/pending.h"
#include "dwr/files/dwr_stream.h"
EnemyBase* EmFindBySetNo(int n) {
  for (BaseObject* unit = g_EnemyPool.LiveHead(); unit; unit = unit->next) {
    EnemyBase* e = static_cast<EnemyBase*>(unit);
    if (UnitIsLive(e) && e->setNumber != EM_SET_NONE && e->setNumber == n) return e;
  }
  return nullptr;
}
EnemyBase* EmSpawnSetEntry(int, int) { return nullptr; }
uint8_t* EmGetSetEntry(const EnemyBase* unit) {
  if (!unit || unit->setNumber == EM_SET_NONE) return nullptr;
  return g_SystemWork->game.enemySet[unit->setNumber];
}
void EmSetEntrySetFlag(int n, int on) {
  if (n < 0 || n >= static_cast<int>(EM_SET_ENTRIES)) return;
  uint8_t* entry = g_SystemWork->game.enemySet[n];
  if (DwrLoadLE16(entry + EM_SET_ENTRY_ROOM) != g_SystemWork->game.currentRoom) return;
  if (on)
    entry[0] |= EM_SET_STATE_MARKED;
  else
    entry[0] &= static_cast<uint8_t>(~EM_SET_STATE_MARKED);
}

// The scenario engine: no random drop, no placement record, no breakable prop yet.
#include "prog/scenario/pending.h"
bool SceRandomDrop(int, int, int*, int*) { return false; }
ModelObject* ScePlaceCharacter(const uint8_t*) { return nullptr; }
int SceBreakPropState(const ModelObject*) { return 0; }
void SceModuleEventRelease(int) {}
