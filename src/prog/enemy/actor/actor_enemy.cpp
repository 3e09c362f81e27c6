/*
 * Binds handles to characters of the enemy pool and carries out script operations on them. Binding
 * finds or spawns the character of a placement entry and stores the unit with its serial in the
 * handle. Field access and the script calls made here then resolve the handle again through
 * ActorGetEnemy, so a lost character gives a neutral answer. Script calls also sort the unit by id
 * with KindOf, since the same operation reaches different virtual methods for different ids.
 */
#include "prog/enemy/actor/actor_enemy.h"

#include "prog/enemy/actor/actor_family.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum class Kind { Common, QueryDone, QueryState, Other };

// The two query ids are tested before the family, so they keep their own kind whatever
// EmIsCommonFamily says of them. Id 0x18 is taken out of the family and ends as Other.
Kind KindOf(const EnemyBase* unit) {
  if (unit->id == ACTOR_ID_QUERY_DONE) return Kind::QueryDone;
  if (unit->id == ACTOR_ID_QUERY_STATE) return Kind::QueryState;
  if (EmIsCommonFamily(unit->id) && unit->id != ACTOR_ID_NOT_COMMON) return Kind::Common;
  return Kind::Other;
}

EnemyBase* Live(const ActorHandle* handle) { return ActorGetEnemy(handle); }

// A selector of 0 or more binds only while it is the current area.
bool SelectorMatches(int selector) { return selector < 0 || selector == g_SystemWork->game.enemySetList; }

// Has to pass before EntryCharacter is called, which indexes enemySet without a test of its own.
bool SetIndexValid(int setIndex) { return setIndex >= 0 && setIndex < static_cast<int>(EM_SET_ENTRIES); }

// The placement's character: the existing one, or a new one.
EnemyBase* EntryCharacter(int setIndex, int spawnCheck) {
  // An entry already marked created is looked up and never spawned a second time. The lookup may
  // find nothing, so callers must handle null.
  if (g_SystemWork->game.enemySet[setIndex][0] & EM_SET_STATE_CREATED) return EmFindBySetNo(setIndex);
  return EmSpawnSetEntry(setIndex, spawnCheck == 1);
}

Vec4 PlayerPosition() { return g_PlayerUnit ? g_PlayerUnit->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

}  // namespace

// ---- Binding ----------------------------------------------------------------------------------------

bool ActorBindEnemy(ActorHandle* handle, int setIndex, int selector, uint8_t tag, int spawnCheck, int markEntry) {
  // Stored before the tests, so a refused handle still takes the new numbers. The tests use the
  // int arguments and not these narrowed copies: a selector of 300 would be stored as 44 but
  // compared as 300.
  handle->setIndex = static_cast<int16_t>(setIndex);
  handle->selector = static_cast<int8_t>(selector);
  handle->tag = tag;
  if (!SelectorMatches(selector) || !SetIndexValid(setIndex)) {
    handle->unit = nullptr;
    return false;
  }
  EnemyBase* unit = EntryCharacter(setIndex, spawnCheck);
  handle->unit = unit;
  if (!unit) return false;
  // Unit, valid and serial belong together; changing the unit alone would leave the previous
  // character's serial in the handle.
  handle->valid = ACTOR_VALID;
  handle->serial = unit->slotSerial;
  if (markEntry == 1) EmSetEntrySetFlag(setIndex, 1);
  return true;
}

// Unlike ActorBindEnemy, a refusal here leaves the handle's tag, set number and selector as they
// were.
bool ActorBindEnemyEx(ActorHandle* handle, int setIndex, int selector, uint8_t tag) {
  if (!SelectorMatches(selector) || !SetIndexValid(setIndex)) {
    handle->unit = nullptr;
    return false;
  }
  handle->tag = tag;
  if (EnemyBase* existing = EmFindBySetNo(setIndex)) {
    // A character that is found but not live fails the binding without a new spawn; the handle has
    // its new tag by then but keeps its old unit.
    if (!UnitIsLive(existing)) return false;
    ActorBindDirect(handle, existing);
    return true;
  }
  handle->setIndex = static_cast<int16_t>(setIndex);
  handle->selector = static_cast<int8_t>(selector);
  // Reached when no character has this set number. If the entry is still marked created,
  // EntryCharacter looks it up again instead of spawning, so the binding fails with a null unit.
  EnemyBase* unit = EntryCharacter(setIndex, 1);
  handle->unit = unit;
  if (!unit) return false;
  handle->valid = ACTOR_VALID;
  handle->serial = unit->slotSerial;
  EmSetEntrySetFlag(setIndex, 1);
  return true;
}

