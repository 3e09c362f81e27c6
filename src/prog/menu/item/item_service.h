// The inventory as the game states, the runtime, the shop stock and the trigger areas' forms call it.
#pragma once

#include <cstdint>

// The item system's set-up at boot.
void ItemSetup();

// The 4,612-byte save block's size, and the kept weapons armed again.
uint32_t ItemSaveSize();
void ItemRearmKept();

// How many of the item the character (0 the main character) carries.
int ItemCountOf(int character, int item);

// Whether the knife item is carried.
bool ItemKnifeCarried();

// The class byte of the item's parameters (ItemGetParam): 1 and 9 are held singly.
int ItemClassGet(int item);

// The weapon's current level in upgrade kind 0 ... 3, and its companion (ammunition) item.
int WeaponLevelGet(int weapon, int kind);
int WeaponCompanionItem(int weapon);

// An item's default pickup count and stack limit (false for an unknown item), adding it to the case
// (1 when added), its automatic placement into the case grid (1 when placed), its use at once, and the
// item table's per-frame use bits (bit n below ITEM_USE_BITS; cleared by the trigger-area pass).
bool ItemGetParam(int item, int* defaultCount, int* stackLimit);
int ItemAdd(int item, int count);
int CaseAutoPlace(int item, int count, int slot);
void ItemUse(int item, int count);
void ItemUseBitSet(uint32_t n);
void ItemUseBitsClear();
