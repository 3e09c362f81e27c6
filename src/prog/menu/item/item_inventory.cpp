/*
 * Keeps the carried items in a fixed table of slots that entries do not move between, so a slot's
 * index can serve as a link: an attachment stores its firearm's index, and the save block writes
 * its records in slot order. ItemInventoryInit has to allocate the table before the other calls
 * have anything to work on. Adding runs from ItemAdd through FirstFree to ItemEntryInit; firing
 * runs from ItemFireOnce through ItemSpendShot to ItemSpendOneEntry and ItemRemove, which also
 * loosens attachments and refreshes the equipped weapon. Many queries and changes depend on the
 * current owner, which some functions switch for a while and then restore.
 */
#include "prog/menu/item/item_inventory.h"

#include <algorithm>
#include <cstring>

#include "kbn/kbn_endian.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/item/item_use.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"

ItemInventory g_ItemInventory;

namespace {

constexpr const char* kSource = "item_inventory";
// The progress flag that gives item 64 (stored as 33) its second firepower level.
constexpr uint32_t kProgressDoubleFirepower = 48;
constexpr uint16_t kItemPairedPistol = 64, kItemPairedStored = 33, kItemFullUpgrade = 52;
// Each byte packs two zero-based levels, low nibble first. 0x06 reads back as firepower 7 and fire
// rate 1; 0x60 as reload 1 and capacity 7.
constexpr uint8_t kFullUpgradeA = 0x06, kFullUpgradeB = 0x60;
// Pickups handled without an entry.
constexpr uint16_t kItemMoney = 113, kItemMoneySmall = 120, kItemMoneyMedium = 121;
constexpr uint16_t kItemCaseSize = 115, kItemTimer = 117;
constexpr uint16_t kDefaultTimer = 30;
constexpr int kTimedFramesPerSecond = 30;
// Firearms whose rounds come from another entry, and those that always have one shot when unlimited.
constexpr uint16_t kItemBoltGun = 16, kItemBolts = 17, kItemLauncher = 82, kItemCanisters = 114;
constexpr uint16_t kItemSpentByCount = 109;
constexpr uint16_t kItemsUnlimitedShot[] = {52, 55, 83};
constexpr uint16_t kItemsUnequipOnSpend[] = {23, 53};
// Firearms that can change between two ammunition kinds; the kind sits in the low bits of the
// entry's rounds word.
constexpr uint16_t kItemsKindSwitch[] = {54, 171};
// The largest case (15 x 8) in half cells: a saved place beyond it is not in the case.
constexpr uint8_t kCaseMaxHalfWidth = 30, kCaseMaxHalfHeight = 16;

ItemInventory& Inv() { return g_ItemInventory; }
// The entries pointer doubles as the initialised mark: ItemInventoryInit sets it only once its
// three blocks are allocated.
bool Ready() { return Inv().entries != nullptr; }

bool Present(const ItemEntry& e) { return (e.flags & ITEM_ENTRY_PRESENT) != 0; }
bool Mine(const ItemEntry& e) { return Present(e) && e.owner == Inv().owner; }

template <typename F>
void ForEachSlot(F f) {
  // Before set-up this visits nothing, so sums built on it come out as 0. Free slots are passed to
  // f too, with the data of their last item still in them, so f has to test Present or Mine
  // itself.
  if (!Ready()) return;
  for (uint32_t i = 0; i < Inv().slotCount; ++i) f(Inv().entries[i]);
}

template <size_t N>
bool OneOf(uint16_t id, const uint16_t (&ids)[N]) {
  return std::find(ids, ids + N, id) != ids + N;
}

uint8_t Nibble(uint8_t byte, int high) { return high ? byte >> 4 : byte & 0xF; }

// Packs two levels counted from 1 into one byte as level - 1, the first in the low nibble. Levels
// 3 and 2 give 2 | (1 << 4) = 0x12, which ItemEntryLevel turns back into 3 and 2.
uint8_t PackLevels(const uint8_t levels[WEAPON_STATS], int first) {
  return static_cast<uint8_t>(((levels[first] - 1) & 0xF) | (((levels[first + 1] - 1) & 0xF) << 4));
}

// Rounds of a full magazine: the capacity at the level (level 1's where that is unlimited), held to
// what the word keeps.
uint16_t FullRounds(uint16_t item, int capacityLevel) {
  uint16_t capacity = WeaponSpecParam(item, capacityLevel);
  if (capacity == WEAPON_UNLIMITED) capacity = WeaponSpecParam(item, 1);
  if (capacity == ITEM_NO_ID) capacity = 0;
  return static_cast<uint16_t>(std::min<uint32_t>(capacity, ITEM_ROUNDS_MAX) * ITEM_ROUND_UNIT);
}

// The rounds word is a count times ITEM_ROUND_UNIT with the ammunition kind in the bits below; the
// division drops the kind.
uint32_t Loaded(const ItemEntry& e) { return e.rounds / ITEM_ROUND_UNIT; }

// An attachment reuses two fields: upgradeA is 1 while it is mounted, and rounds then holds the
// slot index of its firearm rather than a number of shots.
bool IsAttachedTo(const ItemEntry& attachment, int firearmSlot) {
  return Present(attachment) && ItemGetClass(attachment.id) == ITEM_CLASS_ATTACHMENT && attachment.upgradeA == 1 &&
         attachment.rounds == firearmSlot;
}

void SetLoose(ItemEntry& attachment) {
  attachment.upgradeA = 0;
  attachment.rounds = ITEM_LOOSE;
}

// Copies the levels zero-based, as the nibbles hold them, without the + 1 that ItemEntryLevel
// adds. ItemEquip calls this, so a level changed on the equipped firearm reaches the game work
// only when it is equipped again.
void StoreEquippedLevels(const ItemEntry& firearm) {
  SystemWorkGame& g = g_SystemWork->game;
  g.firepowerLevel = Nibble(firearm.upgradeA, 0);
  g.fireRateLevel = Nibble(firearm.upgradeA, 1);
  g.reloadLevel = Nibble(firearm.upgradeB, 0);
  g.capacityLevel = Nibble(firearm.upgradeB, 1);
}

// Also forgets the last used item, which ItemClearUsable leaves alone.
void ClearUsableWords() {
  if (Inv().usable) std::memset(Inv().usable, 0, sizeof(uint32_t) * Inv().usableWords);
  Inv().used = -1;
}

ItemEntry* FirstFree() {
  if (!Ready()) return nullptr;
  for (uint32_t i = 0; i < Inv().slotCount; ++i)
    if (!Present(Inv().entries[i])) return &Inv().entries[i];
  return nullptr;
}

}  // namespace

