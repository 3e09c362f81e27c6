/*
 * Draws the shop's lists, weapon stat panel, price windows and item preview by moving, showing and
 * recolouring elements of the shared menu layout. ShopDrawList fills up to five visible rows from
 * the visit's work record, and the cursor's row also drives the stat panel, stock box, description
 * and preview. ShopUpgradeRows puts a weapon's stats into the same rows, price windows and name
 * windows, so its own extra elements have to be hidden again with ShopUpgradeRowsHide. Drawing
 * routines explicitly hide the elements they don't need, because both views share them. The
 * preview keeps the last item between calls so that a model is loaded only when the item changes.
 */
#include "prog/menu/subscreen/ss_shop_draw.h"

#include <cmath>
#include <cstdio>

#include "prog/menu/item/item_param.h"
#include "prog/menu/seam/menu_layout.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/menu/subscreen/ss_pzzl_view.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"

// Subtracted from a message's x after scaling to text coordinates, and only when ShopMessageAt is
// called with offset set; the calls below pass false.
int g_ShopTextOffset = 0;

namespace {

constexpr int S = MENU_LAYOUT_SCREEN;
MenuLayout& L() { return MenuLayoutGet(); }

// Element numbers count within one layout set, so the same number can recur in another. The
// anchor, row and marker values are bases to which the row is added: row 2 has its name at 2, its
// price window at 66 and its marker at 130.
enum : int {
  EL_ROW_ANCHOR = 0, EL_ROW = 64, EL_CURSOR = 63, EL_MARKER = 128, EL_BAR = 248, EL_TRACK_TOP = 253,
  EL_TRACK_BOTTOM = 254, EL_LIST_OPENING = 250,
};
enum : int { EL_PANEL = 5, EL_STOCK_BOX = 6, EL_STOCK_DIGITS = 161, EL_SOLD_OUT = 242, EL_PREVIEW = 243,
             EL_DESCRIPTION = 252 };
// First of three digit elements for each stat; the pip table below gives the first of six, so stat
// 0 owns digits 97 to 99 and pips 101 to 106.
constexpr int kPanelDigits[SHOP_STATS] = {97, 113, 129, 145};
constexpr int kPanelPips[SHOP_STATS] = {101, 117, 133, 149};
enum : int { EL_TEMPLATE_OVER = 1, EL_TEMPLATE_BELOW = 2, EL_TEMPLATE_OTHER = 3, EL_STAT_HIGHLIGHT = 33, PIPS = 6 };
constexpr int kUpgradeRows[SHOP_STATS] = {48, 80, 96, 112};
constexpr int kUpgradeDigits[SHOP_STATS] = {52, 84, 100, 116};
constexpr int kUpgradeArrows[SHOP_STATS] = {55, 87, 103, 119};
constexpr int kUpgradeNext[SHOP_STATS] = {57, 89, 105, 121};
enum : int { EL_PRICE_FRAME = 0, EL_COUNT_FRAME = 16, EL_COUNT_DIGITS = 17, EL_PRICE_BOX = 254, EL_PRICE_DIGITS = 1,
             EL_PRICE_SOLD_OUT = 32, COUNT_DIGITS = 4, PRICE_DIGITS = 7 };
// Row r writes its name in window 8 + r, so the special upgrade's window 12 is also the name
// window of the fifth list row.
enum : int { WINDOW_NAMES = 8, WINDOW_DESCRIPTION = 1, WINDOW_SPECIAL = 12, STYLE_ROWS = 6 };
constexpr uint32_t kNameFlags = 0x200A8u, kDescriptionFlags = 0x200A4u, kRowNameFlags = 0x200A1u;
enum : int { COLOUR_PLAIN = 0, COLOUR_GREY = 6, FONT_ROWS = 4, FONT_STATS = 3, DASH = 13 };
enum : int { MESSAGE_STAT_NAME = 6, MESSAGE_SPECIAL_LABEL = 40 };
constexpr uint16_t kNoPanelItem = 0x41, kAlwaysNew = 0x40, kDashedItem = 5;
// Items whose description after the special upgrade is message 0x100 + n.
constexpr uint16_t kSpecialDescriptions[] = {0x21, 0x23, 0x2C, 0x36, 0x37};
// The index is the preview picture's frame and the value is the item id. Frame 0 means no picture,
// and the zero near the end is an unused frame.
constexpr uint16_t kPictures[77] = {
    0,    0x57, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0x5E, 0x5F, 0x60, 0x61, 0x62, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68,
    0x70, 0x77, 0x89, 0x8A, 0x8F, 0x90, 0x91, 0x93, 0x96, 0x9A, 0x9B, 0x9C, 0x9D, 0x9E, 0x9F, 0xB8, 0xB9, 0xBA,
    0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0xC0, 0xC1, 0xC2, 0xC6, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD0, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xA1, 0x56, 0xA2, 0xFE, 0xA9, 0x7F,
    0x7D, 0x7E, 0,    0x98};
constexpr uint16_t kPictureAliases[] = {0x54, 0x55, 0x10B, 0x10C, 0x10D, 0x10E, 0x10F};
constexpr uint16_t kPictureAliasOf = 0xA9;
constexpr float kPi = 3.14159265358979f;

// Item the preview was last set to, before any substitution by ShopPreviewItem; 0xFFFF forces the
// next model to load.
uint16_t g_previewShown = 0xFFFF;

void Position(int set, int element, float* x, float* y) { L().GetPosition(S, set, element, x, y); }

// An item's description message normally has the item's own id. A held weapon from the special
// table switches to its second text once one of its levels exceeds the ordinary maximum: 0x2C is
// entry 2, so it gives 0x102.
int DescriptionOf(const ShopListLine& line, int kind) {
  if (kind == SHOP_LIST_BUY || !line.entry) return line.item;
  for (uint16_t n = 0; n < 5; ++n) {
    if (kSpecialDescriptions[n] != line.item) continue;
    for (int s = 0; s < SHOP_STATS; ++s)
      if (ItemEntryLevel(line.entry, s) > WeaponUpgradeMax(line.item, s)) return 0x100 + n;
  }
  return line.item;
}

bool LineGrey(const ShopListLine& line, int kind) {
  // The -1 count has no number to compare and must be exempted, or it would always fall below the
  // purchase size. With 2 available and 3 per purchase the line is grey.
  if (kind == SHOP_LIST_BUY) return ShopAvailable(line.item) < ShopPerPurchase(line.item) && ShopAvailable(line.item) != -1;
  if (kind == SHOP_LIST_TUNE) return !line.entry || !ShopCanTune(line.entry);
  return false;
}

// Sizes the bar to the visible share of the list and lowers it by the share scrolled past. For a
// track 100 high, 20 lines and first at 5, the bar is 25 high and placed 25 below the top. Lists
// that fit in five rows hide it, which also keeps a zero count out of the divisions.
void ScrollBar(int first, int count) {
  if (count <= SHOP_ROWS) {
    L().Show(S, SHOP_SET_LIST, EL_BAR, false);
    return;
  }
  float tx, ty, bx, by, x, y, w, h;
  Position(SHOP_SET_LIST, EL_TRACK_TOP, &tx, &ty);
  Position(SHOP_SET_LIST, EL_TRACK_BOTTOM, &bx, &by);
  Position(SHOP_SET_LIST, EL_BAR, &x, &y);
  L().GetSize(S, SHOP_SET_LIST, EL_BAR, &w, &h);
  const float track = ty - by;
  L().SetSize(S, SHOP_SET_LIST, EL_BAR, w, track * static_cast<float>(SHOP_ROWS) / static_cast<float>(count));
  L().SetPosition(S, SHOP_SET_LIST, EL_BAR, x, ty - track * static_cast<float>(first) / static_cast<float>(count));
  L().Show(S, SHOP_SET_LIST, EL_BAR, true);
}

// Shows either the sold-out mark or the stock box, hiding the other. A count of -1 is drawn as
// dashes, as is kDashedItem in difficulty mode 1 as long as its count isn't zero.
void StockBox(uint16_t item) {
  const int available = ShopAvailable(item);
  if (available == 0) {
    L().Show(S, SHOP_SET_PANEL, EL_STOCK_BOX, false);
    for (int k = 0; k < 3; ++k) L().Show(S, SHOP_SET_PANEL, EL_STOCK_DIGITS + k, false);
    L().Show(S, SHOP_SET_PANEL, EL_SOLD_OUT, true);
    return;
  }
  L().Show(S, SHOP_SET_PANEL, EL_SOLD_OUT, false);
  L().Show(S, SHOP_SET_PANEL, EL_STOCK_BOX, true);
  const bool dashes = available == -1 || (item == kDashedItem && g_SystemWork->game.difficultyMode == 1);
  if (dashes) {
    for (int k = 0; k < 3; ++k) L().SetPicture(S, SHOP_SET_PANEL, EL_STOCK_DIGITS + k, DASH);
  } else {
    ShopDigits(SHOP_SET_PANEL, EL_STOCK_DIGITS, 3, available);
  }
}

}  // namespace

