/*
 * Runs the case screen: a loader fetches its data, then the screen shows item pieces in a main and
 * a spare grid and drives inner nodes for browsing, carrying, the item menu, combining, viewing
 * and changing the case. The nodes share the board, g_CaseSelected and the context, and the browse
 * node tells the screen through its intent when the player wants to leave. While the board has the
 * input, the screen runs the current node, writes the board back and then acts on that intent;
 * otherwise the tab bar takes the keys. Leaving destroys the nodes, but the board lives until the
 * closing animation has ended.
 */
#include "prog/menu/subscreen/ss_pzzl.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "console/sys_assert.h"
#include "prog/menu/item/case_board.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/item/item_use.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/menu/seam/menu_layout.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_figure.h"
#include "prog/menu/subscreen/ss_item.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/menu/subscreen/ss_pzzl_view.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/menu/subscreen/ss_weapon_swap.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr int M = MENU_LAYOUT_MAIN, S = MENU_LAYOUT_SCREEN, P = MENU_LAYOUT_PANEL;
MenuLayout& L() { return MenuLayoutGet(); }
MenuHost& H() { return MenuHostGet(); }
uint64_t Trg() { return g_PadWork.TRG; }
uint32_t Rep() { return static_cast<uint32_t>(g_PadWork.REP); }

// Common data slots of the case screen.
enum : uint32_t {
  COMMON_SLOT_TEXT = 4,
  COMMON_SLOT_COUNTS = 7,
  COMMON_SLOT_FRAME = 9,
  COMMON_SLOT_SET20 = 11,
  COMMON_SLOT_SET28 = 12,
  COMMON_SLOT_SET29 = 13,
  COMMON_SLOT_SET30 = 15,
  COMMON_SLOT_LIGHTS = 17,
};
enum : int {
  SET_HINT = 0, SET_CASE = 1, SET_PAGE = 2, SET_FRAME = 3, SET_PANEL = 16, SET_COUNT_COLOURS = 20,
  SET_MENU_CASE = 28, SET_MENU_SPARE = 29, SET_CAPTION = 30, SET_HUD = 33, SET_HUD_B = 50,
};
enum : int { EL_ROOT = 0, EL_CASE = 254, EL_LID = 253, EL_CAPTION_TEXT = 1, EL_CAPTION_FRAME = 2 };
// The boxes share a layout set with the menus, at elements 112 to 122 and 128 to 138, which no row
// of kMenus reaches. BOX_YES and BOX_NO count from the first element of the box.
enum : int { BOX_USE = 0x70, BOX_DISCARD = 0x80, BOX_ELEMENTS = 11, BOX_YES = 5, BOX_NO = 7 };
enum : uint8_t { TRACKS_ALL = 0xF, TRACK_0 = 0x1, TRACK_2 = 0x4 };
enum : int { BANK_SCREEN = 1, BANK_NAMES = 3, WINDOW_CAPTION = 0, WINDOW_NOTICE = 1, WINDOW_NOTICE_B = 2 };
enum : int { NOTICE_X = 100, NOTICE_Y = 160, NOTICE_STYLE = 2, NOTICE_FONT = 3, CAPTION_FONT = 4 };
enum : int { CAPTION_GLYPH_W = 18, CAPTION_GLYPH_H = 24 };
constexpr uint32_t kCaptionFlags = MES_BANK3 | MES_IMMEDIATE | 0x20000u;
constexpr uint32_t kNoticeFlags = MES_BANK0 | MES_LEAVE_PAD;
enum : int { QUESTION_LEAVE = 0, NOTICE_NO_WEAPON_CHANGE = 39, NOTICE_AT_OPENING = 57, NOTICE_ITEM12 = 58,
             NOTICE_PARTNER_REFUSED = 37, NOTICE_NO_PARTNER = 38 };
enum : uint8_t { ANSWER_YES = 1, ANSWER_NO = 2 };
// Sounds of category 0.
enum : int {
  SE_MENU = 4, SE_BACK = 5, SE_CURSOR = 6, SE_REFUSED = 7, SE_DONE = 8, SE_COMBINE = 9, SE_MOVE = 10,
  SE_TURN = 11, SE_PUT = 12, SE_LIFT = 13, SE_EXAMINE = 26, SE_OPEN = 30, SE_QUESTION = 42,
};
constexpr uint16_t kBlockingItem = 12;
constexpr uint8_t kSecondCharacter = 1;
constexpr uint8_t kEscortedPartner = 3;
constexpr uint32_t kNoPartnerUseFlag = 19;
// The commands of the menus.
enum : uint8_t { CMD_EQUIP = 0, CMD_USE = 1, CMD_COMBINE = 2, CMD_DETACH = 3, CMD_EXAMINE = 4, CMD_DISCARD = 5 };
struct CommandMenu {
  int base;
  int count;
  uint8_t commands[4];
};
// Indexed by the result of CaseCommandKind. A menu with n commands owns the elements base to base
// + 2n + 5: row 5 (base 80, four commands) covers 80 to 93, with the highlights of its entries at
// 84, 86, 88 and 90. Rows 1 and 2 are empty, as CaseCommandKind returns neither number.
constexpr CommandMenu kMenus[10] = {
    {0, 3, {CMD_EQUIP, CMD_EXAMINE, CMD_DISCARD}},            // 0 weapons
    {},
    {},
    {48, 3, {CMD_COMBINE, CMD_EXAMINE, CMD_DISCARD}},         // 3
    {64, 3, {CMD_USE, CMD_EXAMINE, CMD_DISCARD}},             // 4
    {80, 4, {CMD_USE, CMD_COMBINE, CMD_EXAMINE, CMD_DISCARD}},  // 5
    {144, 3, {CMD_DETACH, CMD_EXAMINE, CMD_DISCARD}},         // 6
    {96, 2, {CMD_EXAMINE, CMD_DISCARD}},                      // 7
    {160, 4, {CMD_USE, CMD_EQUIP, CMD_EXAMINE, CMD_DISCARD}},  // 8
    {176, 1, {CMD_EXAMINE}},                                  // 9
};
enum : int { MENU_FRAME_ELEMENTS = 6 };
// The refusals with a notice of their own (the first item of a combination, then the second).
struct Refusal {
  uint16_t item;
  int notice;
};
constexpr Refusal kRefusals[] = {{18, 33}, {20, 34}, {22, 35}, {168, 36}};

// One static board serves each visit. The nodes reach it through c->board, which is null while
// there is no usable board, so that pointer is the one to test.
alignas(16) CaseBoard g_board;
uint32_t g_lastCommand = CMD_EXAMINE;

// The last argument is a mask of the tracks that run in reverse: 0 plays the element forward, 0xF
// turns all four tracks back. Opening and closing are thus one animation.
void PlayForward(int manager, int set, int element) { L().SetReverse(manager, set, element, 0); }
void PlayBackward(int manager, int set, int element) { L().SetReverse(manager, set, element, TRACKS_ALL); }
bool Finished(int window) { return (L().MesRunFlags(window) & MES_FINISHED) != 0; }
bool Pickup(const SsContext* c) { return c->request == SS_REQUEST_CASE; }

CaseGrid* Other(CaseBoard* b) { return b->active == b->grid ? b->overflow : b->grid; }
bool SpareEmpty(CaseBoard* b) { return CaseGridPieceCount(b->overflow) == 0; }

