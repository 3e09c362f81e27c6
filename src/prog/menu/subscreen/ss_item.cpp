/*
 * Drives the item screen, the model view opened from it, and the loader that brings in a screen's
 * data file before the screen starts. SsItemScreen holds inner nodes for the list, the menu,
 * combining and viewing; it runs the current one each frame and then follows its next link. The
 * nodes share an SsItemWork, whose two lists hold inventory indices, so RebuildLists must run
 * again after a change to the inventory. The list and the menu report closing, tabs or caps
 * through a result that the screen turns into one of its own links. The view reads its entry and
 * model from the context, which the menu fills beforehand.
 */
#include "prog/menu/subscreen/ss_item.h"

#include <cstdio>
#include <cstring>

#include "prog/menu/item/item_param.h"
#include "prog/menu/item/item_use.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/menu/seam/menu_layout.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_figure.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/scenario/showcase/showcase.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"

// Holds the active list and both cursors across the visit to the caps screen, because Leave frees
// the work they normally live in.
SsItemSavedPosition g_SsItemSaved;

namespace {

constexpr int M = MENU_LAYOUT_MAIN, S = MENU_LAYOUT_SCREEN, P = MENU_LAYOUT_PANEL;
MenuLayout& L() { return MenuLayoutGet(); }
MenuHost& H() { return MenuHostGet(); }
uint32_t Trg() { return static_cast<uint32_t>(g_PadWork.TRG); }
uint32_t Rep() { return static_cast<uint32_t>(g_PadWork.REP); }

// Common data slots and sets.
enum : uint32_t { COMMON_SLOT_SET20 = 12, COMMON_SLOT_LABELS = 8, COMMON_SLOT_SET30 = 16, COMMON_SLOT_LIGHTS = 17 };
// Item data slots.
enum : uint32_t { ITEM_SLOT_TEXT = 3, ITEM_SLOT_TEXTURES = 4, ITEM_SLOT_MENU = 5, ITEM_SLOT_PANELS = 6 };
enum : int { SET_CURSORS = 20, SET_PANELS = 21, SET_MENU = 22, SET_TITLE = 30, SET_VIEW_TEXT = 39, LABEL_SETS = 64 };
enum : int { SET_HUD = 33, SET_HUD_B = 50, SET_HUD_C = 52, SET_MONEY = 2 };
enum : int { EL_DESCRIPTION = 1, EL_VIEW_TEXT = 254, EL_PANEL_ANIM_LEFT = 6, EL_PANEL_ANIM_RIGHT = 7 };
constexpr int kPanel[SS_ITEM_LISTS] = {0x40, 0x50};
constexpr int kHighlight[SS_ITEM_LISTS] = {1, 2};
constexpr int kSourceFrame[SS_ITEM_LISTS] = {96, 112};
// Slot elements by offset -3 to +4 from the cursor.
constexpr int kSlots[SS_ITEM_LISTS][SS_ITEM_SLOTS_SHOWN] = {{0x48, 0x47, 0x46, 0x45, 0x44, 0x43, 0x42, 0x41},
                                                            {0x58, 0x57, 0x56, 0x55, 0x54, 0x53, 0x52, 0x51}};
// Slot k shows item cursor - 3 + k. The cursor's own item is therefore at k = 3, elements 0x45 and
// 0x55.
constexpr int kFirstOffset = -3;
enum : int { BANK_SCREEN = 2, BANK_NAMES = 3, WINDOW_DESCRIPTION = 0, WINDOW_VIEW = 7, STYLE_VIEW = 2 };
enum : int { GLYPH_WIDTH = 18, GLYPH_HEIGHT = 24 };
enum : uint16_t { ITEM_CAPS = 162, LIGHT_GROUP_VIEW = 127 };
enum : uint16_t { CAP_FIRST = 219, CAP_TUNE_BASE = 20 };
enum : uint32_t { MUSIC_EVENT = 1 };
enum : uint32_t { MODEL_VIEWED = 0x4000 };
constexpr float kViewVolume = 10000.0f;
// The sounds of the item screen.
enum : int { SE_LIST = 6, SE_OPEN = 30, SE_MENU = 4, SE_BACK = 5, SE_USED = 8, SE_REFUSED = 7, SE_COMBINE = 9,
             SE_TAB = 10, SE_VIEW = 26, SE_COMBINED = 39 };

// The position in this table is the icon's picture number, so 162 has picture 1. Reordering or
// inserting entries changes the icons of what follows.
constexpr uint16_t kIcons[] = {
    255, 162, 59,  60,  61,  86,  87,  88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103,
    104, 110, 111, 112, 119, 130, 131, 132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 143, 144, 145, 210, 147, 211,
    212, 150, 154, 155, 156, 157, 158, 159, 152, 161, 116, 163, 164, 165, 166, 15,  167, 184, 185, 186, 187, 188, 189,
    190, 191, 192, 193, 194, 195, 196, 146, 29,  30,  31,  57,  128, 58,  105, 122, 123, 198, 199, 200, 201, 202, 203,
    204, 205, 206, 207, 208, 209, 213, 214, 215, 216, 217, 218, 219, 129, 142, 118, 27,  49,  51,
};
static_assert(sizeof kIcons / sizeof kIcons[0] == 111);

// Inner node results.
enum : int { RESULT_NONE = 0, RESULT_CLOSE = 1, RESULT_TABS = 2, RESULT_CAPS = 2 };
enum : int { INNER_LIST = 0, INNER_MENU = 1, INNER_COMBINE = 2, INNER_VIEW = 3 };
// Menu entries.
enum : int { MENU_USE = 0, MENU_COMBINE = 1, MENU_EXAMINE = 2 };

bool ItemsOnly(const SsContext* c) { return c->request == SS_REQUEST_ITEMS; }

// The inventory answers with one array, keys first and valuables after them. With 4 keys and 3
// valuables, entries 0 to 3 go to list 0 and entries 4 to 6 to list 1.
void RebuildLists(SsItemWork* w) {
  uint16_t all[ITEM_SLOTS];
  uint32_t keys = 0, valuables = 0;
  ItemListForScreen(all, false, &keys, &valuables);
  for (auto& l : w->list)
    for (uint16_t& v : l) v = ITEM_LIST_NONE;
  for (uint32_t i = 0; i < keys; ++i) w->list[0][i] = all[i];
  for (uint32_t i = 0; i < valuables; ++i) w->list[1][i] = all[keys + i];
  w->count[0] = keys;
  w->count[1] = valuables;
  // A list that shrank pulls its cursor back to the last item: cursor 3 with three items left
  // becomes 2. An empty list is skipped, since count - 1 would wrap around.
  for (int l = 0; l < SS_ITEM_LISTS; ++l)
    if (w->count[l] && w->cursor[l] >= w->count[l]) w->cursor[l] = static_cast<uint8_t>(w->count[l] - 1);
}

// Takes an index out of range, negative included, and answers null. DrawList relies on this for
// slots before the first item and after the last.
ItemEntry* At(SsItemWork* w, int list, int index) {
  if (index < 0 || static_cast<uint32_t>(index) >= w->count[list]) return nullptr;
  return ItemEntryAt(w->list[list][index]);
}

// Refills the visible slots around the cursor. Picture and count label are set together for each
// slot, so a slot without an item loses both.
void DrawList(SsItemWork* w, int list) {
  const bool choosing = w->moveSource[list] != SS_ITEM_NONE;
  for (int k = 0; k < SS_ITEM_SLOTS_SHOWN; ++k) {
    const int index = w->cursor[list] + kFirstOffset + k;
    const int element = kSlots[list][k];
    const int labelSet = LABEL_SETS + SS_ITEM_SLOTS_SHOWN * list + k;
    ItemEntry* e = At(w, list, index);
    // While a partner is being chosen, the source item is left out of the row, so it doesn't look
    // like a possible partner.
    const bool hidden = !e || (choosing && index == w->selected[list]);
    L().Show(P, SET_PANELS, element, !hidden);
    if (hidden) {
      SsCountLabel(labelSet, 0, nullptr, 0);
      continue;
    }
    L().SetPicture(P, SET_PANELS, element, SsItemIcon(e->id));
    // Firearms get an empty count label; the entry's count is shown for other classes.
    if (ItemGetClass(e->id) != ITEM_CLASS_FIREARM) {
      const float origin[2] = {0.0f, 0.0f};
      SsCountLabel(labelSet, e->count, origin, SS_LABEL_SKIP_ZEROS);
    } else {
      SsCountLabel(labelSet, 0, nullptr, 0);
    }
  }
}

void DrawLists(SsItemWork* w) {
  for (int l = 0; l < SS_ITEM_LISTS; ++l) DrawList(w, l);
}

// Advances one list by a frame. A left or right request starts the slide and becomes ANIMATING,
// which lasts until the panel's animation has ended. REDRAW refreshes the slots without a slide.
void StepScroll(SsItemWork* w, int list) {
  uint8_t& state = w->scroll[list];
  if (state == SS_SCROLL_LEFT || state == SS_SCROLL_RIGHT) {
    const int anim = state == SS_SCROLL_LEFT ? EL_PANEL_ANIM_LEFT : EL_PANEL_ANIM_RIGHT;
    // An interrupted slide may have left the panel off its place, so it goes home before the next
    // slide starts.
    L().SetPosition(P, SET_PANELS, kPanel[list], w->homeX[list], w->homeY[list]);
    L().SetFrame(P, SET_PANELS, anim, 0);
    DrawList(w, list);
    state = SS_SCROLL_ANIMATING;
  } else if (state == SS_SCROLL_ANIMATING) {
    if (L().Ended(P, SET_PANELS, kPanel[list])) state = SS_SCROLL_STILL;
  } else if (state == SS_SCROLL_REDRAW) {
    DrawList(w, list);
    state = SS_SCROLL_STILL;
  }
}

// List navigation: 0 browse, 1 choose a partner. True when it moved up past list 0.
bool Navigate(SsContext* c, SsItemWork* w, int mode) {
  const uint32_t rep = Rep();
  bool toTabs = false;
  // In an items-only visit the second list can't be entered, and moving up never leads to the
  // tabs.
  if (ItemsOnly(c)) {
    w->active = 0;
  } else if (rep & (PADW_MENU_UP | PADW_MENU_DOWN)) {
    int active = w->active + ((rep & PADW_MENU_UP) ? -1 : 1);
    if (active < SS_ITEM_TAB_BAR) active = SS_ITEM_TAB_BAR;
    if (active > 1) active = 1;
    // Leaving for the tabs needs an upward step from list 0; from list 1 the same press stops at
    // list 0.
    if (active == SS_ITEM_TAB_BAR && w->active == 0) toTabs = true;
    if (active != w->active && active >= 0) H().Sound(SE_LIST);
    w->active = static_cast<int8_t>(active);
  }
  if (w->active >= 0) {
    const int list = w->active;
    // The count test matters: in an empty list the limit below would be -1, which turns into 255
    // when stored in the byte cursor.
    if (w->count[list] && (rep & (PADW_MENU_LEFT | PADW_MENU_RIGHT))) {
      int cursor = w->cursor[list] + ((rep & PADW_MENU_LEFT) ? -1 : 1);
      if (cursor < 0) cursor = 0;
      if (cursor > static_cast<int>(w->count[list]) - 1) cursor = static_cast<int>(w->count[list]) - 1;
      if (cursor != w->cursor[list]) {
        // The cursor is still the old one here, so an unfinished slide is settled at its own
        // position before the new one begins.
        if (w->scroll[list] == SS_SCROLL_ANIMATING) DrawList(w, list);
        // The direction comes from comparing with the stored cursor and so has to be worked out
        // before the next line overwrites it.
        w->scroll[list] = cursor < w->cursor[list] ? SS_SCROLL_LEFT : SS_SCROLL_RIGHT;
        w->cursor[list] = static_cast<uint8_t>(cursor);
        c->listMoved = 1;
        H().Sound(SE_LIST);
      }
    }
    if (mode == 0) {
      // While browsing, the selection follows the cursor. In the other mode the selection stays on
      // the combine source, and setting moveSource makes DrawList hide that source.
      w->selected[list] = w->cursor[list];
      w->moveSource[list] = SS_ITEM_NONE;
    } else {
      w->moveSource[list] = w->cursor[list];
    }
  }
  for (int l = 0; l < SS_ITEM_LISTS; ++l) {
    L().Show(S, SET_MENU, kHighlight[l], w->active == l);
    StepScroll(w, l);
  }
  return toTabs;
}

// ---- Inner nodes ----------------------------------------------------------------------------------

class InnerNode : public SsNode {
 public:
  explicit InnerNode(int links) : SsNode(links) {}
  int result = RESULT_NONE;
};

// The starting node, to which viewing and a finished combination return. Its Enter clears the
// source marks so that a hidden combine source appears again.
class ListNode : public InnerNode {
 public:
  ListNode() : InnerNode(1) {}
  int Enter(SsContext* c) override {
    SsItemWork* w = SsItemWorkGet(c);
    w->moveSource[0] = w->moveSource[1] = SS_ITEM_NONE;
    DrawLists(w);
    return 0;
  }
  int Run(SsContext* c) override {
    SsItemWork* w = SsItemWorkGet(c);
    c->itemMode = 1;
    result = RESULT_NONE;
    if (SsCloseRequested(c)) {
      result = RESULT_CLOSE;
      return 0;
    }
    if (Trg() & PADW_CANCEL) {
      result = RESULT_TABS;
      H().Sound(SE_TAB);
      return 0;
    }
    if (Trg() & PADW_CONFIRM) {
      // On an empty list this is null and the press does nothing. Otherwise the entry is stored
      // for the menu, which acts on it instead of on the cursor.
      ItemEntry* e = w->active >= 0 ? SsItemUnderCursor(c, w->active) : nullptr;
      if (e) {
        w->chosen = e;
        SsNodeGoTo(this, 0, c);
      }
      return 0;
    }
    if (Navigate(c, w, 0)) {
      result = RESULT_TABS;
      H().Sound(SE_TAB);
    }
    return 0;
  }
};

struct MenuShape {
  int entries;
  int first;  // the entries' elements (two each)
  int frame;
  int title;  // three title elements
};
// Entry k uses element first + 2k, with its highlight at first + 2k + 1. For list 0 the entries
// take 35 to 40, the frame 41 and the titles 32 to 34.
constexpr MenuShape kMenus[SS_ITEM_LISTS] = {{3, 35, 41, 32}, {2, 51, 55, 48}};

// The menu over the chosen item. The list number is taken once in Enter, so Show(false) in Leave
// hides the same elements that were shown.
class MenuNode : public InnerNode {
 public:
  MenuNode() : InnerNode(3) {}
  int Enter(SsContext* c) override {
    SsItemWork* w = SsItemWorkGet(c);
    list_ = w->active < 0 ? 0 : w->active;
    cursor_ = 0;
    Show(true);
    H().Sound(SE_MENU);
    return 0;
  }
  int Leave(SsContext*) override {
    Show(false);
    return 0;
  }
  int Run(SsContext* c) override {
    SsItemWork* w = SsItemWorkGet(c);
    c->itemMode = 1;
    result = RESULT_NONE;
    const MenuShape& m = kMenus[list_];
    const uint32_t trg = Trg();
    if (trg & PADW_CANCEL) {
      SsNodeGoTo(this, 0, c);
      H().Sound(SE_BACK);
      return 0;
    }
    if (trg & PADW_CONFIRM) {
      // List 0 offers use, combine, examine in the order of the constants. List 1 has no use
      // entry: its row 0 is examine and its row 1 is combine.
      const int action = list_ == 0 ? cursor_ : (cursor_ == 0 ? MENU_EXAMINE : MENU_COMBINE);
      if (action == MENU_USE) {
        // A successful use closes the whole screen. A refused one leaves the menu open with its
        // cursor in place.
        if (ItemUse(w->chosen)) {
          result = RESULT_CLOSE;
          H().Sound(SE_USED);
        } else {
          H().Sound(SE_REFUSED);
        }
      } else if (action == MENU_EXAMINE) {
        // The caps item opens a screen of its own, so the menu reports it to SsItemScreen instead
        // of moving to the view node.
        if (w->chosen && w->chosen->id == ITEM_CAPS) {
          result = RESULT_CAPS;
        } else {
          // The view node reads both fields from the context and has no access to the menu, so
          // they are set before the move.
          c->viewEntry = w->chosen;
          c->viewModel = ScreenModelAt(SS_SLOT_VIEW);
          SsNodeGoTo(this, 2, c);
          H().Sound(SE_VIEW);
        }
      } else {
        SsNodeGoTo(this, 1, c);
        H().Sound(SE_COMBINE);
      }
      return 0;
    }
    const uint32_t rep = Rep();
    if (rep & (PADW_MENU_UP | PADW_MENU_DOWN)) {
      // Wraps both ways. Adding entries - 1 avoids a negative remainder: up from 0 in a menu of
      // three gives 2.
      cursor_ = (rep & PADW_MENU_UP) ? (cursor_ + m.entries - 1) % m.entries : (cursor_ + 1) % m.entries;
      H().Sound(SE_TAB);
    }
    Highlight();
    return 0;
  }

