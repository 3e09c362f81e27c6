/*
 * Keeps the pieces of the case and the overflow area as a pool of records, each tied to one
 * inventory entry, and moves one held piece between the two grids. CaseBoardCreate builds the
 * pieces from the entries, and CaseBoardWriteBack stores their places again, which has to happen
 * before CaseBoardFree drops them. A held piece is listed in neither grid: pick-up and swap lift
 * it first, and drop, cancel or swap list it again. Position, offset and rotation of a piece
 * belong together, and cells are derived from them through the anchor. CaseAutoPlace runs the same
 * machinery on a temporary board without a screen.
 */
#include "prog/menu/item/case_board.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/item/item_use.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"

namespace {

constexpr const char* kSource = "case_board";
// The raw pad bits that turn and mirror a held piece (channel 0's newly pressed word).
constexpr uint32_t kTurnOn = PAD_R1, kTurnBack = PAD_L1;
constexpr uint32_t kMirrorAxis1 = PAD_SUB_DOWN | PAD_SUB_UP, kMirrorAxis0 = PAD_SUB_LEFT | PAD_SUB_RIGHT;
// Switching grids moves a piece by this many cells in y (the overflow area stands two rows higher).
constexpr float kGridShiftY = 2.0f;
// Steps a search may take along one axis before it gives up (larger than any grid and its ring).
constexpr int kStepLimit = 40;

bool InUse(const CasePiece& p) { return (p.flags & CASE_PIECE_IN_USE) != 0; }

// The release callback runs before the record is cleared, since it needs the model pointer. The
// piece must already be out of its grid's list, because the cleared record is handed out again by
// NewPiece.
void FreePiece(CaseBoard* b, CasePiece* p) {
  if (b->releaseModel && p->model) b->releaseModel(p);
  *p = CasePiece{};
}

// Takes the first unused record, so pointers to other pieces stay valid while the board lives. The
// position stays at zero and no grid lists the piece yet; null when the pool is full.
CasePiece* NewPiece(CaseBoard* b, ItemEntry* entry, const ItemShape* shape) {
  for (uint32_t k = 0; k < b->pieceCount; ++k) {
    CasePiece& p = b->pieces[k];
    if (InUse(p)) continue;
    p = CasePiece{};
    p.flags = CASE_PIECE_IN_USE;
    p.shape = shape;
    p.offsetX = shape->offsetX;
    p.offsetY = shape->offsetY;
    p.entry = entry;
    return &p;
  }
  return nullptr;
}

// Null for a piece in neither list, such as one being held.
CaseGrid* GridListing(CaseBoard* b, const CasePiece* p) {
  if (CaseGridHasPiece(b->grid, p)) return b->grid;
  if (CaseGridHasPiece(b->overflow, p)) return b->overflow;
  return nullptr;
}

// A position is the piece's centre and the anchor is the cell of the shape's first corner, so the
// centre is anchor plus offset. A 4 x 2 shape has offset (1.5, 0.5): anchor (1, 0) gives centre
// (2.5, 0.5).
void SetAnchorX(CasePiece* p, int anchor) { p->x = static_cast<float>(anchor) + p->offsetX; }
void SetAnchorY(CasePiece* p, int anchor) { p->y = static_cast<float>(anchor) + p->offsetY; }
// The two extra rows are the ring above and below the grid. A 9 x 1 piece turned upright spans 9
// rows, more than the 6 + 2 of the smallest case, while the overflow area allows 14.
bool TooTall(const CasePiece* p, const CaseGrid* g) { return std::abs(CasePieceExtentY(p)) > g->height + 2; }
bool Whole(float v) { return v == std::trunc(v); }

// Holds the anchor so that every cell's y lies on the ring or inside.
void ClampToRingY(CasePiece* p, const CaseGrid* g) {
  // The sign of the extent tells which way the cells run from the anchor. In a grid 6 high, extent
  // 3 allows anchors -1 to 4 (last cells 4, 5, 6), and extent -3 allows 1 to 6 (first cells -1, 0,
  // 1).
  const int ey = CasePieceExtentY(p);
  const int low = ey > 0 ? -1 : std::abs(ey) - 2;
  const int high = ey > 0 ? g->height - (ey - 1) : g->height;
  // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
  // not allow.
  SetAnchorY(p, std::clamp(CasePieceAnchorY(p), low, std::max(low, high)));
}

// A piece wholly outside the grid steps toward the middle until a part of it is inside.
void StepInward(CasePiece* p, CaseGrid* g) {
  // Each failed test refreshes outsideEdge, so the direction is chosen anew at every step. The
  // step limit ends the loop if no direction brings the piece in.
  for (int k = 0; k < kStepLimit && CaseGridTestOutside(g, p); ++k) {
    switch (g->outsideEdge) {
      case CASE_EDGE_LEFT: p->x += 1.0f; break;
      case CASE_EDGE_RIGHT: p->x -= 1.0f; break;
      case CASE_EDGE_TOP: p->y += 1.0f; break;
      case CASE_EDGE_BOTTOM: p->y -= 1.0f; break;
      default: return;
    }
  }
}

// Leaving over the left or right edge: into the other grid at its far side.
void ChangeGrid(CaseBoard* b, CasePiece* p, uint8_t edge) {
  // There are just two grids, so both side edges lead to the other one; the edge decides only on
  // which side the piece enters.
  const bool toOverflow = b->active == b->grid;
  CaseGrid* g = toOverflow ? b->overflow : b->grid;
  b->active = g;
  p->y += toOverflow ? kGridShiftY : -kGridShiftY;
  // A piece that fits the overflow area upright may be too tall for the case, so it is laid down
  // here. The turn can leave it on half cells, hence the snap, and it changes the extents, so they
  // are read afterwards.
  if (TooTall(p, g)) {
    CasePieceRotate(p, 1);
    CasePieceSnap(p);
  }
  const int ex = CasePieceExtentX(p);
  // Leaving to the left puts the rightmost cell on the right ring column, leaving to the right
  // puts the leftmost cell on column -1. With width 6 and extent 3 the anchor becomes 4, covering
  // columns 4 to 6. A piece one column wide then lies wholly on the ring, which StepInward
  // corrects.
  if (edge == CASE_EDGE_LEFT)
    SetAnchorX(p, ex > 0 ? g->width - (std::abs(ex) - 1) : g->width);
  else
    SetAnchorX(p, ex < 0 ? std::abs(ex) - 2 : -1);
  ClampToRingY(p, g);
  StepInward(p, g);
}

// Leaving over the top or bottom edge: the piece comes back at the far side.
void WrapVertically(CasePiece* p, CaseGrid* g, uint8_t edge, bool failedBefore) {
  const float toward = edge == CASE_EDGE_TOP ? 1.0f : -1.0f;
  // A one-row piece would vanish on the ring, so it stops at the last row inside. Leaving the top
  // of a grid 6 high at row -1, it steps to row 6, is outside, and goes back to row 5.
  if (std::abs(CasePieceExtentY(p)) == 1) {
    int k = 0;
    do p->y += toward;
    while (!CaseGridTestOutside(g, p) && ++k < kStepLimit);
    p->y -= toward;
  } else if (failedBefore) {
    // The piece already reached past the ring before this step, as a turn can cause, so it is only
    // pushed back until it passes instead of being sent to the far side.
    for (int k = 0; k < kStepLimit && !CaseGridTestMove(g, p); ++k) p->y += toward;
  } else {
    // Taller pieces go as far as the ring allows. Two rows leaving the top of a grid 6 high start
    // at rows -2 and -1, run on to 6 and 7, fail there, and step back to 5 and 6.
    int k = 0;
    do p->y += toward;
    while (CaseGridTestMove(g, p) && ++k < kStepLimit);
    p->y -= toward;
  }
}

// A turn about the centre can leave the anchor on a half cell in both axes. The first move then
// goes half a cell along each axis, which puts the piece back on whole cells; later moves go one
// full cell.
void MoveStep(CasePiece* p, bool horizontal, float dir) {
  float& across = horizontal ? p->y : p->x;
  const float acrossOffset = horizontal ? p->offsetY : p->offsetX;
  if (!Whole(across - acrossOffset)) across += 0.5f * dir;
  float& along = horizontal ? p->x : p->y;
  const float alongOffset = horizontal ? p->offsetX : p->offsetY;
  along += Whole(along - alongOffset) ? dir : 0.5f * dir;
}

void TurnHeld(CasePiece* p, const CaseGrid* g, int direction) {
  CasePieceRotate(p, direction);
  // A second quarter turn gives the height the piece had before, so a long piece in a low grid
  // flips by half a turn instead of standing up.
  if (TooTall(p, g)) CasePieceRotate(p, direction);
}

// The piece becomes held, its place saved to go back to.
void Hold(CaseBoard* b, CasePiece* p, CaseGrid* home) {
  // Copied before anything moves the piece; CaseBoardCancelHeld puts these values back. The state
  // is set last in the pick-up because CaseGridLift has just marked the piece loose.
  b->savedX = p->x;
  b->savedY = p->y;
  b->savedRotation = p->rotation;
  b->savedGrid = home;
  b->held = p;
  p->state = CASE_PIECE_HELD;
}

void CursorToPiece(CaseGrid* g, const CasePiece* p) {
  // Rounds the centre to the nearest cell, halves upward (2.5 gives 3), and keeps the cursor
  // inside the grid while the piece hangs over the ring.
  g->cursorX = static_cast<int8_t>(std::clamp(static_cast<int>(std::trunc(p->x + 0.5f)), 0, g->width - 1));
  g->cursorY = static_cast<int8_t>(std::clamp(static_cast<int>(std::trunc(p->y + 0.5f)), 0, g->height - 1));
}

}  // namespace