// ---- Set-up ---------------------------------------------------------------------------------------

bool ItemInventoryInit() {
  ItemInventory& inv = Inv();
  // Resets the whole state first, so a failed allocation below leaves entries null and Ready()
  // false. The blocks are handed to the inventory only after the three have succeeded.
  inv = ItemInventory{};
  auto* entries = static_cast<ItemEntry*>(
      MemAllocClear(sizeof(ItemEntry) * ITEM_SLOTS, kSource, 0, 0, MEM_AREA_CURRENT, 16));
  auto* stacks = static_cast<ItemStack*>(
      MemAllocClear(sizeof(ItemStack) * ITEM_SLOTS, kSource, 0, 0, MEM_AREA_CURRENT, 16));
  auto* usable = static_cast<uint32_t*>(
      MemAllocClear(sizeof(uint32_t) * ITEM_USABLE_WORDS, kSource, 0, 0, MEM_AREA_CURRENT, 16));
  if (!entries || !stacks || !usable) {
    if (entries) MemFree(entries);
    if (stacks) MemFree(stacks);
    if (usable) MemFree(usable);
    return false;
  }
  inv.entries = entries;
  inv.slotCount = ITEM_SLOTS;
  inv.stacks = stacks;
  inv.usable = usable;
  inv.usableWords = ITEM_USABLE_WORDS;
  ItemInventoryClear();
  return true;
}

void ItemInventoryClear() {
  // Only the present bit is dropped; that is enough for FirstFree to hand the slot out again, and
  // ItemEntryInit wipes the rest then.
  ForEachSlot([](ItemEntry& e) { e.flags &= static_cast<uint8_t>(~ITEM_ENTRY_PRESENT); });
  ClearUsableWords();
  Inv().equipped = nullptr;
  Inv().equippedId = ITEM_NONE;
  Inv().lastAdded = nullptr;
  Inv().stackCount = 0;
}

// ---- Queries --------------------------------------------------------------------------------------

ItemEntry* ItemFind(uint16_t item) { return ItemFindOwned(item, Inv().owner); }

// Returns the first match in slot order. An item may fill several slots, so use ItemCountOwned for
// the total.
ItemEntry* ItemFindOwned(uint16_t item, uint8_t owner) {
  if (!Ready()) return nullptr;
  for (uint32_t i = 0; i < Inv().slotCount; ++i) {
    ItemEntry& e = Inv().entries[i];
    if (Present(e) && e.owner == owner && e.id == item) return &e;
  }
  return nullptr;
}

ItemEntry* ItemEntryAt(uint32_t slot) { return Ready() && slot < Inv().slotCount ? &Inv().entries[slot] : nullptr; }

// Gives -1 for null and for an entry outside the table, such as a temporary copy; callers treat
// that as having no slot.
int ItemIndexOf(const ItemEntry* entry) {
  if (!Ready() || !entry || entry < Inv().entries || entry >= Inv().entries + Inv().slotCount) return -1;
  return static_cast<int>(entry - Inv().entries);
}

ItemEntry* ItemFindFewest(uint16_t item) {
  ItemEntry* best = nullptr;
  ForEachSlot([&](ItemEntry& e) {
    // The strict comparison keeps the lowest slot among equal counts. Taking from the smallest
    // stack first empties slots sooner; a stack of 0 is also a candidate.
    if (Mine(e) && e.id == item && (!best || e.count < best->count)) best = &e;
  });
  return best;
}

uint32_t ItemCount(uint16_t item) { return ItemCountOwned(item, Inv().owner); }

uint32_t ItemCountOwned(uint16_t item, uint8_t owner) {
  uint32_t sum = 0;
  ForEachSlot([&](const ItemEntry& e) {
    if (Present(e) && e.owner == owner && e.id == item) sum += e.count;
  });
  return sum;
}

uint32_t ItemEntryCount(const ItemEntry* entry) { return entry ? entry->count : 0; }
bool ItemEntryPresent(const ItemEntry* entry) { return entry && Present(*entry); }

// The id a firearm acts as with its attachments mounted. Other classes return their own id.
uint16_t ItemEffectiveId(const ItemEntry* entry) {
  if (!entry) return ITEM_NONE;
  uint16_t id = entry->id;
  if (ItemGetClass(id) != ITEM_CLASS_FIREARM) return id;
  const int slot = ItemIndexOf(entry);
  ForEachSlot([&](const ItemEntry& a) {
    uint16_t combined;
    // The result of one combination is the input of the next, so with several attachments the
    // lookup chains in slot order. An attachment with no matching combination leaves the id as it
    // is.
    if (IsAttachedTo(a, slot) && ItemCombineFind(id, a.id, &combined)) id = combined;
  });
  return id;
}