 private:
  void Show(bool on) {
    const MenuShape& m = kMenus[list_];
    for (int e = 0; e < 2 * m.entries; ++e) L().Show(S, SET_MENU, m.first + e, on);
    L().Show(S, SET_MENU, m.frame, on);
    for (int e = 0; e < 3; ++e) L().Show(S, SET_MENU, m.title + e, on);
    // The loop above has also shown each entry's highlight element, so Highlight must follow it to
    // leave just the cursor's one on.
    if (on) Highlight();
  }
  void Highlight() {
    const MenuShape& m = kMenus[list_];
    for (int k = 0; k < m.entries; ++k) L().Show(S, SET_MENU, m.first + 2 * k + 1, k == cursor_);
  }
  int list_ = 0;
  int cursor_ = 0;
};

// Chooses a partner for the selected item within the same list. The selected index stays on the
// source while the cursor looks for the target.
class CombineNode : public InnerNode {
 public:
  CombineNode() : InnerNode(2) {}
  int Enter(SsContext* c) override {
    SsItemWork* w = SsItemWorkGet(c);
    list_ = w->active < 0 ? 0 : w->active;
    L().Show(S, SET_MENU, kSourceFrame[list_], true);
    // Marks the source as being moved before the redraw, so DrawList hides it. The cursor still
    // stands on it, so its slot starts out empty.
    w->moveSource[list_] = w->selected[list_];
    DrawList(w, list_);
    return 0;
  }
  int Leave(SsContext* c) override {
    SsItemWork* w = SsItemWorkGet(c);
    L().SetTracks(S, SET_MENU, kSourceFrame[list_], 0xF);
    L().Show(S, SET_MENU, kSourceFrame[list_] + 1, false);
    L().Show(S, SET_MENU, kSourceFrame[list_] + 2, false);
    w->moveSource[list_] = SS_ITEM_NONE;
    return 0;
  }
  int Run(SsContext* c) override {
    SsItemWork* w = SsItemWorkGet(c);
    c->itemMode = 2;
    const uint32_t trg = Trg();
    if (trg & PADW_CANCEL) {
      // Has to be read before the cursor is put back on the source, as the two are equal
      // afterwards.
      const bool moved = w->cursor[list_] != w->selected[list_];
      w->cursor[list_] = w->selected[list_];
      w->moveSource[list_] = SS_ITEM_NONE;
      w->scroll[list_] = moved ? SS_SCROLL_REDRAW : SS_SCROLL_STILL;
      DrawList(w, list_);
      SsNodeGoTo(this, 1, c);
      return 0;
    }
    if (trg & PADW_CONFIRM) {
      ItemEntry* source = At(w, list_, w->selected[list_]);
      ItemEntry* target = At(w, list_, w->cursor[list_]);
      // Cleared first so that a value found after combining belongs to this combination and not to
      // an earlier pickup.
      g_ItemInventory.lastAdded = nullptr;
      // The cursor starts on the source, so confirming at once lands here with two equal entries
      // and is refused before ItemCombine is called.
      if (!source || !target || source == target || !ItemCombine(source, target, false)) {
        H().Sound(SE_REFUSED);
        return 0;
      }
      // Picks the entry for the cursor to follow: a newly added one, else the source if it still
      // exists, else the target.
      ItemEntry* made = g_ItemInventory.lastAdded ? g_ItemInventory.lastAdded
                        : ItemEntryPresent(source)  ? source
                                                    : target;
      // Combining can remove or add entries, so the stored indices and counts are refreshed before
      // the search below uses them.
      RebuildLists(w);
      // Both lists are searched, because the result may belong to a different list from its parts.
      // The active list and cursor then move to it.
      for (int l = 0; l < SS_ITEM_LISTS; ++l)
        for (uint32_t i = 0; i < w->count[l]; ++i)
          if (ItemEntryAt(w->list[l][i]) == made) {
            w->active = static_cast<int8_t>(l);
            w->cursor[l] = w->selected[l] = static_cast<uint8_t>(i);
          }
      w->moveSource[list_] = SS_ITEM_NONE;
      DrawLists(w);
      SsNodeGoTo(this, 0, c);
      H().Sound(SE_COMBINED);
      return 0;
    }
    Navigate(c, w, 1);
    // Navigate also handles up and down and may have switched lists. The switch is undone, as
    // source and target are both looked up in this one list.
    if (w->active != list_) w->active = static_cast<int8_t>(list_);
    return 0;
  }

