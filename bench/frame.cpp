// Frame pacing on the null platform at 30 frames a second, with the real timer thread: the process's
// CPU time per frame (every thread's included, split into user and system time) for the bare frame
// end and for the game's whole frame on the title. The wall time per frame is the pace itself, 33 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>

#include "bench/temp_base_dir.h"
#include "console/c_task.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/entry/dwr_main.h"
#include "dwr/entry/dwr_window.h"
#include "dwr/files/dwr_path.h"
#include "dwr/input/dwr_keyconfig.h"
#include "host/host.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/game/boot/main.h"

namespace {

// The process's user and system CPU time so far, in milliseconds.
struct CpuMs {
  double user, system;
};
CpuMs ProcessCpuMs() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return {ms(usage.ru_utime), ms(usage.ru_stime)};
}

// The platform comes up once per process, as in the program (the timer thread is started once).
bool PlatformUp() {
  static const bool up = [] {
    if (!BenchUseTempBaseDir()) return false;
    host::Install(host::CreateNullPlatform());
    DwrTheWindow().Create("bench");
    DwrTheKeyConfig().LoadDefaults();
    return DwrPlatformInit() == 1;
  }();
  return up;
}

void PacedFrame(benchmark::State& state) {
  if (!PlatformUp()) {
    state.SkipWithError("the platform services did not start");
    return;
  }
  const bool game = state.range(0) != 0;
  if (game) {
    SysPs2MemoryInit();
    GameBoot();
    g_ResetKeepRecord->menuShown = 1;
    GameResetTurnBegin();
  }
  DwrFrameEnd();  // the first wait starts in step with the timer
  const CpuMs before = ProcessCpuMs();
  for (auto _ : state) {
    if (game)
      GameFrame();
    else
      DwrFrameEnd();
  }
  const CpuMs after = ProcessCpuMs();
  const double frames = static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["user_ms"] = (after.user - before.user) / frames;
  state.counters["system_ms"] = (after.system - before.system) / frames;
  if (game) TaskSchedulerShutdown();
}
BENCHMARK(PacedFrame)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"game"})
    ->Iterations(90)
    ->MeasureProcessCPUTime()
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
