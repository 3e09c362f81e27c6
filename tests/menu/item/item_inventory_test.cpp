/*
 * Checks the inventory operations, from adding and equipping to saving and loading, against the
 * global g_ItemInventory and the game record in g_SystemWork. Most cases build entries with the
 * fixture's Add, keep the returned pointers and then read the same slots again after each call, so
 * the order of calls inside a test matters. The owner field decides who receives an added entry,
 * so tests switch it before adding and switch it back afterwards. The closing case leaves the
 * fixture out and works on an inventory that was merely value-initialised.
 */
#include "prog/menu/item/item_inventory.h"

#include <gtest/gtest.h>

#include "menu/item_fixtures.h"
#include "prog/menu/item/item_use.h"
#include "prog/runtime/memory/sys_flag.h"

namespace menu_item_item_inventory_test {

namespace {

using menu_test::ItemTest;
using menu_test::SaveBlock;

TEST_F(ItemTest, AmmunitionNeverTopsUpButValuablesAndDocumentsStayOneEntry) {
  // A second pickup of item 4 opens its own entry although 40 + 30 is above no single entry's
  // content; ItemCount is what adds the entries together.
  ItemEntry* stack = Add(4, 40);
  ASSERT_NE(stack, nullptr);
  ItemEntry* second = Add(4, 30);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, stack);
  EXPECT_EQ(stack->count, 40);
  EXPECT_EQ(second->count, 30);
  EXPECT_EQ(ItemCount(4), 70u);

  // Item 88 merges into one entry and stops at its limit: 990 + 20 would be 1010, so 999 is kept
  // and the other 11 are lost. The add still reports success.
  ItemEntry* gem = Add(88, 990);
  ASSERT_NE(gem, nullptr);
  EXPECT_TRUE(ItemAdd(88, 20));
  EXPECT_EQ(gem->count, 999);
  EXPECT_EQ(ItemCount(88), 999u);