ItemEntry* ItemAttachmentAt(const ItemEntry* firearm, int n) {
  const int slot = ItemIndexOf(firearm);
  if (slot < 0) return nullptr;
  ItemEntry* found = nullptr;
  ForEachSlot([&](ItemEntry& a) {
    // The order of the tests matters: n counts down only on attachments that belong to this
    // firearm. With n = 1 the first match fails the comparison and lowers n to 0, and the second
    // match is returned.
    if (!found && IsAttachedTo(a, slot) && n-- == 0) found = &a;
  });
  return found;
}

// Stats 0 and 1 are the low and high nibble of upgradeA, 2 and 3 those of upgradeB. With upgradeB
// = 0x60, stat 3 gives 6 + 1 = 7. A null firearm or a stat out of range gives level 1.
int ItemEntryLevel(const ItemEntry* firearm, int stat) {
  if (!firearm || stat < 0 || stat >= WEAPON_STATS) return 1;
  const uint8_t byte = stat < 2 ? firearm->upgradeA : firearm->upgradeB;
  return Nibble(byte, stat & 1) + 1;
}

// The value may be WEAPON_UNLIMITED, which is a marker and not a number of rounds; test
// ItemEntryUnlimited before doing arithmetic with it. A missing table value becomes 0.
uint16_t ItemEntryCapacity(const ItemEntry* firearm) {
  if (!firearm) return 0;
  const uint16_t capacity = WeaponSpecParam(firearm->id, ItemEntryLevel(firearm, WEAPON_STAT_CAPACITY));
  return capacity == ITEM_NO_ID ? 0 : capacity;
}

bool ItemEntryUnlimited(const ItemEntry* firearm) { return ItemEntryCapacity(firearm) == WEAPON_UNLIMITED; }

uint32_t ItemEntryShots(const ItemEntry* entry) {
  if (!entry) return 0;
  const uint8_t cls = ItemGetClass(entry->id);
  if (cls == ITEM_CLASS_FIREARM) {
    // These two firearms hold no rounds of their own: what they can fire is the current owner's
    // stock of the matching ammunition.
    if (entry->id == kItemBoltGun) return ItemCount(kItemBolts);
    if (entry->id == kItemLauncher) return ItemCount(kItemCanisters);
    if (OneOf(entry->id, kItemsUnlimitedShot) && ItemEntryUnlimited(entry)) return 1;
    return Loaded(*entry);
  }
  // Among recovery items only ids 8 to 10 count as shots; the others fall through to 0.
  if (cls == ITEM_CLASS_EXPENDABLE || (cls == ITEM_CLASS_RECOVERY && entry->id >= 8 && entry->id <= 10))
    return entry->count;
  return 0;
}

uint32_t ItemCountShots(uint16_t item) {
  // This item reports one shot whether or not an entry is carried, matching ItemSpendShot, which
  // accepts it without taking anything.
  if (item == kItemSpentByCount) return 1;
  uint32_t sum = 0;
  ForEachSlot([&](const ItemEntry& e) {
    if (Mine(e) && e.id == item) sum += ItemEntryShots(&e);
  });
  return sum;
}

// The class comes from equippedId, since the equipped pointer may be null while an expendable is
// still in hand: ItemFireOnce drops the pointer after a throw and keeps the id. Such items are
// summed over their stacks, a firearm through its own entry.
uint32_t ItemEquippedShots() {
  if (!Ready() || Inv().owner == ITEM_OWNER_SECOND) return 0;
  const uint8_t cls = ItemGetClass(Inv().equippedId);
  if (cls == ITEM_CLASS_FIREARM) return ItemEntryShots(Inv().equipped);
  if (cls == ITEM_CLASS_EXPENDABLE || cls == ITEM_CLASS_RECOVERY) return ItemCountShots(Inv().equippedId);
  return 0;
}

// Adds the loose ammunition to what is loaded in the carried weapons whose table row names it.
// With 20 loose rounds and 7 in one matching firearm the answer is 27.
uint32_t ItemCountAmmoFor(uint16_t ammo) {
  uint32_t sum = ItemCount(ammo);
  for (const WeaponSpec& row : kWeaponSpec)
    if (row.ammoItem == ammo) sum += ItemCountShots(row.item);
  return sum;
}

uint32_t ItemCountDocuments() {
  uint32_t n = 0;
  ForEachSlot([&](const ItemEntry& e) {
    if (Mine(e) && ItemGetClass(e.id) == ITEM_CLASS_DOCUMENT) ++n;
  });
  return n;
}

// Fills the shared stacks buffer, so a second call overwrites the first result. The buffer has one
// element per slot and cannot overflow.
uint32_t ItemCollectStacks(uint16_t item) {
  ItemInventory& inv = Inv();
  inv.stackCount = 0;
  if (!Ready()) return 0;
  ForEachSlot([&](ItemEntry& e) {
    if (Mine(e) && e.id == item) inv.stacks[inv.stackCount++] = {&e, e.count};
  });
  // Largest stack first; the stable sort keeps equal stacks in slot order.
  std::stable_sort(inv.stacks, inv.stacks + inv.stackCount,
                   [](const ItemStack& a, const ItemStack& b) { return a.count > b.count; });
  return inv.stackCount;
}

