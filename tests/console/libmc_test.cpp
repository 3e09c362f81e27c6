#include "console/libmc.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "console/mc_fault_ops.h"
#include "dwr/dwr_temp_tree.h"
#include "dwr/files/dwr_stream.h"

namespace console_libmc_test {

namespace {

int Result() {
  int result = 0;
  McSync(0, nullptr, &result);
  return result;
}

int Open(const char* path, uint32_t mode) {
  McOpen(0, 0, path, mode);
  return Result();
}

std::string SlotPath(int n) {
  char path[64];
  std::snprintf(path, sizeof path, "/BAKZWA-60387DATA%02d/BAKZWA-60387DATA%02d", n, n);
  return path;
}

std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 9));
  return data;
}

uint32_t SlotOffset(int n) { return MC_SLOT_FILE_OFFSET + (n - 1) * MC_SLOT_FILE_SIZE; }

// Writes a whole slot file through the card operations; returns McWrite's result.
int WriteSlot(int n, const std::vector<uint8_t>& data) {
  const int fd = Open(SlotPath(n).c_str(), MC_OPEN_WRITE | MC_OPEN_CREATE);
  EXPECT_EQ(fd, n);
  McWrite(fd, data.data(), static_cast<int>(data.size()));
  const int result = Result();
  McClose(fd);
  return result;
}

// A base directory of its own with a fresh image per test.
class CardImage : public ::testing::Test {
 protected:
  CardImage() : base_(tree_.Root()) {}
  void SetUp() override { McLoadImage(); }
  void TearDown() override { McFaultOps::Remove(); }
  std::string SaveFile() const { return tree_.Read("SaveData.dat"); }
  void WriteRaw(const std::string& bytes) const { tree_.File("SaveData.dat", bytes); }

  DwrTempTree tree_;
  DwrBaseScope base_;
};