// The board calls this through its releaseModel hook. A piece without a model, or with a unit that
// is no longer live, is passed over.
void ReleasePieceModel(CasePiece* p) {
  auto* m = static_cast<ModelObject*>(p->model);
  if (m && UnitIsLive(m)) {
    ModelRelease(m);
    m->flags |= UNIT_ACTIVE;
  }
}

// When the spare area is empty the page shows again (the hold node's leave and others).
void HudRestore(SsContext* c) {
  // Returns while the spare grid still holds a piece, so callers can call this after a change
  // without testing first.
  if (!c->board || !SpareEmpty(c->board)) return;
  H().HudShowNow();
  PlayForward(S, SET_PAGE, EL_ROOT);
  CasePanelShow(0);
  SsTabTrackBits(c, true);
}

void PieceRemodel(SsContext* c, CasePiece* p) {
  CasePieceModelSet(c, p);
  CasePiecePose(c, p);
}

// Past the left (3) or right (4) edge: into the other grid at its far column when it holds pieces,
// else round to this grid's far column.
void CrossOrWrap(CaseBoard* b, CaseGrid* g, int r) {
  // The row is clamped to the grid entered: leaving row 7 for a grid six cells high lands on row
  // 5. The column is the one nearest the edge just crossed, so the cursor seems to walk on in the
  // same direction.
  CaseGrid* other = Other(b);
  if (CaseGridPieceCount(other) > 0) {
    b->active = other;
    other->cursorX = static_cast<int8_t>(r == 3 ? other->width - 1 : 0);
    other->cursorY = static_cast<int8_t>(std::min<int>(g->cursorY, other->height - 1));
  } else {
    g->cursorX = static_cast<int8_t>(r == 3 ? g->width - 1 : 0);
  }
}

class Inner : public SsNode {
 public:
  explicit Inner(int links) : SsNode(links) {}
  // Position in the node's own sequence. Nodes that use it reset it in Enter, since the same node
  // object is entered many times in one visit.
  int32_t step = 0;
};

// ---- Browse ---------------------------------------------------------------------------------------

class CaseBrowseNode : public Inner {
 public:
  CaseBrowseNode() : Inner(4) {}
  // Read by SsCaseScreen::Run after each run of this node. The screen compares the whole value, so
  // as long as CASE_INTENT_ASKING is added it does not act on the wish; step 2 takes the bit off
  // after a yes.
  uint32_t intent = 0;

  int Enter(SsContext* c) override {
    intent = 0;
    if (c->request == SS_REQUEST_PAUSE && (c->requestMode & SS_MODE_SPARE_NOTICE)) {
      // Cleared so that the notice opens once, not on each return to browsing.
      c->requestMode = 0;
      CaseMessageOpen(c, NOTICE_AT_OPENING);
      step = 3;
    } else {
      step = 0;
    }
    return 0;
  }

  int Run(SsContext* c) override {
    CaseBoard* b = c->board;
    c->highlightMode = 1;
    if (!b) return 0;
    // The two sizes differ when another case is due. The exchange node makes them equal, which
    // ends this test.
    if (c->caseSize[1] != c->caseSize[0]) {
      SsNodeGoTo(this, 2, c);
      return 0;
    }
    switch (step) {
      case 0: Browse(c, b); break;
      case 1: {
        const uint8_t answer = L().MesAnswer();
        // Zero means the player has not answered yet.
        if (!answer) break;
        CaseMessageClose();
        if (answer == ANSWER_YES) {
          // The board is written back before unplaced items are dropped, so the entries show where
          // the pieces lie now. The entry just picked up is handed over as the one to keep,
          // because Leave decides about it by the place of its piece.
          CaseBoardWriteBack(b);
          const ItemEntry* keep = Pickup(c) && b->fresh ? c->pickupEntry : nullptr;
          ItemDropUnplaced(keep);
          CaseBoardReleaseGone(b);
          HudRestore(c);
          step = 2;
          H().Sound(SE_LIFT);
        } else {
          step = 0;
          H().Sound(SE_BACK);
        }
        break;
      }
      // Runs one frame after the yes. Without the asking bit a pending close is plain again, and
      // the screen sees it in this same frame.
      case 2:
        intent &= ~CASE_INTENT_ASKING;
        if (intent == CASE_INTENT_MENU_BAR) c->tabCursor = SS_TAB_CLOSE;
        if (intent == CASE_INTENT_FILES) SsNodeGoTo(this, 3, c);
        step = 0;
        break;
      // A notice takes no answer. When it has finished, browsing goes on and the wish to leave is
      // lost, since Browse begins by clearing intent.
      default:
        if (Finished(WINDOW_NOTICE)) {
          CaseMessageClose();
          step = 0;
          H().Sound(SE_BACK);
        }
        break;
    }
    return 0;
  }

 private:
  void Ask(SsContext* c, CaseBoard* b) {
    intent |= CASE_INTENT_ASKING;
    const bool files = (intent & ~CASE_INTENT_ASKING) == CASE_INTENT_FILES;
    bool item12 = false;
    CaseSpareCheck(b, &item12);
    // Item 12 in the spare grid bars the way out: its notice runs in step 3, which never leads to
    // step 2. Other leftovers get the question, and a yes drops them.
    if (item12) {
      CaseMessageOpen(c, NOTICE_ITEM12);
      step = 3;
    } else {
      CaseMessageOpen(c, QUESTION_LEAVE);
      step = 1;
    }
    H().Sound(files ? SE_COMBINE : SE_QUESTION);
  }

  void Browse(SsContext* c, CaseBoard* b) {
    intent = 0;
    const uint64_t trg = Trg();
    CaseGrid* g = b->active;
    bool item12 = false;
    // True when leaving loses nothing that the player must be asked about. Close, cancel, confirm,
    // lift and cursor are then tried in this order, and the first that applies ends the frame's
    // work.
    const bool mayLeave = CaseSpareCheck(b, &item12);
    if (trg & PADW_MENU_CLOSE) {
      intent = CASE_INTENT_CLOSE;
      if (!mayLeave) Ask(c, b);
      return;
    }
    if (trg & PADW_CANCEL) {
      // On a pickup visit cancel closes the screen. Otherwise it takes link 3 or, when that is
      // unset as SsCaseScreen::Enter leaves it, goes to the tab bar with the cursor on close.
      if (Pickup(c)) {
        intent = CASE_INTENT_CLOSE;
        if (!mayLeave) {
          Ask(c, b);
          return;
        }
        H().HudShowNow();
        PlayForward(S, SET_PAGE, EL_ROOT);
        return;
      }
      intent = links[3] ? CASE_INTENT_FILES : CASE_INTENT_MENU_BAR;
      if (!mayLeave) {
        Ask(c, b);
        return;
      }
      if (intent == CASE_INTENT_FILES) {
        intent = 0;
        SsNodeGoTo(this, 3, c);
      } else {
        c->tabCursor = SS_TAB_CLOSE;
        H().Sound(SE_MOVE);
      }
      return;
    }
    CasePiece* under = g ? CaseGridPieceAtCursor(g) : nullptr;
    if ((trg & PADW_CONFIRM) && under && links[0]) {
      g_CaseSelected = under;
      SsNodeGoTo(this, 0, c);
      return;
    }
    if ((trg & PADW_LIFT) && under) {
      CaseBoardPickUp(b, g);
      SsNodeGoTo(this, 1, c);
      H().Sound(SE_LIFT);
      return;
    }
    if (!g) return;
    // The answer is 5 for a step inside the grid, 1 or 2 past the top or bottom edge, 3 or 4 past
    // the left or right edge.
    const int r = CaseCursorMove(g, SpareEmpty(b));
    if (r == 5) {
      c->highlightRestart |= 0x1;
      H().Sound(SE_CURSOR);
    } else if (r == 1 || r == 2) {
      // The edge leads to the tab bar only with an empty spare grid, no pickup and no link 3. In
      // the other cases the cursor wraps: in a grid of height 8, up from row 0 goes to row 7.
      if (links[3] || !SpareEmpty(b) || Pickup(c)) {
        g->cursorY = static_cast<int8_t>(r == 1 ? g->height - 1 : 0);
        H().Sound(SE_CURSOR);
      } else {
        intent = CASE_INTENT_MENU_BAR;
        c->tabCursor = SS_TAB_ITEMS;
        H().Sound(SE_MOVE);
      }
    } else if (r == 3 || r == 4) {
      CrossOrWrap(b, g, r);
      H().Sound(SE_CURSOR);
    }
  }
};