namespace {

constexpr uint16_t kSortOrder[] = {
    127, 126, 125, 254, 169, 4,   24,  0,   7,   32,  70,  14,  2,   1,   56,  35,  37,  33,  39,  3,   41,
    42,  55,  44,  148, 45,  46,  47,  48,  52,  54,  53,  63,  66,  67,  68,  69,  170, 8,   9,   10,  149,
    151, 6,   25,  28,  18,  19,  20,  22,  168, 21,  5,   162, 87,  86,  161, 119, 88,  137, 89,  138, 90,
    91,  92,  93,  95,  96,  97,  94,  98,  99,  100, 101, 102, 103, 104, 185, 186, 187, 184, 188, 189, 190,
    191, 192, 193, 194, 199, 200, 201, 198, 202, 203, 204, 205, 206, 207, 208, 143, 152, 112, 147, 144, 145,
    150, 155, 156, 154, 157, 158, 159, 210, 211, 212, 209, 213, 214, 215, 216, 217, 218, 219,
};
static_assert(sizeof kSortOrder / sizeof kSortOrder[0] == 123);

}  // namespace

// The key is the position in kSortOrder: item 127 gives 0 and item 24 gives 6. Items not listed
// share 255 and so come after the listed ones, whose keys end at 122.
int ItemSortKey(uint16_t item) {
  for (size_t i = 0; i < sizeof kSortOrder / sizeof kSortOrder[0]; ++i)
    if (kSortOrder[i] == item) return static_cast<int>(i);
  return 255;
}

// Writes slot indices, not item ids. With all set, the list keeps one element per slot and marks
// those not held by the current owner with ITEM_LIST_NONE, so the return value is the slot count.
// Otherwise keys come first and valuables and gems follow, and the two counts tell where one part
// ends. The list needs room for slotCount elements in either case.
uint32_t ItemListForScreen(uint16_t* list, bool all, uint32_t* keyCount, uint32_t* valuableCount) {
  uint32_t keys = 0, valuables = 0;
  if (list && Ready()) {
    if (all) {
      for (uint32_t i = 0; i < Inv().slotCount; ++i) list[i] = Mine(Inv().entries[i]) ? static_cast<uint16_t>(i) : uint16_t{ITEM_LIST_NONE};
      if (keyCount) *keyCount = 0;
      if (valuableCount) *valuableCount = 0;
      return Inv().slotCount;
    }
    for (uint32_t i = 0; i < Inv().slotCount; ++i)
      if (Mine(Inv().entries[i]) && ItemGetClass(Inv().entries[i].id) == ITEM_CLASS_KEY) list[keys++] = static_cast<uint16_t>(i);
    for (uint32_t i = 0; i < Inv().slotCount; ++i) {
      const uint8_t cls = ItemGetClass(Inv().entries[i].id);
      if (Mine(Inv().entries[i]) && (cls == ITEM_CLASS_VALUABLE || cls == ITEM_CLASS_GEM))
        list[keys + valuables++] = static_cast<uint16_t>(i);
    }
    // Only the second part is sorted; the keys before it stay in slot order. Valuables with equal
    // sort keys keep their slot order as well.
    std::stable_sort(list + keys, list + keys + valuables, [](uint16_t a, uint16_t b) {
      return ItemSortKey(Inv().entries[a].id) < ItemSortKey(Inv().entries[b].id);
    });
  }
  if (keyCount) *keyCount = keys;
  if (valuableCount) *valuableCount = valuables;
  return keys + valuables;
}

// ---- Changes --------------------------------------------------------------------------------------

void ItemEntryInit(ItemEntry* entry, uint16_t item) {
  if (!entry) return;
  *entry = ItemEntry{};
  entry->id = item;
  // Presence, id and owner are set before the class is handled because ItemCountDocuments below
  // relies on them: a new document in the table counts itself, so the first one gets number 1.
  entry->flags = ITEM_ENTRY_PRESENT;
  entry->owner = Inv().owner;
  const uint8_t cls = ItemGetClass(item);
  if (cls == ITEM_CLASS_FIREARM) {
    // The side story takes its levels from the weapon table and skips the two special cases below,
    // so item 64 keeps its own id there.
    if (g_SystemWork->sysFlags & SYS_FLAG_SIDE_STORY) {
      uint8_t levels[WEAPON_STATS];
      WeaponModeLevels(item, levels);
      entry->upgradeA = PackLevels(levels, 0);
      entry->upgradeB = PackLevels(levels, 2);
    } else if (item == kItemFullUpgrade) {
      entry->upgradeA = kFullUpgradeA;
      entry->upgradeB = kFullUpgradeB;
    } else if (item == kItemPairedPistol) {
      entry->id = kItemPairedStored;
      entry->upgradeA = GameProgressFlagTest(kProgressDoubleFirepower) ? 1 : 0;
    }
    // Has to follow the level bytes and any change of id, since both decide the capacity.
    ItemEntryFillRounds(entry);
  } else if (cls == ITEM_CLASS_ATTACHMENT) {
    entry->rounds = ITEM_LOOSE;
  } else if (cls == ITEM_CLASS_DOCUMENT) {
    entry->upgradeA = static_cast<uint8_t>(ItemCountDocuments());
  }
}

void ItemEntryFillRounds(ItemEntry* firearm) {
  if (firearm) firearm->rounds = FullRounds(firearm->id, ItemEntryLevel(firearm, WEAPON_STAT_CAPACITY));
}

