/*
 * Turns the entries of the game's enemy set into live units and keeps the record of which were
 * created or killed. An entry's state byte says whether it is enabled and already created, while
 * kills are bits in a separate list, so clearing the created marks does not bring back the dead.
 * The set number stored in a unit ties it to its entry; 255 means it has none. Room spawning and
 * single spawning both pass through these checks before Create fills in the unit.
 */
#include "prog/enemy/lib/em_set.h"

#include "dwr/files/dwr_stream.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/objects/unit_refs.h"

namespace {

enum : uint8_t { kIdFromEnd1 = 15, kIdFromEnd2 = 0x25, kIdArmedAlly = 4 };
enum : int { kSpawnArmedAlly = 2 };  // PartnerSpawn's type of the armed ally
// Set numbers run from 0 to 254, because 255 is the mark for a unit without an entry.
enum : int { kSetNoneIndex = 255, kLastEntry = 254 };

SystemWorkGame& Game() { return g_SystemWork->game; }
uint8_t* Entry(int n) { return Game().enemySet[n]; }
bool EntryIndexValid(int n) { return n >= 0 && n <= kLastEntry; }
bool InCurrentRoom(const uint8_t* entry) {
  return DwrLoadLE16(entry + EM_SET_ENTRY_ROOM) == Game().currentRoom;
}
// The cast to int16_t keeps the sign: the stored word 0xFFFE reads as -2, not 65534.
float S16(const uint8_t* p) { return static_cast<float>(static_cast<int16_t>(DwrLoadLE16(p))); }

// The shared creation from an entry; setNumber 255 for an entry a script built.
EnemyBase* Create(uint8_t* entry, uint8_t setNumber) {
  const uint8_t id = entry[EM_SET_ENTRY_ID];
  BaseObject* made = id == kIdFromEnd1 || id == kIdFromEnd2 ? g_EnemyPool.CreateFromEnd(id) : g_EnemyPool.Create(id);
  if (!made) return nullptr;
  auto* unit = static_cast<EnemyBase*>(made);
  // The entry's values must be in the unit before Move runs at the end, since that first call does
  // the set-up.
  unit->variant = entry[EM_SET_ENTRY_VARIANT];
  unit->startKind = entry[EM_SET_ENTRY_START_KIND];
  unit->placeFlags = DwrLoadLE32(entry + EM_SET_ENTRY_FLAGS);
  unit->behaviourKind = entry[EM_SET_ENTRY_BEHAVIOUR];
  unit->territoryRadius = S16(entry + EM_SET_ENTRY_TERRITORY) * EM_SET_TERRITORY_SCALE;
  unit->hp = unit->hpMax = static_cast<int16_t>(DwrLoadLE16(entry + EM_SET_ENTRY_HP));
  const uint8_t* r = entry + EM_SET_ENTRY_ROTATION;
  unit->rotation = Vec4{S16(r) * EM_SET_ANGLE_SCALE, S16(r + 2) * EM_SET_ANGLE_SCALE, S16(r + 4) * EM_SET_ANGLE_SCALE,
                        0.0f};
  const uint8_t* p = entry + EM_SET_ENTRY_POSITION;
  unit->position = Vec4{S16(p) * EM_SET_POSITION_SCALE, S16(p + 2) * EM_SET_POSITION_SCALE,
                        S16(p + 4) * EM_SET_POSITION_SCALE, 1.0f};
  unit->prevPosition = unit->homePosition = unit->position;
  unit->setNumber = setNumber;
  uint8_t& state = entry[EM_SET_ENTRY_STATE];
  // A scripted entry has its whole state byte replaced. For a set entry the first creation adds
  // ONCE, the second swaps ONCE for AGAIN, and later ones leave AGAIN standing.
  if (setNumber == EM_SET_NONE) {
    state = EM_SET_STATE_SCRIPTED;
  } else {
    state |= EM_SET_STATE_CREATED;
    if (state & EM_SET_STATE_ONCE)
      state = static_cast<uint8_t>((state & ~EM_SET_STATE_ONCE) | EM_SET_STATE_AGAIN);
    else if (!(state & EM_SET_STATE_AGAIN))
      state |= EM_SET_STATE_ONCE;
  }
  if (const ModelObject* player = g_PlayerUnit) {
    // The distance is squared and ignores height: 3 along x and 4 along z give 25.
    const float dx = player->position.x - unit->position.x, dz = player->position.z - unit->position.z;
    unit->playerDist2 = dx * dx + dz * dz;
  } else {
    unit->playerDist2 = EM_FAR_DISTANCE2;
  }
  unit->partnerDist2 = EM_FAR_DISTANCE2;
  // CREATED is already set here, so an entry whose unit releases itself during set-up still counts
  // as created and the room spawn passes it over.
  unit->Move();
  // A character whose set-up released it is no character: the caller gets null, not a freed slot.
  return UnitIsLive(unit) ? unit : nullptr;
}

uint32_t* KillWords(int list) { return &Game().enemyKillBits[static_cast<uint32_t>(list) * EM_KILL_WORDS]; }

}  // namespace