 private:
  int list_ = 0;
};

}  // namespace

// ---- The shared loader -----------------------------------------------------------------------------

int SsScreenLoader::Enter(SsContext* c) {
  // A direct request starts at state 2 and so skips loading the cursor set and the short wait.
  state = c->request == direct_ ? 2 : 0;
  // The saved cursors are used just when the item screen is entered without passing through this
  // loader; a visit through it starts with fresh ones.
  c->returningFromCaps = 0;
  return 0;
}

int SsScreenLoader::Run(SsContext* c) {
  const bool direct = c->request == direct_;
  const bool fromMap = c->tabPrevious == SS_TAB_MAP && !direct;
  // Runs on each call until the loader hands over, holding the figures' dim factor at 0 when the
  // player comes from the map.
  if (fromMap)
    for (ScreenModel* m : g_SsFigures.model)
      if (m) m->factors[SS_MODEL_DIM] = 0.0f;
  switch (state) {
    case 0:
      if (!SsLoaderBegin(c, COMMON_SLOT_SET20, SET_CURSORS, 5, 2)) return 0;
      wait_ = 0;
      state = 1;
      return 0;
    case 1:
      // The counter starts at 0, so the first call already makes it negative and the wait lasts a
      // single frame.
      if (--wait_ < 0) state = 2;
      return 0;
    case 2:
      L().SetHidden(M, SET_HUD, false);
      L().SetHidden(M, SET_HUD_B, false);
      if (hud52_) L().SetHidden(M, SET_HUD_C, false);
      L().SetHidden(S, SET_MONEY, false);
      request_ = SsRequestFile(c, file_, c->loadBuffer, c->loadCapacity, false);
      // With no request granted the state stays at 2, and the whole step is repeated on the next
      // frame.
      if (request_ < 1) return 0;
      if (!fromMap) {
        SsModelsHideExtra(c);
      } else {
        // Coming from the map, the model pools are released before new ones are created, and the
        // character model is then set up again from them. Other entries just hide the extra
        // models.
        SsPoolsRelease(c);
        SsPoolsCreate(c);
        SsCharacterModelSetup();
        SsLightsRelease(c);
        H().HudFade(1);
        H().HudShowNow();
      }
      c->hideModels = 0;
      state = 3;
      return 0;
    case 3:
      // Stays here until the file has been taken over; the handover to the screen follows one call
      // later.
      if (SsLoaderTakeFile(c, request_, file_)) state = 4;
      return 0;
    default:
      if (direct) H().FadeFromBlack(0, 5, 0);
      SsNodeGoTo(this, 0, c);
      return 0;
  }
}

