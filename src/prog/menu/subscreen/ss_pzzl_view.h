// The case screen's picture: the case data's slots, the 3D case model and one model per piece (screen
// models 4 and 5 on), where the case and the spare area lie in the world and on the screen, how each
// piece is turned and placed from its board state, the grid lines, the cursor and marker outlines, the
// stack counts beside the pieces and the projection of world points onto the 640 by 480 layout.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

struct CaseBoard;
struct CaseGrid;
struct CasePiece;
struct ItemShape;
struct SsContext;

// Case data slots: piece models by shape group g at 2g + 3, piece textures by item id t at 2t + 4,
// and the fixed ones.
enum : uint32_t {
  CASE_SLOT_NAMES = 403,
  CASE_SLOT_CASE_TEXTURE = 404,
  CASE_SLOT_CASE_MODEL = 405,  // 405 + case size
  CASE_SLOT_TEXTURES = 409,
  CASE_SLOT_PANEL = 410,
};
enum : uint32_t { CASE_MODEL_ENTRY = 4, CASE_PIECE_ENTRY = 5 };
constexpr float kCaseCell = 100.0f;
constexpr float kCaseTilt = -0.57f;
constexpr float kCaseDepth = -300.0f;
constexpr float kCaseClosedX = -1280.0f, kSpareClosedX = 1280.0f;
constexpr float kCaseHeldLift = 30.0f;

// The (model, texture) slot pair of a shape row: its shape group's model and the texture of its id
// after the aliases.
struct CaseShapeSlots {
  uint32_t model = 0, texture = 0;
};
CaseShapeSlots CaseShapeSlotsOf(uint16_t item);

// The grids' placement in the world (16-byte aligned matrices).
struct CaseView {
  Mtx44 caseMatrix{}, gridMatrix{}, spareMatrix{};
  int spareSettle = 0;  // frames the spare area is still placed after its element's track ended
};
extern CaseView g_CaseView;
// The selected piece: the one whose command menu is open, also the first item of a combination.
extern CasePiece* g_CaseSelected;

// The layout-to-world factor: |tan(fov / 2) x camera distance| / 240 of SystemWork's camera.
float CaseLayoutFactor();
// Projects a world point to layout coordinates (origin at the centre, y up); false behind the camera.
bool SsProjectToScreen(float out[2], const Vec4& point);

// The drawing model of a piece's item ("pec%03x.pmd": 109 as 53, 64 as 33, item 52 as 83 for the
// main character in costume 4).
void CasePieceFileName(uint16_t item, char* out, uint32_t size);
void CaseVisualsBuild(SsContext* context);
void CasePieceModelSet(SsContext* context, CasePiece* piece);
void CasePiecePose(SsContext* context, CasePiece* piece);
void CaseViewPlace(SsContext* context, bool closing);
void CaseCountsUpdate(SsContext* context);
void CaseMarkersUpdate(SsContext* context, bool on);
void CaseHighlightUpdate(SsContext* context, bool on);
// The world position of a corner of a piece: quadrant 0 top left, 1 top right, 2 bottom left, 3 bottom
// right of its cells.
void CasePieceCorner(SsContext* context, const CasePiece* piece, Vec4* out, int quadrant);
// Mode 0 plays the panel (layout A set 16's root) backwards; 1 draws it and plays it forwards.
void CasePanelShow(int mode);
// The per-frame draw preparation of the case screen: the view placed, counts and (when on) the
// highlights.
void CaseViewFrame(SsContext* context, bool closing, bool highlights);
// The grid a piece lies in (the board's current grid for the held piece).
CaseGrid* CasePieceGrid(CaseBoard* board, const CasePiece* piece);
