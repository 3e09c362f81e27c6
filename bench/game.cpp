// The game state machine's costs on the null platform, booted on the demo data set: a frame in a room, a
// whole room change (leave, enter, load) with the work-memory heap's use before and after, the work memory
// resident after the boot, a room-entry snapshot, and the rank and timed-mode scoring that run on every kill.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/temp_base_dir.h"
#include "console/sys_memory.h"

#include "dwr/entry/dwr_frame.h"
#include "dwr/entry/dwr_window.h"
#include "dwr/files/dwr_path.h"
#include "dwr/input/dwr_input.h"
#include "dwr/input/dwr_keyconfig.h"
#include "dwr/render/dwr_device.h"
#include "host/host.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/game/states/game.h"
#include "prog/game/boot/main.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/game/modes/raidrunners.h"
#include "prog/runtime/states/rank.h"
#include "prog/runtime/states/snapshot.h"
#include "prog/game/states/title.h"

namespace {

enum : int { kReturn = 40 };
constexpr uint16_t kDemoRoom = 0x120;  // the first room of a new game on the demo data

int Frame() {
  DwrTimerTick(0);
  return GameFrame();
}

// The demo data set (tools/demo_data) in the base directory, so that the boot and the rooms read
// files in their formats rather than report each one missing; made once.
bool DemoDataWritten() {
  static const bool written = [] {
    const std::string folder = DwrGetBaseDirectory();
    char* argv[] = {const_cast<char*>(GAME_DEMO_DATA), const_cast<char*>(folder.c_str()), nullptr};
    pid_t child;
    if (posix_spawn(&child, GAME_DEMO_DATA, nullptr, nullptr, argv, environ) != 0) return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return written;
}

// Boots the game on the demo data and starts a new game from the title's main menu; false when it
// does not get there.
bool BootIntoARoom() {
  if (!BenchUseTempBaseDir() || !DemoDataWritten()) return false;
  host::Install(host::CreateNullPlatform());
  host::NullInputReset();
  DwrTheWindow().Create("bench");
  DwrTheDevice().SetParams(DwrDeviceParams{});
  DwrFrameResetPacing();
  DwrTheKeyboard().Create(nullptr, DwrTheWindow().GetHandle());
  DwrFrameSetInputRings(&DwrTheKeyboard(), nullptr);
  DwrTheKeyConfig().LoadDefaults();
  SysPs2MemoryInit();
  GameBoot();
  g_ResetKeepRecord->menuShown = 1;
  GameResetTurnBegin();
  for (int i = 0; i < 100; ++i) Frame();
  host::NullSetKey(kReturn, true);
  Frame();
  host::NullSetKey(kReturn, false);
  for (int i = 0; i < 200 && g_SystemWork->gameState[0] != GAME_STATE_ROOM; ++i) Frame();
  return TaskGetEntry(0) == GameTask && g_SystemWork->gameState[0] == GAME_STATE_ROOM;
}

void Shutdown() {
  g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
  for (int i = 0; i < 100 && Frame() != 1; ++i) {
  }
  TaskSchedulerShutdown();
  DwrFrameSetInputRings(nullptr, nullptr);
  DwrTheKeyboard().Release();
  DwrTheDevice().Release();
  DwrTheWindow().Destroy();
  host::Install(nullptr);
}

void RoomFrameAndRoomChange(benchmark::State& state) {
  if (!BootIntoARoom()) {
    state.SkipWithError("the game did not reach a room");
    Shutdown();
    return;
  }
  const bool change = state.range(0) != 0;
  const uint32_t heapBefore = SysHeapUsedBytes();
  int frames = 0;
  // The heap at the entry of the room the run is in (a room may leave for the next by itself) and the
  // frames played in it since.
  uint32_t roomHeap = heapBefore;
  int roomFrames = 0;
  bool inRoom = true;
  auto roomFrame = [&] {
    Frame();
    ++frames;
    const bool now = g_SystemWork->gameState[0] == GAME_STATE_ROOM;
    if (now && !inRoom) {
      roomHeap = SysHeapUsedBytes();
      roomFrames = 0;
    } else if (now) {
      ++roomFrames;
    }
    inRoom = now;
  };
  for (auto _ : state) {
    if (change) {
      g_SystemWork->nextRoom = kDemoRoom;  // leaves the room and enters it anew
      GameStateSet(GAME_STATE_LEAVE_ROOM);
      inRoom = false;
      do roomFrame();
      while (g_SystemWork->gameState[0] != GAME_STATE_ROOM);
    } else {
      roomFrame();
    }
  }
  state.counters["frames"] = benchmark::Counter(frames, benchmark::Counter::kAvgIterations);
  // Flat when every block of a room goes with the room.
  state.counters["heap_growth_per_iter"] =
      (static_cast<double>(SysHeapUsedBytes()) - heapBefore) / static_cast<double>(state.iterations());
  // Flat when a room's frames keep its heap: the growth since the last room entry, per frame in it.
  state.counters["room_heap_growth_per_frame"] =
      (static_cast<double>(SysHeapUsedBytes()) - roomHeap) / static_cast<double>(roomFrames > 0 ? roomFrames : 1);
  state.counters["room_frames"] = roomFrames;
  state.counters["heap_used_MB"] = SysHeapUsedBytes() / 1048576.0;
  Shutdown();
}
BENCHMARK(RoomFrameAndRoomChange)->Arg(0)->Arg(1)->ArgNames({"change"});


// Bytes of the range that are resident in memory.
double ResidentBytes(const void* start, size_t size) {
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const uintptr_t first = reinterpret_cast<uintptr_t>(start) & ~(page - 1);
  size += reinterpret_cast<uintptr_t>(start) - first;
  std::vector<unsigned char> pages((size + page - 1) / page);
  if (mincore(reinterpret_cast<void*>(first), size, pages.data()) != 0) return -1;
  size_t resident = 0;
  for (unsigned char p : pages) resident += p & 1;
  return static_cast<double>(resident * page);
}

// The process's peak resident set ("VmHWM") in bytes.
double PeakResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) * 1024.0;
  return -1;
}