// ---- The model view -------------------------------------------------------------------------------

uint16_t SsViewItemId(const ItemEntry* e) {
  if (!e) return ITEM_NONE;
  const uint8_t cls = ItemGetClass(e->id);
  if (cls == ITEM_CLASS_FIREARM) return ItemEffectiveId(e);
  // For an attachment with upgradeA of 1, rounds holds the inventory index of a firearm, and that
  // firearm is shown in its place. The checks reject an index whose entry is gone or is no
  // firearm, and the attachment's own id is then used.
  if (cls == ITEM_CLASS_ATTACHMENT && e->upgradeA == 1) {
    const ItemEntry* firearm = ItemEntryAt(e->rounds);
    if (ItemEntryPresent(firearm) && ItemGetClass(firearm->id) == ITEM_CLASS_FIREARM) return ItemEffectiveId(firearm);
  }
  return e->id;
}

namespace {

// Follows the same path as SsViewItemId but answers the firearm's entry, from which the tuning
// levels are read. Null means that there are no levels to show.
const ItemEntry* LevelsEntry(const ItemEntry* e) {
  if (!e) return nullptr;
  const uint8_t cls = ItemGetClass(e->id);
  if (cls == ITEM_CLASS_FIREARM) return e;
  if (cls == ITEM_CLASS_ATTACHMENT && e->upgradeA == 1) {
    const ItemEntry* firearm = ItemEntryAt(e->rounds);
    if (ItemEntryPresent(firearm) && ItemGetClass(firearm->id) == ITEM_CLASS_FIREARM) return firearm;
  }
  return nullptr;
}

struct ExclusiveText {
  uint16_t item, message;
};
// Pairs a weapon with the message that replaces its usual one. Item 36 names itself, so its text
// stays the same either way.
constexpr ExclusiveText kExclusive[] = {{33, 256}, {35, 257}, {36, 36}, {44, 258}, {54, 259}, {55, 260}, {171, 261}};

}  // namespace

