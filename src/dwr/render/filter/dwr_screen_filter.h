// Screen filters: a node that redraws a copy of the screen through a fixed sequence of sprite passes,
// a soft glow over a rectangle (mode 0) or a squeezed, blurred view masked by a texture (mode 1);
// and the render targets the filters and the grid warp draw through.
#pragma once

#include <cstdint>

#include "dwr/render/dwr_node.h"
#include "dwr/render/dwr_render_state.h"

class DwrRenderTarget;
class DwrTexture;

enum : int32_t { DWR_FILTER_GLOW = 0, DWR_FILTER_MASK = 1 };

class DwrScreenFilter : public DwrNode, public DwrRenderState {
 public:
  uint32_t Phase0(uint32_t) override { return Reset(), 1; }
  uint32_t Phase1(uint32_t) override { return Phase0(0); }
  uint32_t Phase2(uint32_t) override { return 1; }
  uint32_t Phase3(uint32_t) override { return Draw(); }

  // No source, the glow mode.
  void Reset() override;
  // The pass of the mode (none for another mode); 1.
  uint32_t Draw();
  void SetMode(int32_t mode) { mode_ = mode; }
  // Mode 1's mask; null draws the blurred picture unmasked.
  void SetSource(DwrTexture* source) { source_ = source; }
  // Mode 0's rectangle, in pixels.
  void SetRect(float x, float y, float w, float h);
  // Kept only: no pass reads them.
  void SetParams(float a, float b, float c, float d);
  // Re-creates the two targets every screen filter shares at this size.
  void CreateTargets(int width, int height);

  int32_t Mode() const { return mode_; }
  DwrTexture* Source() const { return source_; }
  const float* Rect() const { return rect_; }
  const float* Params() const { return params_; }

 private:
  void GlowPass();
  void MaskPass();

  DwrTexture* source_ = nullptr;
  int32_t mode_ = DWR_FILTER_GLOW;
  float rect_[4] = {};
  float params_[4] = {};
};

// The program's two screen filters (0: the glow filter set up at start, 1: the mask filter); null
// outside 0 and 1.
DwrScreenFilter* DwrScreenFilterGet(int n);

// The targets the screen filters share, and the grid warp's two 256 x 256 targets.
DwrRenderTarget& DwrScreenFilterTargetX();
DwrRenderTarget& DwrScreenFilterTargetY();
DwrRenderTarget& DwrFilterTargetA();
DwrRenderTarget& DwrFilterTargetB();
// Creates B, then A; 1.
int DwrCreateFilterTargets();

// A temporary full-pass sprite at depth 0.999, unculled, with no depth test or write: the texture
// (none for null) at the rectangle with the colour, the blend and the source rectangle.
void DwrDrawPassSprite(DwrTexture* texture, float x, float y, float w, float h, uint32_t argb, int32_t blend,
                       float u = 0.0f, float v = 0.0f, float uw = 1.0f, float vh = 1.0f);