// Picks the item whose model stands in for the given one. Only the model slots and the .pmd name
// use the result; the picture lookup and g_previewShown keep the original id.
uint16_t ShopPreviewItem(uint16_t item) {
  const SystemWorkGame& g = g_SystemWork->game;
  if (item == 0x6D) return 0x35;
  if (item == 0x40) return 0x21;
  if (item == 0x34 && g.playerKind == 0 && g.costume == 4) return 0x53;
  return item;
}

// Returns 0 when the item has no flat picture, which sends ShopPreview to the 3D model. Aliases
// are resolved first: 0x54 becomes 0xA9 and yields frame 71.
int ShopPictureFrame(uint16_t item) {
  for (uint16_t a : kPictureAliases)
    if (a == item) item = kPictureAliasOf;
  // Starts at 1 because 0 is the "no picture" result; the test for item 0 stops it from matching
  // the zero inside the table.
  for (int k = 1; k < 77; ++k)
    if (kPictures[k] == item && item != 0) return k;
  return 0;
}

// Converts a layout position, with its origin at the screen centre and y upwards, to text
// coordinates with the origin at the top left, y downwards and a scale of 0.8. The centre (0, 0)
// becomes (256, 192).
void ShopMessageAt(int set, int element, int message, uint32_t flags, int window, int colour, int font, bool offset) {
  float x = 0, y = 0;
  Position(set, element, &x, &y);
  const int sx = static_cast<int>((x + 320.0f) * 0.8f) - (offset ? g_ShopTextOffset : 0);
  const int sy = static_cast<int>((240.0f - y) * 0.8f);
  L().MesOpen(message, sx, sy, flags, window, colour, font);
}

