/*
 * Serves card operations from one in-memory image and saves that image whole to the host file. An
 * image load must come first: it fills the image, clamps its sizes and builds the file table.
 * After that McOpen picks a row of the table, McRead, McWrite and McSeek move that row's position,
 * and each operation leaves its outcome in one shared pair of variables for McSync. McWrite is the
 * operation that reaches the disk, through CommitImage, which either records the new image as
 * committed or restores the last committed one.
 */
#include "libmc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "dwr/files/dwr_path.h"
#include "dwr/files/dwr_stream.h"
#include "kbn/kbn_fd.h"
#include "sys_assert.h"

namespace {

uint8_t g_image[MC_IMAGE_SIZE];
// What "SaveData.dat" holds: the image as last read or written. A failed write puts it back.
uint8_t g_committed[MC_IMAGE_SIZE];
// Indexed by descriptor, which is the card file number. Each file has a single row, so opening it
// again resets the position and mode of the earlier open.
CardFileEntry g_files[MC_FILES];

// One outcome is kept, not a queue: the next operation overwrites it, so a caller must call McSync
// before starting another.
int g_lastOperation = MC_OP_NONE;
int g_lastResult = MC_RESULT_OK;
int g_lastOpened = -1;
bool g_cardReported = false;
// Set when the file exists but could not be read: writing the image would replace saves that are
// still on the disk, so every write fails with this reason until the next image load.
std::string g_blockReason;

std::string g_loadReport;
std::string g_writeError;

const McFileOps kSystemOps = {
    [](const char* path, int flags, int mode) { return ::open(path, flags, mode); },
    [](int fd, const void* data, size_t size) { return ::write(fd, data, size); },
    [](int fd) { return ::fsync(fd); },
    [](int fd) { return ::close(fd); },
    [](const char* from, const char* to) { return ::rename(from, to); },
    [](const char* path) { return ::unlink(path); },
    [](int fd, mode_t mode) { return ::fchmod(fd, mode); },
};
// Never null: McSetFileOps turns null into the system table, so WriteSaveFile calls through it
// unchecked.
const McFileOps* g_ops = &kSystemOps;

uint32_t FileCapacity(uint32_t n) { return n == 0 ? MC_SYSTEM_FILE_SIZE : MC_SLOT_FILE_SIZE; }

uint32_t FileDataStart(uint32_t n) {
  // Slot files are packed without gaps behind the system file: file 3 starts at 144 + 2 * 42,336 =
  // 84,816.
  return n == 0 ? MC_SYSTEM_FILE_OFFSET : MC_SLOT_FILE_OFFSET + (n - 1) * MC_SLOT_FILE_SIZE;
}

int32_t ImageSize(uint32_t n) {
  return static_cast<int32_t>(DwrLoadLE32(g_image + MC_SIZES_OFFSET + 4 * n));
}

void ImageSizeSet(uint32_t n, int32_t size) {
  DwrStoreLE32(g_image + MC_SIZES_OFFSET + 4 * n, static_cast<uint32_t>(size));
}

void Finish(int operation, int result) {
  g_lastOperation = operation;
  g_lastResult = result;
}

// Must pass before a descriptor indexes g_files. The null file, 31, fails this test, so callers
// handle it first.
bool IsCardFile(int descriptor) { return descriptor >= 0 && descriptor < static_cast<int>(MC_FILES); }

void AddReport(std::string& report, const std::string& text) {
  if (!report.empty()) report += '\n';
  report += text;
}

// Copies the sizes out of the image, so ClampSizes has to run before it. Every row starts closed,
// with its position at the start of its data.
void BuildFileTable() {
  std::memset(g_files, 0, sizeof g_files);
  for (uint32_t n = 0; n < MC_FILES; ++n) {
    CardFileEntry& e = g_files[n];
    e.fileNumber = n;
    e.dataStart = FileDataStart(n);
    e.position = e.dataStart;
    e.currentSize = ImageSize(n);
    e.capacity = FileCapacity(n);
    if (n == 0) {
      std::snprintf(e.path, sizeof e.path, "/BAKZWA-60387SYS/BAKZWA-60387SYS");
    } else {
      std::snprintf(e.path, sizeof e.path, "/BAKZWA-60387DATA%02u/BAKZWA-60387DATA%02u", n, n);
    }
  }
}

// A size word outside 0 ... capacity is taken as its nearest bound.
void ClampSizes() {
  for (uint32_t n = 0; n < MC_FILES; ++n) {
    const int32_t size = ImageSize(n);
    const int32_t capacity = static_cast<int32_t>(FileCapacity(n));
    if (size >= 0 && size <= capacity) continue;
    const int32_t clamped = size < 0 ? 0 : capacity;
    char text[160];
    std::snprintf(text, sizeof text, "%s: the size of card file %u is %d, outside 0 ... %d; taken as %d",
                  kMcSaveFileName, n, size, capacity, clamped);
    AddReport(g_loadReport, text);
    ImageSizeSet(n, clamped);
  }
  const uint32_t last = DwrLoadLE32(g_image + MC_LAST_SLOT_OFFSET);
  if (last >= MC_SLOTS) {
    char text[128];
    std::snprintf(text, sizeof text, "%s: the last saved slot is %u, outside 0 ... %u; taken as 0",
                  kMcSaveFileName, last, MC_SLOTS - 1);
    AddReport(g_loadReport, text);
    DwrStoreLE32(g_image + MC_LAST_SLOT_OFFSET, 0);
  }
}

// The save file's host path and what was wrong with it, as one line.
std::string Fault(const std::string& path, const std::string& what) {
  return std::string(kMcSaveFileName) + ": " + path + ": " + what;
}

// The reason stored here makes CommitImage refuse each write until LoadBegin clears it; the load
// itself goes on.
void BlockWrites(const std::string& path, const std::string& what) {
  g_blockReason = Fault(path, what + "; saving is refused so that it is not replaced");
  AddReport(g_loadReport, g_blockReason);
}

// Reads the file without ever blocking on it: a FIFO or device in its place is refused, not opened
// for reading and waited on.
void ReadSaveFile() {
  const std::string path = McSaveFilePath();
  // Without a path the image stays zeroed and writes are not blocked here; WriteSaveFile reports
  // the lack of a path itself.
  if (path.empty()) return;
  uint64_t size = 0;
  std::string refusal;
  const int fd = KbnFdOpen(path.c_str(), O_RDONLY, &size, &refusal);
  if (fd < 0) {
    if (!refusal.empty())
      BlockWrites(path, refusal);
    else if (errno != ENOENT)  // a missing file is an empty card
      BlockWrites(path, std::string("the file cannot be opened for reading (") + std::strerror(errno) + ")");
    return;
  }
  // A longer file is cut to the image size so that the read cannot overrun g_image. With a
  // 100-byte file 100 bytes are read and the rest keeps the zeros from LoadBegin.
  const uint32_t wanted = size < MC_IMAGE_SIZE ? static_cast<uint32_t>(size) : MC_IMAGE_SIZE;
  const uint32_t got = KbnFdRead(fd, g_image, wanted);
  ::close(fd);
  if (got != wanted) {
    // Drops the part that was read, so that a half-filled image is not taken for real saves.
    std::memset(g_image, 0, MC_IMAGE_SIZE);
    BlockWrites(path, "a read error after " + std::to_string(got) + " of " + std::to_string(wanted) +
                          " bytes; the card is empty");
    return;
  }
  if (size != MC_IMAGE_SIZE) {
    AddReport(g_loadReport, Fault(path, std::to_string(size) + " bytes instead of " + std::to_string(MC_IMAGE_SIZE) +
                                            (size < MC_IMAGE_SIZE ? "; the rest is taken as empty" : "; the rest is ignored")));
  }
}

// Takes the reason from errno, so it has to run before any clean-up call that could change errno.
std::string Errno(const char* call, const std::string& path) {
  return Fault(path, std::string(call) + " failed: " + std::strerror(errno));
}

// The file a path ends at once every symbolic link on the way is followed (the file itself may not
// exist yet); empty on a loop.
std::string FollowLinks(std::string path) {
  // The hop limit ends a cycle of links. The empty result comes with ELOOP in errno, which the
  // caller turns into its message.
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // Some file systems give a link's size as 0, hence the 256-byte fallback.
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return path;
    // readlink adds no terminating null; its return value is the only length of the target.
    target.resize(static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    // A relative target counts from the link's own folder: "/a/save" linking to "b/real" becomes
    // "/a/b/real".
    path = target[0] == '/' || slash == std::string::npos ? target : path.substr(0, slash + 1) + target;
  }
  errno = ELOOP;
  return {};
}

// Writes the image to a new temporary file beside the save file, flushes it and renames it over the
// save file. A save file that is a link keeps it: its target is replaced. A save file that is not a
// regular file or that may not be written is not replaced; the new file keeps the old one's
// permission bits.
bool WriteSaveFile(std::string& error) {
  const std::string named = McSaveFilePath();
  if (named.empty()) {
    error = std::string(kMcSaveFileName) + ": no path for the save file in the base directory";
    return false;
  }
  const std::string path = FollowLinks(named);
  if (path.empty()) {
    error = Errno("following its links", named);
    return false;
  }
  struct stat old;
  const bool exists = ::stat(path.c_str(), &old) == 0;
  // Only ENOENT proves there is no old file. After another error the checks below could not be
  // made, so the save stops here.
  if (!exists && errno != ENOENT) {
    error = Errno("stat", path);
    return false;
  }
  if (exists && !S_ISREG(old.st_mode)) {
    error = Fault(path, "not a regular file; the save is refused");
    return false;
  }
  // Write permission bits are honoured even where the process could override them.
  if (exists && ((old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 ||
                 ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)) {
    error = Fault(path, "the file is read-only; the save is refused");
    return false;
  }

  // A stale temporary file (left by a crash, or planted as a link) is removed, and the new one is
  // created exclusively, never through a link.
  const std::string temp = path + kMcSaveFileTempSuffix;
  g_ops->unlink(temp.c_str());
  int fd;
  do {
    // When an old file exists the new one starts private at 0600 and gets the old bits from fchmod
    // below. Otherwise 0666 is narrowed by the process umask.
    fd = g_ops->open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, exists ? 0600 : 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    error = Errno("open", temp);
    return false;
  }
  // The message is built first because close and unlink may change errno. closeIt is false once
  // close has been called, since the descriptor must not be closed twice.
  auto fail = [&](const char* call, bool closeIt) {
    error = Errno(call, temp);
    if (closeIt) g_ops->close(fd);
    g_ops->unlink(temp.c_str());
    return false;
  };
  // The mask drops the file type and keeps the permission bits; fchmod, unlike open, is not
  // narrowed by the umask.
  if (exists && g_ops->fchmod(fd, old.st_mode & 07777) != 0) return fail("fchmod", true);
  uint32_t done = 0;
  // A write may take fewer bytes than asked, so the loop goes on from what was really written.
  // With full writes the image goes out as 12 chunks of 65,536 bytes and one of 60,436.
  while (done < MC_IMAGE_SIZE) {
    const uint32_t chunk = MC_IMAGE_SIZE - done < MC_WRITE_CHUNK ? MC_IMAGE_SIZE - done : MC_WRITE_CHUNK;
    const ssize_t n = g_ops->write(fd, g_image + done, chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno, so one is supplied for the message; without it a
      // stale reason would be printed.
      if (n == 0) errno = ENOSPC;
      return fail("write", true);
    }
    done += static_cast<uint32_t>(n);
  }
  // The data must be on the disk before the rename, or a crash could leave the save file's name on
  // incomplete contents.
  if (g_ops->fsync(fd) != 0) return fail("fsync", true);
  if (g_ops->close(fd) != 0) return fail("close", false);
  if (g_ops->rename(temp.c_str(), path.c_str()) != 0) {
    error = Errno("rename", temp) + " (onto " + path + ")";
    g_ops->unlink(temp.c_str());
    return false;
  }
  // The rename reaches the disk with the folder. Some file systems refuse fsync on a folder; the new
  // file is in place either way, so that is only noted.
  const std::string folder = DwrGetParentDir(path).empty() ? "." : DwrGetParentDir(path);
  // Failing to open the folder is ignored, as the save file has already been replaced by now.
  const int dir = g_ops->open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir >= 0) {
    if (g_ops->fsync(dir) != 0) SysWarnPrint("%s\n", Errno("fsync", folder).c_str());
    g_ops->close(dir);
  }
  return true;
}

// The rows' sizes follow the image after a rollback.
void RowsFromImage() {
  for (uint32_t n = 0; n < MC_FILES; ++n) g_files[n].currentSize = ImageSize(n);
}

// The single way from image to disk. On failure the whole image goes back to the last commit,
// which also undoes a size cut by McOpen or a slot set by McLastSlotSet since then. The rows'
// sizes are then reloaded, because a later McClose would otherwise write the undone sizes into the
// image again.
bool CommitImage() {
  std::string error;
  if (!g_blockReason.empty()) {
    error = g_blockReason;
  } else if (WriteSaveFile(error)) {
    std::memcpy(g_committed, g_image, MC_IMAGE_SIZE);
    g_writeError.clear();
    return true;
  }
  g_writeError = error;
  std::fprintf(stderr, "%s\n", error.c_str());
  std::memcpy(g_image, g_committed, MC_IMAGE_SIZE);
  RowsFromImage();
  return false;
}

}  // namespace