void ActorBindSlot(int slot, int setIndex, int command, ActorHandle* handles) {
  if (!SetIndexValid(setIndex)) return;
  // Spawns directly, without looking at the created bit or at any selector. If nothing is spawned,
  // the handle stays untouched.
  EnemyBase* unit = EmSpawnSetEntry(setIndex, 1);
  if (!unit) return;
  ActorHandle* handle = &handles[slot];
  handle->tag = 1;
  if (UnitIsLive(unit)) ActorBindDirect(handle, unit);
  if (command == ACTOR_CMD_NONE) return;
  ActorSetStatus(handle, ACTOR_STATUS_HANDLE_ONLY);
  if (command == static_cast<int>(ACTOR_CMD_HOLD)) {
    ActorCallOp12(handle);
  } else {
    const Vec4 player = PlayerPosition();
    // The point is where the player stands at this moment. ActorCallOp16 drops the command for a
    // unit outside the common family, which then only has the status bit set.
    ActorCallOp16(handle, &player, static_cast<uint32_t>(command));
  }
}

void ActorRelease(ActorHandle* handle) {
  if (EnemyBase* unit = Live(handle)) {
    // The entry is found through the unit, so this comes before the unit goes back to the pool.
    // Only the enabled bit is cleared here.
    if (uint8_t* entry = EmGetSetEntry(unit)) entry[0] &= static_cast<uint8_t>(~EM_SET_STATE_ENABLED);
    g_EnemyPool.Release(unit);
  }
  ActorClear(handle);
}

// ---- The character's fields ----------------------------------------------------------------------

EnemyBase* ActorGetEnemy(const ActorHandle* handle) {
  // The pool test below is also what makes the static_cast to EnemyBase valid.
  ModelObject* unit = ActorGet(handle);
  // Handles name characters; a unit outside the character pool is not one.
  return unit && g_EnemyPool.Holds(unit) ? static_cast<EnemyBase*>(unit) : nullptr;
}

bool ActorIsActive(const ActorHandle* handle) {
  const EnemyBase* u = Live(handle);
  // Requires exactly 1, while ActorTestFlag accepts any non-zero result.
  return u && EmFlagTest(u, 5) == 1;
}
bool ActorHitIsActive(const ActorHandle* handle) {
  const EnemyBase* u = Live(handle);
  return u && EmHitIsActive(&u->hitRecord);
}
void ActorSetHp(const ActorHandle* handle, int16_t hp) {
  if (EnemyBase* u = Live(handle)) u->hp = hp;
}
int16_t ActorGetHp(const ActorHandle* handle) {
  const EnemyBase* u = Live(handle);
  // 0 is also the answer for a dead handle, so it does not by itself show that a character has run
  // out of health.
  return u ? u->hp : 0;
}
int16_t ActorGetMaxHp(const ActorHandle* handle) {
  const EnemyBase* u = Live(handle);
  return u ? u->hpMax : 0;
}
uint8_t ActorGetMode(const ActorHandle* handle) {
  const EnemyBase* u = Live(handle);
  return u ? u->startKind : 0;
}
void ActorSetMode(const ActorHandle* handle, uint8_t mode) {
  if (EnemyBase* u = Live(handle)) u->startKind = mode;
}
float ActorGetParam(const ActorHandle* handle) {
  const EnemyBase* u = Live(handle);
  return u ? u->scriptParam : 0.0f;
}
void ActorSetParam(const ActorHandle* handle, float value) {
  if (EnemyBase* u = Live(handle)) u->scriptParam = value;
}
bool ActorTestFlag(const ActorHandle* handle, uint32_t n) {
  const EnemyBase* u = Live(handle);
  return u && EmFlagTest(u, n) != 0;
}
void ActorSetStatus(const ActorHandle* handle, uint32_t bits) {
  // Bits are added to those already set; passing 0 changes nothing.
  if (EnemyBase* u = Live(handle)) u->placeFlags |= bits;
}
bool ActorTestStatus(const ActorHandle* handle, uint32_t bits) {
  const EnemyBase* u = Live(handle);
  // One matching bit is enough: asking for 0x3 is true when only 0x1 is set.
  return u && (u->placeFlags & bits) != 0;
}

