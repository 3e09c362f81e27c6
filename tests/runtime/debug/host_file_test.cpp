/*
 * Checks the host file service against a temporary directory tree: path building, reads, writes,
 * backups, edit locks, the file list with its chooser, and the XML export that writes through the
 * service. Each test gets a fresh heap and memory map and a stopped service, and calls Start when
 * it needs the service running with the tree as its root. Lock questions go to a callback that
 * notes the wording and returns a preset answer, so no user is needed. Results are read back from
 * the tree as well as through the service.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "console/sys_memory.h"
#include "dwr/dwr_temp_tree.h"
#include "dwr/text/dwr_xml.h"
#include "prog/runtime/debug/host_file.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"

namespace runtime_debug_host_file_test {

namespace {

std::string g_asked;
int g_answer = 0;
// Joins owner and question without a separator, so one comparison covers both. The test sets
// g_answer before the call that asks: 0 refuses, 1 agrees.
int Answer(const std::string& owner, const char* question) {
  g_asked = owner + question;
  return g_answer;
}

class HostFiles : public ::testing::Test {
 protected:
  static constexpr uint32_t kRegion = 0x1000000;

  void SetUp() override {
    region_ = static_cast<uint8_t*>(std::aligned_alloc(64, kRegion));
    ASSERT_EQ(SysHeapInit(region_, kRegion), 1);
    MemSystemClear();
    MemBootMap();
    WorkRecordsClear();
    // Stops the service before the test body, because its state is not part of the fixture. The
    // test of the inert service depends on this.
    HostShutdown();
    HostSetQuestion(Answer);
    g_asked.clear();
    g_answer = 0;
  }
  void TearDown() override {
    HostShutdown();
    MemSystemClear();
    SysHeapReset();
    std::free(region_);
  }
  // Kept out of SetUp so that a test can look at the service before it is started.
  void Start() {
    HostInit();
    HostSetRoot(tree_.Root().c_str());
  }

  DwrTempTree tree_;
  uint8_t* region_ = nullptr;
};

TEST_F(HostFiles, NamesLocksAndTheDriveSwap) {
  HostSetRoot("d:\\ps2\\zeph");
  // A relative name is joined to the root, while a name with its own drive is taken as it is. Bit
  // 0 of sysFlags turns drive x, in either letter case, into z.
  EXPECT_EQ(HostOpenName("room\\r100.dat"), "host0:d:\\ps2\\zeph\\room\\r100.dat");
  EXPECT_EQ(HostOpenName("x:\\data"), "host0:x:\\data");
  g_SystemWork->sysFlags |= 1u;
  EXPECT_EQ(HostOpenName("x:\\data"), "host0:z:\\data");
  EXPECT_EQ(HostOpenName("X:\\data"), "host0:z:\\data");
  g_SystemWork->sysFlags &= ~1u;

  // The "room" folder becomes "lock" and ".lock" is added to the file name. The folder matches in
  // any letter case. In the next line the file name Room.dat also contains the word but stays,
  // because one replacement is made. A path without "room" just gains the suffix.
  EXPECT_EQ(HostLockName("d:/st1/room/r100.dat"), "d:/st1/lock/r100.dat.lock");
  EXPECT_EQ(HostLockName("d:/st1/ROOM/Room.dat"), "d:/st1/lock/Room.dat.lock");  // the first of them
  EXPECT_EQ(HostLockName("plain.dat"), "plain.dat.lock");
}

TEST_F(HostFiles, TheServiceIsInertUntilStarted) {
  // The file exists, so the zero from the read comes from the stopped service and not from a
  // missing file.
  tree_.File("a.bin", "abc");
  HostSetRoot(tree_.Root().c_str());
  char buffer[8] = {};
  EXPECT_FALSE(HostIsStarted());
  EXPECT_EQ(HDread("a.bin", buffer, sizeof buffer), 0u);
  EXPECT_EQ(HDwrite("b.bin", 3, "xyz"), 0u);
  EXPECT_FALSE(tree_.Exists("b.bin"));
  EXPECT_EQ(HostLockTake("a.bin"), 0);
}

TEST_F(HostFiles, ReadsWritesAndBackups) {
  Start();
  EXPECT_EQ(HDwrite("a.bin", 10, "0123456789"), 10u);
  EXPECT_EQ(tree_.Read("a.bin"), "0123456789");
  char buffer[16] = {};
  EXPECT_EQ(HDread("A.BIN", buffer, sizeof buffer), 10u);  // letter case ignored like every game path
  EXPECT_EQ(std::string(buffer, 10), "0123456789");
  EXPECT_EQ(HDread("a.bin", buffer, 4), 4u);  // never past the buffer
  // Starting at byte 6 of 10 leaves 4 bytes. A start at 10, the exact end, gives 0.
  EXPECT_EQ(HDreadFrom("a.bin", buffer, sizeof buffer, 6), 4u);
  EXPECT_EQ(std::string(buffer, 4), "6789");
  EXPECT_EQ(HDreadFrom("a.bin", buffer, sizeof buffer, 10), 0u);
  EXPECT_EQ(HDreadPart("a.bin", buffer, 2, 3), 3u);
  EXPECT_EQ(std::string(buffer, 3), "234");
  // A part is cut at the end of the file: 100 bytes asked from offset 2 give 10 - 2 = 8.
  EXPECT_EQ(HDreadPart("a.bin", buffer, 2, 100), 8u);
  EXPECT_EQ(HDread("missing.bin", buffer, sizeof buffer), 0u);

  EXPECT_EQ(HDbackup("a.bin"), 1);
  EXPECT_EQ(tree_.Read("a.bin.bak"), "0123456789");
  EXPECT_EQ(HDbackup("missing.bin"), 0);

  EXPECT_EQ(HDwrite("empty.bin", 0, nullptr), 0u);  // only creates the file
  EXPECT_TRUE(tree_.Exists("empty.bin"));
  EXPECT_EQ(HDread("empty.bin", buffer, sizeof buffer), 0u);

  void* block = nullptr;
  EXPECT_EQ(HDreadAlloc("a.bin", &block, HOST_ALLOC_WORK, MEM_AREA_CURRENT), 10u);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block, "0123456789", 10), 0);
  MemFree(block);
  // The block holds just the bytes after the offset: 10 - 7 = 3.
  EXPECT_EQ(HDreadAllocFrom("a.bin", 7, &block, HOST_ALLOC_TOOL), 3u);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::memcmp(block, "789", 3), 0);
  EXPECT_EQ(HDreadAlloc("missing.bin", &block, HOST_ALLOC_WORK, MEM_AREA_CURRENT), 0u);
  // The pointer still held the previous block before this call, so null here shows that a failed
  // read overwrites it.
  EXPECT_EQ(block, nullptr);

  // A failed write keeps nothing half-written and shows the notice for 210 frames.
  EXPECT_EQ(HDwrite("no_folder\\c.bin", 3, "abc"), 0u);
  EXPECT_EQ(HostWriteErrorFrames(), 210);
  HostDrawWriteError();
  EXPECT_EQ(HostWriteErrorFrames(), 209);
}

TEST_F(HostFiles, LocksGuardAnotherUsersData) {
  Start();
  tree_.File("st1/room/r100.dat", "mine");
  // The newline after the owner must be dropped when the file is read, because the question below
  // is expected to run straight on from "rival".
  tree_.File("st1/lock/r100.dat.lock", "rival\n");
  const char* data = "st1\\room\\r100.dat";

  EXPECT_EQ(HostLockCheck(data), 1);
  // The locked write is refused with 0 and leaves the data untouched while the lock names another
  // user.
  EXPECT_EQ(HDwriteLocked(data, "over", 4), 0u);
  EXPECT_EQ(tree_.Read("st1/room/r100.dat"), "mine");

  EXPECT_EQ(HostLockTake(data), 0);  // the question is answered no
  EXPECT_EQ(g_asked, "rival OVER WRITE?");
  g_answer = 1;
  EXPECT_EQ(HostLockTake(data), 1);
  // Taking the lock replaces the owner in the file with the current user's name, without a
  // newline.
  EXPECT_EQ(tree_.Read("st1/lock/r100.dat.lock"), HostUserName());
  EXPECT_EQ(HostLockCheck(data), 0);
  EXPECT_EQ(HDwriteLocked(data, "over", 4), 4u);
  EXPECT_EQ(tree_.Read("st1/room/r100.dat"), "over");
  // The backup holds the contents from before the write, so the copy must be made first.
  EXPECT_EQ(tree_.Read("st1/room/r100.dat.bak"), "mine");

  tree_.File("st1/lock/r100.dat.lock", "rival");
  EXPECT_EQ(HostLockCheck(data), 0);  // overridden once, overridden for the run
  EXPECT_EQ(HostLockRelease(data), 1);
  EXPECT_EQ(tree_.Read("st1/lock/r100.dat.lock"), "");

  // A first lock makes its folder.
  EXPECT_EQ(HostLockTake("st2\\room\\r200.dat"), 1);
  EXPECT_EQ(tree_.Read("st2/lock/r200.dat.lock"), HostUserName());
}

TEST_F(HostFiles, TheFileListIsADirectoryWalk) {
  tree_.File("data/b.dat");
  tree_.File("data/A.dat");
  tree_.File("data/st1/r100.dat");
  tree_.File("data/st1/sub/x.txt");
  tree_.File("outside/hidden.dat");
  // The link leads to a folder with a .dat file. The count of 5 below shows that the walk does not
  // follow it.
  tree_.Link("data/link", tree_.Host("outside"));
  tree_.File("data/it's; $(rm) & \"quoted\".dat");  // a name that no shell sees

  HostFileListSetup((tree_.Host("data") + "\\*.*").c_str(), (tree_.Host("data") + "/").c_str());
  ASSERT_EQ(HostFileListBuild(), 5);
  EXPECT_STREQ(HostFileListName(0), "A.dat");
  EXPECT_STREQ(HostFileListName(1), "b.dat");
  EXPECT_STREQ(HostFileListName(2), "it's; $(rm) & \"quoted\".dat");
  EXPECT_STREQ(HostFileListName(3), "st1/r100.dat");
  EXPECT_STREQ(HostFileListName(4), "st1/sub/x.txt");

  HostFileListSetup((tree_.Host("data") + "/*.DAT").c_str(), nullptr);
  // The pattern matches in any letter case and also applies in subfolders: the four .dat files
  // remain and x.txt drops out.
  EXPECT_EQ(HostFileListBuild(), 4);
  EXPECT_EQ(std::string(HostFileListName(0)), tree_.Host("data/A.dat"));  // the default prefix is not there

  HostFileListSetup((tree_.Host("none") + "/*.*").c_str(), nullptr);
  EXPECT_EQ(HostFileListBuild(), 0);
  // With an empty list there is no current line, so callers must expect null instead of a name.
  EXPECT_EQ(HostFileListDraw(PAD_DOWN, 0, 0), nullptr);
}

TEST_F(HostFiles, TheChooserKeepsItsLineInTheListAndTheWindow) {
  std::vector<std::string> names;
  std::vector<const char*> pointers;
  for (int i = 0; i < 30; ++i) names.push_back("file" + std::to_string(i));
  // Pointers are collected in a second loop, after the last push_back. Growing the vector moves
  // its strings, which could leave earlier c_str() pointers dangling.
  for (const std::string& n : names) pointers.push_back(n.c_str());
  ASSERT_EQ(HostFileListFromNames(pointers.data(), 30), 30);

  const struct {
    uint32_t trigger;
    int current, top;
  } steps[] = {
      {PAD_UP, 0, 0}, {PAD_DOWN, 1, 0}, {PAD_R1, 13, 0}, {PAD_R1, 25, 2},
      {PAD_R1, 29, 6}, {PAD_L1, 17, 6}, {PAD_L1, 5, 5}, {PAD_L1, 0, 0},
  };
  for (const auto& s : steps) {
    const char* name = HostFileListDraw(s.trigger, 0, 0);
    EXPECT_EQ(HostFileListCurrent(), s.current);
    EXPECT_EQ(HostFileListTop(), s.top);
    EXPECT_EQ(name, names[static_cast<size_t>(s.current)]);
  }
}

TEST_F(HostFiles, TheXmlNodeListGoesThroughTheService) {
  Start();
  // The folder is made beforehand because a write into a missing folder fails.
  tree_.Dir("room");
  auto table = std::make_unique<XmlNodeTable>();
  std::memset(table.get(), 0, sizeof *table);
  table->entries[0] = {1, 0, 4, 5, 6, 7};
  ASSERT_TRUE(XmlNodeListExport(*table, "room\\cut.xml"));
  EXPECT_TRUE(tree_.Exists("room/cut.xml"));
  auto back = std::make_unique<XmlNodeTable>();
  ASSERT_TRUE(XmlNodeListImport(*back, "room\\cut.xml"));
  EXPECT_EQ(back->entries[0].dat1, 7);

  // This is the lock name that belongs to room/cut.xml. With a rival named in it the export must
  // fail and put a message in the error string.
  tree_.File("lock/cut.xml.lock", "rival");
  std::string error;
  EXPECT_FALSE(XmlNodeListExport(*table, "room\\cut.xml", &error));
  EXPECT_NE(error.find("could not be written"), std::string::npos);
}

}  // namespace

}  // namespace runtime_debug_host_file_test
