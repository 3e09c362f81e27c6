/*
 * Runs the caps screen, from loading its file to handing control back to the item screen.
 * SsCapLoader fades out, swaps the loaded data and goes to its linked node; SsCapScreen then
 * builds a grid node and a view node and runs one of them per frame, following the next pointer of
 * the node that ran. Cursor, viewed cap and lights live in the shared SsContext, so Enter and
 * Leave must stay paired. On the way back to the items, Leave registers SsCapReturn to finish the
 * transition.
 */
#include "prog/menu/subscreen/ss_cap.h"

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/menu/seam/menu_layout.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_item.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/work.h"

// Ordered by cursor index, six to a row. Items 240 to 243 close the four rows, at indices 5, 11,
// 17 and 23, so an item number cannot be worked out from its index.
const uint16_t kSsCapItems[SS_CAPS] = {220, 221, 222, 223, 224, 240, 225, 226, 227, 228, 229, 241,
                                       230, 231, 232, 233, 234, 242, 235, 236, 237, 238, 239, 243};

namespace {

constexpr int M = MENU_LAYOUT_MAIN, S = MENU_LAYOUT_SCREEN;
MenuLayout& L() { return MenuLayoutGet(); }
MenuHost& H() { return MenuHostGet(); }
uint32_t Trg() { return static_cast<uint32_t>(g_PadWork.TRG); }
uint32_t Rep() { return static_cast<uint32_t>(g_PadWork.REP); }

enum : uint32_t { CAP_SLOT_TEXT = 3, CAP_SLOT_TEXTURES = 4, CAP_SLOT_GRID = 5, COMMON_SLOT_CAP_LIGHTS = 19, COMMON_SLOT_LIGHTS = 17 };
enum : int { SET_GRID = 20, SET_TABS = 0, SET_MONEY = 2, SET_HUD = 33, SET_HUD_B = 50, SET_HUD_C = 52, SET_VIEW_TEXT = 39 };
enum : int { EL_CURSOR = 254, EL_TEXT_FRAME = 255, CAP_PICTURE_BASE = 219 };
enum : int { RESULT_STAY = 0, RESULT_ITEMS = 1, RESULT_CLOSE = 2 };
enum : int { SE_BACK = 5, SE_VIEW = 26, SE_MOVE = 10 };
enum : int { BANK_SCREEN = 2, WINDOW_TEXT = 0, STYLE_TEXT = 2, LANGUAGE_JAPANESE = 0 };
enum : int { FADE_FRAMES = 5, RETURN_FADE_FRAMES = 7 };

class SsCapGridNode : public SsNode {
 public:
  SsCapGridNode() : SsNode(1) {}
  // Refreshes the pictures and the cursor, then handles at most one action: close wins over
  // cancel, cancel over confirm, and the cursor moves only when none of them was pressed.
  int Run(SsContext* c) override {
    result = RESULT_STAY;
    SsCapCursor* cur = SsCapCursorGet(c);
    if (!cur) return 0;
    for (int slot = 0; slot < SS_CAPS; ++slot) {
      const bool owned = ItemFind(kSsCapItems[slot]) != nullptr;
      // Elements count from 1 and pictures follow the item number, not the slot: slot 5 holds item
      // 240, so element 6 gets picture 240 - 219 = 21.
      if (owned) L().SetPicture(S, SET_GRID, slot + 1, kSsCapItems[slot] - CAP_PICTURE_BASE);
      L().Show(S, SET_GRID, slot + 1, owned);
    }
    // The cursor is placed before the pad is read, so a move made in this run becomes visible in
    // the next.
    float x = 0.0f, y = 0.0f;
    L().GetPosition(S, SET_GRID, cur->index + 1, &x, &y);
    L().SetPosition(S, SET_GRID, EL_CURSOR, x, y);
    const uint32_t trg = Trg();
    if (trg & PADW_MENU_CLOSE) {
      result = RESULT_CLOSE;
      return 0;
    }
    if (trg & PADW_CANCEL) {
      result = RESULT_ITEMS;
      H().Sound(SE_BACK);
      return 0;
    }
    if (trg & PADW_CONFIRM) {
      // Confirming on a cap that is not owned does nothing, not even a sound. For an owned one the
      // entry and the model are stored before the change of node, because the view takes them from
      // the context.
      if (const ItemEntry* cap = ItemFind(kSsCapItems[cur->index])) {
        c->viewEntry = cap;
        c->viewModel = ScreenModelAt(SS_SLOT_VIEW);
        SsNodeGoTo(this, 0, c);
        H().Sound(SE_VIEW);
      }
      return 0;
    }
    const uint32_t rep = Rep();
    const uint8_t before = cur->index;
    int row = cur->row, column = cur->column;
    if (rep & PADW_MENU_DOWN) --row;
    if (rep & PADW_MENU_UP) ++row;
    if (rep & PADW_MENU_LEFT) --column;
    if (rep & PADW_MENU_RIGHT) ++column;
    // The size is added first because the remainder of a negative number is negative in C++: row
    // -1 becomes (-1 + 4) % 4 = 3, and column 6 becomes 12 % 6 = 0 in the same row.
    row = (row + SS_CAP_ROWS) % SS_CAP_ROWS;
    column = (column + SS_CAP_COLUMNS) % SS_CAP_COLUMNS;
    cur->row = static_cast<uint8_t>(row);
    cur->column = static_cast<uint8_t>(column);
    cur->index = static_cast<uint8_t>(column + SS_CAP_COLUMNS * row);
    // Opposite directions held together cancel out, leave the index as it was and make no sound.
    if (cur->index != before) H().Sound(SE_MOVE);
    return 0;
  }
  int result = RESULT_STAY;
};

}  // namespace