// ---- Hold -----------------------------------------------------------------------------------------

class CaseHoldNode : public Inner {
 public:
  CaseHoldNode() : Inner(1) {}
  int Enter(SsContext* c) override {
    // The counterpart of HudRestore: the page is played out and the panel shown while a piece is
    // carried. Leave undoes this only if the spare grid is empty by then.
    H().HudShowAnimated();
    PlayBackward(S, SET_PAGE, EL_ROOT);
    CasePanelShow(1);
    SsTabTrackBits(c, false);
    return 0;
  }
  int Leave(SsContext* c) override {
    HudRestore(c);
    return 0;
  }
  int Run(SsContext* c) override {
    CaseBoard* b = c->board;
    c->highlightMode = 0;
    // Without a held piece there is nothing to do here, so the node goes straight back to
    // browsing.
    if (!b || !b->held) {
      if (b) SsNodeGoTo(this, 0, c);
      return 0;
    }
    const uint64_t trg = Trg();
    CaseGrid* g = b->active;
    if (trg & (PADW_CONFIRM | PADW_LIFT)) {
      // The order decides what one key press means: first the piece is put down, then a
      // combination with what lies there is tried, then a swap. A swap stays in this node because
      // another piece is now in the hand. If all three fail, nothing happens.
      if (CaseBoardDropHeld(b, g)) {
        SsNodeGoTo(this, 0, c);
        H().Sound(SE_PUT);
      } else if (CasePiece* made = CaseBoardCombineHeld(b, g)) {
        PieceRemodel(c, made);
        CaseBoardReleaseGone(b);
        // The piece may still be in the hand after combining; carrying then goes on.
        if (!b->held) SsNodeGoTo(this, 0, c);
        H().Sound(CaseCombineSound(made->entry ? made->entry->id : uint16_t{ITEM_NO_ID}));
      } else if (CaseBoardSwapHeld(b, g)) {
        H().Sound(SE_LIFT);
      }
      return 0;
    }
    if (trg & PADW_CANCEL) {
      // When the piece cannot be put back it stays in the hand, without a sound.
      if (CaseBoardCancelHeld(b, g)) {
        SsNodeGoTo(this, 0, c);
        H().Sound(SE_PUT);
      }
      return 0;
    }
    CaseHeldMove(b);
    return 0;
  }
};

// ---- Command ----------------------------------------------------------------------------------------

class CaseCommandNode : public Inner {
 public:
  CaseCommandNode() : Inner(3) {}

  int Enter(SsContext* c) override {
    CaseBoard* b = c->board;
    const CasePiece* p = g_CaseSelected;
    kind_ = CaseCommandKind(p ? p->entry : nullptr);
    inSpare_ = b && p && !CaseGridHasPiece(b->grid, p);
    const CaseGrid* g = b ? b->active : nullptr;
    // Whether the piece lies in the lower half of its grid. With a height of 8 the limit is 3.5,
    // so y = 4 counts as lower and y = 3 does not. Place uses this to choose the corner and to
    // raise the menu.
    lower_ = g && p && p->y > g->height / 2.0f - 0.5f;
    set_ = inSpare_ ? SET_MENU_SPARE : SET_MENU_CASE;
    for (int e : Elements()) {
      L().Show(S, set_, e, true);
      PlayForward(S, set_, e);
    }
    Place(c);
    step = 0;
    c->commandCursor = 0;
    // Differs from commandCursor, so the first MenuStep that gets past its key tests lights entry
    // 0 and hides the other highlights, which the loop above has just shown.
    lit_ = 1;
    H().Sound(SE_MENU);
    return 0;
  }

  int Run(SsContext* c) override {
    c->highlightMode = 1;
    Place(c);
    CasePiece* p = g_CaseSelected;
    ItemEntry* e = p ? p->entry : nullptr;
    // The selection or its entry can be gone, and the menu has nothing to act on without it.
    if (!c->board || !e) {
      SsNodeGoTo(this, 0, c);
      return 0;
    }
    const uint64_t trg = Trg();
    switch (step) {
      case 0: MenuStep(c, e, trg); break;
      case 1: {
        box_ = useBox_ ? BOX_USE : BOX_DISCARD;
        for (int k = 0; k < BOX_ELEMENTS; ++k) {
          L().Show(S, set_, box_ + k, true);
          PlayForward(S, set_, box_ + k);
        }
        // An entry's position is relative to the menu's first element, so the two are added: a
        // menu at (40, 100) with the entry at (10, -30) puts the box at (50, 70).
        float x = 0, y = 0, px = 0, py = 0;
        L().GetPosition(S, set_, EntryElement(lit_), &x, &y);
        L().GetPosition(S, set_, Menu().base, &px, &py);
        L().SetPosition(S, set_, box_, x + px, y + py);
        ShowChoice();
        step = 2;
        break;
      }
      case 2: Box(c, e, trg); break;
      default:
        if (Finished(WINDOW_NOTICE)) {
          CaseMessageClose();
          SsNodeGoTo(this, 0, c);
        }
        break;
    }
    return 0;
  }

 private:
  // A kind outside the table falls back to row 4, the same row that a missing entry gets.
  const CommandMenu& Menu() const { return kMenus[kind_ < 0 || kind_ > 9 ? 4 : kind_]; }
  int EntryElement(int i) const { return Menu().base + 4 + 2 * i; }
  std::vector<int> Elements() const {
    std::vector<int> out;
    const CommandMenu& m = Menu();
    for (int e = m.base; e < m.base + 4 + 2 * m.count + 2; ++e) out.push_back(e);
    return out;
  }
  void Close() {
    for (int e : Elements()) PlayBackward(S, set_, e);
  }
  void CloseBox() {
    for (int k = 0; k < BOX_ELEMENTS; ++k) PlayBackward(S, set_, box_ + k);
  }
  void Place(SsContext* c) {
    if (!g_CaseSelected) return;
    Vec4 corner;
    // The corner number is 0 or 1 for the upper or lower half of the main grid, and 2 or 3 for the
    // spare grid. Run repeats this each frame, so the menu stays with the piece on the screen.
    CasePieceCorner(c, g_CaseSelected, &corner, 2 * inSpare_ + lower_);
    float at[2];
    if (!SsProjectToScreen(at, corner)) return;
    // Layout y grows upward, so adding the height lifts the menu of a low piece and keeps it from
    // running down from the corner.
    if (lower_) {
      float w = 0, h = 0;
      L().GetSize(S, set_, Menu().base + 2, &w, &h);
      at[1] += h;
    }
    L().SetPosition(S, set_, Menu().base, at[0], at[1]);
  }
  void ShowChoice() {
    L().Show(S, set_, box_ + BOX_YES, choice_ == 0);
    L().Show(S, set_, box_ + BOX_NO, choice_ == 1);
  }
  void Done(SsContext* c) {
    // Shared ending of the commands that worked at once. Pieces without an item leave the board
    // before browsing starts again.
    CaseBoardReleaseGone(c->board);
    Close();
    SsNodeGoTo(this, 0, c);
    H().Sound(SE_DONE);
  }
  void Use(SsContext* c, ItemEntry* e) {
    // useTarget must be set before this call: it also decides which of the two context flags
    // reports the use. changed_ tells Box to tidy the board afterwards.
    if (ItemUse(e)) {
      (g_ItemInventory.useTarget == 0 ? c->usedOnSelf : c->usedOnPartner) = 1;
      H().Sound(SE_DONE);
      changed_ = true;
    } else {
      H().Sound(SE_REFUSED);
    }
  }

