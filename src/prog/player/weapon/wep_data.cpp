/*
 * Resolves slot numbers into the bytes or bound motions of whichever weapon package is current.
 * Byte lookups go straight to the package on each call, while motion lookups pass through Entry,
 * which binds a slot on first use and keeps the result in g_entries. That cache belongs to one
 * package address, and a change of address empties it.
 */
#include "prog/player/weapon/wep_data.h"

#include <bitset>

#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/scenario/modules/read_module.h"

namespace {

struct Package {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
};
Package g_override;

PlMotionEntry g_entries[WEP_PACKAGE_SLOTS];
std::bitset<WEP_PACKAGE_SLOTS> g_cached;
const uint8_t* g_cachedPackage = nullptr;

// The package in use: the override, else SystemWork's while it is the one the weapon slot loaded
// (only its size is known).
Package Current() {
  if (g_override.bytes) return g_override;
  const SystemWork& sw = *g_SystemWork;
  const ModuleSlot& slot = ReadWeaponSlot();
  if (!sw.weaponData || sw.weaponData != slot.data) return {};
  return {static_cast<const uint8_t*>(sw.weaponData), slot.dataSize};
}

PlMotionEntry* Entry(uint32_t slot) {
  if (slot >= WEP_PACKAGE_SLOTS) return nullptr;
  const Package p = Current();
  // The change is noticed by address alone, so a new package loaded where the old one lay needs a
  // WepDataReset. The reset nulls g_cachedPackage, which is why the new address is stored after
  // it.
  if (p.bytes != g_cachedPackage) {
    WepDataReset();
    g_cachedPackage = p.bytes;
  }
  if (!g_cached.test(slot)) {
    // Marked even when the slot turns out absent, so a missing slot is looked up once until the
    // next reset.
    g_cached.set(slot);
    uint32_t length = 0;
    const uint8_t* block = DataPackSlotSized(p.bytes, p.size, slot, &length);
    PlEntrySet(&g_entries[slot], block, length);
  }
  return &g_entries[slot];
}

}  // namespace

const uint8_t* WepDataSlot(uint32_t slot, uint32_t* length) {
  if (length) *length = 0;
  const Package p = Current();
  return DataPackSlotSized(p.bytes, p.size, slot, length);
}

const uint8_t* WeaponDataSlot(uint32_t slot, uint32_t* length) { return WepDataSlot(slot, length); }

PlBlock WepDataBlock(uint32_t slot) {
  PlBlock b;
  b.block = WepDataSlot(slot, &b.length);
  return b;
}

PlPair WepDataPair(uint32_t slot) { return PlPairOf(Entry(slot), nullptr); }
PlPair WepDataPairKeyed(uint32_t slot, uint32_t tableSlot) { return PlPairOf(Entry(slot), Entry(tableSlot)); }

void WepDataUse(const uint8_t* package, uint32_t size) {
  g_override = Package{package, package ? size : 0};
  WepDataReset();
}

void WepDataReset() {
  for (PlMotionEntry& e : g_entries) PlEntryClear(&e);
  g_cached.reset();
  g_cachedPackage = nullptr;
}
