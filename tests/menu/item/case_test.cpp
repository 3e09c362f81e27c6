#include <gtest/gtest.h>

#include <cmath>

#include "menu/item_fixtures.h"
#include "prog/menu/item/case_board.h"
#include "prog/menu/item/case_grid.h"
#include "prog/runtime/input/pad.h"

namespace menu_item_case_test {

namespace {

using menu_test::ItemTest;

CasePiece PieceFor(uint16_t item, uint8_t rotation = 0) {
  CasePiece p;
  p.flags = CASE_PIECE_IN_USE;
  p.shape = CaseShapeFind(item);
  CasePieceSetRotation(&p, rotation);
  return p;
}

TEST(CasePiece, EveryRotationCodeLandsItsCellsAsTheTableSays) {
  // A 3 x 1 shape: cells (h, 0) for h = 0, 1, 2 land at T(h, 0).
  const int expected[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}};
  for (uint8_t r = 0; r < 8; ++r) {
    CasePiece p = PieceFor(66, r);
    for (int h = 0; h < 3; ++h) {
      EXPECT_TRUE(CasePieceCellAt(&p, expected[r][0] * h, expected[r][1] * h)) << int{r} << " " << h;
    }
    EXPECT_FALSE(CasePieceCellAt(&p, expected[r][0] * 3, expected[r][1] * 3)) << int{r};
    // Mirror codes of a 2 x 2 corner: (1, 1) of the mask lands at T(1, 1).
  }
  // An asymmetric check through a 2 x 1 shape at every code: extents agree with the cells.
  for (uint8_t r = 0; r < 8; ++r) {
    CasePiece p = PieceFor(4, r);
    const int ex = CasePieceExtentX(&p), ey = CasePieceExtentY(&p);
    int cells = 0;
    CasePieceForEachCell(&p, [&](int, int) { ++cells; });
    EXPECT_EQ(cells, 2) << int{r};
    EXPECT_EQ(std::abs(ex) * std::abs(ey), 2) << int{r};
  }
}

TEST(CasePiece, TurnsMirrorsAndSnaps) {
  CasePiece p = PieceFor(35);  // 3 x 2, offsets (1, 0.5)
  CasePieceRotate(&p, 0);
  EXPECT_EQ(p.rotation, 1);
  EXPECT_FLOAT_EQ(p.offsetX, -0.5f);
  EXPECT_FLOAT_EQ(p.offsetY, 1.0f);
  CasePieceRotate(&p, 1);
  EXPECT_EQ(p.rotation, 0);
  CasePieceSetRotation(&p, 7);
  EXPECT_EQ(p.rotation, 7);
  CasePieceMirror(&p, 0);
  EXPECT_EQ(p.rotation, 1);
  CasePieceMirror(&p, 1);
  EXPECT_EQ(p.rotation, 5);
  CasePieceRotate(&p, 0);
  EXPECT_EQ(p.rotation, 6);  // within the mirrored group

  CasePiece q = PieceFor(8);  // 1 x 1, offset 0
  q.x = 2.5f;
  q.y = -1.5f;
  CasePieceSnap(&q);
  EXPECT_FLOAT_EQ(q.x, 2.0f);
  EXPECT_FLOAT_EQ(q.y, -1.0f);
  q.x = 3.0f;
  CasePieceSnap(&q);
  EXPECT_FLOAT_EQ(q.x, 3.0f);
}

TEST_F(ItemTest, TheGridReadsItsRingAndBeyond) {
  CaseGrid g;
  ASSERT_TRUE(CaseGridCreate(&g, 10, 6, CASE_LIST_SIZE));
  EXPECT_EQ(CaseGridCell(&g, -1, -1), 0x43);
  EXPECT_EQ(CaseGridCell(&g, 10, 6), 0x43);
  EXPECT_EQ(CaseGridCell(&g, -2, 0), 0x03);
  EXPECT_EQ(CaseGridCell(&g, 0, 7), 0x03);
  EXPECT_EQ(CaseGridCell(&g, 9, 5), 0x00);
  CasePiece p = PieceFor(35);
  p.x = 9.0f;  // cells 8..10 in x: the last on the ring
  p.y = 0.5f;
  EXPECT_FALSE(CaseGridPlace(&g, &p));
  p.x = 7.0f;
  EXPECT_TRUE(CaseGridPlace(&g, &p));
  EXPECT_EQ(p.state, CASE_PIECE_PLACED);
  EXPECT_EQ(CaseGridPieceAt(&g, 6, 1), &p);
  EXPECT_EQ(CaseGridPieceAt(&g, 5, 1), nullptr);
  CaseGridLift(&g, &p);
  EXPECT_EQ(CaseGridPieceAt(&g, 6, 1), nullptr);
  EXPECT_EQ(CaseGridPieceCount(&g), 0);
  CaseGridFree(&g);
}

TEST_F(ItemTest, TheCursorLeavesAPieceInOnePress) {
  CaseBoard board;
  ItemEntry* gun = Add(35);
  gun->x = 2;  // centre (1, 0.5): cells 0..2 x 0..1
  gun->y = 1;
  gun->placed = 1;
  ASSERT_TRUE(CaseBoardCreate(&board, 0));
  CaseGrid* g = board.grid;
  g->cursorX = 0;
  g->cursorY = 0;
  g_PadWork.REP = PADW_MENU_RIGHT;
  g_PadWork.TRG = 0;
  EXPECT_EQ(CaseCursorMove(g, false), 5);
  EXPECT_EQ(g->cursorX, 3);
  g_PadWork.REP = PADW_MENU_UP;
  EXPECT_EQ(CaseCursorMove(g, false), 1);  // the top edge: the cursor stays
  EXPECT_EQ(g->cursorY, 0);
  EXPECT_EQ(CaseCursorMove(g, true), 0);   // no new press with the fresh-press rule
  g->cursorX = 9;
  g_PadWork.REP = PADW_MENU_RIGHT;
  EXPECT_EQ(CaseCursorMove(g, false), 4);
  g_PadWork.REP = 0;
  CaseBoardFree(&board);
}

TEST_F(ItemTest, AutoPlaceFindsTheFirstPlaceAndTurnsOnceAtMost) {
  ASSERT_TRUE(CaseAutoPlace(35, 1, 0));
  ItemEntry* gun = ItemFind(35);
  ASSERT_NE(gun, nullptr);
  EXPECT_EQ(gun->x, 2);  // position (1.0, 0.5), anchor (0, 0)
  EXPECT_EQ(gun->y, 1);
  EXPECT_EQ(gun->rotation, 0);
  EXPECT_EQ(gun->placed, 1);

  // Fill every row but a one-cell-wide, three-high gap: a 1 x 3 fits only turned.
  ItemInventoryClear();
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 10; ++x) {
      if (x == 9 && y < 3) continue;
      ItemEntry* e = Add(8);  // 1 x 1
      e->x = static_cast<uint8_t>(2 * x);
      e->y = static_cast<uint8_t>(2 * y);
      e->placed = 1;
    }
  }
  ASSERT_TRUE(CaseAutoPlace(56, 1, 0));  // 1 x 3 shape: rotation 0 is 1 wide, 3 high
  EXPECT_EQ(ItemFind(56)->rotation, 0);  // the upright gap takes it unturned
  ItemRemove(ItemFind(56));
  // Lay the gap across instead: free cells (7..9, 5).
  ItemInventoryClear();
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 10; ++x) {
      if (y == 5 && x >= 7) continue;
      ItemEntry* e = Add(8);
      e->x = static_cast<uint8_t>(2 * x);
      e->y = static_cast<uint8_t>(2 * y);
      e->placed = 1;
    }
  }
  ASSERT_TRUE(CaseAutoPlace(56, 1, 0));
  ItemEntry* turned = ItemFind(56);
  EXPECT_EQ(turned->rotation, 1);
  EXPECT_EQ(turned->placed, 1);
  // No room at all, turned or not: nothing changes.
  EXPECT_FALSE(CaseAutoPlace(56, 1, 0));
  EXPECT_EQ(ItemCount(56), 1u);
}