// The first element holds the ones digit and later ones hold higher digits, so 1205 in four digits
// is written 5, 0, 2, 1. A negative value hides them all, which callers use to blank a number.
// Digits beyond the width are dropped: 12345 in four digits shows 2345.
void ShopDigits(int set, int first, int digits, int64_t value) {
  if (value < 0) {
    for (int k = 0; k < digits; ++k) L().Show(S, set, first + k, false);
    return;
  }
  int64_t v = value;
  for (int k = 0; k < digits; ++k, v /= 10) {
    // Leading zeros are hidden but inner zeros stay, since v is still above 0 there; the ones
    // digit is always shown so that a value of 0 reads as 0.
    const bool shown = k == 0 || v > 0;
    L().Show(S, set, first + k, shown);
    if (shown) L().SetPicture(S, set, first + k, static_cast<int>(v % 10));
  }
}

// Each window is a layout set of its own, counted from SHOP_SET_PRICES. A negative count hides the
// count part and a negative price hides the price part.
void ShopPriceWindow(int window, float x, float y, int count, int64_t price, bool soldOut) {
  const int set = SHOP_SET_PRICES + window;
  L().SetPosition(S, set, EL_PRICE_FRAME, x, y);
  L().Show(S, set, EL_PRICE_FRAME, true);
  L().Show(S, set, EL_COUNT_FRAME, count >= 0);
  ShopDigits(set, EL_COUNT_DIGITS, COUNT_DIGITS, count);
  L().Show(S, set, EL_PRICE_BOX, price >= 0 && !soldOut);
  // A sold-out item passes -1 so that digits from an earlier price are hidden along with the box.
  ShopDigits(set, EL_PRICE_DIGITS, PRICE_DIGITS, soldOut ? -1 : price);
  L().Show(S, set, EL_PRICE_SOLD_OUT, soldOut);
}