uint8_t* EmGetSetEntry(const EnemyBase* unit) {
  if (!unit || unit->setNumber == EM_SET_NONE) return nullptr;
  return Entry(unit->setNumber);
}

uint8_t EmSetEntryGetType(int n) { return EntryIndexValid(n) ? Entry(n)[EM_SET_ENTRY_ID] : uint8_t{EM_SET_NONE}; }

// An entry of another room is returned unchanged, so a non-null result does not prove that the
// flag was written.
uint8_t* EmSetEntrySetFlag(int n, int on) {
  if (n < 0 || n >= static_cast<int>(EM_SET_ENTRIES)) return nullptr;
  uint8_t* entry = Entry(n);
  if (!InCurrentRoom(entry)) return entry;
  if (on)
    entry[EM_SET_ENTRY_STATE] |= EM_SET_STATE_ENABLED;
  else
    entry[EM_SET_ENTRY_STATE] &= static_cast<uint8_t>(~EM_SET_STATE_ENABLED);
  return entry;
}

// The result is the masked state bit, so test it for non-zero rather than for 1.
int EmSetEntryIsEnabled(int n) {
  if (n < 0 || n >= static_cast<int>(EM_SET_ENTRIES)) return 0;
  return Entry(n)[EM_SET_ENTRY_STATE] & EM_SET_STATE_ENABLED;
}

// The ONCE and AGAIN marks survive this, so the next creation still knows that earlier ones took
// place.
void EmSetEntriesResetCreated() {
  for (uint32_t n = 0; n < EM_SET_ENTRIES; ++n) Entry(static_cast<int>(n))[EM_SET_ENTRY_STATE] &= ~EM_SET_STATE_CREATED;
}

// A negative list means the game's current one; the result is -1 when the chosen list is out of
// range, and the kill-bit functions then do nothing or report not killed.
int EmSetListIndex(int list) {
  const int l = list < 0 ? Game().enemySetList : list;
  return l >= 0 && l < static_cast<int>(EM_SET_LISTS) ? l : -1;
}

void EmSetKillBitSet(int n, int list) {
  const int l = EmSetListIndex(list);
  if (l < 0 || n < 0 || n >= static_cast<int>(EM_SET_ENTRIES)) return;
  // Bits count from the top of each word: entry 37 is word 1, bit 0x80000000 >> 5 = 0x04000000.
  KillWords(l)[n / 32] |= 0x80000000u >> (n % 32);
}

void EmSetKillBitClear(int n, int list) {
  const int l = EmSetListIndex(list);
  if (l < 0 || n < 0 || n >= static_cast<int>(EM_SET_ENTRIES)) return;
  KillWords(l)[n / 32] &= ~(0x80000000u >> (n % 32));
}

int EmSetIsKilled(int n, int list) {
  const int l = EmSetListIndex(list);
  if (l < 0 || n < 0 || n >= static_cast<int>(EM_SET_ENTRIES)) return 0;
  return (KillWords(l)[n / 32] & (0x80000000u >> (n % 32))) ? 1 : 0;
}

void EmRecordKill(EnemyBase* unit) {
  if (!unit) return;
  // The flag is cleared before the list is checked, so this happens even when no kill can be
  // recorded.
  unit->flags &= ~EM_FLAG_BUILT_2;
  if (EmSetListIndex(-1) < 0 || EmSetIsKilled(unit->setNumber, -1)) return;
  EmSetKillBitSet(unit->setNumber, -1);
}

