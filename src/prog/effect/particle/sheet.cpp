/*
 * Steps and draws four particle kinds that need more than one plain quad: a repeating, scrolling
 * picture, a ring of displaced passes, a square beam and a waved cloth sheet. Setup decodes
 * element bytes into fields, Move advances them once per call, and the draw functions read the
 * result. The tiled sprite cuts itself into cells with EffTileSpans and sends them as flat quads
 * or, for a nonzero draw kind, as grids of 4 by 4 points. The wave sheet instead writes pose,
 * colours and wave into a cloth grid it acquires in Setup and gives back in Release.
 */
#include "prog/effect/particle/sheet.h"

#include <algorithm>
#include <cmath>

#include "dwr/render/sprite/dwr_grid_sprite.h"
#include "prog/effect/data/eff_element.h"
#include "prog/effect/data/eff_registry.h"
#include "prog/effect/particle/eff_draw.h"
#include "prog/effect/particle/eff_math.h"
#include "prog/effect/particle/eff_nodes.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/cloth/cloth.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/view/camera_view.h"

namespace {

// World corners are multiplied by this before they go straight to a render node; screen corners
// are not.
constexpr float kRenderUnits = 0.01f;
constexpr float kDegToRadExact = 0.017453292f;
constexpr float kNeverCulled = 1.0e8f;
constexpr int kMaxTiles = 32;  // a repeat count is at most 26.5: 28 cells a side
constexpr uint8_t kNoSecondTexture = 247;
constexpr uint16_t kRoomTopLayer = 0x222, kRoomNoGrid = 0x210;
constexpr float kTopLayerSize = 100000.0f;
constexpr float kBeamHalfSide = 4.0f;
constexpr float kSheetScale = 60.857143f;
constexpr float kSheetRowSpacing = 2.1432946f;

int32_t S32(const EffElement& e, uint32_t at) { return static_cast<int32_t>(e.U32(at)); }

// The orientation of a sprite made of cells (no size: the cells carry it), its draw mode set. The
// grid path lays a frame-oriented quad in its frame only without the camera-yaw flag.
Mtx44 CellOrientation(EffParticle* p, bool grid) {
  Mtx44 m;
  if (EffJointIsScreen(p->joint)) {
    m = eff::WithTranslation(eff::RotZ(p->rot.z), p->pos);
    // Both tiled draw paths choose their projection from the mode set here, so this function has
    // to run before they read drawMode.
    p->drawMode = PT_DRAW_SCREEN;
    return m;
  }
  CamApplyProjection();
  const bool inFrame = (p->flags & PTF_FRAME_ORIENTED) && !(grid && (p->flags & PTF_FACE_YAW));
  if (inFrame) {
    m = eff::WithTranslation(eff::Rot(p->rot), p->pos);
    if (!p->InWorldFrame()) m = eff::Then(m, p->frame->world);
  } else {
    // The roll about the sprite's own z comes first, then the turn towards the camera, then the
    // move. In this order the roll stays in the picture's plane and the position is not rotated.
    m = eff::RotZ(p->rot.z);
    m = eff::Then(m, (p->flags & PTF_FACE_YAW) ? eff::RotY(EffCameraYawGet() * kDegToRadExact)
                                                : eff::Rot(EffCameraFacingAngles()));
    m = eff::WithTranslation(m, p->WorldPosition());
  }
  p->drawMode = PT_DRAW_FRAME;
  return m;
}

// The mirror of the cells (in front of the orientation): x by PTF_MIRROR_X; y by PTF_MIRROR_Y, and
// on the screen flipped unless it is set (the screen's y runs down).
Mtx44 CellMirror(const EffParticle* p) {
  const bool mx = p->flags & PTF_MIRROR_X;
  bool my = p->flags & PTF_MIRROR_Y;
  if (EffJointIsScreen(p->joint)) my = !my;
  return eff::Scale(mx ? -1.0f : 1.0f, my ? -1.0f : 1.0f, 1.0f);
}

// The cells of a tiled sprite: for each, its corners in the sprite's space (strip order: top left,
// bottom left, top right, bottom right) and picture corners.
struct Cell {
  Vec4 corners[4];
  float uv[4][2];
};

// Cells are written row by row from the top, so cell i lies in row i / columns, and the callers
// rely on that. The anchor is a fraction of the scaled size: at -0.5 on both axes a 100 by 100
// sprite starts at x = -50 and y = 50, with y falling from row to row. Cells past the capacity are
// dropped.
int Cells(const EffPtTiledSprite* p, const EffAnchor& anchor, Cell* out, int capacity, int* columns) {
  EffTile across[kMaxTiles], down[kMaxTiles];
  const int nx = EffTileSpans(p->repeatX, p->scrollU, across, kMaxTiles);
  const int ny = EffTileSpans(p->repeatY, p->scrollV, down, kMaxTiles);
  const float w = p->width * p->scale, h = p->height * p->scale;
  const float left = anchor.x * w, top = (anchor.y + 1.0f) * h;
  int n = 0;
  for (int r = 0; r < ny; ++r)
    for (int c = 0; c < nx && n < capacity; ++c) {
      const float x0 = left + across[c].from * w, x1 = x0 + across[c].size * w;
      const float y0 = top - down[r].from * h, y1 = y0 - down[r].size * h;
      Cell& k = out[n++];
      k.corners[0] = Vec4{x0, y0, 0, 1}, k.corners[1] = Vec4{x0, y1, 0, 1};
      k.corners[2] = Vec4{x1, y0, 0, 1}, k.corners[3] = Vec4{x1, y1, 0, 1};
      const float u0 = across[c].u0, u1 = across[c].u1, v0 = down[r].u0, v1 = down[r].u1;
      const float uv[4][2] = {{u0, v0}, {u0, v1}, {u1, v0}, {u1, v1}};
      std::copy(&uv[0][0], &uv[0][0] + 8, &k.uv[0][0]);
    }
  *columns = nx;
  return n;
}

// Console screen corners of a screen-aligned cell on the display.
void ToDisplay(Vec4* pts) {
  for (int i = 0; i < 4; ++i) {
    pts[i].x = pts[i].x * 1.25f * g_Screen2D.scaleX;
    pts[i].y = (pts[i].y * 0.8035714f + 60.0f) * g_Screen2D.scaleY + g_Screen2D.offsetY;
  }
}

// The path for shaped draw kinds. Each cell becomes one grid sprite whose 16 inner points are
// displaced by EffGridJitter, while `mirror` carries the flip bits from point to point and from
// cell to cell.
void TiledGrid(EffPtTiledSprite* p) {
  if (StatFlagTest(STAT_FLAG_EFF_LOOKUP) || g_SystemWork->game.currentRoom == kRoomNoGrid) return;
  EffAnchor anchor;
  uint8_t rgba[4];
  if (!EffTexAnchor(p->texture, &anchor) || !p->GetDrawColor(rgba)) return;
  DwrNodeList* list = DrawRunNodeList();
  if (!list) return;
  // The factor is 0.016 / 255, so an alpha of 255 gives 0.016 with a drawArg of 0 and 0.032 with a
  // drawArg of 32. A fading sprite therefore also bends less.
  const float amplitude = (1.0f + p->drawArg / 32.0f) * p->color[3] * 0.0000627451f;
  const Mtx44 m = eff::Then(CellMirror(p), CellOrientation(p, true));
  const bool screen = p->drawMode == PT_DRAW_SCREEN;
  // Static because 1,024 cells are too many to put on the stack comfortably. The contents last
  // only for this call, and two calls must not overlap.
  static Cell cells[kMaxTiles * kMaxTiles];
  int columns = 1;
  const int n = Cells(p, anchor, cells, kMaxTiles * kMaxTiles, &columns);
  const bool second = (p->flags & PTF_TEX2_ANIMATION) && p->texture2 != kNoSecondTexture;
  // The lookup key is the texture set in the high byte and the frame in the low byte. Without an
  // animated second texture the grid is given a null texture.
  DwrTexture* texture = second ? EffParamGet(uint32_t{p->texture2} << 8 | p->tex2Frame) : nullptr;
  uint32_t mirror = 0;
  for (int i = 0; i < n; ++i) {
    const int row = i / columns;
    if (i % columns == 0) {
      // At the start of a row, kind 3 flips bit 0x10 (except for the first row), while kind 4 sets
      // bit 0 to the row's parity, discarding what the previous row left there.
      if (i > 0 && p->drawKind == 3) mirror ^= 0x10;
      if (p->drawKind == 4) mirror = (mirror & ~0x1u) | (static_cast<uint32_t>(row) & 0x1u);
    }
    DwrGridSprite* g = EffGridSpriteTake();
    // When no more grid sprites can be had, the rest of the cells are skipped; those already added
    // to the list stay.
    if (!g) return;
    Vec4 pts[4];
    if (screen) {
      EffQuadProjectScreen(pts, cells[i].corners, &m, 4, !(p->drawFlags & PDF_CONSOLE_ASPECT));
      ToDisplay(pts);
    } else {
      for (int k = 0; k < 4; ++k) pts[k] = eff::Mul(eff::Point(m, cells[i].corners[k]), kRenderUnits);
    }
    for (int k = 0; k < 4; ++k) g->SetCorner(k, pts[k].x, pts[k].y, pts[k].z);
    g->SetGridSize(4, 4);
    for (int gr = 0; gr < 4; ++gr) {
      for (int gc = 0; gc < 4; ++gc) {
        float point[2] = {0.0f, 0.0f};
        // `mirror` goes in by address, so the jitter can change it as well as read it. The points
        // must be visited in this row and column order to keep the pattern.
        EffGridJitter(p, point, amplitude, &mirror, p->drawKind);
        g->SetGridPoint(gc, gr, point[0], point[1]);
      }
      if (p->drawKind == 4) mirror ^= 0x1;
      if (p->drawKind == 3 && p->angleB != 0) mirror ^= 0x10;
    }
    g->SetFlags(screen ? DWR_GRID_SCREEN : 1);
    g->SetBlend(EffBlendIsAdditive(p->blend) ? 1 : 0);
    g->SetTexture(texture);
    g->SetColor(rgba[0] / 255.0f, rgba[1] / 255.0f, rgba[2] / 255.0f, rgba[3] / 255.0f);
    list->Add(static_cast<int>(p->layerArg), g);
    mirror ^= 0x1;
  }
}

}  // namespace