void ShopPriceWindowHide(int window) {
  const int set = SHOP_SET_PRICES + window;
  for (int e : {EL_PRICE_FRAME, EL_COUNT_FRAME, EL_PRICE_BOX, EL_PRICE_SOLD_OUT}) L().Show(S, set, e, false);
  ShopDigits(set, EL_COUNT_DIGITS, COUNT_DIGITS, -1);
  ShopDigits(set, EL_PRICE_DIGITS, PRICE_DIGITS, -1);
}

// Fills the panel for firearms other than kNoPanelItem and hides it for everything else. The
// highlighted argument is a stat index; -1 matches none.
void ShopStatPanel(const ShopListLine& line, int highlighted) {
  if (ItemGetClass(line.item) != ITEM_CLASS_FIREARM || line.item == kNoPanelItem) {
    ShopStatPanelHide();
    return;
  }
  L().Show(S, SHOP_SET_PANEL, EL_PANEL, true);
  uint8_t levels[SHOP_STATS];
  ShopLevelsOf(line, levels);
  uint8_t colours[3][4];
  // The pip colours are read from three template elements, so the layout decides them, not this
  // code.
  L().GetColour(S, SHOP_SET_PANEL, EL_TEMPLATE_OVER, colours[0]);
  L().GetColour(S, SHOP_SET_PANEL, EL_TEMPLATE_BELOW, colours[1]);
  L().GetColour(S, SHOP_SET_PANEL, EL_TEMPLATE_OTHER, colours[2]);
  for (int s = 0; s < SHOP_STATS; ++s) {
    const int max = WeaponUpgradeMax(line.item, s);
    for (int j = 0; j < PIPS; ++j) {
      const int e = kPanelPips[s] + j;
      L().Show(S, SHOP_SET_PANEL, e, j < max);
      // With a maximum of 3, level 2 gives two pips in the "below" colour, one in the "other"
      // colour and three hidden. Level 4 exceeds the maximum, so the three visible pips all take
      // the "over" colour.
      const uint8_t* colour = j < levels[s] ? (levels[s] > max ? colours[0] : colours[1]) : colours[2];
      L().SetColour(S, SHOP_SET_PANEL, e, colour);
    }
    int digits[3];
    ShopStatDigits(s, ShopStatValue(line.item, s, levels[s]), digits);
    for (int k = 0; k < 3; ++k) {
      L().Show(S, SHOP_SET_PANEL, kPanelDigits[s] + k, digits[k] >= 0);
      if (digits[k] >= 0) L().SetPicture(S, SHOP_SET_PANEL, kPanelDigits[s] + k, digits[k]);
    }
    L().Show(S, SHOP_SET_PANEL, EL_STAT_HIGHLIGHT + s, s == highlighted);
  }
}

void ShopStatPanelHide() {
  L().Show(S, SHOP_SET_PANEL, EL_PANEL, false);
  for (int s = 0; s < SHOP_STATS; ++s) {
    L().Show(S, SHOP_SET_PANEL, EL_STAT_HIGHLIGHT + s, false);
    for (int k = 0; k < 3; ++k) L().Show(S, SHOP_SET_PANEL, kPanelDigits[s] + k, false);
    for (int j = 0; j < PIPS; ++j) L().Show(S, SHOP_SET_PANEL, kPanelPips[s] + j, false);
  }
}

