// Screen sprites: a node that draws one textured quadrilateral in screen pixels with pre-transformed
// vertices, offset, scaled and turned about its rectangle's top-left corner; and the world sprite, a
// sprite whose depth comes from a point of the 3D world.
#pragma once

#include <cstdint>

#include "dwr/render/dwr_mesh.h"
#include "dwr/render/dwr_node.h"
#include "dwr/render/dwr_render_state.h"

class DwrTexture;

// The four corners, in strip order.
enum : int { DWR_SPRITE_TOP_LEFT = 0, DWR_SPRITE_BOTTOM_LEFT = 1, DWR_SPRITE_TOP_RIGHT = 2, DWR_SPRITE_BOTTOM_RIGHT = 3 };

class DwrSprite : public DwrNode, public DwrRenderState {
 public:
  DwrSprite();
  ~DwrSprite() override = default;

  uint32_t Phase0(uint32_t) override { return 1; }
  uint32_t Phase1(uint32_t) override { return 1; }
  uint32_t Phase2(uint32_t) override { return 1; }
  uint32_t Phase3(uint32_t) override { return Draw(); }

  // Every sprite field back to its default (the render state's lights cleared too).
  void Reset() override;
  // Nothing when invisible; else the quad through the render state; 1.
  virtual uint32_t Draw();

  float GetX() const { return x_; }
  float GetY() const { return y_; }
  float GetW() const { return w_; }
  float GetH() const { return h_; }
  // Stores the texture; one given also gives its size to the pixel-based UV setters.
  DwrSprite* SetTexture(DwrTexture* texture);
  DwrSprite* SetPosition(float x, float y);
  DwrSprite* SetDepth(float z);
  DwrSprite* SetPositionDepth(float x, float y, float z);
  DwrSprite* SetRect(float x, float y, float w, float h);
  // One vertex's position alone (any quadrilateral; the next SetRect or SetPosition places all four
  // again).
  DwrSprite* SetCorner(int corner, float x, float y);
  DwrSprite* SetSize(float w, float h);
  DwrSprite* SetColor(uint32_t argb);
  DwrSprite* SetColors(uint32_t topLeft, uint32_t bottomLeft, uint32_t topRight, uint32_t bottomRight);
  DwrSprite* SetUV(float u, float v, float uw, float vh);
  DwrSprite* SetUVPixels(int x, int y, int w, int h);
  DwrSprite* SetUVPixelsF(float x, float y, float w, float h);
  DwrSprite* SetVisible(int visible);
  DwrSprite* SetOffset(float dx, float dy);
  DwrSprite* SetAngle(float radians);
  DwrSprite* SetScale(float factor);

  DwrTexture* GetTexture() const { return texture_; }
  int GetVisible() const { return visible_; }
  const DwrTransformedVertex& Vertex(int corner) const { return vertices_[corner & 3]; }
  // The four vertices as Draw sends them (offset, scaled, turned, half a pixel to the top left).
  void ScreenVertices(DwrTransformedVertex out[4]) const;

 private:
  void PlaceCorners();
  void PlaceUV();

  int32_t visible_ = 1;
  float x_ = 0.0f, y_ = 0.0f;
  float reserved_ = 0.0f;
  float w_ = 0.0f, h_ = 0.0f;
  float u_ = 0.0f, v_ = 0.0f, uw_ = 0.0f, vh_ = 0.0f;
  float dx_ = 0.0f, dy_ = 0.0f;
  float angle_ = 0.0f;
  float scale_ = 1.0f;
  DwrTexture* texture_ = nullptr;  // not owned
  uint32_t textureWidth_ = 256, textureHeight_ = 256;
  DwrTransformedVertex vertices_[4];
};

// Draws pre-transformed vertices from user memory (no vertex shader, software vertex processing)
// between the render state's Apply and Restore. Stage 0 gets the texture (none for null).
void DwrDrawTransformed(DwrRenderState& state, host::d3d::Texture* texture, uint32_t primitive,
                        uint32_t primitiveCount, const DwrTransformedVertex* vertices);

class DwrWorldSprite : public DwrSprite {
 public:
  DwrWorldSprite* SetWorldPosition(float x, float y, float z);
  DwrWorldSprite* SetProjected(int projected);
  void Reset() override;
  // When projected: the world position through the current environment; a point behind the eye (or
  // no environment) is not drawn, one in front gives its depth to all four vertices. The screen
  // position stays the owner's.
  uint32_t Draw() override;

 private:
  float world_[3] = {};
  int32_t projected_ = 0;
};