TEST_F(CardImage, AnEmptyCardReportsNewOnceAndListsNothing) {
  int type = 0, free = 0, format = 0;
  McGetInfo(0, 0, &type, &free, &format);
  EXPECT_EQ(Result(), MC_RESULT_NEW_CARD);
  EXPECT_EQ(type, MC_TYPE_CONSOLE_CARD);
  EXPECT_EQ(free, 758);
  EXPECT_EQ(format, 1);
  McGetInfo(0, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(Result(), MC_RESULT_OK);
  McGetInfo(1, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(Result(), MC_RESULT_NO_CARD);

  McDirEntry entries[2] = {};
  McGetDir(0, 0, "/BAKZWA-60387SYS/*", 0, 2, entries);
  EXPECT_EQ(Result(), 0);
  McGetDir(0, 0, "/BAKZWA-60387DATA07/*", 0, 2, entries);
  EXPECT_EQ(Result(), 0);
  EXPECT_FALSE(tree_.Exists("SaveData.dat"));
}

TEST_F(CardImage, TheNullFileSwallowsWritesAndReadsZeros) {
  const int fd = Open("/BAKZWA-60387DATA03/icon.sys", MC_OPEN_WRITE | MC_OPEN_CREATE);
  ASSERT_EQ(fd, MC_NULL_FILE);
  const std::vector<uint8_t> data = Pattern(964, 1);
  McWrite(fd, data.data(), 964);
  EXPECT_EQ(Result(), 964);
  EXPECT_FALSE(tree_.Exists("SaveData.dat"));  // no write of the host file for the null file
  std::vector<uint8_t> back(100, 0xAA);
  McRead(fd, back.data(), 100);
  EXPECT_EQ(Result(), 100);
  EXPECT_EQ(back, std::vector<uint8_t>(100, 0));
}

TEST_F(CardImage, AWriteRecordsTheSizeAndRewritesTheWholeFile) {
  WriteRaw(std::string(5000, '\x01'));  // a short file of garbage: replaced by a whole image
  McLoadImage();
  const int fd = Open(SlotPath(20).c_str(), MC_OPEN_WRITE);
  ASSERT_EQ(fd, 20);
  EXPECT_EQ(static_cast<int32_t>(DwrLoadLE32(McImage() + 4 * 20)), 0);  // the open empties it
  const std::vector<uint8_t> data = Pattern(MC_SLOT_FILE_SIZE, 3);
  McWrite(fd, data.data(), MC_SLOT_FILE_SIZE);
  EXPECT_EQ(Result(), static_cast<int>(MC_SLOT_FILE_SIZE));
  McClose(fd);

  const std::string file = SaveFile();
  ASSERT_EQ(file.size(), MC_IMAGE_SIZE);
  EXPECT_EQ(DwrLoadLE32(reinterpret_cast<const uint8_t*>(file.data()) + 4 * 20), MC_SLOT_FILE_SIZE);
  EXPECT_EQ(std::memcmp(file.data() + SlotOffset(20), data.data(), MC_SLOT_FILE_SIZE), 0);
  EXPECT_FALSE(tree_.Exists("SaveData.dat.tmp"));

  McDirEntry entry;
  std::memset(&entry, 0xAB, sizeof entry);
  McGetDir(0, 0, "/BAKZWA-60387DATA20/*", 0, 1, &entry);
  EXPECT_EQ(Result(), 1);
  EXPECT_EQ(entry.fileSize, MC_SLOT_FILE_SIZE);
  EXPECT_STREQ(entry.name, "BAKZWA-60387DATA20");
  // Only the size and the name are filled in.
  EXPECT_EQ(entry.created[0], 0xAB);
  EXPECT_EQ(entry.modified[7], 0xAB);
  EXPECT_EQ(entry.attributes, 0xABAB);

  // Reloaded from the file: the same bytes; paths match in any letter case.
  McLoadImage();
  const int again = Open("/bakzwa-60387data20/BAKZWA-60387DATA20", MC_OPEN_READ);
  ASSERT_EQ(again, 20);
  std::vector<uint8_t> back(MC_SLOT_FILE_SIZE);
  McRead(again, back.data(), MC_SLOT_FILE_SIZE);
  EXPECT_EQ(back, data);
}

TEST_F(CardImage, SeekToTheStartRecordsAnEmptyFile) {
  ASSERT_EQ(WriteSlot(2, Pattern(MC_SLOT_FILE_SIZE, 9)), static_cast<int>(MC_SLOT_FILE_SIZE));
  const int fd = Open(SlotPath(2).c_str(), MC_OPEN_READ);
  McSeek(fd, 0, 0);
  McClose(fd);
  EXPECT_EQ(McFileTable()[2].currentSize, 0);
  McDirEntry entry = {};
  McGetDir(0, 0, "/BAKZWA-60387DATA02/*", 0, 1, &entry);
  EXPECT_EQ(Result(), 0);
}

TEST_F(CardImage, SizesFromTheFileAreClampedAndAccessIsBoundedByTheCapacity) {
  std::string raw(MC_IMAGE_SIZE + 100, '\0');  // longer than an image: the rest is ignored
  auto* p = reinterpret_cast<uint8_t*>(raw.data());
  DwrStoreLE32(p + 0, 0x7FFFFFFF);                     // system file far too large
  DwrStoreLE32(p + 4 * 1, static_cast<uint32_t>(-5));  // slot 1 negative
  DwrStoreLE32(p + 4 * 2, MC_SLOT_FILE_SIZE + 1);      // slot 2 one byte too large
  DwrStoreLE32(p + 4 * 3, 1234);                       // slot 3 plausible
  DwrStoreLE32(p + MC_LAST_SLOT_OFFSET, 77);
  WriteRaw(raw);
  McLoadImage();
  const CardFileEntry* t = McFileTable();
  EXPECT_EQ(t[0].currentSize, static_cast<int32_t>(MC_SYSTEM_FILE_SIZE));
  EXPECT_EQ(t[1].currentSize, 0);
  EXPECT_EQ(t[2].currentSize, static_cast<int32_t>(MC_SLOT_FILE_SIZE));
  EXPECT_EQ(t[3].currentSize, 1234);
  EXPECT_EQ(McLastSlotGet(), 0u);
  EXPECT_NE(McLoadReport().find("SaveData.dat"), std::string::npos);
  EXPECT_NE(McLoadReport().find("card file 0"), std::string::npos);

  // A read or write running past the system file's 60 bytes stops at its end.
  const int fd = Open("/BAKZWA-60387SYS/BAKZWA-60387SYS", MC_OPEN_READ | MC_OPEN_WRITE);
  ASSERT_EQ(fd, 0);
  McSeek(fd, 50, 0);
  const std::vector<uint8_t> data = Pattern(MC_SLOT_FILE_SIZE, 5);
  McWrite(fd, data.data(), MC_SLOT_FILE_SIZE);
  EXPECT_EQ(Result(), 10);
  EXPECT_EQ(McFileTable()[0].currentSize, 60);
  McSeek(fd, 100000, 0);
  std::vector<uint8_t> back(200, 0xEE);
  McRead(fd, back.data(), 200);
  EXPECT_EQ(Result(), 0);
  McClose(fd);
  // Slot 1's data are untouched by the overrun.
  EXPECT_EQ(McImage()[MC_SLOT_FILE_OFFSET], 0);
  EXPECT_EQ(SaveFile().size(), MC_IMAGE_SIZE);

  McRead(40, back.data(), 10);
  EXPECT_EQ(Result(), MC_RESULT_BAD_DESCRIPTOR);
  McGetDir(0, 0, "/BAKZWA-60387DATA99/*", 0, 1, reinterpret_cast<McDirEntry*>(back.data()));
  EXPECT_EQ(Result(), 0);
}

TEST_F(CardImage, AnExistingFileThatCannotBeReadIsNeverReplaced) {
  tree_.Dir("SaveData.dat");  // exists, cannot be read as a file
  McLoadImage();
  EXPECT_NE(McLoadReport().find("not a regular file"), std::string::npos);
  EXPECT_EQ(WriteSlot(1, Pattern(100, 1)), MC_RESULT_SAVE_FILE_FAILED);
  EXPECT_FALSE(McWriteError().empty());
  EXPECT_EQ(McFileTable()[1].currentSize, 0);
}

// ---- Failed and interrupted writes ------------------------------------------------------------------

// The calls of one successful write over an existing file, counted by the fault injector.
int CallsOfAWrite(int n, const std::vector<uint8_t>& data) {
  McFaultOps::Install();
  EXPECT_EQ(WriteSlot(n, data), static_cast<int>(data.size()));
  const int calls = McFaultOps::calls;
  McFaultOps::Remove();
  return calls;
}

TEST_F(CardImage, AFailureAtAnyCallOfTheWriteKeepsTheOldSaveAndIsReported) {
  const std::vector<uint8_t> oldSlot = Pattern(MC_SLOT_FILE_SIZE, 1);
  ASSERT_EQ(WriteSlot(5, oldSlot), static_cast<int>(MC_SLOT_FILE_SIZE));
  const std::string before = SaveFile();
  const std::vector<uint8_t> newSlot = Pattern(MC_SLOT_FILE_SIZE, 2);

  const int total = CallsOfAWrite(5, oldSlot);
  // The first call removes a stale temporary file, which there is not; the folder's open, fsync and
  // close come after the rename, when the new file is already in place. Every other call matters.
  for (int k = 1; k < total - 3; ++k) {
    McFaultOps::Install();
    McFaultOps::failAt = k;
    ASSERT_EQ(WriteSlot(5, newSlot), MC_RESULT_SAVE_FILE_FAILED) << "call " << k;
    ASSERT_EQ(SaveFile(), before) << "call " << k;
    ASSERT_FALSE(tree_.Exists("SaveData.dat.tmp")) << "call " << k;
    ASSERT_NE(McWriteError().find("SaveData.dat"), std::string::npos);
    // The card in memory still holds the old slot.
    ASSERT_EQ(std::memcmp(McImage() + SlotOffset(5), oldSlot.data(), MC_SLOT_FILE_SIZE), 0) << "call " << k;
    ASSERT_EQ(McFileTable()[5].currentSize, static_cast<int32_t>(MC_SLOT_FILE_SIZE));
  }
  McFaultOps::Install();
  EXPECT_EQ(WriteSlot(5, newSlot), static_cast<int>(MC_SLOT_FILE_SIZE));
  EXPECT_EQ(McFaultOps::calls, total);
  EXPECT_TRUE(McWriteError().empty());
  EXPECT_EQ(std::memcmp(SaveFile().data() + SlotOffset(5), newSlot.data(), MC_SLOT_FILE_SIZE), 0);
}

TEST_F(CardImage, AProcessKilledAnywhereInTheWriteLeavesAWholeFile) {
  const std::vector<uint8_t> oldSlot = Pattern(MC_SLOT_FILE_SIZE, 4);
  for (int n = 1; n <= 20; ++n) ASSERT_EQ(WriteSlot(n, oldSlot), static_cast<int>(MC_SLOT_FILE_SIZE));
  const std::string before = SaveFile();
  const std::vector<uint8_t> newSlot = Pattern(MC_SLOT_FILE_SIZE, 8);
  const int total = CallsOfAWrite(9, oldSlot);

  for (int k = 0; k < total; ++k) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      McFaultOps::Install();
      McFaultOps::failAt = k;
      McFaultOps::crash = true;
      WriteSlot(9, newSlot);
      _exit(1);  // not reached: the write stops at call k
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "call " << k;
    const std::string after = SaveFile();
    // Stopped before the rename: the old file; after it: the whole new one.
    if (after != before) {
      ASSERT_EQ(after.size(), MC_IMAGE_SIZE) << "call " << k;
      ASSERT_EQ(std::memcmp(after.data() + SlotOffset(9), newSlot.data(), MC_SLOT_FILE_SIZE), 0) << "call " << k;
      ASSERT_GE(k, total - 3) << "call " << k;
      tree_.File("SaveData.dat", before);
    }
    // A temporary file left by the crash does not disturb the next boot.
    McLoadImage();
    ASSERT_EQ(std::memcmp(McImage(), before.data(), MC_IMAGE_SIZE), 0) << "call " << k;
  }
  EXPECT_EQ(WriteSlot(9, newSlot), static_cast<int>(MC_SLOT_FILE_SIZE));
  EXPECT_FALSE(tree_.Exists("SaveData.dat.tmp"));
}

TEST_F(CardImage, AnExistingFileIsFoundInAnyLetterCase) {
  std::string raw(MC_IMAGE_SIZE, '\0');
  DwrStoreLE32(reinterpret_cast<uint8_t*>(raw.data()) + 4 * 4, 77);
  tree_.File("savedata.DAT", raw);
  McLoadImage();
  EXPECT_EQ(McFileTable()[4].currentSize, 77);
  ASSERT_EQ(WriteSlot(1, Pattern(10, 1)), 10);
  EXPECT_FALSE(tree_.Exists("SaveData.dat"));
  EXPECT_EQ(tree_.Read("savedata.DAT").size(), MC_IMAGE_SIZE);
}

// ---- What stands at the save file's place --------------------------------------------------------

// A save file with slot 1 written, and the bytes it holds.
std::string SaveWithOneSlot() {
  EXPECT_EQ(WriteSlot(1, Pattern(MC_SLOT_FILE_SIZE, 1)), static_cast<int>(MC_SLOT_FILE_SIZE));
  std::string image(reinterpret_cast<const char*>(McImage()), MC_IMAGE_SIZE);
  return image;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  lstat(path.c_str(), &st);
  return st.st_mode;
}

TEST_F(CardImage, AStaleTemporaryFileThatIsALinkIsRemovedNotFollowed) {
  SaveWithOneSlot();
  tree_.File("victim", "keep");
  tree_.Link("SaveData.dat.tmp", tree_.Host("victim"));
  ASSERT_EQ(WriteSlot(2, Pattern(100, 2)), 100);
  EXPECT_EQ(tree_.Read("victim"), "keep");
  EXPECT_TRUE(S_ISREG(ModeOf(tree_.Host("SaveData.dat"))));
  EXPECT_EQ(SaveFile().size(), MC_IMAGE_SIZE);
  EXPECT_FALSE(tree_.Exists("SaveData.dat.tmp"));
}

TEST_F(CardImage, ASaveFileThatIsALinkStaysOneAndItsTargetIsReplaced) {
  tree_.Dir("real");
  tree_.File("real/card.bin", std::string(MC_IMAGE_SIZE, '\0'));
  tree_.Link("SaveData.dat", "real/card.bin");  // relative to the link's folder
  McLoadImage();
  const std::vector<uint8_t> slot = Pattern(MC_SLOT_FILE_SIZE, 3);
  ASSERT_EQ(WriteSlot(4, slot), static_cast<int>(MC_SLOT_FILE_SIZE));
  EXPECT_TRUE(S_ISLNK(ModeOf(tree_.Host("SaveData.dat"))));
  const std::string target = tree_.Read("real/card.bin");
  ASSERT_EQ(target.size(), MC_IMAGE_SIZE);
  EXPECT_EQ(std::memcmp(target.data() + SlotOffset(4), slot.data(), MC_SLOT_FILE_SIZE), 0);
  EXPECT_FALSE(tree_.Exists("SaveData.dat.tmp"));
  EXPECT_FALSE(tree_.Exists("real/card.bin.tmp"));
}

TEST_F(CardImage, TheNewFileKeepsTheOldPermissionBitsAndAReadOnlyFileIsNotReplaced) {
  const mode_t savedMask = umask(022);
  const std::string path = tree_.Host("SaveData.dat");
  for (const mode_t mode : {0600, 0640, 0444, 0400}) {
    const std::string before = SaveWithOneSlot();
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    const bool readOnly = (mode & 0222) == 0;
    testing::internal::CaptureStderr();
    const int result = WriteSlot(2, Pattern(100, 7));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ModeOf(path) & 07777, mode) << std::oct << mode;
    if (readOnly) {
      EXPECT_EQ(result, MC_RESULT_SAVE_FILE_FAILED) << std::oct << mode;
      EXPECT_EQ(SaveFile(), before) << std::oct << mode;
      EXPECT_EQ(std::memcmp(McImage(), before.data(), MC_IMAGE_SIZE), 0);  // the card follows the file
      // One line naming the file and the reason.
      EXPECT_EQ(err, "SaveData.dat: " + path + ": the file is read-only; the save is refused\n");
    } else {
      EXPECT_EQ(result, 100) << std::oct << mode;
      EXPECT_EQ(err, "");
    }
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  }
  umask(savedMask);
}

