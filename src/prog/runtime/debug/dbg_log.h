// The on-screen debug message log: printf-style lines in a ring of 100, the last few shown for a
// while after each new line, with a cursor mark. It draws through the on-screen debug text, which
// prints nothing in this program.
#pragma once

#include <cstdarg>
#include <cstdint>

enum : uint32_t {
  DBG_LOG_LINES = 100,
  DBG_LOG_TEXT = 64,        // 63 characters and a terminator
  DBG_LOG_FORMAT = 256,     // the formatting buffer
  DBG_LOG_PITCH = 14,       // pixels between lines
  DBG_LOG_DURATION = 90,    // frames shown after a new line
  DBG_LOG_VISIBLE = 5,
  DBG_LOG_ALWAYS = 255,     // a timer that does not count down
};

// Flag bits.
enum : uint8_t { DBG_LOG_NEW_LINE = 0x1, DBG_LOG_REFRESHED = 0x2 };
// Option bits of a print.
enum : uint32_t { DBG_LOG_KEEP_TIMER = 0x1, DBG_LOG_KEEP_TIMER_ON_REFRESH = 0x2, DBG_LOG_NO_ECHO = 0x4 };

struct DbgLogLine {
  uint32_t id;
  uint8_t colour;
  char text[DBG_LOG_TEXT];
};
static_assert(sizeof(DbgLogLine) == 72);

struct DbgLog {
  uint8_t flags;
  uint8_t cursorPhase;  // 0 to 7
  uint8_t timer;        // frames left to show the log
  uint8_t writeIndex;   // the newest line
  uint8_t duration;
  uint8_t visible;
  int16_t x, y;
  uint8_t scroll;  // 0 to 100 - visible
  uint8_t reserved;
  DbgLogLine lines[DBG_LOG_LINES];
};
static_assert(sizeof(DbgLog) == 12 + 72 * 100);

// A log from tool memory, reset, kept as the current log; null when there is no memory.
DbgLog* DbgLogCreate();
DbgLog* DbgLogCurrent();
// Duration 90, 5 visible lines, scroll 0, timer 0, write index 0, every line cleared.
void DbgLogReset(DbgLog* log);
// The same without touching duration, visible lines and scroll.
void DbgLogClear(DbgLog* log);

// Formats into a 256-byte buffer (longer results are cut) and keeps its first 63 characters. With a
// non-zero id, when the newest line has the same text or the same id that line is refreshed;
// otherwise the next line of the ring takes the text. The line written or refreshed.
int DbgLogPrint(DbgLog* log, uint32_t options, uint32_t id, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int DbgLogPrintV(DbgLog* log, uint32_t options, uint32_t id, const char* format, va_list args);
// The same with a colour (a print of its own leaves colour 0); they do nothing while the system
// flags ask for a soft reset.
int DbgLogPrintColour(DbgLog* log, uint32_t options, uint32_t id, uint8_t colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int DbgLogPrintColourV(DbgLog* log, uint32_t options, uint32_t id, uint8_t colour, const char* format, va_list args);
int DbgLogPrint22(DbgLog* log, uint32_t options, uint32_t id, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int DbgLogPrint22V(DbgLog* log, uint32_t options, uint32_t id, const char* format, va_list args);
int DbgLogPrint16(DbgLog* log, uint32_t options, uint32_t id, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
int DbgLogPrint16V(DbgLog* log, uint32_t options, uint32_t id, const char* format, va_list args);

// scroll + step, kept between 0 and 100 - visible.
void DbgLogScroll(DbgLog* log, int step);
void DbgLogSetTimer(DbgLog* log, uint8_t frames);
// Visible lines are kept between 1 and 100.
void DbgLogSetLayout(DbgLog* log, uint8_t duration, uint8_t visible);
void DbgLogSetPosition(DbgLog* log, int16_t x, int16_t y);

// The two developer switches that hold the timer at the duration while both are set.
extern uint8_t g_DbgLogHoldSwitches[2];

// Draws the visible lines (oldest first) and the cursor mark while the timer runs; counts the timer
// down. Returns the timer.
int DbgLogDraw(DbgLog* log);
// "%02d" for each visible line, 14 pixels apart.
void DbgLogDrawNumbers(const DbgLog* log, int x, int y);
void DbgLogDrawLine(const DbgLogLine* line, int x, int y);
// The ring index of the oldest visible line.
int DbgLogFirstVisible(const DbgLog* log);

// Where the log draws its texts: the on-screen debug text unless a test replaces it (null restores).
using DbgLogTextFn = void (*)(int x, int y, int colour, const char* text);
void DbgLogSetTextOutput(DbgLogTextFn output);
