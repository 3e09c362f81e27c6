// A minute of the demo data's hall r100 as its play goes there (the door opened, the item taken, the
// save, the soft reset and the save loaded back, then the hall standing), replayed by the demo's pad
// script from where the player arrives: on the null host, and on GL (llvmpipe, offscreen) at two
// window sizes, in multiples of real time (the goals are 10 on the null host and 2 on GL).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/temp_base_dir.h"
#include "demo_files.h"
#include "demo_play/demo_play.h"
#include "dwr/files/dwr_path.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"

namespace {

constexpr int kMinute = 1800;

// The demo data in the benchmark's base directory, written once.
bool DemoDataWritten(std::string* folder) {
  static const bool written = [] {
    if (!BenchUseTempBaseDir()) return false;
    for (const demo::File& f : demo::All()) {
      const std::filesystem::path path = std::filesystem::path(DwrGetBaseDirectory()) / f.path;
      std::filesystem::create_directories(path.parent_path());
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(f.bytes.data()), static_cast<std::streamsize>(f.bytes.size()));
      if (!out) return false;
    }
    return true;
  }();
  *folder = DwrGetBaseDirectory();
  return written;
}

void DemoHallMinute(benchmark::State& state, demo_play::Host host) {
  std::string folder;
  if (!DemoDataWritten(&folder)) return state.SkipWithError("the demo data could not be written");
  std::filesystem::remove(std::filesystem::path(folder) / "SaveData.dat");
  host::MovieUseFfmpeg();
  demo_play::Script script = demo_play::DemoPlayScript(demo_play::Scenes::Skipped);
  demo_play::Run run;
  std::string error;
  const int width = static_cast<int>(state.range(0)), height = width * 3 / 4;
  if (!run.Boot(folder, host, width, height, script, &error)) return state.SkipWithError(error.c_str());
  // To the player's arrival in r100.
  const demo_play::Checkpoint* arrival = nullptr;
  for (const demo_play::Checkpoint& c : script.checkpoints)
    if (c.name == "r100 after the skip") arrival = &c;
  while (arrival && !arrival->reachedAt && run.Frames() < 2000) run.PlayTo(run.Frames() + 1);
  if (!arrival || !arrival->reachedAt) {
    run.Shutdown();
    return state.SkipWithError("the run did not reach r100");
  }
  for (auto _ : state) run.PlayTo(run.Frames() + kMinute);
  state.counters["x_real_time"] =
      benchmark::Counter(60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  run.Shutdown();
}

void DemoHallMinuteNull(benchmark::State& state) { DemoHallMinute(state, demo_play::Host::Null); }
void DemoHallMinuteGl(benchmark::State& state) { DemoHallMinute(state, demo_play::Host::Gl); }

}  // namespace

BENCHMARK(DemoHallMinuteNull)->Arg(800)->ArgNames({"width"})->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DemoHallMinuteGl)->Arg(320)->Arg(800)->ArgNames({"width"})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