// The message number is normally the shown id itself. If one of the firearm's levels exceeds the
// regular maximum for that stat, a listed weapon takes its other text: 33 then answers 256.
uint16_t SsViewMessage(const ItemEntry* entry, uint16_t shownId) {
  const ItemEntry* firearm = LevelsEntry(entry);
  if (!firearm) return shownId;
  for (const ExclusiveText& t : kExclusive) {
    if (t.item != shownId) continue;
    for (int s = 0; s < WEAPON_STATS; ++s)
      if (ItemEntryLevel(firearm, s) > WeaponUpgradeMax(shownId, s)) return t.message;
  }
  return shownId;
}

// Caps are numbered in decimal from the first one, so item 219 becomes cap00. Other items use
// their id in hexadecimal, so item 33 becomes idm021.
void SsViewFileNames(uint16_t id, char* bin, char* tpl, char* pmd, uint32_t size) {
  const SystemWorkGame& g = g_SystemWork->game;
  if (ItemGetClass(id) == ITEM_CLASS_COLLECTIBLE) {
    const int cap = id - CAP_FIRST;
    std::snprintf(bin, size, "SS/item/cap%02d.bin", cap);
    std::snprintf(tpl, size, "SS/item/cap%02d.tpl", cap);
    std::snprintf(pmd, size, "XFile\\Obj\\cap\\cap%02d.pmd", cap);
    return;
  }
  std::snprintf(bin, size, "SS/item/idm%03x.bin", id);
  std::snprintf(tpl, size, "SS/item/idm%03x.tpl", id);
  // Just the pmd file is swapped; bin and tpl keep the item's own id. Item 17 reads idm011.bin and
  // idm011.tpl but idm072.pmd.
  uint16_t drawn = id;
  if (g.playerKind == 0 && g.costume == 4 && id == 52) drawn = 83;
  else if (id == 17) drawn = 114;
  else if (id == 109) drawn = 53;
  std::snprintf(pmd, size, "XFile\\Obj\\id\\idm%03x.pmd", drawn);
}

