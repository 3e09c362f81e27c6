// The screen-distortion node: a grid of points laid over the picture, in screen pixels or as world
// positions, through which a copy of the screen is redrawn with a texture displacement per point, a
// mask texture, a colour and a blend mode. It draws through the two filter targets, which must exist.
#pragma once

#include <cstdint>

#include "dwr/render/dwr_node.h"

class DwrTexture;

enum : int { DWR_GRID_MAX = 30 };
enum : int32_t {
  DWR_GRID_SCREEN = 0,             // flags 0: the points are screen pixels
  DWR_GRID_MASK_THRICE = 0x40,     // the mask quads are drawn three times
  DWR_GRID_STRIPS_THRICE = 0x80,   // the 3D strips are drawn three times
};

class DwrGridSprite : public DwrNode {
 public:
  DwrGridSprite() { Reset(); }

  uint32_t Phase0(uint32_t) override { return Reset(), 1; }
  uint32_t Phase1(uint32_t) override { return Phase0(0); }
  uint32_t Phase2(uint32_t) override { return 1; }
  uint32_t Phase3(uint32_t) override { return Draw(); }

  void Reset();
  // Corner 0 is point (column 0, row 0), 1 point (0, last row), 2 point (last column, 0); 3 is kept
  // only. Other indices are ignored.
  void SetCorner(int index, float x, float y, float z);
  // Ignored outside the current size.
  void SetGridPoint(int column, int row, float du, float dv);
  void SetColor(float r, float g, float b, float a);
  void SetFlags(int32_t flags) { flags_ = flags; }
  void SetTexture(DwrTexture* mask) { mask_ = mask; }
  void SetZTest(int32_t on) { zTest_ = on; }
  void SetBlend(int32_t blend) { blend_ = blend; }
  // Ignored unless both lie from 2 to DWR_GRID_MAX - 1.
  void SetGridSize(int columns, int rows);
  uint32_t Draw();

  int Columns() const { return static_cast<int>(columns_); }
  int Rows() const { return static_cast<int>(rows_); }
  const float* GridPoint(int column, int row) const { return offsets_[row * DWR_GRID_MAX + column]; }

 private:
  float corners_[4][3];
  float offsets_[DWR_GRID_MAX * DWR_GRID_MAX][3];
  DwrTexture* mask_;
  int32_t flags_;
  float colour_[4];
  float columns_, rows_;
  int32_t zTest_;
  int32_t blend_;
};