// ---- The tiled sprite --------------------------------------------------------------------------

int EffTileSpans(float repeat, float scroll, EffTile* out, int capacity) {
  // With repeat 2.5 and scroll 0.25 a whole repeat is 0.4 wide. The first cell is 0.1 wide and
  // shows 0.75 to 1 of the picture, two whole cells follow up to 0.9, and the last is 0.1 wide and
  // shows 0 to 0.25.
  const float r = std::max(1.0f, repeat), step = 1.0f / r;
  int n = 0;
  float at = 0.0f;
  if (scroll > 0.0f && n < capacity) {
    const float size = std::min(scroll * step, 1.0f);
    out[n++] = EffTile{0.0f, size, 1.0f - std::min(scroll, 1.0f), 1.0f};
    at = size;
  }
  // The small tolerance keeps rounding in the running sum from adding a sliver of a cell at the
  // far edge.
  while (at < 1.0f - 1e-6f && n < capacity) {
    const float size = std::min(step, 1.0f - at);
    out[n++] = EffTile{at, size, 0.0f, size / step};
    at += size;
  }
  return n;
}

// The repeat bytes count tenths above 1: 15 gives 2.5 repeats and 255 gives 26.5, which is what
// keeps the cell count below kMaxTiles. Scroll speeds are signed thousandths of a picture per
// move, so 250 is a quarter. A side mode above 1 makes the setup fail.
int EffPtTiledSprite::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  repeatX = std::max(1.0f, e.U8(EL_CLASS) * 0.1f + 1.0f);
  repeatY = std::max(1.0f, e.U8(EL_CLASS + 1) * 0.1f + 1.0f);
  scrollSpeedU = static_cast<float>(S32(e, 0xCC)) * 0.001f;
  scrollSpeedV = static_cast<float>(S32(e, 0xD0)) * 0.001f;
  scrollU = scrollV = 0.0f;
  statusFadeFrames = e.U8(EL_CLASS + 3);
  savedAlpha = color[3];
  sideMode = e.U8(EL_CLASS + 2);
  if (g_SystemWork->game.currentRoom == kRoomTopLayer && width > kTopLayerSize && height > kTopLayerSize)
    drawFlags |= PDF_FARTHEST;
  return sideMode <= 1;
}

