// The options menu that the in-game options state and the title run: a main menu of five items (data,
// settings, two hidden rows and leave), the data sub-menu (restart the room, load, quit to the title,
// back), the settings sub-menu (vertical invert, vibration, weapon-action style, the screen sub-menu,
// back) and the screen sub-menu. Layout sets 42 (menu) and 43 (background) of the main layout from the
// options package, help texts in message window 0, system sounds of category 0.
#pragma once

#include <cstdint>

enum : int { OPTION_MENU_TITLE = 0, OPTION_MENU_IN_GAME = 1 };
enum : int { OPTION_STATE_MAIN = 0, OPTION_STATE_SUB = 1, OPTION_STATE_SCREEN = 2 };
enum : int { OPTION_ITEM_DATA = 0, OPTION_ITEM_SETTINGS = 1, OPTION_ITEM_LEAVE = 4 };

struct OptionMenu {
  uint8_t state = OPTION_STATE_MAIN;
  uint8_t item = 0;      // the main menu's item (the sub-menu's kind in state 1)
  uint8_t subItem = 0;   // the sub-menu's cursor
  uint8_t subState = 0;  // the data sub-menu's question and quit steps
  // The working values of the settings.
  uint8_t invert = 0, vibration = 0, weaponStyle = 0, byte12Value = 0, byte11Value = 0, bit1 = 0;
  uint8_t mode = OPTION_MENU_IN_GAME;
  uint32_t helpFlags = 0;
  uint8_t font = 0;
  uint32_t quitSound = 0;  // the confirmation's sound handle while quitting
};
extern OptionMenu g_OptionMenu;

// Mode 1 in-game, 0 from the title.
void OptionMenuOpen(int mode);
// One frame; 1 once the menu has been left.
int OptionMenuStep();
void OptionMenuClose();
// Whether the options button may open the in-game options now.
bool OptionMenuAllowed();

// The option screen: open (0 in the game, 1 over the title), update (1 when done), close, and the
// in-game open check (1 when it may open).
void OptionScreenOpen(int mode);
int OptionScreenUpdate();
void OptionScreenClose();
int OptionScreenOpenCheck();
