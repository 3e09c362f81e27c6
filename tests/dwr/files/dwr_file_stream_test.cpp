// The platform's file stream: open modes, whole-file loads, and the fallback to GCA archives.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/files/dwr_file_stream.h"
#include "dwr/files/dwr_path.h"
#include "kbn/gca_builders.h"
#include "kbn/kbn_fd.h"

namespace dwr_files_dwr_file_stream_test {

namespace {

namespace fs = std::filesystem;

std::string Contents(const DwrFileStream& f, uint64_t size) {
  return std::string(reinterpret_cast<const char*>(f.GetBuffer()), static_cast<size_t>(size));
}

std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class DwrFileStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedBase_ = DwrGetBaseDirectory();
    savedCache_ = DwrFileStream::GetArchiveCache();
    DwrSetBaseDirectory(tree_.Root());
    DwrFileStream::SetArchiveCache(false);
  }
  void TearDown() override {
    DwrFileStream::ClearArchiveCache();
    DwrFileStream::SetArchiveCache(savedCache_);
    DwrSetBaseDirectory(savedBase_);
  }

  DwrTempTree tree_;
  std::string savedBase_;
  bool savedCache_ = false;
};

TEST_F(DwrFileStreamTest, ModesSizesAndPositions) {
  DwrFileStream f;
  EXPECT_FALSE(f.Reopen(DwrFileStream::kModeRead));
  EXPECT_EQ(f.Tell(), DwrStream::kNoPosition);
  EXPECT_FALSE(f.Open("save\\none.dat", DwrFileStream::kModeRead));
  EXPECT_FALSE(f.Open("x.dat", 5));
  EXPECT_EQ(f.GetPath(), "x.dat");  // stored before the mode was refused
  fs::create_directories(tree_.Host("save"));
  ASSERT_TRUE(f.Open("save\\SaveData.dat", DwrFileStream::kModeCreateReadWrite));
  EXPECT_EQ(f.WriteUInt(258), 4u);
  EXPECT_EQ(f.GetFileSize(), 4u);  // writing modes follow the file
  ASSERT_TRUE(f.Seek(0));
  EXPECT_EQ(f.ReadUInt(), 258u);
  EXPECT_EQ(f.Tell(), 4u);
  EXPECT_TRUE(f.Close());
  EXPECT_EQ(ReadHost(tree_.Host("save/SaveData.dat")), std::string("\x02\x01\x00\x00", 4));

  ASSERT_TRUE(f.Reopen(DwrFileStream::kModeRead));
  std::ofstream(tree_.Host("save/SaveData.dat"), std::ios::app) << "more";
  EXPECT_EQ(f.GetFileSize(), 4u);  // mode 0 keeps the size seen at open time
  EXPECT_FALSE(f.Open(tree_.Root(), DwrFileStream::kModeRead));  // a folder is no file
}

TEST_F(DwrFileStreamTest, LoadWholeResolvesLetterCase) {
  tree_.File("Data/St1/R100.dat", "room data");
  tree_.File("empty.bin", "");
  DwrFileStream f;
  ASSERT_TRUE(f.LoadWhole("data\\st1\\r100.DAT"));
  EXPECT_EQ(Contents(f, f.GetFileSize()), "room data");
  EXPECT_GE(f.GetHandle(), 0);  // a loose file stays open
  DwrFileStream e;
  ASSERT_TRUE(e.LoadWhole("empty.bin"));
  EXPECT_EQ(e.GetFileSize(), 0u);
  EXPECT_EQ(e.GetState(), 1);
  f.Release();
  EXPECT_EQ(f.GetBuffer(), nullptr);
  EXPECT_EQ(f.GetFileSize(), 0u);
}

TEST_F(DwrFileStreamTest, MissingFileLoadsFromTheNearestArchive) {
  tree_.File("src/ST1/R100.DAT", "room 100 from the archive");
  tree_.File("src/data/st1/r200.dat", "room 200, one folder up");
  fs::create_directories(tree_.Host("Data"));
  kbntest::MakeArchive(tree_.Host("Data/ST1.DAT"), tree_.Host("src/ST1"));
  kbntest::MakeArchive(tree_.Host("data.dat"), tree_.Host("src/data"));

  DwrFileStream f;
  ASSERT_TRUE(f.LoadWhole("data\\st1\\r100.dat")) << f.GetLastError();
  EXPECT_EQ(Contents(f, f.GetFileSize()), "room 100 from the archive");
  EXPECT_EQ(f.GetHandle(), -1);
  EXPECT_EQ(f.GetState(), 1);

  // The nearest archive ends the search, though data.dat further up holds the entry.
  DwrFileStream g;
  EXPECT_FALSE(g.LoadWhole("data\\st1\\r200.dat"));
  EXPECT_NE(g.GetLastError().find("no entry st1\\r200.dat"), std::string::npos);
  EXPECT_FALSE(g.LoadWhole("data\\other\\x.bin"));  // data.dat is reached, and lacks the entry
  // Found one folder up when no nearer archive exists.
  fs::remove(tree_.Host("Data/ST1.DAT"));
  ASSERT_TRUE(g.LoadWhole("DATA\\St1\\R200.dat")) << g.GetLastError();
  EXPECT_EQ(Contents(g, g.GetFileSize()), "room 200, one folder up");
  // A path without any archive on the way fails cleanly.
  DwrFileStream h;
  EXPECT_FALSE(h.LoadWhole("nowhere\\at\\all.bin"));
  EXPECT_EQ(h.GetBuffer(), nullptr);
}

