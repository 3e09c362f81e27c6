// The layouts' per-frame draw: the walk that registers the drawn elements in their buckets, and the
// draw callback that makes an element a sprite of the frame's 2D list (textured quads) or a grid
// sprite (warp grids). Console quads draw nothing on this platform.
#include <algorithm>
#include <cmath>

#include "dwr/render/dwr_render_state.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/sprite/dwr_grid_sprite.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "prog/effect/frame/sprite_2d.h"
#include "prog/menu/layout/layout.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"

namespace {

// Stop flags: no layout drawn, and none of bucket 13 while a room is built.
constexpr uint32_t kStopLayouts = 0x2000u;
constexpr uint32_t kStopScreenBucket = STOP_ROOM_BUILDING;
constexpr uint8_t kScreenBucket = 13;
// The warp grid: 11 x 11 points at depth 0.99; texture set 17 ripples, set 14 never warps.
constexpr int kGridPoints = 11, kGridCentre = 5;
constexpr float kGridDepth = 0.99f;
constexpr uint8_t kRippleSet = 17, kNoWarpSet = 14;
constexpr float kWarpScale = 0.15686275f;
constexpr float kDegToRad = 0.017453292f;
// The texel inset of a quad's source rectangle.
constexpr float kInsetU = 0.4f, kInsetV = 0.2f;
// Element corners (0 top left, 1 top right, 2 bottom right, 3 bottom left) in the order of the
// sprite's strip and of the grid's corners: top left, bottom left, top right, bottom right.
constexpr int kStripCorner[4] = {0, 3, 1, 2};

uint8_t Byte(float v) { return !(v > 0.0f) ? 0 : v >= 255.0f ? 255 : static_cast<uint8_t>(v); }

bool AdditiveBlend(uint8_t blend) { return blend != LAYOUT_BLEND_NORMAL && blend != LAYOUT_BLEND_NORMAL_TOO; }

// The element's corners through its world matrix onto the display: x = (x + 320) s, y = (240 - y) s
// + oy. False when a corner does not project (w of 0, or not finite).
bool ProjectCorners(const LayoutElement* e, float x[4], float y[4]) {
  const float s = g_Screen2D.scaleX, oy = g_Screen2D.offsetY;
  for (int i = 0; i < 4; ++i) {
    const Vec4 c{e->corners[i].x, e->corners[i].y, 0.0f, 1.0f};
    Vec4 p;
    MtxApplyPoint(&e->world, &c, &p);
    if (!(std::fabs(p.w) > 0.0f) || !std::isfinite(p.x / p.w) || !std::isfinite(p.y / p.w)) return false;
    x[i] = (p.x / p.w + 320.0f) * s;
    y[i] = (240.0f - p.y / p.w) * s + oy;
  }
  return true;
}

void DrawQuad(const LayoutElement* e) {
  if (Byte(e->currentColour[3]) == 0) return;
  DwrTexture* texture = IdTexGetTexture(e->textureSet, e->picture);
  if (!texture || !texture->GetD3DTexture()) return;
  float x[4], y[4];
  if (!ProjectCorners(e, x, y)) return;
  DwrSprite* s = Sprite2DNext();
  if (!s) return;
  const float tw = static_cast<float>(texture->GetWidth()), th = static_cast<float>(texture->GetHeight());
  const float u0 = e->textureRect[0] + kInsetU / tw, u1 = e->textureRect[1] - kInsetU / tw;
  const float v0 = e->textureRect[2] + kInsetV / th, v1 = e->textureRect[3] - kInsetV / th;
  const float* c = e->currentColour;
  s->SetTexture(texture);
  s->SetUV(u0, v0, u1 - u0, v1 - v0);
  s->SetColor(uint32_t{Byte(c[3])} << 24 | uint32_t{Byte(c[0])} << 16 | uint32_t{Byte(c[1])} << 8 | Byte(c[2]));
  if (AdditiveBlend(e->blend)) s->SetBlend(DWR_BLEND_ADD);
  s->SetOffset(0.0f, 0.0f)->SetAngle(0.0f)->SetScale(1.0f);
  for (int v = 0; v < 4; ++v) s->SetCorner(v, x[kStripCorner[v]], y[kStripCorner[v]]);
}

// The row factor of the ripple: 6 down to 1 for rows 0 to 5, then -2 to -6.
float RippleRow(int row) { return row <= kGridCentre ? static_cast<float>(6 - row) : static_cast<float>(-(row - 4)); }

void DrawWarp(const LayoutElement* e) {
  if (e->currentColour[3] <= 1.0f || (e->textureFlags & LAYOUT_TEX_SECOND) || e->textureSet == kNoWarpSet) return;
  float x[4], y[4];
  if (!ProjectCorners(e, x, y)) return;
  const float z = e->world.at(3, 2);
  const float a =
      e->currentColour[3] / std::max(1500.0f, -z) * (1.0f + static_cast<float>(e->drawSubMode) / 32.0f) * kWarpScale;
  DwrGridSprite* g = Sprite2DGridNext();
  if (!g) return;
  g->SetFlags(DWR_GRID_SCREEN);
  if (AdditiveBlend(e->blend)) g->SetBlend(DWR_BLEND_ADD);
  const float* c = e->currentColour;
  g->SetColor(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
  g->SetTexture(nullptr);
  g->SetGridSize(kGridPoints, kGridPoints);
  for (int i = 0; i < 4; ++i) g->SetCorner(i, x[kStripCorner[i]], y[kStripCorner[i]], kGridDepth);
  const bool ripple = e->textureSet == kRippleSet;
  const float baseX = ripple && e->drawMode == LAYOUT_DRAW_WARP_SHIFTED ? a : 0.0f;
  const float baseY = ripple && e->drawMode == LAYOUT_DRAW_WARP_SHIFTED ? -a : 0.0f;
  const float frame = static_cast<float>(e->owner ? e->owner->FrameCounter() : 0);
  for (int r = 0; r < kGridPoints; ++r)
    for (int col = 0; col < kGridPoints; ++col) {
      if (!ripple) {
        const float dx = 0.1f * a * MathRandSF();
        g->SetGridPoint(col, r, dx, 0.1f * a * MathRandSF());
        continue;
      }
      if (col == kGridCentre && r == kGridCentre) {
        g->SetGridPoint(col, r, baseX, baseY);
        continue;
      }
      const int k = std::abs(kGridCentre - col), k1 = std::max(k - 1, 0);
      const float angle = (45.0f * (1.0f + 0.3f * k1) * frame + 30.0f * k1 + 90.0f * k) * kDegToRad;
      g->SetGridPoint(col, r, baseX, baseY + std::sin(angle) * 4.0f * a / (k + 1) / (3.0f * RippleRow(r)));
    }
}

void RegisterSiblings(const LayoutManager& m, LayoutElement* e, uint32_t stop) {
  for (; e && e->flags != LAYOUT_FREE && (e->flags & LAYOUT_LIVE); e = e->nextSibling) {
    if (e->kind == LAYOUT_KIND_GROUP) {
      if (e->flags & LAYOUT_DRAWN) RegisterSiblings(m, e->firstChild, stop);
      continue;
    }
    if (e->kind == LAYOUT_KIND_HIDDEN) continue;
    if (m.IsHidden(e->setId) || !(e->flags & LAYOUT_DRAWN)) continue;
    if ((stop & kStopScreenBucket) && e->bucket == kScreenBucket) continue;
    DrawRegister(e, LayoutElementDraw, e->bucket, e->priority);
  }
}

}  // namespace

void LayoutManager::Draw() {
  const uint32_t stop = g_SystemWork->stopFlags;
  if (stop & kStopLayouts) return;
  RegisterSiblings(*this, firstRoot_, stop);
}

void LayoutElementDraw(void* element) {
  const auto* e = static_cast<const LayoutElement*>(element);
  if (!e || e->textureSet == LAYOUT_NO_TEXTURE) return;
  switch (e->drawMode) {
    case LAYOUT_DRAW_CONSOLE_QUAD: return;
    case LAYOUT_DRAW_WARP:
    case LAYOUT_DRAW_WARP_SHIFTED: DrawWarp(e); return;
    default: DrawQuad(e); return;
  }
}