  void MenuStep(SsContext* c, ItemEntry* e, uint64_t trg) {
    const CommandMenu& m = Menu();
    if (trg & PADW_CANCEL) {
      Close();
      SsNodeGoTo(this, 0, c);
      H().Sound(SE_BACK);
      return;
    }
    if (trg & PADW_CONFIRM) {
      // The minimum keeps the index inside the menu's own commands.
      const uint8_t command = m.commands[std::min<int>(c->commandCursor, m.count - 1)];
      g_lastCommand = command;
      switch (command) {
        case CMD_EQUIP:
          if (g_SystemWork->game.playerKind == kSecondCharacter) {
            H().Sound(SE_REFUSED);
          } else if (c->requestMode & SS_MODE_NO_WEAPON_CHANGE) {
            Close();
            CaseMessageOpen(c, NOTICE_NO_WEAPON_CHANGE);
            step = 3;
            H().Sound(SE_REFUSED);
          } else if (ItemEquip(e)) {
            Done(c);
          } else {
            H().Sound(SE_REFUSED);
          }
          break;
        case CMD_COMBINE:
          Close();
          // Kept so that cancelling the combination can put the cursor back on the first piece.
          CaseBoardSaveCursor(c->board);
          SsNodeGoTo(this, 1, c);
          H().Sound(SE_COMBINE);
          break;
        case CMD_DETACH: {
          // Marks the attachment as a loose item again. An equipped firearm is then equipped anew,
          // so that the equipment takes in the change.
          e->upgradeA = 0;
          e->rounds = ITEM_LOOSE;
          ItemEntry* equipped = g_ItemInventory.equipped;
          if (ItemEntryPresent(equipped) && ItemGetClass(equipped->id) == ITEM_CLASS_FIREARM) ItemEquip(equipped);
          Done(c);
          break;
        }
        case CMD_USE:
          // The question of who gets the item is asked only when the partner unit has id 3 and
          // system flag 19 is clear. In all other cases the player uses it at once.
          if (g_PartnerUnit && g_PartnerUnit->id == kEscortedPartner && !SysFlagTest(kNoPartnerUseFlag)) {
            useBox_ = true;
            choice_ = 0;
            step = 1;
            H().Sound(SE_MENU);
          } else {
            g_ItemInventory.useTarget = 0;
            if (ItemUse(e)) {
              c->usedOnSelf = 1;
              Done(c);
            } else {
              H().Sound(SE_REFUSED);
            }
          }
          break;
        case CMD_EXAMINE:
          Close();
          CaseBoardSaveCursor(c->board);
          // The entry and model are set before the node change, because SsNodeGoTo runs the view
          // node's Enter inside the call.
          c->viewEntry = e;
          c->viewModel = ScreenModelAt(SS_SLOT_VIEW);
          SsNodeGoTo(this, 2, c);
          H().Sound(SE_EXAMINE);
          break;
        default:  // discard
          useBox_ = false;
          // The discard box starts on no, so pressing confirm twice does not throw the item away.
          // The use box starts on the player instead.
          choice_ = 1;
          step = 1;
          H().Sound(SE_QUESTION);
          break;
      }
      return;
    }
    const uint32_t rep = Rep();
    if (rep & (PADW_MENU_UP | PADW_MENU_DOWN)) {
      // Wraps at both ends: with three commands, up from 0 gives -1 and then 2, and down from 2
      // gives 3 and then 0.
      int cursor = c->commandCursor + ((rep & PADW_MENU_UP) ? -1 : 1);
      if (cursor < 0) cursor = m.count - 1;
      if (cursor >= m.count) cursor = 0;
      c->commandCursor = static_cast<uint8_t>(cursor);
      H().Sound(SE_MOVE);
    }
    if (c->commandCursor != lit_) {
      lit_ = c->commandCursor;
      for (int i = 0; i < m.count; ++i) L().Show(S, set_, EntryElement(i), i == lit_);
    }
  }

  void Box(SsContext* c, ItemEntry* e, uint64_t trg) {
    // Only the box is closed; the menu is still open, and step 0 takes it up again.
    if (trg & PADW_CANCEL) {
      CloseBox();
      step = 0;
      H().Sound(SE_BACK);
      return;
    }
    if (trg & (PADW_MENU_LEFT | PADW_MENU_RIGHT)) {
      // Clamped rather than wrapped: left on choice 0 gives -1, which becomes 0 again, and no
      // sound is played.
      const int choice = std::clamp(choice_ + ((trg & PADW_MENU_LEFT) ? -1 : 1), 0, 1);
      if (choice != choice_) H().Sound(SE_MOVE);
      choice_ = choice;
      ShowChoice();
    }
    if (!(trg & PADW_CONFIRM)) return;
    changed_ = false;
    bool notice = false;
    // The same two choices mean different things: player or partner in the use box, yes or no in
    // the discard box.
    if (useBox_) {
      if (choice_ == 0) {
        g_ItemInventory.useTarget = 0;
        Use(c, e);
      } else {
        g_ItemInventory.useTarget = 1;
        // partnerUse was worked out when the screen opened. Below zero there is no partner here
        // and notice 38 opens; at zero the partner cannot take the item now and notice 37 opens.
        if (c->partnerUse < 0 || c->partnerUse == 0) {
          CaseMessageOpen(c, c->partnerUse < 0 ? NOTICE_NO_PARTNER : NOTICE_PARTNER_REFUSED);
          notice = true;
          step = 3;
          H().Sound(SE_REFUSED);
        } else {
          Use(c, e);
        }
      }
    } else if (choice_ == 0) {
      ItemRemove(e);
      changed_ = true;
      H().Sound(SE_LIFT);
    } else {
      H().Sound(SE_BACK);
    }
    Close();
    CloseBox();
    CaseBoard* b = c->board;
    if (changed_) {
      // Gone pieces are released first, because the test for an empty spare grid counts what is
      // left. If the cursor stood in a spare grid that is now empty it moves to the main one, and
      // a selection whose piece was released is cleared so that no node uses it.
      CaseBoardReleaseGone(b);
      if (SpareEmpty(b) && b->active == b->overflow) CaseBoardToCase(b);
      if (g_CaseSelected && !(g_CaseSelected->flags & CASE_PIECE_IN_USE)) g_CaseSelected = nullptr;
    }
    // With a notice open the node stays until step 3 has seen it finish.
    if (!notice) SsNodeGoTo(this, 0, c);
  }

