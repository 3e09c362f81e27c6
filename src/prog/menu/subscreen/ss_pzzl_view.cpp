/*
 * Builds and places the 3D picture of the case screen: the case model, the piece models lying on
 * two tilted grids, and the counts, outlines, markers and grid lines over them. CaseVisualsBuild
 * ties pool models to the board's pieces and loads their data; after that CaseViewFrame redoes the
 * picture on each call. Within a frame the order matters: CaseViewPlace turns layout positions
 * into the matrices in g_CaseView, CaseCountsUpdate sets the lifts and poses the pieces with them,
 * and CaseHighlightUpdate draws over the result. Grid coordinates count cells with y downwards, so
 * y is negated wherever a cell becomes a point in the grid's plane.
 */
#include "prog/menu/subscreen/ss_pzzl_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "prog/menu/item/case_board.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/seam/menu_layout.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_draw_queue.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"

// Written by CaseViewPlace and read mostly through GridMatrix. The spare area's matrix keeps its
// last value once spareSettle has run down, so it must have been filled by a placing call before
// anything is drawn with it.
CaseView g_CaseView;
// The first piece of a combination, read by CaseHighlightUpdate in mode 2. It points into the
// board's piece array and is not cleared here, so whoever sets it must reset it before those
// pieces go away.
CasePiece* g_CaseSelected = nullptr;