void CaseSizeFor(uint8_t code, uint8_t* width, uint8_t* height) {
  static constexpr uint8_t kSizes[4][2] = {{10, 6}, {11, 7}, {12, 8}, {15, 8}};
  const uint8_t k = code < 4 ? code : 0;
  *width = kSizes[k][0];
  *height = kSizes[k][1];
}

bool CaseBoardCreate(CaseBoard* b, uint8_t caseSizeCode) {
  *b = CaseBoard{};
  uint8_t w, h;
  CaseSizeFor(caseSizeCode, &w, &h);
  b->grid = &b->grids[0];
  b->overflow = &b->grids[1];
  b->pieces = static_cast<CasePiece*>(MemAllocClear(sizeof(CasePiece) * CASE_PIECES, kSource, 0, 0, MEM_AREA_CURRENT, 16));
  const bool gridMade = CaseGridCreate(b->grid, w, h, CASE_LIST_SIZE);
  const bool overflowMade = CaseGridCreate(b->overflow, CASE_OVERFLOW_WIDTH, CASE_OVERFLOW_HEIGHT, CASE_LIST_SIZE);
  if (!b->pieces || !gridMade || !overflowMade) {
    // pieceCount is still zero here, so the free walks no records and only gives back the blocks
    // that were obtained.
    CaseBoardFree(b);
    return false;
  }
  b->pieceCount = CASE_PIECES;
  for (uint32_t k = 0; k < b->pieceCount; ++k) b->pieces[k] = CasePiece{};
  const uint8_t owner = g_SystemWork->game.playerKind == 1 ? ITEM_OWNER_SECOND : ITEM_OWNER_MAIN;
  for (uint32_t slot = 0; slot < ITEM_SLOTS; ++slot) {
    ItemEntry* e = ItemEntryAt(slot);
    // Entries of the other owner and entries without a shape get no piece.
    if (!ItemEntryPresent(e) || e->owner != owner) continue;
    const ItemShape* shape = CaseShapeFind(e->id);
    if (!shape) continue;
    CasePiece* p = NewPiece(b, e, shape);
    if (!p) break;
    // The entry bytes count half cells, so a centre between two cells survives: byte 5 is 2.5.
    p->x = e->x * 0.5f;
    p->y = e->y * 0.5f;
    // Also turns the offsets, which CaseGridPlace needs below to find the anchor.
    CasePieceSetRotation(p, e->rotation);
  }
  for (uint32_t k = 0; k < b->pieceCount; ++k) {
    CasePiece& p = b->pieces[k];
    if (InUse(p)) CaseGridPlace(p.entry->placed == 1 ? b->grid : b->overflow, &p);
  }
  b->active = b->grid;
  return true;
}

