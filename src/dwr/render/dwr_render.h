// Least stand-ins for the renderer classes that the game's view set-up, frame draw and screen filters
// call before the rendering layer exists: they keep what they are given and draw nothing. Each keeps
// the shape the game code uses so that the real classes can take their place.
#pragma once

#include <cstdint>

#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_node.h"

// A camera of a render view: the position, target and field of view build the view's matrices.
struct DwrCamera {
  float eye[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  float target[4] = {0.0f, 0.0f, -1.0f, 1.0f};
  float up[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  float fov = 1.1519173f;  // radians
  float nearZ = 1.0f;
  float farZ = 10000.0f;
};

// The render environment of a view: camera, viewport and the default states.
class DwrRenderEnv {
 public:
  // Null clears the camera.
  void SetCamera(const DwrCamera* camera) { camera_ = camera; }
  const DwrCamera* Camera() const { return camera_; }
  void SetViewport(const DwrViewport& viewport) { viewport_ = viewport; }
  const DwrViewport& Viewport() const { return viewport_; }
  // Applies the environment's viewport to the device and makes it the current environment.
  void MakeCurrent();
  void ApplyDefaultStates() {}

  static DwrRenderEnv* Current();

 private:
  const DwrCamera* camera_ = nullptr;
  DwrViewport viewport_{};
};

// A screen-space quad drawn at once with its render state.
class DwrTexture;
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

// A GDI-style image loaded from a BMP file.
class DwrDibImage {
 public:
  // 1 when the image was loaded. The stand-in loads nothing and answers 0.
  int LoadFile(const char* path);
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  int width_ = 0, height_ = 0;
};

// Fills the shared filter texture from an image; the copy's result (0 in the stand-in).
int DwrSetFilterTexture(const DwrDibImage& image);
// (Re)creates the two 256 x 256 render targets of the filter system.
void DwrCreateFilterTargets();
