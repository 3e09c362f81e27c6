// GCA archives: creation and reading for every flag combination and size class, hand-built archives of
// the legacy layouts, the reports, and damaged or hostile archives that must fail cleanly.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gca_builders.h"
#include "kbn/kbn_gca_archive.h"
#include "kbn/kbn_path.h"
#include "kbn_test_util.h"

namespace kbn_gca_archive_test {

namespace {

using kbntest::Bytes;
using kbntest::ReadFile;
using kbntest::TempDir;
using kbntest::WriteFile;
namespace fs = std::filesystem;

// Reports seen, and the answer given to each code (0 unless set).
struct Reports {
  // Code and text of each report, in the order they arrived.
  std::vector<std::pair<uint32_t, std::string>> seen;
  std::map<uint32_t, int> answers;
  bool Saw(uint32_t code) const {
    for (const auto& s : seen)
      if (s.first == code) return true;
    return false;
  }
};
// Set while a ReportScope lives and null otherwise; the report callback reaches the test's record
// through it.
Reports* g_reports = nullptr;

// Records the report first, then gives the answer set for its code, or 0 if none is set. With no
// scope active it answers -1 and records nothing.
int RecordReport(uint32_t code, std::string text, void*) {
  if (g_reports == nullptr) return -1;
  g_reports->seen.emplace_back(code, text);
  const auto it = g_reports->answers.find(code);
  return it == g_reports->answers.end() ? 0 : it->second;
}

// Scopes must not nest: the destructor sets the pointer to null, not back to an outer scope.
// Declare the scope before the archive that reports into it, so that the archive is destroyed
// first.
struct ReportScope {
  Reports reports;
  ReportScope() { g_reports = &reports; }
  ~ReportScope() { g_reports = nullptr; }
};

// One choice of creation settings; the members are filled by position in the tests, so their order
// matters.
struct Flags {
  bool compressData, encipherData, solid, compressDir, encipherDir, crc;
  std::string Describe() const {
    return std::string("data") + (compressData ? "+z" : "") + (encipherData ? "+e" : "") + (solid ? "+solid" : "") +
           " dir" + (compressDir ? "+z" : "") + (encipherDir ? "+e" : "") + (crc ? " crc" : "");
  }
};

// A source tree below root/name with files of the given contents; folders come from the paths.
void MakeTree(const std::string& root, const std::map<std::string, std::vector<uint8_t>>& files) {
  for (const auto& [rel, data] : files) {
    WriteFile(root + "/" + rel, data);
    // A fixed time with a sub-second part, so that time round trips are seen.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1500000000 + static_cast<time_t>(data.size() % 1000), 123456700}};
    // The access time is left alone. The second depends on the size, so 700 bytes give 1500000700
    // and 3000 bytes give 1500000000. The nanoseconds end in two zeros, so a time kept in steps of
    // 100 ns can hold them exactly.
    utimensat(AT_FDCWD, (root + "/" + rel).c_str(), times, 0);
  }
}

bool Create(const std::string& archive, const std::vector<std::string>& sources, const Flags& f,
            const std::string& key = std::string(), const std::vector<std::string>& given = {}) {
  // A new object for each archive keeps settings from leaking between creations: creating an
  // archive can itself switch off directory compression, as a test below shows.
  KbnGCAArchive a;
  if (!a.InitCodec()) return false;
  a.SetArchivePath(archive);
  a.SetSources(sources);
  a.SetGivenNames(given);
  a.SetCompressData(f.compressData);
  a.SetEncipherData(f.encipherData);
  a.SetSolid(f.solid);
  a.SetCompressDirectory(f.compressDir);
  a.SetEncipherDirectory(f.encipherDir);
  a.SetCrc(f.crc);
  a.SetKey(key);
  return a.CreateArchive();
}

// Opens the archive and checks every entry against the tree, in memory and through ExtractAll.
void Verify(const std::string& archive, const std::string& sourceRoot, const std::map<std::string, std::vector<uint8_t>>& files,
            const std::string& outDir, const std::string& key = std::string()) {
  // The ASSERT macros leave only this function, so a caller carries on after a fatal failure in
  // here.
  ReportScope scope;
  KbnGCAArchive a;
  ASSERT_TRUE(a.InitCodec());
  a.SetArchivePath(archive);
  // On reading, this is the permission to decipher the directory without asking; it is given for
  // plain directories too, where it must do no harm.
  a.SetEncipherDirectory(1);
  a.SetReportFunction(&RecordReport);
  a.SetKey(key);
  ASSERT_EQ(a.Open(), 1) << a.GetLastError();
  // Archive order differs from the order of the map, so entries are looked up by name.
  std::map<std::string, int> byName;
  for (int i = 0; i < a.GetEntryCount(); ++i) byName[a.GetEntryName(i)] = i;
  for (const auto& [rel, data] : files) {
    // Entry names use backslashes where the tree's keys use slashes.
    std::string name = rel;
    std::replace(name.begin(), name.end(), '/', '\\');
    ASSERT_TRUE(byName.count(name)) << name;
    const int i = byName[name];
    EXPECT_EQ(a.GetEntrySize(i), data.size()) << name;
    if (data.empty()) {
      EXPECT_EQ(a.GetEntryStoredSize(i), 0u) << name;  // no block, even when coded
      EXPECT_EQ(a.GetEntryCrc(i), 0u) << name;
    }
    // One extra byte stands guard behind the entry: it must still be 0xEE after the extraction. It
    // also gives an empty entry a real buffer.
    std::vector<uint8_t> got(data.size() + 1, 0xEE);
    ASSERT_EQ(a.ExtractToMemory(i, got.data()), 1) << name << " " << a.GetLastError();
    EXPECT_EQ(got[data.size()], 0xEE) << "wrote past the entry";
    got.resize(data.size());
    EXPECT_TRUE(got == data) << name;
    struct stat st;
    ASSERT_EQ(stat((sourceRoot + "/" + rel).c_str(), &st), 0);
    // The expected time is read back from the source file, not computed, so it includes whatever
    // the file system kept of it.
    EXPECT_EQ(a.GetEntryTime(i), KbnFileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec)) << name;
  }
  // Every folder of the tree has an entry of its own.
  for (const auto& [name, i] : byName) {
    if (a.GetEntryAttributes(i) & kGcaAttributeFolder) {
      EXPECT_EQ(a.GetEntrySize(i), 0u);
      EXPECT_EQ(a.GetEntryStoredSize(i), 0u);
      EXPECT_EQ(a.GetEntryCrc(i), 0u);
    }
  }
  // The in-memory reads above have gone over the files by now, so a checksum report would have
  // been seen.
  EXPECT_FALSE(scope.reports.Saw(KBN_REPORT_ENTRY_CRC));
  a.SetOutputFolder(outDir);
  // The second pass writes files. The callback answers 0 to its reports, which for a solid archive
  // lets the index be built.
  ASSERT_EQ(a.ExtractAll(), 1) << a.GetLastError();
  for (const auto& [rel, data] : files) {
    EXPECT_TRUE(ReadFile(outDir + "/" + rel) == data) << rel;
    struct stat src, dst;
    ASSERT_EQ(stat((sourceRoot + "/" + rel).c_str(), &src), 0);
    ASSERT_EQ(stat((outDir + "/" + rel).c_str(), &dst), 0);
    EXPECT_EQ(dst.st_mtim.tv_sec, src.st_mtim.tv_sec);
    EXPECT_EQ(dst.st_mtim.tv_nsec, src.st_mtim.tv_nsec);
  }
}

TEST(KbnGCAArchive, RoundTripEveryFlagCombination) {
  TempDir dir;
  const std::map<std::string, std::vector<uint8_t>> files = {
      {"pack/empty.bin", {}},
      {"pack/one.bin", {0x5A}},
      {"pack/eight.bin", Bytes("12345678")},
      {"pack/nine.bin", Bytes("123456789")},
      {"pack/sub/text.txt", kbntest::MixedData(3000, 1)},
      {"pack/sub/deeper/noise.dat", kbntest::RandomData(700, 2)},
  };
  MakeTree(dir / "src", files);
  // No file path implies this folder, so it survives only if it gets an entry of its own.
  fs::create_directories(dir / "src/pack/emptyfolder");
  for (int bits = 0; bits < 64; ++bits) {
    // Bits 0 to 5 are the members in order: 37 is 1 + 4 + 32, hence compressed data, solid and
    // CRC. Values 0 to 31 have no CRC and take the shorter branch; 32 to 63 go through Verify.
    const Flags f{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0, (bits & 16) != 0, (bits & 32) != 0};
    SCOPED_TRACE(f.Describe());
    const std::string archive = dir / ("a" + std::to_string(bits) + ".gca");
    ASSERT_TRUE(Create(archive, {dir / "src/pack"}, f));
    if (!f.crc) {
      // Without CRCs every stored CRC is 0: reading still compares and reports, but does not fail.
      KbnGCAArchive a;
      ASSERT_TRUE(a.InitCodec());
      a.SetArchivePath(archive);
      a.SetEncipherDirectory(1);
      ReportScope scope;
      a.SetReportFunction(&RecordReport);
      ASSERT_EQ(a.Open(), 1) << a.GetLastError();
      for (int i = 0; i < a.GetEntryCount(); ++i) EXPECT_EQ(a.GetEntryCrc(i), 0u);
      // Contents are still compared here, because the archive's own check has no checksum to go
      // by.
      for (int i = 0; i < a.GetEntryCount(); ++i) {
        std::vector<uint8_t> got(a.GetEntrySize(i));
        EXPECT_EQ(a.ExtractToMemory(i, got.data()), 1) << a.GetEntryName(i);
        std::string rel = a.GetEntryName(i);
        std::replace(rel.begin(), rel.end(), '\\', '/');
        // Folder entries are not in the map and are skipped.
        if (files.count(rel)) {
          EXPECT_TRUE(got == files.at(rel)) << rel;
        }
      }
      EXPECT_TRUE(scope.reports.Saw(KBN_REPORT_ENTRY_CRC));  // stored CRC 0 is reported, not fatal
      continue;
    }
    Verify(archive, dir / "src", files, dir / ("out" + std::to_string(bits)));
    // Verify walks the files only, so the empty folder needs its own check.
    ASSERT_TRUE(fs::is_directory(dir / ("out" + std::to_string(bits)) + "/pack/emptyfolder"));
  }
}

TEST(KbnGCAArchive, RoundTripBlockBoundariesAndSeveralMiB) {
  TempDir dir;
  // Mostly long repeats with some noise: codes quickly, yet every stage of the codec has work.
  auto patterned = [](size_t n, uint32_t seed) {
    std::vector<uint8_t> d = kbntest::MixedData(4096, seed);
    std::vector<uint8_t> out(n);
    // The 4096-byte pattern repeats, with a byte changed at each multiple of 65537. As 65537 is 16
    // * 4096 + 1, the change moves on by one place in the pattern each time: offset 0, then 1,
    // then 2.
    for (size_t i = 0; i < n; ++i) out[i] = d[i % d.size()] ^ ((i % 65537) == 0 ? 0x55 : 0);
    return out;
  };
  // The sizes lie one below, at and one above the piece size, where a loop over pieces is most
  // likely to drop or repeat a byte.
  const size_t mib = kGcaPieceSize;
  std::map<std::string, std::vector<uint8_t>> files = {
      {"b/below.bin", patterned(mib - 1, 1)},
      {"b/exact.bin", patterned(mib, 2)},
      {"b/above.bin", patterned(mib + 1, 3)},
      {"b/tiny.bin", Bytes("x")},
  };
  MakeTree(dir / "src", files);
  for (int bits = 0; bits < 8; ++bits) {
    // The three data flags go through all eight combinations, while the directory flags vary along
    // with them. For 5 that gives compressed solid data and a plain-coded but enciphered
    // directory, so the caller's key acts on the directory.
    const Flags f{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, bits % 3 == 0, bits % 2 == 1, true};
    SCOPED_TRACE(f.Describe());
    const std::string archive = dir / ("b" + std::to_string(bits) + ".gca");
    ASSERT_TRUE(Create(archive, {dir / "src/b"}, f, bits == 5 ? "a key of the caller" : ""));
    Verify(archive, dir / "src", files, dir / ("out" + std::to_string(bits)), bits == 5 ? "a key of the caller" : "");
  }
  // Several MiB of mixed data through the coded per-entry and the enciphered solid layouts.
  const std::map<std::string, std::vector<uint8_t>> big = {{"big/several.bin", kbntest::MixedData(3 * mib + 12345, 9)}};
  // 3 * mib + 12345 bytes fill three pieces and leave a short fourth one.
  MakeTree(dir / "src2", big);
  const Flags perEntry{true, true, false, true, true, true};
  ASSERT_TRUE(Create(dir / "big1.gca", {dir / "src2/big"}, perEntry));
  Verify(dir / "big1.gca", dir / "src2", big, dir / "outbig1");
  const Flags solid{true, true, true, true, false, true};
  ASSERT_TRUE(Create(dir / "big2.gca", {dir / "src2/big"}, solid));
  Verify(dir / "big2.gca", dir / "src2", big, dir / "outbig2");
}

TEST(KbnGCAArchive, CreationOrderSourcesAndGivenNames) {
  struct Case {
    // The expected orders show the sort keys: extension first, with names that have none in front,
    // then base name, then folder. So x\a.txt comes before b.txt, and a.bin before a.txt.
    std::vector<std::string> names, sorted;
  } cases[] = {
      {{"a.bin", "a.txt", "b.bin", "Makefile", "sub"}, {"Makefile", "sub", "a.bin", "b.bin", "a.txt"}},
      {{"b.txt", "x\\a.txt", "a.txt"}, {"a.txt", "x\\a.txt", "b.txt"}},
      {{"z\\c", "a\\c", "c"}, {"c", "a\\c", "z\\c"}},
      {{"same", "same"}, {"same", "same"}},
  };
  for (const Case& c : cases) {
    std::vector<KbnFileListEntry> list;
    for (const auto& n : c.names) list.push_back(KbnFileListEntry{n});
    std::vector<int> order;
    // Sort leaves the list as it is and fills in the order as indices into it; equal names both
    // stay.
    KbnFileListSorter::Sort(list, &order);
    std::vector<std::string> got;
    for (int i : order) got.push_back(list[static_cast<size_t>(i)].name);
    EXPECT_EQ(got, c.sorted);
  }

  TempDir dir;
  MakeTree(dir / "data", {{"b.txt", Bytes("b")}, {"a/z.txt", Bytes("z")}, {"a/y", Bytes("y")}, {"st1/r100.dat", Bytes("room")}});
  const Flags f{true, false, false, true, false, true};
  ASSERT_TRUE(Create(dir / "o.gca", {dir / "data/b.txt", dir / "data/a"}, f));
  // No Open call follows: GetEntryCount opens the archive by itself.
  KbnGCAArchive a;
  a.SetArchivePath(dir / "o.gca");
  std::vector<std::string> names;
  for (int i = 0; i < a.GetEntryCount(); ++i) names.push_back(a.GetEntryName(i));
  // Sources are never merged into one order.
  EXPECT_EQ(names, (std::vector<std::string>{"b.txt", "a", "a\\y", "a\\z.txt"}));

  // The given name goes in front of the source's own name instead of replacing it: st1 becomes
  // pack\st1.
  ASSERT_TRUE(Create(dir / "g.gca", {dir / "data/st1"}, f, "", {"pack"}));
  // A new path must drop the directory read before, or the count would still be 4.
  a.SetArchivePath(dir / "g.gca");
  ASSERT_EQ(a.GetEntryCount(), 2);
  EXPECT_EQ(a.GetEntryName(0), "pack\\st1");
  EXPECT_EQ(a.GetEntryName(1), "pack\\st1\\r100.dat");

  // No entries at all: nothing is written.
  fs::create_directories(dir / "nothing");
  // The pattern matches no file, and creation reports that as a failure.
  EXPECT_FALSE(Create(dir / "n.gca", {dir / "nothing/*.none"}, f));
}

TEST(KbnGCAArchive, DirectoryThatDoesNotPayIsStoredPlain) {
  TempDir dir;
  // One folder and one file with tiny names give a directory too small to gain from coding.
  MakeTree(dir / "s", {{"t/a", Bytes("a")}});
  KbnGCAArchive a;
  ASSERT_TRUE(a.InitCodec());
  a.SetArchivePath(dir / "x.gca");
  a.SetSources({dir / "s/t"});
  ASSERT_TRUE(a.CreateArchive());
  EXPECT_FALSE(a.GetCompressDirectory());  // switched off for later creations
  const auto bytes = ReadFile(dir / "x.gca");
  // Offset 8 of the wrapper holds the position of the inner header, whose flag word is 4 bytes in.
  // Only the directory falls back to plain storage; the data flag stays set.
  const uint64_t inner = KbnLoadU64(&bytes[8]);
  EXPECT_EQ(KbnLoadU32(&bytes[inner + 4]) & GCA_DIR_COMPRESSED, 0u);
  EXPECT_EQ(KbnLoadU32(&bytes[inner + 4]) & GCA_DATA_COMPRESSED, static_cast<uint32_t>(GCA_DATA_COMPRESSED));
}

TEST(KbnGCAArchive, LegacyArchivesBuiltByHand) {
  TempDir dir;
  KbnGcfCodec codec;
  ASSERT_TRUE(codec.InitCodec());
  // Over 255 bytes, so stored with the two-byte length (each component short enough for the system).
  const std::string longName = "folder\\" + std::string(150, 'n') + "\\" + std::string(150, 'm');
  // The columns are name, data, flags, attributes, time and whether the two-byte length is forced.
  // The second file forces it on a short name, which the reader must accept as well.
  std::vector<kbntest::LegacyFile> files = {
      {"abcde", Bytes("first file"), 0x2, 0x20, 116444736000000000ULL, false},
      {"abcdf", Bytes("two-byte length form"), 0x2, 0x20, 5, true},
      {longName, kbntest::MixedData(5000, 4), 0x2, 0x20, 6, false},
      {"empty", {}, 0x2, 0x20, 7, false},
      {"folder", {}, 0, 0x10, 8, false},
  };
  struct Case {
    const char* what;
    char version;
    // Here 0x1 marks compressed and 0x4 enciphered data.
    uint32_t entryFlags;  // OR-ed into the first entry only: the flags act archive-wide
    uint32_t dirFlags;
    bool wrapped;
  } cases[] = {
      {"GCA0 plain raw", '0', 0, 0, false},
      {"GCA0 plain, directory CRC", '0', 0, GCA_LEGACY_DIR_CRC, false},
      {"GCA0 wrapped, compressed", '0', 0x1, GCA_LEGACY_DIR_CRC, true},
      {"GCA0 wrapped, compressed and enciphered", '0', 0x5, GCA_LEGACY_DIR_CRC | GCA_LEGACY_DIR_ENCIPHERED, true},
      {"GCA0 plain, compressed directory", '0', 0x4, GCA_LEGACY_DIR_COMPRESSED | GCA_LEGACY_DIR_CRC, false},
      {"GCA1 plain solid", '1', 0x1, GCA_LEGACY_DIR_COMPRESSED, false},
      {"GCA1 wrapped solid enciphered", '1', 0x5, GCA_LEGACY_DIR_ENCIPHERED | GCA_LEGACY_DIR_CRC, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Work on a copy, since the flags are OR-ed in and would pile up from case to case.
    auto fs2 = files;
    fs2[0].flags |= c.entryFlags;
    const std::string path = dir / "legacy.dat";
    WriteFile(path, kbntest::BuildLegacy(c.version, fs2, c.dirFlags, c.wrapped, codec));
    ReportScope scope;
    KbnGCAArchive a;
    ASSERT_TRUE(a.InitCodec());
    a.SetArchivePath(path);
    a.SetEncipherDirectory(1);
    a.SetReportFunction(&RecordReport);
    ASSERT_EQ(a.Open(), 1) << a.GetLastError();
    // Only the GCA1 layout is solid; the flag words do not decide it.
    EXPECT_EQ(a.IsSolid(), c.version == '1' ? 1 : 0);
    EXPECT_EQ(a.GetCompressData(), (c.entryFlags & 1) != 0 || c.version == '1');
    // The folder counts as an entry too, so the count and the order must match the list in full.
    ASSERT_EQ(a.GetEntryCount(), static_cast<int>(fs2.size()));
    for (size_t i = 0; i < fs2.size(); ++i) {
      EXPECT_EQ(a.GetEntryName(static_cast<int>(i)), fs2[i].name);
      EXPECT_EQ(a.GetEntryTime(static_cast<int>(i)), fs2[i].time);
      std::vector<uint8_t> got(fs2[i].data.size());
      ASSERT_EQ(a.ExtractToMemory(static_cast<int>(i), got.data()), 1) << fs2[i].name << a.GetLastError();
      EXPECT_TRUE(got == fs2[i].data) << fs2[i].name;
    }
    EXPECT_FALSE(scope.reports.Saw(KBN_REPORT_ENTRY_CRC));
    a.SetOutputFolder(dir / "out");
    ASSERT_EQ(a.ExtractAll(), 1) << a.GetLastError();
    // The backslashes of the stored name become real folders on disk, and the second 150-letter
    // part is the file.
    EXPECT_TRUE(ReadFile(dir / ("out/folder/" + std::string(150, 'n') + "/" + std::string(150, 'm'))) == fs2[2].data);
    EXPECT_TRUE(fs::is_directory(dir / "out/folder"));
    // The output goes before the next case, which would otherwise meet existing files and could
    // pass on old contents.
    fs::remove_all(dir / "out");
  }
}

TEST(KbnGCAArchive, EncipheredDirectoryKeyAndCrcReports) {
  TempDir dir;
  MakeTree(dir / "s", {{"p/a.txt", Bytes("secret text")}});
  // Both data and directory are enciphered with the same key. Without permission the directory
  // alone keeps Open from succeeding.
  ASSERT_TRUE(Create(dir / "e.gca", {dir / "s/p"}, Flags{true, true, false, true, true, true}, "right key"));
  {
    KbnGCAArchive a;  // no permission and no report function: every answer declines
    // The key is right, yet Open refuses and sets the key error: without a callback, nobody can
    // agree to the deciphering.
    a.SetArchivePath(dir / "e.gca");
    a.SetKey("right key");
    EXPECT_EQ(a.Open(), 0);
    EXPECT_TRUE(a.GetKeyError());
    EXPECT_EQ(a.GetEntryCount(), 0);
  }
  {
    ReportScope scope;  // answer 0 to the question: decipher and go on
    KbnGCAArchive a;
    ASSERT_TRUE(a.InitCodec());
    a.SetArchivePath(dir / "e.gca");
    a.SetKey("right key");
    a.SetReportFunction(&RecordReport);
    ASSERT_EQ(a.Open(), 1);
    EXPECT_TRUE(scope.reports.Saw(KBN_REPORT_DIR_ENCIPHERED));
    std::vector<uint8_t> got(11);
    // Entry 0 is the folder p, entry 1 the file.
    ASSERT_EQ(a.ExtractToMemory(1, got.data()), 1);
    EXPECT_TRUE(got == Bytes("secret text"));
  }
  {
    ReportScope scope;
    // Answer 1 stops at the wrong key, so Open gives 0 instead of going on with an unreadable
    // directory.
    scope.reports.answers[KBN_REPORT_WRONG_KEY] = 1;
    KbnGCAArchive a;
    a.SetArchivePath(dir / "e.gca");
    a.SetKey("wrong key");
    a.SetEncipherDirectory(1);
    a.SetReportFunction(&RecordReport);
    EXPECT_EQ(a.Open(), 0);
    EXPECT_TRUE(scope.reports.Saw(KBN_REPORT_WRONG_KEY));
    EXPECT_TRUE(a.GetKeyError());
    EXPECT_EQ(a.GetLastError().find("right"), std::string::npos);  // no key text in messages
  }
  {
    auto bytes = ReadFile(dir / "e.gca");
    bytes[bytes.size() - 1] ^= 0x40;  // inside the enciphered directory: fails the CRC
    WriteFile(dir / "bad.gca", bytes);
    ReportScope scope;
    // Damage to an enciphered directory can look like a wrong key as well, so both reports are
    // answered with a stop.
    scope.reports.answers[KBN_REPORT_DIR_CRC] = 1;
    scope.reports.answers[KBN_REPORT_WRONG_KEY] = 1;
    KbnGCAArchive a;
    a.SetArchivePath(dir / "bad.gca");
    a.SetKey("right key");
    a.SetEncipherDirectory(1);
    a.SetReportFunction(&RecordReport);
    EXPECT_EQ(a.Open(), 0);
    // Whatever was reported first, the CRC error must be set.
    EXPECT_TRUE(a.GetCrcError());
  }
}

TEST(KbnGCAArchive, SolidExtractionAsksBeforeBuildingItsIndex) {
  TempDir dir;
  MakeTree(dir / "s", {{"p/a.txt", Bytes("aaaa")}, {"p/e.txt", {}}});
  ASSERT_TRUE(Create(dir / "s.gca", {dir / "s/p"}, Flags{true, false, true, true, false, true}));
  KbnGCAArchive a;
  ASSERT_TRUE(a.InitCodec());
  a.SetArchivePath(dir / "s.gca");
  ASSERT_EQ(a.Open(), 1);
  uint8_t buf[4];
  // Entry 0 is the folder. No report function is set, so the question whether to build the index
  // is declined and the read fails.
  EXPECT_EQ(a.ExtractToMemory(1, buf), 0);     // a.txt: the index confirmation declines
  EXPECT_EQ(a.ExtractToMemory(2, nullptr), 1);  // e.txt is empty
}

TEST(KbnGCAArchive, CrcMismatchFailsTheLoadAndNamesTheEntry) {
  TempDir dir;
  auto data = kbntest::MixedData(2000, 5);
  auto l = kbntest::BuildGca3({kbntest::RawFile("st1\\r100.dat", data)}, 0);
  // The raw data starts at offset 16, so this changes byte 100 of the 2000. Open still succeeds,
  // because the directory was not touched.
  l.bytes[16 + 100] ^= 1;  // a data byte: the directory CRC still holds
  WriteFile(dir / "c.gca", l.bytes);
  ReportScope scope;
  KbnGCAArchive a;
  ASSERT_TRUE(a.InitCodec());
  a.SetArchivePath(dir / "c.gca");
  a.SetReportFunction(&RecordReport);
  std::vector<uint8_t> got(data.size());
  // The callback answers 0, and the load fails all the same: the strict setting decides, not the
  // answer.
  EXPECT_EQ(a.ExtractToMemory(0, got.data()), 0);
  EXPECT_TRUE(scope.reports.Saw(KBN_REPORT_ENTRY_CRC));
  EXPECT_NE(a.GetLastError().find("st1\\r100.dat"), std::string::npos);
  // From here a mismatch is reported but the call gives 1, so the caller gets the changed bytes.
  a.SetStrictCrc(0);  // report only
  EXPECT_EQ(a.ExtractToMemory(0, got.data()), 1);
}

TEST(KbnGCAArchive, UnsafeNamesAreNotExtracted) {
  struct Case {
    const char* name;
    bool safe;
  } names[] = {{"a\\b.txt", true},     {"..\\evil", false},  {"a\\..\\..\\evil", false}, {"\\abs", false},
               {"/abs", false},        {"C:evil", false},    {"a/../../evil", false},    {"..", false},
               {"", false},            {"a..b\\c..", true},  {"a\\.\\b", true}};
  // Only a whole component of two dots is refused: a..b and c.. merely contain them. A leading
  // separator, a drive prefix and an empty name are refused too, with either kind of slash.
  for (const auto& c : names) EXPECT_EQ(KbnIsSafeEntryName(c.name), c.safe) << c.name;

  TempDir dir;
  auto l = kbntest::BuildGca3({kbntest::RawFile("ok.txt", Bytes("fine")), kbntest::RawFile("..\\evil.txt", Bytes("bad"))}, 0);
  WriteFile(dir / "u.gca", l.bytes);
  fs::create_directories(dir / "out");
  KbnGCAArchive a;
  ASSERT_TRUE(a.InitCodec());
  a.SetArchivePath(dir / "u.gca");
  a.SetOutputFolder(dir / "out");
  EXPECT_EQ(a.ExtractToFile(0), 1);
  EXPECT_EQ(a.ExtractToFile(1), 0);
  // One refused entry makes the whole run give 0.
  EXPECT_EQ(a.ExtractAll(), 0);
  // This is where ..\evil.txt would land when taken from the out folder.
  EXPECT_FALSE(fs::exists(dir / "evil.txt"));
  EXPECT_TRUE(ReadFile(dir / "out/ok.txt") == Bytes("fine"));
  std::vector<uint8_t> got(3);
  EXPECT_EQ(a.ExtractToMemory(1, got.data()), 1);  // into memory the name does not matter
}

TEST(KbnGCAArchive, ExtractAllAnswersAndKeepFolders) {
  TempDir dir;
  MakeTree(dir / "s", {{"p/a/1.txt", Bytes("one")}, {"p/a/2.txt", Bytes("two")}, {"p/b/3.txt", Bytes("three")}});
  ASSERT_TRUE(Create(dir / "s.gca", {dir / "s/p"}, Flags{true, true, true, true, false, true}));
  ReportScope scope;
  // Answer 1 keeps the file on disk and goes on with the rest, so ExtractAll still succeeds.
  scope.reports.answers[KBN_REPORT_FILE_EXISTS] = 1;  // skip existing files
  KbnGCAArchive a;
  ASSERT_TRUE(a.InitCodec());
  a.SetArchivePath(dir / "s.gca");
  a.SetReportFunction(&RecordReport);
  a.SetOutputFolder(dir / "out");
  // This file has to be there before the extraction to bring up the question; its text shows later
  // that it was not overwritten.
  WriteFile(dir / "out/p/a/1.txt", Bytes("kept"));
  ASSERT_EQ(a.ExtractAll(), 1) << a.GetLastError();
  EXPECT_TRUE(ReadFile(dir / "out/p/a/1.txt") == Bytes("kept"));
  EXPECT_TRUE(ReadFile(dir / "out/p/a/2.txt") == Bytes("two"));
  EXPECT_TRUE(ReadFile(dir / "out/p/b/3.txt") == Bytes("three"));
  EXPECT_TRUE(a.AnyOutputExists());

  // Without folders only the last component of the name is used: p\b\3.txt is written as
  // flat/3.txt.
  a.SetKeepFolders(0);
  a.SetOutputFolder(dir / "flat");
  fs::create_directories(dir / "flat");
  scope.reports.answers[KBN_REPORT_FILE_EXISTS] = 3;  // stop
  for (int i = 0; i < a.GetEntryCount(); ++i) {
    if (a.GetEntryName(i) == "p\\b\\3.txt") {
      EXPECT_EQ(a.ExtractToFile(i), 1);
      // The file written by the line above is now in the way, and the skipped entry gives 0.
      EXPECT_EQ(a.ExtractToFile(i), 0);  // exists now: 3 skips the single entry
    }
  }
  EXPECT_TRUE(ReadFile(dir / "flat/3.txt") == Bytes("three"));
}

TEST(KbnGCAArchive, QueriesOutOfRangeAndBaseOffset) {
  TempDir dir;
  auto l = kbntest::BuildGca3({kbntest::RawFile("a", Bytes("abc"))}, 0);
  // The archive is placed behind 100 filler bytes, as if embedded in another file.
  std::vector<uint8_t> embedded(100 + l.bytes.size(), 'x');
  std::copy(l.bytes.begin(), l.bytes.end(), embedded.begin() + 100);
  WriteFile(dir / "e.bin", embedded);
  KbnGCAArchive a;
  ASSERT_TRUE(a.InitCodec());
  a.SetArchivePath(dir / "e.bin");
  EXPECT_EQ(a.Open(), 0);  // no "GCA" at offset 0
  // The failed Open does not stick: with the base set, the next query opens again. Offsets stored
  // in the archive count from the base, or the data read below would be 100 bytes off.
  a.SetBaseOffset(100);
  ASSERT_EQ(a.GetEntryCount(), 1);
  // Indices on both sides of the range give an empty name or 0 instead of touching the entry
  // table.
  EXPECT_EQ(a.GetEntryName(-1), "");
  EXPECT_EQ(a.GetEntryName(1), "");
  EXPECT_EQ(a.GetEntrySize(1), 0u);
  EXPECT_EQ(a.GetEntryCrc(-1), 0u);
  uint8_t buf[3];
  EXPECT_EQ(a.ExtractToMemory(1, buf), 0);
  ASSERT_EQ(a.ExtractToMemory(0, buf), 1);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 3), "abc");
}

