/*
 * Gives each fixed set to an emptied inventory and compares the outcome with a written
 * description. Summary flattens the present entries and the equipped id into one line of text, and
 * ExpectAllPlaced rebuilds the case board to confirm that the stored positions really fit. The
 * cases run in a loop inside a single test, so state carried from one to the next has to be reset
 * by hand.
 */
#include "prog/menu/item/item_sets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "menu/item_fixtures.h"
#include "prog/menu/item/case_board.h"

namespace menu_item_item_sets_test {

namespace {

using menu_test::ItemTest;

// Every present entry in slot order: id x count, the levels of a firearm, its place (half cells,
// rotation, in the case or not) and the firearm an attachment is fitted to; then the equipped id.
std::string Summary() {
  std::string s;
  // Walking by slot makes the text depend on the order in which a set adds its items, so
  // reordering the adds changes the expected string.
  for (uint32_t i = 0; i < ITEM_SLOTS; ++i) {
    const ItemEntry* e = ItemEntryAt(i);
    if (!ItemEntryPresent(e)) continue;
    s += std::to_string(e->id) + "x" + std::to_string(e->count);
    const uint8_t cls = ItemGetClass(e->id);
    if (cls == ITEM_CLASS_FIREARM) {
      s += " L";
      // The four levels are written without separators, which works while each is a single digit:
      // L6324 reads as 6, 3, 2 and 4.
      for (int k = 0; k < 4; ++k) s += std::to_string(ItemEntryLevel(e, k));
      s += " r" + std::to_string(e->rounds / 8);
    }
    // upgradeA is tested first because rounds is a slot number only while the attachment is
    // fitted; a loose one holds ITEM_LOOSE there, and the looked-up entry is dereferenced. The
    // text names the firearm's stored id, so it says on47 and not 108.
    if (cls == ITEM_CLASS_ATTACHMENT && e->upgradeA == 1) s += " on" + std::to_string(ItemEntryAt(e->rounds)->id);
    // Items without a shape, such as document 172, have no place in the case and print none. The
    // last letter is c for in the case and o for outside.
    if (CaseShapeFind(e->id))
      s += " @" + std::to_string(e->x) + "," + std::to_string(e->y) + "," + std::to_string(e->rotation) +
           (e->placed ? "c" : "o");
    s += "; ";
  }
  // This is the effective id: the set timed 5 ends in 36, since its firearm 35 carries attachment
  // 63.
  return s + "= " + std::to_string(g_ItemInventory.equippedId);
}

// Every shaped entry lies in the case, and no two overlap: the board places them all.
void ExpectAllPlaced(uint8_t code) {
  CaseBoard board;
  ASSERT_TRUE(CaseBoardCreate(&board, code));
  int shaped = 0;
  for (uint32_t i = 0; i < ITEM_SLOTS; ++i) {
    const ItemEntry* e = ItemEntryAt(i);
    if (ItemEntryPresent(e) && CaseShapeFind(e->id)) {
      ++shaped;
      // A non-fatal check, so the loop finishes its count and the board is still freed below.
      EXPECT_EQ(e->placed, 1) << e->id;
    }
  }
  // A piece that overlapped another or stuck out would be absent from the board, leaving its count
  // below the number of shaped entries.
  EXPECT_EQ(CaseGridPieceCount(board.grid), shaped);
  CaseBoardFree(&board);
}

// As an example of the expected text, "35x1 L1111 r10 @2,1,0c" is one item 35 with all levels 1
// and ten rounds, at half cells 2,1, unrotated and in the case.
struct SetCase {
  const char* name;
  std::function<void()> give;
  // The size code of the case the set is laid out for; it must match, or the positions are tested
  // on the wrong board.
  uint8_t code;
  const char* expected;
};

TEST_F(ItemTest, EveryFixedSet) {
  const SetCase cases[] = {
      {"new game, mode 3", [] { ItemInitNewGame(); }, 0,
       "124x1; 35x1 L1111 r10 @2,1,0c; 44x1 L1111 r6 @7,5,0c; 5x1 @6,1,0c; 4x20 @9,0,0c; 24x15 @13,0,0c; 172x1; "
       "173x1; = 35"},
      {"new game, mode 5", [] { g_SystemWork->game.difficultyMode = 5; ItemInitNewGame(); }, 0,
       "124x1; 35x1 L1111 r10 @2,1,0c; 4x20 @7,0,0c; 5x1 @6,3,0c; 172x1; 173x1; = 35"},
      {"bonus 0", [] { ItemBonusModeSet(0); }, 0,
       "124x1; 33x1 L6324 r20 @2,1,0c; 48x1 L6123 r100 @8,1,0c; 47x1 L6122 r12 @6,5,0c; 69x1 on47 @14,0,0c; "
       "4x30 @13,2,0c; 32x50 @17,2,0c; 7x5 @15,4,0c; 1x1 @18,5,0c; 5x1 @14,7,0c; = 33"},
      {"bonus 1", [] { ItemBonusModeSet(1); }, 0,
       "124x1; 39x1 L3323 r21 @2,1,0c; 71x1 L3114 r12 @11,1,0c; 4x30 @1,4,0c; 24x15 @5,4,0c; 5x1 @18,1,0c; = 39"},
      {"timed 0", [] { ItemTimedModeSet(0); }, 0,
       "124x1; 39x1 L5223 r21 @2,1,0c; 148x1 L5134 r13 @7,5,0c; 4x30 @7,0,0c; 24x10 @11,0,0c; 5x1 @14,1,0c; = 39"},
      {"timed 1", [] { EXPECT_FALSE(ItemTimedModeSet(1)); }, 0, "124x1; = 2048"},
      {"timed 2", [] { ItemTimedModeSet(2); }, 0,
       "124x1; 33x1 L7324 r20 @2,1,0c; 48x1 L5123 r100 @8,1,0c; 47x1 L6222 r12 @6,5,0c; 69x1 on47 @14,0,0c; "
       "4x30 @13,2,0c; 32x100 @17,2,0c; 7x5 @15,4,0c; 2x1 @18,5,0c; 2x1 @14,7,0c; 2x1 @16,7,0c; 5x1 @0,9,0c; = 33"},
      {"timed 3", [] { ItemTimedModeSet(3); }, 0,
       "124x1; 62x1 L5133 r100 @3,1,0c; 32x50 @9,0,0c; 1x1 @12,1,0c; 1x1 @14,1,0c; 1x1 @16,1,0c; 5x1 @18,1,0c; = 62"},
      {"timed 4", [] { ItemTimedModeSet(4); }, 0,
       "124x1; 82x1 L1111 r0 @6,2,0c; 114x20 @3,6,0c; 114x10 @11,6,0c; 14x1 @14,1,0c; 14x1 @16,1,0c; "
       "14x1 @18,1,0c; 5x1 @16,5,0c; = 82"},
      {"timed 5", [] { ItemTimedModeSet(5); }, 0,
       "124x1; 35x1 L7336 r25 @2,1,0c; 42x1 L2122 r10 @9,1,0c; 47x1 L6226 r24 @6,5,0c; 63x1 on35 @15,0,0c; "
       "1x1 @18,1,0c; 1x1 @14,3,0c; 1x1 @16,3,0c; 1x1 @18,5,0c; 14x1 @14,7,0c; 14x1 @16,7,0c; 14x1 @0,9,0c; "
       "2x1 @2,9,0c; 5x1 @4,9,0c; = 36"},
      {"gallery 0", [] { ItemGallerySet(0); }, 1,
       "125x1; 44x1 L1124 r12 @7,1,0c; 48x1 L1112 r50 @18,1,0c; 1x1 @0,5,0c; 32x100 @3,4,0c; 24x20 @7,4,0c; = 44"},
      {"gallery 1", [] { ItemGallerySet(1); }, 1,
       "125x1; 35x1 L1323 r16 @2,1,0c; 46x1 L1126 r18 @8,4,0c; 1x1 @6,1,0c; 4x50 @9,0,0c; 7x20 @13,0,0c; "
       "7x10 @17,0,0c; = 35"},
  };
  for (const SetCase& c : cases) {
    ItemInventoryClear();
    // Set back before give runs, because the second case changes the mode to 5 itself and that
    // must not reach the later ones.
    g_SystemWork->game.difficultyMode = 3;
    // The set timed 1 is refused and equips nothing, so the 39 in hand after timed 0 must be gone
    // for its expected 2048 to hold.
    g_ItemInventory.equipped = nullptr;
    g_ItemInventory.equippedId = ITEM_NONE;
    c.give();
    EXPECT_EQ(Summary(), c.expected) << c.name;
    ExpectAllPlaced(c.code);
  }
}

}  // namespace

}  // namespace menu_item_item_sets_test