std::string McSaveFilePath() { return DwrHostPath(kMcSaveFileName, DwrPathUse::Create); }

const uint8_t* McImage() { return g_image; }

const CardFileEntry* McFileTable() { return g_files; }

const std::string& McLoadReport() { return g_loadReport; }

const std::string& McWriteError() { return g_writeError; }

void McSetFileOps(const McFileOps* ops) { g_ops = ops ? ops : &kSystemOps; }

namespace {

// Clears the image before any bytes are copied in, which is what makes the tail of a short file
// read as empty.
void LoadBegin() {
  std::memset(g_image, 0, MC_IMAGE_SIZE);
  g_loadReport.clear();
  g_writeError.clear();
  g_blockReason.clear();
  g_cardReported = false;
  g_lastOperation = MC_OP_NONE;
  g_lastResult = MC_RESULT_OK;
  g_lastOpened = -1;
}

// The order matters: sizes are clamped first, so that both the committed copy and the file table
// take the corrected values.
void LoadEnd() {
  ClampSizes();
  std::memcpy(g_committed, g_image, MC_IMAGE_SIZE);
  BuildFileTable();
}

}  // namespace

void McLoadImage() {
  LoadBegin();
  ReadSaveFile();
  LoadEnd();
  if (!g_loadReport.empty()) std::fprintf(stderr, "%s\n", g_loadReport.c_str());
}