// Runs the body in a child process that the alarm ends after a few seconds; the child's exit code,
// or -1 when it had to be stopped (it hung) or died otherwise. Its standard error goes to errPath.
int InChild(const std::string& errPath, const std::function<int()>& body) {
  const pid_t child = fork();
  if (child == 0) {
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    dup2(err, 2);
    alarm(5);
    _exit(body());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(CardImage, AFifoInPlaceOfTheSaveFileIsRefusedWithoutWaitingOnIt) {
  const std::string path = tree_.Host("SaveData.dat");
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
  const std::string errPath = tree_.Host("err");
  const int code = InChild(errPath, [] {
    McLoadImage();
    if (McLoadReport().find("not a regular file") == std::string::npos) return 2;
    return WriteSlot(1, Pattern(10, 1)) == MC_RESULT_SAVE_FILE_FAILED ? 0 : 3;
  });
  EXPECT_EQ(code, 0) << "-1: the load hung on the FIFO";
  EXPECT_TRUE(S_ISFIFO(ModeOf(path)));
  const std::string err = tree_.Read("err");
  EXPECT_NE(err.find(path + ": not a regular file (a FIFO); saving is refused"), std::string::npos) << err;
}

TEST_F(CardImage, AFolderThatCannotBeWrittenFailsTheSaveWithALineNamingTheFile) {
  const std::string before = SaveWithOneSlot();
  const std::string path = tree_.Host("SaveData.dat");
  // The folder denies new files; the save file itself may be written. Root is not bound by the
  // folder's bits, so the child then runs as an unprivileged user.
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(chmod(tree_.Root().c_str(), 0555), 0);
  const std::string errPath = "/tmp/libmc_test_err_" + std::to_string(getpid());
  const int code = InChild(errPath, [] {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 2;
    return WriteSlot(2, Pattern(10, 2)) == MC_RESULT_SAVE_FILE_FAILED ? 0 : 3;
  });
  chmod(tree_.Root().c_str(), 0700);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(SaveFile(), before);
  std::ifstream in(errPath);
  std::string line;
  std::getline(in, line);
  unlink(errPath.c_str());
  EXPECT_NE(line.find("SaveData.dat: " + path + ".tmp: open failed: Permission denied"), std::string::npos) << line;
}

}  // namespace

}  // namespace console_libmc_test