void CaseBoardFree(CaseBoard* b) {
  if (b->pieces) {
    for (uint32_t k = 0; k < b->pieceCount; ++k)
      if (InUse(b->pieces[k])) FreePiece(b, &b->pieces[k]);
    MemFree(b->pieces);
  }
  CaseGridFree(&b->grids[0]);
  CaseGridFree(&b->grids[1]);
  // The callback outlives the reset so that the caller need not set it again; CaseBoardCreate, in
  // contrast, clears it.
  const auto release = b->releaseModel;
  *b = CaseBoard{};
  b->releaseModel = release;
}

int CaseBoardPieceCount(const CaseBoard* b) {
  int n = 0;
  for (uint32_t k = 0; k < b->pieceCount; ++k) n += InUse(b->pieces[k]);
  return n;
}

CasePiece* CaseBoardPieceNth(CaseBoard* b, int n) {
  for (uint32_t k = 0; k < b->pieceCount; ++k)
    if (InUse(b->pieces[k]) && n-- == 0) return &b->pieces[k];
  return nullptr;
}

CasePiece* CaseBoardPieceForEntry(CaseBoard* b, const ItemEntry* entry) {
  for (uint32_t k = 0; k < b->pieceCount; ++k)
    if (InUse(b->pieces[k]) && b->pieces[k].entry == entry) return &b->pieces[k];
  return nullptr;
}

