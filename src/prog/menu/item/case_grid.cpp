/*
 * Holds the table of item shapes and turns a piece's centre, offset and rotation code into the
 * cells it covers on a grid. A grid keeps one byte of flags per cell and a separate list of its
 * pieces; CaseGridPlace and CaseGridLift change both together, and lookups rely on the two
 * agreeing. Around the cells runs a ring one cell wide that a moving piece may overlap but a
 * placed one may not. The two edge tests leave their answer in the grid, to be read before the
 * next test, and CaseCursorMove steps the cursor over whole pieces.
 */
#include "prog/menu/item/case_grid.h"

#include <cmath>
#include <cstring>

#include "prog/menu/item/item_inventory.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"

namespace {

constexpr const char* kSource = "case_grid";

constexpr ItemShape Shape(int16_t item, uint8_t w, uint8_t h) {
  // The offset runs from the centre of the first cell to the centre of the shape: 5 x 2 gives (2,
  // 0.5). An even side therefore puts the piece's centre on a half.
  ItemShape s{item, w, h, (w - 1) * 0.5f, (h - 1) * 0.5f, {}, {}};
  for (int k = 0; k < w * h && k < ITEM_SHAPE_MASK; ++k) s.mask[k] = '1';
  return s;
}

}  // namespace

const ItemShape kItemShapes[ITEM_SHAPES + 1] = {
    Shape(3, 5, 2),   Shape(33, 3, 2),  Shape(64, 3, 2),  Shape(35, 3, 2),  Shape(39, 3, 2),  Shape(48, 3, 2),
    Shape(37, 4, 2),  Shape(41, 4, 2),  Shape(42, 4, 2),  Shape(55, 4, 2),  Shape(62, 4, 2),  Shape(44, 8, 2),
    Shape(53, 8, 2),  Shape(148, 8, 2), Shape(23, 8, 2),  Shape(109, 8, 2), Shape(45, 5, 2),  Shape(54, 5, 2),
    Shape(46, 9, 1),  Shape(47, 7, 2),  Shape(52, 7, 3),  Shape(82, 7, 3),  Shape(65, 7, 3),  Shape(83, 7, 3),
    Shape(56, 1, 3),  Shape(149, 1, 3), Shape(4, 2, 1),   Shape(32, 2, 1),  Shape(24, 2, 1),  Shape(7, 2, 1),
    Shape(106, 2, 1), Shape(26, 2, 1),  Shape(0, 2, 1),   Shape(70, 2, 1),  Shape(63, 2, 1),  Shape(114, 4, 1),
    Shape(17, 4, 1),  Shape(66, 3, 1),  Shape(68, 3, 1),  Shape(69, 3, 1),  Shape(197, 3, 1), Shape(67, 2, 2),
    Shape(170, 2, 2), Shape(34, 2, 2),  Shape(1, 1, 2),   Shape(2, 1, 2),   Shape(14, 1, 2),  Shape(5, 1, 2),
    Shape(6, 1, 2),   Shape(25, 1, 2),  Shape(28, 1, 2),  Shape(20, 1, 2),  Shape(22, 1, 2),  Shape(168, 1, 2),
    Shape(18, 1, 2),  Shape(19, 1, 2),  Shape(21, 1, 2),  Shape(12, 1, 2),  Shape(8, 1, 1),   Shape(9, 1, 1),
    Shape(10, 1, 1),  Shape(151, 2, 6), Shape(16, 5, 3),  Shape(71, 6, 2),  {-1, 0, 0, 0, 0, {}, {}},
};

// ---- Shapes and pieces ----------------------------------------------------------------------------

const ItemShape* CaseShapeFind(uint16_t item, const ItemShape* table) {
  // The table must end with item -1. Item 0xFFFF becomes -1 as well, but the loop stops at the end
  // row before comparing, so it is not found. A null table gives null.
  for (const ItemShape* s = table; s && s->item != -1; ++s)
    if (s->item == static_cast<int16_t>(item)) return s;
  return nullptr;
}