  int kind_ = 4;
  int set_ = SET_MENU_CASE;
  bool inSpare_ = false, lower_ = false, useBox_ = false, changed_ = false;
  int lit_ = 1;
  int box_ = BOX_USE;
  int choice_ = 0;
};

// ---- Combine ----------------------------------------------------------------------------------------

class CaseCombineNode : public Inner {
 public:
  CaseCombineNode() : Inner(2) {}
  int Enter(SsContext*) override {
    step = 0;
    return 0;
  }
  int Run(SsContext* c) override {
    CaseBoard* b = c->board;
    c->highlightMode = 2;
    if (!b) return 0;
    if (step == 1) {
      if (Finished(WINDOW_NOTICE)) {
        CaseMessageClose();
        step = 0;
      }
      return 0;
    }
    const uint64_t trg = Trg();
    CaseGrid* g = b->active;
    if (trg & PADW_CANCEL) {
      CaseBoardRestoreCursor(b);
      // The selection follows the restored cursor, since the command menu entered next works on
      // g_CaseSelected.
      if (CasePiece* under = b->active ? CaseGridPieceAtCursor(b->active) : nullptr) g_CaseSelected = under;
      SsNodeGoTo(this, 1, c);
      return 0;
    }
    if (trg & PADW_CONFIRM) {
      CasePiece* other = g ? CaseGridPieceAtCursor(g) : nullptr;
      CasePiece* first = g_CaseSelected;
      // A combination needs two different pieces that both have an item; an empty cell or the
      // first piece itself is refused.
      if (!other || other == first || !first || !first->entry || !other->entry) {
        H().Sound(SE_REFUSED);
        return 0;
      }
      // Read before ItemCombine, which may change the entries. The old ids later tell which piece
      // needs a new model, which sound plays and which notice fits.
      const uint16_t firstId = first->entry->id, otherId = other->entry->id;
      if (ItemCombine(other->entry, first->entry, false)) {
        // A picked-up piece that took part no longer counts as new, so the spare check and Leave
        // treat it like the rest.
        if (first == b->fresh || other == b->fresh) CaseBoardClearNew(b);
        // Only an entry that is still present under another id gets a new model; a piece whose
        // item kept its id keeps the model it has.
        for (CasePiece* p : {first, other})
          if (ItemEntryPresent(p->entry) && p->entry->id != (p == first ? firstId : otherId)) PieceRemodel(c, p);
        CaseBoardReleaseGone(b);
        g_CaseSelected = nullptr;
        SsNodeGoTo(this, 0, c);
        H().Sound(CaseCombineSound(firstId));
      } else {
        int notice = -1;
        // The first item is looked up in the whole table before the second, and the first match
        // stands: item 20 combined with item 18 gives notice 34, not 33. Without a match only the
        // refusal sounds.
        for (uint16_t id : {firstId, otherId})
          for (const Refusal& r : kRefusals)
            if (notice < 0 && r.item == id) notice = r.notice;
        if (notice >= 0) {
          CaseMessageOpen(c, notice);
          step = 1;
        }
        H().Sound(SE_REFUSED);
      }
      return 0;
    }
    if (!g) return 0;
    // The top and bottom edges just wrap here, so the tab bar cannot be reached in the middle of a
    // combination.
    const int r = CaseCursorMove(g, false);
    if (r == 0) return 0;
    c->highlightRestart |= 0x1;
    H().Sound(SE_CURSOR);
    if (r == 1 || r == 2) {
      g->cursorY = static_cast<int8_t>(r == 1 ? g->height - 1 : 0);
    } else if (r == 3 || r == 4) {
      CrossOrWrap(b, g, r);
    }
    return 0;
  }
};

// ---- Exchange ---------------------------------------------------------------------------------------

class CaseExchangeNode : public Inner {
 public:
  CaseExchangeNode() : Inner(1) {}
  int Enter(SsContext*) override {
    step = 0;
    return 0;
  }
  int Run(SsContext* c) override {
    switch (step) {
      case 0:
        PlayBackward(S, SET_CASE, EL_CASE);
        PlayBackward(S, SET_CASE, EL_LID);
        step = 1;
        break;
      case 1:
        // The old board is freed only after both animations have run back, so the pieces are not
        // exchanged while the case is still open. The case is watched by its track 0 and the lid
        // by its track 2.
        if ((L().Ended(S, SET_CASE, EL_CASE) & TRACK_0) && (L().Ended(S, SET_CASE, EL_LID) & TRACK_2)) {
          CaseBoardFree(&g_board);
          // Equal sizes keep the browse node from coming straight back here.
          c->caseSize[0] = c->caseSize[1];
          c->board = &g_board;
          g_board.releaseModel = ReleasePieceModel;
          // When this fails c->board becomes null, and SsCaseScreen::Run takes the way out on its
          // next frame.
          if (!CaseBoardCreate(&g_board, static_cast<uint8_t>(c->caseSize[0]))) {
            CaseBoardFree(&g_board);
            c->board = nullptr;
          }
          // Set again after the create, so the hook is in place whatever CaseBoardCreate did to
          // the board's fields.
          if (c->board) g_board.releaseModel = ReleasePieceModel;
          CaseVisualsBuild(c);
          step = 2;
        }
        break;
      default:
        PlayForward(S, SET_CASE, EL_CASE);
        PlayForward(S, SET_CASE, EL_LID);
        SsNodeGoTo(this, 0, c);
        break;
    }
    return 0;
  }
};

// The two nodes that take no part.
class PassNode : public Inner {
 public:
  PassNode() : Inner(0) {}
};

bool CaseEquipChangeCheck(uint16_t oldId, uint32_t oldShots) {
  // oldId and oldShots were taken before the node ran. A different id is a change by itself. With
  // the same id, an expendable or one of the ids 8 to 10 whose shots fell from above zero to zero
  // is unequipped here: one shot of item 9 before and none now returns true.
  const uint16_t now = g_ItemInventory.equippedId;
  if (now != oldId) return true;
  const uint8_t cls = ItemGetClass(oldId);
  if (oldShots != 0 && (cls == ITEM_CLASS_EXPENDABLE || (oldId >= 8 && oldId <= 10)) && ItemEquippedShots() == 0) {
    ItemEquip(nullptr);
    return true;
  }
  return false;
}

// Whether the partner may take an item now: -1 no partner here (none, or away), 0 not now (no hit
// points left), 1 yes.
int8_t PartnerUse() {
  const SystemWorkGame& g = g_SystemWork->game;
  // A missing partner and one who is away give the same answer, and both are tested before the hit
  // points.
  if (!g_PartnerUnit || (g.status3 & STATUS3_PARTNER_AWAY)) return -1;
  return g.partnerHp > 0 ? 1 : 0;
}

// The item-name caption of the focused piece.
void Caption(SsContext* c, const SsCaseScreen* screen) {
  L().Show(S, SET_CAPTION, EL_CAPTION_FRAME, true);
  CaseBoard* b = c->board;
  const CasePiece* focused = nullptr;
  // A held piece comes before the one under the cursor, so the caption keeps naming what the
  // player carries.
  if (b) focused = b->held ? b->held : (b->active ? CaseGridPieceAtCursor(b->active) : nullptr);
  // An item the names do not hold has no caption (the message system would show the system bank's
  // first message in its place).
  if (!focused || !focused->entry || screen->nameSuppress || focused->entry->id >= L().MesBankCount(BANK_NAMES)) {
    L().MesClose(WINDOW_CAPTION);
    return;
  }
  float lx = 0, ly = 0;
  L().GetPosition(S, SET_CAPTION, EL_CAPTION_TEXT, &lx, &ly);
  // Turns layout coordinates, with the origin in the middle and y upward, into message
  // coordinates, with the origin at the top left and y downward, scaled by 0.8. The point (0, 0)
  // gives x = 256 and y = 192 less half the font height.
  const int x = static_cast<int>((lx + 320.0f) * 0.8f);
  const int y = static_cast<int>(-(L().MesFontHeight(0) / 2.0f) + 0.8f * (240.0f - ly));
  L().MesCharSize(WINDOW_CAPTION, CAPTION_GLYPH_W, CAPTION_GLYPH_H);
  L().MesOpen(focused->entry->id, x, y, kCaptionFlags, WINDOW_CAPTION, 0, CAPTION_FONT);
}

}  // namespace