// The piece only becomes the fresh one; it is neither held nor placed until CaseBoardHoldNew and a
// drop or search follow. False for a null entry, an item without a shape or a full pool.
bool CaseBoardAddPiece(CaseBoard* b, ItemEntry* entry) {
  const ItemShape* shape = entry ? CaseShapeFind(entry->id) : nullptr;
  CasePiece* p = shape ? NewPiece(b, entry, shape) : nullptr;
  if (!p) return false;
  b->fresh = p;
  return true;
}

void CaseBoardHoldNew(CaseBoard* b) {
  b->held = b->fresh;
  if (b->held) b->held->state = CASE_PIECE_HELD;
}

void CaseBoardClearNew(CaseBoard* b) { b->fresh = nullptr; }

// With no active grid the saved grid becomes null, which makes the restore do nothing.
void CaseBoardSaveCursor(CaseBoard* b) {
  b->savedCursorGrid = b->active;
  if (b->active) {
    b->savedCursorX = static_cast<uint8_t>(b->active->cursorX);
    b->savedCursorY = static_cast<uint8_t>(b->active->cursorY);
  }
}

void CaseBoardRestoreCursor(CaseBoard* b) {
  if (!b->savedCursorGrid) return;
  b->active = b->savedCursorGrid;
  b->active->cursorX = static_cast<int8_t>(b->savedCursorX);
  b->active->cursorY = static_cast<int8_t>(b->savedCursorY);
}

void CaseBoardToCase(CaseBoard* b) {
  if (b->active != b->overflow) return;
  b->active = b->grid;
  b->grid->cursorX = 0;
  b->grid->cursorY = 0;
}

void CaseBoardPickUp(CaseBoard* b, CaseGrid* g) {
  CasePiece* p = CaseGridPieceAtCursor(g);
  if (!p) return;
  // Lifting comes first: it needs the piece's placed position to clear the right cells, and it
  // sets the loose state that Hold then replaces.
  CaseGridLift(g, p);
  Hold(b, p, g);
}