const uint8_t* CaseShapeDisplay(uint16_t item, const ItemShape* table) {
  const SystemWorkGame& g = g_SystemWork->game;
  // Only this display lookup swaps the item; both rows are 7 x 3, so the cells covered stay the
  // same.
  if (item == 52 && g.playerKind == 0 && g.costume == 4) item = 83;
  const ItemShape* s = CaseShapeFind(item, table);
  return s ? s->display : nullptr;
}

namespace {

// Turns (x, y) by the rotation code: mirror (-x, y) first for codes 4 to 7, then (code & 3) turns of
// (x, y) -> (-y, x).
template <typename T>
void Transform(uint8_t code, T& x, T& y) {
  if (code & 4) x = -x;
  for (int k = 0; k < (code & 3); ++k) {
    const T t = x;
    x = -y;
    y = t;
  }
}

// The cell of the shape that lands at offset (i, j): the inverse of Transform.
void Inverse(uint8_t code, int i, int j, int* h, int* f) {
  // Undoes the turns first and the mirror last, the reverse of how a code is built. For a 1 x 2
  // shape with code 1, offset (-1, 0) becomes (0, 1), the shape's second cell.
  for (int k = 0; k < (code & 3); ++k) {
    const int t = i;
    i = j;
    j = -t;
  }
  if (code & 4) i = -i;
  *h = i;
  *f = j;
}

float Fraction(float v) { return v - std::trunc(v); }

}  // namespace

// Truncation goes toward zero, so a piece on half cells counts for one definite cell: 3.5 gives 3
// and -0.5 gives 0.
int CasePieceAnchorX(const CasePiece* p) { return static_cast<int>(std::trunc(p->x - p->offsetX)); }
int CasePieceAnchorY(const CasePiece* p) { return static_cast<int>(std::trunc(p->y - p->offsetY)); }

// (i, j) is counted from the anchor cell, not from the grid's corner. False outside the shape, for
// a null piece and for a piece without a shape.
bool CasePieceCellAt(const CasePiece* p, int i, int j) {
  if (!p || !p->shape) return false;
  int h, f;
  Inverse(p->rotation, i, j, &h, &f);
  if (h < 0 || f < 0 || h >= p->shape->width || f >= p->shape->height) return false;
  const int k = f * p->shape->width + h;
  return k < ITEM_SHAPE_MASK && p->shape->mask[k] == '1';
}

// Only the offset and code turn; the centre stays, so the anchor moves. A 1 x 2 piece at centre
// (3, 2.5) gets offset (-0.5, 0) from (0, 0.5), which puts its anchor at (3.5, 2.5) until it is
// snapped or moved. The mirror bit is kept, and adding 3 in the other direction is one turn back
// modulo 4.
void CasePieceRotate(CasePiece* p, int direction) {
  const float x = p->offsetX, y = p->offsetY;
  if (direction == 0) {
    p->offsetX = -y;
    p->offsetY = x;
    p->rotation = static_cast<uint8_t>((p->rotation & 4) | ((p->rotation + 1) & 3));
  } else {
    p->offsetX = y;
    p->offsetY = -x;
    p->rotation = static_cast<uint8_t>((p->rotation & 4) | ((p->rotation + 3) & 3));
  }
}

void CasePieceMirror(CasePiece* p, int axis) {
  // A code means mirror first, then turns, so mirroring a turned piece flips the mirror bit and
  // reverses the turns: code 1 becomes 4 + 3 = 7. The second axis is the same with half a turn
  // added, so code 1 becomes 5.
  static constexpr uint8_t kAxis0[8] = {4, 7, 6, 5, 0, 3, 2, 1};
  static constexpr uint8_t kAxis1[8] = {6, 5, 4, 7, 2, 1, 0, 3};
  if (axis == 0) {
    p->rotation = kAxis0[p->rotation & 7];
    p->offsetX = -p->offsetX;
  } else {
    p->rotation = kAxis1[p->rotation & 7];
    p->offsetY = -p->offsetY;
  }
}