// Valid only between the screen's Enter and Leave, and null if the allocation failed, so callers
// test it.
SsCapCursor* SsCapCursorGet(SsContext* c) { return static_cast<SsCapCursor*>(c->capWork); }

int SsCapLoader::Enter(SsContext* c) {
  // A direct request for the view skips the fade-out and starts with the file request.
  state = c->request == SS_REQUEST_CAP_VIEW ? 2 : 0;
  return 0;
}

int SsCapLoader::Run(SsContext* c) {
  switch (state) {
    case 0:
      H().FadeToBlack(0, FADE_FRAMES, 0);
      state = 1;
      return 0;
    case 1:
      if (!H().FadeRunning(0)) state = 2;
      return 0;
    case 2:
      for (int set : {SET_HUD, SET_HUD_B, SET_HUD_C}) L().SetHidden(M, set, true);
      L().SetHidden(S, SET_MONEY, true);
      L().SetHidden(S, SET_TABS, true);
      request_ = SsRequestFile(c, "ss_cap.dat", c->loadBuffer, c->loadCapacity, false);
      // A handle below 1 means the request was not taken: the state stays at 2 and the next run
      // tries again. The unloading and releasing below therefore happens once, after a request has
      // been accepted.
      if (request_ < 1) return 0;
      SsUnloadScreenSets();
      SsUnloadPanelSets();
      SsOpenHook();
      SsModelsHideExtra(c);
      SsLightsRelease(c);
      c->hudState = 1;
      c->hudTimer = 0;
      state = 3;
      return 0;
    case 3:
      if (SsLoaderTakeFile(c, request_, "ss_cap.dat")) state = 4;
      return 0;
    default:
      H().FadeFromBlack(0, FADE_FRAMES, 0);
      SsNodeGoTo(this, 0, c);
      return 0;
  }
}

int SsCapScreen::Enter(SsContext* c) {
  state = 0;
  result = RESULT_STAY;
  grid = SsNodeCreate<SsCapGridNode>();
  view = SsNodeCreate<SsItemViewNode>();
  // Link 0 of each node is the other one, so the same SsNodeGoTo call leads from grid to view and
  // back.
  SsNodeLink(grid, 0, view);
  SsNodeLink(view, 0, grid);
  SsScreenTextures(c, CAP_SLOT_TEXTURES);
  SsLoadSet(S, c->screenData, c->screenDataSize, CAP_SLOT_GRID, SET_GRID, 5, 6);
  uint32_t length = 0;
  {
    const void* lights = SsCommonSlot(c, COMMON_SLOT_CAP_LIGHTS, &length);
    SsLightsCreate(c, lights, length);
  }
  SsScreenText(BANK_SCREEN, c->screenData, c->screenDataSize, CAP_SLOT_TEXT);
  SsTabShow(c, false);
  // The placement new gives the cleared block its start values, the first cap. Leave frees it with
  // MemFree and no destructor call, which is enough for three plain bytes.
  auto* cursor = static_cast<SsCapCursor*>(MemAllocClear(sizeof(SsCapCursor), "ss_cap", 0, 0, MEM_AREA_CURRENT, 16));
  c->capWork = cursor ? new (cursor) SsCapCursor() : nullptr;
  // Opening straight at the view sets only the model; viewEntry stays as the context already holds
  // it.
  if (c->request == SS_REQUEST_CAP_VIEW) {
    c->viewModel = ScreenModelAt(SS_SLOT_VIEW);
    current = view;
  } else {
    current = grid;
  }
  if (current) current->Enter(c);
  return 0;
}