bool CaseBoardDropHeld(CaseBoard* b, CaseGrid* g) {
  CasePiece* p = b->held;
  if (!p || !CaseGridPlace(g, p)) return false;
  // CaseGridPlace has snapped the piece by now, so the cursor lands on one of its cells: a 5 x 2
  // piece at anchor (0, 0) has centre (2, 0.5) and gives cursor (2, 0).
  g->cursorX = static_cast<int8_t>(std::trunc(p->x));
  g->cursorY = static_cast<int8_t>(std::trunc(p->y));
  b->held = nullptr;
  return true;
}

// Ignores the grid passed in and returns to the saved one, or to the case when none was saved. The
// rotation is restored along with the position because both decide the cells. On false the piece
// stays held, already moved to its old place, and the active grid has changed.
bool CaseBoardCancelHeld(CaseBoard* b, CaseGrid*) {
  CasePiece* p = b->held;
  if (!p) return false;
  CasePieceSetRotation(p, b->savedRotation);
  p->x = b->savedX;
  p->y = b->savedY;
  CaseGrid* home = b->savedGrid ? b->savedGrid : b->grid;
  b->active = home;
  if (!CaseGridPlace(home, p)) return false;
  b->held = nullptr;
  return true;
}

bool CaseBoardSwapHeld(CaseBoard* b, CaseGrid* g) {
  CasePiece* p = b->held;
  CasePiece* under = p ? CaseGridSinglePieceUnder(g, p) : nullptr;
  if (!under) return false;
  // The piece below has to leave before the held one can take its cells; if that is refused it
  // goes back to the cells just freed.
  CaseGridLift(g, under);
  if (!CaseGridPlace(g, p)) {
    CaseGridPlace(g, under);
    return false;
  }
  // The saved place of the new held piece is now at least partly covered by the one put down, so a
  // cancel is refused while that piece lies there.
  Hold(b, under, g);
  return true;
}

CasePiece* CaseBoardCombineHeld(CaseBoard* b, CaseGrid* g) {
  CasePiece* held = b->held;
  CasePiece* target = held ? CaseGridSinglePieceUnder(g, held) : nullptr;
  if (!target) return nullptr;
  // When the piece being picked up takes part on either side, only ammunition and recovery items
  // may be combined.
  if (target == b->fresh || held == b->fresh) {
    const uint8_t cls = ItemGetClass(b->fresh->entry->id);
    if (cls != ITEM_CLASS_AMMO && cls != ITEM_CLASS_RECOVERY) return nullptr;
  }
  // Read before ItemCombine, which can change or use up the entries.
  const bool attachment = ItemGetClass(target->entry->id) == ITEM_CLASS_ATTACHMENT ||
                          ItemGetClass(held->entry->id) == ITEM_CLASS_ATTACHMENT;
  if (!ItemCombine(target->entry, held->entry, false)) return nullptr;
  // An entry can be used up by the combination, so the pointers to its piece are dropped here. The
  // record itself stays in the pool until CaseBoardReleaseGone. A held piece that survives an
  // attachment combination goes back to its saved place.
  if (b->fresh && !ItemEntryPresent(b->fresh->entry)) b->fresh = nullptr;
  if (!ItemEntryPresent(held->entry))
    b->held = nullptr;
  else if (attachment)
    CaseBoardCancelHeld(b, g);
  return target;
}