namespace {

constexpr int S = MENU_LAYOUT_SCREEN;
MenuLayout& L() { return MenuLayoutGet(); }

constexpr float kPi = 3.14159265358979f;
// Camera angles are in degrees, while the turns and the tilt are in radians.
constexpr float kDegrees = kPi / 180.0f;
// The turn of a piece by its turn index: rotation about x and z.
constexpr float kTurns[8][2] = {{0, 0},  {0, -kPi / 2},  {0, -kPi},      {0, -3 * kPi / 2},
                                {kPi, kPi}, {kPi, kPi / 2}, {kPi, 0}, {kPi, -kPi / 2}};
enum : int { SET_CASE = 1, SET_MARKS = 4, SET_PANEL = 16, SET_COUNT_COLOURS = 20 };
enum : int { EL_CASE = 254, EL_LID = 253, EL_PANEL = 0, EL_CURSOR = 32, EL_COMBINE = 33, EL_SELECTED = 34 };
// Index 0 marks the equipped item and 1 and 2 its two attachments; CaseMarkersUpdate fills its
// array of pieces in the same order.
constexpr int kMarkers[3] = {48, 64, 80};
constexpr int kHiddenMarkers[3] = {49, 65, 81};
// The refill value of spareSettle, counted down once per CaseViewPlace.
enum : int { SPARE_SETTLE_FRAMES = 6 };
constexpr float kLayoutToWorldDivisor = 240.0f, kCaseLift = 12.0f, kSpareRise = 200.0f;
constexpr float kPanelWidth = 5.0f, kPanelHeight = 352.0f;
constexpr float kVolume = 1000.0f;
// CaseCountsUpdate switches a piece's model between the spare and in-case kinds each frame, so the
// case kind set at loading lasts for a piece just until then.
enum : uint8_t { VOLUME_FIGURE = 16, DRAW_KIND_CASE = 3, DRAW_KIND_SPARE = 1, DRAW_KIND_IN_CASE = 8, LIGHT_MODE = 2 };
// Lines and quads of the case screen (colours as RGBA).
enum : uint32_t {
  RGBA_CURSOR_LINE = 0xC0C080FFu,
  RGBA_CASE_GRID = 0x909090FFu,
  RGBA_SPARE_GRID = 0x606060FFu,
  RGBA_FRAME = 0x808080FFu,
  RGBA_HELD_FRAME = 0xFFFFFFFFu,
};
enum : int { LINE_VALUE = 6, LINE_BLEND = 1, QUAD_BLEND = 1 };
enum : uint16_t { DRAW_BUCKET = 4, PRIORITY_GRID = 0, PRIORITY_FRAME = 1, PRIORITY_MARK = 2 };
enum : uint8_t { MARKER_ALPHA = 32, CELL_HIGHLIGHT = 0x80 };
// The outline kinds: a piece's frame, the cursor's piece, the combination's first piece, a marker's
// piece, the held piece's frame.
enum : int { OUTLINE_FRAME = 0, OUTLINE_CURSOR = 1, OUTLINE_SELECTED = 2, OUTLINE_MARKER = 3, OUTLINE_HELD = 4 };
// Items 82 and 16 get no number whatever their class; item 109 gets the unlimited sign without a
// look at its rounds.
constexpr uint16_t kItemNoCount1 = 82, kItemNoCount2 = 16, kItemAlwaysDashes = 109;
constexpr uint16_t kAliasItem52 = 52, kAliasItem83 = 83;

// The lines' colour word (red in the low byte) and the quads' (ARGB) from an RGBA colour.
uint32_t LineWord(uint32_t rgba) {
  // The byte order is reversed: 0xC0C080FF becomes 0xFF80C0C0, with alpha in the top byte and red
  // in the lowest.
  return ((rgba >> 24) & 0xFF) | (((rgba >> 16) & 0xFF) << 8) | (((rgba >> 8) & 0xFF) << 16) | ((rgba & 0xFF) << 24);
}
uint32_t QuadWord(const uint8_t rgba[4]) {
  // The bytes 10, 20, 30, 40 in hex, alpha last, give 0x40102030.
  return uint32_t{rgba[3]} << 24 | uint32_t{rgba[0]} << 16 | uint32_t{rgba[1]} << 8 | rgba[2];
}

// Height of each piece above its grid's plane, by its index in the board's array. CaseCountsUpdate
// writes it before posing the piece; corners, quads and poses read it, so a lifted piece and its
// label move together.
float g_pieceLift[CASE_PIECES] = {};

// Gives -1 for a null board, a null piece or a pointer outside the pieces in use by the count, so
// callers must test the result before indexing the lifts.
int PieceIndex(const CaseBoard* b, const CasePiece* p) {
  return b && p && p >= b->pieces && p < b->pieces + b->pieceCount ? static_cast<int>(p - b->pieces) : -1;
}

ModelObject* PieceModel(const CasePiece* p) { return static_cast<ModelObject*>(p ? p->model : nullptr); }

bool MainCostume4() {
  const SystemWorkGame& g = g_SystemWork->game;
  return g.playerKind == 0 && g.costume == 4;
}

// The item a piece shows (item 52 looks like 83 for the main character in costume 4).
uint16_t ShownItem(uint16_t item) { return item == kAliasItem52 && MainCostume4() ? kAliasItem83 : item; }

const uint8_t* CaseSlot(const SsContext* c, uint32_t slot, uint32_t* length) {
  return DataPackSlotSized(c->caseData, c->caseDataSize, slot, length);
}

// The matrices hold their translation in row 3, so the point goes in with w 1 to be moved as well
// as turned; w is set to 1 again for the later uses as a position.
Vec4 GridPoint(const Mtx44& grid, float x, float y, float z) {
  const Vec4 local{x, y, z, 1.0f};
  Vec4 world;
  MtxApplyPoint(&grid, &local, &world);
  world.w = 1.0f;
  return world;
}

// A grid other than the overflow takes the case's matrix, so the two areas can be told apart by
// pointer alone.
const Mtx44& GridMatrix(const CaseBoard* b, const CaseGrid* g) {
  return g == b->overflow ? g_CaseView.spareMatrix : g_CaseView.gridMatrix;
}

// Both ends lie at z 0 of the grid's plane: the frame of a held piece stays down on the cells it
// would cover while its model is lifted.
void Line(SsContext* c, const Mtx44& m, float x0, float y0, float x1, float y1, uint32_t rgba, uint16_t priority) {
  SsDrawLine(&c->draw, GridPoint(m, x0, y0, 0.0f), GridPoint(m, x1, y1, 0.0f), LineWord(rgba), LINE_VALUE, LINE_BLEND,
             0, DRAW_BUCKET, priority);
}

// The cells of a piece drawn: its frame as lines along the cells' outer edges, or a quad over each
// cell in a colour.
void CasePieceOutline(SsContext* c, const CasePiece* p, int kind, const uint8_t rgba[4]) {
  CaseBoard* b = c->board;
  const CaseGrid* g = CasePieceGrid(b, p);
  if (!g) return;
  const Mtx44& m = GridMatrix(b, g);
  const float lift = g_pieceLift[PieceIndex(b, p) < 0 ? 0 : PieceIndex(b, p)];
  if (kind == OUTLINE_FRAME || kind == OUTLINE_HELD) {
    const uint32_t colour = kind == OUTLINE_HELD ? RGBA_HELD_FRAME : RGBA_FRAME;
    // Walks the whole piece for each question, which costs cells times cells but needs no
    // assumption about the shape or its turn.
    auto inPiece = [&](int cx, int cy) {
      bool found = false;
      CasePieceForEachCell(p, [&](int x, int y) { found = found || (x == cx && y == cy); });
      return found;
    };
    CasePieceForEachCell(p, [&](int x, int y) {
      const float x0 = x * kCaseCell, x1 = (x + 1) * kCaseCell, y0 = -y * kCaseCell, y1 = -(y + 1) * kCaseCell;
      // An edge is drawn where no cell of the same piece lies beyond it. Two cells side by side
      // give six edges: the shared one is left out from both sides.
      if (!inPiece(x, y - 1)) Line(c, m, x0, y0, x1, y0, colour, PRIORITY_FRAME);
      if (!inPiece(x, y + 1)) Line(c, m, x0, y1, x1, y1, colour, PRIORITY_FRAME);
      if (!inPiece(x - 1, y)) Line(c, m, x0, y0, x0, y1, colour, PRIORITY_FRAME);
      if (!inPiece(x + 1, y)) Line(c, m, x1, y0, x1, y1, colour, PRIORITY_FRAME);
    });
    return;
  }
  // From here on rgba must point to a colour; the two frame kinds have returned already and may
  // pass null, as CaseCountsUpdate does.
  const uint32_t word = QuadWord(rgba);
  CasePieceForEachCell(p, [&](int x, int y) {
    const float x0 = x * kCaseCell, x1 = (x + 1) * kCaseCell, y0 = -y * kCaseCell, y1 = -(y + 1) * kCaseCell;
    // The corners go in rows, upper left, upper right, lower left, lower right, and not around the
    // cell. Unlike the lines they take the lift, so the colour rises with the piece.
    const Vec4 q[4] = {GridPoint(m, x0, y0, lift), GridPoint(m, x1, y0, lift), GridPoint(m, x0, y1, lift),
                       GridPoint(m, x1, y1, lift)};
    SsDrawQuad(&c->draw, q, word, 0, QUAD_BLEND, DRAW_BUCKET, PRIORITY_MARK);
  });
}

void GridLines(SsContext* c, const CaseGrid* g, const Mtx44& m, uint32_t rgba) {
  const float w = g->width * kCaseCell, h = g->height * kCaseCell;
  // The bounds are inclusive because a grid has one line more than it has cells: a width of 10
  // needs 11 upright lines.
  for (int x = 0; x <= g->width; ++x) Line(c, m, x * kCaseCell, 0.0f, x * kCaseCell, -h, rgba, PRIORITY_GRID);
  for (int y = 0; y <= g->height; ++y) Line(c, m, 0.0f, -y * kCaseCell, w, -y * kCaseCell, rgba, PRIORITY_GRID);
}

// Reads the element's present colour from the layout, so a quad drawn with it follows the
// element's animation.
void Colour(int element, uint8_t rgba[4]) { L().GetColour(S, SET_MARKS, element, rgba); }

// The screen position of a piece's corner.
bool CornerOnScreen(SsContext* c, const CasePiece* p, int quadrant, float out[2]) {
  Vec4 corner;
  CasePieceCorner(c, p, &corner, quadrant);
  return SsProjectToScreen(out, corner);
}

void SetModelDrawn(ModelObject* m, bool on) {
  if (!m) return;
  // A model without data is kept undrawn even when asked for, since the flag tells the drawing
  // that data is bound.
  if (on && m->dataList)
    m->flags |= UNIT_DATA_BOUND;
  else
    m->flags &= ~UNIT_DATA_BOUND;
}

}  // namespace

