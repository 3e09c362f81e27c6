// What the player does with items from the item and case screens: using one (healing the main
// character or the partner, raising a maximum, a key item where a room asks for it), combining two
// entries (loading rounds, fitting an attachment, mixing recovery items, setting gems, merging
// stacks) and fitting an attachment to a firearm. Every refusal is a plain false.
#pragma once

#include <cstdint>

struct ItemEntry;

bool ItemUse(ItemEntry* entry);
// Adds to the use target's hit points up to its maximum; false at the maximum or for a target other
// than 0 (the main character) or 1 (the partner).
bool ItemHeal(int amount);
// Non-zero when something happened (rounds loaded, an attachment fitted, a result made, a stack
// topped up). With useEffective the firearms' effective ids are compared, and only then do rounds load.
int ItemCombine(ItemEntry* first, ItemEntry* second, bool useEffective);
bool ItemAttach(ItemEntry* firearm, ItemEntry* attachment);
