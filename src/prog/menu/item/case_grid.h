// The case model: item shapes, the grids with their cell bits and piece lists, and the pieces with
// their rotation codes. A piece's rotation code r turns its shape (r & 3) quarter turns after a mirror
// when r >= 4; its position is the place of its centre in cells (multiples of 0.5), and its anchor the
// cell of position - centre offset with the fraction dropped toward zero. A grid is read with a ring
// one cell wide around it (CaseGridCell), so a placed piece lies wholly inside.
#pragma once

#include <cstdint>

struct ItemEntry;

enum : int { ITEM_SHAPES = 64, ITEM_SHAPE_MASK = 64, ITEM_SHAPE_DISPLAY = 8 };

struct ItemShape {
  int16_t item;  // -1 ends the table
  uint8_t width, height;
  float offsetX, offsetY;  // (width - 1) / 2, (height - 1) / 2
  char mask[ITEM_SHAPE_MASK + 1];  // row by row, '1' for a filled cell
  uint8_t display[ITEM_SHAPE_DISPLAY];  // the case screen's display bytes
};
extern const ItemShape kItemShapes[ITEM_SHAPES + 1];

// Cell bits and the codes of the grid's ring.
enum : uint8_t { CASE_CELL_BLOCKED = 0x01, CASE_CELL_OUTSIDE = 0x02, CASE_CELL_RING = 0x40 };
enum : uint8_t { CASE_CELL_RING_VALUE = 0x43, CASE_CELL_BEYOND = 0x03 };
// Edge codes of the move and outside tests.
enum : uint8_t { CASE_EDGE_NONE = 0, CASE_EDGE_LEFT = 1, CASE_EDGE_RIGHT = 2, CASE_EDGE_TOP = 3, CASE_EDGE_BOTTOM = 4 };
enum : uint8_t { CASE_PIECE_IN_USE = 0x1 };
enum : uint8_t { CASE_PIECE_LOOSE = 0, CASE_PIECE_PLACED = 1, CASE_PIECE_HELD = 2 };
enum : uint8_t { CASE_LIST_SIZE = 121 };

struct CasePiece {
  uint8_t flags = 0;
  const ItemShape* shape = nullptr;
  uint8_t state = CASE_PIECE_LOOSE;
  float offsetX = 0, offsetY = 0;  // the shape's offsets turned with the piece
  float x = 0, y = 0;              // the centre, in cells
  uint8_t rotation = 0;
  ItemEntry* entry = nullptr;
  void* model = nullptr;  // the case screen's display model
};

struct CaseGrid {
  uint8_t* cells = nullptr;  // width x height, row-major
  uint8_t width = 0, height = 0;
  CasePiece** pieces = nullptr;  // listSize slots, null = free
  uint8_t listSize = 0;
  int8_t cursorX = 0, cursorY = 0;
  uint8_t moveEdge = CASE_EDGE_NONE, outsideEdge = CASE_EDGE_NONE;
};

// ---- Shapes and pieces ----------------------------------------------------------------------------

const ItemShape* CaseShapeFind(uint16_t item, const ItemShape* table = kItemShapes);
// Item 52 is looked up as 83 while the scenario kind is 0 and the costume byte is 4.
const uint8_t* CaseShapeDisplay(uint16_t item, const ItemShape* table = kItemShapes);
// The anchor cell.
int CasePieceAnchorX(const CasePiece* piece);
int CasePieceAnchorY(const CasePiece* piece);
bool CasePieceCellAt(const CasePiece* piece, int i, int j);
// Direction 0 one quarter on, 1 one quarter back (within the rotation code's group of four).
void CasePieceRotate(CasePiece* piece, int direction);
// Axis 0 negates the offset's x, axis 1 its y.
void CasePieceMirror(CasePiece* piece, int axis);
void CasePieceSetRotation(CasePiece* piece, uint8_t code);
int CasePieceExtentX(const CasePiece* piece);
int CasePieceExtentY(const CasePiece* piece);
void CasePieceSnap(CasePiece* piece);
// Calls f(x, y) for every filled cell of the piece at its place, in grid cells.
template <typename F>
void CasePieceForEachCell(const CasePiece* piece, F f);

// ---- Grids ----------------------------------------------------------------------------------------

bool CaseGridCreate(CaseGrid* grid, uint8_t width, uint8_t height, uint8_t listSize);
void CaseGridFree(CaseGrid* grid);
uint8_t CaseGridCell(const CaseGrid* grid, int x, int y);
uint8_t* CaseGridCellAddress(CaseGrid* grid, int x, int y);  // null outside
void CaseGridClearBits(CaseGrid* grid, uint8_t bits);
int CaseGridPieceCount(const CaseGrid* grid);
bool CaseGridHasPiece(const CaseGrid* grid, const CasePiece* piece);
bool CaseGridHasItem(const CaseGrid* grid, uint16_t item);
bool CaseGridPlace(CaseGrid* grid, CasePiece* piece);
void CaseGridLift(CaseGrid* grid, CasePiece* piece);
CasePiece* CaseGridPieceAt(const CaseGrid* grid, int x, int y);
CasePiece* CaseGridPieceAtCursor(const CaseGrid* grid);
bool CaseGridTestMove(CaseGrid* grid, const CasePiece* piece);
bool CaseGridTestOutside(CaseGrid* grid, const CasePiece* piece);
CasePiece* CaseGridSinglePieceUnder(const CaseGrid* grid, const CasePiece* piece);
// The cursor over the repeat pad word: 5 when a direction was pressed, 3 / 4 at the left / right
// edge, 1 / 2 at the top / bottom (0 there with the fresh-press rule and no new vertical press).
int CaseCursorMove(CaseGrid* grid, bool freshPress);

template <typename F>
void CasePieceForEachCell(const CasePiece* piece, F f) {
  if (!piece || !piece->shape) return;
  const int ax = CasePieceAnchorX(piece), ay = CasePieceAnchorY(piece);
  const int ex = CasePieceExtentX(piece), ey = CasePieceExtentY(piece);
  const int sx = ex < 0 ? -1 : 1, sy = ey < 0 ? -1 : 1;
  for (int j = 0; j != ey; j += sy)
    for (int i = 0; i != ex; i += sx)
      if (CasePieceCellAt(piece, i, j)) f(ax + i, ay + j);
}