// Null data gives an empty card. Only the loading bypasses the host file: a later McWrite still
// saves through g_ops to the save file's path.
void McLoadImageFromMemory(const void* data, size_t size) {
  LoadBegin();
  const size_t take = size < MC_IMAGE_SIZE ? size : size_t{MC_IMAGE_SIZE};
  if (data && take) std::memcpy(g_image, data, take);
  if (size != MC_IMAGE_SIZE) {
    AddReport(g_loadReport, std::string(kMcSaveFileName) + ": " + std::to_string(size) + " bytes instead of " +
                                std::to_string(MC_IMAGE_SIZE));
  }
  LoadEnd();
}

int McGetInfo(int port, int slot, int* type, int* free, int* format) {
  if (port != 0 || slot != 0) {
    Finish(MC_OP_GET_INFO, MC_RESULT_NO_CARD);
    return 0;
  }
  if (type) *type = MC_TYPE_CONSOLE_CARD;
  if (free) *free = MC_FREE_CLUSTERS;
  if (format) *format = MC_FORMATTED;
  // The first query after an image load reports a new card and later ones report OK. A query of
  // another port or slot does not use up that first report.
  Finish(MC_OP_GET_INFO, g_cardReported ? MC_RESULT_OK : MC_RESULT_NEW_CARD);
  g_cardReported = true;
  return 0;
}

