// fuzz-link: kbn
// Fuzz target for the GCA archive reader: the input is an archive file. It is opened with every report
// answered 0 (go on), so that enciphered directories, wrong keys, failing CRCs, unknown versions and
// the solid index are all reached; then every entry of a sane size is extracted into a buffer of
// exactly its size.
// With GCA_READER_SEEDS=<folder> in the environment, start-up writes a few seed archives there.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../kbn/gca_builders.h"
#include "../kbn/kbn_test_util.h"
#include "kbn/kbn_gca_archive.h"

namespace {

int AnswerGoOn(uint32_t, std::string, void*) { return 0; }

KbnGCAArchive& Archive() {
  static KbnGCAArchive* archive = [] {
    auto* a = new KbnGCAArchive();
    if (a->InitCodec() != 1) std::abort();
    a->SetReportFunction(&AnswerGoOn);
    a->SetEncipherDirectory(1);
    return a;
  }();
  return *archive;
}

// Kept for the whole run (never destroyed), so that the exit handler can still remove the file.
const std::string& InputPath() {
  static const std::string* path = new std::string("/tmp/fuzz_gca_reader_" + std::to_string(getpid()) + ".gca");
  return *path;
}

bool CreateSeed(const std::string& out, const std::string& tree, bool compress, bool encipher, bool solid) {
  KbnGCAArchive a;
  if (!a.InitCodec()) return false;
  a.SetArchivePath(out);
  a.SetSources({tree});
  a.SetCompressData(compress);
  a.SetEncipherData(encipher);
  a.SetEncipherDirectory(encipher);
  a.SetSolid(solid);
  return a.CreateArchive();
}

void WriteSeeds(const std::string& folder) {
  namespace fs = std::filesystem;
  fs::create_directories(folder);
  const std::string tree = folder + "/.tree/pack";
  kbntest::WriteFile(tree + "/a.txt", kbntest::MixedData(3000, 1));
  kbntest::WriteFile(tree + "/sub/b.bin", kbntest::RandomData(300, 2));
  kbntest::WriteFile(tree + "/sub/empty", {});
  CreateSeed(folder + "/plain.gca", tree, false, false, false);
  CreateSeed(folder + "/coded.gca", tree, true, false, false);
  CreateSeed(folder + "/enciphered.gca", tree, true, true, false);
  CreateSeed(folder + "/solid.gca", tree, true, true, true);
  KbnGcfCodec codec;
  if (!codec.InitCodec()) return;
  const std::vector<kbntest::LegacyFile> files = {{"abcde", kbntest::Bytes("legacy data"), 0x3, 0x20, 0, false},
                                                  {"sub\\two", kbntest::MixedData(500, 3), 0x2, 0x20, 0, true}};
  kbntest::WriteFile(folder + "/legacy0.dat", kbntest::BuildLegacy('0', files, GCA_LEGACY_DIR_CRC, false, codec));
  kbntest::WriteFile(folder + "/legacy1.dat",
                     kbntest::BuildLegacy('1', files, GCA_LEGACY_DIR_COMPRESSED | GCA_LEGACY_DIR_ENCIPHERED, true, codec));
  fs::remove_all(folder + "/.tree");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* seeds = std::getenv("FUZZ_WRITE_SEEDS")) {
    WriteSeeds(seeds);
    std::exit(0);
  }
  std::atexit([] { std::remove(InputPath().c_str()); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = InputPath();
  {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  KbnGCAArchive& a = Archive();
  a.SetArchivePath(path);
  if (a.Open() == 1) {
    const int count = a.GetEntryCount();
    uint64_t budget = 8u << 20;
    for (int i = 0; i < count && i < 256; ++i) {
      const uint64_t n = a.GetEntrySize(i);
      if (n > budget) continue;
      budget -= n;
      std::unique_ptr<uint8_t[]> out(new uint8_t[n == 0 ? 1 : n]);
      try {
        a.ExtractToMemory(i, out.get());
      } catch (const KbnException&) {
      }
    }
    a.Close();
  }
  return 0;
}
