/*
 * Holds the global work records and the operations on them as a whole: clearing them in three
 * extents, binding the frame parity word, and counting play time. Play time grows by the seconds
 * since frameTimerBase, so GamePlayTimeMark or an earlier update has to set that base first.
 */
#include "prog/runtime/memory/work.h"

#include <cstring>

#include "console/lib_eekernel.h"
#include "console/libgraph.h"

namespace {
SystemWork g_systemWork;
OptionWork g_optionWork;
int8_t g_frameStep = 1;

// The packet buffer reads the frame parity from the start of the run.
const bool g_consoleBound = (WorkRecordsBindConsole(), true);
}  // namespace

// Initialised with a constant address, so it is already valid when g_consoleBound above runs
// WorkRecordsBindConsole during start-up.
SystemWork* g_SystemWork = &g_systemWork;
OptionWork* g_OptionWork = &g_optionWork;
uint32_t g_TitleModeWord = 0;
ResetKeepRecord* g_ResetKeepRecord = nullptr;

void FrameStepSet(int8_t n) { g_frameStep = n <= 0 ? 1 : n; }

int8_t FrameStepGet() { return g_frameStep; }

void WorkRecordsClear() {
  std::memset(static_cast<void*>(g_SystemWork), 0, sizeof(SystemWork));
  std::memset(static_cast<void*>(g_OptionWork), 0, sizeof(OptionWork));
}

void SystemWorkClearReset() {
  auto* base = reinterpret_cast<uint8_t*>(g_SystemWork);
  // A field's place in SystemWork decides its fate: what stands before resetFirst survives.
  const size_t from = offsetof(SystemWork, resetFirst);
  std::memset(base + from, 0, sizeof(SystemWork) - from);
}

void SystemWorkClearRoom() {
  SystemWork& sw = *g_SystemWork;
  std::memset(static_cast<void*>(&sw.room), 0, sizeof sw.room);
  sw.roomFlags = 0;
  sw.roomFlags2 = 0;
  // status4, the progress flags and the play time are kept.
  sw.game.status1 = 0;
  sw.game.status2 = 0;
  sw.game.status3 = 0;
}

void WorkRecordsBindConsole() {
  (void)g_consoleBound;
  PacketParityWordBind(&g_SystemWork->frameParity);
}

void GamePlayTimeUpdate() {
  SystemWork& sw = *g_SystemWork;
  const auto now = static_cast<uint32_t>(SysSecondsNow());
  // A clock that went back (the millisecond clock wraps after 49 days) adds nothing.
  const uint32_t elapsed = now >= sw.frameTimerBase ? now - sw.frameTimerBase : 0;
  // Clamped first, so that the subtraction below cannot wrap; comparing before adding keeps the
  // sum from overflowing.
  const uint32_t played = sw.game.playTime >= GAME_PLAY_TIME_MAX ? GAME_PLAY_TIME_MAX : sw.game.playTime;
  sw.game.playTime = elapsed >= GAME_PLAY_TIME_MAX - played ? GAME_PLAY_TIME_MAX : played + elapsed;
  sw.frameTimerBase = now;
}

// Moves the base without adding, so the time up to now is not counted.
void GamePlayTimeMark() { g_SystemWork->frameTimerBase = static_cast<uint32_t>(SysSecondsNow()); }

void SysSplitSeconds(uint32_t seconds, uint32_t* hours, uint32_t* minutes, uint32_t* secs) {
  // Below the limit, 3725 seconds split into 1, 2 and 5.
  if (seconds > GAME_PLAY_TIME_MAX) seconds = GAME_PLAY_TIME_MAX;
  *hours = seconds / 3600;
  *minutes = seconds / 60 % 60;
  *secs = seconds % 60;
}