// Starts again from the shape's own offset, so earlier turns do not add up. Mirroring has to come
// before the turns: code 6 goes 0, 4, 5, 6. The centre is left alone.
void CasePieceSetRotation(CasePiece* p, uint8_t code) {
  if (!p->shape) return;
  p->offsetX = p->shape->offsetX;
  p->offsetY = p->shape->offsetY;
  p->rotation = 0;
  code &= 7;
  if (code >= 4) CasePieceMirror(p, 0);
  for (int k = 0; k < (code & 3); ++k) CasePieceRotate(p, 0);
}

// The size is the number of columns covered and the sign is the side of the anchor they lie on. A
// 5 x 2 shape with code 1 has extents -2 and 5: it runs two columns to the left and five rows
// down.
int CasePieceExtentX(const CasePiece* p) {
  if (!p->shape) return 0;
  const int w = p->shape->width, h = p->shape->height;
  switch (p->rotation & 7) {
    case 0: case 6: return w;
    case 2: case 4: return -w;
    case 3: case 7: return h;
    default: return -h;  // 1 and 5
  }
}

int CasePieceExtentY(const CasePiece* p) {
  if (!p->shape) return 0;
  const int w = p->shape->width, h = p->shape->height;
  switch (p->rotation & 7) {
    case 0: case 4: return h;
    case 2: case 6: return -h;
    case 1: case 7: return w;
    default: return -w;  // 3 and 5
  }
}

// Truncates as the anchor functions do, so the anchor cell stays the same and only the half cell
// is dropped.
void CasePieceSnap(CasePiece* p) {
  const float dx = p->x - p->offsetX, dy = p->y - p->offsetY;
  if (Fraction(dx) != 0.0f) p->x = std::trunc(dx) + p->offsetX;
  if (Fraction(dy) != 0.0f) p->y = std::trunc(dy) + p->offsetY;
}

// ---- Grids ----------------------------------------------------------------------------------------

bool CaseGridCreate(CaseGrid* g, uint8_t width, uint8_t height, uint8_t listSize) {
  *g = CaseGrid{};
  auto* cells = static_cast<uint8_t*>(MemAllocClear(width * height, kSource, 0, 0, MEM_AREA_CURRENT, 16));
  auto* list = static_cast<CasePiece**>(
      MemAllocClear(sizeof(CasePiece*) * listSize, kSource, 0, 0, MEM_AREA_CURRENT, 16));
  // The grid gets its pointers and size only when both blocks exist; after a failure it is empty
  // and can still be passed to CaseGridFree.
  if (!cells || !list) {
    if (cells) MemFree(cells);
    if (list) MemFree(list);
    return false;
  }
  g->cells = cells;
  g->pieces = list;
  g->width = width;
  g->height = height;
  g->listSize = listSize;
  return true;
}

void CaseGridFree(CaseGrid* g) {
  if (g->cells) MemFree(g->cells);
  if (g->pieces) MemFree(g->pieces);
  *g = CaseGrid{};
}

uint8_t CaseGridCell(const CaseGrid* g, int x, int y) {
  // Three zones: the cell's own flags inside, one value for the ring from -1 to width and height,
  // another for what lies farther out. On a grid 10 wide, x = 10 is the ring and x = 11 is beyond.
  if (x >= 0 && y >= 0 && x < g->width && y < g->height) return g->cells[y * g->width + x];
  if (x >= -1 && x <= g->width && y >= -1 && y <= g->height) return CASE_CELL_RING_VALUE;
  return CASE_CELL_BEYOND;
}

uint8_t* CaseGridCellAddress(CaseGrid* g, int x, int y) {
  if (x < 0 || y < 0 || x >= g->width || y >= g->height) return nullptr;
  return &g->cells[y * g->width + x];
}

void CaseGridClearBits(CaseGrid* g, uint8_t bits) {
  for (int k = 0; k < g->width * g->height; ++k) g->cells[k] &= static_cast<uint8_t>(~bits);
}

