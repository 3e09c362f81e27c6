// The cost of the task baton: one hand-off round trip (main -> task -> main) and one frame pass with
// seven live tasks.
#include <benchmark/benchmark.h>

#include "console/c_task.h"

namespace {

void SleepsEveryFrame(uint32_t) {
  for (;;) TaskSlotSleep(1);
}

void BatonRoundTrip(benchmark::State& state) {
  TaskSchedulerInit();
  TaskSlotCreate(7, SleepsEveryFrame, 0);
  TaskRunLevel(7);  // starts the thread
  for (auto _ : state) TaskRunLevel(7);
  TaskSchedulerShutdown();
}
BENCHMARK(BatonRoundTrip);

void FramePassSevenTasks(benchmark::State& state) {
  TaskSchedulerInit();
  for (uint8_t level = 0; level < 7; ++level) TaskSlotCreate(level, SleepsEveryFrame, level);
  TaskRunFrame();
  for (auto _ : state) TaskRunFrame();
  TaskSchedulerShutdown();
}
BENCHMARK(FramePassSevenTasks);

void ThreadStartAndExit(benchmark::State& state) {
  TaskSchedulerInit();
  for (auto _ : state) {
    TaskSlotCreate(3, [](uint32_t) { TaskSlotExit(); }, 0);
    TaskRunLevel(3);
  }
  TaskSchedulerShutdown();
}
BENCHMARK(ThreadStartAndExit);

}  // namespace
