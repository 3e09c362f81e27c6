/*
 * Runs the options menu as a state machine stepped once a frame: newly pressed buttons move a
 * cursor or change the state, then the rows are recoloured and the help text is shown.
 * OptionMenuOpen must come first, since it resets the shared menu state and loads the layouts and
 * textures the steps work on; OptionMenuClose releases them and shows the HUD again. The menus
 * take turns in layout set 42, so changing menu means unloading one and loading the next. The
 * settings sub-menu edits working copies, which reach the option bits only on confirm.
 */
#include "prog/menu/option/option_menu.h"

#include "prog/menu/seam/menu_host.h"
#include "prog/menu/seam/menu_layout.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/runtime/seam/rt_menu_port.h"
#include "prog/scenario/data/read.h"

#include <initializer_list>

OptionMenu g_OptionMenu;

namespace {

constexpr int M = MENU_LAYOUT_MAIN;
enum : int { SET_MENU = 42, SET_BACKGROUND = 43, SET_HUD = 33, SET_HUD_B = 32, SET_HUD_C = 35, SET_HUD_D = 50, SET_HUD_E = 52 };
// OptionMenuOpen hides these sets and OptionMenuClose shows them again, so both must walk the same
// list.
constexpr int kHudSets[] = {SET_HUD, SET_HUD_B, SET_HUD_C, SET_HUD_D, SET_HUD_E};
enum : int { TEXTURE_OWNER = 10 };
// The options package's slots.
enum : uint32_t {
  SLOT_TEXTURES = 7,
  SLOT_BACKGROUND = 8,
  SLOT_MAIN = 9,
  SLOT_DATA = 10,
  SLOT_SETTINGS = 11,
  SLOT_SCREEN = 15,
};
enum : int { BUCKET = 13, PRIORITY_BACKGROUND = 4, PRIORITY_MENU = 3 };
enum : int { EL_HIGHLIGHT = 8 };
// Help messages, window 0 at (100, 245); the French settings' item 2 stands 16 pixels higher.
enum : int { HELP_WINDOW = 0, HELP_X = 100, HELP_Y = 245, HELP_FRENCH_RAISE = 16, LANGUAGE_FRENCH = 4 };
// Both help values already contain MES_IMMEDIATE: 148 is 128 + 16 + 4 and 145 is 128 + 16 + 1.
// Neither contains MES_QUESTION, which Ask adds.
enum : uint32_t { HELP_IN_GAME = 148, HELP_TITLE = 145, MES_IMMEDIATE = 0x80, MES_QUESTION = 0x40 };
enum : int { FONT_IN_GAME = 0, FONT_TITLE = 4 };
enum : int { QUESTION_RESTART = 167, QUESTION_QUIT = 153 };
enum : int {
  SE_ITEM = 52,
  SE_VALUE = 53,
  SE_ENTER = 54,
  SE_QUESTION = 55,
  SE_CONFIRMED = 56,
  SE_BACK = 57,
  SE_SET = 58,
  SE_OPEN = 51,
};
// The system flags that end the game: the soft-reset request (the first byte of SystemWork 1), else
// flag 16.
enum : uint32_t { SYS_FLAG_NUMBER_RESET = 5, SYS_FLAG_NUMBER_QUIT = 16, GAME_FLAG_NUMBER_NO_VIBRATION = 16 };
enum : uint32_t { PROGRESS_WEAPON_STYLE = 80 };
enum : int { VIBRATION_FRAMES = 10, VIBRATION_LEVEL = 255 };
enum : uint16_t { ROOM_REPORT = 556 };
enum : int { SET_REPORT = 44, TEXTURE_REPORT = 6 };
enum : int { DISPLAY_WIDTH = 512, DISPLAY_HEIGHT = 448 };

constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr uint8_t kGrey[4] = {64, 64, 64, 255};
constexpr uint8_t kInvisible[4] = {0, 0, 0, 0};

// The menus: their items' elements and help messages.
constexpr int kMainElements[5] = {2, 3, 4, 5, 6};
constexpr int kMainHelp[5] = {144, 145, 146, 147, 148};
constexpr int kDataElements[4] = {2, 3, 4, 5};
constexpr int kDataHelp[4] = {150, 151, 152, 149};
// Element, help message and SET_ constant share one index, so a row has to be changed in all three
// places: cursor 2 is element 17, message 161 and SET_WEAPON_STYLE.
constexpr int kSettingsElements[5] = {2, 5, 17, 33, 9};
constexpr int kSettingsHelp[5] = {154, 155, 161, 180, 149};
constexpr int kScreenElements[2] = {21, 22};
enum : int { DATA_RESTART = 0, DATA_LOAD = 1, DATA_QUIT = 2, DATA_BACK = 3 };
enum : int { SET_INVERT = 0, SET_VIBRATION = 1, SET_WEAPON_STYLE = 2, SET_SCREEN = 3, SET_BACK = 4 };
// Data sub-menu steps.
enum : uint8_t { DATA_LIST = 0, DATA_ASKING = 1, DATA_QUITTING = 2 };

OptionMenu& Menu() { return g_OptionMenu; }
MenuLayout& L() { return MenuLayoutGet(); }
MenuHost& H() { return MenuHostGet(); }
uint32_t Trg() { return static_cast<uint32_t>(g_PadWork.TRG); }

const uint8_t* Slot(uint32_t slot, uint32_t* length) {
  return DataPackSlotSized(g_SystemWork->optionData, OptionDataSize(), slot, length);
}

// Loads a package slot's block into a layout set. It does not unload what the set held, so callers
// that replace a menu unload set 42 first.
void LoadInto(uint32_t slot, int set, int priority) {
  uint32_t length = 0;
  const uint8_t* block = Slot(slot, &length);
  L().Load(M, block, length, LAYOUT_ALL, set, BUCKET, priority);
}

// Gives element `to` the height of element `from` and keeps its own x, which is how rows close up
// over hidden ones.
void CopyY(int from, int to) {
  float x, y, x2, y2;
  L().GetPosition(M, SET_MENU, from, &x, &y);
  L().GetPosition(M, SET_MENU, to, &x2, &y2);
  L().SetPosition(M, SET_MENU, to, x2, y);
}

void LoadMain() {
  L().Unload(M, LAYOUT_ALL, SET_MENU);
  LoadInto(SLOT_MAIN, SET_MENU, PRIORITY_MENU);
  // Items 2 and 3 are hidden, so the leave row (element 6) moves up to the height of item 2
  // (element 4).
  CopyY(4, 6);
}

void LoadBackground() {
  LoadInto(SLOT_BACKGROUND, SET_BACKGROUND, PRIORITY_BACKGROUND);
  // In the game the background jumps to the end of its track; over the title the track is left as
  // loaded.
  if (Menu().mode == OPTION_MENU_IN_GAME) L().SetFrame(M, SET_BACKGROUND, 0, L().EndTime(M, SET_BACKGROUND, 0));
}

bool FirstItemGreyed() { return (g_SystemWork->game.status3 & STATUS3_TITLE) != 0; }
bool BonusMode() { return (g_SystemWork->sysFlags & (SYS_FLAG_BONUS | SYS_FLAG_TIMED)) != 0; }

// Kinds 0 and 4 can always choose the style. For other kinds the row is grey until the side story
// flag or progress flag 80 is set.
bool WeaponStyleGreyed() {
  const uint8_t kind = g_SystemWork->game.playerKind;
  return kind != 0 && kind != 4 && !(g_SystemWork->sysFlags & SYS_FLAG_SIDE_STORY) &&
         !GameProgressFlagTest(PROGRESS_WEAPON_STYLE);
}

// Uses the flags and font that OptionMenuOpen chose for the mode, so nothing may call this before
// them.
void Help(int message, int y = HELP_Y) {
  L().MesOpen(message, HELP_X, y, Menu().helpFlags, HELP_WINDOW, 0, Menu().font);
}

// Colours the items: the cursor's takes the highlight's colour, greyed ones grey, hidden ones none,
// the others white.
template <int N, typename Greyed, typename Hidden>
void Paint(const int (&elements)[N], int cursor, Greyed greyed, Hidden hidden) {
  uint8_t highlight[4] = {};
  // The colour is read anew at each call, so the cursor's row follows the highlight element's
  // colour track.
  L().GetColour(M, SET_MENU, EL_HIGHLIGHT, highlight);
  for (int i = 0; i < N; ++i) {
    // The order of the tests matters: the cursor wins over hidden and hidden over greyed, so a
    // greyed row under the cursor is still drawn highlighted.
    const uint8_t* c = i == cursor ? highlight : hidden(i) ? kInvisible : greyed(i) ? kGrey : kWhite;
    L().SetColour(M, SET_MENU, elements[i], c);
  }
}

// Moves a cursor within [0, last] by the newly pressed up and down bits, skipping what `skip` says;
// sound 52 on a change. True when it moved.
// The cursor put on an item: a change restarts the highlight's colour track.
void Select(uint8_t& cursor, uint8_t item) {
  if (cursor != item) L().SetFrame(M, SET_MENU, EL_HIGHLIGHT, 0);
  cursor = item;
}

template <typename Skip>
bool Move(uint8_t& cursor, int last, Skip skip) {
  const uint32_t trg = Trg();
  int step = (trg & PADW_MENU_UP) ? -1 : (trg & PADW_MENU_DOWN) ? 1 : 0;
  if (!step) return false;
  // An int, because stepping up from 0 must give -1; in a uint8_t it would become 255.
  int c = cursor;
  // The range is tested before `skip`, so `skip` is asked about real rows only. Running off either
  // end leaves the cursor where it was; there is no wrap-around.
  do c += step;
  while (c >= 0 && c <= last && skip(c));
  if (c < 0 || c > last) return false;
  cursor = static_cast<uint8_t>(c);
  L().SetFrame(M, SET_MENU, EL_HIGHLIGHT, 0);
  H().Sound(SE_ITEM);
  return true;
}

// Marks the working value: the picture of the current choice takes the highlight colour and the
// other one white. With `shown` false both are hidden.
void Pictures(int on, int off, bool value, bool shown) {
  uint8_t highlight[4] = {};
  L().GetColour(M, SET_MENU, EL_HIGHLIGHT, highlight);
  L().SetColour(M, SET_MENU, on, value ? highlight : kWhite);
  L().SetColour(M, SET_MENU, off, value ? kWhite : highlight);
  L().Show(M, SET_MENU, on, shown);
  L().Show(M, SET_MENU, off, shown);
}

// Marks the stored value: one of the two marks is visible, or neither when `shown` is false.
void Saved(int on, int off, bool value, bool shown) {
  L().Show(M, SET_MENU, on, shown && value);
  L().Show(M, SET_MENU, off, shown && !value);
}

// Leaves `item` alone, so the main menu's cursor returns to the row the sub-menu was entered from.
void ToMain() {
  OptionMenu& m = Menu();
  LoadMain();
  m.state = OPTION_STATE_MAIN;
  m.subState = DATA_LIST;
  H().Sound(SE_BACK);
}

// Only records the wish to leave: the next OptionMenuStep finds state 1 with the leave item and
// returns 1.
void Leave() {
  Menu().state = OPTION_STATE_SUB;
  Menu().item = OPTION_ITEM_LEAVE;
}

// ---- Main menu ------------------------------------------------------------------------------------

void EnterSubMenu() {
  OptionMenu& m = Menu();
  const uint32_t option = g_OptionWork->optionBits;
  L().Unload(M, LAYOUT_ALL, SET_MENU);
  // The sub-menus' slots follow the main menu's order: item 0 loads slot 10, item 1 slot 11.
  LoadInto(SLOT_DATA + m.item, SET_MENU, PRIORITY_MENU);
  H().Sound(SE_ENTER);
  if (m.item == 2) L().SetReverse(M, SET_BACKGROUND, 0, 0xF);
  // The working copies start from the stored bits at each entry, so a change that was not
  // confirmed is dropped when the sub-menu is left and entered again.
  m.invert = (option & OPTION_INVERT) != 0;
  m.vibration = (option & OPTION_VIBRATION) != 0;
  m.weaponStyle = (option & OPTION_WEAPON_STYLE) != 0;
  m.bit1 = (option & OPTION_MODE6_OFFER) != 0;
  m.byte11Value = g_OptionWork->optionByte1;
  const uint8_t b12 = g_OptionWork->optionByte2;
  m.byte12Value = b12 == 0 ? 1 : b12 == 2 ? 2 : 0;
  m.state = OPTION_STATE_SUB;
  m.subItem = m.item == 3 ? m.byte12Value : 0;
  m.subState = DATA_LIST;
  if (m.item == OPTION_ITEM_SETTINGS) {
    // The hidden vibration row's gap closes.
    CopyY(17, 9);
    // Must follow the copy above: the back row (9) needs the old height of the weapon style row
    // (17) before that row moves up to the vibration row's (5).
    CopyY(5, 17);
    // The weapon style's pictures and saved marks move with their row, each taking the height of
    // its vibration counterpart.
    const int pairs[4][2] = {{6, 18}, {7, 19}, {12, 20}, {13, 21}};
    for (const auto& p : pairs) CopyY(p[0], p[1]);
  }
}

void MainStep() {
  OptionMenu& m = Menu();
  const uint32_t trg = Trg();
  const bool greyFirst = FirstItemGreyed();
  if (trg & PADW_SELECT) {
    Leave();
    return;
  }
  if (trg & PADW_CANCEL) {
    if (m.item == OPTION_ITEM_LEAVE) {
      Leave();
      return;
    }
    // The first cancel only puts the cursor on the leave row; a second one leaves.
    Select(m.item, OPTION_ITEM_LEAVE);
    H().Sound(SE_BACK);
  } else if (trg & PADW_CONFIRM) {
    if (m.item == OPTION_ITEM_LEAVE) {
      Leave();
      return;
    }
    // Confirming the greyed data row does nothing but repaint.
    if (!(greyFirst && m.item == OPTION_ITEM_DATA)) {
      EnterSubMenu();
      return;
    }
  } else {
    // Down from item 1 passes 2 and 3 and lands on 4. Up from item 1 with the data row greyed runs
    // past 0, so the cursor stays on 1.
    Move(m.item, OPTION_ITEM_LEAVE, [&](int c) { return c == 2 || c == 3 || (greyFirst && c == 0); });
  }
  Paint(kMainElements, m.item, [&](int i) { return greyFirst && i == 0; }, [](int i) { return i == 2 || i == 3; });
  Help(kMainHelp[m.item]);
}

// ---- Data sub-menu --------------------------------------------------------------------------------

void Ask(int message) {
  OptionMenu& m = Menu();
  // The help flags lose the immediate bit and gain the question bit: 148 becomes 84 in the game,
  // 145 becomes 81 over the title.
  L().MesOpen(message, HELP_X, HELP_Y, (m.helpFlags & ~uint32_t{MES_IMMEDIATE}) | MES_QUESTION, HELP_WINDOW, 0,
              m.font);
  L().MesCursor(HELP_WINDOW, 1);
  m.subState = DATA_ASKING;
  H().Sound(SE_QUESTION);
}

void LoadSave() {
  OptionMenu& m = Menu();
  H().Sound(SE_ENTER);
  // In this room the report's texture and layout set are released before the load screen runs, if
  // the set is loaded.
  if (g_SystemWork->game.currentRoom == ROOM_REPORT && L().IsLoaded(M, SET_REPORT)) {
    IdTexRelease(TEXTURE_REPORT);
    L().Unload(M, LAYOUT_ALL, SET_REPORT);
  }
  const bool loaded = H().LoadScreen();
  // Set whether or not a save was loaded, before the result is looked at.
  H().DisplayMode(DISPLAY_WIDTH, DISPLAY_HEIGHT);
  if (loaded) {
    H().RestartRoom();
    Leave();
    return;
  }
  // No save was loaded, so the HUD, background and main menu are built again and the menu goes on,
  // with the cursor still on the data row.
  H().HudRebuild();
  LoadBackground();
  LoadMain();
  m.state = OPTION_STATE_MAIN;
}

// 1 when the menu is left.
int DataStep() {
  OptionMenu& m = Menu();
  const uint32_t trg = Trg();
  const auto greyed = [](int c) { return c == DATA_LOAD && BonusMode(); };
  if (m.subState == DATA_QUITTING) {
    // The quit waits here, frame by frame, until the confirmation sound has ended; only then is
    // the system flag set.
    if (!H().SoundEnded(m.quitSound)) return 0;
    SysFlagSet(g_SystemWork->developerHost == 1 ? SYS_FLAG_NUMBER_RESET : SYS_FLAG_NUMBER_QUIT);
    Leave();
    return 0;
  }
  // Each path here returns before Help, which would otherwise open the help text in the question's
  // window.
  if (m.subState == DATA_ASKING) {
    if (trg & PADW_CANCEL) {
      L().MesClose(HELP_WINDOW);
      m.subState = DATA_LIST;
      H().Sound(SE_BACK);
      return 0;
    }
    if (trg & (PADW_MENU_LEFT | PADW_MENU_RIGHT)) H().Sound(SE_ITEM);
    const uint8_t answer = L().MesAnswer();
    // 0 means no answer yet, 1 is yes, and other values count as no.
    if (answer == 0) return 0;
    L().MesClose(HELP_WINDOW);
    m.subState = DATA_LIST;
    if (answer != 1) {
      H().Sound(SE_BACK);
      return 0;
    }
    // The handle is kept because the quitting step polls it.
    m.quitSound = H().Sound(SE_CONFIRMED);
    if (m.subItem == DATA_RESTART) {
      H().RestartRoom();
      Leave();
      // A restart reports the end in this same frame, without waiting for the next step.
      return 1;
    }
    m.subState = DATA_QUITTING;
    return 0;
  }
  if (trg & PADW_CONFIRM) {
    switch (m.subItem) {
      case DATA_RESTART: Ask(QUESTION_RESTART); return 0;
      case DATA_QUIT: Ask(QUESTION_QUIT); return 0;
      case DATA_LOAD: LoadSave(); return 0;
      default: ToMain(); return 0;
    }
  }
  if (trg & PADW_CANCEL) {
    if (m.subItem == DATA_BACK) {
      ToMain();
      return 0;
    }
    Select(m.subItem, DATA_BACK);
    H().Sound(SE_BACK);
  } else {
    // Move and Paint share the `greyed` test, so the load row is skipped exactly when it is drawn
    // grey.
    Move(m.subItem, DATA_BACK, greyed);
  }
  Paint(kDataElements, m.subItem, greyed, [](int) { return false; });
  Help(kDataHelp[m.subItem]);
  return 0;
}

// ---- Settings sub-menu ----------------------------------------------------------------------------

void SettingsPictures() {
  // Shows two things per setting: the choice being edited, from the working copies, and the stored
  // one, from the option bits. The vibration pictures are kept hidden like their row.
  OptionMenu& m = Menu();
  const uint32_t option = g_OptionWork->optionBits;
  Pictures(3, 4, m.invert, true);
  Pictures(6, 7, m.vibration, false);
  Pictures(18, 19, m.weaponStyle, true);
  Pictures(34, 35, m.byte11Value == 1, false);
  Saved(10, 11, option & OPTION_INVERT, true);
  Saved(12, 13, option & OPTION_VIBRATION, false);
  Saved(20, 21, option & OPTION_WEAPON_STYLE, true);
  Saved(36, 37, g_OptionWork->optionByte1 == 1, false);
}

// Stores the value of the row under the cursor. Rows without a value of their own change the menu
// instead, so the caller must check the state afterwards.
void WriteSetting() {
  OptionMenu& m = Menu();
  switch (m.subItem) {
    case SET_INVERT:
      m.invert ? OptionFlagSet(OPTION_BIT_INVERT) : OptionFlagClear(OPTION_BIT_INVERT);
      H().Sound(SE_SET);
      break;
    case SET_VIBRATION:
      if (!m.vibration) {
        OptionFlagClear(OPTION_BIT_VIBRATION);
      } else {
        OptionFlagSet(OPTION_BIT_VIBRATION);
        // Switching vibration on gives a sample of 10 frames at level 255 and clears the game flag
        // that holds vibration off.
        H().Vibrate(VIBRATION_FRAMES, VIBRATION_LEVEL);
        g_SystemWork->room.gameFlags &= ~FlagMask(GAME_FLAG_NUMBER_NO_VIBRATION);
      }
      H().Sound(SE_SET);
      break;
    case SET_WEAPON_STYLE:
      m.weaponStyle ? OptionFlagSet(OPTION_BIT_WEAPON_STYLE) : OptionFlagClear(OPTION_BIT_WEAPON_STYLE);
      H().Sound(SE_SET);
      break;
    case SET_SCREEN:
      L().Unload(M, LAYOUT_ALL, SET_MENU);
      LoadInto(SLOT_SCREEN, SET_MENU, PRIORITY_MENU);
      H().Sound(SE_ENTER);
      m.state = OPTION_STATE_SCREEN;
      m.subState = 0;
      break;
    default:
      ToMain();
      break;
  }
}

void SettingsStep() {
  OptionMenu& m = Menu();
  const uint32_t trg = Trg();
  const bool styleGreyed = WeaponStyleGreyed();
  const auto greyed = [&](int c) { return c == SET_WEAPON_STYLE && styleGreyed; };
  if (trg & PADW_CONFIRM) {
    WriteSetting();
    // Set 42 now holds another menu, so painting the settings' elements would hit the wrong ones.
    if (m.state != OPTION_STATE_SUB) return;
  } else if (trg & PADW_CANCEL) {
    if (m.subItem == SET_BACK) {
      ToMain();
      return;
    }
    Select(m.subItem, SET_BACK);
    H().Sound(SE_BACK);
  } else if (trg & (PADW_MENU_LEFT | PADW_MENU_RIGHT)) {
    const bool left = trg & PADW_MENU_LEFT;
    // Null on rows without a value, such as back, where left and right then do nothing.
    uint8_t* value = m.subItem == SET_INVERT      ? &m.invert
                     : m.subItem == SET_VIBRATION ? &m.vibration
                     : m.subItem == SET_WEAPON_STYLE ? &m.weaponStyle
                                                    : nullptr;
    if (value) {
      // The weapon style's sides are swapped: left means 1 for invert but 0 for the weapon style.
      const uint8_t wanted = m.subItem == SET_WEAPON_STYLE ? !left : left;
      if (*value != wanted) {
        *value = wanted;
        H().Sound(SE_VALUE);
      }
    }
  } else {
    Move(m.subItem, SET_BACK, [&](int c) { return c == SET_VIBRATION || c == SET_SCREEN || greyed(c); });
  }
  Paint(kSettingsElements, m.subItem, greyed,
        [&](int i) { return (i == SET_VIBRATION || i == SET_SCREEN) && i != m.subItem; });
  SettingsPictures();
  // The French text of this row opens at y 229 (245 - 16).
  const bool raised = g_OptionWork->language == LANGUAGE_FRENCH && m.subItem == SET_WEAPON_STYLE;
  Help(kSettingsHelp[m.subItem], raised ? HELP_Y - HELP_FRENCH_RAISE : HELP_Y);
}

// ---- Screen sub-menu ------------------------------------------------------------------------------

void ScreenStep() {
  OptionMenu& m = Menu();
  const uint32_t trg = Trg();
  // This state uses `subState` as its cursor: row 0 is the value, row 1 is back.
  uint8_t& row = m.subState;
  if (trg & (PADW_CANCEL | PADW_CONFIRM)) {
    if (row == 0 && (trg & PADW_CANCEL)) {
      Select(row, 1);
      H().Sound(SE_BACK);
    } else if (row == 1) {
      L().Unload(M, LAYOUT_ALL, SET_MENU);
      LoadInto(SLOT_SETTINGS, SET_MENU, PRIORITY_MENU);
      m.state = OPTION_STATE_SUB;
      m.item = OPTION_ITEM_SETTINGS;
      m.subItem = SET_SCREEN;
      H().Sound(SE_BACK);
      return;
    }
  } else if (row == 0 && (trg & (PADW_MENU_LEFT | PADW_MENU_RIGHT))) {
    const uint8_t value = (trg & PADW_MENU_LEFT) ? 0 : 1;
    if (value != m.byte11Value) {
      m.byte11Value = value;
      // Written at once, unlike the settings sub-menu's values, which wait for confirm.
      g_OptionWork->optionByte1 = value == 1 ? 1 : 0;
      for (int e : {32, 35, 36}) L().SetReverse(M, SET_MENU, e, value == 1 ? 0 : 0xF);
      H().Sound(SE_VALUE);
    }
  } else if (trg & (PADW_MENU_UP | PADW_MENU_DOWN)) {
    const uint8_t next = (trg & PADW_MENU_UP) ? 0 : 1;
    if (next != row) {
      Select(row, next);
      H().Sound(SE_ITEM);
    }
  }
  Paint(kScreenElements, row, [](int) { return false; }, [](int) { return false; });
  Pictures(17, 18, m.byte11Value == 1, true);
  Saved(19, 20, g_OptionWork->optionByte1 == 1, true);
}

}  // namespace

