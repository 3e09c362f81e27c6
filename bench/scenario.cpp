// The scenario engine's lookups: a block of a room file by tag (the room load asks for 26 of them),
// and the route queries over a chain of 200 points (the nearest visible point and a path walk).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "dwr/files/dwr_stream.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/route/route.h"

namespace {

// Builds two synthetic blocks in memory, a tagged file and a chain of route points, and times
// lookups over them. The tag benchmark registers its file, asks for each tag in turn and clears
// the registration while the buffer is still alive. The two route queries load a chain first and
// load null before it is freed, while the check reads its chain directly, with no load.
const char* const kTags[] = {"RTP", "MDT", "OSD", "EMI", "CNS", "SMD", "SMX", "SMD", "LIT", "LIT", "SAT", "EAT", "AEV",
                             "ITA", "SHD", "EFF", "EAR", "SAR", "ITM", "ETM", "ETS", "FSE", "ESE", "CAM", "EVS", "STB"};
constexpr uint32_t kTagCount = sizeof kTags / sizeof kTags[0];

std::vector<uint8_t> RoomFile() {
  // A 16-byte header, 26 offsets, 26 tags and 26 blocks of 64 bytes make 1888 bytes; the first
  // block starts at 224, the next at 288.
  std::vector<uint8_t> file(16 + 8 * kTagCount + 64 * kTagCount, 0);
  DwrStoreLE32(file.data(), kTagCount);
  for (uint32_t j = 0; j < kTagCount; ++j) {
    DwrStoreLE32(file.data() + 16 + 4 * j, 16 + 8 * kTagCount + 64 * j);
    // Three bytes are copied into each 4-byte slot, and the zero fill supplies the fourth.
    std::memcpy(file.data() + 16 + 4 * kTagCount + 4 * j, kTags[j], 3);
  }
  return file;
}

void BM_GetDataExtEveryTag(benchmark::State& state) {
  std::vector<uint8_t> file = RoomFile();
  TagBlockFileRegister(file.data(), static_cast<uint32_t>(file.size()), "bench");
  for (auto _ : state)
    for (uint32_t j = 0; j < kTagCount; ++j) benchmark::DoNotOptimize(GetDataExt(file.data(), kTags[j], 0, nullptr));
  TagBlockFilesClear();
}
BENCHMARK(BM_GetDataExtEveryTag);

// Points 0 ... n-1 on a line, 100 apart, each the neighbour of the next.
std::vector<uint8_t> Chain(uint32_t n) {
  // For 200 points the records start at 24, the neighbour entries at 6424 and the hop table at
  // 8024, 48,024 bytes in all. A hop is one byte, so n must not pass 256.
  const uint32_t points = 0x18, neighbours = points + 32 * n, hops = neighbours + 4 * (2 * n);
  std::vector<uint8_t> b(hops + n * n, 0);
  DwrStoreLE16(b.data() + 6, static_cast<uint16_t>(n));
  DwrStoreLE32(b.data() + 0x0C, points);
  DwrStoreLE32(b.data() + 0x10, neighbours);
  DwrStoreLE32(b.data() + 0x14, hops);
  for (uint32_t i = 0; i < n; ++i) {
    const float x = 100.0f * static_cast<float>(i);
    uint32_t bits;
    std::memcpy(&bits, &x, 4);
    DwrStoreLE32(b.data() + points + 32 * i, bits);
    DwrStoreLE16(b.data() + points + 32 * i + 16, static_cast<uint16_t>(2 * i));
    DwrStoreLE16(b.data() + points + 32 * i + 18, 2);
    // An end point names itself in place of the neighbour it lacks, so every point has two entries
    // and 2 * i stays its first index.
    DwrStoreLE16(b.data() + neighbours + 8 * i, static_cast<uint16_t>(i ? i - 1 : 0));
    DwrStoreLE16(b.data() + neighbours + 8 * i + 4, static_cast<uint16_t>(i + 1 < n ? i + 1 : i));
    // Row i holds the next point towards each target t: from 5, target 9 gives 6, target 2 gives 4
    // and target 5 gives 5.
    for (uint32_t t = 0; t < n; ++t) b[hops + i * n + t] = static_cast<uint8_t>(t > i ? i + 1 : t < i ? i - 1 : i);
  }
  return b;
}

void BM_RouteNearestPoint(benchmark::State& state) {
  std::vector<uint8_t> block = Chain(200);
  RouteLoad(block.data(), static_cast<uint32_t>(block.size()), "bench");
  const Vec4 at{9876.0f, 0.0f, 50.0f, 1.0f};
  for (auto _ : state) benchmark::DoNotOptimize(RouteNearestPoint(&at, 0, 0));
  RouteLoad(nullptr, 0, nullptr);
}
BENCHMARK(BM_RouteNearestPoint);

void BM_RoutePathLengthEndToEnd(benchmark::State& state) {
  std::vector<uint8_t> block = Chain(200);
  RouteLoad(block.data(), static_cast<uint32_t>(block.size()), "bench");
  for (auto _ : state) benchmark::DoNotOptimize(RoutePathLength(0, 199));
  RouteLoad(nullptr, 0, nullptr);
}
BENCHMARK(BM_RoutePathLengthEndToEnd);

void BM_RouteCheck(benchmark::State& state) {
  std::vector<uint8_t> block = Chain(200);
  for (auto _ : state) benchmark::DoNotOptimize(RouteCheck(block.data(), static_cast<uint32_t>(block.size()), nullptr, 0));
}
BENCHMARK(BM_RouteCheck);

}  // namespace
