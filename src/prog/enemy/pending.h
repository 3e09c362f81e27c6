// Enemy framework services of parts not built yet (the placement entries and their characters, the
// attachment records), with least bodies in pending.cpp.
#pragma once

#include <cstdint>

class EnemyBase;

// The live pool character whose set number is n, or null.
EnemyBase* EmFindBySetNo(int n);
// Creates the character of placement entry n (checkKill: refused when it was killed in the current
// area); null when it cannot be made.
EnemyBase* EmSpawnSetEntry(int n, int checkKill);
// The unit attached to a character through its attachment record (the player's, or that of the unit
// attached to the player), or null.
EnemyBase* EmAttachedUnit(const EnemyBase* unit);
// The unit's 32-byte placement entry in SystemWork, null for set number 255.
uint8_t* EmGetSetEntry(const EnemyBase* unit);
// Sets (on) or clears bit 0 of entry n's state byte when the entry belongs to the current room.
void EmSetEntrySetFlag(int n, int on);

// Placement entry bytes these read.
enum : uint32_t { EM_SET_ENTRY_SIZE = 32, EM_SET_ENTRY_ROOM = 0x18, EM_SET_ENTRIES = 256 };
enum : uint8_t { EM_SET_STATE_MARKED = 0x01, EM_SET_STATE_CREATED = 0x02 };