// The alpha is put back before the common step, because the status fade below writes its reduced
// value into the same field; without this MoveCommon would start from the faded alpha.
int EffPtTiledSprite::Move() {
  if (statusFadeFrames) color[3] = savedAlpha;
  if (!MoveCommon()) return 0;
  // Keeps the scroll within 0 to 1, the range EffTileSpans expects: 0.9 + 0.25 ends as 0.15.
  // Exactly 1 is left alone and lays out the same cells as 0.
  auto wrap = [](float s) {
    while (s > 1.0f) s -= 1.0f;
    while (s < 0.0f) s += 1.0f;
    return s;
  };
  scrollU = wrap(scrollU + scrollSpeedU);
  scrollV = wrap(scrollV + scrollSpeedV);
  if (statusFadeFrames) {
    // The counter climbs by one per move while the flag is set and falls by one when it is not, so
    // the fade reverses smoothly. With 10 fade frames and a count of 4 the alpha is 0.6 of the
    // saved one; at the full count it is 0.
    if (StatFlagTest(STAT_FLAG_EFF_SHELTERED))
      statusFadeCount = static_cast<uint8_t>(std::min<int>(statusFadeCount + 1, statusFadeFrames));
    else if (statusFadeCount > 0)
      --statusFadeCount;
    if (statusFadeCount) color[3] = (1.0f - static_cast<float>(statusFadeCount) / statusFadeFrames) * savedAlpha;
  }
  return 1;
}