// ---- Slots and the projection ------------------------------------------------------------------------

CaseShapeSlots CaseShapeSlotsOf(uint16_t item) {
  struct Group {
    uint16_t group;
    uint16_t ids[8];
  };
  // Items of one group share a model slot but keep their own texture. Item 14 falls in group 1 and
  // yields model slot 2 * 1 + 3 = 5 and texture slot 2 * 14 + 4 = 32.
  static constexpr Group kGroups[] = {
      {0, {0, 4, 7, 24, 26, 32, 106, 160}}, {1, {1, 2, 14}},          {6, {6, 25, 28}},
      {8, {8, 9, 10}},                      {18, {18, 19, 20, 21, 22, 168}}, {53, {23, 53, 109}},
  };
  uint32_t group = item, texture = item;
  for (const Group& g : kGroups)
    for (uint16_t id : g.ids)
      if (id == item && (id != 0 || g.group == 0)) group = g.group;
  // Exceptions to the rule of one texture per item: 109 borrows that of 53, 64 takes both slots of
  // 33, and 151 takes the texture of 149 with its own model. CasePieceFileName must agree on 109
  // and 64.
  if (item == 109) texture = 53;
  if (item == 64) group = texture = 33;
  if (item == 149 || item == 151) texture = 149;
  return {2 * group + 3, 2 * texture + 4};
}