// ---- Shared helpers -------------------------------------------------------------------------------------

int CaseCommandKind(const ItemEntry* e) {
  // The result is a row of kMenus, so a new number here needs a row there.
  if (!e) return 4;
  const uint8_t cls = ItemGetClass(e->id);
  switch (cls) {
    case ITEM_CLASS_FIREARM:
    case ITEM_CLASS_EXPENDABLE: return 0;
    case ITEM_CLASS_AMMO:
    case ITEM_CLASS_VALUABLE:
    case ITEM_CLASS_GEM: return 3;
    case 4: return 7;
    case ITEM_CLASS_RECOVERY:
      // Within this class, ids 8 to 10 can be equipped as well as used, and 25, 28 and 168 can
      // only be combined. The rest leave the switch, and being combinable decides between menus 5
      // and 4.
      if (e->id >= 8 && e->id <= 10) return 8;
      if (e->id == 25 || e->id == 28 || e->id == 168) return 3;
      break;
    // A set upgradeA gives the menu with the detach command, which clears that field again.
    case ITEM_CLASS_ATTACHMENT: return e->upgradeA ? 6 : 3;
    case ITEM_CLASS_SINGLE_B: return 9;
    default: break;
  }
  return ItemIsCombinable(e->id) ? 5 : 4;
}

void CaseHeldMove(CaseBoard* b) {
  const int moved = CaseBoardMoveHeld(b);
  if (moved == CASE_MOVE_MOVED) H().Sound(SE_MOVE);
  if (moved == CASE_MOVE_TURNED) H().Sound(SE_TURN);
}

int CaseCombineSound(uint16_t item) {
  const uint8_t cls = ItemGetClass(item);
  return cls == ITEM_CLASS_AMMO ? 41 : cls == ITEM_CLASS_RECOVERY ? 39 : 40;
}

bool CaseSpareCheck(CaseBoard* b, bool* item12) {
  // Written even when the board is null, so the caller can read the output in each case.
  if (item12) *item12 = b && CaseGridHasItem(b->overflow, kBlockingItem);
  if (!b) return true;
  const int n = CaseGridPieceCount(b->overflow);
  // The new piece alone does not count as a leftover, since Leave discards it without a question.
  // A second piece beside it makes the answer false.
  return n == 0 || (n == 1 && b->fresh && CaseGridHasPiece(b->overflow, b->fresh));
}

bool CasePickupPlace(CaseBoard* b) {
  CasePiece* p = b->fresh;
  CaseGrid* spare = b->overflow;
  if (!p || !spare) return false;
  // Tries each cell row by row, first as the piece lies and then with rotation 1.
  // CaseBoardDropHeld judges whether it fits, so the new piece must already be the held one.
  for (int turn = 0; turn < 2; ++turn) {
    if (turn == 1) CasePieceSetRotation(p, 1);
    for (int y = 0; y < spare->height; ++y)
      for (int x = 0; x < spare->width; ++x) {
        // The position is the cell plus the piece's offset: column 3 with an offset of 0.5 gives
        // 3.5. The offset is read after the rotation has been set.
        p->x = static_cast<float>(x) + p->offsetX;
        p->y = static_cast<float>(y) + p->offsetY;
        if (CaseBoardDropHeld(b, spare)) return true;
      }
  }
  // Nowhere: the piece stays held at the spare area's origin.
  CasePieceSetRotation(p, 0);
  p->x = p->offsetX;
  p->y = p->offsetY;
  return false;
}

void CaseMessageOpen(SsContext* c, int message) {
  L().MesClose(WINDOW_NOTICE);
  L().MesClose(WINDOW_NOTICE_B);
  L().MesStyle(WINDOW_NOTICE, NOTICE_STYLE);
  L().MesOpen(message, NOTICE_X, NOTICE_Y, kNoticeFlags, WINDOW_NOTICE, 0, NOTICE_FONT);
  // The frame behind the text stays loaded until CaseMessageClose, so each opened message needs
  // that call.
  SsLoadSet(S, c->commonData, c->commonDataSize, COMMON_SLOT_FRAME, SET_FRAME, 13, 0);
}

void CaseMessageClose() {
  L().Unload(S, LAYOUT_ALL, SET_FRAME);
  L().MesClose(WINDOW_NOTICE);
}

int CaseCloseWait(SsContext* c) {
  // Installed as the close callback by Leave and called until it answers 1. A board that was never
  // made or is already freed counts as finished.
  if (!c->board) return 1;
  // Keeps the view running during the closing animation, which is why the board is freed only
  // below.
  CaseViewFrame(c, false, false);
  if ((L().Ended(S, SET_CASE, EL_CASE) & TRACK_0) && (L().Ended(S, SET_CASE, EL_LID) & TRACK_2)) {
    CaseBoardFree(c->board);
    c->board = nullptr;
    return 1;
  }
  return 0;
}

// ---- The loader -----------------------------------------------------------------------------------

int SsCaseLoader::Enter(SsContext*) {
  state = 0;
  request_ = 0;
  return 0;
}

int SsCaseLoader::Run(SsContext* c) {
  // Taken before the switch and used again after it, so one frame works with one answer even when
  // the node changes in between.
  const bool fromMap = c->tabPrevious == SS_TAB_MAP && !Pickup(c);
  switch (state) {
    case 0:
      // The screen being left may still be closing. Nothing is unloaded until its callback answers
      // 1.
      if (c->closeCallback && c->closeCallback(c) != 1) break;
      if (c->tabPrevious == SS_TAB_MAP) c->hideModels = 1;
      SsUnloadScreenSets();
      SsUnloadPanelSets();
      SsOpenHook();
      SsLoadSet(S, c->commonData, c->commonDataSize, COMMON_SLOT_SET20, SET_COUNT_COLOURS, 5, 6);
      state = 1;
      break;
    case 1: state = 2; break;
    case 2: {
      L().SetHidden(M, SET_HUD, false);
      L().SetHidden(M, SET_HUD_B, false);
      L().SetHidden(S, SET_PAGE, false);
      uint8_t* place = c->regionBase ? c->regionBase + c->caseOffset : c->caseData;
      if (place && c->caseCapacity) {
        request_ = SsRequestFile(c, SsCaseFileName(), place, c->caseCapacity, false);
        // The request was not accepted; the state stays at 2 and the next frame tries again.
        // Without a place or capacity request_ stays 0, and state 3 goes on with the data already
        // there.
        if (request_ < 1) break;
      }
      if (fromMap) {
        // Coming from the map, the model pools are released and made again and the character
        // models set up anew. From elsewhere the models stay, and only the extra ones are hidden.
        SsPoolsRelease(c);
        SsPoolsCreate(c);
        SsLightsRelease(c);
        SsCharacterModelSetup();
        H().HudFade(1);
        H().HudShowNow();
      } else {
        SsModelsHideExtra(c);
      }
      c->hideModels = 0;
      state = 3;
      [[fallthrough]];
    }
    case 3: {
      if (request_ > 0) {
        uint32_t size = 0;
        const int answer = SsPollFile(request_, SsCaseFileName(), c->caseCapacity, &size);
        // 0 means still loading and 1 loaded. Another answer is a failure, which leaves null data
        // with size 0 rather than an old pointer.
        if (answer == 0) break;
        c->caseData = answer == 1 ? (c->regionBase ? c->regionBase + c->caseOffset : c->caseData) : nullptr;
        c->caseDataSize = answer == 1 ? size : 0;
      }
      c->screenData = c->caseData;
      c->screenDataSize = c->caseDataSize;
      state = 4;
      [[fallthrough]];
    }
    default:
      if (c->request == SS_REQUEST_CASE) H().FadeFromBlack(0, 5, 0);
      SsNodeGoTo(this, 0, c);
      break;
  }
  // Holds the figures' dim factor at zero in each frame of the loader after the map. The screen's
  // Enter then starts its dim counter at 10.
  if (fromMap)
    for (ScreenModel* m : g_SsFigures.model)
      if (m) m->factors[SS_MODEL_DIM] = 0.0f;
  return 0;
}