int CaseBoardMoveHeld(CaseBoard* b) {
  CasePiece* p = b->held;
  CaseGrid* g = b->active;
  if (!p || !g) return CASE_MOVE_NONE;
  if (TooTall(p, g)) CasePieceRotate(p, 0);
  // Taken before the step, because it tells WrapVertically whether the piece already stuck out
  // past the ring.
  const bool passedBefore = CaseGridTestMove(g, p);
  const uint32_t rep = static_cast<uint32_t>(g_PadWork.REP);
  const uint32_t raw = g_PadChannels[0].TRG;
  int result = CASE_MOVE_NONE;
  bool moved = true;
  // One direction counts per frame, in the order left, right, up, down; turns are looked at only
  // when no direction repeats.
  if (rep & PADW_MENU_LEFT)
    MoveStep(p, true, -1.0f);
  else if (rep & PADW_MENU_RIGHT)
    MoveStep(p, true, 1.0f);
  else if (rep & PADW_MENU_UP)
    MoveStep(p, false, -1.0f);
  else if (rep & PADW_MENU_DOWN)
    MoveStep(p, false, 1.0f);
  else
    moved = false;
  if (moved) {
    const bool passes = CaseGridTestMove(g, p);
    const bool outside = CaseGridTestOutside(g, p);
    if (outside || !passes) {
      // A piece that passes the move test but lies wholly on the ring leaves by outsideEdge; one
      // that reaches past the ring leaves by moveEdge. Both were written by the two tests just
      // above.
      const uint8_t edge = passes ? g->outsideEdge : g->moveEdge;
      if (edge == CASE_EDGE_LEFT || edge == CASE_EDGE_RIGHT)
        ChangeGrid(b, p, edge);
      else if (edge == CASE_EDGE_TOP || edge == CASE_EDGE_BOTTOM)
        WrapVertically(p, g, edge, !passedBefore);
    }
    return CASE_MOVE_MOVED;
  }
  if (raw & (kTurnOn | kTurnBack | kMirrorAxis1 | kMirrorAxis0)) {
    if (raw & kTurnOn)
      TurnHeld(p, g, 0);
    else if (raw & kTurnBack)
      TurnHeld(p, g, 1);
    else if (raw & kMirrorAxis1)
      CasePieceMirror(p, 1);
    else
      CasePieceMirror(p, 0);
    result = CASE_MOVE_TURNED;
  }
  CursorToPiece(b->active, p);
  return result;
}

bool CaseBoardDiscardNew(CaseBoard* b) {
  CasePiece* p = b->fresh;
  CaseGrid* g = p ? GridListing(b, p) : nullptr;
  // Works only for a new piece already put into a grid. The piece is lifted and its entry removed
  // before FreePiece, which wipes the shape and entry both steps need.
  if (!g) return false;
  CaseGridLift(g, p);
  ItemRemove(p->entry);
  FreePiece(b, p);
  b->held = nullptr;
  b->fresh = nullptr;
  return true;
}

void CaseBoardReleaseGone(CaseBoard* b) {
  for (uint32_t k = 0; k < b->pieceCount; ++k) {
    CasePiece& p = b->pieces[k];
    if (!InUse(p) || ItemEntryPresent(p.entry)) continue;
    // Held and fresh are cleared along with the list entry, so nothing keeps pointing at a record
    // that NewPiece may give to another item.
    if (CaseGrid* g = GridListing(b, &p)) CaseGridLift(g, &p);
    if (b->held == &p) b->held = nullptr;
    if (b->fresh == &p) b->fresh = nullptr;
    FreePiece(b, &p);
  }
}

void CaseBoardWriteBack(CaseBoard* b) {
  for (uint32_t k = 0; k < b->pieceCount; ++k) {
    CasePiece& p = b->pieces[k];
    if (!InUse(p) || !p.entry) continue;
    // Doubling keeps half cells in a byte: centre (2.5, 0.5) is stored as (5, 1), and
    // CaseBoardCreate halves it again. A piece listed in neither grid keeps its old placed byte.
    p.entry->x = static_cast<uint8_t>(static_cast<int>(p.x * 2.0f));
    p.entry->y = static_cast<uint8_t>(static_cast<int>(p.y * 2.0f));
    p.entry->rotation = p.rotation;
    if (CaseGridHasPiece(b->grid, &p))
      p.entry->placed = 1;
    else if (CaseGridHasPiece(b->overflow, &p))
      p.entry->placed = 0;
  }
}

