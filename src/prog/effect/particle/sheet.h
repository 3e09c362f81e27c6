// Particles drawn with more than one quad: a sprite whose picture repeats and scrolls across it and
// that a shaped kind bends into displaced grids (type 8), a heat haze that redraws the picture behind
// it eight times (24), a square beam from a fixed point to the particle (25), and a cloth sheet waved
// by sine displacements on one of the world core's cloth grids (78).
#pragma once

#include <cstdint>

#include "prog/effect/particle/eff_particle.h"

struct ClothGrid;

class EffPtTiledSprite : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  float repeatX = 1.0f, repeatY = 1.0f;
  float scrollSpeedU = 0.0f, scrollSpeedV = 0.0f, scrollU = 0.0f, scrollV = 0.0f;
  uint8_t sideMode = 0;
  float savedAlpha = 0.0f;
  uint8_t statusFadeFrames = 0, statusFadeCount = 0;
};
void EffPtTiledSpriteDraw(void* particle);

// One column (or row) of a tiled sprite: its start and width as fractions of the sprite and the part
// of the picture it shows.
struct EffTile {
  float from, size, u0, u1;
};
// The cells across a side of `repeat` repeats scrolled by `scroll` (0 to 1): a first cell of the
// picture's last `scroll`, whole repeats, and the part that fits at the end; at most `capacity`.
int EffTileSpans(float repeat, float scroll, EffTile* out, int capacity);

class EffPtHeatHaze : public EffParticle {
 public:
  int Move() override { return MoveCommon(); }
};
enum : int { PT_HAZE_PASSES = 8 };
// A haze pass's alpha byte: 255 (or (alpha - 4) x 21.25 up to an alpha of 16) / (pass + 2), halved.
uint8_t EffHazePassAlpha(float alpha, int pass);
void EffPtHeatHazeDraw(void* particle);

class EffPtBeam : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  Vec4 beamStart{};  // the world point the beam starts from (a bullet trail's end point)
  float maxLength = 0.0f;
};
constexpr float kBeamLengthDefault = 12000.0f;
void EffPtBeamDraw(void* particle);

class EffPtWaveSheet : public EffParticle {
 public:
  int Setup(const uint8_t* element, uint32_t* seed) override;
  int Move() override;
  void Release() override;
  ClothGrid* sheet = nullptr;
  uint8_t* sheetTexture = nullptr;  // the texture set's pack
  float phaseU = 0.0f, phaseV = 0.0f;
  int8_t phaseStepU = 0, phaseStepV = 0, ampU = 0, ampV = 0;
  float waveLenU = 0.0f, waveLenV = 0.0f, waveBase = 0.0f;
  float gust = 0.0f, gustStep = 0.0f, gustAmount = 0.0f, phaseJitter = 0.0f;
};
enum : int { PT_SHEET_COLUMNS_MAX = 100, PT_SHEET_ROWS_MAX = 50 };
// The grid's columns and rows for a sheet of that width and height.
void EffWaveSheetSize(float width, float height, int* columns, int* rows);
