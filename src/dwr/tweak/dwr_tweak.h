// The developer tweak panel: variables of the running program listed one row each (a label, an edit
// box and, for numbers, a trackbar) and changed while the game runs.
//
// The panel is a model (rows, the edit texts as dialog items of the panel's window, trackbar
// positions, the change handlers) and a view that draws it as an immediate-mode overlay window
// "ManipulateWindow" in the game's GL window. It is off unless GAME_TWEAK_PANEL=1 is set: then the
// frame end's refresh does nothing at all. Tests drive the model with DwrTweakPanelType and
// DwrTweakPanelMoveTrackbar, which do what the view does when a developer types or drags.
#pragma once

#include <cstdint>
#include <string>

enum DwrTweakKind : uint32_t {
  DWR_TWEAK_TEXT = 0,    // a zero-ended char array, shown only
  DWR_TWEAK_INT = 1,     // int32_t
  DWR_TWEAK_UINT = 2,    // uint32_t
  DWR_TWEAK_FLOAT = 3,   // float
  DWR_TWEAK_DOUBLE = 4,  // double
};

enum : uint32_t { WM_HSCROLL = 0x0114, EN_CHANGE = 0x0300 };

// Layout of a row in pixels.
enum : int {
  DWR_TWEAK_ROW_HEIGHT = 22,
  DWR_TWEAK_ROW_PITCH = 24,
  DWR_TWEAK_LABEL_X = 0,
  DWR_TWEAK_EDIT_X = 64,
  DWR_TWEAK_TRACKBAR_X = 144,
  DWR_TWEAK_LABEL_WIDTH = 64,
  DWR_TWEAK_EDIT_WIDTH = 64,
  DWR_TWEAK_TRACKBAR_WIDTH = 256,
};

// The size the panel window gets (CW_USEDEFAULT for the view's own).
void DwrTweakPanelSetSize(int width, int height);
// Sets up the panel window; 1. Adding a row sets it up when that has not been done.
int DwrTweakPanelCreate();
// A row for a variable. Without a minimum or maximum: -65536 to 65536 for kind 1, 0 to 65536 for
// kind 2, -1.0 to 1.0 for kinds 3 and 4. The trackbar runs from 0 to `steps`.
void DwrTweakPanelAdd(const std::string& label, void* variable, const void* minimum, const void* maximum,
                      uint32_t steps, uint32_t kind);
// Every frame: while the panel is on, writes every variable's value into its row (unless the
// keyboard focus is inside the panel) and draws the panel. Nothing when it is off or has no rows.
void DwrTweakPanelRefresh();
void DwrTweakPanelRefreshRow(int row);
// The trackbar at the row's clamped value; the trackbar stays at 0 when minimum >= maximum.
void DwrTweakPanelSetTrackbar(int row);

// On when GAME_TWEAK_PANEL=1 was set at start; tests switch it.
bool DwrTweakPanelEnabled();
void DwrTweakPanelEnable(bool on);

// --- The model as the view drives it -----------------------------------------------------------------

// The panel window's handle: its title and the row texts (dialog items) live on it.
void* DwrTweakPanelWindow();
int DwrTweakPanelRowCount();
struct DwrTweakRowInfo {
  std::string label;
  uint32_t kind = 0;
  int idBase = 0;  // label = base, edit box = base + 1, trackbar = base + 3
  uint32_t steps = 0;
  bool hasTrackbar = false;
};
DwrTweakRowInfo DwrTweakPanelRow(int row);
// The row's edit box text and trackbar position.
std::string DwrTweakPanelEditText(int row);
int DwrTweakPanelTrackbarPos(int row);
// The edit box now holds `text`: its change notification parses, clamps and stores the value.
void DwrTweakPanelType(int row, const std::string& text);
// The trackbar moved to `position`: the value it stands for is written into the edit box, whose
// change notification stores it.
void DwrTweakPanelMoveTrackbar(int row, int position);
// Whether the keyboard focus is inside the panel (the view tells).
void DwrTweakPanelSetFocus(bool inside);
// No rows, no window, the view shut down (tests).
void DwrTweakPanelReset();

// Whether the view has drawn the panel at least once (it needs a GL window).
bool DwrTweakPanelViewActive();