namespace {

// Tries anchors row by row from the top left, leaving all checks to CaseGridPlace. On success the
// piece is already listed and the cursor stands on its anchor; on failure it keeps the last
// position tried.
bool SearchCase(CaseBoard* b, CasePiece* p) {
  CaseGrid* g = b->grid;
  for (int y = 0; y < g->height; ++y) {
    for (int x = 0; x < g->width; ++x) {
      SetAnchorX(p, x);
      SetAnchorY(p, y);
      if (CaseGridPlace(g, p)) {
        g->cursorX = static_cast<int8_t>(x);
        g->cursorY = static_cast<int8_t>(y);
        return true;
      }
    }
  }
  return false;
}

// Fills the listed stacks to the limit in their order, at most `count`; what they took.
uint32_t FillStacks(uint32_t count, uint16_t limit) {
  uint32_t taken = 0;
  for (uint32_t k = 0; k < g_ItemInventory.stackCount && taken < count; ++k) {
    ItemEntry* e = g_ItemInventory.stacks[k].entry;
    const uint32_t room = e->count < limit ? limit - e->count : 0;
    const uint32_t n = std::min(room, count - taken);
    e->count = static_cast<uint16_t>(e->count + n);
    taken += n;
  }
  return taken;
}

}  // namespace

bool CaseAutoPlace(uint16_t item, uint32_t count, uint8_t caseSizeCode) {
  ItemParam param;
  ItemGetParam(item, &param);
  uint16_t limit = param.limit;
  // These are never stacked: with limit 1, an entry that holds one has no room, and a new entry is
  // needed.
  if (param.itemClass == ITEM_CLASS_FIREARM || param.itemClass == ITEM_CLASS_ATTACHMENT) {
    limit = 1;
    count = 1;
  } else if (count == 0) {
    count = param.amount;
  }
  count = std::min<uint32_t>(count, limit);
  if (!CaseShapeFind(item)) return ItemAdd(item, count);
  uint32_t room = 0;
  const uint32_t stacks = ItemCollectStacks(item);
  for (uint32_t k = 0; k < stacks; ++k) {
    const uint16_t held = g_ItemInventory.stacks[k].count;
    room += held < limit ? limit - held : 0;
  }
  // No place in the case is needed when the stacks can take everything. With limit 50, stacks of
  // 45 and 48 have room for 7, so a count of 6 ends here and a count of 10 goes on to the search.
  if (room >= count && stacks > 0) {
    FillStacks(count, limit);
    return true;
  }
  CaseBoard board;
  if (!CaseBoardCreate(&board, caseSizeCode)) return false;
  // Stands in for the entry that does not exist yet, so the inventory is untouched while a place
  // is sought. The board points at it until it is freed below.
  ItemEntry temporary;
  ItemEntryInit(&temporary, item);
  temporary.count = static_cast<uint16_t>(count);
  bool found = false;
  if (CaseBoardAddPiece(&board, &temporary)) {
    CaseBoardHoldNew(&board);
    CasePiece* p = board.held;
    found = SearchCase(&board, p);
    if (!found) {
      CasePieceSetRotation(p, 1);
      found = SearchCase(&board, p);
    }
  }
  // Copies the found place into the temporary entry, from which the new inventory entry takes it.
  CaseBoardWriteBack(&board);
  bool added = false;
  if (found) {
    ItemCollectStacks(item);
    // The stacks are filled only once a place is found; the new entry gets what they could not
    // take.
    const uint32_t rest = count - FillStacks(count, limit);
    if (ItemAdd(item, rest) && g_ItemInventory.lastAdded) {
      ItemEntry* e = g_ItemInventory.lastAdded;
      e->x = temporary.x;
      e->y = temporary.y;
      e->rotation = temporary.rotation;
      e->placed = temporary.placed;
      added = true;
    }
  }
  CaseBoardFree(&board);
  return added;
}