TEST_F(DwrFileStreamTest, DatComesBeforeGcaAndTheSearchStopsAtTheBaseDirectory) {
  tree_.File("src/a/first.txt", "from a.dat");
  tree_.File("src2/a/first.txt", "from a.gca");
  kbntest::MakeArchive(tree_.Host("a.gca"), tree_.Host("src2/a"));
  kbntest::MakeArchive(tree_.Host("a.dat"), tree_.Host("src/a"));
  DwrFileStream f;
  ASSERT_TRUE(f.LoadWhole("a\\first.txt"));
  EXPECT_EQ(Contents(f, f.GetFileSize()), "from a.dat");

  // An archive beside the base directory, named like it, is outside the program's folder.
  const std::string baseName = fs::path(tree_.Root()).filename().string();
  tree_.File("src3/" + baseName + "/outside.txt", "outside");
  kbntest::MakeArchive(tree_.Root() + ".dat", tree_.Host("src3/" + baseName));
  DwrFileStream g;
  EXPECT_FALSE(g.LoadWhole("outside.txt"));
  fs::remove(tree_.Root() + ".dat");
}

TEST_F(DwrFileStreamTest, CrcMismatchFailsTheLoadAndNamesTheEntry) {
  std::string text(4000, 'q');
  for (size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
  tree_.File("src/pak/msg.bin", text);
  kbntest::MakeArchive(tree_.Host("pak.gca"), tree_.Host("src/pak"), false);
  {
    std::fstream io(tree_.Host("pak.gca"), std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(16 + 100);
    io.put('#');  // a byte of the raw entry; the directory is untouched
  }
  DwrFileStream f;
  EXPECT_FALSE(f.LoadWhole("pak\\msg.bin"));
  EXPECT_NE(f.GetLastError().find("pak\\msg.bin"), std::string::npos);
  EXPECT_NE(f.GetLastError().find("CRC"), std::string::npos);
}

TEST_F(DwrFileStreamTest, CachedArchivesStayOpen) {
  tree_.File("src/st2/a.bin", "cached entry");
  kbntest::MakeArchive(tree_.Host("st2.gca"), tree_.Host("src/st2"));
  DwrFileStream::SetArchiveCache(true);
  DwrFileStream f;
  ASSERT_TRUE(f.LoadWhole("st2\\a.bin"));
  EXPECT_EQ(DwrFileStream::ArchiveCacheSize(), 1u);
  // The cached archive keeps its file open, so a second load needs no new open.
  fs::rename(tree_.Host("st2.gca"), tree_.Host("moved.gca"));
  tree_.File("st2.gca", "");  // an empty stand-in that would not open as an archive
  DwrFileStream g;
  ASSERT_TRUE(g.LoadWhole("ST2\\A.BIN"));
  EXPECT_EQ(Contents(g, g.GetFileSize()), "cached entry");
  EXPECT_EQ(DwrFileStream::ArchiveCacheSize(), 1u);

  // Without the cache the stand-in is opened, fails, and is not remembered.
  DwrFileStream::ClearArchiveCache();
  DwrFileStream::SetArchiveCache(false);
  DwrFileStream h;
  EXPECT_FALSE(h.LoadWhole("st2\\a.bin"));
  EXPECT_EQ(DwrFileStream::ArchiveCacheSize(), 0u);
}

TEST_F(DwrFileStreamTest, WhatIsNotARegularFileIsRefusedWithoutWaitingOnIt) {
  tree_.File("src/st1/r100.dat", "from the archive");
  kbntest::MakeArchive(tree_.Host("st1.gca"), tree_.Host("src/st1"));
  tree_.Dir("st1");
  const std::string fifo = tree_.Host("st1/r100.dat");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // An open that waited for a writer would get this one after a while (so the test ends either
  // way) and read what it writes.
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 200 && !done; ++i) {
      const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        (void)!::write(fd, "x", 1);
        ::close(fd);
        return;
      }
      usleep(10000);
    }
  });
  DwrFileStream f;
  const bool loaded = f.LoadWhole("st1\\r100.dat");
  done = true;
  writer.join();
  EXPECT_FALSE(loaded);  // neither read nor taken from the archive
  EXPECT_EQ(f.GetLastError(), "not a regular file (a FIFO); it is not read");

  struct Case {
    const char* path;
    const char* refusal;
  } cases[] = {{"/dev/null", "not a regular file (a device)"}, {"/tmp", "not a regular file (a folder)"}};
  for (const Case& c : cases) {
    uint64_t size = 0;
    std::string refusal;
    EXPECT_EQ(KbnFdOpen(c.path, O_RDONLY, &size, &refusal), -1) << c.path;
    EXPECT_EQ(refusal, c.refusal);
  }
  uint64_t size = 0;
  std::string refusal = "stale";
  EXPECT_EQ(KbnFdOpen(tree_.Host("none").c_str(), O_RDONLY, &size, &refusal), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(refusal, "");  // missing, not refused
}

}  // namespace

}  // namespace dwr_files_dwr_file_stream_test
