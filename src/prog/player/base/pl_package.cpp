/*
 * Serves slots of the player's data package, or of one given to PlDataUse, and caches a motion
 * entry per slot. Current picks the package and its size for each read. Follow compares the
 * package address with the cached one, and a change drops the entries and the record of printed
 * lines together. PlDataEntry only stores the block; binding waits until PlPairOf or another
 * caller asks for the descriptor.
 */
#include "prog/player/base/pl_package.h"

#include <bitset>
#include <cstdio>

#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/runtime/reader/read.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/scenario/modules/read_module.h"

namespace {

struct Override {
  const uint8_t* package = nullptr;
  uint32_t size = 0;
  const char* name = nullptr;
};
Override g_override;

PlMotionEntry g_entries[PL_PACKAGE_SLOTS];
std::bitset<PL_PACKAGE_SLOTS> g_cached;
std::bitset<PL_PACKAGE_SLOTS> g_reported;
const void* g_cachedPackage = nullptr;

struct Package {
  const uint8_t* bytes;
  uint32_t size;
};

Package Current() {
  if (g_override.package) return {g_override.package, g_override.size};
  const SystemWork& sw = *g_SystemWork;
  const ModuleSlot& slot = ReadPlayerSlot();
  // The size is known only for the package the player slot loaded.
  if (!sw.playerData || sw.playerData != slot.data) return {nullptr, 0};
  return {static_cast<const uint8_t*>(sw.playerData), slot.dataSize};
}

// A new package (another buffer, or the override switched) forgets what was cached of the old one.
void Follow(const Package& p) {
  // Only the address is compared, so new contents in the same buffer need an explicit PlDataReset.
  if (p.bytes == g_cachedPackage) return;
  PlDataReset();
  g_cachedPackage = p.bytes;
}

}  // namespace

const char* PlDataName() {
  if (g_override.package) return g_override.name ? g_override.name : "(player data)";
  const ModuleSlot& slot = ReadPlayerSlot();
  const char* name = slot.data ? FileNumberName(slot.id) : nullptr;  // a free slot names no file
  return name ? name : "(player data)";
}

void PlDataUse(const uint8_t* package, uint32_t size, const char* name) {
  g_override = Override{package, package ? size : 0, name};
  PlDataReset();
}

// Entry pointers from PlDataEntry stay valid as addresses but read as empty after this, until
// their slot is asked for again.
void PlDataReset() {
  for (PlMotionEntry& e : g_entries) PlEntryClear(&e);
  g_cached.reset();
  g_reported.reset();
  g_cachedPackage = nullptr;
}

const uint8_t* PlDataSlotQuiet(uint32_t slot, uint32_t* length) {
  if (length) *length = 0;
  const Package p = Current();
  return DataPackSlotSized(p.bytes, p.size, slot, length);
}

const uint8_t* PlDataSlot(uint32_t slot, uint32_t* length) {
  const uint8_t* block = PlDataSlotQuiet(slot, length);
  if (block) return block;
  const Package p = Current();
  Follow(p);
  // The range check comes first because bitset's test throws for 256 and up. Such slots are never
  // recorded, so their line prints on each call.
  if (slot < PL_PACKAGE_SLOTS && g_reported.test(slot)) return nullptr;
  if (!p.bytes) {
    // No package at all: one line for every slot of it.
    g_reported.set();
    ReadErrorPrint("player", PlDataName(), "no package is loaded; what needs its slots is skipped");
    return nullptr;
  }
  if (slot < PL_PACKAGE_SLOTS) g_reported.set(slot);
  char fault[48];
  std::snprintf(fault, sizeof fault, "slot %u is absent; what needs it is skipped", slot);
  ReadErrorPrint("player", PlDataName(), fault);
  return nullptr;
}

PlBlock PlDataBlock(uint32_t slot) {
  PlBlock b;
  b.block = PlDataSlot(slot, &b.length);
  return b;
}

PlMotionEntry* PlDataEntry(uint32_t slot) {
  if (slot >= PL_PACKAGE_SLOTS) return nullptr;
  // Must run before the cached bit is tested, or an entry of the previous package could be
  // returned.
  Follow(Current());
  if (!g_cached.test(slot)) {
    // Marked even if the slot turns out absent: the entry is then stored empty, and later calls
    // return it without another lookup.
    g_cached.set(slot);
    uint32_t length = 0;
    const uint8_t* block = PlDataSlot(slot, &length);
    PlEntrySet(&g_entries[slot], block, length);
  }
  return &g_entries[slot];
}

PlPair PlDataPair(uint32_t motionSlot, uint32_t tableSlot) {
  PlMotionEntry* motion = PlDataEntry(motionSlot);
  PlMotionEntry* table = PlDataEntry(tableSlot);
  return PlPairOf(motion, table);
}
