// The item screen: the current character's key items and valuables in two horizontal lists, with a
// menu to use, combine or examine the chosen one, the model view (shared with the caps screen) and the
// tab bar to the other screens. Also the loader shared by the item and document screens.
#pragma once

#include <cstdint>

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_node.h"

// ---- The loader of the item and document screens ---------------------------------------------------

// Loads its screen's file after the leaving screen's closing animation; `direct` is the request that
// opens its screen alone (0x80 items, 0x40 a document).
class SsScreenLoader : public SsNode {
 public:
  SsScreenLoader(const char* file, uint32_t direct, bool showHud52) : SsNode(1), file_(file), direct_(direct), hud52_(showHud52) {}
  int Enter(SsContext* context) override;
  int Run(SsContext* context) override;

 private:
  const char* file_;
  uint32_t direct_;
  bool hud52_;
  int32_t wait_ = 0;
  int32_t request_ = 0;
};

class SsItemLoader : public SsScreenLoader {
 public:
  SsItemLoader() : SsScreenLoader("ss_item.dat", 0x80, true) {}
};

// ---- The model view ------------------------------------------------------------------------------

// Shows the context's view entry with screen model slot 2 in the item showcase until confirm or cancel;
// link 0 back.
class SsItemViewNode : public SsNode {
 public:
  SsItemViewNode() : SsNode(1) {}
  int Enter(SsContext* context) override;
  int Run(SsContext* context) override;

  uint16_t shownId = 0;      // the id whose model is shown
  uint16_t messageId = 0;    // its description
  int32_t capTune = -1;
  int32_t request = 0;
  uint32_t modelSize = 0, textureAt = 0, textureSize = 0;
};
// The id the model view shows for an entry, the description message, the files.
uint16_t SsViewItemId(const ItemEntry* entry);
uint16_t SsViewMessage(const ItemEntry* entry, uint16_t shownId);
void SsViewFileNames(uint16_t shownId, char* bin, char* tpl, char* pmd, uint32_t size);

// ---- The item screen -----------------------------------------------------------------------------

enum : int { SS_ITEM_LISTS = 2, SS_ITEM_SLOTS_SHOWN = 8 };
enum : uint8_t { SS_ITEM_NONE = 255 };
enum : int8_t { SS_ITEM_TAB_BAR = -1 };
// Scroll states of a list.
enum : uint8_t { SS_SCROLL_STILL = 0, SS_SCROLL_LEFT = 1, SS_SCROLL_RIGHT = 2, SS_SCROLL_ANIMATING = 3, SS_SCROLL_REDRAW = 4 };

struct SsItemWork {
  int8_t active = 0;                        // 0, 1, or SS_ITEM_TAB_BAR
  uint8_t cursor[SS_ITEM_LISTS] = {};
  uint8_t selected[SS_ITEM_LISTS] = {};
  uint8_t moveSource[SS_ITEM_LISTS] = {SS_ITEM_NONE, SS_ITEM_NONE};
  uint8_t spare = 0;
  // The lists (inventory slots, ITEM_LIST_NONE past their counts) and their counts.
  uint16_t list[SS_ITEM_LISTS][ITEM_SLOTS] = {};
  uint32_t count[SS_ITEM_LISTS] = {};
  uint8_t scroll[SS_ITEM_LISTS] = {};
  float homeX[SS_ITEM_LISTS] = {}, homeY[SS_ITEM_LISTS] = {};
  ItemEntry* chosen = nullptr;
};
// Written when the screen passes to the caps screen, read back when it returns.
struct SsItemSavedPosition {
  uint8_t cursor[SS_ITEM_LISTS] = {};
  int8_t active = 0;
};
extern SsItemSavedPosition g_SsItemSaved;
// The icon picture of an item (0 for an id the table does not hold).
int SsItemIcon(uint16_t item);

class SsItemScreen : public SsNode {
 public:
  SsItemScreen() : SsNode(6) {}
  int Enter(SsContext* context) override;
  int Leave(SsContext* context) override;
  int Run(SsContext* context) override;

  SsNode* inner[4] = {};  // list, menu, combine, view
  SsNode* current = nullptr;
};
SsItemWork* SsItemWorkGet(SsContext* context);
// The entry in slot `offset` of the active list's cursor (null when none).
ItemEntry* SsItemUnderCursor(SsContext* context, int list);