int CaseGridPieceCount(const CaseGrid* g) {
  int n = 0;
  for (int k = 0; k < g->listSize; ++k) n += g->pieces[k] != nullptr;
  return n;
}

bool CaseGridHasPiece(const CaseGrid* g, const CasePiece* p) {
  for (int k = 0; k < g->listSize; ++k)
    if (g->pieces[k] == p && p) return true;
  return false;
}

bool CaseGridHasItem(const CaseGrid* g, uint16_t item) {
  for (int k = 0; k < g->listSize; ++k)
    if (g->pieces[k] && g->pieces[k]->entry && g->pieces[k]->entry->id == item) return true;
  return false;
}

bool CaseGridPlace(CaseGrid* g, CasePiece* p) {
  if (!p || !p->shape) return false;
  // The snap comes before the test and stays in effect when the placement is refused.
  CasePieceSnap(p);
  bool blocked = false;
  CasePieceForEachCell(p, [&](int x, int y) { blocked |= (CaseGridCell(g, x, y) & CASE_CELL_BLOCKED) != 0; });
  // All cells are tested and a list slot is found before anything is written, so a refusal leaves
  // the grid unchanged.
  if (blocked) return false;
  int slot = -1;
  for (int k = 0; k < g->listSize && slot < 0; ++k)
    if (!g->pieces[k]) slot = k;
  if (slot < 0) return false;
  g->pieces[slot] = p;
  // CaseGridCellAddress gives null outside the grid and is not checked here. This depends on the
  // ring and beyond values both carrying CASE_CELL_BLOCKED, so that a piece sticking out has been
  // refused above.
  CasePieceForEachCell(p, [&](int x, int y) { *CaseGridCellAddress(g, x, y) |= CASE_CELL_BLOCKED; });
  p->state = CASE_PIECE_PLACED;
  return true;
}

void CaseGridLift(CaseGrid* g, CasePiece* p) {
  if (!p) return;
  // The cells are worked out from the piece's present position and rotation, so a piece has to be
  // lifted before either changes. They are cleared even if this grid does not list the piece, so
  // callers must pass the right grid.
  CasePieceForEachCell(p, [&](int x, int y) {
    if (uint8_t* cell = CaseGridCellAddress(g, x, y)) *cell &= static_cast<uint8_t>(~CASE_CELL_BLOCKED);
  });
  for (int k = 0; k < g->listSize; ++k)
    if (g->pieces[k] == p) g->pieces[k] = nullptr;
  p->state = CASE_PIECE_LOOSE;
}

CasePiece* CaseGridPieceAt(const CaseGrid* g, int x, int y) {
  if (x < 0 || y < 0 || x >= g->width || y >= g->height) return nullptr;
  if (!(g->cells[y * g->width + x] & CASE_CELL_BLOCKED)) return nullptr;
  // The cell holds flags but not whose they are, so the owner is found by asking each listed piece
  // whether it covers the cell.
  for (int k = 0; k < g->listSize; ++k) {
    CasePiece* p = g->pieces[k];
    if (p && CasePieceCellAt(p, x - CasePieceAnchorX(p), y - CasePieceAnchorY(p))) return p;
  }
  return nullptr;
}

CasePiece* CaseGridPieceAtCursor(const CaseGrid* g) { return CaseGridPieceAt(g, g->cursorX, g->cursorY); }

// Passes while every cell lies inside or on the ring, whether or not other pieces are below. When
// several edges are crossed the last one written wins, so within one cell top and bottom override
// left and right. moveEdge is rewritten on each call.
bool CaseGridTestMove(CaseGrid* g, const CasePiece* p) {
  uint8_t code = CASE_EDGE_NONE;
  CasePieceForEachCell(p, [&](int x, int y) {
    if (x < -1) code = CASE_EDGE_LEFT;
    if (x > g->width) code = CASE_EDGE_RIGHT;
    if (y < -1) code = CASE_EDGE_TOP;
    if (y > g->height) code = CASE_EDGE_BOTTOM;
  });
  g->moveEdge = code;
  return code == CASE_EDGE_NONE;
}

