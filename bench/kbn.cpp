// Archive library: CRC-32, SHA-1, the archive cipher, and extraction throughput
// of the three data layouts (raw, coded per entry, coded solid and enciphered).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "kbn/kbn_cipher.h"
#include "kbn/kbn_crc32.h"
#include "kbn/kbn_gca_archive.h"
#include "kbn/kbn_sha1.h"

namespace {

std::vector<uint8_t> RandomBytes(size_t n) {
  std::mt19937 rng(12345);
  std::vector<uint8_t> b(n);
  for (auto& x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// Text-like data with some noise, as game scripts and tables are.
std::vector<uint8_t> GameLikeBytes(size_t n) {
  static const char* words[] = {"room ", "door ", "enemy ", "item ", "0x1F ", "event\n", "camera ", "flag "};
  std::mt19937 rng(777);
  std::vector<uint8_t> b;
  b.reserve(n);
  while (b.size() < n) {
    // One turn in twenty adds 64 noise bytes, the others a word of 5.5 bytes on average, so noise
    // makes up roughly 38% of the data. Both branches stop at n, which gives the exact length
    // without trimming.
    if (rng() % 20 == 0) {
      for (int i = 0; i < 64 && b.size() < n; ++i) b.push_back(static_cast<uint8_t>(rng()));
    } else {
      for (const char* p = words[rng() % 8]; *p && b.size() < n; ++p) b.push_back(static_cast<uint8_t>(*p));
    }
  }
  return b;
}

void BM_Crc32Kbn(benchmark::State& state) {
  const auto data = RandomBytes(static_cast<size_t>(state.range(0)));
  KbnCrc32 crc;
  uint32_t c = 0;
  for (auto _ : state) {
    // Each round's result seeds the next, so the rounds form one chain and none can be dropped as
    // a repeat.
    c = crc.Update(data.data(), data.size(), c);
    benchmark::DoNotOptimize(c);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32Kbn)->Arg(64)->Arg(4096)->Arg(1 << 20);

void BM_Sha1(benchmark::State& state) {
  const auto data = RandomBytes(1 << 20);
  for (auto _ : state) {
    // A fresh object each round keeps every hash to exactly 1 MiB, with the cost of the final
    // padding included.
    KbnSha1 sha;
    sha.Update(data.data(), data.size());
    sha.Final();
    benchmark::DoNotOptimize(sha.State()[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_Sha1);

void BM_Cipher(benchmark::State& state) {
  auto data = RandomBytes(1 << 20);
  KbnGCACipher cipher;
  cipher.SetKeyText("benchmark key");
  for (auto _ : state) {
    // The buffer is enciphered in place, so each round works on the output of the one before. The
    // key is set up once, outside the timing.
    cipher.Encrypt(data.data(), data.size());
    benchmark::DoNotOptimize(data[0]);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (1 << 20));
}
BENCHMARK(BM_Cipher);

// One archive per layout over the same 8 MiB file, made once.
struct Archives {
  std::string folder;
  std::string raw, coded, solid;
  std::vector<uint8_t> data;

  Archives() {
    char pattern[] = "/tmp/bench_kbn_XXXXXX";
    // mkdtemp replaces the X characters in the array itself, so the pattern has to be a writable
    // local array.
    folder = mkdtemp(pattern);
    data = GameLikeBytes(8u << 20);
    std::filesystem::create_directories(folder + "/src/pack");
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before Make reads it.
    std::ofstream(folder + "/src/pack/data.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    raw = Make("raw.gca", false, false, false);
    coded = Make("coded.gca", true, false, false);
    solid = Make("solid.gca", true, true, true);
  }
  ~Archives() {
    // With an error code the removal reports failure instead of throwing, which would end the
    // program from inside a destructor.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  // Aborts on failure because it runs during set-up, with no benchmark state at hand to report an
  // error to.
  std::string Make(const std::string& name, bool compress, bool encipher, bool solidLayout) {
    KbnGCAArchive a;
    if (!a.InitCodec()) std::abort();
    a.SetArchivePath(folder + "/" + name);
    a.SetSources({folder + "/src/pack"});
    a.SetCompressData(compress);
    a.SetEncipherData(encipher);
    a.SetSolid(solidLayout);
    if (!a.CreateArchive()) std::abort();
    return folder + "/" + name;
  }
};

// The archives are made on the first call, so a run filtered to the checksum or cipher benchmarks
// writes no files. The folder is removed at normal exit.
Archives& Shared() {
  static Archives archives;
  return archives;
}

// Returns 0 to each report without looking at it, so extraction needs nobody to answer.
int AnswerYes(uint32_t, std::string, void*) { return 0; }

// Codec set-up and the output buffer stay outside the timed loop. The buffer must hold the whole 8
// MiB, and any result other than 1 counts as a failure.
void Extract(benchmark::State& state, const std::string& path) {
  Archives& shared = Shared();
  KbnGCAArchive a;
  if (!a.InitCodec()) std::abort();
  a.SetArchivePath(path);
  a.SetReportFunction(&AnswerYes);
  std::vector<uint8_t> out(shared.data.size());
  for (auto _ : state) {
    if (a.ExtractToMemory(1, out.data()) != 1) state.SkipWithError("extraction failed");
    benchmark::DoNotOptimize(out[0]);
  }
  // Checked once after the loop, so the comparison costs no measured time; it sees the bytes of
  // the last round.
  if (out != shared.data) state.SkipWithError("wrong bytes");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(out.size()));
}

// Fetching the path here builds the archives, if they do not exist yet, before timing starts.
void BM_ExtractRaw(benchmark::State& state) { Extract(state, Shared().raw); }
void BM_ExtractCoded(benchmark::State& state) { Extract(state, Shared().coded); }
void BM_ExtractSolidEnciphered(benchmark::State& state) { Extract(state, Shared().solid); }
BENCHMARK(BM_ExtractRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractCoded)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExtractSolidEnciphered)->Unit(benchmark::kMillisecond);

}  // namespace
