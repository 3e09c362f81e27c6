// ItemInventory: the one store of everything the player carries: 384 entries shared by the main
// character (owner 0) and the second character (owner 1), the equipped item, the usable-item bits that
// room scripts raise and read back, and the money and case-size pickups. Queries look at the current
// owner's present entries unless an owner is named. Until ItemInventoryInit has taken its memory every
// operation answers null, 0 or false.
#pragma once

#include <cstdint>

enum : uint32_t { ITEM_SLOTS = 384, ITEM_USABLE_WORDS = 9 };
enum : uint8_t { ITEM_ENTRY_PRESENT = 0x1 };
enum : uint8_t { ITEM_OWNER_MAIN = 0, ITEM_OWNER_SECOND = 1 };
// A rounds word: loaded rounds x 8 plus the ammunition kind in the low three bits; an attachment's
// rounds word is its firearm's slot, ITEM_LOOSE when it is loose.
enum : uint16_t { ITEM_ROUND_UNIT = 8, ITEM_AMMO_KIND_MASK = 0x7, ITEM_LOOSE = 0xFFFF };
// The most rounds a rounds word holds (its 13 upper bits).
enum : uint16_t { ITEM_ROUNDS_MAX = 0x1FFF };
// A screen list's empty place.
enum : uint16_t { ITEM_LIST_NONE = 0xFFFF };

struct ItemEntry {
  uint16_t id;
  uint16_t count;     // a firearm or attachment entry holds 1
  uint8_t flags;      // ITEM_ENTRY_PRESENT
  uint8_t owner;
  uint8_t upgradeA;   // firearm: firepower - 1 (low nibble), firing speed - 1; attachment: 1 attached;
                      // document: its order of receipt
  uint8_t upgradeB;   // firearm: reload speed - 1 (low nibble), capacity - 1
  uint16_t rounds;
  uint8_t x, y;       // case position in half cells
  uint8_t rotation;   // 0 to 7 (case grid)
  uint8_t placed;     // 1 in the case grid, 0 in the overflow area or never placed
};
static_assert(sizeof(ItemEntry) == 14);

struct ItemStack {
  ItemEntry* entry;
  uint16_t count;
};

struct ItemInventory {
  uint32_t* usable = nullptr;  // one bit per item id, from the top bit of word 0
  uint32_t usableWords = 0;
  int16_t used = -1;           // the item last used where a room asked for it, -1 none
  ItemEntry* equipped = nullptr;
  uint16_t equippedId = 2048;  // the equipped entry's effective id, 2048 for an empty hand
  uint8_t useTarget = 0;       // 0 the main character, 1 the partner
  uint8_t owner = 0;           // the current owner
  ItemEntry* entries = nullptr;
  uint32_t slotCount = 0;
  ItemEntry* lastAdded = nullptr;
  ItemStack* stacks = nullptr;  // ItemCollectStacks's list
  uint32_t stackCount = 0;
  uint8_t caseSize = 0;        // 0 to 3
  uint16_t timerValue = 0;     // the count of the last timer pickup
};
extern ItemInventory g_ItemInventory;

// Takes the slots, the stack list and the usable words from the current memory area; false (and no
// inventory) when an allocation fails. Clears it.
bool ItemInventoryInit();
// Every present bit and the usable bits cleared; no item used.
void ItemInventoryClear();

// ---- Queries --------------------------------------------------------------------------------------

ItemEntry* ItemFind(uint16_t item);
ItemEntry* ItemFindOwned(uint16_t item, uint8_t owner);
ItemEntry* ItemEntryAt(uint32_t slot);  // any slot, present or not; null past the slots
int ItemIndexOf(const ItemEntry* entry);  // -1 for none
ItemEntry* ItemFindFewest(uint16_t item);
uint32_t ItemCount(uint16_t item);
uint32_t ItemCountOwned(uint16_t item, uint8_t owner);
uint32_t ItemEntryCount(const ItemEntry* entry);
bool ItemEntryPresent(const ItemEntry* entry);
// The entry's id; a firearm's combined with the attachments fitted to it, in slot order.
uint16_t ItemEffectiveId(const ItemEntry* entry);
ItemEntry* ItemAttachmentAt(const ItemEntry* firearm, int n);
// A firearm's upgrade level (1 to 16) of stat 0 to 3.
int ItemEntryLevel(const ItemEntry* firearm, int stat);
// The capacity at the firearm's capacity level.
uint16_t ItemEntryCapacity(const ItemEntry* firearm);
bool ItemEntryUnlimited(const ItemEntry* firearm);
uint32_t ItemEntryShots(const ItemEntry* entry);
uint32_t ItemCountShots(uint16_t item);
uint32_t ItemEquippedShots();
uint32_t ItemCountAmmoFor(uint16_t ammo);
uint32_t ItemCountDocuments();
// The current owner's present entries of the id with their counts, largest first; their number.
uint32_t ItemCollectStacks(uint16_t item);
// With `all`: for each slot its index or ITEM_LIST_NONE, and 384. Else the key items' slots in slot
// order, then the valuables' and gems' by ItemSortOrder; both counts; their sum. The buffer holds 384.
uint32_t ItemListForScreen(uint16_t* list, bool all, uint32_t* keyCount, uint32_t* valuableCount);
// The place of an id in the valuables' order, 255 when absent.
int ItemSortKey(uint16_t item);

// ---- Changes --------------------------------------------------------------------------------------

// Sets the entry up for the id as a fresh entry of the current owner (levels, full magazine, order).
void ItemEntryInit(ItemEntry* entry, uint16_t item);
// A full magazine at the firearm's capacity level (level 1's where that is unlimited), ammunition
// kind 0.
void ItemEntryFillRounds(ItemEntry* firearm);
bool ItemAdd(uint16_t item, uint32_t count);
bool ItemUseOne(uint16_t item);
bool ItemSpendOneEntry(ItemEntry* entry);
void ItemDiscard(ItemEntry* entry);
void ItemRemove(ItemEntry* entry);
void ItemRemoveClass(uint8_t itemClass);
bool ItemEquip(ItemEntry* entry);
bool ItemSpendShot(ItemEntry* entry);
bool ItemFireOnce();
bool ItemCanReload(const ItemEntry* firearm, bool allowKindSwitch);
bool ItemReload(ItemEntry* firearm, bool allowKindSwitch);
bool ItemReloadEquipped();
bool ItemCanReloadEquipped();
void ItemSetUsable(uint16_t item);
void ItemClearUsable();
bool ItemIsUsable(uint16_t item);
bool ItemTakeUsed(uint16_t item);
void ItemResetOwner();
bool ItemTransferOwner();
void ItemDropUnplaced(const ItemEntry* kept);

// ---- The save block -------------------------------------------------------------------------------

enum : uint32_t { ITEM_SAVE_SIZE = 4612, ITEM_SAVE_RECORD = 12, ITEM_SAVE_RECORDS_AT = 4 };
void ItemSave(void* block);
// Reads a block from a file: an equipped slot or an attachment's link outside the slots, a link to an
// entry that is no firearm, counts above the limit, rounds above the capacity, rotation codes above 7
// and places outside the largest case are taken as no equipped entry, loose, the limit, the capacity,
// code 0 and not placed.
void ItemLoad(const void* block);
