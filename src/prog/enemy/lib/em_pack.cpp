/*
 * Finds entries in a unit's own data package and binds them as motions or key tables. Lookups go
 * through EmPackEntry, which answers a bad unit, offset or slot with an empty block, so callers
 * test the block instead of the offset. Faults are printed with the data file's name, found
 * through the module tables.
 */
#include "prog/enemy/lib/em_pack.h"

#include <cstdio>

#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/runtime/reader/read.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/scenario/modules/module_tables.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/motion/motion_data.h"

namespace {

const char kNoModule[] = "(no module)";

bool OffsetNamesSlot(uint32_t entryOffset, uint32_t* slot) {
  // The first word is the count, so offset 4 is slot 0 and 0x39c is slot (924 - 4) / 4 = 230;
  // 0x39e falls between words and is refused.
  if (entryOffset < 4 || (entryOffset - 4) % 4 != 0) return false;
  *slot = (entryOffset - 4) / 4;
  return true;
}

}  // namespace

EmBlock EmPackEntry(const EnemyBase* unit, uint32_t entryOffset) {
  EmBlock b;
  uint32_t slot = 0;
  // The block keeps its entry offset in 16 bits, so a larger offset is refused rather than cut
  // short.
  if (!unit || !OffsetNamesSlot(entryOffset, &slot) || entryOffset > 0xFFFF) return b;
  uint32_t length = 0;
  const uint8_t* at = DataPackSlotSized(unit->ownDataBlock, unit->dataSize, slot, &length);
  if (!at) return b;
  b.data = const_cast<uint8_t*>(at);
  b.length = length;
  b.entry = static_cast<uint16_t>(entryOffset);
  return b;
}

EmBlock EmPackSlot(const EnemyBase* unit, uint32_t slot) { return EmPackEntry(unit, EmPackSlotOffset(slot)); }

const char* EmPackFileName(const EnemyBase* unit) {
  if (!unit) return kNoModule;
  // The module loaded for the unit (the escorted partner's id 3 is loaded as 5 or 12 by costume).
  const ModuleSlot* slot = ReadModuleFind(unit->id);
  // Without a loaded module the unit's own id picks the row.
  const uint8_t id = slot ? static_cast<uint8_t>(slot->id) : unit->id;
  const ModuleDataRow* row = ModuleCharacterRow(g_SystemWork->game.playerKind, id);
  const char* name = row && row->data ? FileNumberName(row->data) : nullptr;
  return name ? name : kNoModule;
}

void EmPackReport(const EnemyBase* unit, uint32_t entryOffset, const char* fault) {
  char text[96];
  std::snprintf(text, sizeof text, "entry 0x%x %s", entryOffset, fault);
  ReadErrorPrint("enemy", EmPackFileName(unit), text);
}

EmBlock EmPackNeed(const EnemyBase* unit, uint32_t entryOffset) {
  const EmBlock b = EmPackEntry(unit, entryOffset);
  if (!b) EmPackReport(unit, entryOffset, "is absent: its piece is skipped");
  return b;
}

// The target is cleared first, so a failure cannot leave an earlier binding in place. An absent
// entry fails silently, while one that is present but refused is reported.
bool EmPackMotion(const EnemyBase* unit, uint32_t entryOffset, MotionData* motion) {
  *motion = MotionData{};
  const EmBlock b = EmPackEntry(unit, entryOffset);
  if (!b) return false;
  if (MotionDataBind(motion, b.data, b.length, EmPackFileName(unit))) return true;
  EmPackReport(unit, entryOffset, "is no motion: it stays unbound");
  return false;
}

bool EmPackKeys(const EnemyBase* unit, uint32_t entryOffset, MotFrameTable* keys) {
  *keys = MotFrameTable{};
  const EmBlock b = EmPackEntry(unit, entryOffset);
  if (!b) return false;
  if (MotFrameTableBind(keys, b.data, b.length, EmPackFileName(unit))) return true;
  EmPackReport(unit, entryOffset, "is no key table: it stays unbound");
  return false;
}