// Money, case size and time change counters and take no slot. For the rest, true means the item
// was accepted, which for one already owned may leave the table unchanged. A count of 0 asks for
// the default amount, except for the case size, which is stored as given.
bool ItemAdd(uint16_t item, uint32_t count) {
  if (!Ready()) return false;
  SystemWork& sw = *g_SystemWork;
  switch (item) {
    case kItemMoney:
      // A count of 3 adds 3000 here, 30 for the small and 300 for the medium pickup; 0 adds the
      // fixed sum.
      sw.game.money += count ? count * 1000 : 5000;
      return true;
    case kItemMoneySmall:
      sw.game.money += count ? count * 10 : 300;
      return true;
    case kItemMoneyMedium:
      sw.game.money += count ? count * 100 : 3000;
      return true;
    case kItemCaseSize:
      Inv().caseSize = static_cast<uint8_t>(count);
      sw.game.caseSize = Inv().caseSize;
      if (sw.sysFlags & SYS_FLAG_TIMED) sw.game.timedScore += count;
      return true;
    case kItemTimer:
      Inv().timerValue = static_cast<uint16_t>(count ? count : kDefaultTimer);
      // The clock runs in frames: the default of 30 adds 30 * 30 = 900.
      if (sw.sysFlags & SYS_FLAG_TIMED) sw.game.timedClock += Inv().timerValue * kTimedFramesPerSecond;
      return true;
    default:
      break;
  }
  ItemParam p;
  ItemGetParam(item, &p);
  if (p.itemClass == ITEM_CLASS_VALUABLE || p.itemClass == ITEM_CLASS_GEM || p.itemClass == ITEM_CLASS_DOCUMENT ||
      p.itemClass == ITEM_CLASS_COLLECTIBLE) {
    // These classes keep one entry per owner. Valuables and gems grow in count up to the limit,
    // while a repeated document or collectible is accepted without a change.
    if (ItemEntry* e = ItemFind(item)) {
      if (p.itemClass == ITEM_CLASS_VALUABLE || p.itemClass == ITEM_CLASS_GEM)
        e->count = static_cast<uint16_t>(std::min<uint32_t>(e->count + (count ? count : p.amount), p.limit));
      return true;
    }
  }
  ItemEntry* slot = FirstFree();
  // Set even when the table is full, so lastAdded is null after such a failure. The money, case,
  // timer and already-owned paths leave the previous value in place.
  Inv().lastAdded = slot;
  if (!slot) return false;
  ItemEntryInit(slot, item);
  if (p.itemClass == ITEM_CLASS_FIREARM || p.itemClass == ITEM_CLASS_ATTACHMENT)
    slot->count = 1;
  else
    slot->count = static_cast<uint16_t>(std::min<uint32_t>(count ? count : p.amount, p.limit));
  return true;
}

bool ItemSpendOneEntry(ItemEntry* entry) {
  if (!entry || !Present(*entry) || entry->count == 0) return false;
  // The entry's slot is free after its last unit is spent; a caller that keeps the pointer has to
  // check ItemEntryPresent.
  if (--entry->count == 0) ItemRemove(entry);
  return true;
}

bool ItemUseOne(uint16_t item) { return ItemSpendOneEntry(ItemFind(item)); }

void ItemDiscard(ItemEntry* entry) {
  if (!entry) return;
  entry->count = 0;
  ItemRemove(entry);
}

// Frees the slot and repairs what refers to it. The fields other than the present bit stay, which
// is why the id and index can still be read below.
void ItemRemove(ItemEntry* entry) {
  if (!entry || !Ready()) return;
  // Must come first: when an attachment is removed, the re-equip below works out the effective id,
  // and only a cleared bit keeps the removed part out of it.
  entry->flags &= static_cast<uint8_t>(~ITEM_ENTRY_PRESENT);
  if (ItemGetClass(entry->id) == ITEM_CLASS_FIREARM || entry->id == kItemSpentByCount) {
    const int slot = ItemIndexOf(entry);
    ForEachSlot([&](ItemEntry& a) {
      if (Present(a) && ItemGetClass(a.id) == ITEM_CLASS_ATTACHMENT && a.rounds == slot) SetLoose(a);
    });
    if (Inv().equipped == entry) ItemEquip(nullptr);
  } else if (ItemGetClass(Inv().equippedId) == ITEM_CLASS_FIREARM && Inv().equipped) {
    // Equipping the same firearm again recomputes equippedId, in case the removed entry was one of
    // its attachments.
    ItemEquip(Inv().equipped);
  }
}

void ItemRemoveClass(uint8_t itemClass) {
  ForEachSlot([&](ItemEntry& e) {
    if (Mine(e) && ItemGetClass(e.id) == itemClass) ItemDiscard(&e);
  });
}

// Null empties the hand and succeeds. A refused entry (second owner, count 0 or a class that
// cannot be held) leaves the current weapon as it was.
bool ItemEquip(ItemEntry* entry) {
  if (!Ready()) return false;
  if (!entry) {
    Inv().equipped = nullptr;
    Inv().equippedId = ITEM_NONE;
    return true;
  }
  if (Inv().owner == ITEM_OWNER_SECOND || entry->count == 0) return false;
  const uint8_t cls = ItemGetClass(entry->id);
  if (cls != ITEM_CLASS_FIREARM && cls != ITEM_CLASS_EXPENDABLE && cls != ITEM_CLASS_RECOVERY) return false;
  Inv().equipped = entry;
  // The pointer keeps the entry and the id keeps what it acts as with its attachments, so
  // equippedId may differ from equipped->id.
  Inv().equippedId = ItemEffectiveId(entry);
  entry->rounds &= static_cast<uint16_t>(~ITEM_AMMO_KIND_MASK);
  if (cls == ITEM_CLASS_FIREARM) StoreEquippedLevels(*entry);
  return true;
}

