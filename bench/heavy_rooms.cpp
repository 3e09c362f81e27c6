// The rooms with the most enemies and objects, each played for 300 frames in the real game
// loop on the whole-game walk's data folder: the game booted, the mode started from the title, the
// room entered by the walk's room change, then its frames timed with the player standing where the
// change put him. Room 0x100 beside them as the yardstick; room 0x101 on GL (llvmpipe, offscreen) at
// 800 by 600 as well. The goals: at most 3 ms of process CPU a frame on the null host, and a frame
// drawn in at most 1/60 s of wall time on GL (2 times real time at the game's 30 frames a second).
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "demo_files.h"
#include "demo_play/demo_play.h"
#include "dwr/dwr_temp_tree.h"
#include "game/walk/walk_rooms.h"
#include "game/walk/walk_run.h"
#include "host/movie/ffmpeg/ffmpeg_decoder.h"

namespace {

using demo_play::Host;

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void HeavyRoom(benchmark::State& state, uint16_t room, Host host, int width, int height) {
  std::vector<walk::WalkRoom> rooms;
  for (const walk::WalkRoom& r : walk::WalkRooms())
    if (r.room == room) rooms.push_back(r);
  if (rooms.empty()) return state.SkipWithError("the room is not in the walk's table");
  static const demo::Files files = walk::WalkFiles();
  DwrTempTree data;
  for (const demo::File& f : files) data.File(f.path, std::string(f.bytes.begin(), f.bytes.end()));
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  host::MovieUseFfmpeg();

  int played = 0;
  double cpu = 0.0, wall = 0.0;
  walk::Measure measure;
  measure.width = width, measure.height = height;
  measure.play = [&](const walk::WalkRoom&, const std::function<bool()>& frame) {
    for (auto _ : state) {
      const double cpu0 = ProcessCpuSeconds(), wall0 = WallSeconds();
      while (played < walk::kRoomFrames) {
        ++played;
        if (!frame()) break;
      }
      cpu = ProcessCpuSeconds() - cpu0, wall = WallSeconds() - wall0;
    }
  };
  const walk::Result result = walk::WalkRun(data.Root(), host, rooms, &measure);
  if (played == 0) {
    const std::string why = result.faults.empty() ? "the room was not reached" : result.faults.front();
    return state.SkipWithError(why.c_str());
  }
  const walk::Row& row = result.rows.front();
  state.counters["frames"] = played;
  state.counters["cpu_ms_a_frame"] = 1e3 * cpu / played;
  state.counters["wall_ms_a_frame"] = 1e3 * wall / played;
  state.counters["x_real_time"] = played / 30.0 / wall;
  state.counters["enemies"] = row.enemies;
  state.counters["objects"] = row.objects;
  state.counters["error_lines"] = static_cast<double>(row.errors.size());
}

void Register(const std::string& name, uint16_t room, Host host, int width, int height, int repetitions = 3) {
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& s) { HeavyRoom(s, room, host, width, height); })
      ->Iterations(1)
      ->Repetitions(repetitions)
      ->MeasureProcessCPUTime()
      ->Unit(benchmark::kMillisecond);
}

// Registered from main: the stage tables the walk's table is read from are filled as the program starts.
void RegisterAll() {
  Register("HeavyRoomNull/r100", 0x100, Host::Null, 128, 96);
  Register("HeavyRoomNull/r101", 0x101, Host::Null, 128, 96);
  Register("HeavyRoomNull/r507", 0x507, Host::Null, 128, 96);
  Register("HeavyRoomNull/r204", 0x204, Host::Null, 128, 96);
  Register("HeavyRoomNull/r102", 0x102, Host::Null, 128, 96);
  Register("HeavyRoomNull/r403", 0x403, Host::Null, 128, 96);
  // The heaviest by the survey below: the most enemies (r106, r504), the most objects (r226) and the
  // most CPU a frame (r402).
  Register("HeavyRoomNull/r106", 0x106, Host::Null, 128, 96);
  Register("HeavyRoomNull/r504", 0x504, Host::Null, 128, 96);
  Register("HeavyRoomNull/r226", 0x226, Host::Null, 128, 96);
  Register("HeavyRoomNull/r402", 0x402, Host::Null, 128, 96);
  Register("HeavyRoomGl/r100/800x600", 0x100, Host::Gl, 800, 600);
  Register("HeavyRoomGl/r101/800x600", 0x101, Host::Gl, 800, 600);
  // HEAVY_ROOMS_SURVEY=1: every room of the walk's table as well, once each on the null host, to find
  // the heaviest by their own units (the walk's rows also count the units of the room before, still
  // live through the room change).
  if (std::getenv("HEAVY_ROOMS_SURVEY"))
    for (const walk::WalkRoom& r : walk::WalkRooms()) {
      char name[32];
      std::snprintf(name, sizeof name, "Survey/r%03x", r.room);
      Register(name, r.room, Host::Null, 128, 96, 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
