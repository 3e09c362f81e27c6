/*
 * Runs the merchant's screen as a graph of nodes: the loader reads the shop data, the screen's
 * Enter creates the nodes and joins them by numbered links, and its Run gives one node a turn per
 * frame and then follows that node's next. Nodes hand their choices on through the ShopWork in the
 * context: a list node writes the entry or item, later nodes write the count or price, and the
 * last one carries out the deal. Sales and purchases change the inventory first and then rebuild
 * the case board and the lists.
 */
#include "prog/menu/subscreen/ss_shop.h"

#include <algorithm>
#include <new>

#include "prog/menu/item/case_board.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_param.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/menu/seam/menu_layout.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/menu/subscreen/ss_pzzl.h"
#include "prog/menu/subscreen/ss_pzzl_view.h"
#include "prog/menu/subscreen/ss_shop_draw.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/seam/rt_menu_port.h"

namespace {

constexpr int S = MENU_LAYOUT_SCREEN, P = MENU_LAYOUT_PANEL;
MenuLayout& L() { return MenuLayoutGet(); }
MenuHost& H() { return MenuHostGet(); }
// Cuts the pad word to its low 32 bits. CaseMoveNode reads g_PadWork.TRG directly to keep the full
// width.
uint32_t Trg() { return static_cast<uint32_t>(g_PadWork.TRG); }
uint32_t Rep() { return static_cast<uint32_t>(g_PadWork.REP); }
uint32_t On() { return static_cast<uint32_t>(g_PadWork.ON); }

// "ss_shop.dat" slots, and the common and case data's.
enum : uint32_t { SHOP_SLOT_TEXTURES = 3, SHOP_SLOT_SET30 = 4, SHOP_SLOT_SET29 = 5, SHOP_SLOT_SET28 = 6,
                  SHOP_SLOT_PRICES = 7, SHOP_SLOT_SET31 = 8 };
enum : uint32_t { COMMON_SLOT_TEXT = 4, COMMON_SLOT_COUNTS = 7, COMMON_SLOT_SET20 = 11 };
enum : int { SET_COUNT_COLOURS = 20, SET_PANEL = 16, TEXTURE_SCREEN = 9 };
// The top menu's elements of set 30: the three items' highlights, the exit item, the two markers and
// the opening animation.
enum : int { EL_TOP_ITEM = 1, EL_TOP_EXIT = 4, EL_BUY_NEW = 5, EL_TUNE_NEW = 6, EL_TOP_OPENING = 80,
             EL_LINE_ANCHOR = 0 };
enum : int { EL_ROW = 64, EL_CURSOR = 63, EL_DESCRIPTION = 252 };
enum : int { TOP_SELL = 0, TOP_BUY = 1, TOP_TUNE = 2 };
// Sounds of category 0.
enum : int { SE_CURSOR = 6, SE_CHOOSE = 4, SE_BACK = 5, SE_COUNT = 10, SE_ASK = 9, SE_TOP = 22, SE_RETURN = 23,
             SE_REFUSED = 25, SE_SOLD = 37, SE_BOUGHT = 39, SE_PLACED = 24, SE_PUT = 12, SE_NOT_PUT = 7 };
constexpr uint32_t kLineFlags = 0x20001u, kDescriptionFlags = 0x20081u;
enum : int { WINDOW_LINE = 0, WINDOW_DESCRIPTION = 1, STYLE_DESCRIPTION = 2, FONT_DESCRIPTION = 3, FONT_LINE = 4 };
enum : int { LINE_SOLD = 8, LINE_BOUGHT = 21, LINE_TUNED = 25, LINE_TOO_DEAR = 19, LINE_TUNE_ASK = 23,
             LINE_TUNE_DEAR = 24, LINE_BUY_DEFAULT = 10 };
// Line numbers indexed by topCursor: 5 for sell, 9 for buy, 22 for tune.
constexpr int kTopVoices[3] = {5, 9, 22};
enum : uint32_t { MUSIC_VOICE = 1, MUSIC_OPEN_PLAY = 3 };
enum : uint8_t { ANSWER_YES = 1 };
// A direction must be held for more than 30 frames before the sell count moves by 8 instead of 1.
enum : int { HOLD_FAST_FRAMES = 30, FAST_STEP = 8 };
constexpr uint32_t kGreetedFlag = 77;
constexpr uint32_t kShopPairedBought = 3;
constexpr uint16_t kCaseItemFirst = 124, kCaseItemLast = 127;
// Measured in message pixels, so Say divides it by 0.8 before adding it to a layout height.
constexpr float kPriceRise = 48.0f;
// The line of a purchase by item.
struct BuyLine {
  uint16_t item;
  int line;
};
// Items without a row here get LINE_BUY_DEFAULT.
constexpr BuyLine kBuyLines[] = {{3, 11}, {33, 15}, {37, 17}, {41, 18}, {52, 12}, {53, 12}, {83, 12},
                                 {109, 12}, {54, 13}, {55, 14}, {64, 16}};
// The special upgrade's description by weapon.
struct SpecialText {
  uint16_t item;
  int message;
};
constexpr SpecialText kSpecialTexts[] = {{3, 43},    {0x21, 44}, {0x23, 41}, {0x25, 42}, {0x27, 45},
                                         {0x29, 46}, {0x2C, 47}, {0x2D, 48}, {0x2E, 50}, {0x2F, 51},
                                         {0x30, 52}, {0x34, 54}, {0x53, 54}, {0x36, 53}, {0x37, 55}, {0x94, 49}};
enum : int { MESSAGE_STAT_TEXT = 15, MESSAGE_FIREPOWER_0x36 = 56 };
constexpr uint16_t kItem0x36 = 0x36;

// Points into the buffer the loader filled and is not owned here. It is null while a load is
// running and after one that failed.
const uint8_t* g_shopData = nullptr;
uint32_t g_shopDataSize = 0;
// The one board of this screen, in static storage: RebuildBoard points c->board here, or leaves it
// null when creation fails.
alignas(16) CaseBoard g_shopBoard;

bool SideStory() { return (g_SystemWork->sysFlags & SYS_FLAG_SIDE_STORY) != 0; }

// Stops the merchant's previous voice first, so two lines don't overlap. A line without a voice
// still silences the old one and leaves w->voice at -1, which means there is nothing to stop.
void Voice(ShopWork* w, int line) {
  const ShopLine l = ShopLineOf(line);
  if (w->voice >= 0) H().MusicStop(w->voice);
  w->voice = l.voice >= 0 ? H().MusicPlay(MUSIC_VOICE, l.voice, MUSIC_OPEN_PLAY) : -1;
}

// A merchant's line: its message (a question when asked) and its voice.
void Say(SsContext* c, ShopWork* w, int line, bool besidePrice = false) {
  (void)c;
  const ShopLine l = ShopLineOf(line);
  // The voice starts before the message test, so a line with no message is still spoken.
  Voice(w, line);
  if (l.message < 0) return;
  float x = 0, y = 0;
  // Layout positions have their origin at the centre with y up, while messages count from the top
  // left at 0.8 of the size. The layout centre (0, 0) thus becomes (256, 192), less
  // g_ShopTextOffset on x.
  L().GetPosition(S, SHOP_SET_MENU, EL_LINE_ANCHOR, &x, &y);
  // Adds 48 / 0.8 = 60 layout units, which the scaling below turns into 48 message pixels upwards.
  if (besidePrice) y += kPriceRise / 0.8f;
  // The merchant's lines share one window, so the last one is closed before the next opens.
  L().MesClose(WINDOW_LINE);
  L().MesOpen(l.message, static_cast<int>((x + 320.0f) * 0.8f) - g_ShopTextOffset,
              static_cast<int>((240.0f - y) * 0.8f), kLineFlags, WINDOW_LINE, 0, FONT_LINE);
}

// Used for greetings, which need no reply. Questions are awaited through MesAnswer instead.
bool Finished() { return (L().MesRunFlags(WINDOW_LINE) & MES_FINISHED) != 0; }

// The cursor kept inside the list and visible; a list longer than the rows keeps its last page full.
void Scroll(ShopWork* w, int count) {
  // An empty list puts the cursor at 0, which is not a valid line, so callers must check the count
  // before they index.
  w->cursor = count ? std::clamp(w->cursor, 0, count - 1) : 0;
  if (w->cursor < w->first) w->first = w->cursor;
  if (w->cursor >= w->first + SHOP_ROWS) w->first = w->cursor - SHOP_ROWS + 1;
  // Needed when a list has shrunk. With five rows, 7 lines and the cursor on 6, first is 2; if one
  // line goes, the cursor drops to 5 and this lowers first to 1, so the page stays full.
  w->first = std::clamp(w->first, 0, std::max(0, count - SHOP_ROWS));
}

bool MoveCursor(ShopWork* w, int count) {
  const uint32_t rep = Rep();
  const int before = w->cursor;
  if (rep & PADW_MENU_UP) --w->cursor;
  if (rep & PADW_MENU_DOWN) ++w->cursor;
  Scroll(w, count);
  if (w->cursor == before) return false;
  H().Sound(SE_CURSOR);
  return true;
}

// Replaces the whole board, so pointers to its pieces, the held one included, must not be used
// afterwards. A negative case size counts as 0. When creation fails c->board stays null, which the
// case nodes and the screen's Run check for.
void RebuildBoard(SsContext* c) {
  if (c->board) CaseBoardFree(c->board);
  c->board = &g_shopBoard;
  if (!CaseBoardCreate(&g_shopBoard, static_cast<uint8_t>(std::max<int>(0, c->caseSize[0])))) {
    CaseBoardFree(&g_shopBoard);
    c->board = nullptr;
    return;
  }
  CaseVisualsBuild(c);
}

// Takes n of the item out of the inventory, from the chosen entry first.
void TakeFromInventory(ItemEntry* chosen, uint16_t item, int n) {
  // Read before anything is removed, because afterwards the chosen entry may no longer exist to
  // compare with.
  const bool wasEquipped = g_ItemInventory.equippedId == item || g_ItemInventory.equipped == chosen;
  if (ItemGetClass(item) == ITEM_CLASS_FIREARM) {
    // A firearm goes as one whole entry, whatever n is.
    ItemRemove(chosen);
  } else {
    for (int k = 0; k < n; ++k) {
      // The chosen entry is tested again on each pass, since spending its last unit can remove it.
      // Selling 5 from a chosen stack of 3 takes those 3 first and the other 2 from the stacks
      // ItemFindFewest returns.
      ItemEntry* e = ItemEntryPresent(chosen) && chosen->id == item ? chosen : ItemFindFewest(item);
      if (!e || !ItemSpendOneEntry(e)) break;
    }
  }
  if (wasEquipped && ItemCount(item) == 0) ItemEquip(nullptr);
}

class ShopNode : public SsNode {
 public:
  // links is the number of link slots; a node addresses them from 0 in SsNodeGoTo and the screen's
  // kLinks table says where each leads.
  explicit ShopNode(int links) : SsNode(links) {}
};

// ---- Top ------------------------------------------------------------------------------------------

class ShopTopNode : public ShopNode {
 public:
  // Links 0 to 2 are in the order of TOP_SELL, TOP_BUY and TOP_TUNE, so topCursor serves directly
  // as the link number.
  ShopTopNode() : ShopNode(3) {}
  int Enter(SsContext* c) override {
    ShopWork* w = ShopWorkOf(c);
    ShopListsRefresh(&w->lists);
    ShopPreviewForget();
    ShopHideList();
    w->greetings = w->greetingAt = 0;
    // While the flag stays set, coming back here from a list brings no second greeting.
    if (!StatFlagTest(kGreetedFlag)) {
      StatFlagSet(kGreetedFlag);
      Greeting(w);
    }
    // State 1 plays the queued greetings with the menu hidden; state 0 takes input.
    state = w->greetings ? 1 : 0;
    if (w->greetings) Say(c, w, w->greeting[w->greetingAt]);
    ShowMenu(w, state == 0);
    return 0;
  }
  int Run(SsContext* c) override {
    ShopWork* w = ShopWorkOf(c);
    if (state == 1) {
      if (!Finished()) return 0;
      if (++w->greetingAt < w->greetings) {
        Say(c, w, w->greeting[w->greetingAt]);
        return 0;
      }
      state = 0;
      ShowMenu(w, true);
      H().Sound(SE_COUNT);
      return 0;
    }
    // The flag is set by ListNode on cancel. The sound waits until the opening animation has
    // ended, and clearing the flag keeps it from playing again on the next frame.
    if (L().Ended(S, SHOP_SET_MENU, EL_TOP_OPENING) && w->returned) {
      w->returned = 0;
      H().Sound(SE_RETURN);
    }
    const uint32_t trg = Trg();
    if (trg & PADW_CANCEL) {
      // Sets a flag instead of following a link: the screen's Run tests it after this node's turn
      // and then leaves the shop.
      w->exit = true;
      return 0;
    }
    if (trg & PADW_CONFIRM) {
      if (w->exitSelected) {
        w->exit = true;
        return 0;
      }
      // Buy is left out of the test, so its list can open empty; ListNode then ignores confirm.
      const bool refused = (w->topCursor == TOP_SELL && w->lists.count[SHOP_LIST_SELL] == 0) ||
                           (w->topCursor == TOP_TUNE && w->lists.count[SHOP_LIST_TUNE] == 0);
      if (refused) {
        H().Sound(SE_REFUSED);
        return 0;
      }
      Voice(w, kTopVoices[w->topCursor]);
      H().Sound(SE_TOP);
      // The three lists share this cursor and scroll position, so a position from one must not
      // carry over into another.
      w->cursor = w->first = 0;
      SsNodeGoTo(this, w->topCursor, c);
      return 0;
    }
    // The side story has no tuning, so the cursor stops at buy.
    const int last = SideStory() ? TOP_BUY : TOP_TUNE;
    const int before = w->topCursor;
    const bool exitBefore = w->exitSelected;
    if (trg & PADW_MENU_LEFT) w->topCursor = std::max(0, w->topCursor - 1);
    if (trg & PADW_MENU_RIGHT) w->topCursor = std::min(last, w->topCursor + 1);
    // The exit choice is separate from topCursor, so pressing up again returns to the item that
    // was selected before.
    if (trg & PADW_MENU_DOWN) w->exitSelected = true;
    if (trg & PADW_MENU_UP) w->exitSelected = false;
    if (before != w->topCursor || exitBefore != w->exitSelected) H().Sound(SE_COUNT);
    ShowMenu(w, true);
    return 0;
  }