  // A repeated document is accepted without a second entry or a higher count. For documents
  // upgradeA holds the order of receipt, and the repeat does not advance it, so 173 gets number 2.
  ASSERT_TRUE(ItemAdd(172, 1));
  EXPECT_TRUE(ItemAdd(172, 1));
  EXPECT_EQ(ItemCount(172), 1u);
  EXPECT_EQ(ItemCountDocuments(), 1u);
  EXPECT_EQ(ItemFind(172)->upgradeA, 1);  // the first document received
  ASSERT_TRUE(ItemAdd(173, 1));
  EXPECT_EQ(ItemFind(173)->upgradeA, 2);
}

TEST_F(ItemTest, PickupsWithoutEntries) {
  // These ids change counters instead of filling slots. A count of 0 stands for the item's own
  // amount: 113 has amount 5 and pays 5000, while two of 120 pay 20.
  g_SystemWork->game.money = 0;
  EXPECT_TRUE(ItemAdd(113, 0));
  EXPECT_TRUE(ItemAdd(120, 2));
  EXPECT_TRUE(ItemAdd(121, 0));
  EXPECT_EQ(g_SystemWork->game.money, 5000u + 20u + 3000u);
  g_SystemWork->sysFlags |= SYS_FLAG_TIMED;
  EXPECT_TRUE(ItemAdd(115, 2));
  EXPECT_TRUE(ItemAdd(117, 0));
  EXPECT_EQ(g_ItemInventory.caseSize, 2);
  EXPECT_EQ(g_SystemWork->game.caseSize, 2);
  EXPECT_EQ(g_SystemWork->game.timedScore, 2u);
  // Item 117 was added with count 0 and so brings its amount of 30. The clock receives 30 times
  // that, 900.
  EXPECT_EQ(g_ItemInventory.timerValue, 30);
  EXPECT_EQ(g_SystemWork->game.timedClock, 900u);
  EXPECT_EQ(PresentEntries(), 0u);
}

TEST_F(ItemTest, NewFirearmsAreFullAndItem64IsStoredAs33) {
  ItemEntry* pistol = Add(64);
  ASSERT_NE(pistol, nullptr);
  // The id is changed on storing, so a later search for 64 would not find this entry; it has to
  // look for 33.
  EXPECT_EQ(pistol->id, 33);
  EXPECT_EQ(ItemEntryLevel(pistol, 0), 1);
  // The rounds field keeps the magazine count times 8, so ten rounds read as 80. Code that sets or
  // shows rounds has to scale by 8.
  EXPECT_EQ(pistol->rounds, 10 * 8);
  // With progress flag 48 set, the next item 64 arrives with its first level at 2 instead of 1.
  GameProgressFlagSet(48);
  ItemEntry* better = Add(64);
  EXPECT_EQ(ItemEntryLevel(better, 0), 2);
  ItemEntry* full = Add(52);
  EXPECT_EQ(ItemEntryLevel(full, 0), 7);
  EXPECT_EQ(ItemEntryLevel(full, 3), 7);
  EXPECT_TRUE(ItemEntryUnlimited(full));
  // An unlimited firearm reports one shot, enough to count as loaded, and not the size of its
  // magazine.
  EXPECT_EQ(ItemEntryShots(full), 1u);
  // Both of item 65's levels are unlimited: the magazine holds what the word keeps, not 0.
  ItemEntry* wide = Add(65);
  EXPECT_EQ(wide->rounds / 8, ITEM_ROUNDS_MAX);
  ItemEntry* scope = Add(69);
  // An attachment has no magazine, so the same field names the slot of the firearm it is fitted
  // to. ITEM_LOOSE means it is fitted to none.
  EXPECT_EQ(scope->rounds, ITEM_LOOSE);
  EXPECT_EQ(scope->count, 1);
  g_SystemWork->sysFlags |= SYS_FLAG_SIDE_STORY;
  ItemEntry* side = Add(83);
  EXPECT_EQ(ItemEntryLevel(side, 0), 7);
}

TEST_F(ItemTest, AnAttachmentChangesTheEquippedIdUntilItGoes) {
  ItemEntry* gun = Add(47);
  ItemEntry* scope = Add(69);
  ASSERT_TRUE(ItemEquip(gun));
  EXPECT_EQ(g_ItemInventory.equippedId, 47);
  ASSERT_TRUE(ItemAttach(gun, scope));
  // equippedId follows the effective id, which is 108 for 47 with 69 fitted. The entry itself
  // still stores 47, so the pointer and the id have to be read as two separate facts.
  EXPECT_EQ(g_ItemInventory.equippedId, 108);
  EXPECT_EQ(ItemEffectiveId(gun), 108);
  EXPECT_EQ(ItemAttachmentAt(gun, 0), scope);
  // Removing the attachment has to refresh equippedId as well, or the hand would go on naming the
  // combined weapon 108 while the slot holds a plain 47.
  ItemRemove(scope);
  EXPECT_EQ(g_ItemInventory.equippedId, 47);
  EXPECT_EQ(g_ItemInventory.equipped, gun);

  // Removing the firearm sets its attachments loose and empties the hand.
  ItemEntry* scope2 = Add(69);
  ItemAttach(gun, scope2);
  // The link in scope2 names the firearm's slot. If it survived the removal, it would point at
  // whatever entry took that slot next.
  ItemRemove(gun);
  EXPECT_EQ(scope2->rounds, ITEM_LOOSE);
  EXPECT_EQ(scope2->upgradeA, 0);
  EXPECT_EQ(g_ItemInventory.equippedId, ITEM_NONE);
  EXPECT_EQ(g_ItemInventory.equipped, nullptr);
}

TEST_F(ItemTest, EquipRefusals) {
  ItemEntry* key = Add(11);
  ItemEntry* grenade = Add(1);
  EXPECT_FALSE(ItemEquip(key));
  EXPECT_TRUE(ItemEquip(grenade));
  // The grenade was added for the main character, so after the switch of owner it can no longer be
  // equipped, and the shots in hand read 0.
  g_ItemInventory.owner = ITEM_OWNER_SECOND;
  EXPECT_FALSE(ItemEquip(grenade));
  EXPECT_EQ(ItemEquippedShots(), 0u);
  // Passing null is a valid request to empty the hand and succeeds, unlike the refusals above.
  EXPECT_TRUE(ItemEquip(nullptr));
  EXPECT_EQ(g_ItemInventory.equippedId, ITEM_NONE);
}

TEST_F(ItemTest, FiringSpendsRoundsAndExpendablesByCount) {
  ItemEntry* gun = Add(35);
  // One round is left on purpose, so the first shot empties the magazine and the second is
  // refused.
  gun->rounds = 1 * 8;
  ItemEquip(gun);
  EXPECT_EQ(ItemEquippedShots(), 1u);
  EXPECT_TRUE(ItemFireOnce());
  EXPECT_EQ(ItemEquippedShots(), 0u);
  EXPECT_FALSE(ItemFireOnce());

  // Each item 1 takes its own entry, and the shots are the total over both. Firing removes the
  // equipped entry, which is why the pointer has to become null while a further shot is still
  // possible.
  ItemEntry* a = Add(1);
  Add(1);
  ItemEquip(a);
  EXPECT_EQ(ItemEquippedShots(), 2u);
  EXPECT_TRUE(ItemFireOnce());
  EXPECT_FALSE(ItemEntryPresent(a));
  EXPECT_EQ(g_ItemInventory.equipped, nullptr);  // the next shot takes another entry
  EXPECT_TRUE(ItemFireOnce());
  EXPECT_EQ(ItemCount(1), 0u);
  EXPECT_FALSE(ItemFireOnce());

  // Item 16 fires straight from the stack of its ammunition, item 17: the shots equal the stack's
  // count of 2, and a shot lowers it to 1.
  ItemEntry* bolts = Add(17, 2);
  ItemEntry* boltGun = Add(16);
  ItemEquip(boltGun);
  EXPECT_EQ(ItemEquippedShots(), 2u);
  EXPECT_TRUE(ItemFireOnce());
  EXPECT_EQ(bolts->count, 1);
}

TEST_F(ItemTest, ReloadTakesFromTheSmallestStackFirst) {
  ItemEntry* gun = Add(35);
  // The magazine holds 10 and starts at 4, so 6 rounds are needed. The stack of 3 goes first and
  // vanishes, then 3 more come from the stack of 10, leaving 7. Using up small stacks first frees
  // slots.
  gun->rounds = 4 * 8;
  ItemEntry* big = Add(4, 10);
  ItemEntry* small = Add(4, 3);
  ASSERT_TRUE(ItemCanReload(gun, false));
  ASSERT_TRUE(ItemReload(gun, false));
  EXPECT_EQ(gun->rounds / 8, 10u);
  EXPECT_FALSE(ItemEntryPresent(small));
  EXPECT_EQ(big->count, 7);
  EXPECT_FALSE(ItemCanReload(gun, false));
  // The magazine is empty and 7 rounds are at hand, so the status bit alone is what refuses this
  // reload.
  gun->rounds = 0;
  g_SystemWork->game.status1 |= STATUS1_NO_RELOAD;
  EXPECT_FALSE(ItemReload(gun, false));
}

TEST_F(ItemTest, AFullInventoryRefusesAndForgetsTheLastAdded) {
  // Item 11 has a limit of 1, so each add takes a fresh slot and the loop fills the inventory
  // exactly.
  for (uint32_t i = 0; i < ITEM_SLOTS; ++i) ASSERT_TRUE(ItemAdd(11, 1)) << i;
  EXPECT_FALSE(ItemAdd(5, 1));
  // lastAdded must not keep the previous entry after a refusal, or a caller reading it would work
  // on an item it did not just receive.
  EXPECT_EQ(g_ItemInventory.lastAdded, nullptr);
  EXPECT_TRUE(ItemAdd(113, 1));  // money still counts
}

TEST_F(ItemTest, TheScreenListKeepsSlotsPastByteRange) {
  // The 300 fillers push the entries below past slot 255, where a list of single bytes would cut
  // the slot numbers short.
  for (uint32_t i = 0; i < 300; ++i) ASSERT_TRUE(ItemAdd(5, 1));  // class 6: not listed
  ItemEntry* key = Add(11);
  ItemEntry* gemA = Add(87);  // sort key 55
  ItemEntry* gemB = Add(86);  // sort key 56
  ItemEntry* valuable = Add(162);  // sort key 53
  uint16_t list[ITEM_SLOTS];
  uint32_t keys = 0, valuables = 0;
  EXPECT_EQ(ItemListForScreen(list, false, &keys, &valuables), 4u);
  EXPECT_EQ(keys, 1u);
  EXPECT_EQ(valuables, 3u);
  // Key items come first and valuables follow by ascending sort key, 53, 55, 56, whatever the
  // order in which they were added.
  EXPECT_EQ(list[0], Slot(key));
  EXPECT_EQ(list[1], Slot(valuable));
  EXPECT_EQ(list[2], Slot(gemA));
  EXPECT_EQ(list[3], Slot(gemB));
  EXPECT_GT(Slot(gemB), 255);
  // With the flag set the list is filled to its full length and the places without an entry read
  // ITEM_LIST_NONE. Both counters may be null.
  EXPECT_EQ(ItemListForScreen(list, true, nullptr, nullptr), ITEM_SLOTS);
  EXPECT_EQ(list[383], ITEM_LIST_NONE);
}

TEST_F(ItemTest, TheSecondCharactersItemsTurnAQuarterWhenTheyJoin) {
  g_ItemInventory.owner = ITEM_OWNER_SECOND;
  ItemEntry* gun = Add(35);
  gun->x = 2;
  gun->y = 1;
  gun->rotation = 3;
  gun->placed = 1;
  ItemEntry* theirGems = Add(88, 5);
  ItemEntry* note = Add(175);
  g_ItemInventory.owner = ITEM_OWNER_MAIN;
  // The two stacks of item 88 merge on the transfer: 997 + 5 is held to 999, and the second
  // character's entry goes away.
  ItemEntry* myGems = Add(88, 997);
  EXPECT_TRUE(ItemTransferOwner());
  EXPECT_EQ(gun->owner, ITEM_OWNER_MAIN);
  EXPECT_EQ(gun->x, 9);  // 10 - old y
  EXPECT_EQ(gun->y, 2);  // old x
  EXPECT_EQ(gun->rotation, 0);  // 3 + 1 within its group
  // The turned position belongs to another layout, so the entry leaves the case and has to be
  // placed again.
  EXPECT_EQ(gun->placed, 0);
  EXPECT_EQ(myGems->count, 999);
  EXPECT_EQ(ItemCountOwned(88, ITEM_OWNER_SECOND) + ItemCountOwned(88, ITEM_OWNER_MAIN), 999u);
  // The id is tested together with presence because a freed slot may already hold a different
  // item.
  EXPECT_NE(theirGems->id == 88 && ItemEntryPresent(theirGems), true);
  // Documents are copied rather than moved: the second character keeps the note and the main
  // character gets one as well.
  EXPECT_EQ(note->owner, ITEM_OWNER_SECOND);
  EXPECT_EQ(ItemCountOwned(175, ITEM_OWNER_MAIN), 1u);
}

TEST_F(ItemTest, UsableBitsAndTheUsedItem) {
  ItemSetUsable(131);
  EXPECT_TRUE(ItemIsUsable(131));
  EXPECT_FALSE(ItemIsUsable(130));
  ItemSetUsable(400);  // past the words: nothing
  // used holds the id of the key item just used, or -1 for none. Asking for another id leaves it
  // in place; the matching request clears it, so a use is answered once.
  g_ItemInventory.used = 131;
  EXPECT_FALSE(ItemTakeUsed(130));
  EXPECT_TRUE(ItemTakeUsed(131));
  EXPECT_EQ(g_ItemInventory.used, -1);
  // The owner is derived from playerKind, so this value must be set before the reset. Afterwards
  // bit 131 reads as clear.
  g_SystemWork->game.playerKind = 1;
  ItemResetOwner();
  EXPECT_EQ(g_ItemInventory.owner, ITEM_OWNER_SECOND);
  EXPECT_FALSE(ItemIsUsable(131));
}

TEST_F(ItemTest, DroppingWhatLiesOutsideTheCase) {
  ItemEntry* kept = Add(4, 5);
  ItemEntry* loose = Add(24, 5);
  ItemEntry* gun = Add(35);
  ItemEntry* key = Add(11);
  ItemEntry* placed = Add(5);
  placed->placed = 1;
  ItemEquip(gun);
  // The entry passed in is spared although it lies outside the case. The key item stays too, while
  // the equipped firearm is dropped and the hand has to be emptied with it.
  ItemDropUnplaced(kept);
  EXPECT_TRUE(ItemEntryPresent(kept));
  EXPECT_FALSE(ItemEntryPresent(loose));
  EXPECT_FALSE(ItemEntryPresent(gun));
  EXPECT_TRUE(ItemEntryPresent(key));
  EXPECT_TRUE(ItemEntryPresent(placed));
  EXPECT_EQ(g_ItemInventory.equippedId, ITEM_NONE);
}

TEST_F(ItemTest, SaveBlockLayout) {
  ItemEntry* gun = Add(35);
  gun->upgradeA = 0x21;
  gun->upgradeB = 0x43;
  gun->x = 2;
  gun->y = 1;
  gun->placed = 1;
  g_ItemInventory.owner = ITEM_OWNER_SECOND;
  ItemEntry* ammo = Add(4, 12);
  g_ItemInventory.owner = ITEM_OWNER_MAIN;
  ItemEquip(gun);
  SaveBlock out;
  ItemSave(out.bytes.data());
  // The block opens with the equipped id and the equipped slot, two bytes each; the records per
  // slot follow.
  EXPECT_EQ(KbnLoadU16(out.bytes.data()), 35);
  EXPECT_EQ(KbnLoadU16(out.bytes.data() + 2), Slot(gun));
  const uint8_t* g = out.Record(Slot(gun));
  EXPECT_EQ(KbnLoadU16(g), 35);
  // For a firearm the second word packs both upgrade bytes, upgradeA low and upgradeB high: 0x21
  // and 0x43 give 0x4321. For ammunition the same word is the count, as the 12 below shows.
  EXPECT_EQ(KbnLoadU16(g + 2), 0x4321);
  EXPECT_EQ(KbnLoadU16(g + 4), gun->rounds);
  EXPECT_EQ(g[8], 2);
  EXPECT_EQ(g[11], 1);
  const uint8_t* a = out.Record(Slot(ammo));
  // The top bit of the id word marks the second character as owner, so the id has to be masked out
  // on reading. An empty slot is written as 0xFFFF.
  EXPECT_EQ(KbnLoadU16(a), 0x8000 | 4);
  EXPECT_EQ(KbnLoadU16(a + 2), 12);
  EXPECT_EQ(KbnLoadU16(out.Record(300)), 0xFFFF);
}

// Each case breaks one check of the saved block; the entry reads back as the sound value.
TEST_F(ItemTest, ALoadedBlockIsCheckedWhereItCouldMislead) {
  // Put takes the slot, the id, the word for levels or count, the rounds word, then x, y, rotation
  // and placed. Slot 1 links forward to slot 2, so a link can be judged once the other slot is
  // known, not while reading in order.
  SaveBlock in;
  in.Put(0, 35, 0x0000, 200 * 8);                 // rounds above the capacity
  in.Put(1, 69, 0x0001, 2);                       // attached to slot 2, no firearm
  in.Put(2, 4, 0, 0);                             // ammunition, not a firearm
  in.Put(3, 69, 0x0001, 500);                     // attached to a slot past the inventory
  in.Put(4, 4, 900, 0);                           // above the limit of 50
  in.Put(5, 5, 1, 0, 2, 2, 9, 1);                 // rotation code 9
  in.Put(6, 44, 0, 8 * 8, 200, 4, 0, 1);          // placed far outside the largest case
  in.Put(7, 69, 0x0001, 0);                       // a sound link to the firearm in slot 0
  in.Equip(35, 600);                              // an equipped slot past the inventory
  ItemLoad(in.bytes.data());
  EXPECT_EQ(ItemEntryAt(0)->rounds / 8, 10u);
  EXPECT_EQ(ItemEntryAt(1)->rounds, ITEM_LOOSE);
  EXPECT_EQ(ItemEntryAt(3)->rounds, ITEM_LOOSE);
  EXPECT_EQ(ItemEntryAt(4)->count, 50);
  EXPECT_EQ(ItemEntryAt(5)->rotation, 0);
  EXPECT_EQ(ItemEntryAt(6)->placed, 0);
  EXPECT_EQ(ItemEntryAt(7)->rounds, 0);
  EXPECT_EQ(ItemEffectiveId(ItemEntryAt(0)), 35);  // 35 and 69 are no pair
  EXPECT_EQ(g_ItemInventory.equipped, nullptr);
  in.Equip(35, 9);  // an empty slot
  ItemLoad(in.bytes.data());
  EXPECT_EQ(g_ItemInventory.equipped, nullptr);
  // Slot 3 holds item 69 while the saved id says 35. What decides is that the slot is occupied;
  // the ids are not compared.
  in.Equip(35, 3);  // names a slot of the inventory: taken
  ItemLoad(in.bytes.data());
  EXPECT_EQ(g_ItemInventory.equipped, ItemEntryAt(3));
}

TEST_F(ItemTest, SavedAndLoadedAgainUnchanged) {
  ItemEntry* gun = Add(47);
  ItemEntry* scope = Add(69);
  ItemAttach(gun, scope);
  ItemEquip(gun);
  ItemAdd(172, 1);
  ItemAdd(176, 1);
  gun->x = 3;
  gun->rotation = 5;
  gun->placed = 1;
  g_ItemInventory.owner = ITEM_OWNER_SECOND;
  ItemAdd(88, 12);
  ItemAdd(7, 3);
  g_ItemInventory.owner = ITEM_OWNER_MAIN;
  SaveBlock first, second;
  ItemSave(first.bytes.data());
  // Clearing first makes sure the second block is built from loaded data and not from entries that
  // were still there.
  ItemInventoryClear();
  ItemLoad(first.bytes.data());
  ItemSave(second.bytes.data());
  // Comparing whole blocks covers every saved byte, including owner, links and placement, without
  // naming the fields.
  EXPECT_EQ(first.bytes, second.bytes);
  EXPECT_EQ(g_ItemInventory.equippedId, 108);
  // Entries live in fixed slots, so the old pointer is valid again once the same slot has been
  // loaded.
  EXPECT_EQ(g_ItemInventory.equipped, gun);
}

// A zeroed inventory must be harmless to call: results are false, null or 0, even for
// ItemEquip(nullptr), which succeeds on a working inventory. ItemLoad has to return without
// touching entries that do not exist.
TEST(ItemInventoryUnmade, EveryOperationAnswersNothing) {
  WorkRecordsKept kept;
  g_ItemInventory = ItemInventory{};
  EXPECT_FALSE(ItemAdd(5, 1));
  EXPECT_EQ(ItemFind(5), nullptr);
  EXPECT_EQ(ItemCount(5), 0u);
  EXPECT_FALSE(ItemEquip(nullptr));
  EXPECT_FALSE(ItemFireOnce());
  EXPECT_EQ(ItemEquippedShots(), 0u);
  EXPECT_EQ(ItemEntryAt(0), nullptr);
  EXPECT_FALSE(ItemTransferOwner());
  uint16_t list[ITEM_SLOTS];
  EXPECT_EQ(ItemListForScreen(list, false, nullptr, nullptr), 0u);
  SaveBlock block;
  ItemLoad(block.bytes.data());
  EXPECT_FALSE(ItemTakeUsed(0));
}

}  // namespace

}  // namespace menu_item_item_inventory_test
