// What the scenario engine asks of the menus' message windows and screen layouts: the windows of the
// door and item messages, questions and their answers, the event and stage fonts, an event's message
// bank and the layout sets it shows, hides, loads and numbers. The menus install their form at start-up
// (MesScenarioPortInstall); tests bind their own. The least form shows nothing and answers every
// question with its first choice, so that no script waits for a window that never opens.
#pragma once

#include <cstdint>

class SceMessagePort {
 public:
  virtual ~SceMessagePort() = default;
  // ---- Message windows ----
  virtual void MesWindowOpen(int message, int x, int y, uint32_t flags, int window, int colour, int style) = 0;
  virtual void MesClose(int window) = 0;
  virtual void MesCloseAll() = 0;
  // Bit 0 of the window's state: the window is open (0 for windows of 16 and more).
  virtual int MesWindowBusy(int window) = 0;
  // 0 until the player answers, then the answer from 1.
  virtual uint8_t MesAnswerGet() = 0;
  // The answer cursor (0 the first choice) of the question that is asking, else of the next one opened.
  virtual void MesAnswerCursorSet(int cursor) = 0;
  virtual void MesAnswerSetPending() = 0;
  // The two font-height bytes (0 and 1).
  virtual uint8_t MesFontHeight(int which) = 0;
  // A number put into a window for the message's number slot.
  virtual void MesWindowSetNumber(int value, int digits, int window, int slot) = 0;
  // The item whose name the window's item-name code shows.
  virtual void MesWindowSetItem(int item, int window) = 0;
  // ---- Fonts and banks ----
  // An event's message bank (length bytes, language-indexed) made message bank 1.
  virtual void MesEventBankSet(const uint8_t* bank, uint32_t length) = 0;
  // The event font of a stage (its digit 0 to 5); the stage font loaded, and its block taken anew at a
  // stage change.
  virtual void MesLoadEventFont(int stage) = 0;
  virtual void MesLoadStageFont() = 0;
  virtual void MesStageFontAlloc() = 0;
  // ---- Layouts ----
  // A block of `length` bytes loaded into a set (filter: an element id or 255), drawn in the bucket at
  // the priority; the records handled.
  virtual int LayoutLoad(const void* block, uint32_t length, int filter, int set, int bucket, int priority,
                         int mode) = 0;
  virtual void LayoutUnload(int filter, int set) = 0;
  virtual void LayoutReset() = 0;
  // Shows (1) or hides a whole set.
  virtual void LayoutSetHidden(int set, int shown) = 0;
  virtual void LayoutFrameSet(int set, int element, int frame) = 0;
  // The element shows picture `picture` of its texture set, held against its flip-book.
  virtual void LayoutPictureHold(int set, int element, int picture) = 0;
  virtual void LayoutElementShow(int set, int element, int on) = 0;
  virtual void LayoutElementPosSet(int set, int element, float x, float y) = 0;
};

// No window opens and no layout loads; a question is answered with its first choice at once.
class SceMessageLeast : public SceMessagePort {
 public:
  void MesWindowOpen(int, int, int, uint32_t, int, int, int) override {}
  void MesClose(int) override {}
  void MesCloseAll() override {}
  int MesWindowBusy(int) override { return 0; }
  uint8_t MesAnswerGet() override { return 1; }
  void MesAnswerCursorSet(int) override {}
  void MesAnswerSetPending() override {}
  uint8_t MesFontHeight(int) override { return 0; }
  void MesWindowSetNumber(int, int, int, int) override {}
  void MesWindowSetItem(int, int) override {}
  void MesEventBankSet(const uint8_t*, uint32_t) override {}
  void MesLoadEventFont(int) override {}
  void MesLoadStageFont() override {}
  void MesStageFontAlloc() override {}
  int LayoutLoad(const void*, uint32_t, int, int, int, int, int) override { return 0; }
  void LayoutUnload(int, int) override {}
  void LayoutReset() override {}
  void LayoutSetHidden(int, int) override {}
  void LayoutFrameSet(int, int, int) override {}
  void LayoutPictureHold(int, int, int) override {}
  void LayoutElementShow(int, int, int) override {}
  void LayoutElementPosSet(int, int, float, float) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SceMessagePort& SceMessagePortGet();
// The owner's form beneath any bound one (the least until one is installed).
SceMessagePort& SceMessagePortInstalled();
void SceMessagePortInstall(SceMessagePort* owner);
// A test's form; null: the installed one again.
void SceMessagePortBind(SceMessagePort* port);