void EffPtTiledSpriteDraw(void* particle) {
  // The void pointer holds an EffParticle pointer, so it is cast back to that type first and only
  // then to the derived class.
  auto* p = static_cast<EffPtTiledSprite*>(static_cast<EffParticle*>(particle));
  if (p->drawKind != 0) return TiledGrid(p);
  EffAnchor anchor;
  uint8_t rgba[4];
  if (!EffTexAnchor(p->texture, &anchor) || !p->GetDrawColor(rgba)) return;
  p->drawMtx = eff::Then(CellMirror(p), CellOrientation(p, false));
  static Cell cells[kMaxTiles * kMaxTiles];
  int columns = 1;
  const int n = Cells(p, anchor, cells, kMaxTiles * kMaxTiles, &columns);
  DwrTexture* texture = EffParticleTexture(p);
  // Direct cells go out with the matrix for EffQuadSubmit to apply. The others are transformed
  // here and passed on as world corners in render units, a form that does not suit a screen
  // sprite.
  const bool direct = (g_SystemWork->stopFlags & STOP_NO_BATCHED_BILLBOARDS) || (p->flags & PTF_RENDER_TEXTURE) ||
                      p->drawMode == PT_DRAW_SCREEN;
  for (int i = 0; i < n; ++i) {
    if (direct) {
      if (!EffQuadSubmit(p, cells[i].corners, p->drawMtx, rgba, texture, cells[i].uv)) return;
      continue;
    }
    Vec4 c[4];
    for (int k = 0; k < 4; ++k) c[k] = eff::Mul(eff::Point(p->drawMtx, cells[i].corners[k]), kRenderUnits);
    if (!EffWorldQuadSplit(p, c, cells[i].uv, rgba, texture)) return;
  }
}

