/*
 * Works only on the R20eGrid it is handed and keeps no state, so the caller owns the puzzle and
 * moves the visible tiles itself. R20eGridStart or R20eGridSolve must fill the grid first;
 * R20eCursorMove then chooses the cell that R20eSlide pushes from, and R20eGridSolved compares the
 * result with the same home cells.
 */
#include "prog/room/st2/r20e_puzzle.h"

namespace {

constexpr int8_t kStart[R20E_CELLS] = {1, 4, 0, 2, R20E_EMPTY, 3, 5, 7, 6};

int Clamp(int v) { return v < 0 ? 0 : v > R20E_SIDE - 1 ? R20E_SIDE - 1 : v; }
int Cell(int row, int col) { return row * R20E_SIDE + col; }

}  // namespace

void R20eGridStart(R20eGrid* g) {
  for (int c = 0; c < R20E_CELLS; ++c) g->cells[c] = kStart[c];
  g->cursorRow = g->cursorCol = R20E_SIDE - 1;
}

// Tiles are numbered down the columns, cells along the rows: tile 5 has row 2, column 1, so cell
// 7.
int R20eHomeCell(int tile) { return Cell(tile % R20E_SIDE, tile / R20E_SIDE); }

void R20eGridSolve(R20eGrid* g) {
  for (int t = 0; t < R20E_CELLS; ++t) g->cells[R20eHomeCell(t)] = static_cast<int8_t>(t);
  g->cells[R20eHomeCell(R20E_MISSING_TILE)] = R20E_EMPTY;
}

bool R20eGridSolved(const R20eGrid& g) {
  for (int t = 0; t < R20E_CELLS; ++t)
    if (g.cells[R20eHomeCell(t)] != (t == R20E_MISSING_TILE ? R20E_EMPTY : t)) return false;
  return true;
}

void R20eCursorMove(R20eGrid* g, uint32_t repeat) {
  if (repeat & R20E_PAD_ROW_UP) ++g->cursorRow;
  if (repeat & R20E_PAD_ROW_DOWN) --g->cursorRow;
  if (repeat & R20E_PAD_COL_UP) ++g->cursorCol;
  if (repeat & R20E_PAD_COL_DOWN) --g->cursorCol;
  g->cursorRow = Clamp(g->cursorRow);
  g->cursorCol = Clamp(g->cursorCol);
}

int R20eSlide(R20eGrid* g, R20eSlideMove out[R20E_SIDE - 1]) {
  const int row = Clamp(g->cursorRow), col = Clamp(g->cursorCol), at = Cell(row, col);
  if (g->cells[at] == R20E_EMPTY) return 0;
  int empty = -1, stride = 0;
  for (int r = 0; r < R20E_SIDE && empty < 0; ++r)
    if (g->cells[Cell(r, col)] == R20E_EMPTY) empty = Cell(r, col), stride = R20E_SIDE;
  for (int c = 0; c < R20E_SIDE && empty < 0; ++c)
    if (g->cells[Cell(row, c)] == R20E_EMPTY) empty = Cell(row, c), stride = 1;
  if (empty < 0) return 0;
  // With the cursor at cell 8 and cell 2 empty, toward is +3: 5 goes to 2, then 8 to 5.
  const int toward = at > empty ? stride : -stride;  // from the empty cell toward the cursor's
  int n = 0;
  for (int to = empty; to != at; to += toward) {
    const int from = to + toward;
    out[n++] = R20eSlideMove{g->cells[from], from, to};
    g->cells[to] = g->cells[from];
    g->cells[from] = R20E_EMPTY;
  }
  return n;
}
