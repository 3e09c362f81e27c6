// Room 0x51f's event viewer: the menu that replays the game's cut-scenes chapter by chapter. A list of
// six chapters and the exit entry beside a grid of three columns, three rows shown at a time, over the
// screen file "SS/___/id51f.dat" (its texture pack and layout set 44); a confirmed cell closes the
// panels, fades to black, replays its row of the event replay and comes back to the grid.
#pragma once

#include <cstdint>

struct LayoutElement;

enum : int {
  VIEWER_CHAPTERS = 6,
  VIEWER_EXIT = 6,  // the exit entry of the list
  VIEWER_COLUMNS = 3,
  VIEWER_VISIBLE_ROWS = 3,
  VIEWER_LAYOUT_SET = 44,
  VIEWER_TEXTURE_TAG = 7,
};
// The viewer's states: the chapter list, the event grid, the panels closing before a replay, the fade
// to black, the replay, the two return steps, the fade back in, the panels closing before the exit and
// the fade out to leave.
enum : int32_t {
  VIEWER_LIST = 0,
  VIEWER_GRID = 1,
  VIEWER_CONFIRM = 2,
  VIEWER_FADE_OUT = 3,
  VIEWER_REPLAY = 4,
  VIEWER_RETURN = 5,
  VIEWER_REOPEN = 6,
  VIEWER_FADE_IN = 7,
  VIEWER_LEAVING = 8,
  VIEWER_FADE_LEAVE = 9,
};
// The layout's elements.
enum : int {
  VIEWER_PANEL_A = 0,
  VIEWER_PANEL_B = 1,
  VIEWER_THUMB = 2,
  VIEWER_BAR_TOP = 3,
  VIEWER_BAR_BOTTOM = 4,
  VIEWER_EXIT_LABEL = 5,
  VIEWER_EXIT_MARKER = 6,
  VIEWER_CURSOR = 7,
  VIEWER_LABEL_FIRST = 12,     // 12 to 17, chapters 0 to 5
  VIEWER_LABEL_CHAPTER5 = 17,
  VIEWER_COLOUR_NORMAL = 18,
  VIEWER_COLOUR_HIGHLIGHT = 19,
  VIEWER_INDICATOR_FIRST = 20,  // 20 to 25
  VIEWER_CELL_FIRST = 26,       // 26 to 34, the nine visible cells row by row
  VIEWER_MARKER_FIRST = 35,     // 35 to 40
  VIEWER_SOURCE_FIRST = 41,     // 41 to 46, the chapters' texture sources
  VIEWER_SOURCE_EMPTY = 47,
};
// The menu's sounds (system category, no place).
enum : int { VIEWER_SOUND_CURSOR = 6, VIEWER_SOUND_CONFIRM = 8, VIEWER_SOUND_BACK = 10, VIEWER_SOUND_OPEN = 27, VIEWER_SOUND_LEAVE = 57 };
// The bit of the option word that opens chapter 5: the second scenario completed.
enum : uint32_t { VIEWER_CHAPTER5_UNLOCK = 0x10000000u };

// A chapter of the table: its rows and the cells of its last row (0 when that row is full).
struct ViewerChapter {
  int rows;
  int lastRowCells;
};
// Chapter n (0 to 5; the exit entry has no rows); the number of its events.
const ViewerChapter& ViewerChapterGet(int chapter);
int ViewerChapterEvents(int chapter);
// The replay index one past the chapter's last event (the next chapter's first); 0 for the exit entry.
int ViewerChapterEnd(int chapter);

// The screen file checked: its texture pack and layout block within it (offsets at 0x10 and 0x14 of its
// header, each block running to the next or to the file's end).
struct ViewerData {
  const uint8_t* file = nullptr;
  uint32_t size = 0;
  const uint8_t* textures = nullptr;
  uint32_t texturesSize = 0;
  const uint8_t* layout = nullptr;
  uint32_t layoutSize = 0;
};
enum : uint32_t { VIEWER_HEADER_SIZE = 0x18, VIEWER_TEXTURES_AT = 0x10, VIEWER_LAYOUT_AT = 0x14 };
// The blocks of a file of `size` bytes; false, with the fault in `why`, when the file is shorter than its
// header or a block's offset lies outside it.
bool ViewerDataCheck(const uint8_t* file, uint32_t size, ViewerData* out, char* why, uint32_t whySize);

struct EventViewer {
  ViewerData data;
  int32_t state;
  int32_t chapter;      // 0 to 5 a chapter, 6 the exit entry
  int32_t eventIndex;   // the replay row of the highlighted cell
  int32_t column;       // 0 to 2
  int32_t row;          // of the highlighted cell within the chapter
  int32_t scrollTop;    // the first of the three rows shown
  uint8_t quiet;        // 1: the next change of eventIndex plays no cursor sound
};

// The screen opened: the texture pack registered (tag 7), the layout loaded into set 44, the cells
// running backwards and refilled, the texture sources hidden, the panels opening, the open sound.
// False when the textures or the layout are refused (nothing of the screen stays).
bool ViewerOpen(EventViewer* v);
// One frame of the viewer in its state; false once it has been left.
bool ViewerStep(EventViewer* v);
void ViewerStepChapter(EventViewer* v);
void ViewerStepEvent(EventViewer* v);
// The list drawn (active: its markers shown), the cursor on the highlighted cell or hidden, the grid's
// nine cells (active, highlight the cursor's cell, refill their pictures and the scroll bar).
void ViewerDrawChapters(const EventViewer* v, bool active);
void ViewerDrawCursor(const EventViewer* v, bool on);
void ViewerDrawGrid(const EventViewer* v, bool active, bool highlight, bool refill);
// The nine cells from frame 0, running forwards.
void ViewerRewindGrid();
// Whether both panels have run their first track to its end (a panel without that track, or not loaded,
// counts as done).
bool ViewerPanelsDone();