// ---- The heat haze -----------------------------------------------------------------------------

uint8_t EffHazePassAlpha(float alpha, int pass) {
  // The ramp reaches 255 at an alpha of 16 and so meets the constant part without a jump; below 4
  // it is 0. For an alpha of 10 it is 127.5: pass 0 gives 63, halved to 31, and pass 7 gives 14,
  // halved to 7.
  const float k = alpha > 16.0f ? 255.0f : std::max(0.0f, (alpha - 4.0f) * 21.25f);
  return static_cast<uint8_t>(static_cast<int>(k / static_cast<float>(pass + 2)) / 2);
}

void EffPtHeatHazeDraw(void* particle) {
  auto* p = static_cast<EffParticle*>(particle);
  EffAnchor anchor;
  uint8_t rgba[4];
  if (!EffTexAnchor(p->texture, &anchor) || !p->GetDrawColor(rgba)) return;
  const CamBlock& cam = g_SystemWork->camera;
  Mtx44 m;
  if (EffJointIsScreen(p->joint)) {
    m = eff::WithTranslation(eff::RotZ(p->rot.z), p->pos);
    p->drawMode = PT_DRAW_SCREEN;
  } else if (p->flags & PTF_FRAME_ORIENTED) {
    CamApplyProjection();
    m = eff::Then(eff::WithTranslation(eff::Rot(p->rot), p->pos), p->InWorldFrame() ? eff::Identity() : p->frame->world);
    m = eff::Then(m, cam.view);
    p->drawMode = PT_DRAW_FRAME;
  } else {
    CamApplyProjection();
    // Only the position goes through the view matrix, so the quad stays parallel to the view
    // plane. The frame-oriented branch takes its whole orientation into view space instead.
    m = eff::WithTranslation(eff::Then(CellMirror(p), eff::RotZ(p->rot.z)), eff::Point(cam.view, p->WorldPosition()));
    p->drawMode = PT_DRAW_UNSET;
  }
  const float w = p->width * p->scale, h = p->height * p->scale;
  const float x0 = anchor.x * w, y1 = (anchor.y + 1.0f) * h;
  float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (auto& c : uv) {
    if (p->flags & PTF_MIRROR_X) c[0] = 1.0f - c[0];
    if (p->flags & PTF_MIRROR_Y) c[1] = 1.0f - c[1];
  }
  // Eight passes round a small circle; their strips are the console's packet, which no node receives
  // here, so the haze is computed but not seen.
  const float alpha = p->color[3];
  for (int i = 0; i < PT_HAZE_PASSES; ++i) {
    // Eighths of a turn on a circle whose radius is 0.05 of the alpha. At an alpha of 100, pass 0
    // is shifted 5 up and pass 2 is shifted 5 along x.
    const float q = static_cast<float>(i) * 0.7853982f;
    const float dx = std::sin(q) * alpha * 0.05f, dy = std::cos(q) * alpha * 0.05f;
    const Vec4 corners[4] = {{x0 + dx, y1 + dy, 0, 1}, {x0 + dx, y1 - h + dy, 0, 1}, {x0 + w + dx, y1 + dy, 0, 1},
                             {x0 + w + dx, y1 - h + dy, 0, 1}};
    EffGrid grid;
    EffGridQuadBuild(p, corners, uv, m, &grid);
    EffStripEmit(p, grid, 4, 4);
  }
}

// ---- The beam ----------------------------------------------------------------------------------

int EffPtBeam::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  beamStart = e.V3(0xD8);
  maxLength = e.F32(0xE4);
  if (maxLength == 0.0f) maxLength = kBeamLengthDefault;
  return 1;
}

// The radius is written after MoveBase on every move, so the huge value is the one that stands
// whatever the base step leaves there.
int EffPtBeam::Move() {
  if (!MoveBase()) return 0;
  drawFlags |= PDF_NO_NEAR_DROP;
  radius = kNeverCulled;
  return 1;
}

