// The case board: the case grid (its size by the case size code) and the 6 x 12 overflow grid with
// the pieces built from the inventory's shaped entries, the held piece the cursor carries, and the
// moves the case screen drives from the pad words. CaseAutoPlace puts a pickup into the first free
// place of the case, topping up stacks first. Places live in the entries' position bytes between
// boards (CaseBoardWriteBack).
#pragma once

#include <cstdint>

#include "prog/menu/item/case_grid.h"

enum : uint8_t { CASE_PIECES = 121, CASE_OVERFLOW_WIDTH = 6, CASE_OVERFLOW_HEIGHT = 12 };
enum : int { CASE_MOVE_NONE = 0, CASE_MOVE_MOVED = 1, CASE_MOVE_TURNED = 2 };

struct CaseBoard {
  CaseGrid* grid = nullptr;      // the case
  CaseGrid* overflow = nullptr;  // the overflow area
  CasePiece* pieces = nullptr;
  uint32_t pieceCount = 0;
  CasePiece* held = nullptr;
  CasePiece* fresh = nullptr;  // the piece of an item being picked up
  float savedX = 0, savedY = 0;
  uint8_t savedRotation = 0;
  CaseGrid* savedGrid = nullptr;
  CaseGrid* savedCursorGrid = nullptr;
  uint8_t savedCursorX = 0, savedCursorY = 0;
  CaseGrid* active = nullptr;
  // The case screen's display models: released with their pieces when set.
  void (*releaseModel)(CasePiece* piece) = nullptr;
  CaseGrid grids[2];
};

// Case size by code: 0 (or any other value) 10 x 6, 1 11 x 7, 2 12 x 8, 3 15 x 8.
void CaseSizeFor(uint8_t code, uint8_t* width, uint8_t* height);

bool CaseBoardCreate(CaseBoard* board, uint8_t caseSizeCode);
void CaseBoardFree(CaseBoard* board);
int CaseBoardPieceCount(const CaseBoard* board);
CasePiece* CaseBoardPieceNth(CaseBoard* board, int n);
CasePiece* CaseBoardPieceForEntry(CaseBoard* board, const ItemEntry* entry);
bool CaseBoardAddPiece(CaseBoard* board, ItemEntry* entry);
void CaseBoardHoldNew(CaseBoard* board);
void CaseBoardClearNew(CaseBoard* board);
void CaseBoardSaveCursor(CaseBoard* board);
void CaseBoardRestoreCursor(CaseBoard* board);
void CaseBoardToCase(CaseBoard* board);
void CaseBoardPickUp(CaseBoard* board, CaseGrid* grid);
bool CaseBoardDropHeld(CaseBoard* board, CaseGrid* grid);
bool CaseBoardCancelHeld(CaseBoard* board, CaseGrid* grid);
bool CaseBoardSwapHeld(CaseBoard* board, CaseGrid* grid);
CasePiece* CaseBoardCombineHeld(CaseBoard* board, CaseGrid* grid);
// One frame of the held piece over the repeat pad word (directions) and the second raw button word of
// channel 0 (turns and mirrors).
int CaseBoardMoveHeld(CaseBoard* board);
bool CaseBoardDiscardNew(CaseBoard* board);
void CaseBoardReleaseGone(CaseBoard* board);
void CaseBoardWriteBack(CaseBoard* board);

// The item into the inventory: stacks topped up when they hold the count, else a new entry at the
// first place of the case that fits (rotation 0, then one quarter turn). An item without a shape takes
// no room and goes straight to ItemAdd. True when it went in; nothing changes otherwise.
bool CaseAutoPlace(uint16_t item, uint32_t count, uint8_t caseSizeCode);
