// The case screen, the attache-case page of the pause menu: a cursor over the case and the spare area
// beside it, pieces lifted, moved, turned and put down, a command menu per piece (equip, use, combine,
// detach, examine, discard), combinations by laying one item onto another, the exchange for a larger
// case, and the menu bar to the other pages. A pickup request puts the picked-up item on the spare area
// as the held piece. The screen runs a small graph of inner nodes, one per interaction state; the
// board is the CaseBoard (prog/menu/item), the picture prog/menu/subscreen/ss_pzzl_view.
#pragma once

#include <cstdint>

#include "prog/menu/subscreen/ss_node.h"

struct CaseBoard;
struct CaseGrid;
struct CasePiece;
struct ItemEntry;
struct SsContext;

// Reads the case data anew into its place after the leaving page's closing callback; link 0 the case
// screen.
class SsCaseLoader : public SsNode {
 public:
  SsCaseLoader() : SsNode(1) {}
  int Enter(SsContext* context) override;
  int Run(SsContext* context) override;

 private:
  int32_t request_ = 0;
};

// Inner nodes, in their order.
enum : int {
  CASE_INNER_HOLD = 0,
  CASE_INNER_PASS_A = 1,
  CASE_INNER_PASS_B = 2,
  CASE_INNER_BROWSE = 3,
  CASE_INNER_COMMAND = 4,
  CASE_INNER_COMBINE = 5,
  CASE_INNER_EXAMINE = 6,
  CASE_INNER_EXCHANGE = 7,
  CASE_INNERS = 8,
};
// Phases of the screen.
enum : int32_t { CASE_PHASE_BOARD = 0, CASE_PHASE_MENU_BAR = 1 };
// The browse node's intents.
enum : uint32_t { CASE_INTENT_CLOSE = 1, CASE_INTENT_MENU_BAR = 2, CASE_INTENT_FILES = 4, CASE_INTENT_ASKING = 8 };

// Links: 0 the item loader, 2 the map loader, 3 the file loader, 4 closing.
class SsCaseScreen : public SsNode {
 public:
  SsCaseScreen() : SsNode(6) {}
  int Enter(SsContext* context) override;
  int Leave(SsContext* context) override;
  int Run(SsContext* context) override;

  int32_t phase = CASE_PHASE_BOARD;
  int32_t nameSuppress = 0;
  SsNode* inner[CASE_INNERS] = {};
  SsNode* current = nullptr;
  SsNode* nextInner = nullptr;
};
// The command kind of an item: 0 weapons, 3 combinables to use on others, 4 usable, 5 usable and
// combinable, 6 attached attachments, 7 keys, 8 recovery items 8 to 10, 9 examine only.
int CaseCommandKind(const ItemEntry* entry);
// The held piece moved or turned by the pad, with its sounds (10 moved, 11 turned).
void CaseHeldMove(CaseBoard* board);
// The sound of a combination's result by the first item's class (2: 41, 6: 39, else 40).
int CaseCombineSound(uint16_t item);
// Whether the spare area may be left (empty, or only the new piece in it); *item12 when item 12 lies
// in it.
bool CaseSpareCheck(CaseBoard* board, bool* item12);
// The pickup's new piece put on the spare area at the first cell it fits, rows from the top and cells
// from the left, at its turn and then turned once; false (the piece kept held at the spare area's
// origin) when it fits nowhere.
bool CasePickupPlace(CaseBoard* board);
// The case screen's notices and question: message n of bank 0 in window 1, the message frame loaded.
void CaseMessageOpen(SsContext* context, int message);
void CaseMessageClose();
// The closing callback after the screen was left: true once the case's closing animation has ended
// (the board then released).
int CaseCloseWait(SsContext* context);