// ---- The screen -----------------------------------------------------------------------------------

int SsCaseScreen::Enter(SsContext* c) {
  state = 0;
  // The nodes are made anew for each visit and destroyed in Leave. SsNodeLink accepts a node that
  // could not be made, and an unset link makes SsNodeGoTo do nothing.
  inner[CASE_INNER_HOLD] = SsNodeCreate<CaseHoldNode>();
  inner[CASE_INNER_PASS_A] = SsNodeCreate<PassNode>();
  inner[CASE_INNER_PASS_B] = SsNodeCreate<PassNode>();
  inner[CASE_INNER_BROWSE] = SsNodeCreate<CaseBrowseNode>();
  inner[CASE_INNER_COMMAND] = SsNodeCreate<CaseCommandNode>();
  inner[CASE_INNER_COMBINE] = SsNodeCreate<CaseCombineNode>();
  inner[CASE_INNER_EXAMINE] = SsNodeCreate<SsItemViewNode>();
  inner[CASE_INNER_EXCHANGE] = SsNodeCreate<CaseExchangeNode>();
  SsNode* browse = inner[CASE_INNER_BROWSE];
  SsNodeLink(browse, 0, inner[CASE_INNER_COMMAND]);
  SsNodeLink(browse, 1, inner[CASE_INNER_HOLD]);
  SsNodeLink(browse, 2, inner[CASE_INNER_EXCHANGE]);
  SsNodeLink(inner[CASE_INNER_HOLD], 0, browse);
  SsNodeLink(inner[CASE_INNER_COMMAND], 0, browse);
  SsNodeLink(inner[CASE_INNER_COMMAND], 1, inner[CASE_INNER_COMBINE]);
  SsNodeLink(inner[CASE_INNER_COMMAND], 2, inner[CASE_INNER_EXAMINE]);
  SsNodeLink(inner[CASE_INNER_COMBINE], 0, browse);
  SsNodeLink(inner[CASE_INNER_COMBINE], 1, inner[CASE_INNER_COMMAND]);
  SsNodeLink(inner[CASE_INNER_EXAMINE], 0, browse);
  SsNodeLink(inner[CASE_INNER_EXCHANGE], 0, browse);

  SsCameraSetup(&g_SystemWork->camera);
  {
    uint32_t length = 0;
    const uint8_t* textures = DataPackSlotSized(c->caseData, c->caseDataSize, CASE_SLOT_TEXTURES, &length);
    IdTexLoadPack(textures, length, 9);
  }
  // The loader has normally loaded this set already; it is loaded here only when missing.
  if (!L().IsLoaded(S, SET_COUNT_COLOURS))
    SsLoadSet(S, c->commonData, c->commonDataSize, COMMON_SLOT_SET20, SET_COUNT_COLOURS, 5, 6);
  SsLoadSet(S, c->caseData, c->caseDataSize, CASE_SLOT_PANEL, SET_PANEL, 8, 0);
  PlayBackward(S, SET_PANEL, EL_ROOT);
  SsTabTrackBits(c, true);
  for (int k = 0; k < SS_COUNT_SETS; ++k)
    SsLoadSet(P, c->commonData, c->commonDataSize, COMMON_SLOT_COUNTS, SS_COUNT_SETS_FIRST + k, 13, k == 0 ? 8 : 9);
  SsLayoutCacheElements(SS_COUNT_SETS);
  SsLoadSet(S, c->commonData, c->commonDataSize, COMMON_SLOT_SET28, SET_MENU_CASE, 13, 2);
  SsLoadSet(S, c->commonData, c->commonDataSize, COMMON_SLOT_SET29, SET_MENU_SPARE, 13, 2);
  // Both copies of the menus start hidden, as the command node shows only the elements of the menu
  // it opens.
  for (int set : {SET_MENU_CASE, SET_MENU_SPARE}) {
    for (const CommandMenu& m : kMenus)
      if (m.count)
        for (int e = m.base; e < m.base + 4 + 2 * m.count + 2; ++e) L().Show(S, set, e, false);
    for (int e = 0; e < BOX_ELEMENTS; ++e) {
      L().Show(S, set, BOX_USE + e, false);
      L().Show(S, set, BOX_DISCARD + e, false);
    }
  }
  SsLoadSet(S, c->commonData, c->commonDataSize, COMMON_SLOT_SET30, SET_CAPTION, 13, 1);
  {
    uint32_t length = 0;
    const void* lights = SsCommonSlot(c, COMMON_SLOT_LIGHTS, &length);
    SsLightsCreate(c, lights, length);
  }
  if (c->tabPrevious == SS_TAB_MAP && !Pickup(c)) {
    c->dimFlag = 0;
    c->dimCounter = 10;
  }
  c->partnerUse = PartnerUse();

  // The board; a build without work memory leaves none, and the screen closes.
  c->board = &g_board;
  g_board.releaseModel = ReleasePieceModel;
  // A negative case size is taken as size 0 before it is narrowed to a byte.
  if (!CaseBoardCreate(&g_board, static_cast<uint8_t>(c->caseSize[0] < 0 ? 0 : c->caseSize[0]))) {
    CaseBoardFree(&g_board);
    c->board = nullptr;
  }
  if (c->board) {
    g_board.releaseModel = ReleasePieceModel;
    CaseVisualsBuild(c);
  }
  SsScreenText(BANK_SCREEN, c->commonData, c->commonDataSize, COMMON_SLOT_TEXT);
  SsScreenText(BANK_NAMES, c->caseData, c->caseDataSize, CASE_SLOT_NAMES);
  if (L().MesBankCount(BANK_NAMES) == 0) {
    const char* slash = std::strrchr(c->path, '/');
    // Length of the folder part with its slash, used as the print precision: a path whose last
    // slash is at index 6 gives 7 characters. Without a slash it is 0 and no folder is printed.
    const int folder = slash ? static_cast<int>(slash - c->path + 1) : 0;
    SysWarnPrint("case screen: %.*s%s holds no item names (slot %u); the case names no item\n", folder, c->path,
                 SsCaseFileName(), unsigned{CASE_SLOT_NAMES});
  }
  g_CaseSelected = nullptr;

  SsNode* hold = inner[CASE_INNER_HOLD];
  if (c->board && Pickup(c)) {
    c->pickupEntry = nullptr;
    // Cleared first, so the entry of an earlier item cannot be taken for this one.
    g_ItemInventory.lastAdded = nullptr;
    if (ItemAdd(static_cast<uint16_t>(c->pickupItem), static_cast<uint32_t>(c->pickupCount))) c->pickupEntry = g_ItemInventory.lastAdded;
    if (c->pickupEntry && CaseBoardAddPiece(&g_board, c->pickupEntry)) {
      // The entry may hold another count than was asked for, so the context takes over the real
      // one.
      c->pickupCount = c->pickupEntry->count;
      CaseBoardHoldNew(&g_board);
      g_board.active = g_board.overflow;
      // Put down and lifted again, because the visit starts in the hold node, which returns to
      // browsing when nothing is held.
      if (CasePickupPlace(&g_board)) CaseBoardPickUp(&g_board, g_board.overflow);
      PieceRemodel(c, g_board.fresh);
      current = hold;
      hold->Enter(c);
    } else {
      current = inner[CASE_INNER_BROWSE];
    }
  } else if (c->board && (c->requestMode & SS_MODE_SPARE_NOTICE) && !SpareEmpty(&g_board)) {
    g_board.active = g_board.overflow;
    // Entered only for its effect on the HUD and panel, as pieces wait in the spare grid. Browsing
    // is the node that runs, and its Enter opens the notice on a pause request.
    hold->Enter(c);
    current = inner[CASE_INNER_BROWSE];
    current->Enter(c);
  } else {
    // No Enter is needed here: a new browse node already has step and intent at 0 and is its own
    // next node.
    current = inner[CASE_INNER_BROWSE];
  }
  SsTabShow(c, false);
  phase = CASE_PHASE_BOARD;
  // Holds back the caption for the first frame; Run clears it at its end.
  nameSuppress = 1;
  L().Show(S, SET_CASE, EL_CASE, true);
  L().Show(S, SET_CASE, EL_LID, true);
  PlayForward(S, SET_CASE, EL_CASE);
  PlayForward(S, SET_CASE, EL_LID);
  H().Sound(SE_OPEN);
  return 0;
}