// Clears the rows, cursor, bar, stock display and stat panel. The description window and the
// preview are left as they are.
void ShopHideList() {
  for (int r = 0; r < SHOP_ROWS; ++r) {
    ShopPriceWindowHide(r);
    L().Show(S, SHOP_SET_LIST, EL_MARKER + r, false);
    L().MesClose(WINDOW_NAMES + r);
  }
  L().Show(S, SHOP_SET_LIST, EL_CURSOR, false);
  L().Show(S, SHOP_SET_LIST, EL_BAR, false);
  L().Show(S, SHOP_SET_PANEL, EL_STOCK_BOX, false);
  L().Show(S, SHOP_SET_PANEL, EL_SOLD_OUT, false);
  ShopStatPanelHide();
}

// Draws the lines from first onwards. The cursor is an index into the whole list, not a row: with
// first at 3 and the cursor at 5, row 2 is selected. If the cursor lies outside the drawn lines,
// the panel, description and preview aren't refreshed.
void ShopDrawList(SsContext* c, ShopWork* w, int kind, bool active) {
  const ShopLists& lists = w->lists;
  const int count = lists.count[kind];
  // Everything is hidden before the rows are filled, so rows past the end of a short list keep no
  // price or marker from an earlier draw.
  for (int r = 0; r < SHOP_ROWS; ++r) {
    ShopPriceWindowHide(r);
    L().Show(S, SHOP_SET_LIST, EL_MARKER + r, false);
  }
  if (kind == SHOP_LIST_TUNE) {
    L().Show(S, SHOP_SET_PANEL, EL_STOCK_BOX, false);
    L().Show(S, SHOP_SET_PANEL, EL_SOLD_OUT, false);
  }
  ScrollBar(w->first, count);
  // The cursor stays hidden until the list's opening element reports that it has ended, and also
  // while another state has the input and passes active as false.
  const bool opened = (L().Ended(S, SHOP_SET_LIST, EL_LIST_OPENING) & 0x1) != 0;
  L().Show(S, SHOP_SET_LIST, EL_CURSOR, false);
  for (int r = 0; r < SHOP_ROWS; ++r) {
    const int i = w->first + r;
    if (i >= count) {
      L().MesClose(WINDOW_NAMES + r);
      continue;
    }
    const ShopListLine& line = lists.lines[kind][i];
    L().MesStyle(WINDOW_NAMES + r, STYLE_ROWS);
    ShopMessageAt(SHOP_SET_LIST, EL_ROW_ANCHOR + r, line.item, kNameFlags, WINDOW_NAMES + r,
                  LineGrey(line, kind) ? COLOUR_GREY : COLOUR_PLAIN, FONT_ROWS, false);
    float rx = 0, ry = 0;
    Position(SHOP_SET_LIST, EL_ROW + r, &rx, &ry);
    if (i == w->cursor) {
      L().SetPosition(S, SHOP_SET_LIST, EL_CURSOR, rx, ry);
      L().Show(S, SHOP_SET_LIST, EL_CURSOR, opened && active);
    }
    // A tunable weapon may have no upgrade record, so the lookup is tested before its isNew flag
    // is read.
    const bool marked = (kind == SHOP_LIST_BUY && (ShopItemIsNew(line.item) || line.item == kAlwaysNew)) ||
                        (kind == SHOP_LIST_TUNE && ShopUpgradeFor(line.item) && ShopUpgradeFor(line.item)->isNew);
    L().Show(S, SHOP_SET_LIST, EL_MARKER + r, marked);
    if (kind == SHOP_LIST_SELL && line.entry) {
      // A firearm's line stands for one weapon and shows 1; other items show the total ItemCount
      // gives for the id, not the count of this entry.
      const int n = ItemGetClass(line.item) == ITEM_CLASS_FIREARM ? 1 : static_cast<int>(ItemCount(line.item));
      const ShopCarriedItem carried{static_cast<int16_t>(line.item), static_cast<int16_t>(line.entry->count),
                                    static_cast<int16_t>(line.entry->rounds / ITEM_ROUND_UNIT)};
      ShopPriceWindow(r, rx, ry, n, ShopSaleValue(carried, 1), false);
    } else if (kind == SHOP_LIST_BUY) {
      ShopPriceWindow(r, rx, ry, -1, ShopBuyPrice(line.item, 1), ShopAvailable(line.item) == 0);
    }
    // From here on only the cursor's row continues, since the panel, stock box, description and
    // preview exist once for the whole list.
    if (i != w->cursor) continue;
    ShopStatPanel(line, -1);
    if (kind == SHOP_LIST_BUY) {
      StockBox(line.item);
    } else {
      L().Show(S, SHOP_SET_PANEL, EL_STOCK_BOX, false);
      L().Show(S, SHOP_SET_PANEL, EL_SOLD_OUT, false);
    }
    ShopMessageAt(SHOP_SET_PANEL, EL_DESCRIPTION, DescriptionOf(line, kind), kDescriptionFlags, WINDOW_DESCRIPTION,
                  COLOUR_PLAIN, FONT_ROWS, false);
    ShopPreview(c, line.item);
  }
  if (count == 0) L().MesClose(WINDOW_DESCRIPTION);
}