 private:
  // Queues the lines for Run to play in turn. The first depends on the room or on whether
  // something new is for sale, and a second may follow. In room 0x104 with flags 34 and 41 both
  // clear on playthrough count 0, the queue is 26, then 2.
  void Greeting(ShopWork* w) {
    const SystemWorkGame& g = g_SystemWork->game;
    auto add = [w](int line) {
      if (w->greetings < 4) w->greeting[w->greetings++] = line;
    };
    if (SideStory()) {
      if (!GameProgressFlagTest(92)) {
        GameProgressFlagSet(92);
        add(27);
      } else {
        add(28);
      }
      // The side story gets exactly one line and skips the room and playthrough tests below.
      return;
    }
    if (g.currentRoom == 0x104 && !GameProgressFlagTest(34)) {
      GameProgressFlagSet(34);
      add(26);
    } else if (g.currentRoom == 0x102 && !GameProgressFlagTest(185)) {
      GameProgressFlagSet(185);
      add(26);
    } else {
      add(ShopAnyItemNew() || ShopAnyUpgradeNew() ? 1 : 0);
    }
    if (!GameProgressFlagTest(41)) {
      // Set even when the playthrough count is above 0 and no line is added, so the later visits
      // take the other branch.
      GameProgressFlagSet(41);
      if (g.playthroughCount == 0) add(2);
    } else if ((g.currentRoom >> 8) == 1) {
      if (!GameProgressFlagTest(13) && !GameProgressFlagTest(39) && g.playthroughCount == 0)
        add(3);
      else if (GameProgressFlagTest(13) && !ShopFlagTest(kShopPairedBought))
        add(4);
    }
  }
  void ShowMenu(ShopWork* w, bool shown) {
    for (int k = 0; k < 3; ++k) L().Show(S, SHOP_SET_MENU, EL_TOP_ITEM + k, shown && !w->exitSelected && k == w->topCursor);
    L().Show(S, SHOP_SET_MENU, EL_TOP_EXIT, shown && w->exitSelected);
    L().Show(S, SHOP_SET_MENU, EL_BUY_NEW, shown && ShopAnyItemNew());
    // Hidden in the side story, where the cursor cannot reach the tune item.
    L().Show(S, SHOP_SET_MENU, EL_TUNE_NEW, shown && !SideStory() && ShopAnyUpgradeNew());
  }
};

// ---- The three lists: five rows, the cursor, cancel back to the top node, confirm by the list ----------

class ListNode : public ShopNode {
 public:
  // kind picks the count and lines in ShopLists and what ShopDrawList shows. In each list, link 0
  // goes on to the next step and link 1 back to the top menu.
  explicit ListNode(int kind) : ShopNode(2), kind_(kind) {}
  int Run(SsContext* c) override {
    ShopWork* w = ShopWorkOf(c);
    const int count = w->lists.count[kind_];
    // Done before drawing and choosing, because a deal may have shortened the list since the
    // cursor was last set.
    Scroll(w, count);
    ShopDrawList(c, w, kind_, true);
    const uint32_t trg = Trg();
    if (trg & PADW_CANCEL) {
      w->returned = 1;
      ShopHideList();
      SsNodeGoTo(this, 1, c);
      H().Sound(SE_BACK);
      return 0;
    }
    // The count test guards the index below, as the cursor is also 0 in an empty list.
    if ((trg & PADW_CONFIRM) && count > 0) {
      Choose(c, w, w->lists.lines[kind_][w->cursor]);
      return 0;
    }
    MoveCursor(w, count);
    return 0;
  }

