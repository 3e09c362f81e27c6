// What the scenario engine reads and does of the characters (through its enemy port):
// counts, removal and hiding by id, the event states of the play lock, hit records and drop items, the
// random drop table and a scripted placement.
#include "prog/enemy/scenario/sce_characters.h"

#include <cstring>

#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_object_port.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// A bit number for EmFlagTest, not a mask, unlike kDrawnBits below, which is applied to the flags
// directly.
constexpr uint32_t kStateActive = 5;
constexpr uint32_t kDrawnBits = UNIT_DATA_BOUND | UNIT_ACTIVE;

// Gate for units handed in by the scenario: null and units of other pools come back as null, so
// the cast to EnemyBase is made only for the pool's own units. It does not test that the unit is
// live; SceCharacterRead does that itself.
EnemyBase* Character(const ModelObject* unit) {
  return unit && g_EnemyPool.Holds(unit) ? static_cast<EnemyBase*>(const_cast<ModelObject*>(unit)) : nullptr;
}

// A negative last means first alone. With 0x10 and -1 only id 0x10 matches; with 0x10 and 0x1F, id
// 0x12 matches too. A last from 0 up but below first matches nothing.
bool InRange(uint8_t id, int first, int last) {
  return last < 0 ? id == first : id >= first && id <= last;
}

// Every live character of the pool, the next taken before the visit (a visit may release the unit).
template <typename Visit>
void ForEachLive(Visit visit) {
  for (BaseObject* u = g_EnemyPool.LiveHead(); u;) {
    BaseObject* next = u->next;
    if (UnitIsLive(u)) visit(static_cast<EnemyBase*>(u));
    u = next;
  }
}

// Counts the live characters that pass the id test and also have the active state bit.
template <typename Test>
int CountActive(Test test) {
  int n = 0;
  ForEachLive([&](EnemyBase* e) { n += test(e->id) && EmFlagTest(e, kStateActive) ? 1 : 0; });
  return n;
}

// A single slot: a second save overwrites the first, and a restore leaves the contents in place.
EmHitRecord g_savedPlayerHit;

}  // namespace

// Makes no pool check, unlike the functions that go through Character: the pointer must be null or
// an EnemyBase.
bool SceUnitIsActive(const void* unit) {
  const EnemyBase* e = static_cast<const EnemyBase*>(unit);
  return e && UnitIsLive(e) && EmFlagTest(e, kStateActive);
}

int SceCountHostiles() {
  // Ids below 0x10 and the object enemies from 0x50 up are left out.
  return CountActive([](uint8_t id) { return id >= 0x10 && id <= EM_ID_MODULE_LAST; });
}

int SceCountEnemies(int first, int last) {
  return CountActive([=](uint8_t id) { return InRange(id, first, last); });
}

void SceRemoveEnemies(int first, int last) {
  ForEachLive([=](EnemyBase* e) {
    if (!InRange(e->id, first, last)) return;
    // A unit without a placement entry has no room bit to clear. The entry is reached through the
    // unit's set number, so this comes before the release.
    if (e->setNumber != EM_SET_NONE) EmSetEntrySetFlag(e->setNumber, 0);
    g_EnemyPool.Release(e);
  });
}

void SceSetEnemiesHidden(int hide, int first, int last) {
  ForEachLive([=](EnemyBase* e) {
    if (!InRange(e->id, first, last)) return;
    // Only 1 hides; every other value, 0 included, sets both bits.
    if (hide == 1)
      e->flags &= ~kDrawnBits;
    else
      e->flags |= kDrawnBits;
  });
}

bool SceCharacterRead(const ModelObject* unit, SceCharacter* out) {
  const EnemyBase* e = Character(unit);
  // On failure out is left untouched, so the caller must check the result before reading it.
  if (!e || !UnitIsLive(e)) return false;
  out->id = e->id;
  out->hp = e->hp;
  out->stateBits = e->stateBits;
  out->setNumber = e->setNumber;
  return true;
}

ModelObject* SceFindBySetNo(int setNumber) { return EmFindBySetNo(setNumber); }

bool SceUnitAreaEligible(const ModelObject* unit) { return EvtUnitEligible(Character(unit)); }

void SceUnitEventBegin(ModelObject* unit) {
  if (EnemyBase* e = Character(unit)) e->EventBegin(0);
}

void SceUnitEventEnd(ModelObject* unit, uintptr_t argument) {
  if (EnemyBase* e = Character(unit)) e->EventEnd(argument);
}

void SceCharactersEventBegin() {
  ForEachLive([](EnemyBase* e) { e->EventBegin(0); });
}

void SceCharactersEventEnd(uintptr_t argument) {
  ForEachLive([=](EnemyBase* e) { e->EventEnd(argument); });
}

bool SceUnitHitFree(const ModelObject* unit) {
  const EnemyBase* e = Character(unit);
  // False also for null or a unit outside the pool, so false alone does not mean that a hit is
  // running.
  return e && !EmHitIsActive(&e->hitRecord);
}

void SceUnitHitTimer(ModelObject* unit, int timer) {
  if (EnemyBase* e = Character(unit)) EmHitSetTimer(&e->hitRecord, 0, timer);
}

void SceUnitHitClear(ModelObject* unit) {
  if (EnemyBase* e = Character(unit)) EmHitClear(&e->hitRecord);
}

void ScePlayerHitSave() {
  // Without a player the slot keeps what an earlier save put there.
  if (EnemyBase* p = Character(g_PlayerUnit)) g_savedPlayerHit = p->hitRecord;
}

void ScePlayerHitRestore() {
  if (EnemyBase* p = Character(g_PlayerUnit)) p->hitRecord = g_savedPlayerHit;
}

void SceUnitSetDropItem(ModelObject* unit, int item, int count, int flag, int roomBit, int display) {
  // The arguments are narrowed to the character's field widths, so larger values lose their upper
  // bits: a display of 256 arrives as 0.
  if (EnemyBase* e = Character(unit))
    e->SetDropItem(static_cast<int16_t>(item), static_cast<int16_t>(count), static_cast<int16_t>(flag),
                   static_cast<int16_t>(roomBit), static_cast<uint8_t>(display));
}

void SceUnitRelease(ModelObject* unit) {
  if (!unit) return;
  // The character pool is asked first; any other unit goes to the room objects' port, whose least
  // form does nothing.
  if (g_EnemyPool.Holds(unit))
    g_EnemyPool.Release(unit);
  else
    EmObjectPortGet().ObjReleaseOwn(unit);
}

// The random drop table is the family's chooser (mode 1 never suppressed, money the fallback).
bool SceRandomDrop(int group, int mode, int* item, int* count) {
  // Checked before the narrowing below, which would turn group 0x100 into group 0.
  if (group < 0 || group > 0xFF) return false;
  return EmChooseDrop(static_cast<uint8_t>(group), item, count, mode ? uint32_t{EM_CHOOSE_ALWAYS} : 0u) != 0;
}
// A placement record of 32 bytes is a scripted entry.
ModelObject* ScePlaceCharacter(const uint8_t entry[32]) {
  if (!entry) return nullptr;
  // The spawn takes this copy, so nothing it writes can reach the caller's const record.
  uint8_t copy[EM_SET_ENTRY_SIZE];
  std::memcpy(copy, entry, sizeof copy);
  return EmSpawnFromEntry(copy);
}
