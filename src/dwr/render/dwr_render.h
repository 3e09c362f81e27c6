// Least stand-ins for the renderer classes that the game's frame draw and screen filters call before
// the sprites and filters exist: they keep what they are given and draw nothing. Each keeps the shape
// the game code uses so that the real classes can take their place.
#pragma once

#include <cstdint>

#include "dwr/render/dwr_node.h"

class DwrDibImage;
class DwrTexture;

// A screen-space quad drawn at once with its render state.
class DwrSprite {
 public:
  void SetRect(float x, float y, float w, float h) { rect_[0] = x, rect_[1] = y, rect_[2] = w, rect_[3] = h; }
  void SetTexture(DwrTexture* texture) { texture_ = texture; }
  void SetUV(float u, float v, float w, float h) { uv_[0] = u, uv_[1] = v, uv_[2] = w, uv_[3] = h; }
  void SetOffset(float x, float y) { offset_[0] = x, offset_[1] = y; }
  void SetScale(float s) { scale_ = s; }
  void SetColor(uint32_t argb) { colour_ = argb; }
  // Blend selector of the next draw (0 or 1).
  void SetBlendSelector(int selector) { blend_ = selector; }
  void Draw();

  const float* Rect() const { return rect_; }
  uint32_t Colour() const { return colour_; }
  int BlendSelector() const { return blend_; }
  DwrTexture* Texture() const { return texture_; }
  // Draws of all sprites since start-up.
  static uint32_t DrawCount();

 private:
  float rect_[4] = {};
  float uv_[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  float offset_[2] = {};
  float scale_ = 1.0f;
  uint32_t colour_ = 0xFFFFFFFFu;
  int blend_ = 0;
  DwrTexture* texture_ = nullptr;
};

// The platform screen filter node.
class DwrScreenFilter : public DwrNode {
 public:
  void SetMode(int mode) { mode_ = mode; }
  void CreateTargets(int width, int height) { targetWidth_ = width, targetHeight_ = height; }
  void SetRect(float x, float y, float w, float h) { rect_[0] = x, rect_[1] = y, rect_[2] = w, rect_[3] = h; }
  void SetParams(float a, float b, float c, float d) {
    params_[0] = a, params_[1] = b, params_[2] = c, params_[3] = d;
  }
  int Mode() const { return mode_; }
  int TargetWidth() const { return targetWidth_; }
  int TargetHeight() const { return targetHeight_; }
  const float* Rect() const { return rect_; }
  const float* Params() const { return params_; }

  uint32_t Phase0(uint32_t) override { return 0; }
  uint32_t Phase1(uint32_t) override { return 0; }
  uint32_t Phase2(uint32_t) override { return 0; }
  uint32_t Phase3(uint32_t) override { return 0; }

 private:
  int mode_ = 0;
  int targetWidth_ = 0, targetHeight_ = 0;
  float rect_[4] = {};
  float params_[4] = {};
};
DwrScreenFilter& DwrTheScreenFilter();

// The five screen-filter nodes, numbered 0 to 4 at start-up.
class DwrFilterNode : public DwrNode {
 public:
  void SetNumber(int n) { number_ = n; }
  int Number() const { return number_; }
  uint32_t Phase0(uint32_t) override { return 0; }
  uint32_t Phase1(uint32_t) override { return 0; }
  uint32_t Phase2(uint32_t) override { return 0; }
  uint32_t Phase3(uint32_t) override { return 0; }

 private:
  int number_ = -1;
};
enum : int { DWR_FILTER_NODES = 5 };
// Null outside 0 to 4.
DwrFilterNode* DwrFilterNodeGet(int n);

// Fills the colour-ramp texture of the palette-lookup filters from an image, made opaque; the
// copy's result.
int DwrSetFilterTexture(const DwrDibImage& image);
DwrTexture& DwrColorRampTexture();
// (Re)creates the two 256 x 256 render targets of the filter system.
void DwrCreateFilterTargets();