 protected:
  // Confirm on the cursor's line.
  virtual void Choose(SsContext* c, ShopWork* w, const ShopListLine& line) = 0;

 private:
  int kind_;
};

// ---- Sell -----------------------------------------------------------------------------------------

class ShopSellListNode : public ListNode {
 public:
  ShopSellListNode() : ListNode(SHOP_LIST_SELL) {}

 protected:
  void Choose(SsContext* c, ShopWork* w, const ShopListLine& line) override {
    // A line with no entry or no sale price is ignored without a sound.
    if (!line.entry || ShopSellPrice(line.item, 1) == 0) return;
    w->entry = line.entry;
    w->item = line.item;
    // Selling starts at one unit; the count node raises it from here.
    w->count = 1;
    SsNodeGoTo(this, 0, c);
    H().Sound(SE_CHOOSE);
  }
};

class ShopSellCountNode : public ShopNode {
 public:
  ShopSellCountNode() : ShopNode(2) {}
  int Enter(SsContext* c) override {
    ShopWorkOf(c)->heldFrames = 0;
    return 0;
  }
  int Run(SsContext* c) override {
    ShopWork* w = ShopWorkOf(c);
    ShopDrawList(c, w, SHOP_LIST_SELL, false);
    // At least 1, so the wrapping and clamping below have a valid range even if ShopSellMax gives
    // 0.
    const int max = std::max(1, ShopSellMax(w->entry));
    const uint32_t trg = Trg(), rep = Rep(), on = On();
    w->heldFrames = (on & (PADW_MENU_UP | PADW_MENU_DOWN)) ? w->heldFrames + 1 : 0;
    const int step = w->heldFrames > HOLD_FAST_FRAMES ? FAST_STEP : 1;
    const int before = w->count;
    // Wrapping needs a fresh press, while auto-repeat stops at the ends. With a maximum of 20,
    // holding up from 15 in fast steps gives 20, not 23, and a new press of up then goes to 1.
    if ((trg & PADW_MENU_DOWN) && w->count == 1) {
      w->count = max;
    } else if ((trg & PADW_MENU_UP) && w->count == max) {
      w->count = 1;
    } else if (rep & PADW_MENU_DOWN) {
      w->count = std::max(1, w->count - step);
    } else if (rep & PADW_MENU_UP) {
      w->count = std::min(max, w->count + step);
    }
    if (w->count != before) H().Sound(SE_COUNT);
    w->price = Price(w);
    float rx = 0, ry = 0;
    // The row is counted within the visible page: cursor 6 with first at 2 uses element 64 + 4.
    L().GetPosition(S, SHOP_SET_LIST, EL_ROW + (w->cursor - w->first), &rx, &ry);
    ShopPriceWindow(w->cursor - w->first, rx, ry, w->count, w->price, false);
    if (trg & PADW_CONFIRM) {
      // The reply is read by the confirm node, which has to find price, count and entry as they
      // are left here.
      Say(c, w, ShopSellOfferLine(w->price), true);
      SsNodeGoTo(this, 0, c);
      H().Sound(SE_ASK);
    } else if (trg & PADW_CANCEL) {
      SsNodeGoTo(this, 1, c);
      H().Sound(SE_BACK);
    }
    return 0;
  }
  // The rounds field holds the round count times ITEM_ROUND_UNIT with the ammo kind in its low
  // bits, so the division gives the plain count. Without an entry the price is 0.
  static uint32_t Price(const ShopWork* w) {
    if (!w->entry) return 0;
    const ShopCarriedItem carried{static_cast<int16_t>(w->item), static_cast<int16_t>(w->entry->count),
                                  static_cast<int16_t>(w->entry->rounds / ITEM_ROUND_UNIT)};
    return ShopSaleValue(carried, w->count);
  }
};

class ShopSellConfirmNode : public ShopNode {
 public:
  ShopSellConfirmNode() : ShopNode(1) {}
  int Run(SsContext* c) override {
    ShopWork* w = ShopWorkOf(c);
    // Zero means the question is still open; a value other than ANSWER_YES is taken as a refusal.
    const uint8_t answer = L().MesAnswer();
    if (!answer) return 0;
    L().MesClose(WINDOW_LINE);
    if (answer == ANSWER_YES && ItemEntryPresent(w->entry)) {
      // A snapshot taken before TakeFromInventory, since the sale value depends on the count and
      // rounds that the entry holds now.
      const ShopCarriedItem carried{static_cast<int16_t>(w->item), static_cast<int16_t>(w->entry->count),
                                    static_cast<int16_t>(w->entry->rounds / ITEM_ROUND_UNIT)};
      ShopSell(carried, w->count, &g_SystemWork->game.money);
      TakeFromInventory(w->entry, w->item, w->count);
      // The inventory must already be reduced here, so that the new board and lists no longer
      // refer to what was sold.
      RebuildBoard(c);
      ShopListsRefresh(&w->lists);
      Voice(w, LINE_SOLD);
      H().Sound(SE_SOLD);
    } else {
      H().Sound(SE_BACK);
    }
    // Both answers return to the sell list, where a new entry has to be chosen; w->entry may be
    // gone by now.
    SsNodeGoTo(this, 0, c);
    return 0;
  }
};

// ---- Buy ------------------------------------------------------------------------------------------

class ShopBuyListNode : public ListNode {
 public:
  ShopBuyListNode() : ListNode(SHOP_LIST_BUY) {}

