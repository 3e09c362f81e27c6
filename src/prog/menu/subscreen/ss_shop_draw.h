// The shop screen's drawing: the five rows of a list with their names, cursor, markers and price
// windows, the scroll bar, the stat panel of a weapon, the upgrade rows of the stat node, the stock box
// and the item preview.
#pragma once

#include <cstdint>

#include "prog/menu/subscreen/ss_shop.h"

// The layout sets of the shop (layout A).
enum : int { SHOP_SET_MENU = 30, SHOP_SET_LIST = 29, SHOP_SET_PANEL = 28, SHOP_SET_PRICES = 128, SHOP_SET_EXTRA = 31 };

// A price window: the count (4 digits) and the price (7 digits), each shown when not negative, or the
// sold-out mark; nothing shown hides it all.
void ShopPriceWindow(int window, float x, float y, int count, int64_t price, bool soldOut);
void ShopPriceWindowHide(int window);
// A digit group of `digits` elements from `first` (the ones digit first), leading zeros hidden but the
// ones digit; -1 hides the group.
void ShopDigits(int set, int first, int digits, int64_t value);
// Every row of a list drawn (kind SHOP_LIST_*), with the scroll bar, the stat panel of the cursor line
// and the description of its item; `active` shows the cursor.
void ShopDrawList(SsContext* context, ShopWork* work, int kind, bool active);
void ShopHideList();
// The stat panel of a line (hidden for a line that is no weapon).
void ShopStatPanel(const ShopListLine& line, int highlighted);
void ShopStatPanelHide();
// The upgrade rows of the stat node for the work's entry, with the special row when it is open.
void ShopUpgradeRows(ShopWork* work);
void ShopUpgradeRowsHide();
// The preview of an item: the model of screen model 1 at the preview area, or its flat picture; the
// model is bound again when the item changes (or after ShopPreviewForget).
void ShopPreview(SsContext* context, uint16_t item);
void ShopPreviewForget();
// The picture frame of an item with a flat picture (0 for none).
int ShopPictureFrame(uint16_t item);
// The item whose preview model a shop item shows.
uint16_t ShopPreviewItem(uint16_t item);
// A message window placed at a layout element of set 29, 28 or 30 (the language's x offset added).
void ShopMessageAt(int set, int element, int message, uint32_t flags, int window, int colour, int font, bool offset);
extern int g_ShopTextOffset;
