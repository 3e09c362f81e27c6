// The disc-style reader: a link file expanded from memory, a whole read through the queue (task frames
// and all), a read at once, and the auxiliary allocation of data control with every record placed.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/c_task.h"
#include "console/sys_memory.h"
#include "dwr/files/dwr_path.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/aram.h"
#include "prog/runtime/reader/datactrl.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/reader/link_file.h"
#include "prog/runtime/states/ps2scheduler.h"

namespace {

// Together 30 * 32,768 = 983,040 bytes, which is also the size of the block that BM_LinkExpand
// expands into.
constexpr uint32_t kPieces = 30;
constexpr uint32_t kPieceSize = 32 * 1024;

std::vector<uint8_t> MakeLinkFile() {
  std::vector<uint8_t> file(LINK_DIRECTORY_SIZE + kPieces * kPieceSize, 0x5A);
  // The constructor filled the whole file with 0x5A, so the directory is cleared to keep its
  // unused entries from holding filler.
  std::memset(file.data(), 0, LINK_DIRECTORY_SIZE);
  // Runs one past the last piece on purpose: 31 entries are stored, the last being the LINK_END
  // terminator. Piece data lies back to back after the directory, so piece 2 starts 65,536 bytes
  // into it.
  for (uint32_t i = 0; i <= kPieces; ++i) {
    const LinkEntry e = i == kPieces ? LinkEntry{LINK_END, 0, 0, 0, 0, 0, 0, 0}
                                     : LinkEntry{LINK_MAIN, kPieceSize, 0, LINK_DIRECTORY_SIZE + i * kPieceSize,
                                                 0, 0, 0, 0};
    LinkEntryStore(file.data() + LINK_HEADER_SIZE + i * LINK_ENTRY_SIZE, e);
  }
  return file;
}

// Work memory, task levels and a data folder, once for the program.
struct World {
  // The heap comes first because the steps after it set up memory, tasks and readers on top of it.
  // The base directory is set last, once the data file exists.
  World() {
    region = static_cast<uint8_t*>(std::aligned_alloc(64, kRegion));
    SysHeapInit(region, kRegion);
    MemSystemClear();
    MemBootMap();
    WorkRecordsClear();
    TaskInit();
    DvdInit();
    DataCtrlInit();
    // A writable array, because mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/bench_reader_XXXXXX";
    folder = mkdtemp(pattern);
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before any read can open it.
    std::ofstream(folder + "/data.bin", std::ios::binary)
        .write(std::string(kFileSize, 'd').data(), kFileSize);
    DwrSetBaseDirectory(folder);
  }
  // Runs at program exit. Reading and the tasks are stopped before the folder is removed, so no
  // read is under way on a file being deleted.
  ~World() {
    DvdStop();
    TaskSchedulerShutdown();
    std::filesystem::remove_all(folder);
  }
  static constexpr uint32_t kRegion = 0x2000000;
  static constexpr uint32_t kFileSize = 1 << 20;
  uint8_t* region;
  std::string folder;
};

// Built on the first call, which the benchmarks make before their timed loops. BM_LinkExpand works
// purely on its own buffers and does not need it.
World& TheWorld() {
  static World world;
  return world;
}

void BM_LinkExpand(benchmark::State& state) {
  const std::vector<uint8_t> file = MakeLinkFile();
  std::vector<uint8_t> block(kPieces * kPieceSize);
  SndLinkTables tables{};
  LinkSound sound = LinkSoundDefault();
  sound.tables = &tables;
  const LinkPlacement place{block.data(), static_cast<uint32_t>(block.size()), false, 0};
  LinkResult result{};
  for (auto _ : state) {
    const int code = LinkFileExpand(file.data(), static_cast<uint32_t>(file.size()), place, sound, result, nullptr);
    benchmark::DoNotOptimize(code);
    // Makes the compiler treat the expanded bytes as observed, so the writes into the block cannot
    // be dropped.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kPieces * kPieceSize);
}
BENCHMARK(BM_LinkExpand);

void BM_QueuedRead(benchmark::State& state) {
  World& world = TheWorld();
  std::vector<uint8_t> destination(World::kFileSize);
  int64_t frames = 0;
  for (auto _ : state) {
    // Asks in upper case for a file written as data.bin, so on a case-sensitive file system this
    // read also depends on the name lookup ignoring case.
    const int id = DvdReadName("DATA.BIN", destination.data(), World::kFileSize, 0, 0, 0, 0);
    // Nothing else drives the queue here: the loop runs the tasks and the reader's service until
    // the status leaves pending. The counter reports the average, so 120 frames over 40 reads
    // shows as 3.
    while (DvdPoll(id, nullptr, nullptr, nullptr) == DVD_PENDING) {
      TaskRunFrame();
      DvdService();
      ++frames;
    }
  }
  (void)world;
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * World::kFileSize);
}
BENCHMARK(BM_QueuedRead)->Unit(benchmark::kMillisecond);

void BM_ReadAtOnce(benchmark::State& state) {
  TheWorld();
  std::vector<uint8_t> destination(World::kFileSize);
  for (auto _ : state) {
    // With DVD_READ_NOW there is no frame loop, and a single poll collects the result.
    const int id = DvdReadName("data.bin", destination.data(), World::kFileSize, 0, 0, 0, DVD_READ_NOW);
    benchmark::DoNotOptimize(DvdPoll(id, nullptr, nullptr, nullptr));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * World::kFileSize);
}
BENCHMARK(BM_ReadAtOnce)->Unit(benchmark::kMillisecond);

void BM_AuxAllocWithEveryRecordPlaced(benchmark::State& state) {
  TheWorld();
  // Starts from an empty table, whatever earlier benchmarks left in it.
  DataCtrlInit();
  static uint8_t bytes[256];
  // Stops one short of DATA_CTRL_RECORDS, leaving the last record unregistered. The others share
  // one small buffer and differ by id, from 100 up.
  for (uint32_t i = 0; i + 1 < DATA_CTRL_RECORDS; ++i) {
    DataRecord* r = DataCtrlRegister(bytes, 100 + i);
    DataCtrlCommand(r, DC_CMD_TO_AUX, 0, 1);
  }
  for (auto _ : state) benchmark::DoNotOptimize(DataCtrlAuxAlloc(64));
  // Gives the records back before returning, so they do not outlast this run.
  DataCtrlReleaseAll();
}
BENCHMARK(BM_AuxAllocWithEveryRecordPlaced);

}  // namespace