 protected:
  void Choose(SsContext* c, ShopWork* w, const ShopListLine& line) override {
    const int available = ShopAvailable(line.item);
    // A stock of -1 means no limit. Otherwise a full lot must be left: with lots of 10 and 5 in
    // stock, confirm does nothing.
    if (available != -1 && available < ShopPerPurchase(line.item)) return;
    w->item = line.item;
    w->count = ShopPerPurchase(line.item);
    SsNodeGoTo(this, 0, c);
  }
};

class ShopBuyConfirmNode : public ShopNode {
 public:
  ShopBuyConfirmNode() : ShopNode(3) {}
  int Enter(SsContext* c) override {
    ShopWork* w = ShopWorkOf(c);
    // An item without a case shape has nothing to place, so it skips the question: Run sees state
    // 2 and goes straight to the purchase by link 0.
    if (!CaseShapeFind(w->item)) {
      state = 2;
      return 0;
    }
    w->price = ShopBuyPrice(w->item, w->count);
    // Having exactly the price is enough.
    if (w->price > g_SystemWork->game.money) {
      Say(c, w, LINE_TOO_DEAR);
      H().Sound(SE_REFUSED);
      state = 1;
      return 0;
    }
    int line = LINE_BUY_DEFAULT;
    for (const BuyLine& b : kBuyLines)
      if (b.item == w->item) line = b.line;
    Say(c, w, line);
    H().Sound(SE_ASK);
    state = 0;
    return 0;
  }
  int Run(SsContext* c) override {
    ShopWork* w = ShopWorkOf(c);
    ShopDrawList(c, w, SHOP_LIST_BUY, false);
    if (state == 2) {
      SsNodeGoTo(this, 0, c);
      return 0;
    }
    if (state == 1) {
      // State 1 shows a statement, not a question, so either button closes it and no answer is
      // read.
      if (Trg() & (PADW_CONFIRM | PADW_CANCEL)) {
        L().MesClose(WINDOW_LINE);
        SsNodeGoTo(this, 1, c);
        H().Sound(SE_BACK);
      }
      return 0;
    }
    const uint8_t answer = L().MesAnswer();
    // Cancel counts as a no, but an answer of yes in the same frame still wins.
    if (!answer && !(Trg() & PADW_CANCEL)) return 0;
    L().MesClose(WINDOW_LINE);
    if (answer == ANSWER_YES) {
      // Nothing has been paid yet: money and stock change in Commit, after the piece is put down,
      // so the player can still back out.
      SsNodeGoTo(this, 2, c);
      H().Sound(SE_PLACED);
    } else {
      SsNodeGoTo(this, 1, c);
      H().Sound(SE_BACK);
    }
    return 0;
  }
};

// Buys the item: money, stock, the inventory (at the placed piece's place when there is one), the
// case size of a case item; the board rebuilt.
void Commit(SsContext* c, ShopWork* w, const CasePiece* placed) {
  // When ShopBuy refuses, inventory, board and lists stay as they were.
  if (!ShopBuy(w->item, w->count, &g_SystemWork->game.money)) return;
  // Cleared first, so that a value found after ItemAdd belongs to this purchase and not to an
  // earlier one.
  g_ItemInventory.lastAdded = nullptr;
  if (ItemAdd(static_cast<uint16_t>(w->item), static_cast<uint32_t>(w->count)) && placed && g_ItemInventory.lastAdded) {
    ItemEntry* e = g_ItemInventory.lastAdded;
    // The entry stores half cells in whole numbers, as a piece can lie on a half: 2.5 becomes 5.
    e->x = static_cast<uint8_t>(static_cast<int>(placed->x * 2.0f));
    e->y = static_cast<uint8_t>(static_cast<int>(placed->y * 2.0f));
    e->rotation = placed->rotation;
    e->placed = 1;
  }
  if (w->item >= kCaseItemFirst && w->item <= kCaseItemLast) {
    // Ids 124 to 127 give sizes 0 to 3, so 126 sets size 2. This has to come before RebuildBoard,
    // which builds from caseSize[0].
    c->caseSize[1] = static_cast<int8_t>(w->item - kCaseItemFirst);
    c->caseSize[0] = c->caseSize[1];
  }
  RebuildBoard(c);
  ShopListsRefresh(&w->lists);
  H().Sound(SE_BOUGHT);
  Voice(w, LINE_BOUGHT);
}

class ShopBuyPlaceNode : public ShopNode {
 public:
  ShopBuyPlaceNode() : ShopNode(3) {}
  int Run(SsContext* c) override {
    // The route for items without a shape, hence no position to hand over.
    Commit(c, ShopWorkOf(c), nullptr);
    SsNodeGoTo(this, 0, c);
    return 0;
  }
};

class ShopBuyCommitNode : public ShopNode {
 public:
  ShopBuyCommitNode() : ShopNode(2) {}
  int Run(SsContext* c) override {
    ShopWork* w = ShopWorkOf(c);
    // Copied by value, so Commit holds no pointer into the board that it rebuilds.
    CasePiece placed = c->board && c->board->fresh ? *c->board->fresh : CasePiece{};
    CasePanelShow(0);
    Commit(c, w, c->board ? &placed : nullptr);
    SsNodeGoTo(this, 1, c);
    return 0;
  }
};

// ---- The case nodes: the bought item's piece held over the case, moved, put down or given up -------

class CaseOpenNode : public ShopNode {
 public:
  CaseOpenNode() : ShopNode(1) {}
  int Enter(SsContext* c) override {
    ShopWork* w = ShopWorkOf(c);
    CaseBoard* b = c->board;
    if (!b) return 0;
    // The piece gets a temporary entry that is not in the inventory; Commit adds the real one. It
    // sits in ShopWork because it must outlast this method while the other case nodes run.
    ItemEntryInit(&w->temporary, w->item);
    w->temporary.count = static_cast<uint16_t>(w->count);
    // With no board or no room for a piece, nothing is held; CaseMoveNode notices that and goes on
    // to the close node.
    if (!CaseBoardAddPiece(b, &w->temporary)) return 0;
    CaseBoardHoldNew(b);
    b->active = b->grid;
    CasePiece* p = b->held;
    // The first free spot, rows from the top, then turned once; held there for the player to move.
    bool found = false;
    for (int turn = 0; turn < 2 && !found; ++turn) {
      if (turn) CasePieceSetRotation(p, 1);
      for (int y = 0; y < b->grid->height && !found; ++y)
        for (int x = 0; x < b->grid->width && !found; ++x) {
          // A piece's position is its cell plus its own offset: cell 3 with an offset of 0.5 gives
          // 3.5.
          p->x = static_cast<float>(x) + p->offsetX;
          p->y = static_cast<float>(y) + p->offsetY;
          found = CaseGridTestMove(b->grid, p) && !CaseGridTestOutside(b->grid, p) && CaseGridPlace(b->grid, p);
          // Placing was the final test of the spot. The piece is lifted off again, because it is
          // still in the player's hand.
          if (found) CaseGridLift(b->grid, p);
        }
    }
    if (!found) {
      // With no free spot the piece starts unturned over the top left cell, and the player can
      // still move it or give up.
      CasePieceSetRotation(p, 0);
      p->x = p->offsetX;
      p->y = p->offsetY;
    }
    // Models follow the order of the pieces from entry 5 on, so piece 2 uses screen model 7. The
    // pool made in the screen's Enter is sized for this.
    p->model = ScreenModelAt(CASE_PIECE_ENTRY + static_cast<uint32_t>(p - b->pieces));
    CasePieceModelSet(c, p);
    CasePanelShow(1);
    return 0;
  }
  int Run(SsContext* c) override {
    SsNodeGoTo(this, 0, c);
    return 0;
  }
};

class CaseMoveNode : public ShopNode {
 public:
  CaseMoveNode() : ShopNode(4) {}
  int Run(SsContext* c) override {
    CaseBoard* b = c->board;
    // Also covers a CaseOpenNode that could not produce a piece.
    if (!b || !b->held) {
      SsNodeGoTo(this, 2, c);
      return 0;
    }
    const uint64_t trg = g_PadWork.TRG;
    if (trg & (PADW_CONFIRM | PADW_LIFT)) {
      // If the piece can't be dropped here, the node stays current and the player can try another
      // spot. Success leads to the commit node, where the purchase is made.
      if (CaseBoardDropHeld(b, b->grid)) {
        SsNodeGoTo(this, 3, c);
        H().Sound(SE_PUT);
      } else {
        H().Sound(SE_NOT_PUT);
      }
      return 0;
    }
    if (trg & PADW_CANCEL) {
      SsNodeGoTo(this, 2, c);
      H().Sound(SE_BACK);
      return 0;
    }
    CaseHeldMove(b);
    return 0;
  }
};

class CaseCloseNode : public ShopNode {
 public:
  CaseCloseNode() : ShopNode(1) {}
  int Enter(SsContext* c) override {
    CasePanelShow(0);
    // Giving up needs no undoing of the deal: the piece's entry never reached the inventory, so
    // the rebuilt board comes out without it.
    RebuildBoard(c);
    return 0;
  }
  int Run(SsContext* c) override {
    SsNodeGoTo(this, 0, c);
    return 0;
  }
};

class CaseSpareNode : public ShopNode {
 public:
  CaseSpareNode() : ShopNode(0) {}
};

// ---- Tune up --------------------------------------------------------------------------------------

class ShopTuneListNode : public ListNode {
 public:
  ShopTuneListNode() : ListNode(SHOP_LIST_TUNE) {}
  int Enter(SsContext*) override {
    // The stat node draws these rows, so they are cleared when the player comes back to the list.
    ShopUpgradeRowsHide();
    return 0;
  }