TEST_F(ItemTest, AutoPlaceTopsUpStacksOnlyWhenARoomFitsTheRest) {
  ItemEntry* stack = Add(4, 40);  // limit 50 in mode 3
  stack->placed = 1;
  ASSERT_TRUE(CaseAutoPlace(4, 20, 0));
  EXPECT_EQ(stack->count, 50);
  ItemEntry* rest = g_ItemInventory.lastAdded;
  ASSERT_NE(rest, nullptr);
  EXPECT_EQ(rest->count, 10);
  EXPECT_EQ(rest->placed, 1);

  // A case with no 2 x 1 place left: nothing changes at all.
  ItemInventoryClear();
  ItemEntry* keep = Add(4, 40);
  keep->placed = 0;
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      if (x % 2 == 1 && y % 2 == 1) continue;  // the free cells never touch each other
      ItemEntry* e = Add(8);
      e->x = static_cast<uint8_t>(2 * x);
      e->y = static_cast<uint8_t>(2 * y);
      e->placed = 1;
    }
  const uint32_t before = PresentEntries();
  EXPECT_FALSE(CaseAutoPlace(4, 20, 0));
  EXPECT_EQ(keep->count, 40);
  EXPECT_EQ(PresentEntries(), before);
  // A stack with room for the whole count takes it without a place.
  EXPECT_TRUE(CaseAutoPlace(4, 10, 0));
  EXPECT_EQ(keep->count, 50);
  // Key items have no shape and take no room.
  EXPECT_TRUE(CaseAutoPlace(11, 1, 0));
  EXPECT_EQ(ItemCount(11), 1u);
}

