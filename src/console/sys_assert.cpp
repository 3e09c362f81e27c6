/*
 * Formats text for the game's assertions, halts and warnings and carries out their outcome.
 * SysAssert builds its message, asks the installed handler or else the message box, and turns the
 * answer into the result on which the SYS_ASSERT macros call SysDebugBreak. SysLogPrint and
 * SysChannelPrint discard their arguments.
 */
#include "sys_assert.h"

#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <unordered_set>

#include "dwr/shell/dwr_api.h"

int32_t g_SysAssertOff = 0;

namespace {

SysAssertHandler g_handler = nullptr;

// Measures on a copy first, because the first vsnprintf uses up its va_list and args is needed
// again for the real pass. A formatting error gives an empty string, just as empty output does.
std::string VFormat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n), '\0');
  // The extra 1 leaves room for the terminator; without it the last character would be lost.
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

bool DebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // Linux gives the tracer's process id here, 0 for none; 10 is the length of "TracerPid:".
  while (std::getline(status, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  return false;
}

}  // namespace

std::string SysFormatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string out = VFormat(format, args);
  va_end(args);
  return out;
}

void SysAssertSetHandler(SysAssertHandler handler) { g_handler = handler; }

int SysAssert(const char* condition, const char* source, int line, const char* message) {
  if (g_SysAssertOff != 0) return 0;
  if (message == nullptr) message = "無し";
  const char* caption = "System Assert : ";
  const std::string text = SysFormatString(
      "Cond : %s\nSource : %s\nLine : %d\nMessage :%s\n\n処理を継続しますか？\n", condition, source,
      line, message);
  const int answer = g_handler ? g_handler(caption, text.c_str())
                               : DwrApiMessageBox(text, caption,
                                                  MB_ABORTRETRYIGNORE | MB_ICONSTOP | MB_SYSTEMMODAL);
  if (answer == IDABORT) {
    // _Exit runs no destructors or atexit handlers, so buffered output is flushed first.
    std::fflush(nullptr);
    std::_Exit(kExitAssertAbort);
  }
  // Any answer other than ignore, not just retry, gives 1.
  return answer == IDIGNORE ? 0 : 1;
}

void SysDebugBreak() {
  if (DebuggerAttached()) {
    // Untraced, SIGTRAP would by default end the process, hence the check.
    std::raise(SIGTRAP);
  } else {
    std::fputs("System Assert : no debugger attached; going on\n", stderr);
  }
}

void SysHalt(const char* source, int line) {
  SysLogPrint("HALT %s(%d)\n", source, line);
  // The logger is silent; a stop must still say where it happened.
  std::fprintf(stderr, "HALT %s(%d)\n", source, line);
  std::fflush(nullptr);
  std::_Exit(kExitHalt);
}

void SysLogPrint(const char*, ...) {}

void SysWarnPrint(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string line = VFormat(format, args);
  va_end(args);
  if (line.empty()) return;
  // Done before the lookup, so a text with and without its newline counts as one line.
  if (line.back() != '\n') line += '\n';
  static std::mutex mutex;
  static std::unordered_set<std::string> said;
  std::lock_guard<std::mutex> lock(mutex);
  if (said.count(line)) return;
  if (said.size() < kSysWarnLinesKept) said.insert(line);
  std::fputs(line.c_str(), stderr);
}
void SysChannelPrint(const char*, const char*, ...) {}

int SysFormat(char* buffer, size_t capacity, const char* format, ...) {
  if (!buffer || capacity == 0) return 0;
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, capacity, format, args);
  va_end(args);
  return 0;
}

int SysFormatLength(char* buffer, size_t capacity, const char* format, ...) {
  if (!buffer || capacity == 0) return 0;
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(buffer, capacity, format, args);
  va_end(args);
  if (n < 0) return 0;
  // vsnprintf returns the untruncated length: for 10 characters and capacity 8, n is 10 and the
  // result 7.
  return n < static_cast<int>(capacity) ? n : static_cast<int>(capacity) - 1;
}