 protected:
  void Choose(SsContext* c, ShopWork* w, const ShopListLine& line) override {
    if (!line.entry || !ShopCanTune(line.entry)) return;
    w->entry = line.entry;
    w->item = line.item;
    // Once the special upgrade is open it is the one row that accepts confirm, so the cursor
    // starts there.
    w->statCursor = ShopSpecialOpen(line.entry) ? SHOP_SPECIAL_ROW : 0;
    SsNodeGoTo(this, 0, c);
    H().Sound(SE_CHOOSE);
  }
};

class ShopTuneStatNode : public ShopNode {
 public:
  ShopTuneStatNode() : ShopNode(2) {}
  int Run(SsContext* c) override {
    ShopWork* w = ShopWorkOf(c);
    ItemEntry* e = w->entry;
    // Asked anew each frame, because the confirm node changes the entry and may have just opened
    // the special upgrade.
    const bool special = ShopSpecialOpen(e);
    // On the special row no single stat is highlighted, hence -1.
    ShopStatPanel(ShopListLine{e, w->item}, w->statCursor < SHOP_STATS ? w->statCursor : -1);
    ShopUpgradeRows(w);
    Describe(w, special);
    const uint32_t trg = Trg();
    const bool tunable = ShopCanTune(e);
    // Also leaves by itself, without the back sound, once the last possible upgrade has been
    // bought.
    if ((trg & PADW_CANCEL) || !tunable) {
      if ((trg & PADW_CANCEL) && tunable) H().Sound(SE_BACK);
      L().MesClose(WINDOW_DESCRIPTION);
      SsNodeGoTo(this, 1, c);
      return 0;
    }
    if (trg & PADW_CONFIRM) {
      if (special) {
        if (w->statCursor == SHOP_SPECIAL_ROW) {
          w->price = ShopSpecialPrice(w->item);
          SsNodeGoTo(this, 0, c);
        }
      } else if (w->statCursor < SHOP_STATS) {
        const int s = w->statCursor;
        const int next = ItemEntryLevel(e, s) + 1;
        // The next level must fit both the weapon's own maximum and what the shop allows now. At
        // level 3 with a maximum of 6 and 4 allowed, level 4 gets a price; after that, level 5 is
        // ignored.
        if (next <= WeaponUpgradeMax(w->item, s) && next <= ShopLevelAllowed(w->item, s)) {
          w->price = ShopUpgradePrice(w->item, s, next);
          SsNodeGoTo(this, 0, c);
        }
      }
      return 0;
    }
    const uint32_t rep = Rep();
    const int last = special ? SHOP_SPECIAL_ROW : SHOP_STATS - 1;
    const int before = w->statCursor;
    if (rep & PADW_MENU_UP) w->statCursor = std::max(0, w->statCursor - 1);
    if (rep & PADW_MENU_DOWN) w->statCursor = std::min(last, w->statCursor + 1);
    if (before != w->statCursor) H().Sound(SE_CURSOR);
    float rx = 0, ry = 0;
    L().GetPosition(S, SHOP_SET_LIST, EL_ROW + w->statCursor, &rx, &ry);
    L().SetPosition(S, SHOP_SET_LIST, EL_CURSOR, rx, ry);
    L().Show(S, SHOP_SET_LIST, EL_CURSOR, true);
    return 0;
  }

