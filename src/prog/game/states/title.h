// The title screen: nine routines, selected by the signed first byte of the title work record, that
// the root task calls every frame: the logo and the title animation, the main menu with its
// sub-menus, the attract movie, the menus of the bonus modes and of the side story, and the start of
// play, which chains the root task into GameTask.
#pragma once

#include <cstdint>

enum : int8_t {
  TITLE_START = 0,
  TITLE_LOAD = 1,
  TITLE_LAYOUT = 2,
  TITLE_LOGO = 3,
  TITLE_ANIMATION = 4,
  TITLE_MENU = 5,
  TITLE_BONUS = 6,
  TITLE_START_GAME = 7,
  TITLE_SIDE_STORY = 8,
  TITLE_STATES = 9,
};

// Main-menu steps.
enum : int8_t {
  TITLE_MENU_BUILD = 0,
  TITLE_MENU_INPUT = 1,
  TITLE_MENU_NEW_GAME = 2,
  TITLE_MENU_CONFIRM = 3,
  TITLE_MENU_START = 4,
  TITLE_MENU_OPTIONS = 5,
  TITLE_MENU_ATTRACT = 7,
  TITLE_MENU_LOAD = 8,
  TITLE_MENU_LANGUAGE = 10,
  TITLE_MENU_LANGUAGE_INPUT = 11,
  TITLE_MENU_EXTRAS = 12,
};

// Main-menu results.
enum : int8_t {
  TITLE_RESULT_START = 1,
  TITLE_RESULT_LOAD = 2,
  TITLE_RESULT_OPTIONS = 3,
  TITLE_RESULT_NEW_GAME = 4,
  TITLE_RESULT_LANGUAGE = 5,
  TITLE_RESULT_QUIT = 6,
  TITLE_RESULT_EXTRAS = 7,
};

enum : int { TITLE_MENU_MAX_ITEMS = 8 };

// The title work record: taken zeroed from the current area by the root task, one per title run.
// The console's record is 108 bytes; here its pointers are host pointers and a few working fields of
// the menus are named, so it is larger.
struct TitleWork {
  int8_t state;
  int8_t step;
  int8_t subStep;      // attract movie, fades inside a step
  uint8_t savedStep;
  uint8_t reserved4;
  uint8_t jinglePending;
  uint8_t reserved6[2];
  int32_t request;     // the last read request
  uint32_t startSound; // handle of the start sound
  uint8_t* titleData;  // "SS/___/title.dat"
  uint32_t titleDataSize;
  int32_t frame;       // drives the title animation; at most 54000 in the main menu
  int32_t itemCount;
  int32_t mainCursor;
  int32_t subCursor;
  int32_t languageCursor;
  int32_t extrasCursor;
  int8_t items[TITLE_MENU_MAX_ITEMS];  // results (main menu) or values of the current menu's items
  int32_t idle;        // attract-movie countdown of the main menu
  int32_t wait;        // frame counter of the current step
  uint8_t panoramaOn;
  float panoramaSpeed;
  float panoramaX;
  float panoramaY;
  int32_t menuActive;
  uint8_t* bonusData;
  uint32_t bonusDataSize;
  int32_t bonusRequest;
  int8_t bonusChoice;  // 0 or 1 (bonus menus), 0 to 2 (side-story menu)
  int8_t character;    // timed combat mode: 0 to 4
  int8_t stage;        // timed combat mode: 0 to 3
  int8_t savedState, savedStepB, savedSubStep;
  int32_t savedCounter;
};

inline constexpr uint32_t TITLE_WORK_SIZE = sizeof(TitleWork);

// Layout sets of the title.
enum : int {
  TITLE_SET_LOGO = 40,
  TITLE_SET_MENU = 41,
  TITLE_SET_BONUS_MENU = 42,
  TITLE_SET_BONUS_BACK = 43,
  TITLE_SET_OPTION_BACK = 44,
  TITLE_SET_LOADING = 45,
};

void TitleDispatch(uint8_t* work);
// The record of the title that runs (null once it has chained into the game), for tests.
TitleWork* TitleCurrentWork();
// State 7: the start room and placement, then the chain into GameTask.
void TitleStartGame(TitleWork* work);

// The items of the main menu (results) and of the new-game menu (difficulty modes) for the current
// language and options; returns the count.
int TitleMainMenuItems(int8_t items[TITLE_MENU_MAX_ITEMS]);
int TitleNewGameItems(int8_t items[TITLE_MENU_MAX_ITEMS]);
// The first item of the new-game menu that the cursor may reach.
int TitleNewGameFirst();
// One frame of the panorama background.
void TitlePanoramaStep(TitleWork* work);
// The attract movie that plays next ("movie/demo1.avi" and "movie/demo1.sfd" alternate).
const char* TitleAttractMovieNext();
