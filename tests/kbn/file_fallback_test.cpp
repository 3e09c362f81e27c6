// The archive library's loose-file fallback: the archive search and whole-file loads from archives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gca_builders.h"
#include "kbn/kbn_file_stream.h"
#include "kbn/kbn_gca_archive.h"
#include "kbn/kbn_path.h"
#include "kbn_test_util.h"

namespace kbn_file_fallback_test {

namespace {

using kbntest::Bytes;
using kbntest::MakeArchive;
using kbntest::ReadFile;
using kbntest::TempDir;
using kbntest::WriteFile;
namespace fs = std::filesystem;

// The probed paths in call order. The existence callback takes nothing but a path, so its record
// and its answer live in globals, which a test clears before each search it inspects.
std::vector<std::string> g_tried;
std::string g_present;

// Finds just the one path in g_present; while that is empty, the probes below all miss and the
// search runs to its end.
bool RecordExists(const std::string& path) {
  g_tried.push_back(path);
  return path == g_present;
}

TEST(KbnFindArchiveFor, SearchOrderAndRoot) {
  std::string archive, entry;
  g_tried.clear();
  g_present.clear();
  // Each step drops the last path component and tries the rest with .dat, then with .gca, up to
  // the bare drive.
  EXPECT_FALSE(KbnFindArchiveFor("C:\\game\\data\\st1\\r100.dat", "", RecordExists, &archive, &entry));
  EXPECT_EQ(g_tried, (std::vector<std::string>{"C:\\game\\data\\st1.dat", "C:\\game\\data\\st1.gca",
                                               "C:\\game\\data.dat", "C:\\game\\data.gca", "C:\\game.dat",
                                               "C:\\game.gca", "C:.dat", "C:.gca"}));
  // Bounded by the program's folder: nothing above it is tried.
  g_tried.clear();
  // The root itself is not tried as an archive name: C:\game.dat would lie beside the folder, not
  // in it.
  EXPECT_FALSE(KbnFindArchiveFor("C:\\game\\data\\st1\\r100.dat", "C:\\game", RecordExists, &archive, &entry));
  EXPECT_EQ(g_tried, (std::vector<std::string>{"C:\\game\\data\\st1.dat", "C:\\game\\data\\st1.gca",
                                               "C:\\game\\data.dat", "C:\\game\\data.gca"}));
  g_tried.clear();
  // The root is matched by whole components, so C:\gameplus is not inside C:\game although the
  // text begins the same. A bare file name has no folder to turn into an archive name. None of the
  // three calls may probe at all.
  EXPECT_FALSE(KbnFindArchiveFor("C:\\other\\x\\y", "C:\\game", RecordExists, &archive, &entry));
  EXPECT_FALSE(KbnFindArchiveFor("C:\\gameplus\\x\\y", "C:\\game", RecordExists, &archive, &entry));
  EXPECT_FALSE(KbnFindArchiveFor("r100.dat", "", RecordExists, &archive, &entry));
  EXPECT_TRUE(g_tried.empty());

  // The entry name starts with the archive's own base name: data.gca holds data\st1\r100.dat. The
  // trailing backslash on the root makes no difference.
  g_present = "C:\\game\\data.gca";
  ASSERT_TRUE(KbnFindArchiveFor("C:\\game\\data\\st1\\r100.dat", "C:\\game\\", RecordExists, &archive, &entry));
  EXPECT_EQ(archive, "C:\\game\\data.gca");
  EXPECT_EQ(entry, "data\\st1\\r100.dat");
}

class KbnLoadFromArchive : public ::testing::Test {
 protected:
  // The current folder is where relative names start and where the archive search stops, so it is
  // moved to the temporary root and put back in TearDown for later tests.
  void SetUp() override {
    saved_ = KbnPathGetCurrentFolder();
    KbnPathSetCurrentFolder(KbnPathMakeAbsolute(root_.path()));
  }
  void TearDown() override { KbnPathSetCurrentFolder(saved_); }

  TempDir root_;
  std::string saved_;
};

TEST_F(KbnLoadFromArchive, NearestArchiveServesTheMissingFile) {
  WriteFile(root_ / "src/st1/r100.dat", Bytes("room 100"));
  WriteFile(root_ / "src/data/st1/r999.dat", Bytes("room 999"));
  fs::create_directories(root_ / "data");
  MakeArchive(root_ / "data/st1.dat", root_ / "src/st1");
  // This farther archive does hold data\st1\r999.dat, so the failed load below shows that the
  // search ended at data\st1.dat.
  MakeArchive(root_ / "data.dat", root_ / "src/data");
  WriteFile(root_ / "data/st1.gca", Bytes("not an archive: never reached, .dat comes first"));

  KbnFileStream f;
  ASSERT_TRUE(f.LoadWhole("data\\st1\\r100.dat"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(f.GetBuffer()), f.GetSize()), "room 100");
  EXPECT_EQ(f.GetHandle(), -1);  // closed: the bytes are in the buffer

  // The nearest archive ends the search even when it lacks the entry.
  KbnFileStream g;
  EXPECT_FALSE(g.LoadWhole("data\\st1\\r999.dat"));
  // The error gives the name as looked up inside the archive, relative to data.
  EXPECT_NE(g.GetLastError().find("st1\\r999.dat"), std::string::npos);
  // The library's own fallback compares names byte for byte.
  EXPECT_FALSE(g.LoadWhole("data\\ST1\\R100.DAT"));
  // A loose file wins.
  WriteFile(root_ / "data/st1/r100.dat", Bytes("loose"));
  // The stream whose loads failed above is used again, so a failure must leave it fit for another
  // load.
  ASSERT_TRUE(g.LoadWhole("data\\st1\\r100.dat"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(g.GetBuffer()), g.GetSize()), "loose");
}

TEST_F(KbnLoadFromArchive, SearchStopsAtTheCurrentFolderAndCrcFailsTheLoad) {
  // An archive beside the root folder, named like it, is outside and never searched.
  const std::string rootName = fs::path(root_.path()).filename().string();
  // The archive holds the very entry that a search going one level too high would ask for: the
  // root's name followed by x.bin.
  WriteFile(root_ / ("src/" + rootName + "/x.bin"), Bytes("outside"));
  MakeArchive(root_.path() + ".dat", root_ / ("src/" + rootName));
  KbnFileStream f;
  EXPECT_FALSE(f.LoadWhole("x.bin"));
  fs::remove(root_.path() + ".dat");

  WriteFile(root_ / "src/pak/a.bin", kbntest::MixedData(5000, 1));
  MakeArchive(root_ / "pak.gca", root_ / "src/pak", false);
  auto bytes = ReadFile(root_ / "pak.gca");
  // The data starts after a 16-byte wrapper. Flipping one bit keeps the sizes intact, which leaves
  // the checksum to notice the change.
  bytes[16 + 10] ^= 0x20;  // a data byte of the raw entry
  WriteFile(root_ / "pak.gca", bytes);
  KbnFileStream g;
  EXPECT_FALSE(g.LoadWhole("pak\\a.bin"));
  EXPECT_NE(g.GetLastError().find("pak\\a.bin"), std::string::npos);
  EXPECT_NE(g.GetLastError().find("CRC"), std::string::npos);
}

}  // namespace

}  // namespace kbn_file_fallback_test
