// Enemy placements: the 256 EnemySetEntry records of SystemWork (one loaded set list, saved with the
// game), the kill arrays that remember which characters of each list were killed, the kill counters,
// and the creation of characters from entries (the room's at once, one entry, or an entry a room
// script built).
//
// EnemySetEntry, 32 bytes, little-endian, the same in the ".esl" list files and in the table:
//   +0 u8 state (EM_SET_STATE_*)      +1 u8 character id (0 empty)   +2 u8 variant  +3 u8 start kind
//   +4 u32 placement flags           +8 s16 hit points              +10 u8 (unread) +11 u8 behaviour byte
//   +12 s16 x3 position / 10         +18 s16 x3 angles in units of 2 pi / 32768
//   +24 u16 room (stage * 256 + index) +26 s16 territory / 1000    +28 4 bytes (unread)
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class EnemyBase;

enum : uint32_t {
  EM_SET_ENTRY_SIZE = 32,
  EM_SET_ENTRIES = 256,
  EM_SET_LISTS = 19,     // "etc/embrek00.esl" to "etc/embrek09.esl" are 0 to 9, "etc/omake00.esl" to 08 10 to 18
  EM_KILL_WORDS = 8,     // 256 bits a list
  EM_KILL_COUNT_MAX = 9999,
};
// Entry offsets.
enum : uint32_t {
  EM_SET_ENTRY_STATE = 0,
  EM_SET_ENTRY_ID = 1,
  EM_SET_ENTRY_VARIANT = 2,
  EM_SET_ENTRY_START_KIND = 3,
  EM_SET_ENTRY_FLAGS = 4,
  EM_SET_ENTRY_HP = 8,
  EM_SET_ENTRY_BEHAVIOUR = 11,
  EM_SET_ENTRY_POSITION = 12,
  EM_SET_ENTRY_ROTATION = 18,
  EM_SET_ENTRY_ROOM = 24,
  EM_SET_ENTRY_TERRITORY = 26,
};
// The state byte.
enum : uint8_t {
  EM_SET_STATE_ENABLED = 0x01,  // the character may appear
  EM_SET_STATE_CREATED = 0x02,  // created in the current room visit
  EM_SET_STATE_ONCE = 0x04,     // created once
  EM_SET_STATE_AGAIN = 0x08,    // created twice or more
  EM_SET_STATE_SCRIPTED = 0x07, // what an entry built by a room script gets
};
constexpr float EM_SET_POSITION_SCALE = 10.0f;
constexpr float EM_SET_ANGLE_SCALE = 6.2831855f / 32768.0f;
constexpr float EM_SET_TERRITORY_SCALE = 1000.0f;

// The unit's entry in the table, or null for set number 255.
uint8_t* EmGetSetEntry(const EnemyBase* unit);
// The id of entry n; 255 when n is not 0 to 254.
uint8_t EmSetEntryGetType(int n);
// When entry n belongs to the current room, sets (on) or clears its enabled bit; the entry (null for
// an n outside the table).
uint8_t* EmSetEntrySetFlag(int n, int on);
int EmSetEntryIsEnabled(int n);
// Clears the created bit of every entry: the room load calls it.
void EmSetEntriesResetCreated();

// The list that list names: 0 to 18 as given; a negative list is the current one. -1 when that is no
// list (no current list, or a byte outside 0 to 18).
int EmSetListIndex(int list);
// The kill bit of set number n (0 to 255) in a list; nothing (0) without a list.
void EmSetKillBitSet(int n, int list);
void EmSetKillBitClear(int n, int list);
int EmSetIsKilled(int n, int list);
// The unit's death in the current list (a unit without an entry sets bit 255, which no entry uses).
void EmRecordKill(EnemyBase* unit);
// One kill in both counters, each held at 9999.
void EmCountKill();

// The live unit carrying set number n, or null (at once for 255).
EnemyBase* EmFindBySetNo(int n);
// 1 when n is 255 or no live unit carries it.
int EmSetNoLiveUnit(int n);

// Creates the characters of every enabled, not created, not killed entry of the current room that no
// live unit carries (entries 0 to 254: 255 is "no entry").
void EmSpawnRoomSet();
// Creates entry n's character when the entry is the current room's, not created and not empty; with
// skipKilled not when it was killed in the current list; not when a live unit carries its set
// number. Null when refused or when the pool cannot make it.
EnemyBase* EmSpawnSetEntry(int n, int skipKilled);
// Creates the character of an entry a room script built (its state byte becomes 7, the set number
// 255); null when the pool cannot make it.
EnemyBase* EmSpawnFromEntry(uint8_t* entry);