// True means the shot may go ahead, not that something was taken: unlimited firearms and item 109
// pass without a change.
bool ItemSpendShot(ItemEntry* entry) {
  if (!entry) return false;
  const uint8_t cls = ItemGetClass(entry->id);
  if (entry->id == kItemSpentByCount || (cls == ITEM_CLASS_FIREARM && ItemEntryUnlimited(entry))) return true;
  if (cls == ITEM_CLASS_FIREARM) {
    if (entry->id == kItemLauncher) return ItemUseOne(kItemCanisters);
    if (entry->id == kItemBoltGun) return ItemUseOne(kItemBolts);
    if (Loaded(*entry) == 0) return false;
    entry->rounds = static_cast<uint16_t>(entry->rounds - ITEM_ROUND_UNIT);
    return true;
  }
  if (cls == ITEM_CLASS_EXPENDABLE || cls == ITEM_CLASS_RECOVERY) {
    // The hand is emptied before the unit is taken, even if more units remain. ItemEquip(nullptr)
    // clears the id too, so the next ItemFireOnce finds nothing to fire.
    if (OneOf(entry->id, kItemsUnequipOnSpend)) ItemEquip(nullptr);
    return ItemSpendOneEntry(entry);
  }
  return false;
}

bool ItemFireOnce() {
  if (!Ready()) return false;
  ItemInventory& inv = Inv();
  const uint16_t id = inv.equippedId;
  const uint8_t cls = ItemGetClass(id);
  if (cls == ITEM_CLASS_FIREARM) return ItemSpendShot(inv.equipped);
  if (cls != ITEM_CLASS_EXPENDABLE && cls != ITEM_CLASS_RECOVERY) return false;
  if (inv.equipped && Present(*inv.equipped) && inv.equipped->id == id) {
    ItemEntry* entry = inv.equipped;
    const bool spent = ItemSpendShot(entry);
    // Only the pointer is dropped. equippedId stays, so the next throw goes through ItemFindFewest
    // and draws on the smallest stack left.
    if (id != kItemSpentByCount) inv.equipped = nullptr;
    return spent;
  }
  return ItemSpendShot(ItemFindFewest(id));
}

namespace {

bool KindSwitchItem(uint16_t id) { return OneOf(id, kItemsKindSwitch); }
uint8_t AmmoKind(const ItemEntry& e) { return e.rounds & ITEM_AMMO_KIND_MASK; }
uint16_t AmmoFor(const ItemEntry& e, uint8_t kind) { return WeaponAmmoItem(ItemEffectiveId(&e), kind); }
bool HaveAny(uint16_t item) { return item != ITEM_NO_ID && ItemFind(item) != nullptr; }

}  // namespace

// Unlimited firearms answer true without ammunition. A capacity of 0 gives false, because the
// loaded count is already at least that.
bool ItemCanReload(const ItemEntry* firearm, bool allowKindSwitch) {
  if (!firearm) return false;
  const uint16_t effective = ItemEffectiveId(firearm);
  if (effective == kItemLauncher || effective == kItemBoltGun) return false;
  if (ItemEntryUnlimited(firearm)) return true;
  if (Loaded(*firearm) >= ItemEntryCapacity(firearm)) return false;
  if (HaveAny(AmmoFor(*firearm, AmmoKind(*firearm)))) return true;
  // The ^ 1 asks for the other kind, so true here does not mean that the current kind can be
  // loaded.
  return allowKindSwitch && KindSwitchItem(firearm->id) && HaveAny(AmmoFor(*firearm, AmmoKind(*firearm) ^ 1));
}

// Returns whether rounds were moved, or true at once for an unlimited firearm.
bool ItemReload(ItemEntry* firearm, bool allowKindSwitch) {
  if (g_SystemWork->game.status1 & STATUS1_NO_RELOAD) return false;
  if (!firearm || ItemGetClass(firearm->id) != ITEM_CLASS_FIREARM) return false;
  if (ItemEntryUnlimited(firearm)) return true;
  if (allowKindSwitch && KindSwitchItem(firearm->id) && ItemEquippedShots() == 0) {
    const uint16_t ammo = AmmoFor(*firearm, AmmoKind(*firearm));
    if (ammo == ITEM_NO_ID || ItemCount(ammo) == 0) {
      // Flips only the lowest bit, which changes the kind and leaves the count of rounds
      // untouched.
      firearm->rounds ^= 1;
      if (Inv().equipped == firearm) g_SystemWork->game.weaponAmmoKind = AmmoKind(*firearm);
    }
  }
  bool loaded = false;
  for (;;) {
    const uint16_t ammo = AmmoFor(*firearm, AmmoKind(*firearm));
    // The ammunition is tested again besides ItemCanReload, since that may have said yes on
    // account of the other kind. Each pass takes from the smallest stack, so several small stacks
    // can fill one magazine.
    if (!ItemCanReload(firearm, allowKindSwitch) || ammo == ITEM_NO_ID || ItemCount(ammo) == 0) break;
    const uint16_t before = firearm->rounds;
    ItemCombine(firearm, ItemFindFewest(ammo), true);
    if (firearm->rounds == before) break;  // nothing moved (a stack of 0 left behind)
    loaded = true;
  }
  return loaded;
}

bool ItemReloadEquipped() { return ItemReload(Inv().equipped, false); }
bool ItemCanReloadEquipped() { return ItemCanReload(Inv().equipped, false); }

void ItemSetUsable(uint16_t item) {
  // One bit per item id, 32 to a word: item 70 lands in word 2. Ids past the table are ignored
  // here and read as not usable.
  if (Inv().usable && item < Inv().usableWords * 32) Inv().usable[item / 32] |= FlagMask(item);
}

