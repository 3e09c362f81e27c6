// The fixed item sets a new game, the bonus modes and the shooting gallery hand out. Each set takes
// one of each case item (124 to 127), adds its own case item, places its items with CaseAutoPlace in
// their order (firearms with their given levels and a full magazine, attachments fitted where the set
// says) and equips the first firearm it lists.
#pragma once

#include <cstdint>

// The inventory of a new game or bonus mode, by SystemWork's system flags; then the equipped weapon's
// number and variant into SystemWork.
void ItemInitNewGame();
void ItemStartingSet();
// 0 the bonus scenario, 1 the side story.
void ItemBonusModeSet(int selector);
// The timed mode by the character selector (the scenario kind), each set after the small case;
// false for selector 1, which gets the case and no item.
bool ItemTimedModeSet(int selector);
// The shooting gallery's loadouts 0 and 1 (its room keeps the inventory block around them).
void ItemGallerySet(int choice);
// The equipped weapon's number and variant into SystemWork (255 for an id without a weapon row).
void ItemStoreEquippedWeapon();