void OptionMenuOpen(int mode) {
  OptionMenu& m = Menu();
  // The menu is one global object, so everything from the previous run is reset here.
  m = OptionMenu{};
  // Set before LoadBackground, which reads the mode; values other than OPTION_MENU_IN_GAME count
  // as the title.
  m.mode = static_cast<uint8_t>(mode == OPTION_MENU_IN_GAME ? OPTION_MENU_IN_GAME : OPTION_MENU_TITLE);
  m.helpFlags = m.mode == OPTION_MENU_IN_GAME ? HELP_IN_GAME : HELP_TITLE;
  m.font = m.mode == OPTION_MENU_IN_GAME ? FONT_IN_GAME : FONT_TITLE;
  L().MesStyle(HELP_WINDOW, 0);
  for (int set : kHudSets) L().SetHidden(M, set, true);
  IdTexLoadPackSlot(g_SystemWork->optionData, OptionDataSize(), SLOT_TEXTURES, TEXTURE_OWNER);
  LoadBackground();
  LoadInto(SLOT_MAIN, SET_MENU, PRIORITY_MENU);
  CopyY(4, 6);
  // Starts on the first row that is not greyed.
  m.item = FirstItemGreyed() ? OPTION_ITEM_SETTINGS : OPTION_ITEM_DATA;
  H().Sound(SE_OPEN);
  H().HudOverlaySave();
}