int SsItemViewNode::Enter(SsContext*) {
  state = 0;
  return 0;
}

// States 0 to 3 request and await the model and then its textures, state 4 binds them and begins
// the showcase, and state 5 shows the item until it is closed. A refused request keeps its state
// and is tried again on the next frame.
int SsItemViewNode::Run(SsContext* c) {
  // These buffers last for one call, so each state that needs a file name builds it again from
  // shownId.
  char bin[48], tpl[48], pmd[48];
  switch (state) {
    case 0:
      shownId = SsViewItemId(c->viewEntry);
      messageId = SsViewMessage(c->viewEntry, shownId);
      SsViewFileNames(shownId, bin, tpl, pmd, sizeof bin);
      request = DvdReadName(bin, c->modelBuffer, c->modelCapacity, 0, 0, 0, 0);
      if (request > 0) state = 1;
      return 0;
    case 1: {
      SsViewFileNames(shownId, bin, tpl, pmd, sizeof bin);
      const int answer = SsPollFile(request, bin, c->modelCapacity, &modelSize);
      if (answer == 0) return 0;
      // Textures follow the model in the same buffer, at the next multiple of 32: a model of 1000
      // bytes puts them at 1024.
      textureAt = (modelSize + 31u) & ~31u;
      state = 2;
      return 0;
    }
    case 2:
      SsViewFileNames(shownId, bin, tpl, pmd, sizeof bin);
      // The model has used up the buffer. The view goes on without textures, and the zero size
      // makes state 4 pass a null pointer for them.
      if (textureAt >= c->modelCapacity) {
        textureSize = 0;
        state = 4;
        return 0;
      }
      request = DvdReadName(tpl, c->modelBuffer + textureAt, c->modelCapacity - textureAt, 0, 0, 0, 0);
      if (request > 0) state = 3;
      return 0;
    case 3: {
      SsViewFileNames(shownId, bin, tpl, pmd, sizeof bin);
      const int answer = SsPollFile(request, tpl, c->modelCapacity - textureAt, &textureSize);
      // A failed read also ends the wait, so a missing texture file can't hold up the view.
      if (answer != 0) state = 4;
      return 0;
    }
    case 4: {
      SsViewFileNames(shownId, bin, tpl, pmd, sizeof bin);
      ModelObject* model = c->viewModel;
      // Without a live model or model data the binding is skipped, yet the showcase and the text
      // still start.
      if (model && UnitIsLive(model)) {
        if (modelSize && ModelSetData(model, c->modelBuffer, modelSize, textureSize ? c->modelBuffer + textureAt : nullptr,
                                      textureSize)) {
          model->flags |= MODEL_VIEWED;
          ModelPmdAttach(pmd, model, nullptr, 1);
          if (shownId == 6 || shownId == 25 || shownId == 28) model->drawClass = 1;
          const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{kViewVolume, kViewVolume, 0.0f, 0.0f};
          ModelVolumeSet(&model->volume, 0, 0, &centre, &size, 0);
          model->Update();
        }
      }
      // For a fitted attachment these are the levels of the firearm it sits on, matching the id
      // shown.
      if (const ItemEntry* firearm = LevelsEntry(c->viewEntry)) {
        uint8_t levels[WEAPON_STATS];
        for (int s = 0; s < WEAPON_STATS; ++s) levels[s] = static_cast<uint8_t>(ItemEntryLevel(firearm, s));
        H().ShowcaseParams(levels);
      }
      // Items and caps both take the showcase's interactive examine view.
      H().ShowcaseBegin(shownId, model, SHOWCASE_EXAMINE);
      // Marks that no cap tune is playing; the checks before MusicStop depend on it.
      capTune = -1;
      state = 5;
      return 0;
    }
    default: {
      H().ShowcaseFrame();
      H().ShowcaseDraw();
      int x = 0, y = 0;
      MenuTextPosition({M, SET_VIEW_TEXT, EL_VIEW_TEXT}, &x, &y);
      L().MesStyle(WINDOW_VIEW, STYLE_VIEW);
      L().MesOpen(messageId, x, y, MES_BANK2 | MES_IMMEDIATE, WINDOW_VIEW, 0, 0);
      const uint32_t trg = Trg();
      const bool cap = ItemGetClass(shownId) == ITEM_CLASS_COLLECTIBLE;
      if (cap && (trg & PADW_CAP_TUNE)) {
        // A second press stops the running tune before starting it again, so one handle is enough
        // to keep track of it.
        if (capTune >= 0) H().MusicStop(capTune);
        // The tune number is the item id less 20, so the first cap, 219, plays 199.
        capTune = H().MusicPlay(MUSIC_EVENT, shownId - CAP_TUNE_BASE, BGM_FLAGS_SCREEN_MUSIC);
      }
      if (trg & (PADW_CANCEL | PADW_CONFIRM)) {
        H().ShowcaseEnd();
        H().LightGroupOff(LIGHT_GROUP_VIEW);
        // The model's data lies in the context's model buffer, which the next view reads over, so
        // the model must not stay marked as bound to it.
        if (c->viewModel) c->viewModel->flags &= ~UNIT_DATA_BOUND;
        L().MesClose(WINDOW_VIEW);
        if (capTune >= 0) H().MusicStop(capTune);
        capTune = -1;
        SsNodeGoTo(this, 0, c);
        H().Sound(SE_BACK);
      }
      return 0;
    }
  }
}

