// Least bodies of the enemy framework, until it is built.
#include "prog/runtime/services/svc_enemy.h"

#include "prog/runtime/memory/work.h"

void EmSpawnRoomEnemies() {}

#include "prog/enemy/pool/enemy_pool.h"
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
// The attachment records of the player and the enemies (least: nothing is attached).
EnemyBase* EmAttachedUnit(const EnemyBase*) { return nullptr; }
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

// The scenario engine's count of active hostiles.
#include "prog/scenario/pending.h"
bool SceUnitIsActive(const void* unit) {
  const EnemyBase* e = static_cast<const EnemyBase*>(unit);
  return e && UnitIsLive(e) && EmFlagTest(e, 5);
}
int SceCountHostiles() {
  int n = 0;
  for (BaseObject* unit = g_EnemyPool.LiveHead(); unit; unit = unit->next) {
    const EnemyBase* e = static_cast<const EnemyBase*>(unit);
    if (e->id >= 0x10 && e->id <= EM_ID_MODULE_LAST && SceUnitIsActive(e)) ++n;
  }
  return n;
}

// The damage rules wait for the common family's core: the damage as it is, at least 1 left with
// flags bit 0; the player's and the partner's hit points live in SystemWork.
#include "prog/world/objects/unit_refs.h"
int EmApplyDamageEx(EnemyBase* unit, int damage, int, int flags) {
  if (!unit) return 0;
  SystemWorkGame& g = g_SystemWork->game;
  int16_t* hp = &unit->hp;
  if (unit == g_PlayerUnit) hp = &g.playerHp;
  else if (unit == g_PartnerUnit) hp = &g.partnerHp;
  int left = *hp - (damage > 0 ? damage : 0);
  if (left < 0) left = 0;
  if ((flags & 1) && left < 1 && *hp >= 1) left = 1;
  *hp = static_cast<int16_t>(left);
  if (hp != &unit->hp) unit->hp = *hp;
  return left;
}

// The vault panels and toppling props wait for the object enemies: no panel lets anyone through, no
// prop stands in a zone or has toppled.
EnemyBase* EmVaultPanelAhead(const EnemyBase*, const Vec4*, const Vec4*, EmVaultPanelInfo*) { return nullptr; }
void EmVaultPanelActionTask(uint32_t) {}
bool EmTopplerInZone(const EnemyBase*, int) { return false; }
bool EmTopplerToppled(const EnemyBase*) { return false; }