 private:
  static void Describe(ShopWork* w, bool special) {
    int message = -1;
    if (w->statCursor < SHOP_STATS) {
      // Stat messages are consecutive from 15, so row 2 shows 17. Row 0 of item 0x36 has a message
      // of its own.
      message = MESSAGE_STAT_TEXT + w->statCursor;
      if (w->statCursor == 0 && w->item == kItem0x36) message = MESSAGE_FIREPOWER_0x36;
    } else if (special) {
      for (const SpecialText& t : kSpecialTexts)
        if (t.item == w->item) message = t.message;
    }
    // Reached on the special row when it isn't open or the item has no text; the old description
    // must not stay up.
    if (message < 0) {
      L().MesClose(WINDOW_DESCRIPTION);
      return;
    }
    L().MesStyle(WINDOW_DESCRIPTION, STYLE_DESCRIPTION);
    ShopMessageAt(SHOP_SET_PANEL, EL_DESCRIPTION, message, kDescriptionFlags, WINDOW_DESCRIPTION, 0, FONT_DESCRIPTION,
                  false);
  }
};

class ShopTuneConfirmNode : public ShopNode {
 public:
  ShopTuneConfirmNode() : ShopNode(1) {}
  int Enter(SsContext* c) override {
    ShopWork* w = ShopWorkOf(c);
    const bool special = ShopSpecialOpen(w->entry);
    for (int s = 0; s < SHOP_STATS; ++s) {
      const int level = ItemEntryLevel(w->entry, s);
      // Holds the levels the weapon would have after paying, both for drawing and for storing on
      // yes. Levels 2, 3, 1, 1 with the cursor on row 1 become 2, 4, 1, 1; the special upgrade
      // takes each stat's allowed level instead.
      w->levels[s] = static_cast<uint8_t>(special ? ShopLevelAllowed(w->item, s) : level + (s == w->statCursor));
    }
    const bool affordable = w->price <= g_SystemWork->game.money;
    Say(c, w, affordable ? LINE_TUNE_ASK : LINE_TUNE_DEAR);
    H().Sound(affordable ? SE_ASK : SE_REFUSED);
    state = affordable ? 0 : 1;
    return 0;
  }
  int Run(SsContext* c) override {
    ShopWork* w = ShopWorkOf(c);
    ShopUpgradeRows(w);
    if (state == 1) {
      if (Trg() & (PADW_CONFIRM | PADW_CANCEL)) {
        L().MesClose(WINDOW_LINE);
        SsNodeGoTo(this, 0, c);
        H().Sound(SE_BACK);
      }
      return 0;
    }
    const uint8_t answer = L().MesAnswer();
    if (!answer) return 0;
    L().MesClose(WINDOW_LINE);
    if (answer == ANSWER_YES && ItemEntryPresent(w->entry)) {
      ItemEntry* e = w->entry;
      const bool special = w->statCursor == SHOP_SPECIAL_ROW;
      // Levels count from 1 but are stored less one, two to a byte with the lower stat in the low
      // four bits: levels 3 and 5 give 2 | 4 << 4 = 0x42.
      e->upgradeA = static_cast<uint8_t>(((w->levels[0] - 1) & 0xF) | (((w->levels[1] - 1) & 0xF) << 4));
      e->upgradeB = static_cast<uint8_t>(((w->levels[2] - 1) & 0xF) | (((w->levels[3] - 1) & 0xF) << 4));
      // Row 3 and the special upgrade also refill the weapon. The upgrade bytes are written first,
      // so the capacity read here is the new one.
      if (special || w->statCursor == 3) {
        const uint16_t capacity = ItemEntryCapacity(e);
        const uint16_t rounds = std::min<uint16_t>(capacity, ITEM_ROUNDS_MAX);
        // The refill replaces the round count but keeps the ammo kind from the low bits.
        e->rounds = static_cast<uint16_t>(rounds * ITEM_ROUND_UNIT | (e->rounds & ITEM_AMMO_KIND_MASK));
      }
      if (g_ItemInventory.equipped) ItemEquip(g_ItemInventory.equipped);
      uint32_t& money = g_SystemWork->game.money;
      // Money is unsigned, so the test keeps it from wrapping below zero.
      money = money >= w->price ? money - w->price : 0;
      Voice(w, LINE_TUNED);
      H().Sound(SE_PLACED);
    } else {
      H().Sound(SE_BACK);
    }
    SsNodeGoTo(this, 0, c);
    return 0;
  }
};

}  // namespace