TEST_F(ItemTest, HeldPiecesCrossBetweenTheGrids) {
  ItemEntry* shells = Add(4, 10);  // 2 x 1
  shells->x = 1;  // centre (0.5, 0): cells (0..1, 0)
  shells->y = 0;
  shells->placed = 1;
  CaseBoard board;
  ASSERT_TRUE(CaseBoardCreate(&board, 0));
  board.grid->cursorX = 0;
  board.grid->cursorY = 0;
  CaseBoardPickUp(&board, board.grid);
  ASSERT_NE(board.held, nullptr);
  EXPECT_EQ(CaseGridPieceCount(board.grid), 0);
  g_PadWork.REP = PADW_MENU_LEFT;
  g_PadChannels[0].TRG = 0;
  EXPECT_EQ(CaseBoardMoveHeld(&board), CASE_MOVE_MOVED);  // anchor -1: on the ring
  EXPECT_EQ(board.active, board.grid);
  EXPECT_EQ(CaseBoardMoveHeld(&board), CASE_MOVE_MOVED);  // anchor -2: beyond the ring
  EXPECT_EQ(board.active, board.overflow);  // at the overflow area's right side, one cell on its ring
  EXPECT_FALSE(CaseBoardDropHeld(&board, board.overflow));
  EXPECT_EQ(CaseBoardMoveHeld(&board), CASE_MOVE_MOVED);
  EXPECT_TRUE(CaseBoardDropHeld(&board, board.overflow));
  EXPECT_EQ(CaseGridPieceCount(board.overflow), 1);
  CaseBoardWriteBack(&board);
  EXPECT_EQ(shells->placed, 0);

  // Back into the case over the overflow area's right edge.
  board.overflow->cursorX = static_cast<int8_t>(CasePieceAnchorX(&board.pieces[0]));
  board.overflow->cursorY = static_cast<int8_t>(CasePieceAnchorY(&board.pieces[0]));
  CaseBoardPickUp(&board, board.overflow);
  ASSERT_NE(board.held, nullptr);
  g_PadWork.REP = PADW_MENU_RIGHT;
  for (int k = 0; k < 8 && board.active == board.overflow; ++k) CaseBoardMoveHeld(&board);
  EXPECT_EQ(board.active, board.grid);  // at the case's left side, one cell on its ring
  EXPECT_EQ(CaseBoardMoveHeld(&board), CASE_MOVE_MOVED);
  EXPECT_TRUE(CaseBoardDropHeld(&board, board.grid));
  CaseBoardWriteBack(&board);
  EXPECT_EQ(shells->placed, 1);
  EXPECT_EQ(shells->x, 1);

  // Turning without a direction.
  board.grid->cursorX = static_cast<int8_t>(CasePieceAnchorX(&board.pieces[0]));
  board.grid->cursorY = static_cast<int8_t>(CasePieceAnchorY(&board.pieces[0]));
  CaseBoardPickUp(&board, board.grid);
  g_PadWork.REP = 0;
  g_PadChannels[0].TRG = PAD_R1;
  EXPECT_EQ(CaseBoardMoveHeld(&board), CASE_MOVE_TURNED);
  EXPECT_EQ(board.held->rotation, 1);
  g_PadChannels[0].TRG = 0;
  EXPECT_EQ(CaseBoardMoveHeld(&board), CASE_MOVE_NONE);
  EXPECT_TRUE(CaseBoardCancelHeld(&board, board.grid));
  EXPECT_EQ(board.pieces[0].rotation, 0);
  CaseBoardFree(&board);
}

TEST_F(ItemTest, SwapAndCombineHeldPieces) {
  ItemEntry* a = Add(4, 10);
  a->x = 1;
  a->placed = 1;
  ItemEntry* b = Add(4, 5);
  b->x = 5;  // centre (2.5, 0): cells (2..3, 0)
  b->placed = 1;
  CaseBoard board;
  ASSERT_TRUE(CaseBoardCreate(&board, 0));
  board.grid->cursorX = 0;
  CaseBoardPickUp(&board, board.grid);
  CasePiece* held = board.held;
  held->x = 2.5f;  // over b
  CasePiece* target = CaseBoardCombineHeld(&board, board.grid);
  EXPECT_NE(target, nullptr);
  EXPECT_EQ(b->count, 15);
  EXPECT_FALSE(ItemEntryPresent(a));
  EXPECT_EQ(board.held, nullptr);
  CaseBoardReleaseGone(&board);
  EXPECT_EQ(CaseBoardPieceCount(&board), 1);
  CaseBoardFree(&board);
}

}  // namespace

}  // namespace menu_item_case_test