// ---- Script operations ---------------------------------------------------------------------------

bool ActorIsCommonEnemy(const ActorHandle* handle) {
  const EnemyBase* u = Live(handle);
  return u && KindOf(u) == Kind::Common;
}

void ActorCallOp16(const ActorHandle* handle, const Vec4* point, uint32_t command) {
  EnemyBase* u = Live(handle);
  if (u && KindOf(u) == Kind::Common) u->ScriptCommandTo(point, command);
}
void ActorCallOp17(const ActorHandle* handle, ModelObject* unit, int flag, const Vec4* point) {
  EnemyBase* u = Live(handle);
  if (u && KindOf(u) == Kind::Common) u->ScriptCommandToUnit(unit, flag, point);
}
uint32_t ActorGetAction(const ActorHandle* handle) {
  EnemyBase* u = Live(handle);
  // Other kinds answer 0, the same value as ACTOR_CMD_NONE.
  return u && KindOf(u) == Kind::Common ? u->ScriptCommandGet() : 0;
}

// One question, answered by a different virtual method for each kind. The unit must not be null,
// since KindOf reads its id at once.
int EnemyHoldQuery(EnemyBase* unit) {
  switch (KindOf(unit)) {
    case Kind::Common: return unit->ScriptHoldTest(nullptr, nullptr);
    case Kind::QueryDone: return unit->ScriptQueryDone();
    case Kind::QueryState: return unit->ScriptQueryState();
    case Kind::Other: break;
  }
  return 0;
}
int ActorTestOp(const ActorHandle* handle) {
  EnemyBase* u = Live(handle);
  return u ? EnemyHoldQuery(u) : 0;
}
void ActorCallOp12(const ActorHandle* handle) { ActorEngage(handle); }
void ActorCallOp13(const ActorHandle* handle) { ActorHold(handle); }
int ActorCallOp14(const ActorHandle* handle) {
  EnemyBase* u = Live(handle);
  return u && KindOf(u) == Kind::Common ? u->ScriptBusyTest() : 0;
}
// Id 0x2D answers here with its state, while ActorTestOp asks it whether it is done. Id 0x36 gives
// 0 here and reports its state through ActorTestOp.
int ActorCallOp18(const ActorHandle* handle) {
  EnemyBase* u = Live(handle);
  if (!u) return 0;
  if (KindOf(u) == Kind::Common) return u->ScriptBusyTest2();
  if (KindOf(u) == Kind::QueryDone) return u->ScriptQueryState();
  return 0;
}
void ActorCallOp19(const ActorHandle* handle) { ActorChainCall(0, handle); }
int ActorCallOp29(const ActorHandle* handle) { return ActorIsWaiting(handle); }
void ActorCallOp11Ex(const ActorHandle* handle, const Vec4* position, const Vec4* rotation) {
  EnemyBase* u = Live(handle);
  // In the common family this same virtual method is the hold test, so the kind check keeps a
  // place and rotation from reaching it. The result is dropped.
  if (u && KindOf(u) == Kind::QueryDone) u->ScriptHoldTest(position, rotation);
}
float ActorGetPlayerDistSq(const ActorHandle* handle) {
  const EnemyBase* u = Live(handle);
  // A squared distance cannot be negative, so -1 marks no answer. Callers must test for it before
  // comparing with a range, as -1 < 100 would pass for a near player.
  return u && KindOf(u) == Kind::Common ? u->playerDist2 : -1.0f;
}