void EmCountKill() {
  // Each counter stops at its own limit, so one that is full does not hold back the other.
  for (uint32_t* counter : {&Game().chapterKills, &Game().totalKills})
    if (*counter < EM_KILL_COUNT_MAX) ++*counter;
}

EnemyBase* EmFindBySetNo(int n) {
  // Scripted units share 255, so a search for it could only return an arbitrary one of them.
  if (n == kSetNoneIndex) return nullptr;
  for (BaseObject* unit = g_EnemyPool.LiveHead(); unit; unit = unit->next) {
    auto* e = static_cast<EnemyBase*>(unit);
    if (UnitIsLive(e) && e->setNumber == n) return e;
  }
  return nullptr;
}

int EmSetNoLiveUnit(int n) { return n == kSetNoneIndex || !EmFindBySetNo(n) ? 1 : 0; }

namespace {

// The armed ally's entry places it as the partner (PartnerSpawn's armed-ally type) at its point and
// yaw; the partner takes the entry's set number, so the entry places it once.
void SpawnAlly(uint8_t* entry, uint8_t setNumber) {
  const uint8_t* p = entry + EM_SET_ENTRY_POSITION;
  const float point[4] = {S16(p) * EM_SET_POSITION_SCALE, S16(p + 2) * EM_SET_POSITION_SCALE,
                          S16(p + 4) * EM_SET_POSITION_SCALE, 1.0f};
  const float yaw = S16(entry + EM_SET_ENTRY_ROTATION + 2) * EM_SET_ANGLE_SCALE;
  EmPlayerPortGet().PartnerSpawn(kSpawnArmedAlly, point, yaw);
  auto* ally = dynamic_cast<EnemyBase*>(g_PartnerUnit);
  // If the partner is missing or is another character, the entry is not marked created, and a
  // later EmSpawnRoomSet tries it again.
  if (!ally || ally->id != kIdArmedAlly) return;
  ally->setNumber = setNumber;
  entry[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
}

}  // namespace

void EmSpawnRoomSet() {
  const bool listed = EmSetListIndex(-1) >= 0;
  for (int n = 0; n <= kLastEntry; ++n) {
    uint8_t* entry = Entry(n);
    const uint8_t state = entry[EM_SET_ENTRY_STATE];
    if (!(state & EM_SET_STATE_ENABLED) || (state & EM_SET_STATE_CREATED)) continue;
    if (listed && EmSetIsKilled(n, -1)) continue;
    // The search for a live unit matters after EmSetEntriesResetCreated: the mark is gone then,
    // but the unit may still be alive and must not be doubled.
    if (!InCurrentRoom(entry) || EmFindBySetNo(n) || entry[EM_SET_ENTRY_ID] == 0) continue;
    if (entry[EM_SET_ENTRY_ID] == kIdArmedAlly)
      SpawnAlly(entry, static_cast<uint8_t>(n));
    else
      Create(entry, static_cast<uint8_t>(n));
  }
}

// Unlike the room spawn this does not ask whether the entry is enabled, and it heeds the kill
// record only when skipKilled is set. Null means that a check refused the entry, the pool gave no
// unit, or the unit released itself during set-up.
EnemyBase* EmSpawnSetEntry(int n, int skipKilled) {
  if (!EntryIndexValid(n)) return nullptr;
  uint8_t* entry = Entry(n);
  if (!InCurrentRoom(entry) || (entry[EM_SET_ENTRY_STATE] & EM_SET_STATE_CREATED) || entry[EM_SET_ENTRY_ID] == 0)
    return nullptr;
  if (skipKilled && EmSetIsKilled(n, -1)) return nullptr;
  if (EmFindBySetNo(n)) return nullptr;
  return Create(entry, static_cast<uint8_t>(n));
}

// The caller's entry is written to as well: Create sets its state to SCRIPTED.
EnemyBase* EmSpawnFromEntry(uint8_t* entry) { return entry ? Create(entry, EM_SET_NONE) : nullptr; }