// Always finished, because each operation has completed before it returns. Reading the outcome
// does not clear it.
int McSync(int, int* operation, int* result) {
  if (operation) *operation = g_lastOperation;
  if (result) *result = g_lastResult;
  return 1;
}

// The result left for McSync is the descriptor, 0 to 20, or 31 when the path is null or matches no
// row. Paths are compared without regard to case.
int McOpen(int port, int slot, const char* path, uint32_t mode) {
  if (port != 0 || slot != 0) {
    Finish(MC_OP_OPEN, MC_RESULT_NO_CARD);
    return 0;
  }
  for (uint32_t n = 0; path && n < MC_FILES; ++n) {
    CardFileEntry& e = g_files[n];
    if (strcasecmp(path, e.path) != 0) continue;
    // Opening for writing or creating empties the file by its size word alone; its old bytes stay
    // in the image, and the host file is unchanged until the next commit.
    if (mode & (MC_OPEN_WRITE | MC_OPEN_CREATE)) ImageSizeSet(n, 0);
    e.position = e.dataStart;
    e.currentSize = ImageSize(n);
    e.mode = mode;
    g_lastOpened = static_cast<int>(n);
    Finish(MC_OP_OPEN, static_cast<int>(n));
    return 0;
  }
  Finish(MC_OP_OPEN, MC_NULL_FILE);
  return 0;
}