// The particle's end is fixed and the start gives way: a start 15000 from the particle with a
// maximum of 12000 is pulled in along the line to 12000.
void EffPtBeamDraw(void* particle) {
  auto* p = static_cast<EffPtBeam*>(static_cast<EffParticle*>(particle));
  const Vec4 e = eff::Add(p->pos, g_CamWorldShift);
  Vec4 s = p->beamStart;
  const Vec4 d = eff::Sub(s, e);
  if (eff::Length(d) > p->maxLength) s = eff::Add(e, eff::Mul(eff::Unit(d), p->maxLength));
  const Vec4 u = eff::Unit(eff::Sub(s, e));
  // This pitch and yaw turn the local z axis onto the beam's direction, so the square in the local
  // xy plane below ends up across the beam.
  const Mtx44 r = eff::Rot(-MathAsinClamped(u.y), std::atan2(u.x, u.z), 0.0f);
  const float k = kBeamHalfSide;
  // The corners go round the square in order, so corner i and corner i + 1 always bound one side.
  // The loop below depends on this and leaves both ends open.
  const Vec4 c[4] = {eff::Dir(r, Vec4{-k, -k, 0, 0}), eff::Dir(r, Vec4{-k, k, 0, 0}), eff::Dir(r, Vec4{k, k, 0, 0}),
                     eff::Dir(r, Vec4{k, -k, 0, 0})};
  uint8_t rgba[4];
  for (int i = 0; i < 3; ++i) rgba[i] = static_cast<uint8_t>(EffColourByte(p->color[i]) * 255 / 256);
  // The alpha is fixed at 204; the particle's own alpha does not enter the beam.
  rgba[3] = static_cast<uint8_t>(0.8f * 255.0f);
  const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    const Vec4& a = c[i];
    const Vec4& b = c[(i + 1) % 4];
    const Vec4 corners[4] = {eff::Add(e, a), eff::Add(s, a), eff::Add(e, b), eff::Add(s, b)};
    if (!EffWorldQuadEmit(p, corners, eff::Identity(), rgba, nullptr, uv)) return;
  }
}

// ---- The wave sheet ----------------------------------------------------------------------------

void EffWaveSheetSize(float width, float height, int* columns, int* rows) {
  *columns = std::clamp(static_cast<int>(width * 0.005f * 36.0f), 2, static_cast<int>(PT_SHEET_COLUMNS_MAX));
  *rows = std::clamp(static_cast<int>(height * 0.005f * 24.0f), 2, static_cast<int>(PT_SHEET_ROWS_MAX));
}

int EffPtWaveSheet::Setup(const uint8_t* element, uint32_t*) {
  const EffElement e{element};
  if (!EffTexSetPackGet(texture, &sheetTexture) || !ClothGridAcquire(&sheet)) return 0;
  int columns = 0, rows = 0;
  // A sheet 200 by 200 gets 36 columns and 24 rows; the limits are 2 to 100 and 2 to 50.
  EffWaveSheetSize(width, height, &columns, &rows);
  float columnSpacing = e.F32(0xD8) * 0.1f + 1.0f;
  float rowSpacing = (e.F32(0xDC) * 0.1f + 1.0f) * kSheetRowSpacing;
  // An element value of -10 cancels the 1 added above, and the spacing is then nudged off zero.
  if (columnSpacing == 0.0f) columnSpacing = 0.001f;
  if (rowSpacing == 0.0f) rowSpacing = 0.001f;
  ClothParams params{rot,
                     pos,
                     static_cast<uint8_t>(columns),
                     static_cast<uint8_t>(rows),
                     columnSpacing,
                     rowSpacing,
                     kSheetScale,
                     EffParamGet(uint32_t{texture} << 8),
                     (flags & PTF_FRAME_ORIENTED) ? 0 : 1};
  ClothGridInit(sheet, params);
  // ClothGridInit's outcome is read from the grid itself. The pointer is cleared on failure so
  // that Release does not hand back a grid that was not set up.
  if (!ClothIsUsed(sheet)) {
    sheet = nullptr;
    return 0;
  }
  sheet->blend = blend != 0;
  phaseStepU = e.S8(EL_CLASS), phaseStepV = e.S8(EL_CLASS + 2);
  ampU = e.S8(EL_CLASS + 1), ampV = e.S8(EL_CLASS + 3);
  // The wave lengths are phase in radians over the whole sheet: a raw 12 gives 6.5, a little more
  // than one full wave.
  waveLenU = static_cast<float>(S32(e, 0xCC) + 1) * 0.5f;
  waveLenV = static_cast<float>(S32(e, 0xD0) + 1) * 0.5f;
  waveBase = static_cast<float>(S32(e, 0xD4)) * 0.025f;
  gustStep = (e.U8(0xFC) + 1) * 0.0025f;
  gustAmount = (e.U8(0xFD) + 1) * 0.07f;
  phaseJitter = (e.U8(0xFE) + 1) * 0.2f;
  return 1;
}