// ---- The item screen ------------------------------------------------------------------------------

int SsItemIcon(uint16_t item) {
  for (size_t i = 0; i < sizeof kIcons / sizeof kIcons[0]; ++i)
    if (kIcons[i] == item) return static_cast<int>(i);
  // An id missing from the table gets picture 0, the same as the table's first entry.
  return 0;
}

SsItemWork* SsItemWorkGet(SsContext* c) { return static_cast<SsItemWork*>(c->itemWork); }

ItemEntry* SsItemUnderCursor(SsContext* c, int list) {
  // Null stands for no work, a list number out of range such as the tab bar's, or an empty list,
  // so callers need a single test.
  SsItemWork* w = SsItemWorkGet(c);
  return w && list >= 0 && list < SS_ITEM_LISTS ? At(w, list, w->cursor[list]) : nullptr;
}

int SsItemScreen::Enter(SsContext* c) {
  state = 0;
  inner[INNER_LIST] = SsNodeCreate<ListNode>();
  inner[INNER_MENU] = SsNodeCreate<MenuNode>();
  inner[INNER_COMBINE] = SsNodeCreate<CombineNode>();
  inner[INNER_VIEW] = SsNodeCreate<SsItemViewNode>();
  // The link numbers are those the nodes pass to SsNodeGoTo. Combining goes to the list by link 0
  // on success and back to the menu by link 1 on cancel.
  SsNodeLink(inner[INNER_LIST], 0, inner[INNER_MENU]);
  SsNodeLink(inner[INNER_MENU], 0, inner[INNER_LIST]);
  SsNodeLink(inner[INNER_MENU], 1, inner[INNER_COMBINE]);
  SsNodeLink(inner[INNER_MENU], 2, inner[INNER_VIEW]);
  SsNodeLink(inner[INNER_COMBINE], 0, inner[INNER_LIST]);
  SsNodeLink(inner[INNER_COMBINE], 1, inner[INNER_MENU]);
  SsNodeLink(inner[INNER_VIEW], 0, inner[INNER_LIST]);
  current = inner[INNER_LIST];

  SsCameraSetup(&g_SystemWork->camera);
  SsScreenTextures(c, ITEM_SLOT_TEXTURES);
  if (!L().IsLoaded(S, SET_CURSORS)) SsLoadSet(S, c->commonData, c->commonDataSize, COMMON_SLOT_SET20, SET_CURSORS, 5, 2);
  SsLoadSet(P, c->screenData, c->screenDataSize, ITEM_SLOT_PANELS, SET_PANELS, 5, 6);
  for (int list = 0; list < SS_ITEM_LISTS; ++list)
    for (int k = 0; k < SS_ITEM_SLOTS_SHOWN; ++k) {
      const int set = LABEL_SETS + SS_ITEM_SLOTS_SHOWN * list + k;
      SsLoadSet(P, c->commonData, c->commonDataSize, COMMON_SLOT_LABELS, set, 5, 5);
      L().Show(P, set, SsCountAnchor(set), false);
      // Attached to the slot's element, the count label moves with the panel when it slides.
      L().Attach(P, set, SsCountAnchor(set), SET_PANELS, kSlots[list][k]);
    }
  SsLoadSet(S, c->screenData, c->screenDataSize, ITEM_SLOT_MENU, SET_MENU, 5, 4);
  SsLoadSet(S, c->commonData, c->commonDataSize, COMMON_SLOT_SET30, SET_TITLE, 13, 1);
  L().Show(S, SET_TITLE, 0, false);
  L().Show(S, SET_TITLE, 2, false);
  // The two elements after each source frame, 96 and 112. CombineNode hides the same ones again
  // when it leaves.
  for (int e : {97, 98, 113, 114}) L().Show(S, SET_MENU, e, false);
  for (int e : {96, 112}) L().SetFrame(S, SET_MENU, e, 0);
  uint32_t length = 0;
  {
    const void* lights = SsCommonSlot(c, COMMON_SLOT_LIGHTS, &length);
    SsLightsCreate(c, lights, length);
  }
  if (c->tabPrevious == SS_TAB_MAP && !ItemsOnly(c)) {
    c->hudState = 0;
    c->hudTimer = 10;
  }
  SsScreenText(BANK_SCREEN, c->screenData, c->screenDataSize, ITEM_SLOT_TEXT);
  auto* w = static_cast<SsItemWork*>(MemAllocClear(sizeof(SsItemWork), "ss_item", 0, 0, MEM_AREA_CURRENT, 16));
  c->itemWork = w ? new (w) SsItemWork() : nullptr;
  SsTabShow(c, false);
  // The nodes exist already, but Run tests the work first and so never steps them without it.
  if (!w) return 0;
  RebuildLists(w);
  // Recorded before the first slide can move a panel; StepScroll and Leave put the panels back to
  // these positions.
  for (int l = 0; l < SS_ITEM_LISTS; ++l) L().GetPosition(P, SET_PANELS, kPanel[l], &w->homeX[l], &w->homeY[l]);
  // Comes after RebuildLists, whose clamping works on the old cursors, and before the list node's
  // Enter, which draws around the restored ones.
  if (c->returningFromCaps) {
    w->active = g_SsItemSaved.active;
    for (int l = 0; l < SS_ITEM_LISTS; ++l) w->cursor[l] = w->selected[l] = g_SsItemSaved.cursor[l];
    c->returningFromCaps = 0;
  }
  current->Enter(c);
  H().Sound(SE_OPEN);
  return 0;
}