// World units per layout unit at the camera's distance: half the visible height there, divided by
// half the layout's 480 lines. With a field of view of 90 degrees and a distance of 240 the factor
// is 1.
float CaseLayoutFactor() {
  const CamBlock& cam = g_SystemWork->camera;
  return std::fabs(std::tan(cam.fov * kDegrees * 0.5f) * cam.distance) / kLayoutToWorldDivisor;
}

// Screen positions are measured from the centre, with both signs turned: a point on the upper edge
// of the view, where v.y equals d, gives y -240. On false the output is left untouched, so callers
// must not read it.
bool SsProjectToScreen(float out[2], const Vec4& point) {
  // Into view space by the camera's basis (its back axis points at the eye: in front is z < 0).
  const CamBlock& cam = g_SystemWork->camera;
  const Vec4 r{point.x - cam.eye.x, point.y - cam.eye.y, point.z - cam.eye.z, 0.0f};
  const auto dot = [&r](const Vec4& a) { return r.x * a.x + r.y * a.y + r.z * a.z; };
  const Vec4 v{dot(cam.right), dot(cam.up), dot(cam.back), 1.0f};
  // A point level with the eye or behind it has no usable projection; dividing by its depth would
  // fail or mirror it.
  if (v.z >= 0.0f) return false;
  // Half the visible height at the point's own depth; times 4/3 it is half the width.
  const float d = std::tan(cam.fov * kDegrees * 0.5f) * std::fabs(v.z);
  if (d == 0.0f) return false;
  out[0] = -320.0f * v.x / (d * 1.3333334f);
  out[1] = -240.0f * v.y / d;
  return true;
}

// ---- Models -------------------------------------------------------------------------------------------

CaseGrid* CasePieceGrid(CaseBoard* b, const CasePiece* p) {
  if (!b || !p) return nullptr;
  // The held piece is asked for first, because it belongs to the grid the cursor is on, whatever
  // the cells say.
  if (p == b->held) return b->active;
  // The overflow is also the answer for a piece lying in neither grid, so a result here does not
  // prove that the piece is placed; CaseCountsUpdate tests both grids itself.
  return CaseGridHasPiece(b->grid, p) ? b->grid : b->overflow;
}

void CasePieceFileName(uint16_t item, char* out, uint32_t size) {
  item = ShownItem(item);
  const uint16_t drawn = item == 109 ? 53 : item == 64 ? 33 : item;
  // The number is written in hex: item 109 is drawn as 53 and gives pec035, item 64 as 33 and
  // gives pec021. The model groups play no part, so item 14 keeps its own pec00e.
  std::snprintf(out, size, "XFile\\Sub\\puzzle\\pec%03x.pmd", drawn);
}

void CasePieceModelSet(SsContext* c, CasePiece* p) {
  ModelObject* m = PieceModel(p);
  if (!m || !p->entry || !UnitIsLive(m)) return;
  const uint16_t item = ShownItem(p->entry->id);
  // An item without a shape leaves before the release, so the model keeps whatever it held.
  if (!CaseShapeFind(item)) return;
  const CaseShapeSlots slots = CaseShapeSlotsOf(item);
  uint32_t modelLength = 0, textureLength = 0;
  auto* model = const_cast<uint8_t*>(CaseSlot(c, slots.model, &modelLength));
  auto* textures = const_cast<uint8_t*>(CaseSlot(c, slots.texture, &textureLength));
  // The old data must go before new data is set. If the slot is absent or the data is refused, the
  // model stays active but without the volume, light and draw settings below.
  ModelRelease(m);
  m->flags |= UNIT_ACTIVE;
  if (!model || !ModelSetData(m, model, modelLength, textures, textureLength)) return;
  char file[48];
  CasePieceFileName(item, file, sizeof file);
  ModelPmdAttach(file, m, nullptr, MODEL_PMD_CLASS_ROOM);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{kVolume, kVolume, 0.0f, 0.0f};
  ModelVolumeSet(&m->volume, VOLUME_FIGURE, 0, &centre, &size, 0);
  m->lightClass = LIGHT_MODE;
  if (m->dataList) m->dataList->flags &= ~MODEL_DATA_HAS_EXTRA;
  m->drawClass = DRAW_KIND_CASE;
}

