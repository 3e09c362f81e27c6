/*
 * Redraws the screen through a displaced grid, from values the setters gather beforehand. Draw
 * places and projects the points once, then works between two shared targets: the back buffer goes
 * through B into A, the mask and the displaced picture are combined in B, and B is drawn onto the
 * screen at the grid's place. The order matters because B is first the source for A and then the
 * place where the result is made.
 */
#include "dwr/render/sprite/dwr_grid_sprite.h"

#include <cstring>

#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_render_state.h"
#include "dwr/render/filter/dwr_screen_filter.h"
#include "dwr/render/sprite/dwr_polygon_node.h"
#include "dwr/render/sprite/dwr_sprite.h"
#include "dwr/render/target/dwr_render_target.h"

using namespace host::d3d;

namespace {

constexpr float kGridDepth = 0.98f;

// The fraction s serves twice: times B's size it places the point in B, and unchanged it is the
// texture coordinate that finds the same spot again.
struct GridSample {
  float p[3];  // pixels (depth in z) or a world position
  float s[2];  // screen fraction
  bool visible;
};

// Clamps before converting, as an out-of-range float has no defined conversion. The negated test
// sends NaN to 0. The fraction is cut off: 0.5 gives 127.
uint32_t ColourByte(float v) {
  const float b = v * 255.0f;
  return !(b > 0.0f) ? 0u : b >= 255.0f ? 255u : static_cast<uint32_t>(b);
}

}  // namespace

void DwrGridSprite::Reset() {
  std::memset(corners_, 0, sizeof corners_);
  std::memset(offsets_, 0, sizeof offsets_);
  mask_ = nullptr;
  flags_ = 0;
  for (float& c : colour_) c = 1.0f;
  columns_ = rows_ = 4.0f;
  zTest_ = 1;
  blend_ = 0;
}

void DwrGridSprite::SetCorner(int index, float x, float y, float z) {
  if (index < 0 || index > 3) return;
  corners_[index][0] = x, corners_[index][1] = y, corners_[index][2] = z;
}

void DwrGridSprite::SetGridPoint(int column, int row, float du, float dv) {
  if (column < 0 || row < 0 || column >= Columns() || row >= Rows()) return;
  // Rows lie DWR_GRID_MAX apart whatever the current size, so a resize leaves stored displacements
  // at their column and row. Column 2 of row 1 is entry 32.
  float* o = offsets_[row * DWR_GRID_MAX + column];
  o[0] = du, o[1] = dv;
}

void DwrGridSprite::SetColor(float r, float g, float b, float a) {
  colour_[0] = r, colour_[1] = g, colour_[2] = b, colour_[3] = a;
}

void DwrGridSprite::SetGridSize(int columns, int rows) {
  // A grid needs two points each way: its steps divide by the count less one.
  if (columns < 2 || rows < 2 || columns >= DWR_GRID_MAX || rows >= DWR_GRID_MAX) return;
  columns_ = static_cast<float>(columns);
  rows_ = static_cast<float>(rows);
}

