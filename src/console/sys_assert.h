// Assertion, halt and log services of the game code.
#pragma once

#include <cstdint>
#include <string>

// While non-zero every assertion returns 0 at once. Nothing sets it.
extern int32_t g_SysAssertOff;

// Shows the assertion box; 0 = go on, 1 = the caller breaks into the debugger. Abort ends the
// program with a failure code.
int SysAssert(const char* condition, const char* source, int line, const char* message);

// Replaces the box (tests): gets the caption and the whole text, returns the box's answer
// (IDABORT 3, IDRETRY 4, IDIGNORE 5). Null restores the box.
using SysAssertHandler = int (*)(const char* caption, const char* text);
void SysAssertSetHandler(SysAssertHandler handler);

// Breaks into the debugger when one is attached; otherwise notes the request on standard error.
void SysDebugBreak();

// Logs "HALT %s(%d)\n" and stops the program with a failure code.
[[noreturn]] void SysHalt(const char* source, int line);

// The debug loggers print nothing in this program.
void SysLogPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A warning (a refused file or block, a request that cannot be met): one line on standard error. A
// line said before is not said again (a file refused at every load says so once); the first
// kSysWarnLinesKept distinct lines are remembered, later ones are always printed.
void SysWarnPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
enum : size_t { kSysWarnLinesKept = 4096 };
void SysChannelPrint(const char* channel, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Formats into a buffer of the given capacity (always terminated); SysFormat returns 0 and
// SysFormatLength the number of characters written.
int SysFormat(char* buffer, size_t capacity, const char* format, ...) __attribute__((format(printf, 3, 4)));
int SysFormatLength(char* buffer, size_t capacity, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// printf into a string, for assertion messages.
std::string SysFormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Exit codes of the program's own stops.
enum : int { kExitHalt = 2, kExitAssertAbort = 3 };

// The source paths that assertions show: the console layer's files, and the game's under Prog.
#define SYS_SOURCE_CONSOLE(name) ".\\" name ".cpp"
#define SYS_SOURCE_PROG(name) ".\\Prog\\" name ".cpp"

// An assertion call site: on failure, the box; on its retry answer, the debugger.
#define SYS_ASSERT(cond, source, message)                                     \
  do {                                                                        \
    if (!(cond)) {                                                            \
      if (SysAssert(#cond, source, __LINE__, message)) SysDebugBreak();       \
    }                                                                         \
  } while (0)

// A branch that must not be reached ("0").
#define SYS_ASSERT_FAIL(source, message)                                      \
  do {                                                                        \
    if (SysAssert("0", source, __LINE__, message)) SysDebugBreak();           \
  } while (0)