void CasePiecePose(SsContext* c, CasePiece* p) {
  ModelObject* m = PieceModel(p);
  CaseBoard* b = c->board;
  const CaseGrid* g = CasePieceGrid(b, p);
  if (!m || !g) return;
  const float* turn = kTurns[p->rotation & 7];
  // The low two bits of the rotation choose the quarter turn about z and bit 2 the half turn about
  // x; the mask keeps the index inside the table's eight rows.
  m->rotation = Vec4{turn[0], 0.0f, turn[1], 0.0f};
  const int i = PieceIndex(b, p);
  // The model's origin sits on the centre of the piece's anchor cell: a piece at x 2, y 1 stands
  // at 2.5 cells right and 1.5 down. The grid's matrix and the lift must be up to date before
  // this.
  m->position = GridPoint(GridMatrix(b, g), (p->x + 0.5f) * kCaseCell, -(p->y + 0.5f) * kCaseCell,
                          i >= 0 ? g_pieceLift[i] : 0.0f);
  m->Update();
}

void CasePieceCorner(SsContext* c, const CasePiece* p, Vec4* out, int quadrant) {
  CaseBoard* b = c->board;
  const CaseGrid* g = CasePieceGrid(b, p);
  // Without a grid the output still gets a valid point, the world's origin, so the caller can
  // project it without a test.
  if (!g || !p) {
    *out = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    return;
  }
  // Extents can be negative, depending on the turn, so their size alone is used. An extent of 3 at
  // x 3 reaches from 3.5 - 1.5 = 2 to 3.5 + 1.5 = 5.
  const float hw = std::fabs(static_cast<float>(CasePieceExtentX(p))) * 0.5f;
  const float hh = std::fabs(static_cast<float>(CasePieceExtentY(p))) * 0.5f;
  const float cx = p->x + 0.5f, cy = p->y + 0.5f;
  // Bit 0 of the quadrant picks the right side and bit 1 the lower one, so 1 is the upper right,
  // where counts go, and 2 the lower left, where markers go.
  const float x = (quadrant & 1) ? cx + hw : cx - hw;
  const float y = (quadrant & 2) ? cy + hh : cy - hh;
  const int i = PieceIndex(b, p);
  *out = GridPoint(GridMatrix(b, g), x * kCaseCell, -y * kCaseCell, i >= 0 ? g_pieceLift[i] : 0.0f);
}

void CaseVisualsBuild(SsContext* c) {
  CaseBoard* b = c->board;
  if (!b) return;
  // Piece i takes pool entry CASE_PIECE_ENTRY + i, so the order in the board's array fixes the
  // model. Every piece is bound and hidden first, which keeps unused ones from showing an earlier
  // model.
  for (uint32_t i = 0; i < b->pieceCount; ++i) {
    ModelObject* m = ScreenModelAt(CASE_PIECE_ENTRY + i);
    b->pieces[i].model = m;
    SetModelDrawn(m, false);
    g_pieceLift[i] = 0.0f;
  }
  for (uint32_t i = 0; i < b->pieceCount; ++i)
    if (b->pieces[i].flags & CASE_PIECE_IN_USE) CasePieceModelSet(c, &b->pieces[i]);
  static constexpr const char* kCases[4] = {"case_s", "case_m", "case_l", "case_o"};
  // A size outside 0 to 3 falls back to the smallest index, which keeps both the name table and
  // the slot number in range.
  const int size = c->caseSize[0] >= 0 && c->caseSize[0] <= 3 ? c->caseSize[0] : 0;
  if (ModelObject* m = ScreenModelAt(CASE_MODEL_ENTRY); m && UnitIsLive(m)) {
    uint32_t modelLength = 0, textureLength = 0;
    auto* model = const_cast<uint8_t*>(CaseSlot(c, CASE_SLOT_CASE_MODEL + size, &modelLength));
    auto* textures = const_cast<uint8_t*>(CaseSlot(c, CASE_SLOT_CASE_TEXTURE, &textureLength));
    ModelRelease(m);
    m->flags |= UNIT_ACTIVE;
    if (model && ModelSetData(m, model, modelLength, textures, textureLength)) {
      char file[48];
      std::snprintf(file, sizeof file, "XFile\\Sub\\puzzle\\%s.pmd", kCases[size]);
      ModelPmdAttach(file, m, nullptr, MODEL_PMD_CLASS_ROOM);
      const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, volume{kVolume, kVolume, 0.0f, 0.0f};
      ModelVolumeSet(&m->volume, VOLUME_FIGURE, 0, &centre, &volume, 0);
      m->rotation = Vec4{kCaseTilt, 0.0f, 0.0f, 0.0f};
      m->lightClass = LIGHT_MODE;
      m->Update();
      m->drawClass = DRAW_KIND_CASE;
    }
  }
  // One frame in the closed position fills both grid matrices and poses the pieces before the
  // screen first shows; the case model is made visible after it has been placed.
  CaseViewFrame(c, true, true);
  if (ModelObject* m = ScreenModelAt(CASE_MODEL_ENTRY)) SetModelDrawn(m, true);
}

