// Room 0x20e's sliding-tile puzzle without the engine: a 3 x 3 grid of eight tiles and one empty
// cell, a cursor over the cells, and the push that slides the tiles between the cursor and the empty
// cell toward it. The room moves the tiles' set objects by what a push reports.
#pragma once

#include <cstdint>

enum : int { R20E_SIDE = 3, R20E_CELLS = 9, R20E_EMPTY = -1, R20E_MISSING_TILE = 8 };
// The cursor's pad bits (the repeat word) and the push and leave bits (the newly-pressed word).
enum : uint32_t {
  R20E_PAD_ROW_UP = 0x4000000u,    // row + 1
  R20E_PAD_ROW_DOWN = 0x8000000u,  // row - 1
  R20E_PAD_COL_UP = 0x2000000u,    // column + 1
  R20E_PAD_COL_DOWN = 0x1000000u,  // column - 1
  R20E_PAD_PUSH = 0x80000000u,
  R20E_PAD_LEAVE = 0x40000000u,
};

// The grid, row-major (cell = row x 3 + column): the tile in each cell, -1 empty.
struct R20eGrid {
  int8_t cells[R20E_CELLS];
  int cursorRow, cursorCol;
};
// A tile's slide from one cell to the next toward the empty cell.
struct R20eSlideMove {
  int tile, from, to;
};

// The start layout (1, 4, 0 / 2, -1, 3 / 5, 7, 6) with the cursor at (2, 2), and the solved one (every
// tile t at its home cell: row t % 3, column t / 3; the bottom right empty).
void R20eGridStart(R20eGrid* g);
void R20eGridSolve(R20eGrid* g);
bool R20eGridSolved(const R20eGrid& g);
// The home cell of tile t.
int R20eHomeCell(int tile);
// The cursor moved by the repeat word's direction bits, row and column kept in 0 to 2.
void R20eCursorMove(R20eGrid* g, uint32_t repeat);
// A push at the cursor: nothing on the empty cell; else the empty cell is looked for in the cursor's
// column first, then in its row, and the tiles between slide one cell toward it, the one next to it
// first; the cursor's cell ends empty. The moves made (at most two) into out; their count.
int R20eSlide(R20eGrid* g, R20eSlideMove out[R20E_SIDE - 1]);
