// The enemy's data package read through the one checked accessor. A DataPack is a u32 count, then that
// many u32 offsets from its start (0 absent). The family's Parts name an entry by the byte offset of its
// offset word (entry 0x39c) or by a slot number n (the word at 4 + 4n): one accessor serves both. An
// offset that is not 4 + 4n, or lies past the count, or an offset word that points outside the package,
// names no entry.
#pragma once

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/seam/em_blocks.h"

#include <cstdint>


struct MotionData;
struct MotFrameTable;

// The byte offset of slot n's offset word.
constexpr uint32_t EmPackSlotOffset(uint32_t slot) { return 4 + 4 * slot; }

// The entry of the unit's own data package, or an empty block.
EmBlock EmPackEntry(const EnemyBase* unit, uint32_t entryOffset);
EmBlock EmPackSlot(const EnemyBase* unit, uint32_t slot);
// The same for a block a piece needs: an absent one is reported by one line naming the module's data
// file and the entry.
EmBlock EmPackNeed(const EnemyBase* unit, uint32_t entryOffset);
// The package's data file as the module table names it ("em/em11.das"), "(no module)" without one.
const char* EmPackFileName(const EnemyBase* unit);
// One line naming the unit's data file, the entry and the fault.
void EmPackReport(const EnemyBase* unit, uint32_t entryOffset, const char* fault);

// A motion (and its key table at the next entry when keyed) bound from the package; false, with
// the motion unbound, when the entry is absent or refused (a refused one is reported).
bool EmPackMotion(const EnemyBase* unit, uint32_t entryOffset, MotionData* motion);
bool EmPackKeys(const EnemyBase* unit, uint32_t entryOffset, MotFrameTable* keys);
