// The message system under the names the game states, the runtime's card screen and the world core's
// form call it by.
#include "prog/menu/mes/mes_service.h"

#include <algorithm>

#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_service.h"

namespace {

// The window whose answer the runtime's polls read: the last one opened that is not immediate (the
// immediate windows of prompts and overlays, opened again every frame, ask nothing).
int g_answerWindow = 0;
// The answer cursor for the next question opened (-1: none).
int g_nextAnswerCursor = -1;

bool Asking(const MesWindow& w) {
  return (w.liveFlags & MES_LIVE_OPEN) && !(w.runFlags & MES_RUN_FINISHED) && w.choiceResult == MES_RESULT_NONE;
}

}  // namespace

void MesWindowsDrawEarly() { MesStepBuffered(); }
void MesWindowsStep() { MesDrawAll(); }
void MesWindowsDraw() { MesStepImmediate(); }

void MesWindowSetNumber(int value, int digits, int window, int slot) {
  MesSetNumber(window, static_cast<uint32_t>(value), static_cast<uint16_t>(digits), slot);
}

void MesWindowSetItem(int item, int window) {
  if (MesWindow* w = MesWindowGet(window)) w->itemMessage = static_cast<uint16_t>(item);
}

void MesTextStyleSet(int style) { MesSetStyle(0, style); }

void MesWindowOpen(int message, int x, int y, uint32_t flags, int window, int colour, int style) {
  MesOpen(static_cast<uint16_t>(message), static_cast<int16_t>(x), static_cast<int16_t>(y), flags, window,
          static_cast<uint8_t>(colour), style);
  if (!(flags & MES_OPEN_IMMEDIATE) && MesWindowGet(window)) {
    g_answerWindow = window;
    if (g_nextAnswerCursor >= 0) MesSetCursor(window, g_nextAnswerCursor);
    g_nextAnswerCursor = -1;
  }
}

// The question that asks takes the cursor now; the next one opened takes it too, for callers that set
// the cursor before they open their question.
void MesAnswerCursorSet(int cursor) {
  if (Asking(g_MesSystem.windows[g_answerWindow])) MesSetCursor(g_answerWindow, cursor);
  g_nextAnswerCursor = std::max(cursor, 0);
}

int MesWindowBusy(int window) {
  const MesWindow* w = MesWindowGet(window);
  return w && (w->liveFlags & MES_LIVE_OPEN) ? 1 : 0;
}

void MesEventBankSet(const uint8_t* bank, uint32_t length) { MesBankSet(MES_BANK_ROOM, bank, length, 0); }

// The choice result; a window that asks nothing (no items), or that could not open, answers 1 once it
// is no longer running, so that a poll for an acknowledgement ends.
uint8_t MesAnswerGet() {
  const MesWindow& w = g_MesSystem.windows[g_answerWindow];
  if (w.choiceResult != MES_RESULT_NONE) return w.choiceResult;
  const bool running = (w.liveFlags & MES_LIVE_OPEN) && !(w.runFlags & MES_RUN_FINISHED);
  return running ? 0 : 1;
}

void MesAnswerSetPending() { g_MesSystem.windows[g_answerWindow].choiceResult = MES_RESULT_NONE; }

uint8_t MesFontHeight(int which) {
  const MesWindow& w = g_MesSystem.windows[0];
  return static_cast<uint8_t>(which == 0 ? w.charHeight : w.lineSpacing);
}

int8_t MesGlyphHeight(int style) { return static_cast<int8_t>(MesStyleOf(style).height); }

// The colour the overlays' windows open with (table entry 0), and the colour of the window last
// opened.
void MesColourGet(uint8_t rgba[4]) {
  const uint32_t c = g_MesColours[0];
  for (int i = 0; i < 4; ++i) rgba[i] = static_cast<uint8_t>(c >> (24 - 8 * i));
}

void MesColourSet(const uint8_t rgba[4]) {
  if (MesWindow* w = MesWindowGet(g_MesSystem.current))
    w->colour = uint32_t{rgba[0]} << 24 | uint32_t{rgba[1]} << 16 | uint32_t{rgba[2]} << 8 | rgba[3];
}