// ---- The view -----------------------------------------------------------------------------------------

void CaseViewPlace(SsContext* c, bool closing) {
  const float factor = CaseLayoutFactor();
  // While closing, the layout is not asked: the case goes straight to its closed x at height 0.
  float lx = kCaseClosedX, ly = 0.0f;
  if (!closing) L().GetPosition(S, SET_CASE, EL_CASE, &lx, &ly);
  Mtx44 rotation;
  const Vec4 tilt{kCaseTilt, 0.0f, 0.0f, 0.0f};
  MtxEulerXYZ(&rotation, &tilt);
  const Vec4 at{factor * lx, factor * (ly - kCaseLift), kCaseDepth, 1.0f};
  g_CaseView.caseMatrix = rotation;
  g_CaseView.caseMatrix.at(3, 0) = at.x;
  g_CaseView.caseMatrix.at(3, 1) = at.y;
  g_CaseView.caseMatrix.at(3, 2) = at.z;
  g_CaseView.caseMatrix.at(3, 3) = 1.0f;
  if (ModelObject* m = ScreenModelAt(CASE_MODEL_ENTRY); m && UnitIsLive(m) && m->dataList) {
    m->position = at;
    m->Update();
  }
  const CaseBoard* b = c->board;
  const int width = b && b->grid ? b->grid->width : 0;
  // The grid shares the case's tilt, but its origin is the upper left corner: half the grid's
  // width left of the case's origin, so 5 cells for a width of 10. A wider case therefore stays
  // centred.
  g_CaseView.gridMatrix = g_CaseView.caseMatrix;
  const Vec4 origin = GridPoint(g_CaseView.caseMatrix, -width * kCaseCell * 0.5f, 0.0f, 0.0f);
  g_CaseView.gridMatrix.at(3, 0) = origin.x;
  g_CaseView.gridMatrix.at(3, 1) = origin.y;
  g_CaseView.gridMatrix.at(3, 2) = origin.z;
  // The spare area follows its panel until the panel's first track has ended, six frames more.
  const bool trackEnded = (L().Ended(S, SET_PANEL, EL_PANEL) & 0x1) != 0;
  // The count is refilled while the track runs and already used once in that same frame, so after
  // the last running frame the matrix is worked out five more times and then stays fixed.
  if (closing || !trackEnded) g_CaseView.spareSettle = SPARE_SETTLE_FRAMES;
  if (g_CaseView.spareSettle > 0) {
    --g_CaseView.spareSettle;
    float px = kSpareClosedX, py = 0.0f;
    if (!closing) L().GetPosition(S, SET_PANEL, EL_PANEL, &px, &py);
    Mtx44 spare = g_CaseView.gridMatrix;
    const Vec4 up{0.0f, kSpareRise, 0.0f, 0.0f};
    Vec4 rise;
    // Turned as a vector, without the translation, so the spare area is raised along the tilted
    // plane of the case; its x comes from the panel alone.
    MtxApplyVector(&g_CaseView.gridMatrix, &up, &rise);
    spare.at(3, 0) = factor * px;
    spare.at(3, 1) = origin.y + rise.y;
    spare.at(3, 2) = origin.z + rise.z;
    g_CaseView.spareMatrix = spare;
  }
  float panel[2];
  const Vec4 spareOrigin{g_CaseView.spareMatrix.at(3, 0), g_CaseView.spareMatrix.at(3, 1),
                         g_CaseView.spareMatrix.at(3, 2), 1.0f};
  // The panel's element is put back at the projected origin of the spare area, which keeps its
  // picture on the grid. It is left where it was if that point is not in front of the eye.
  if (SsProjectToScreen(panel, spareOrigin)) L().SetPosition(S, SET_PANEL, EL_PANEL, panel[0], panel[1]);
  L().SetSize(S, SET_PANEL, EL_PANEL, kPanelWidth, kPanelHeight);
}

