// What the menus and sub-screens do to the layout managers and the message windows: one seam, the
// manager named on every layout call (MENU_LAYOUT_MAIN, _SCREEN, _PANEL). The game's form forwards to
// the layout managers (prog/menu/layout/layout_mgr.h) and the message system (prog/menu/mes); tests
// bind one that records.
#pragma once

#include <cstdint>

#include "prog/menu/layout/layout_mgr.h"

// Message open flags: the bank by its bit (the lowest set bit wins), and the window's modes.
enum : uint32_t {
  MES_BANK0 = 0x1,
  MES_BANK1 = 0x2,
  MES_BANK2 = 0x4,
  MES_BANK3 = 0x8,
  MES_LEAVE_PAD = 0x10,   // the game flags and the pad left alone
  MES_PRIORITY = 0x20,    // drawn with the window's draw priority
  MES_NO_DELAY = 0x40,
  MES_IMMEDIATE = 0x80,   // re-opened every frame, else it closes
  MES_STAY_OPEN = 0x1000000,
};
enum : uint8_t { MES_RUNNING = 0x1, MES_FINISHED = 0x2 };

class MenuLayout {
 public:
  virtual ~MenuLayout() = default;
  // ---- Layout sets ----
  virtual void Reset(int manager) = 0;
  virtual void Load(int manager, const void* block, uint32_t length, int filter, int set, int bucket, int priority) = 0;
  virtual void Unload(int manager, int element, int set) = 0;
  virtual bool IsLoaded(int manager, int set) = 0;
  virtual void SetHidden(int manager, int set, bool hidden) = 0;
  // ---- Elements ----
  virtual void Show(int manager, int set, int element, bool on) = 0;
  virtual bool Shown(int manager, int set, int element) = 0;
  virtual void SetFrame(int manager, int set, int element, int frame) = 0;
  virtual int Frame(int manager, int set, int element) = 0;
  virtual int EndTime(int manager, int set, int element) = 0;
  virtual uint8_t Ended(int manager, int set, int element) = 0;
  virtual void SetTracks(int manager, int set, int element, uint8_t bits) = 0;
  virtual uint8_t Tracks(int manager, int set, int element) = 0;
  virtual void SetReverse(int manager, int set, int element, uint8_t bits) = 0;
  virtual void SetActive(int manager, int set, int element, bool on) = 0;
  virtual void GetPosition(int manager, int set, int element, float* x, float* y) = 0;
  virtual void SetPosition(int manager, int set, int element, float x, float y) = 0;
  virtual void GetSize(int manager, int set, int element, float* width, float* height) = 0;
  virtual void SetSize(int manager, int set, int element, float width, float height) = 0;
  virtual void GetColour(int manager, int set, int element, uint8_t rgba[4]) = 0;
  virtual void SetColour(int manager, int set, int element, const uint8_t rgba[4]) = 0;
  virtual void SetPicture(int manager, int set, int element, int picture) = 0;
  virtual void SetRotation(int manager, int set, int element, float degrees) = 0;
  virtual void Attach(int manager, int childSet, int child, int parentSet, int parent) = 0;
  // ---- Message windows ----
  virtual void MesOpen(int message, int x, int y, uint32_t flags, int window, int colour, int font) = 0;
  virtual void MesClose(int window) = 0;
  virtual void MesStyle(int window, int style) = 0;
  virtual void MesCharSize(int window, int width, int height) = 0;
  virtual void MesResume(int window) = 0;
  virtual void MesCursor(int window, int answer) = 0;
  virtual uint8_t MesAnswer() = 0;  // 0 until the question is answered, then the answer from 1
  // The choice cursor of a window's open question (0 the first answer), -1 without a question.
  virtual int MesChoiceCursor(int window) = 0;
  virtual uint8_t MesRunFlags(int window) = 0;
  virtual int MesFontHeight(int which) = 0;  // window 0's character height (0) and line spacing (1)
  virtual void MesBank(int bank, const void* table, uint32_t length) = 0;
  virtual int MesBankCount(int bank) = 0;
  virtual void MesLangReplace(int type, int kind) = 0;
  virtual void MesColour(int index, const uint8_t rgba[4]) = 0;
};

// The seam the menus use (the services' unless a test binds its own; null restores it).
MenuLayout& MenuLayoutGet();
void MenuLayoutBind(MenuLayout* layout);

// Shorthands of the screens: an element of a manager.
struct MenuElement {
  int manager, set, element;
};
// An element's base position as a message window's place: ((x + 320) x 0.8, (240 - y) x 0.8).
void MenuTextPosition(const MenuElement& element, int* x, int* y);
