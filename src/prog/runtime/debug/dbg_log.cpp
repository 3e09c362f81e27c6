/*
 * Holds messages in a ring of text lines and shows them for a limited number of draws. The print
 * functions all end in Print, which refreshes the newest line or writes the next one and, unless
 * told otherwise, restarts the timer. DbgLogDraw shows a window of the ring while the timer runs
 * and counts it down. The flags carry news from printing to drawing, where they choose the cursor
 * mark and are cleared.
 */
#include "prog/runtime/debug/dbg_log.h"

#include <cstdio>
#include <cstring>

#include "console/sys_assert.h"
#include "prog/runtime/debug/debug_text.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"

// Both must be non-zero to hold a log on screen; DbgLogDraw then refills the timer at every call.
uint8_t g_DbgLogHoldSwitches[2] = {0, 0};

namespace {

constexpr uint8_t kColour22 = 22;
constexpr uint8_t kColour16 = 16;

DbgLog* g_current = nullptr;
uint32_t g_drawCounter = 0;

// The text goes through "%s" so that a percent sign in a message is not read as a format.
void DebugText(int x, int y, int colour, const char* text) { SysDbgPrint(x, y, colour, 0, "%s", text); }

DbgLogTextFn g_output = DebugText;

// The limit keeps scroll plus visible lines within the ring, so the window cannot wrap onto
// itself.
int ClampScroll(const DbgLog* log, int scroll) {
  const int limit = static_cast<int>(DBG_LOG_LINES) - log->visible;
  return scroll < 0 ? 0 : (scroll > limit ? limit : scroll);
}

// Only the colour variants ask this; DbgLogPrint and DbgLogPrintV still write during a reset
// request.
bool Muted() { return g_SystemWork && (g_SystemWork->sysFlags & SYS_FLAG_RESET_REQUEST); }

int Print(DbgLog* log, uint32_t options, uint32_t id, uint8_t colour, const char* format, va_list args) {
  if (!log || !format) return 0;
  char buffer[DBG_LOG_FORMAT];
  if (std::vsnprintf(buffer, sizeof buffer, format, args) < 0) buffer[0] = '\0';
  char text[DBG_LOG_TEXT];  // the first 63 characters
  const size_t kept = strnlen(buffer, sizeof text - 1);
  std::memcpy(text, buffer, kept);
  text[kept] = '\0';

  DbgLogLine& newest = log->lines[log->writeIndex % DBG_LOG_LINES];
  // A message with a non-zero id does not add a line when the newest one has the same text or id.
  // The stored text stays, even if only the id matched. Id 0 adds a line each time.
  if (id != 0 && (std::strcmp(newest.text, text) == 0 || newest.id == id)) {
    log->flags |= DBG_LOG_NEW_LINE | DBG_LOG_REFRESHED;
    if (!(options & (DBG_LOG_KEEP_TIMER | DBG_LOG_KEEP_TIMER_ON_REFRESH))) log->timer = log->duration;
    return log->writeIndex;
  }
  log->writeIndex = static_cast<uint8_t>((log->writeIndex + 1) % DBG_LOG_LINES);
  DbgLogLine& line = log->lines[log->writeIndex];
  std::memcpy(line.text, text, sizeof text);
  line.id = id;
  line.colour = colour;
  if (!(options & DBG_LOG_NO_ECHO)) SysLogPrint("%s\n", line.text);
  log->flags |= DBG_LOG_NEW_LINE;
  if (!(options & DBG_LOG_KEEP_TIMER)) log->timer = log->duration;
  return log->writeIndex;
}

}  // namespace

DbgLog* DbgLogCreate() {
  auto* log = static_cast<DbgLog*>(MemAllocTool(sizeof(DbgLog), 0));
  if (!log) return nullptr;
  std::memset(log, 0, sizeof *log);
  DbgLogReset(log);
  // Set only on success: a failed allocation leaves the earlier log current.
  g_current = log;
  return log;
}

DbgLog* DbgLogCurrent() { return g_current; }

void DbgLogClear(DbgLog* log) {
  if (!log) return;
  log->timer = 0;
  log->writeIndex = 0;
  log->flags = 0;
  log->cursorPhase = 0;
  std::memset(log->lines, 0, sizeof log->lines);
}

// The position is kept, as neither this nor DbgLogClear touches x and y.
void DbgLogReset(DbgLog* log) {
  if (!log) return;
  DbgLogClear(log);
  log->duration = DBG_LOG_DURATION;
  log->visible = DBG_LOG_VISIBLE;
  log->scroll = 0;
}

int DbgLogPrintV(DbgLog* log, uint32_t options, uint32_t id, const char* format, va_list args) {
  return Print(log, options, id, 0, format, args);
}

int DbgLogPrint(DbgLog* log, uint32_t options, uint32_t id, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int line = Print(log, options, id, 0, format, args);
  va_end(args);
  return line;
}

int DbgLogPrintColourV(DbgLog* log, uint32_t options, uint32_t id, uint8_t colour, const char* format, va_list args) {
  if (Muted()) return 0;
  return Print(log, options, id, colour, format, args);
}

