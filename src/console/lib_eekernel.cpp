/*
 * Answers the console's kernel calls from host clocks, one stored callback, two settable words and
 * fixed results. The clock, the callback and the words are file-level state that setters replace;
 * a null or zero there means unset, and the readers test for it on every call. Time in seconds
 * comes from the installed millisecond clock or else from the game clock, while the calendar clock
 * and the cycle counter stay at zero.
 */
#include "lib_eekernel.h"

#include <cmath>

#include "dwr/entry/dwr_frame.h"
#include "sys_assert.h"

#define LIB_EEKERNEL_SOURCE SYS_SOURCE_CONSOLE("lib_eekernel")

namespace {

SysMsClock g_msClock = nullptr;
SysVsyncCallback g_vsyncCallback = nullptr;
uint32_t g_programEnd = 0;
uint32_t g_consoleEnd = 0;

constexpr uint32_t kProgramEndDefault = 0xD4DAD0;
constexpr uint32_t kConsoleEndDefault = 0xC4DB00;
// Exactly 7/65536, so the float holds it without rounding.
constexpr float kCycleSeconds = 0.0001068115234375f;

// The console real-time clock: status byte first, then seconds, minutes, hours, a pad byte, day,
// month, year. Its placeholder fills nothing.
struct ConsoleClock {
  uint8_t status, second, minute, hour, pad, day, month, year;
};
int ConsoleClockRead(ConsoleClock*) { return 0; }

}  // namespace

uint64_t SysSecondsNow() {
  // Both paths drop the fraction: 1999 ms gives 1 second. The 32-bit millisecond count wraps after
  // about 49.7 days, and the seconds then restart from 0.
  if (g_msClock) return g_msClock() / 1000u;
  return static_cast<uint64_t>(std::floor(DwrGameSeconds()));
}

void SysMsClockSet(SysMsClock clock) { g_msClock = clock; }

uint32_t SysCycleCounterGet() { return 0; }

float SysCyclesToTime() { return static_cast<float>(SysCycleCounterGet()) * kCycleSeconds; }

void SysReadClock(uint32_t record[10]) {
  // The braces matter: ConsoleClockRead writes nothing, so the zeroed status ends the loop on the
  // first try and the fields copied below are defined.
  ConsoleClock clock{};
  for (int tries = 0; tries < 16; ++tries) {
    ConsoleClockRead(&clock);
    if (clock.status == 0) break;
  }
  record[0] = clock.second;
  record[1] = clock.minute;
  record[2] = clock.hour;
  record[3] = clock.day;
  record[4] = clock.month;
  record[5] = clock.year;
  for (int i = 6; i < 10; ++i) record[i] = 0;
}

int SysVsyncSetCallback(SysVsyncCallback callback) {
  g_vsyncCallback = callback;
  return 0;
}

void SysVsyncCall() {
  if (g_vsyncCallback) g_vsyncCallback(0);
}

int SysIntrDisable(int) { return 0; }
int SysIntrEnable(int) { return 0; }
int SysIntrHandlerRemove(int, int) { return 0; }
int SysVblankSelect(int) { return 0; }

void SysFlushCache(const void*, uint32_t) {}
void SysTransferWait() {}
void SysDisplaySync() {}
void SysDrawSync() {}
int SysThreadKill(int) { return 0; }
int SysThreadDelete(int) { return 0; }

int SysKernelSetup() { return 0; }
int SysIopSyncStatus() { return 1; }
int SysIopModeSet(int) { return 0; }
int SysPowerStatus() { return 1; }
int SysMemorySizeQuery() { return 1; }
int SysHeapSelect() { return 1; }
int SysHeapStartQuery() { return 1; }
int SysDiscStatusQuery() { return 0; }
int SysDiscTypeQuery() { return 1; }
int SysFilterQuery() { return 1; }
int SysTimerQuery() { return 1; }
int SysRenderModeQuery() { return 0; }
void* SysAllocAligned(uint32_t, uint32_t) { return nullptr; }

void SysKernelUnsupported() {
  // Execution stops only if SysAssert returns nonzero; otherwise the call returns normally. The
  // fixed 230 keeps the reported line the same wherever this function stands.
  if (SysAssert("0", LIB_EEKERNEL_SOURCE, 230, nullptr)) SysDebugBreak();
}

uint32_t AddressUnmap(uint32_t address) {
  // For example, 0x70001234 becomes 0x00001234, while 0x80001234 is returned as it is.
  return (address >> 28) == 7 ? address & 0x0FFFFFFFu : address;
}

// Zero doubles as the unset mark, so storing 0 brings the default back.
uint32_t MemProgramEndGet() { return g_programEnd ? g_programEnd : kProgramEndDefault; }
uint32_t MemConsoleEndGet() { return g_consoleEnd ? g_consoleEnd : kConsoleEndDefault; }
void MemProgramEndSet(uint32_t value) { g_programEnd = value; }
void MemConsoleEndSet(uint32_t value) { g_consoleEnd = value; }

float MathAtan2F(float y, float x) { return std::atan2(y, x); }
float MathTanF(float x) { return std::tan(x); }
float MathSinF(float x) { return std::sin(x); }
float MathSqrtF(float x) { return std::sqrt(x); }
float MathFabsF(float x) { return std::fabs(x); }