uint32_t DwrGridSprite::Draw() {
  DwrD3DDevice* device = DwrSharedDevice;
  DwrRenderTarget& a = DwrFilterTargetA();
  DwrRenderTarget& b = DwrFilterTargetB();
  const int columns = Columns(), rows = Rows();
  if (!device || !a.GetSurface() || !b.GetSurface() || columns < 2 || rows < 2) return 1;
  const float sw = static_cast<float>(DwrScreenWidth), sh = static_cast<float>(DwrScreenHeight);
  // One letterbox bar's height as a fraction of the screen, for a centred 16:9 picture. At 1280 by
  // 1024 the picture is 720 high, each bar 152, and top about 0.148.
  const float top = ((sh - sw * 0.5625f) * 0.5f) / sh;
  // Displacements can push coordinates past the picture's edge; clamping repeats the edge texel
  // instead of wrapping to the far side. Wrapping is put back at the end.
  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);

  GridSample grid[DWR_GRID_MAX * DWR_GRID_MAX];
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      GridSample& g = grid[r * DWR_GRID_MAX + c];
      // Corner 0 plus whole steps along the two edges leaving it, so the grid is a parallelogram
      // and corner 3 plays no part. Four columns from x 0 to 300 are 100 apart.
      for (int k = 0; k < 3; ++k)
        g.p[k] = corners_[0][k] + static_cast<float>(r) * (corners_[1][k] - corners_[0][k]) / (rows_ - 1.0f) +
                 static_cast<float>(c) * (corners_[2][k] - corners_[0][k]) / (columns_ - 1.0f);
      // An equality test, not a bit test: setting either thrice flag also makes the points world
      // positions.
      if (flags_ == DWR_GRID_SCREEN) {
        g.visible = true;
        g.s[0] = g.p[0] / sw, g.s[1] = g.p[1] / sh;
      } else {
        float q[4] = {};
        if (DwrCurrentEnv) DwrCurrentEnv->ProjectPoint4(g.p, q);
        // Nothing is clipped here, so a point outside the depth range or behind the eye is marked,
        // and the cells touching it are left out.
        g.visible = DwrCurrentEnv && q[2] > 0.0f && q[2] < 1.0f && q[3] > 0.0f;
        g.s[0] = q[0] / sw, g.s[1] = q[1] / sh;
      }
    }
  auto at = [&](int c, int r) -> const GridSample& { return grid[r * DWR_GRID_MAX + c]; };
  auto cellVisible = [&](int c, int r) {
    return at(c, r).visible && at(c, r + 1).visible && at(c + 1, r).visible && at(c + 1, r + 1).visible;
  };
  // Every cell whose four corners are visible as a strip (top-left, bottom-left, top-right,
  // bottom-right), its vertices made from each corner's column, row and sample; every quad half a
  // pixel to the top left like every sprite.
  auto drawCells = [&](DwrRenderState& state, Texture* texture, int passes, auto&& vertexOf) {
    static constexpr int kCorner[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int r = 0; r + 1 < rows; ++r)
      for (int c = 0; c + 1 < columns; ++c) {
        if (!cellVisible(c, r)) continue;
        DwrTransformedVertex v[4];
        for (int i = 0; i < 4; ++i) {
          const int column = c + kCorner[i][0], row = r + kCorner[i][1];
          v[i] = vertexOf(column, row, at(column, row));
          v[i].x -= 0.5f, v[i].y -= 0.5f;
        }
        for (int n = 0; n < passes; ++n) DwrDrawTransformed(state, texture, D3DPT_TRIANGLESTRIP, 2, v);
      }
  };

  // The letterboxed picture, without its bars, over all of A.
  b.CopyBackBuffer();
  if (a.BeginRender()) {
    DwrSprite copy;
    copy.SetTexture(&b)->SetRect(0.0f, 0.0f, static_cast<float>(a.GetWidth()), static_cast<float>(a.GetHeight()));
    copy.SetUV(0.0f, top, 1.0f, 1.0f - 2.0f * top)->SetColor(0xFFFFFFFFu);
    copy.SetCull(DWR_CULL_NONE);
    copy.SetZTest(0);
    copy.SetZWrite(0);
    copy.Draw();
    a.EndRender();
  }

  // B: the mask, then the displaced picture multiplied into it.
  const float bw = static_cast<float>(b.GetWidth()), bh = static_cast<float>(b.GetHeight());
  if (b.BeginRender()) {
    DwrRenderState mask;
    mask.SetBlend(DWR_BLEND_ADD);
    mask.SetZTest(0);
    mask.SetZWrite(0);
    drawCells(mask, mask_ ? mask_->GetD3DTexture() : nullptr, (flags_ & DWR_GRID_MASK_THRICE) ? 3 : 1,
              [&](int column, int row, const GridSample& g) {
                return DwrTransformedVertex{bw * g.s[0], bh * g.s[1], kGridDepth, 1.0f, 0xFFFFFFFFu, 0u,
                                            static_cast<float>(column) / (columns_ - 1.0f),
                                            static_cast<float>(row) / (rows_ - 1.0f)};
              });
    DwrRenderState warp;
    warp.SetBlend(DWR_BLEND_MULTIPLY);
    warp.SetCull(DWR_CULL_NONE);
    warp.SetZTest(0);
    warp.SetZWrite(0);
    // A holds the picture without bars, so v is stretched from the screen's fraction to the
    // picture's: with 152 pixel bars on 1024 lines, y 152 gives 0, y 512 gives 0.5 and y 872 gives
    // 1. The displacement is added before the stretch, so it is in screen fractions.
    drawCells(warp, a.GetD3DTexture(), 1, [&](int column, int row, const GridSample& g) {
      const float* o = offsets_[row * DWR_GRID_MAX + column];
      return DwrTransformedVertex{bw * g.s[0], bh * g.s[1], kGridDepth, 1.0f, 0xFFFFFFFFu, 0u, o[0] + g.s[0],
                                  (o[1] + g.s[1] - top) / (1.0f - 2.0f * top)};
    });
    b.EndRender();
  }

  // B back onto the screen.
  if (flags_ == DWR_GRID_SCREEN) {
    DwrRenderState out;
    out.SetBlend(blend_);
    out.SetZTest(zTest_);
    out.SetCull(DWR_CULL_NONE);
    out.SetZWrite(0);
    const uint32_t colour = ColourByte(colour_[3]) << 24 | ColourByte(colour_[0]) << 16 | ColourByte(colour_[1]) << 8 |
                            ColourByte(colour_[2]);
    // Pixels, each corner with its own depth.
    drawCells(out, b.GetD3DTexture(), 1, [&](int, int, const GridSample& g) {
      return DwrTransformedVertex{g.p[0], g.p[1], g.p[2], 1.0f, colour, 0u, g.s[0], g.s[1]};
    });
  } else {
    DwrPolygonNode strip;
    strip.SetColor(colour_[0], colour_[1], colour_[2], colour_[3]);
    strip.SetTexture(&b);
    strip.SetZTest(zTest_);
    strip.SetBlend(blend_);
    strip.SetCull(DWR_CULL_NONE);
    strip.SetZWrite(0);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    strip.SetGlobalColor(1, white);
    strip.SetLightsOverride(1);
    const int passes = (flags_ & DWR_GRID_STRIPS_THRICE) ? 3 : 1;
    // Two vertices make no triangle, so a lone visible column is dropped. Clearing keeps the
    // colour, texture and state for the next strip.
    auto flush = [&] {
      if (strip.VertexCount() >= 3)
        for (int n = 0; n < passes; ++n) strip.Draw();
      strip.ClearVertices();
    };
    for (int r = 0; r + 1 < rows; ++r) {
      for (int c = 0; c < columns; ++c) {
        const GridSample& upper = at(c, r);
        const GridSample& lower = at(c, r + 1);
        // A hidden point ends the strip, which would otherwise bridge the gap. Of five columns
        // with column 2 hidden, 0 and 1 make one strip, 3 and 4 another.
        if (!upper.visible || !lower.visible) {
          flush();
          continue;
        }
        for (const GridSample* g : {&upper, &lower}) {
          const int i = strip.VertexCount();
          strip.SetVertexPosition(i, g->p[0], g->p[1], g->p[2]);
          strip.SetVertexNormal(i, 1.0f, 1.0f, 1.0f);
          strip.SetVertexUV(i, g->s[0], g->s[1]);
        }
      }
      // Without this the next row's first points would be joined to this row's last.
      flush();
    }
  }

  device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  return 1;
}