int McClose(int descriptor) {
  if (descriptor == MC_NULL_FILE) {
    Finish(MC_OP_CLOSE, MC_RESULT_OK);
    return 0;
  }
  if (!IsCardFile(descriptor)) {
    Finish(MC_OP_CLOSE, MC_RESULT_BAD_DESCRIPTOR);
    return 0;
  }
  CardFileEntry& e = g_files[descriptor];
  // Puts the row's size into the image in memory only; closing does not write the host file.
  ImageSizeSet(static_cast<uint32_t>(descriptor), e.currentSize);
  e.mode = 0;
  Finish(MC_OP_CLOSE, MC_RESULT_OK);
  return 0;
}

int McRead(int descriptor, void* buffer, int size) {
  const uint32_t n = size > 0 ? static_cast<uint32_t>(size) : 0;
  if (descriptor == MC_NULL_FILE) {
    if (buffer && n) std::memset(buffer, 0, n);
    Finish(MC_OP_READ, static_cast<int>(n));
    return 0;
  }
  if (!IsCardFile(descriptor)) {
    Finish(MC_OP_READ, MC_RESULT_BAD_DESCRIPTOR);
    return 0;
  }
  CardFileEntry& e = g_files[descriptor];
  if (!(e.mode & MC_OPEN_READ)) {
    Finish(MC_OP_READ, static_cast<int>(n));
    return 0;
  }
  // Bounded by the capacity, not by the current size.
  const uint32_t end = e.dataStart + e.capacity;
  // Cuts the request at the end of the file's area: slot 1 ends at 42,480, so 200 bytes asked at
  // 42,400 give 80. The sum cannot wrap, as n is below 2^31 and positions stay below the image
  // size.
  const uint32_t count = e.position + n <= end ? n : end - e.position;
  if (buffer && count) std::memcpy(buffer, g_image + e.position, count);
  e.position += count;
  Finish(MC_OP_READ, static_cast<int>(count));
  return 0;
}

int McWrite(int descriptor, const void* buffer, int size) {
  const uint32_t n = size > 0 ? static_cast<uint32_t>(size) : 0;
  if (descriptor == MC_NULL_FILE) {
    Finish(MC_OP_WRITE, static_cast<int>(n));
    return 0;
  }
  if (!IsCardFile(descriptor)) {
    Finish(MC_OP_WRITE, MC_RESULT_BAD_DESCRIPTOR);
    return 0;
  }
  CardFileEntry& e = g_files[descriptor];
  uint32_t count = n;
  if (e.mode & MC_OPEN_WRITE) {
    const uint32_t end = e.dataStart + e.capacity;
    count = e.position + n <= end ? n : end - e.position;
    if (buffer && count) std::memcpy(g_image + e.position, buffer, count);
    e.position += count;
    // The size becomes the end of this write: 500 bytes written at file offset 1,000 make it
    // 1,500.
    e.currentSize = static_cast<int32_t>(e.position - e.dataStart);
  }
  // Must precede CommitImage, so that the size word and the data reach the disk in the same save.
  ImageSizeSet(static_cast<uint32_t>(descriptor), e.currentSize);
  Finish(MC_OP_WRITE, CommitImage() ? static_cast<int>(count) : MC_RESULT_SAVE_FILE_FAILED);
  return 0;
}