// The work memory after the boot and a room: what of its 48 MB is really in memory.
void BootResidentWorkMemory(benchmark::State& state) {
  for (auto _ : state) {
    SysPs2MemoryInit();
    benchmark::DoNotOptimize(g_WorkMemory);
  }
  const bool booted = BootIntoARoom();
  state.counters["work_resident_MB"] = ResidentBytes(g_WorkMemory, WORK_MEMORY_SIZE) / 1048576.0;
  state.counters["process_peak_MB"] = PeakResidentBytes() / 1048576.0;
  if (!booted) state.SkipWithError("the game did not reach a room");
  Shutdown();
}
BENCHMARK(BootResidentWorkMemory)->Iterations(20)->Unit(benchmark::kMillisecond);

void SnapshotSave(benchmark::State& state) {
  SysPs2MemoryInit();
  MemBootMap();
  GameSnapshot* s = GameSnapshotCreate();
  for (auto _ : state) benchmark::DoNotOptimize(GameSnapshotSave(s, SNAPSHOT_KIND_ROOM));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * s->size);
}
BENCHMARK(SnapshotSave);

void RankEvent(benchmark::State& state) {
  g_SystemWork->game.difficultyMode = 5;
  g_SystemWork->game.rankPoints = 5500;
  int event = 0;
  for (auto _ : state) {
    GameRankEvent(event);
    event = event == 13 ? 4 : 13;
  }
  benchmark::DoNotOptimize(g_SystemWork->game.rank);
}
BENCHMARK(RankEvent);

void TimedModeKillAndFrame(benchmark::State& state) {
  g_SystemWork->sysFlags |= SYS_FLAG_TIMED;
  g_RaidWork = {};
  for (auto _ : state) {
    RaidKill(0, 0);
    RaidFrame();
  }
  benchmark::DoNotOptimize(g_RaidWork.comboPoints);
  g_SystemWork->sysFlags &= ~SYS_FLAG_TIMED;
}
BENCHMARK(TimedModeKillAndFrame);

}  // namespace