void CaseCountsUpdate(SsContext* c) {
  // Labels are cleared first because pieces may have gone or changed their number since the last
  // frame, and the loop below writes just the ones it needs.
  for (int set = SS_COUNT_SETS_FIRST; set < SS_COUNT_SETS_FIRST + SS_COUNT_SETS; ++set) SsCountLabel(set, 0, nullptr, 0);
  CaseBoard* b = c->board;
  if (!b) return;
  int display = 1;
  for (uint32_t i = 0; i < b->pieceCount; ++i) {
    CasePiece* p = &b->pieces[i];
    if (!(p->flags & CASE_PIECE_IN_USE)) continue;
    ModelObject* m = PieceModel(p);
    const bool inCase = CaseGridHasPiece(b->grid, p);
    const bool held = p == b->held;
    const bool shown = held || CaseGridHasPiece(b->grid, p) || CaseGridHasPiece(b->overflow, p);
    if (m) m->drawClass = held || inCase ? DRAW_KIND_IN_CASE : DRAW_KIND_SPARE;
    SetModelDrawn(m, shown);
    // Must come before the pose, the label's corner and the outline, which all read the lift; set
    // later, they would lag one frame behind a pick-up.
    g_pieceLift[i] = held ? kCaseHeldLift : 0.0f;
    // Label 0 is reserved for the held piece and the others count from 1 in array order. A piece
    // in use but not shown still takes a number; past the last label set a piece is drawn without
    // a count.
    const int n = held ? 0 : display++;
    CasePiecePose(c, p);
    if (!shown) continue;
    const uint16_t item = p->entry ? p->entry->id : uint16_t{ITEM_NO_ID};
    int value = -1;
    const uint8_t cls = ItemGetClass(item);
    if (item == kItemNoCount1 || item == kItemNoCount2) {
      value = -1;
    } else if (cls == ITEM_CLASS_FIREARM || item == kItemAlwaysDashes) {
      // Rounds are stored in units of ITEM_ROUND_UNIT, so they are divided down to what the player
      // counts.
      value = item == kItemAlwaysDashes || ItemEntryUnlimited(p->entry) ? SS_COUNT_UNLIMITED
                                                                        : p->entry->rounds / ITEM_ROUND_UNIT;
    } else if (cls != ITEM_CLASS_ATTACHMENT && !(ItemGetLimit(item) == 1 && p->entry->count == 1)) {
      // Attachments get no number, nor does a single item whose limit is 1. One item with a limit
      // of 10 does show its 1.
      value = p->entry->count;
    }
    float at[2];
    if (value >= 0 && n < SS_COUNT_SETS && CornerOnScreen(c, p, 1, at))
      SsCountLabel(SS_COUNT_SETS_FIRST + n, value, at, SS_LABEL_SKIP_ZEROS);
    CasePieceOutline(c, p, held ? OUTLINE_HELD : OUTLINE_FRAME, nullptr);
  }
}

void CaseMarkersUpdate(SsContext* c, bool on) {
  // Hidden before any return, so an empty hand or a held weapon leaves no marker behind.
  for (int e : kHiddenMarkers) L().Show(S, SET_MARKS, e, false);
  for (int e : kMarkers) L().Show(S, SET_MARKS, e, false);
  CaseBoard* b = c->board;
  if (!on || !b) return;
  ItemEntry* equipped = g_ItemInventory.equipped;
  if (!ItemEntryPresent(equipped)) return;
  const uint8_t cls = ItemGetClass(equipped->id);
  ItemEntry* shownEntry = nullptr;
  if (cls == ITEM_CLASS_FIREARM)
    shownEntry = equipped;
  else if (cls == ITEM_CLASS_EXPENDABLE || cls == ITEM_CLASS_RECOVERY)
    shownEntry = equipped->count ? equipped : ItemFindFewest(equipped->id);
  // An equipped expendable or recovery item whose count has reached zero is marked on the smallest
  // remaining stack of the same id instead. Other classes leave this entry null.
  const CasePiece* pieces[3] = {CaseBoardPieceForEntry(b, shownEntry), nullptr, nullptr};
  // If the main piece is missing or held, its attachments get no markers either.
  if (!pieces[0] || pieces[0] == b->held) return;
  for (int n = 0; n < 2; ++n) {
    ItemEntry* a = ItemAttachmentAt(equipped, n);
    const CasePiece* p = ItemEntryPresent(a) ? CaseBoardPieceForEntry(b, a) : nullptr;
    pieces[n + 1] = p == b->held ? nullptr : p;
  }
  for (int k = 0; k < 3; ++k) {
    if (!pieces[k]) continue;
    float at[2];
    if (CornerOnScreen(c, pieces[k], 2, at)) {
      L().SetPosition(S, SET_MARKS, kMarkers[k], at[0], at[1]);
      L().Show(S, SET_MARKS, kMarkers[k], true);
    }
    uint8_t rgba[4];
    Colour(kMarkers[k], rgba);
    // The marker's colour comes from the layout, but its opacity is fixed so that the piece
    // beneath stays visible.
    rgba[3] = MARKER_ALPHA;
    CasePieceOutline(c, pieces[k], OUTLINE_MARKER, rgba);
  }
}

