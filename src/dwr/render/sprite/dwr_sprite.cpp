/*
 * Draws textured rectangles given in screen pixels. The setters write position, colour and texture
 * coordinates straight into four stored corners, while offset, angle and scale are kept apart and
 * applied to a copy at each draw, so they never build up. The copy goes to a shared routine that
 * brackets one device call with a render state. The world variant takes only its depth from a
 * projected point; its place on the screen still comes from the rectangle.
 */
#include "dwr/render/sprite/dwr_sprite.h"

#include <cmath>

#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_texture.h"

using namespace host::d3d;

namespace {

// Angles at or below this draw unturned.
constexpr float kNoAngle = 0.00001f;

// The fourth value is 1 / w; at 1 on every corner the texture is spread without perspective.
DwrTransformedVertex DefaultVertex() { return {0.0f, 0.0f, 0.0f, 1.0f, 0xFFFFFFFFu, 0u, 0.0f, 0.0f}; }

}  // namespace

// Takes vertices already in screen pixels. The device reads them during the call, so a caller's
// local array will do. The state is restored afterwards, but the texture and vertex format stay
// set.
void DwrDrawTransformed(DwrRenderState& state, Texture* texture, uint32_t primitive, uint32_t primitiveCount,
                        const DwrTransformedVertex* vertices) {
  DwrD3DDevice* device = DwrSharedDevice;
  if (!device) return;
  device->SetTexture(0, texture);
  device->SetVertexShader(nullptr);
  device->SetFVF(DWR_FVF_TRANSFORMED);
  device->SetSoftwareVertexProcessing(1);
  state.Apply();
  device->DrawPrimitiveUP(primitive, primitiveCount, vertices, sizeof(DwrTransformedVertex));
  state.Restore();
}

DwrSprite::DwrSprite() {
  for (DwrTransformedVertex& v : vertices_) v = DefaultVertex();
}

void DwrSprite::Reset() {
  DwrRenderState::Reset();
  visible_ = 1;
  x_ = y_ = reserved_ = w_ = h_ = 0.0f;
  u_ = v_ = uw_ = vh_ = 0.0f;
  dx_ = dy_ = angle_ = 0.0f;
  scale_ = 1.0f;
  texture_ = nullptr;
  // A stand-by size, so that pixel coordinates set before any texture have something to divide by.
  textureWidth_ = textureHeight_ = 256;
  for (DwrTransformedVertex& v : vertices_) v = DefaultVertex();
}

DwrSprite* DwrSprite::SetTexture(DwrTexture* texture) {
  texture_ = texture;
  // With null the last texture's size stays in use for pixel coordinates.
  if (texture) {
    textureWidth_ = texture->GetWidth();
    textureHeight_ = texture->GetHeight();
  }
  return this;
}

void DwrSprite::PlaceCorners() {
  vertices_[DWR_SPRITE_TOP_LEFT].x = x_, vertices_[DWR_SPRITE_TOP_LEFT].y = y_;
  vertices_[DWR_SPRITE_BOTTOM_LEFT].x = x_, vertices_[DWR_SPRITE_BOTTOM_LEFT].y = y_ + h_;
  vertices_[DWR_SPRITE_TOP_RIGHT].x = x_ + w_, vertices_[DWR_SPRITE_TOP_RIGHT].y = y_;
  vertices_[DWR_SPRITE_BOTTOM_RIGHT].x = x_ + w_, vertices_[DWR_SPRITE_BOTTOM_RIGHT].y = y_ + h_;
}

void DwrSprite::PlaceUV() {
  vertices_[DWR_SPRITE_TOP_LEFT].u = u_, vertices_[DWR_SPRITE_TOP_LEFT].v = v_;
  vertices_[DWR_SPRITE_BOTTOM_LEFT].u = u_, vertices_[DWR_SPRITE_BOTTOM_LEFT].v = v_ + vh_;
  vertices_[DWR_SPRITE_TOP_RIGHT].u = u_ + uw_, vertices_[DWR_SPRITE_TOP_RIGHT].v = v_;
  vertices_[DWR_SPRITE_BOTTOM_RIGHT].u = u_ + uw_, vertices_[DWR_SPRITE_BOTTOM_RIGHT].v = v_ + vh_;
}

DwrSprite* DwrSprite::SetPosition(float x, float y) { return SetRect(x, y, w_, h_); }

DwrSprite* DwrSprite::SetDepth(float z) {
  for (DwrTransformedVertex& v : vertices_) v.z = z;
  return this;
}

DwrSprite* DwrSprite::SetPositionDepth(float x, float y, float z) {
  SetPosition(x, y);
  return SetDepth(z);
}

DwrSprite* DwrSprite::SetRect(float x, float y, float w, float h) {
  x_ = x, y_ = y, w_ = w, h_ = h;
  PlaceCorners();
  return this;
}

DwrSprite* DwrSprite::SetCorner(int corner, float x, float y) {
  // The index wraps, so 5 means corner 1. The rectangle itself is unchanged, and the next call
  // that sets position or size puts all four corners back on it.
  vertices_[corner & 3].x = x, vertices_[corner & 3].y = y;
  return this;
}

