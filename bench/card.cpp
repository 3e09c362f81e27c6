// The save path: the CRC over a slot, the judgement of a slot as the loader makes it, and the write of
// the whole card image to "SaveData.dat" (temporary file, flush, rename) in a folder under /tmp.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/libmc.h"
#include "dwr/files/dwr_path.h"
#include "dwr/files/dwr_stream.h"
#include "prog/runtime/card/save_slot.h"

namespace {

std::vector<uint8_t> Slot() {
  std::vector<uint8_t> slot(SAVE_SLOT_SIZE);
  for (size_t i = 0; i < slot.size(); ++i) slot[i] = static_cast<uint8_t>(i * 31 + (i >> 7));
  DwrStoreLE32(slot.data() + 4, SAVE_SLOT_VERSION);
  DwrStoreLE32(slot.data(), CrcCompute(slot.data() + 4, SAVE_SLOT_HEADER_SIZE - 4));
  DwrStoreLE32(slot.data() + SLOT_AT_BODY_CRC, CrcCompute(slot.data(), SLOT_AT_BODY_CRC));
  return slot;
}

void BM_SlotCrc(benchmark::State& state) {
  CrcTableInit();
  const std::vector<uint8_t> slot = Slot();
  for (auto _ : state) benchmark::DoNotOptimize(CrcCompute(slot.data(), SLOT_AT_BODY_CRC));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * SLOT_AT_BODY_CRC);
}
BENCHMARK(BM_SlotCrc);

void BM_SlotJudge(benchmark::State& state) {
  CrcTableInit();
  const std::vector<uint8_t> slot = Slot();
  for (auto _ : state) benchmark::DoNotOptimize(SaveSlotJudge(slot.data(), SAVE_SLOT_SIZE, nullptr));
}
BENCHMARK(BM_SlotJudge);

// One McWrite of a slot: the whole image goes to the disk, flushed, each time.
void BM_SaveFileWrite(benchmark::State& state) {
  char pattern[] = "/tmp/bench_card_XXXXXX";
  const char* dir = mkdtemp(pattern);
  if (!dir) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string saved = DwrGetBaseDirectory();
  DwrSetBaseDirectory(dir);
  McLoadImage();
  const std::vector<uint8_t> slot = Slot();
  for (auto _ : state) {
    McOpen(0, 0, "/BAKZWA-60387DATA01/BAKZWA-60387DATA01", MC_OPEN_WRITE | MC_OPEN_CREATE);
    int fd = 0;
    McSync(0, nullptr, &fd);
    McWrite(fd, slot.data(), SAVE_SLOT_SIZE);
    McClose(fd);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * MC_IMAGE_SIZE);
  DwrSetBaseDirectory(saved);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}
BENCHMARK(BM_SaveFileWrite)->Unit(benchmark::kMillisecond);

}  // namespace
