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

std::string RoomName(const char* group, uint16_t room) {
  char name[48];
  std::snprintf(name, sizeof name, "%s/r%03x", group, room);
  return name;
}

// Registered from main: the stage tables the walk's table is read from are filled as the program starts.
void RegisterAll() {
  // The walk's five by its enemies column (r101, r507, r204, r102, r403), then the heaviest by their
  // own units: the most enemies (r106, r504), the most objects (r226) and the most CPU a frame (r402).
  for (uint16_t room : {0x100, 0x101, 0x507, 0x204, 0x102, 0x403, 0x106, 0x504, 0x226, 0x402})
    Register(RoomName("HeavyRoomNull", room), room, Host::Null, 128, 96);
  for (uint16_t room : {0x100, 0x101}) Register(RoomName("HeavyRoomGl", room) + "/800x600", room, Host::Gl, 800, 600);
  // HEAVY_ROOMS_SURVEY=1: every room of the walk's table as well, once each on the null host, to find
  // the heaviest by their own units (the walk's rows also count the units of the room before, still
  // live through the room change).
  if (std::getenv("HEAVY_ROOMS_SURVEY"))
    for (const walk::WalkRoom& r : walk::WalkRooms()) Register(RoomName("Survey", r.room), r.room, Host::Null, 128, 96, 1);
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