int SsCapScreen::Leave(SsContext* c) {
  // The active node leaves first, while the cursor work and both nodes still exist. The cap lights
  // are then replaced by the common ones before anything is freed.
  if (current) current->Leave(c);
  SsLightsRelease(c);
  uint32_t length = 0;
  {
    const void* lights = SsCommonSlot(c, COMMON_SLOT_LIGHTS, &length);
    SsLightsCreate(c, lights, length);
  }
  if (result == RESULT_ITEMS) {
    H().FadeSet(0, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, RETURN_FADE_FRAMES, 0);
    c->tabPrevious = 0;
    c->closeCallback = SsCapReturn;
  } else {
    c->closeCallback = nullptr;
  }
  if (c->capWork) MemFree(c->capWork);
  c->capWork = nullptr;
  SsNodeDestroy(grid);
  SsNodeDestroy(view);
  grid = view = current = nullptr;
  return 0;
}

int SsCapScreen::Run(SsContext* c) {
  // Japanese text needs another frame: x and width are replaced, while y and height are read back
  // and kept. It is repeated on every run.
  if (g_OptionWork->language == LANGUAGE_JAPANESE) {
    float x, y, w, h;
    L().GetPosition(S, SET_GRID, EL_TEXT_FRAME, &x, &y);
    L().SetPosition(S, SET_GRID, EL_TEXT_FRAME, -147.0f, y);
    L().GetSize(S, SET_GRID, EL_TEXT_FRAME, &w, &h);
    L().SetSize(S, SET_GRID, EL_TEXT_FRAME, 219.0f, h);
    L().GetPosition(M, SET_VIEW_TEXT, EL_TEXT_FRAME, &x, &y);
    L().SetPosition(M, SET_VIEW_TEXT, EL_TEXT_FRAME, 33.0f, y);
    L().GetSize(M, SET_VIEW_TEXT, EL_TEXT_FRAME, &w, &h);
    L().SetSize(M, SET_VIEW_TEXT, EL_TEXT_FRAME, 408.0f, h);
  }
  L().MesStyle(WINDOW_TEXT, STYLE_TEXT);
  if (result != RESULT_STAY || !current) return 0;
  SsNode* running = current;
  running->Run(c);
  if (running == grid) {
    // The grid's result is copied to the screen because Leave reads it after this to choose
    // between the return fade and a plain close. Once it is set, the check above stops further
    // runs of the nodes.
    const int r = static_cast<SsCapGridNode*>(grid)->result;
    if (r == RESULT_ITEMS || r == RESULT_CLOSE) {
      result = r;
      c->status |= SS_STATUS_CAPS;
      SsNodeGoTo(this, r == RESULT_ITEMS ? 0 : 1, c);
      return 0;
    }
  }
  current = running->next;
  return 0;
}

int SsCapReturn(SsContext* c) {
  // Waits for the fade to black that Leave began, so the tabs reappear unseen. Then the HUD state
  // set by the loader goes back to 0 and the picture fades in.
  if (MenuHostGet().FadeRunning(0)) return 0;
  MenuLayoutGet().SetHidden(S, SET_TABS, false);
  c->hudState = 0;
  c->hudTimer = 0;
  MenuHostGet().HudFade(0);
  MenuHostGet().FadeSet(0, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, RETURN_FADE_FRAMES, FADE_MODE_END_OFF);
  c->returningFromCaps = 1;
  return 1;
}