int SsCaseScreen::Leave(SsContext* c) {
  CaseHighlightUpdate(c, false);
  CaseMarkersUpdate(c, false);
  CaseBoard* b = c->board;
  // A new piece still in the spare grid means the player did not take the item: it is discarded
  // and the result is 0. Elsewhere on the board it is kept and the result is 1.
  if (b && Pickup(c) && b->fresh && CaseGridHasPiece(b->overflow, b->fresh)) {
    ItemEntry* entry = b->fresh->entry;
    // Compared before the discard, after which the entry must not be relied on.
    const bool equipped = g_ItemInventory.equipped == entry;
    CaseBoardDiscardNew(b);
    if (equipped) ItemEquip(nullptr);
    c->pickupEntry = nullptr;
    c->resultByte = 0;
  } else {
    if (b) CaseBoardWriteBack(b);
    if (Pickup(c)) c->resultByte = 1;
  }
  for (SsNode*& n : inner) {
    SsNodeDestroy(n);
    n = nullptr;
  }
  current = nextInner = nullptr;
  PlayBackward(S, SET_CASE, EL_CASE);
  PlayBackward(S, SET_CASE, EL_LID);
  L().SetReverse(S, SET_CAPTION, EL_CAPTION_TEXT, TRACK_0);
  if (c->tabCursor == SS_TAB_MAP) {
    H().HudShowAnimated();
    c->dimFlag = 1;
  }
  L().MesClose(WINDOW_CAPTION);
  // The board outlives this call. Whoever opens next calls CaseCloseWait until the case has closed
  // and the board is freed.
  c->closeCallback = CaseCloseWait;
  return 0;
}

int SsCaseScreen::Run(SsContext* c) {
  CaseBoard* b = c->board;
  if (!b || !current) {
    // No board (no work memory): nothing to show but the way out.
    SsNodeGoTo(this, 4, c);
    return 0;
  }
  CaseViewFrame(c, false, true);
  if (current != inner[CASE_INNER_EXAMINE]) Caption(c, this);
  // The equipment before the nodes run, compared at the end of the frame to find a change they
  // made.
  const uint16_t oldId = g_ItemInventory.equippedId;
  const uint32_t oldShots = ItemEquippedShots();
  const int32_t oldPhase = phase;
  auto* browse = static_cast<CaseBrowseNode*>(inner[CASE_INNER_BROWSE]);
  if (phase == CASE_PHASE_BOARD) {
    SsNode* running = current;
    running->Run(c);
    // Read after Run, since SsNodeGoTo stores the new node there. It becomes current only further
    // down, if the screen itself stays.
    nextInner = running->next;
    CaseBoardWriteBack(b);
    bool left = false;
    if (running == browse) {
      if (browse->intent == CASE_INTENT_CLOSE) {
        c->status |= SS_STATUS_CASE;
        SsNodeGoTo(this, 4, c);
        left = true;
      } else if (browse->intent == CASE_INTENT_MENU_BAR) {
        browse->intent = 0;
        phase = CASE_PHASE_MENU_BAR;
        c->status |= SS_STATUS_CASE;
        // The tab bar takes the input from the next frame on; the inner node is kept but not run
        // meanwhile.
        SsTabShow(c, true);
      } else if (!Pickup(c) && nextInner == running && SpareEmpty(b) && (Trg() & PADW_TAB_PREVIOUS) &&
                 !SysFlagTest(0) && !SysFlagTest(1)) {
        c->status = 0;
        c->tabPrevious = SS_TAB_CASE;
        SsNodeGoTo(this, 0, c);
        left = true;
      }
    }
    // Leave has destroyed the inner nodes by now, so neither browse nor nextInner may be used
    // after this point.
    if (left) return 0;
    current = nextInner;
  } else {
    const SsTabResult tab = SsTabUpdate(c);
    if (tab.confirmed) {
      switch (c->tabSelected) {
        case SS_TAB_ITEMS: SsNodeGoTo(this, 0, c); return 0;
        case SS_TAB_CASE:
          browse->intent = 0;
          SsTabShow(c, false);
          phase = CASE_PHASE_BOARD;
          H().Sound(SE_CURSOR);
          break;
        case SS_TAB_MAP: SsNodeGoTo(this, 2, c); return 0;
        case SS_TAB_FILES: SsNodeGoTo(this, 3, c); return 0;
        default: SsNodeGoTo(this, 4, c); return 0;
      }
    } else if (Trg() & (PADW_MENU_UP | PADW_MENU_DOWN)) {
      browse->intent = 0;
      SsTabShow(c, false);
      phase = CASE_PHASE_BOARD;
      // Back from the tab bar the cursor enters the main grid from the side it came from: up lands
      // on the last row, down on row 0.
      b->active = b->grid;
      b->grid->cursorY = static_cast<int8_t>((Trg() & PADW_MENU_UP) ? b->grid->height - 1 : 0);
      H().Sound(SE_CURSOR);
    }
  }
  // Compares with the values from the top of the frame, so a swap is posted once per change. The
  // id is read after the check, which may itself have unequipped the item.
  if (CaseEquipChangeCheck(oldId, oldShots)) SsWeaponSwapPost(g_ItemInventory.equippedId, 0);
  if (phase != oldPhase) c->highlightRestart |= 0x2;
  nameSuppress = 0;
  return 0;
}
