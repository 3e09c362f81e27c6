// Room 0x20e's puzzle alone: the slide rule (column first, then row; nothing on the empty cell or with
// no empty cell in line), the cursor's clamp, the seven pushes from the start layout to the solved one,
// and random play keeping each tile once.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "prog/room/st2/r20e_puzzle.h"

namespace room_st2_r20e_puzzle_test {

namespace {

R20eGrid Grid(const std::array<int, 9>& cells, int row, int col) {
  R20eGrid g{};
  for (int c = 0; c < 9; ++c) g.cells[c] = static_cast<int8_t>(cells[c]);
  g.cursorRow = row, g.cursorCol = col;
  return g;
}
std::array<int, 9> Cells(const R20eGrid& g) {
  std::array<int, 9> out{};
  for (int c = 0; c < 9; ++c) out[c] = g.cells[c];
  return out;
}

TEST(R20ePuzzle, TheSlideRule) {
  struct Case {
    const char* name;
    std::array<int, 9> before;
    int row, col;
    std::array<int, 9> after;
    int moves;
  };
  const Case cases[] = {
      {"on the empty cell", {0, 1, 2, 3, -1, 5, 6, 7, 4}, 1, 1, {0, 1, 2, 3, -1, 5, 6, 7, 4}, 0},
      {"no empty cell in line", {0, 1, 2, 3, 4, 5, 6, 7, -1}, 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, -1}, 0},
      {"one down the column", {0, 1, 2, 3, -1, 5, 6, 7, 4}, 0, 1, {0, -1, 2, 3, 1, 5, 6, 7, 4}, 1},
      {"two up the column", {0, -1, 2, 3, 1, 5, 6, 7, 4}, 2, 1, {0, 1, 2, 3, 7, 5, 6, -1, 4}, 2},
      {"along the row", {0, 1, 2, 3, 4, -1, 6, 7, 5}, 1, 0, {0, 1, 2, -1, 3, 4, 6, 7, 5}, 2},
      // The empty cell in the column is taken though the row holds tiles to push.
      {"two down the column", {0, 1, -1, 3, 4, 5, 6, 7, 2}, 2, 2, {0, 1, 5, 3, 4, 2, 6, 7, -1}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    R20eGrid g = Grid(c.before, c.row, c.col);
    R20eSlideMove moves[2];
    EXPECT_EQ(R20eSlide(&g, moves), c.moves);
    EXPECT_EQ(Cells(g), c.after);
  }
}

TEST(R20ePuzzle, TheCursorStaysInTheGrid) {
  R20eGrid g{};
  R20eGridStart(&g);
  EXPECT_EQ(g.cursorRow, 2);
  EXPECT_EQ(g.cursorCol, 2);
  for (int i = 0; i < 10; ++i) R20eCursorMove(&g, R20E_PAD_ROW_UP | R20E_PAD_COL_UP);
  EXPECT_EQ(g.cursorRow, 2);
  EXPECT_EQ(g.cursorCol, 2);
  for (int i = 0; i < 10; ++i) R20eCursorMove(&g, R20E_PAD_ROW_DOWN | R20E_PAD_COL_DOWN);
  EXPECT_EQ(g.cursorRow, 0);
  EXPECT_EQ(g.cursorCol, 0);
}

TEST(R20ePuzzle, SevenPushesFromTheStartSolveIt) {
  R20eGrid g{};
  R20eGridStart(&g);
  EXPECT_FALSE(R20eGridSolved(g));
  const int pushes[7][2] = {{0, 1}, {0, 2}, {2, 2}, {2, 0}, {0, 0}, {0, 2}, {2, 2}};
  for (const auto& p : pushes) {
    EXPECT_FALSE(R20eGridSolved(g));
    g.cursorRow = p[0], g.cursorCol = p[1];
    R20eSlideMove moves[2];
    EXPECT_GT(R20eSlide(&g, moves), 0) << p[0] << " " << p[1];
  }
  EXPECT_TRUE(R20eGridSolved(g));
  R20eGrid solved{};
  R20eGridSolve(&solved);
  EXPECT_EQ(Cells(g), (std::array<int, 9>{0, 3, 6, 1, 4, 7, 2, 5, -1}));
  EXPECT_EQ(Cells(solved), Cells(g));
}

TEST(R20ePuzzle, RandomPlayKeepsEachTileOnceAndOneEmptyCell) {
  std::mt19937 rng(7);
  R20eGrid g{};
  R20eGridStart(&g);
  const uint32_t bits[] = {R20E_PAD_ROW_UP, R20E_PAD_ROW_DOWN, R20E_PAD_COL_UP, R20E_PAD_COL_DOWN};
  for (int i = 0; i < 5000; ++i) {
    R20eCursorMove(&g, bits[rng() % 4]);
    R20eSlideMove moves[2];
    if (rng() % 2) R20eSlide(&g, moves);
    std::array<int, 9> c = Cells(g);
    std::sort(c.begin(), c.end());
    ASSERT_EQ(c, (std::array<int, 9>{-1, 0, 1, 2, 3, 4, 5, 6, 7})) << i;
  }
}

}  // namespace

}  // namespace room_st2_r20e_puzzle_test