// Each case changes a valid archive; Open or the extraction must fail without reading or writing outside
// a buffer.
TEST(KbnGCAArchive, DamagedArchivesFailCleanly) {
  TempDir dir;
  const auto payload = kbntest::MixedData(600, 8);
  const auto base = kbntest::BuildGca3({kbntest::RawFile("d\\one", payload), kbntest::RawFile("d\\two", Bytes("xyz"))}, 0);
  // Positions of the inner header, the entry records and the names. A record is 32 bytes, so the
  // stored size of the second one is at e + 24 + 32 = e + 56.
  const size_t h = base.headerAt, e = base.entriesAt, n = base.namesAt;
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  // Both helpers copy the offset and value into the returned edit, which runs later on a fresh
  // copy of the archive.
  auto set32 = [](size_t at, uint32_t v) { return Edit([=](std::vector<uint8_t>& b) { KbnStoreU32(&b[at], v); }); };
  auto set64 = [](size_t at, uint64_t v) { return Edit([=](std::vector<uint8_t>& b) { KbnStoreU64(&b[at], v); }); };
  // Several values look harmless once cut or wrapped: a count of (1 << 32) | 2 becomes the true
  // count 2 in 32 bits, and stored sizes of ~0 and 2 add up to 1 in 64 bits. The checks must work
  // on the full values.
  struct Case {
    const char* what;
    Edit edit;
    // Set for changes inside the directory: the checksum is computed again, so that the check
    // under test is reached instead of the CRC check failing first.
    bool fixCrc;
  } cases[] = {
      {"no GCA magic", set32(0, 0x12345678), false},
      {"wrapper reserved word", set32(4, 1), false},
      {"inner offset past the end", set64(8, 1ULL << 40), false},
      {"inner offset inside the wrapper", set64(8, 4), false},
      {"inner version 7", [](auto& b) { b[KbnLoadU64(&b[8]) + 3] = '7'; }, false},
      {"total below 32", set64(h + 8, 16), false},
      {"total past the file", set64(h + 8, 1u << 20), false},
      {"total above 32 bits", set64(h + 8, (1ULL << 32) | 100), false},
      {"directory CRC", set32(h + 20, 0xDEADBEEF), false},
      {"count above 32 bits", set64(h + 24, (1ULL << 32) | 2), true},
      {"count past the directory", set64(h + 24, 0x0FFFFFFF), true},
      {"count one too many", set64(h + 24, 3), true},
      {"name runs past the directory", [=](auto& b) { KbnStoreU16(&b[n], 0xFFFF); }, true},
      {"stored size past the data area", set64(e + 24, 1ULL << 33), true},
      {"stored sizes add past 64 bits", [=](auto& b) { KbnStoreU64(&b[e + 24], ~0ULL); KbnStoreU64(&b[e + 56], 2); }, true},
      {"raw entry larger than its bytes", set64(e + 16, 601), true},
      {"compressed flag over raw data", [=](auto& b) { KbnStoreU32(&b[h + 4], GCA_DATA_COMPRESSED); }, true},
      {"solid flag over raw data", [=](auto& b) { KbnStoreU32(&b[h + 4], GCA_SOLID); }, true},
      {"compressed directory with no blocks",
       [=](auto& b) { KbnStoreU32(&b[h + 4], GCA_DIR_COMPRESSED); KbnStoreU64(&b[h + 32], 1u << 30); }, true},
      {"enciphered data with the wrong key", [=](auto& b) { KbnStoreU32(&b[h + 4], GCA_DATA_ENCIPHERED); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = base.bytes;
    c.edit(bytes);
    // The order matters: the checksum has to cover the edited bytes.
    if (c.fixCrc) kbntest::FixGca3Crc(bytes, h);
    WriteFile(dir / "d.gca", bytes);
    ReportScope scope;
    // Answer 1 stops at an odd version or a bad directory checksum; the default of 0 would go on.
    scope.reports.answers[KBN_REPORT_VERSION] = 1;
    scope.reports.answers[KBN_REPORT_DIR_CRC] = 1;
    KbnGCAArchive a;
    ASSERT_TRUE(a.InitCodec());
    a.SetArchivePath(dir / "d.gca");
    a.SetReportFunction(&RecordReport);
    bool extracted = a.Open() == 1;
    if (extracted) {
      for (int i = 0; i < a.GetEntryCount(); ++i) {
        // The size comes from the changed directory, so the buffer is capped at 1 MiB.
        std::vector<uint8_t> got(static_cast<size_t>(std::min<uint64_t>(a.GetEntrySize(i), 1u << 20)));
        // An entry claiming more than the cap is counted as failed and not extracted, since the
        // buffer would be too small for it.
        if (got.size() != a.GetEntrySize(i)) {
          extracted = false;
          continue;
        }
        try {
          if (a.ExtractToMemory(i, got.data()) != 1) extracted = false;
        } catch (const KbnException& ex) {
          // Extraction may also fail by throwing, but only with the short-read code.
          EXPECT_EQ(ex.GetCode(), KbnException::kReadShort);
          extracted = false;
        }
      }
    }
    EXPECT_FALSE(extracted);
    // A failure must leave a message, whichever of the ways above it took.
    EXPECT_FALSE(a.GetLastError().empty());
  }
  // Every truncation of a valid archive fails cleanly too.
  for (size_t cut = 0; cut < base.bytes.size(); cut += 7) {
    WriteFile(dir / "t.gca", std::vector<uint8_t>(base.bytes.begin(), base.bytes.begin() + static_cast<long>(cut)));
    KbnGCAArchive a;
    ASSERT_TRUE(a.InitCodec());
    a.SetArchivePath(dir / "t.gca");
    EXPECT_EQ(a.Open(), 0) << cut;
  }
}

TEST(KbnGCAArchive, LegacyDirectoryLimits) {
  TempDir dir;
  // The builder takes a codec in any case, though this archive is stored plain.
  KbnGcfCodec codec;
  ASSERT_TRUE(codec.InitCodec());
  // The single entry record starts at offset 16 and is 32 bytes long, so the length byte of its
  // name is at 16 + 32.
  const auto valid = kbntest::BuildLegacy('0', {{"abcde", Bytes("data"), 0x2, 0x20, 0, false}}, GCA_LEGACY_DIR_CRC, false, codec);
  using Edit = std::function<void(std::vector<uint8_t>&)>;
  struct Case {
    const char* what;
    Edit edit;
  } cases[] = {
      {"header size below 16", [](auto& b) { KbnStoreU32(&b[12], 8); }},
      {"header size past the file", [](auto& b) { KbnStoreU32(&b[12], 1u << 30); }},
      {"count past the directory", [](auto& b) { KbnStoreU32(&b[8], 0x08000000); }},
      {"name past the directory", [](auto& b) { b[16 + 32] = 200; }},
      {"two-byte name longer than 8191", [](auto& b) { b[16 + 32] = 0xFF; b[16 + 33] = 0x1F; }},
      {"stored size past the data area", [](auto& b) { KbnStoreU32(&b[16 + 12], 1000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto bytes = valid;
    c.edit(bytes);
    WriteFile(dir / "l.dat", bytes);
    KbnGCAArchive a;
    a.SetArchivePath(dir / "l.dat");
    // The edits leave the directory checksum stale. With its check off, Open has to fail on the
    // limits themselves.
    a.SetVerifyDirectoryCrc(0);
    EXPECT_EQ(a.Open(), 0);
  }
}

TEST(KbnGCAArchive, EntriesOfFourGiBAreNotExtractedIntoMemory) {
  TempDir dir;
  // The entry claims 1 << 32 bytes but has no data. Cut to 32 bits the size would be 0, and the
  // entry would pass for an empty one.
  kbntest::RawEntry big{"big", {}, GcaEntry{1, 0x80, 0, 1ULL << 32, 0}};
  auto l = kbntest::BuildGca3({big}, GCA_DATA_COMPRESSED);
  WriteFile(dir / "g.gca", l.bytes);
  ReportScope scope;
  KbnGCAArchive a;
  ASSERT_TRUE(a.InitCodec());
  a.SetArchivePath(dir / "g.gca");
  a.SetReportFunction(&RecordReport);
  // There is room for one byte only, so the refusal has to come before anything is written.
  uint8_t b = 0;
  EXPECT_EQ(a.ExtractToMemory(0, &b), 0);
  EXPECT_TRUE(scope.reports.Saw(KBN_REPORT_ENTRY_TOO_LARGE));
}

TEST(KbnGCAArchiveHandle, ForwardsCallbacksWithTheHandle) {
  TempDir dir;
  MakeTree(dir / "s", {{"p/a.txt", kbntest::MixedData(5000, 3)}});
  // The callbacks are lambdas without captures, so what they record has to be static.
  static KbnGCAArchiveHandle* seen = nullptr;
  static int progressCalls = 0;
  KbnGCAArchiveHandle h;
  ASSERT_TRUE(h.Prepare());
  h.SetArchivePath(dir / "h.gca");
  h.SetSources({dir / "s/p"});
  h.SetSolid(1);
  h.SetProgressCallback([](uint32_t, uint32_t, uint32_t, uint32_t, KbnGCAArchiveHandle* handle) {
    seen = handle;
    // Returning 0 lets the work go on.
    ++progressCalls;
    return 0;
  });
  h.SetReportCallback([](uint32_t code, std::string, KbnGCAArchiveHandle* handle) {
    seen = handle;
    // Agrees to building the index, which the solid archive needs for Extract, and answers -1 to
    // the rest.
    return code == KBN_REPORT_BUILD_INDEX ? 0 : -1;
  });
  ASSERT_TRUE(h.CreateArchive());
  // The callbacks get the address of the handle itself, not of an archive object inside it.
  EXPECT_EQ(seen, &h);
  EXPECT_GT(progressCalls, 0);
  // The same handle now turns from writing to reading; entry 0 is the folder p and entry 1 the
  // file.
  h.SetPath(dir / "h.gca");
  ASSERT_EQ(h.GetEntryCount(), 2);
  EXPECT_EQ(h.IsSolid(), 1);
  std::vector<uint8_t> got(h.GetEntrySize(1));
  EXPECT_TRUE(h.Extract(1, got.data()));
  // An index past the end gives false and leaves the handle usable for ReleaseBuffers.
  EXPECT_FALSE(h.Extract(7, got.data()));
  h.ReleaseBuffers();
}

}  // namespace

}  // namespace kbn_gca_archive_test