// Null before the screen's Enter, after its Leave, and when the allocation in Enter failed.
ShopWork* ShopWorkOf(SsContext* c) { return static_cast<ShopWork*>(c->shopWork); }

// ---- The loader -----------------------------------------------------------------------------------

int SsShopLoader::Enter(SsContext*) {
  state = 2;
  request_ = 0;
  const uint8_t language = g_OptionWork->language;
  // Say subtracts this from the x of the merchant's lines, so languages 0, 1 and 7 have them 55
  // message pixels further left.
  g_ShopTextOffset = language == 0 || language == 1 || language == 7 ? 55 : 0;
  return 0;
}

int SsShopLoader::Run(SsContext* c) {
  // Worked out again on each call and used both for the request and for the finished data, so
  // regionBase and bytesLoaded must not change while the file is loading.
  uint8_t* place = c->regionBase ? c->regionBase + c->bytesLoaded : c->loadBuffer;
  uint32_t capacity = SS_SHOP_ROOM;
  if (c->regionBase)
    capacity = c->bytesLoaded < SS_REGION_SIZE ? std::min<uint32_t>(SS_SHOP_ROOM, SS_REGION_SIZE - c->bytesLoaded) : 0;
  else
    capacity = c->loadCapacity;
  switch (state) {
    case 2:
      SsPoolsRelease(c);
      // Dropped before the request, because the load may overwrite the memory it pointed to.
      g_shopData = nullptr;
      g_shopDataSize = 0;
      request_ = SsRequestFile(c, "ss_shop.dat", place, capacity, false);
      // State stays 2, so a request that was not accepted is made again on the next call.
      if (request_ < 1) return 0;
      L().Unload(S, LAYOUT_ALL, SET_COUNT_COLOURS);
      IdTexRelease(TEXTURE_SCREEN);
      state = 3;
      return 0;
    case 3: {
      uint32_t size = 0;
      const int answer = SsPollFile(request_, "ss_shop.dat", capacity, &size);
      // 0 means still loading and 1 means done. Other answers leave the data null with size 0, and
      // the loader moves on either way.
      if (answer == 0) return 0;
      g_shopData = answer == 1 ? place : nullptr;
      g_shopDataSize = answer == 1 ? size : 0;
      c->screenData = c->caseData;
      c->screenDataSize = c->caseDataSize;
      H().FadeFromBlack(0, 5, 0);
      SsNodeGoTo(this, 0, c);
      return 0;
    }
    default: return 0;
  }
}

// ---- The screen -----------------------------------------------------------------------------------