DwrSprite* DwrSprite::SetSize(float w, float h) { return SetRect(x_, y_, w, h); }

DwrSprite* DwrSprite::SetColor(uint32_t argb) { return SetColors(argb, argb, argb, argb); }

DwrSprite* DwrSprite::SetColors(uint32_t topLeft, uint32_t bottomLeft, uint32_t topRight, uint32_t bottomRight) {
  vertices_[DWR_SPRITE_TOP_LEFT].diffuse = topLeft;
  vertices_[DWR_SPRITE_BOTTOM_LEFT].diffuse = bottomLeft;
  vertices_[DWR_SPRITE_TOP_RIGHT].diffuse = topRight;
  vertices_[DWR_SPRITE_BOTTOM_RIGHT].diffuse = bottomRight;
  return this;
}

DwrSprite* DwrSprite::SetUV(float u, float v, float uw, float vh) {
  u_ = u, v_ = v, uw_ = uw, vh_ = vh;
  PlaceUV();
  return this;
}

DwrSprite* DwrSprite::SetUVPixels(int x, int y, int w, int h) {
  return SetUVPixelsF(static_cast<float>(x), static_cast<float>(y), static_cast<float>(w), static_cast<float>(h));
}

DwrSprite* DwrSprite::SetUVPixelsF(float x, float y, float w, float h) {
  const float tw = static_cast<float>(textureWidth_), th = static_cast<float>(textureHeight_);
  // Converted once, with the size known now, so the texture should be set first. 64 pixels of a
  // 256 wide texture give 0.25, which covers 128 pixels if a 512 wide one is set later.
  return SetUV(x / tw, y / th, w / tw, h / th);
}

DwrSprite* DwrSprite::SetVisible(int visible) {
  visible_ = visible;
  return this;
}

DwrSprite* DwrSprite::SetOffset(float dx, float dy) {
  dx_ = dx, dy_ = dy;
  return this;
}

DwrSprite* DwrSprite::SetAngle(float radians) {
  angle_ = radians;
  return this;
}

DwrSprite* DwrSprite::SetScale(float factor) {
  scale_ = factor;
  return this;
}

void DwrSprite::ScreenVertices(DwrTransformedVertex out[4]) const {
  const bool turned = std::fabs(angle_) > kNoAngle;
  const float c = turned ? std::cos(angle_) : 1.0f, n = turned ? std::sin(angle_) : 0.0f;
  for (int i = 0; i < 4; ++i) {
    DwrTransformedVertex v = vertices_[i];
    if (!turned && scale_ == 1.0f) {
      v.x += dx_, v.y += dy_;
    } else if (!turned) {
      // Scales about the rectangle's x and y, the offset included, so an offset of minus half the
      // size keeps the sprite centred there. With x 100, width 40, offset -20 and scale 2, the
      // edges fall at 60 and 140.
      v.x = x_ + (v.x - x_ + dx_) * scale_;
      v.y = y_ + (v.y - y_ + dy_) * scale_;
    } else {
      // The same pivot, with the turn added. As y grows downwards, a positive angle turns
      // clockwise: a quarter turn takes (10, 0) to (0, 10).
      const float px = v.x - x_ + dx_, py = v.y - y_ + dy_;
      v.x = x_ + scale_ * (px * c - py * n);
      v.y = y_ + scale_ * (py * c + px * n);
    }
    // Direct3D 9 puts pixel centres at whole coordinates, so the half pixel shift lines texels up
    // with pixels. It comes last so that it is neither scaled nor turned.
    v.x -= 0.5f, v.y -= 0.5f;
    out[i] = v;
  }
}

uint32_t DwrSprite::Draw() {
  if (!visible_) return 1;
  DwrTransformedVertex v[4];
  ScreenVertices(v);
  DwrDrawTransformed(*this, texture_ ? texture_->GetD3DTexture() : nullptr, D3DPT_TRIANGLESTRIP, 2, v);
  return 1;
}

DwrWorldSprite* DwrWorldSprite::SetWorldPosition(float x, float y, float z) {
  world_[0] = x, world_[1] = y, world_[2] = z;
  return this;
}

DwrWorldSprite* DwrWorldSprite::SetProjected(int projected) {
  projected_ = projected;
  return this;
}

void DwrWorldSprite::Reset() {
  DwrSprite::Reset();
  world_[0] = world_[1] = world_[2] = 0.0f;
  projected_ = 0;
}

uint32_t DwrWorldSprite::Draw() {
  if (!GetVisible()) return 1;
  if (projected_) {
    if (!DwrCurrentEnv) return 1;
    float p[4];
    DwrCurrentEnv->ProjectPoint4(world_, p);
    // A point behind the eye has a negative 1 / w (its depth comes out above 1, not below 0).
    if (p[2] < 0.0f || p[3] < 0.0f) return 1;
    // Written into the stored corners, so it replaces a depth set by hand and remains after the
    // draw.
    SetDepth(p[2]);
  }
  return DwrSprite::Draw();
}