int McSeek(int descriptor, int offset, int origin) {
  if (descriptor == MC_NULL_FILE || !IsCardFile(descriptor)) {
    Finish(MC_OP_SEEK, descriptor == MC_NULL_FILE ? offset : MC_RESULT_BAD_DESCRIPTOR);
    return 0;
  }
  // Only origin 0 moves the position; other origins leave the row untouched. The target is held
  // within the file: 50,000 in a slot file becomes 42,336, and a negative offset becomes 0. The
  // row's size follows the new position.
  if (origin == 0) {
    CardFileEntry& e = g_files[descriptor];
    const uint32_t at = offset < 0 ? 0 : (static_cast<uint32_t>(offset) > e.capacity ? e.capacity : offset);
    e.position = e.dataStart + at;
    e.currentSize = static_cast<int32_t>(at);
  }
  Finish(MC_OP_SEEK, offset);
  return 0;
}

int McGetDir(int port, int slot, const char* pattern, uint32_t, int maximum, McDirEntry* table) {
  if (port != 0 || slot != 0) {
    Finish(MC_OP_GET_DIR, MC_RESULT_NO_CARD);
    return 0;
  }
  int found = 0;
  const size_t length = pattern ? std::strlen(pattern) : 0;
  uint32_t file = MC_FILES;
  if (length == 18 && pattern[13] == 'S') {
    file = 0;
  } else if (length == 21 && pattern[13] == 'D' && pattern[17] >= '0' && pattern[17] <= '9' &&
             pattern[18] >= '0' && pattern[18] <= '9') {
    // "07" gives file 7; "00" and numbers above 20 match nothing.
    const uint32_t n = static_cast<uint32_t>((pattern[17] - '0') * 10 + (pattern[18] - '0'));
    if (n >= 1 && n <= MC_SLOTS) file = n;
  }
  // A file of size 0 counts as absent. At most one entry is written, whatever the maximum.
  if (file < MC_FILES && ImageSize(file) > 0 && maximum > 0 && table) {
    McDirEntry& entry = table[0];
    entry.fileSize = static_cast<uint32_t>(ImageSize(file));
    std::memset(entry.name, 0, sizeof entry.name);
    if (file == 0) {
      std::snprintf(entry.name, sizeof entry.name, "BAKZWA-60387SYS");
    } else {
      std::snprintf(entry.name, sizeof entry.name, "BAKZWA-60387DATA%02u", file);
    }
    found = 1;
  }
  Finish(MC_OP_GET_DIR, found);
  return 0;
}

// Succeeds without doing anything: the card's files have fixed places, and McOpen takes full
// paths.
int McChdir(int, int, const char*, char*) {
  Finish(MC_OP_CHDIR, MC_RESULT_OK);
  return 0;
}

int McMkdir(int, int, const char*) {
  Finish(MC_OP_MKDIR, MC_RESULT_OK);
  return 0;
}

int McDelete(int, int, const char*) {
  g_lastOperation = MC_OP_DELETE;  // the last result keeps its value
  return 0;
}

uint32_t McLastSlotGet() {
  const uint32_t slot = DwrLoadLE32(g_image + MC_LAST_SLOT_OFFSET);
  return slot < MC_SLOTS ? slot : 0;
}

// Changes the image in memory only; the value reaches the disk with the next successful McWrite.
// An index of 20 or more is stored as 0.
void McLastSlotSet(uint32_t slot) { DwrStoreLE32(g_image + MC_LAST_SLOT_OFFSET, slot < MC_SLOTS ? slot : 0); }