// Shows one row per stat of the weapon being tuned, with the next level and its price, and the
// special upgrade as fifth row when it is open. Without an entry it returns and leaves the layout
// untouched.
void ShopUpgradeRows(ShopWork* w) {
  const ItemEntry* e = w->entry;
  if (!e) return;
  const bool special = ShopSpecialOpen(e);
  for (int s = 0; s < SHOP_STATS; ++s) {
    L().Show(S, SHOP_SET_LIST, kUpgradeRows[s], true);
    L().MesStyle(WINDOW_NAMES + s, STYLE_ROWS);
    ShopMessageAt(SHOP_SET_LIST, EL_ROW_ANCHOR + s, MESSAGE_STAT_NAME + s, kRowNameFlags, WINDOW_NAMES + s,
                  COLOUR_PLAIN, FONT_STATS, false);
    const int level = ItemEntryLevel(e, s);
    // The next level must pass both the shop's current allowance and the weapon's own maximum. At
    // level 2 with 3 allowed and a maximum of 6 the row offers 3; at level 3 it offers nothing and
    // its arrow and price are hidden.
    const bool raisable = level + 1 <= ShopLevelAllowed(e->id, s) && level + 1 <= WeaponUpgradeMax(e->id, s);
    L().Show(S, SHOP_SET_LIST, kUpgradeArrows[s], raisable);
    if (raisable) {
      // The next level is drawn as a single digit picture, hence the remainder by 10.
      L().SetPicture(S, SHOP_SET_LIST, kUpgradeNext[s], (level + 1) % 10);
    } else {
      L().Show(S, SHOP_SET_LIST, kUpgradeNext[s], false);
    }
    int digits[3];
    ShopStatDigits(s, ShopStatValue(e->id, s, level + 1), digits);
    for (int k = 0; k < 3; ++k) {
      L().Show(S, SHOP_SET_LIST, kUpgradeDigits[s] + k, digits[k] >= 0);
      if (digits[k] >= 0) L().SetPicture(S, SHOP_SET_LIST, kUpgradeDigits[s] + k, digits[k]);
    }
    float rx = 0, ry = 0;
    Position(SHOP_SET_LIST, EL_ROW + s, &rx, &ry);
    if (raisable)
      ShopPriceWindow(s, rx, ry, -1, ShopUpgradePrice(e->id, s, level + 1), false);
    else
      ShopPriceWindowHide(s);
    L().Show(S, SHOP_SET_LIST, EL_MARKER + s, false);
  }
  if (special) {
    float rx = 0, ry = 0;
    Position(SHOP_SET_LIST, EL_ROW + int{SHOP_SPECIAL_ROW}, &rx, &ry);
    ShopPriceWindow(SHOP_SPECIAL_ROW, rx, ry, -1, ShopSpecialPrice(e->id), false);
    L().MesStyle(WINDOW_SPECIAL, STYLE_ROWS);
    ShopMessageAt(SHOP_SET_LIST, EL_ROW_ANCHOR + int{SHOP_SPECIAL_ROW}, MESSAGE_SPECIAL_LABEL, kRowNameFlags, WINDOW_SPECIAL,
                  COLOUR_PLAIN, FONT_STATS, false);
  } else {
    // The fifth row may still hold a list line's price and name, so both are cleared when there is
    // no special upgrade to show.
    ShopPriceWindowHide(SHOP_SPECIAL_ROW);
    L().MesClose(WINDOW_SPECIAL);
  }
  L().Show(S, SHOP_SET_LIST, EL_MARKER + int{SHOP_SPECIAL_ROW}, false);
}

