// Enemy framework services of parts not built yet (the placement entries and their characters, the
// attachment records), with least bodies in pending.cpp.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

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

// The damage rules: the damage (with a random spread and the difficulty scaling) off the unit's hit
// points (the player's and the partner's in SystemWork); flags bit 0 keeps at least 1. The hit points
// left.
int EmApplyDamageEx(EnemyBase* unit, int damage, int spread, int flags);

// The object enemies the player meets (their classes are not built): the vault panel (id 0x56) a
// segment reaches and lets the unit through, with its point, normal, width, side kind and record bits;
// the panel's own action as an event task (its argument the panel's pool ticket); the toppling prop's
// (id 0x55) zone test for a side, and its toppled mark.
struct EmVaultPanelInfo {
  Vec4 point{};
  Vec4 normal{};
  float width = 0.0f;
  int sideKind = 0;
  uint32_t record = 0;
};
EnemyBase* EmVaultPanelAhead(const EnemyBase* unit, const Vec4* from, const Vec4* to, EmVaultPanelInfo* out);
void EmVaultPanelActionTask(uint32_t ticket);
bool EmTopplerInZone(const EnemyBase* prop, int side);
bool EmTopplerToppled(const EnemyBase* prop);

// Placement entry bytes these read.
enum : uint32_t { EM_SET_ENTRY_SIZE = 32, EM_SET_ENTRY_ROOM = 0x18, EM_SET_ENTRIES = 256 };
enum : uint8_t { EM_SET_STATE_MARKED = 0x01, EM_SET_STATE_CREATED = 0x02 };