bool CaseGridTestOutside(CaseGrid* g, const CasePiece* p) {
  bool inside = false, left = true, right = true, top = true, bottom = true;
  CasePieceForEachCell(p, [&](int x, int y) {
    inside |= x >= 0 && y >= 0 && x < g->width && y < g->height;
    left &= x < 0;
    right &= x > g->width - 1;
    top &= y < 0;
    bottom &= y > g->height - 1;
  });
  // One cell inside is enough, and outsideEdge then keeps its older value; read it only after a
  // true result.
  if (inside) return false;
  // Top and bottom come before the sides, so a piece lying wholly past a corner counts as leaving
  // vertically.
  g->outsideEdge = bottom ? CASE_EDGE_BOTTOM : top ? CASE_EDGE_TOP : right ? CASE_EDGE_RIGHT : left ? CASE_EDGE_LEFT : CASE_EDGE_NONE;
  return true;
}

CasePiece* CaseGridSinglePieceUnder(const CaseGrid* g, const CasePiece* p) {
  CasePiece* found = nullptr;
  bool fail = false;
  CasePieceForEachCell(p, [&](int x, int y) {
    // A single cell off the grid spoils the whole answer, as do two different pieces below. Null
    // therefore means none, several or sticking out.
    if (x < 0 || y < 0 || x >= g->width || y >= g->height) {
      fail = true;
      return;
    }
    CasePiece* under = CaseGridPieceAt(g, x, y);
    if (!under || under == p) return;
    if (found && found != under) fail = true;
    found = under;
  });
  return fail ? nullptr : found;
}

// Returns 0 for no direction, 5 for a move, and 1 to 4 when the cursor is stopped at the top,
// bottom, left or right edge. Horizontal goes first, so a blocked vertical step replaces its code.
int CaseCursorMove(CaseGrid* g, bool freshPress) {
  const uint32_t rep = static_cast<uint32_t>(g_PadWork.REP);
  const uint32_t trg = static_cast<uint32_t>(g_PadWork.TRG);
  constexpr uint32_t kDirections = PADW_MENU_UP | PADW_MENU_DOWN | PADW_MENU_LEFT | PADW_MENU_RIGHT;
  int code = (rep & kDirections) ? 5 : 0;
  const auto step = [&](int dx, int dy) {
    const int x0 = g->cursorX, y0 = g->cursorY;
    const CasePiece* start = CaseGridPieceAt(g, x0, y0);
    int x = x0 + dx, y = y0 + dy;
    // Skips the rest of the piece the cursor started on. From column 0 of a piece covering columns
    // 0 to 4, a step right lands on column 5; if the piece reaches the edge, the step fails and
    // the cursor stays put. From an empty cell it moves by one.
    while (start && x >= 0 && y >= 0 && x < g->width && y < g->height) {
      const CasePiece* here = CaseGridPieceAt(g, x, y);
      if (!here || here->entry != start->entry) break;
      x += dx;
      y += dy;
    }
    if (x < 0 || y < 0 || x >= g->width || y >= g->height) return false;
    g->cursorX = static_cast<int8_t>(x);
    g->cursorY = static_cast<int8_t>(y);
    return true;
  };
  if (rep & (PADW_MENU_RIGHT | PADW_MENU_LEFT)) {
    const int dx = (rep & PADW_MENU_RIGHT) ? 1 : -1;
    if (!step(dx, 0)) code = dx < 0 ? 3 : 4;
  }
  if (rep & (PADW_MENU_DOWN | PADW_MENU_UP)) {
    const int dy = (rep & PADW_MENU_DOWN) ? 1 : -1;
    if (!step(0, dy)) {
      code = dy < 0 ? 1 : 2;
      // With freshPress set, a repeating direction that runs into the top or bottom reports
      // nothing until up or down is newly pressed.
      if (freshPress && !(trg & (PADW_MENU_UP | PADW_MENU_DOWN))) code = 0;
    }
  }
  return code;
}