// Hides the elements only ShopUpgradeRows uses, and window 12. The price windows and the four stat
// name windows stay, and are cleared or reused by ShopHideList or ShopDrawList.
void ShopUpgradeRowsHide() {
  for (int s = 0; s < SHOP_STATS; ++s) {
    L().Show(S, SHOP_SET_LIST, kUpgradeRows[s], false);
    L().Show(S, SHOP_SET_LIST, kUpgradeArrows[s], false);
    L().Show(S, SHOP_SET_LIST, kUpgradeNext[s], false);
    for (int k = 0; k < 3; ++k) L().Show(S, SHOP_SET_LIST, kUpgradeDigits[s] + k, false);
  }
  L().MesClose(WINDOW_SPECIAL);
}

// Shows an item as a flat picture if it has a frame, otherwise as a model in slot 1 of the
// screen's pool. Models come from the case data in the context, which must therefore be loaded by
// then.
void ShopPreview(SsContext* c, uint16_t item) {
  ModelObject* m = ScreenModelAt(1);
  const int picture = ShopPictureFrame(item);
  if (picture) {
    L().SetPicture(S, SHOP_SET_PANEL, EL_PREVIEW, picture);
    if (m) m->flags &= ~UNIT_DATA_BOUND;
    // Recording picture items too means that going from a model item to a picture and back counts
    // as a change, so the model is loaded and bound again.
    g_previewShown = item;
    return;
  }
  L().Show(S, SHOP_SET_PANEL, EL_PREVIEW, false);
  if (!m || !UnitIsLive(m)) return;
  const uint16_t shown = ShopPreviewItem(item);
  // Loading happens only when the item changes, while the placement below runs on every call. The
  // item is recorded before the load, so a failed load isn't retried until the item changes or
  // ShopPreviewForget is called.
  if (g_previewShown != item) {
    g_previewShown = item;
    ModelRelease(m);
    m->flags |= UNIT_ACTIVE;
    const CaseShapeSlots slots = CaseShapeSlotsOf(shown);
    uint32_t modelLength = 0, textureLength = 0;
    auto* model = const_cast<uint8_t*>(DataPackSlotSized(c->caseData, c->caseDataSize, slots.model, &modelLength));
    auto* textures = const_cast<uint8_t*>(DataPackSlotSized(c->caseData, c->caseDataSize, slots.texture, &textureLength));
    if (model && ModelSetData(m, model, modelLength, textures, textureLength)) {
      char file[48];
      // The name uses the substituted id as three hex digits: item 0x6D is shown as 0x35 and
      // attaches pec035.pmd.
      std::snprintf(file, sizeof file, "XFile\\Sub\\puzzle\\pec%03x.pmd", shown);
      ModelPmdAttach(file, m, nullptr, MODEL_PMD_CLASS_ROOM);
    }
  }
  float ax = 0, ay = 0;
  Position(SHOP_SET_PANEL, EL_PREVIEW, &ax, &ay);
  const CamBlock& cam = g_SystemWork->camera;
  // World units per layout unit at the plane z = 0: half the view's height at the eye's distance,
  // divided by the 240 units of half the screen. The division by 360 turns degrees into half the
  // angle in radians. A 90 degree view from a distance of 480 gives 2.
  const float factor = std::fabs(cam.eye.z * std::tan(cam.fov * kPi / 360.0f)) / 240.0f;
  m->position = Vec4{ax * factor, ay * factor, 0.0f, 1.0f};
  m->Update();
}

// Makes the next ShopPreview load its model even for the same item. This is needed once other code
// has changed the pool's model, because the remembered item would otherwise suppress the load.
void ShopPreviewForget() { g_previewShown = 0xFFFF; }