int DbgLogPrintColour(DbgLog* log, uint32_t options, uint32_t id, uint8_t colour, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int line = DbgLogPrintColourV(log, options, id, colour, format, args);
  va_end(args);
  return line;
}

int DbgLogPrint22V(DbgLog* log, uint32_t options, uint32_t id, const char* format, va_list args) {
  return DbgLogPrintColourV(log, options, id, kColour22, format, args);
}

int DbgLogPrint22(DbgLog* log, uint32_t options, uint32_t id, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int line = DbgLogPrintColourV(log, options, id, kColour22, format, args);
  va_end(args);
  return line;
}

int DbgLogPrint16V(DbgLog* log, uint32_t options, uint32_t id, const char* format, va_list args) {
  return DbgLogPrintColourV(log, options, id, kColour16, format, args);
}

int DbgLogPrint16(DbgLog* log, uint32_t options, uint32_t id, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int line = DbgLogPrintColourV(log, options, id, kColour16, format, args);
  va_end(args);
  return line;
}

void DbgLogScroll(DbgLog* log, int step) {
  if (log) log->scroll = static_cast<uint8_t>(ClampScroll(log, log->scroll + step));
}

void DbgLogSetTimer(DbgLog* log, uint8_t frames) {
  if (log) log->timer = frames;
}

void DbgLogSetLayout(DbgLog* log, uint8_t duration, uint8_t visible) {
  if (!log) return;
  log->duration = duration;
  log->visible = static_cast<uint8_t>(visible < 1 ? 1 : (visible > DBG_LOG_LINES ? static_cast<uint8_t>(DBG_LOG_LINES) : visible));
  // Must follow the change of `visible`, because the scroll limit depends on it: showing more
  // lines leaves less room to scroll.
  log->scroll = static_cast<uint8_t>(ClampScroll(log, log->scroll));
}

void DbgLogSetPosition(DbgLog* log, int16_t x, int16_t y) {
  if (!log) return;
  log->x = x;
  log->y = y;
}

int DbgLogFirstVisible(const DbgLog* log) {
  // The constant is added before the remainder is taken, since % of a negative number is negative
  // in C++ and would index before the ring. The log must not be null here; the callers shown test
  // it first.
  return (log->writeIndex - log->scroll - log->visible + 101) % static_cast<int>(DBG_LOG_LINES);
}

void DbgLogDrawLine(const DbgLogLine* line, int x, int y) {
  if (line) g_output(x, y, line->colour, line->text);
}

void DbgLogDrawNumbers(const DbgLog* log, int x, int y) {
  if (!log) return;
  const int first = DbgLogFirstVisible(log);
  char number[8];
  for (int i = 0; i < log->visible; ++i) {
    std::snprintf(number, sizeof number, "%02d", (first + i) % static_cast<int>(DBG_LOG_LINES));
    g_output(x, y + i * static_cast<int>(DBG_LOG_PITCH), 7, number);
  }
}

int DbgLogDraw(DbgLog* log) {
  if (!log) return 0;
  if (g_DbgLogHoldSwitches[0] && g_DbgLogHoldSwitches[1]) log->timer = log->duration;
  if (log->timer > 0) {
    const int first = DbgLogFirstVisible(log);
    for (int i = 0; i < log->visible; ++i)
      DbgLogDrawLine(&log->lines[(first + i) % DBG_LOG_LINES], log->x, log->y + i * static_cast<int>(DBG_LOG_PITCH));
    // The mark moves through eight positions, from 16 to 9 units left of the text, one step for
    // each new line drawn.
    const int cursorX = log->x + log->cursorPhase - 16;
    const int cursorY = log->y + (log->visible - 1) * static_cast<int>(DBG_LOG_PITCH);
    // Refreshing sets both flags. The next draw shows "*" or "+" and clears only this one, so the
    // draw after it shows ">" and moves the mark.
    if (log->flags & DBG_LOG_REFRESHED) {
      g_output(cursorX, cursorY, 7, (g_drawCounter & 1) ? "*" : "+");
    } else if (log->flags & DBG_LOG_NEW_LINE) {
      g_output(cursorX, cursorY, 7, ">");
      log->cursorPhase = static_cast<uint8_t>((log->cursorPhase + 1) % 8);
      log->flags &= static_cast<uint8_t>(~DBG_LOG_NEW_LINE);
    }
    ++g_drawCounter;
    // A timer of DBG_LOG_ALWAYS is not counted down, so the log stays until the timer is set anew.
    if (log->timer != DBG_LOG_ALWAYS) --log->timer;
  }
  // Cleared even while the log is hidden, so an old refresh does not show up when it reappears.
  log->flags &= static_cast<uint8_t>(~DBG_LOG_REFRESHED);
  return log->timer;
}

// Null restores the default, so g_output can be called without a test.
void DbgLogSetTextOutput(DbgLogTextFn output) { g_output = output ? output : DebugText; }