void CaseHighlightUpdate(SsContext* c, bool on) {
  for (int e : {EL_CURSOR, EL_COMBINE, EL_SELECTED}) L().Show(S, SET_MARKS, e, false);
  // Turning the highlights off drops a pending restart and hides the three cursor elements; the
  // equipment markers are not touched, so hiding those takes a CaseMarkersUpdate with false.
  if (!on) {
    c->highlightRestart = 0;
    return;
  }
  CaseBoard* b = c->board;
  if (!b) return;
  // Both grids are cleared, not just the active one, since the cursor may have crossed from one to
  // the other since the last frame.
  CaseGridClearBits(b->grid, CELL_HIGHLIGHT);
  CaseGridClearBits(b->overflow, CELL_HIGHLIGHT);
  CaseMarkersUpdate(c, true);
  CaseGrid* g = b->active;
  const CasePiece* under = g ? CaseGridPieceAtCursor(g) : nullptr;
  if (g) {
    // The cells of the piece under the cursor, or the cursor cell alone.
    int minX = g->cursorX, maxX = g->cursorX, minY = g->cursorY, maxY = g->cursorY;
    auto mark = [&](int x, int y) {
      if (uint8_t* cell = CaseGridCellAddress(g, x, y)) *cell |= CELL_HIGHLIGHT;
      minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    };
    if (under)
      CasePieceForEachCell(under, mark);
    else
      mark(g->cursorX, g->cursorY);
    if (c->highlightMode != 0) {
      const Mtx44& m = GridMatrix(b, g);
      const float x0 = minX * kCaseCell, x1 = (maxX + 1) * kCaseCell, y0 = -minY * kCaseCell, y1 = -(maxY + 1) * kCaseCell;
      Line(c, m, x0, y0, x1, y0, RGBA_CURSOR_LINE, PRIORITY_MARK);
      Line(c, m, x0, y1, x1, y1, RGBA_CURSOR_LINE, PRIORITY_MARK);
      Line(c, m, x0, y0, x0, y1, RGBA_CURSOR_LINE, PRIORITY_MARK);
      Line(c, m, x1, y0, x1, y1, RGBA_CURSOR_LINE, PRIORITY_MARK);
    }
  }
  uint8_t rgba[4];
  if (c->highlightMode == 1) {
    // In mode 1 any set bit restarts the cursor's animation. In mode 2 a 1 restarts the combine
    // colour alone and a 2 restarts it together with the selected one, so both pulse in step.
    if (c->highlightRestart) L().SetFrame(S, SET_MARKS, EL_CURSOR, 0);
    Colour(EL_CURSOR, rgba);
    if (under) CasePieceOutline(c, under, OUTLINE_CURSOR, rgba);
  } else if (c->highlightMode == 2) {
    if (c->highlightRestart & 0x3) L().SetFrame(S, SET_MARKS, EL_COMBINE, 0);
    if (c->highlightRestart & 0x2) L().SetFrame(S, SET_MARKS, EL_SELECTED, 0);
    Colour(EL_COMBINE, rgba);
    if (under) CasePieceOutline(c, under, OUTLINE_CURSOR, rgba);
    if (g_CaseSelected) {
      Colour(EL_SELECTED, rgba);
      CasePieceOutline(c, g_CaseSelected, OUTLINE_SELECTED, rgba);
    }
  }
  // A restart request lasts one frame; left set, it would hold the animations at frame 0.
  c->highlightRestart = 0;
  GridLines(c, b->grid, g_CaseView.gridMatrix, RGBA_CASE_GRID);
  GridLines(c, b->overflow, g_CaseView.spareMatrix, RGBA_SPARE_GRID);
}

void CasePanelShow(int mode) {
  if (mode == 0) {
    // Runs the panel's tracks backwards without hiding it, so it can slide out; mode 1 shows it
    // and runs them forwards. Other values change nothing.
    L().SetReverse(S, SET_PANEL, EL_PANEL, 0xF);
  } else if (mode == 1) {
    L().Show(S, SET_PANEL, EL_PANEL, true);
    L().SetReverse(S, SET_PANEL, EL_PANEL, 0);
  }
}

// The closing flag affects the placing alone, so counts and highlights can go on while the case
// moves out.
void CaseViewFrame(SsContext* c, bool closing, bool highlights) {
  CaseViewPlace(c, closing);
  CaseCountsUpdate(c);
  CaseHighlightUpdate(c, highlights);
}
