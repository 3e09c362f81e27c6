// Hanging cloths: rectangular grids of mass points joined by stretch-only springs, pinned along the
// top, pushed by wind impulses and drawn as textured, unlit triangle strips. Eight records live for
// the whole run; the effect that owns a cloth creates it, steps it every frame (ClothGridRelax,
// ClothGridIntegrate, ClothGridDisplace) and releases it. Drawing takes polygon nodes from a pool of
// CLOTH_DRAW_NODES shared by all cloths and refilled every frame: strips past it are skipped.
#pragma once

#include <cstdint>

#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/memory/vecmath.h"

class DwrTexture;

enum : uint8_t {
  CLOTH_IN_USE = 0x1,
  CLOTH_CREATED = 0x10,
  CLOTH_DRAWN = 0x20,
  CLOTH_FLAGS_NEW = CLOTH_IN_USE | CLOTH_CREATED | CLOTH_DRAWN,
};
enum : uint32_t {
  CLOTH_RECORDS = 8,
  CLOTH_DRAW_NODES = 1024,
  CLOTH_SETTLE_STEPS = 120,
  CLOTH_BUCKET_NEAR = 11,  // the two rooms that draw their cloths late
  CLOTH_BUCKET = 6,
};

struct ClothGrid {
  uint8_t flags = 0;
  uint8_t unused = 0;
  uint8_t columns = 0;
  uint8_t rows = 0;  // row 0 is the top
  float columnSpacing = 0.0f;
  float rowSpacing = 0.0f;
  float scale = 1.0f;
  Vec4* positions = nullptr;   // [rows x columns], point (c, r) at r x columns + c
  Vec4* normals = nullptr;
  Vec4* velocities = nullptr;
  Mtx44 matrix{};
  Vec4 centre{};
  float radius = 0.0f;
  uint8_t colour[4] = {};      // r, g, b, a with 128 full
  void* buffer = nullptr;
  int32_t pinFourRows = 0;     // rows 0 to 3 fixed (with a pleat) instead of row 0 alone
  int32_t blend = 0;
  DrawPacket packet{};
  DwrTexture* texture = nullptr;
};

struct ClothParams {
  Vec4 rotation;
  Vec4 position;
  uint8_t columns;
  uint8_t rows;
  float columnSpacing;
  float rowSpacing;
  float scale;
  DwrTexture* texture;
  int32_t pinFourRows;
};

extern ClothGrid g_ClothGrids[CLOTH_RECORDS];

void ClothResetAll();
bool ClothGridAcquire(ClothGrid** out);
bool ClothIsUsed(const ClothGrid* cloth);
// Lays the grid out and lets it hang for CLOTH_SETTLE_STEPS steps; a grid without points, or whose
// memory cannot be had, leaves the record free.
void ClothGridInit(ClothGrid* cloth, ClothParams params);
void ClothGridSetFrame(ClothGrid* cloth, const Vec4* rotation, const Vec4* position);
void ClothGridRelax(ClothGrid* cloth, float damping);
void ClothGridIntegrate(ClothGrid* cloth);
// A wind impulse on one point (ignored outside the grid).
void ClothGridDisplace(ClothGrid* cloth, int column, int row, float amount);
void ClothGridRelease(ClothGrid* cloth);
// Once a frame: every drawn cloth registered in its ordering table; the node pool starts again.
void ClothRegisterDraw();
// The draw callback (a ClothGrid): one strip node for each pair of neighbouring rows.
void ClothDraw(void* cloth);
// The number of fixed rows of the cloth.
int ClothFixedRows(const ClothGrid* cloth);