void ItemClearUsable() {
  if (Inv().usable) std::memset(Inv().usable, 0, sizeof(uint32_t) * Inv().usableWords);
}

bool ItemIsUsable(uint16_t item) {
  return Inv().usable && item < Inv().usableWords * 32 && (Inv().usable[item / 32] & FlagMask(item)) != 0;
}

// Answers true once for a use: the record is reset to -1, so asking again gives false until
// another item is used.
bool ItemTakeUsed(uint16_t item) {
  if (!Ready() || Inv().used != static_cast<int16_t>(item)) return false;
  Inv().used = -1;
  return true;
}

void ItemResetOwner() {
  ClearUsableWords();
  Inv().owner = g_SystemWork->game.playerKind == 1 ? ITEM_OWNER_SECOND : ITEM_OWNER_MAIN;
}

// Moves the second owner's items to the main owner in two passes: the first turns case items and
// merges valuables, the second changes ownership. True means that at least one case item was
// turned and now has to be placed again.
bool ItemTransferOwner() {
  if (!Ready()) return false;
  bool turned = false;
  ForEachSlot([&](ItemEntry& e) {
    if (!Present(e) || e.owner != ITEM_OWNER_SECOND) return;
    const uint8_t cls = ItemGetClass(e.id);
    if ((cls >= ITEM_CLASS_FIREARM && cls <= 4) || cls == ITEM_CLASS_RECOVERY) {
      const uint8_t x = e.x;
      // A quarter turn of the place: x = 3, y = 4 becomes x = 6, y = 3. The old x is saved first
      // because the next line needs it.
      e.x = static_cast<uint8_t>(10 - e.y);
      e.y = x;
      // The mirror bit (4) is kept and the lower two bits wrap: 1 becomes 2, and 7 becomes 4.
      e.rotation = static_cast<uint8_t>((e.rotation & 4) | ((e.rotation + 1) & 3));
      e.placed = 0;
      turned = true;
    } else if (cls == ITEM_CLASS_VALUABLE || cls == ITEM_CLASS_GEM) {
      if (ItemEntry* mine = ItemFindOwned(e.id, ITEM_OWNER_MAIN)) {
        // The sum is held to the item's limit and the second entry's slot is freed, so the next
        // pass skips it.
        mine->count = static_cast<uint16_t>(std::min<uint32_t>(mine->count + e.count, ItemGetLimit(e.id)));
        e.flags &= static_cast<uint8_t>(~ITEM_ENTRY_PRESENT);
      }
    }
  });
  const uint8_t owner = Inv().owner;
  // ItemAdd looks up and creates entries for the current owner, so the owner has to be the main
  // one during this pass; it is put back afterwards.
  Inv().owner = ITEM_OWNER_MAIN;
  ForEachSlot([&](ItemEntry& e) {
    if (!Present(e) || e.owner != ITEM_OWNER_SECOND) return;
    if (ItemGetClass(e.id) == ITEM_CLASS_DOCUMENT)
      ItemAdd(e.id, 1);
    else
      e.owner = ITEM_OWNER_MAIN;
  });
  Inv().owner = owner;
  return turned;
}

void ItemDropUnplaced(const ItemEntry* kept) {
  ForEachSlot([&](ItemEntry& e) {
    // Applies to the current owner's entries outside the case, sparing kept, which may be null.
    // The class test below leaves keys, valuables and documents alone, as they do not need a
    // place.
    if (!Mine(e) || &e == kept || e.placed) return;
    const uint8_t cls = ItemGetClass(e.id);
    if (cls != ITEM_CLASS_FIREARM && cls != ITEM_CLASS_AMMO && cls != ITEM_CLASS_EXPENDABLE &&
        cls != ITEM_CLASS_RECOVERY && cls != ITEM_CLASS_ATTACHMENT)
      return;
    // Noted before the removal because ItemRemove empties the hand for a firearm but not for an
    // equipped expendable or recovery item.
    const bool wasEquipped = Inv().equipped == &e;
    ItemRemove(&e);
    if (wasEquipped) ItemEquip(nullptr);
  });
}

// ---- The save block -------------------------------------------------------------------------------

namespace {

enum : uint32_t { AT_EQUIPPED_ID = 0, AT_EQUIPPED_SLOT = 2 };
enum : uint32_t { REC_ID = 0, REC_VALUE = 2, REC_ROUNDS = 4, REC_ZERO = 6, REC_X = 8, REC_Y = 9, REC_ROTATION = 10, REC_PLACED = 11 };
constexpr uint16_t kOwnerBit = 0x8000, kEmptyRecord = 0xFFFF;
enum : uint8_t { ROTATION_CODES = 8 };

// For these classes the value word carries the two level bytes instead of a count, and the rounds
// word is kept as it stands. An attachment's mounted mark and firearm slot are saved that way.
bool HoldsLevels(uint8_t cls) { return cls == ITEM_CLASS_FIREARM || cls == ITEM_CLASS_ATTACHMENT; }

}  // namespace