int EffPtWaveSheet::Move() {
  // The velocity serves as the wind here, so the position is saved and restored around MoveBase to
  // keep that velocity from carrying the sheet away.
  const Vec4 kept = pos;
  if (!MoveBase()) return 0;
  pos = kept;
  if (!sheet) return 1;
  if (!InWorldFrame()) {
    Vec4 angles;
    const Mtx44 turned = eff::Then(eff::Rot(rot), frame->world);
    MtxToEulerXYZ(&turned, &angles);
    const Vec4 at = WorldPosition();
    ClothGridSetFrame(sheet, &angles, &at);
  }
  Mtx44 unturn;
  const Mtx44 turn = eff::Rot(rot);
  // The transpose of a pure rotation is its inverse, so this brings the wind into the sheet's own
  // axes.
  MtxTranspose(&turn, &unturn);
  Vec4 wind = eff::Dir(unturn, eff::Mul(vel, 0.1f));
  for (int c = 0; c < 3; ++c) sheet->colour[c] = static_cast<uint8_t>(EffColourByte(color[c]) / 2);
  sheet->colour[3] = static_cast<uint8_t>(EffColourByte(color[3]) / 2);
  ClothGridRelax(sheet, 0.98f);
  ClothGridIntegrate(sheet);
  gust = MathWrapAngle(gust + gustStep);
  // The product of two sines at different rates gives an uneven gust that stays within gustAmount
  // of 1. The smallest amount, 0.07, keeps it between 0.93 and 1.07; it scales both the wind and
  // the displacement.
  const float g = std::sin(gust) * std::sin(gust * 0.3f) * gustAmount + 1.0f;
  wind = eff::Mul(wind, g);
  phaseU = MathWrapAngle(phaseU + phaseStepU * 0.01f);
  phaseV = MathWrapAngle(phaseV + phaseStepV * 0.01f);
  const int rows = sheet->rows, columns = sheet->columns;
  // phaseU runs down the rows and phaseV along the columns. The column phase restarts for each
  // row, while the random stretch of each step makes neighbouring rows differ.
  float a = phaseU;
  for (int r = 0; r < rows; ++r) {
    float b = phaseV;
    for (int c = 0; c < columns; ++c) {
      ClothGridDisplace(sheet, c, r, (std::sin(b) * ampV * 0.025f + std::sin(a) * ampU * 0.025f + waveBase) * g);
      Vec4& v = sheet->velocities[r * columns + c];
      v.x += wind.x, v.y += wind.y, v.z += wind.z;
      b += (MathRandF() * phaseJitter + 1.0f) * waveLenV / static_cast<float>(columns);
    }
    a += (MathRandF() * phaseJitter + 1.0f) * waveLenU / static_cast<float>(rows);
  }
  return 1;
}

// The sheet may be null after a failed Setup, and clearing it makes a second call do nothing.
void EffPtWaveSheet::Release() {
  if (sheet) ClothGridRelease(sheet);
  sheet = nullptr;
}