int SsShopScreen::Enter(SsContext* c) {
  state = 0;
  nodes[SHOP_TOP] = SsNodeCreate<ShopTopNode>();
  nodes[SHOP_SELL_LIST] = SsNodeCreate<ShopSellListNode>();
  nodes[SHOP_SELL_COUNT] = SsNodeCreate<ShopSellCountNode>();
  nodes[SHOP_SELL_CONFIRM] = SsNodeCreate<ShopSellConfirmNode>();
  nodes[SHOP_BUY_LIST] = SsNodeCreate<ShopBuyListNode>();
  nodes[SHOP_BUY_CONFIRM] = SsNodeCreate<ShopBuyConfirmNode>();
  nodes[SHOP_BUY_PLACE] = SsNodeCreate<ShopBuyPlaceNode>();
  nodes[SHOP_BUY_COMMIT] = SsNodeCreate<ShopBuyCommitNode>();
  nodes[SHOP_TUNE_LIST] = SsNodeCreate<ShopTuneListNode>();
  nodes[SHOP_TUNE_STAT] = SsNodeCreate<ShopTuneStatNode>();
  nodes[SHOP_TUNE_CONFIRM] = SsNodeCreate<ShopTuneConfirmNode>();
  nodes[SHOP_CASE_OPEN] = SsNodeCreate<CaseOpenNode>();
  nodes[SHOP_CASE_MOVE] = SsNodeCreate<CaseMoveNode>();
  nodes[SHOP_CASE_CLOSE] = SsNodeCreate<CaseCloseNode>();
  nodes[SHOP_CASE_SPARE] = SsNodeCreate<CaseSpareNode>();
  struct Link {
    int from, link, to;
  };
  // Each row reads node, link number, target node. A purchase with a shape runs from the buy list
  // through confirm, case open, case move and commit back to the buy list.
  static constexpr Link kLinks[] = {
      {SHOP_TOP, 0, SHOP_SELL_LIST},          {SHOP_TOP, 1, SHOP_BUY_LIST},          {SHOP_TOP, 2, SHOP_TUNE_LIST},
      {SHOP_SELL_LIST, 0, SHOP_SELL_COUNT},   {SHOP_SELL_LIST, 1, SHOP_TOP},         {SHOP_SELL_COUNT, 0, SHOP_SELL_CONFIRM},
      {SHOP_SELL_COUNT, 1, SHOP_SELL_LIST},   {SHOP_SELL_CONFIRM, 0, SHOP_SELL_LIST}, {SHOP_BUY_LIST, 0, SHOP_BUY_CONFIRM},
      {SHOP_BUY_LIST, 1, SHOP_TOP},           {SHOP_BUY_CONFIRM, 0, SHOP_BUY_PLACE}, {SHOP_BUY_CONFIRM, 1, SHOP_BUY_LIST},
      {SHOP_BUY_CONFIRM, 2, SHOP_CASE_OPEN},  {SHOP_BUY_PLACE, 0, SHOP_BUY_LIST},    {SHOP_BUY_PLACE, 1, SHOP_CASE_CLOSE},
      {SHOP_BUY_PLACE, 2, SHOP_CASE_OPEN},    {SHOP_BUY_COMMIT, 0, SHOP_BUY_PLACE},  {SHOP_BUY_COMMIT, 1, SHOP_BUY_LIST},
      {SHOP_TUNE_LIST, 0, SHOP_TUNE_STAT},    {SHOP_TUNE_LIST, 1, SHOP_TOP},         {SHOP_TUNE_STAT, 0, SHOP_TUNE_CONFIRM},
      {SHOP_TUNE_STAT, 1, SHOP_TUNE_LIST},    {SHOP_TUNE_CONFIRM, 0, SHOP_TUNE_STAT}, {SHOP_CASE_OPEN, 0, SHOP_CASE_MOVE},
      {SHOP_CASE_MOVE, 1, SHOP_CASE_OPEN},    {SHOP_CASE_MOVE, 2, SHOP_CASE_CLOSE},  {SHOP_CASE_MOVE, 3, SHOP_BUY_COMMIT},
      {SHOP_CASE_CLOSE, 0, SHOP_BUY_LIST},
  };
  for (const Link& l : kLinks) SsNodeLink(nodes[l.from], l.link, nodes[l.to]);
  auto* w = static_cast<ShopWork*>(MemAllocClear(sizeof(ShopWork), "ss_shop", 0, 0, MEM_AREA_CURRENT, 16));
  // Memory comes from the game's allocator and the object is constructed in it, so Leave must call
  // the destructor and MemFree instead of delete.
  c->shopWork = w ? new (w) ShopWork() : nullptr;
  ShopBegin(nullptr, nullptr, nullptr);
  ShopOpen();

  // Piece models start at entry 5, so the pool needs that many more than CASE_PIECES. It must
  // exist before RebuildBoard below fits out the case.
  SsPoolsCreate(c, SS_PART_POOL, SS_DATA_POOL, uint32_t{CASE_PIECES} + CASE_PIECE_ENTRY);
  SsCameraSetup(&g_SystemWork->camera);
  uint32_t length = 0;
  const uint8_t* textures = DataPackSlotSized(g_shopData, g_shopDataSize, SHOP_SLOT_TEXTURES, &length);
  IdTexLoadPack(textures, length, TEXTURE_SCREEN);
  SsLoadSet(S, g_shopData, g_shopDataSize, SHOP_SLOT_SET30, SHOP_SET_MENU, 15, 1);
  SsLoadSet(S, g_shopData, g_shopDataSize, SHOP_SLOT_SET29, SHOP_SET_LIST, 13, 7);
  SsLoadSet(S, g_shopData, g_shopDataSize, SHOP_SLOT_SET28, SHOP_SET_PANEL, 13, 4);
  // One copy of the price set per visible row, so that each row can show its own figures.
  for (int k = 0; k < SHOP_ROWS; ++k) SsLoadSet(S, g_shopData, g_shopDataSize, SHOP_SLOT_PRICES, SHOP_SET_PRICES + k, 13, 5);
  SsLoadSet(S, g_shopData, g_shopDataSize, SHOP_SLOT_SET31, SHOP_SET_EXTRA, 13, 3);
  SsLoadSet(S, c->commonData, c->commonDataSize, COMMON_SLOT_SET20, SET_COUNT_COLOURS, 5, 6);
  for (int k = 0; k < SS_COUNT_SETS; ++k)
    SsLoadSet(P, c->commonData, c->commonDataSize, COMMON_SLOT_COUNTS, SS_COUNT_SETS_FIRST + k, 13, k == 0 ? 8 : 9);
  SsLayoutCacheElements(SS_COUNT_SETS);
  textures = DataPackSlotSized(c->caseData, c->caseDataSize, CASE_SLOT_TEXTURES, &length);
  IdTexLoadPack(textures, length, TEXTURE_SCREEN);
  SsLoadSet(S, c->caseData, c->caseDataSize, CASE_SLOT_PANEL, SET_PANEL, 8, 0);
  SsScreenText(0, c->commonData, c->commonDataSize, COMMON_SLOT_TEXT);
  SsScreenText(2, c->caseData, c->caseDataSize, CASE_SLOT_NAMES);
  // Cleared first, so RebuildBoard doesn't free a board left in the context from before this
  // screen.
  c->board = nullptr;
  RebuildBoard(c);
  ShopUpgradeRowsHide();
  current = nodes[SHOP_TOP];
  // Entered by hand, since no link leads to the first node. Without a ShopWork it is skipped, and
  // Run then leaves the screen.
  if (w && current) current->Enter(c);
  return 0;
}

int SsShopScreen::Leave(SsContext* c) {
  ShopWork* w = ShopWorkOf(c);
  if (c->board) CaseBoardFree(c->board);
  c->board = nullptr;
  if (w) {
    // The voice handle lives in ShopWork, so it has to be stopped before that memory is freed.
    if (w->voice >= 0) H().MusicStop(w->voice);
    w->~ShopWork();
    MemFree(w);
  }
  c->shopWork = nullptr;
  for (SsNode*& n : nodes) {
    SsNodeDestroy(n);
    n = nullptr;
  }
  current = nullptr;
  ShopHideList();
  for (int window = 0; window < MES_WINDOWS; ++window) L().MesClose(window);
  return 0;
}

int SsShopScreen::Run(SsContext* c) {
  ShopWork* w = ShopWorkOf(c);
  if (!w || !current) {
    SsNodeGoTo(this, 0, c);
    return 0;
  }
  if (c->board) CaseViewFrame(c, false, false);
  // Kept apart from current, which is replaced right after the turn while the exit test below
  // still needs the node that ran.
  SsNode* running = current;
  running->Run(c);
  current = running->next;
  // Runs after the node's turn, so the next frame's node sees lists that match the present
  // inventory and stock.
  ShopListsRefresh(&w->lists);
  if (running == nodes[SHOP_TOP] && w->exit) {
    c->status |= SS_STATUS_SHOP;
    SsNodeGoTo(this, 0, c);
  }
  return 0;
}