void ItemSave(void* block) {
  if (!block) return;
  auto* out = static_cast<uint8_t*>(block);
  std::memset(out, 0, ITEM_SAVE_SIZE);
  // Writes one record per slot, free ones included, so the slot indices inside attachments still
  // point to the right firearm after loading.
  for (uint32_t i = 0; i < ITEM_SLOTS; ++i) {
    uint8_t* rec = out + ITEM_SAVE_RECORDS_AT + i * ITEM_SAVE_RECORD;
    const ItemEntry* e = ItemEntryAt(i);
    if (!e || !Present(*e)) {
      KbnStoreU16(rec + REC_ID, kEmptyRecord);
      continue;
    }
    const uint8_t cls = ItemGetClass(e->id);
    KbnStoreU16(rec + REC_ID, static_cast<uint16_t>(e->id | (e->owner == ITEM_OWNER_SECOND ? kOwnerBit : 0)));
    // upgradeA is the low byte: 0x06 and 0x60 are stored as 0x6006. The count is left out, and
    // ItemLoad sets it to 1.
    KbnStoreU16(rec + REC_VALUE, HoldsLevels(cls) ? static_cast<uint16_t>(e->upgradeA | (e->upgradeB << 8)) : e->count);
    KbnStoreU16(rec + REC_ROUNDS, HoldsLevels(cls) ? e->rounds : cls == ITEM_CLASS_DOCUMENT ? e->upgradeA : 0);
    rec[REC_X] = e->x;
    rec[REC_Y] = e->y;
    rec[REC_ROTATION] = e->rotation;
    rec[REC_PLACED] = e->placed;
  }
  KbnStoreU16(out + AT_EQUIPPED_ID, Inv().equippedId);
  const int equipped = ItemIndexOf(Inv().equipped);
  KbnStoreU16(out + AT_EQUIPPED_SLOT, equipped < 0 ? kEmptyRecord : static_cast<uint16_t>(equipped));
}

void ItemLoad(const void* block) {
  if (!block || !Ready()) return;
  const auto* in = static_cast<const uint8_t*>(block);
  const uint8_t owner = Inv().owner;
  for (uint32_t i = 0; i < ITEM_SLOTS; ++i) {
    const uint8_t* rec = in + ITEM_SAVE_RECORDS_AT + i * ITEM_SAVE_RECORD;
    ItemEntry& e = Inv().entries[i];
    const uint16_t raw = KbnLoadU16(rec + REC_ID);
    // Tested before the owner bit is split off, because the empty mark 0xFFFF has that bit set as
    // well.
    if (raw == kEmptyRecord) {
      e = ItemEntry{};
      continue;
    }
    // ItemEntryInit takes the owner from the inventory, so it is switched for each record and
    // restored after the loop.
    Inv().owner = (raw & kOwnerBit) ? ITEM_OWNER_SECOND : ITEM_OWNER_MAIN;
    ItemEntryInit(&e, static_cast<uint16_t>(raw & ~kOwnerBit));
    const uint8_t cls = ItemGetClass(e.id);
    const uint16_t value = KbnLoadU16(rec + REC_VALUE);
    const uint16_t rounds = KbnLoadU16(rec + REC_ROUNDS);
    if (HoldsLevels(cls)) {
      e.upgradeA = static_cast<uint8_t>(value);
      e.upgradeB = static_cast<uint8_t>(value >> 8);
      e.rounds = rounds;
      e.count = 1;
    } else {
      // Holds a saved count to the item's limit, with a limit of 0 taken as 1: a stored 50 with
      // limit 30 loads as 30, and with limit 0 as 1.
      e.count = static_cast<uint16_t>(std::min<uint32_t>(value, std::max<uint16_t>(ItemGetLimit(e.id), 1)));
      // Replaces the number ItemEntryInit just gave, which depended on how many documents had been
      // read so far.
      if (cls == ITEM_CLASS_DOCUMENT) e.upgradeA = static_cast<uint8_t>(rounds);
    }
    e.x = rec[REC_X];
    e.y = rec[REC_Y];
    e.rotation = rec[REC_ROTATION] < ROTATION_CODES ? rec[REC_ROTATION] : 0;
    // The place counts only when the mark is exactly 1 and both coordinates are in range; x = 30
    // or y = 16 loads the item as unplaced.
    e.placed = rec[REC_PLACED] == 1 && e.x < kCaseMaxHalfWidth && e.y < kCaseMaxHalfHeight ? 1 : 0;
  }
  Inv().owner = owner;
  // Links are checked once every slot is read: an attachment must name a present firearm's slot.
  for (uint32_t i = 0; i < ITEM_SLOTS; ++i) {
    ItemEntry& e = Inv().entries[i];
    if (!Present(e)) continue;
    const uint8_t cls = ItemGetClass(e.id);
    if (cls == ITEM_CLASS_ATTACHMENT) {
      const ItemEntry* firearm = ItemEntryAt(e.rounds);
      if (e.rounds != ITEM_LOOSE && (!firearm || !Present(*firearm) || ItemGetClass(firearm->id) != ITEM_CLASS_FIREARM))
        SetLoose(e);
    } else if (cls == ITEM_CLASS_FIREARM && !ItemEntryUnlimited(&e)) {
      const uint16_t capacity = std::min<uint16_t>(ItemEntryCapacity(&e), ITEM_ROUNDS_MAX);
      // Cuts the loaded rounds to the capacity at the saved level and puts the ammunition kind
      // back into the low bits, which the multiplication leaves empty.
      if (Loaded(e) > capacity)
        e.rounds = static_cast<uint16_t>(capacity * ITEM_ROUND_UNIT | AmmoKind(e));
    }
  }
  const uint16_t slot = KbnLoadU16(in + AT_EQUIPPED_SLOT);
  ItemEntry* equipped = ItemEntryAt(slot);
  // The empty mark or a free slot gives a null pointer. The id is restored separately, so an
  // expendable in hand without an entry pointer survives a save.
  Inv().equipped = equipped && Present(*equipped) ? equipped : nullptr;
  Inv().equippedId = KbnLoadU16(in + AT_EQUIPPED_ID);
}