int SsItemScreen::Leave(SsContext* c) {
  SsItemWork* w = SsItemWorkGet(c);
  // Lets an open menu or combine node hide its elements. It has to come before the nodes are
  // destroyed and the work is freed, since CombineNode's Leave still writes to it.
  if (current) current->Leave(c);
  for (SsNode*& n : inner) {
    SsNodeDestroy(n);
    n = nullptr;
  }
  current = nullptr;
  for (int l = 0; l < SS_ITEM_LISTS; ++l) {
    // A panel caught in mid-slide goes back to its home position, as the layout set outlives this
    // screen's work.
    if (w && w->scroll[l] != SS_SCROLL_STILL) L().SetPosition(P, SET_PANELS, kPanel[l], w->homeX[l], w->homeY[l]);
    L().SetFrame(P, SET_PANELS, kPanel[l], 0);
  }
  L().SetFrame(S, SET_MENU, 0, 0);
  L().SetFrame(S, SET_MENU, 5, 0);
  L().SetFrame(S, SET_TITLE, 1, 0);
  L().MesClose(WINDOW_DESCRIPTION);
  if (w) MemFree(w);
  c->itemWork = nullptr;
  // Polled after the work is freed, so it asks the layout alone: the close is complete when the
  // first panel's animation has ended.
  c->closeCallback = [](SsContext*) { return MenuLayoutGet().Ended(P, SET_PANELS, kPanel[0]) ? 1 : 0; };
  if (c->tabCursor == SS_TAB_MAP) {
    H().HudShowAnimated();
    c->hudState = 1;
  }
  return 0;
}

int SsItemScreen::Run(SsContext* c) {
  SsItemWork* w = SsItemWorkGet(c);
  // Without its work the screen just waits for a close request and leaves by link 5.
  if (!w || !current) {
    if (SsCloseRequested(c)) SsNodeGoTo(this, 5, c);
    return 0;
  }
  const uint32_t trg = Trg();
  // The description stays up in the list, the menu and while combining. The model view opens its
  // own text window, and on the tab bar no item is under the cursor.
  if (current != inner[INNER_VIEW] && w->active != SS_ITEM_TAB_BAR) {
    ItemEntry* e = SsItemUnderCursor(c, w->active);
    if (e) {
      int x = 0, y = 0;
      MenuTextPosition({S, SET_TITLE, EL_DESCRIPTION}, &x, &y);
      L().MesCharSize(WINDOW_DESCRIPTION, GLYPH_WIDTH, GLYPH_HEIGHT);
      L().MesOpen(e->id, x, y, MES_BANK3 | MES_IMMEDIATE, WINDOW_DESCRIPTION, 0, 0);
    } else {
      L().MesClose(WINDOW_DESCRIPTION);
    }
  }
  // While the tab bar is active the inner nodes don't run, so one press can't act on both the tabs
  // and the list.
  if (w->active == SS_ITEM_TAB_BAR) {
    const SsTabResult tab = SsTabUpdate(c);
    if (tab.confirmed) {
      switch (c->tabSelected) {
        case SS_TAB_ITEMS:
          w->active = 0;
          SsTabShow(c, false);
          H().Sound(SE_LIST);
          break;
        case SS_TAB_CASE: SsNodeGoTo(this, 0, c); break;
        case SS_TAB_MAP: SsNodeGoTo(this, 2, c); break;
        case SS_TAB_FILES: SsNodeGoTo(this, 3, c); break;
        default: SsNodeGoTo(this, 5, c); break;
      }
    } else if (trg & PADW_MENU_DOWN) {
      w->active = 0;
      SsTabShow(c, false);
      H().Sound(SE_LIST);
    }
    return 0;
  }
  SsNode* running = current;
  running->Run(c);
  // The view node is no InnerNode: only the list and the menu answer a result.
  const bool answers = running == inner[INNER_LIST] || running == inner[INNER_MENU];
  const int result = answers ? static_cast<InnerNode*>(running)->result : RESULT_NONE;
  if (running == inner[INNER_LIST]) {
    if (result == RESULT_CLOSE) {
      c->status |= SS_STATUS_ITEMS;
      SsNodeGoTo(this, 5, c);
    } else if (result == RESULT_TABS) {
      c->status |= SS_STATUS_ITEMS;
      w->active = SS_ITEM_TAB_BAR;
      c->tabCursor = SS_TAB_ITEMS;
      SsTabShow(c, true);
    } else if (!ItemsOnly(c) && running->next == running && (trg & PADW_TAB_NEXT)) {
      c->status = 0;
      c->tabPrevious = SS_TAB_ITEMS;
      SsNodeGoTo(this, 0, c);
    }
  } else if (running == inner[INNER_MENU]) {
    // Tabs and caps share the value 2, so the result has a meaning only together with the node
    // that gave it: from the menu it stands for caps.
    if (result == RESULT_CLOSE) {
      c->status |= SS_STATUS_ITEMS;
      SsNodeGoTo(this, 5, c);
    } else if (result == RESULT_CAPS) {
      // Saved before the move, because Leave frees the work that holds these cursors.
      g_SsItemSaved.active = w->active;
      for (int l = 0; l < SS_ITEM_LISTS; ++l) g_SsItemSaved.cursor[l] = w->cursor[l];
      SsNodeGoTo(this, 4, c);
      H().Sound(SE_VIEW);
    }
  }
  if (current) current = running->next;
  return 0;
}