int OptionMenuStep() {
  OptionMenu& m = Menu();
  switch (m.state) {
    case OPTION_STATE_MAIN:
      MainStep();
      return 0;
    case OPTION_STATE_SUB:
      // Tested before the sub-menus, because Leave uses this state with the leave item as its
      // signal.
      if (m.item == OPTION_ITEM_LEAVE) return 1;
      if (m.item == OPTION_ITEM_DATA) return DataStep();
      if (m.item == OPTION_ITEM_SETTINGS) {
        SettingsStep();
        return 0;
      }
      if (Trg() & (PADW_CANCEL | PADW_CONFIRM)) ToMain();  // the hidden rows
      return 0;
    case OPTION_STATE_SCREEN:
      ScreenStep();
      return 0;
    default:
      return 1;
  }
}

void OptionMenuClose() {
  for (int set : kHudSets) L().SetHidden(M, set, false);
  IdTexRelease(TEXTURE_OWNER);
  L().Unload(M, LAYOUT_ALL, SET_BACKGROUND);
  L().Unload(M, LAYOUT_ALL, SET_MENU);
  // Pairs with the HudOverlaySave at the end of OptionMenuOpen.
  H().HudOverlayRestore();
}

// Refuses while a subscreen runs, while either blocking status bit is set, or while the
// STATUS1_OPTIONS_ONLY_CLEAR bit is set.
bool OptionMenuAllowed() {
  if (g_SsContext.running) return false;
  const uint32_t status = g_SystemWork->game.status1;
  if (status & (STATUS1_NO_OPTIONS_A | STATUS1_NO_OPTIONS_B)) return false;
  return !(status & STATUS1_OPTIONS_ONLY_CLEAR);
}

// ---- The game states' calls: the game passes 0 in a room and 1 over the title -------------------------

void OptionScreenOpen(int runtimeMode) { OptionMenuOpen(runtimeMode == 0 ? OPTION_MENU_IN_GAME : OPTION_MENU_TITLE); }
int OptionScreenUpdate() { return OptionMenuStep(); }
void OptionScreenClose() { OptionMenuClose(); }
int OptionScreenOpenCheck() { return OptionMenuAllowed() ? 1 : 0; }
