// The memory card. One card, in port 0 slot 0, is kept whole in memory as the image of the host file
// "SaveData.dat" beside the program: 21 size words, the 60-byte system file, 20 save-slot files of
// 42,336 bytes and the index of the slot saved last. The card holds exactly those 21 files at fixed
// places; every other path opens the null file (descriptor 31), which swallows writes and reads zeros.
//
// Every operation is synchronous: it returns 0 (request accepted) and leaves its outcome for McSync,
// so callers written for an asynchronous card run unchanged.
//
// The image is read once at boot and written back whole after every McWrite. The write goes to a
// temporary file made afresh beside "SaveData.dat" (beside its target when it is a link), is flushed
// to the disk, and is renamed over the old file with the old file's permission bits, so a crash at any
// point keeps either the old or the new file whole. A save file that is read-only or not a regular
// file is never replaced. A failed or refused write is reported as McWrite's result
// (MC_RESULT_SAVE_FILE_FAILED) and as one line on standard error, and the image in memory is put back
// to what the file holds. Sizes read from the file are clamped to the files' capacities, and every
// read, write and seek is bounded by the file's capacity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

enum : uint32_t {
  MC_FILES = 21,                  // card file 0: the system file; 1 to 20: the save slots
  MC_SLOTS = 20,
  MC_SYSTEM_FILE_SIZE = 60,
  MC_SLOT_FILE_SIZE = 42336,
  MC_SIZES_OFFSET = 0,            // 21 x i32
  MC_SYSTEM_FILE_OFFSET = 84,
  MC_SLOT_FILE_OFFSET = 144,      // + (n - 1) x 42,336 for slot file n
  MC_LAST_SLOT_OFFSET = 846864,   // u32 0 ... 19
  MC_IMAGE_SIZE = 846868,
  MC_PATH_SIZE = 64,
};
static_assert(MC_SYSTEM_FILE_OFFSET + MC_SYSTEM_FILE_SIZE == MC_SLOT_FILE_OFFSET);
static_assert(MC_SLOT_FILE_OFFSET + MC_SLOTS * MC_SLOT_FILE_SIZE == MC_LAST_SLOT_OFFSET);
static_assert(MC_LAST_SLOT_OFFSET + 4 == MC_IMAGE_SIZE);

inline constexpr char kMcSaveFileName[] = "SaveData.dat";
// Beside the save file while it is being replaced.
inline constexpr char kMcSaveFileTempSuffix[] = ".tmp";

enum : int { MC_NULL_FILE = 31 };

// Open modes.
enum : uint32_t { MC_OPEN_READ = 0x1, MC_OPEN_WRITE = 0x2, MC_OPEN_CREATE = 0x200 };

// Results left for McSync.
enum : int {
  MC_RESULT_OK = 0,
  MC_RESULT_NEW_CARD = -1,          // McGetInfo on the first call of the run
  MC_RESULT_BAD_DESCRIPTOR = -4,    // a descriptor that is neither a card file nor the null file
  MC_RESULT_SAVE_FILE_FAILED = -9,  // McWrite: "SaveData.dat" could not be written; nothing changed
  MC_RESULT_NO_CARD = -11,          // a port or slot other than 0
};

// The code of the last operation, as McSync reports it.
enum : int {
  MC_OP_NONE = 0,
  MC_OP_GET_INFO = 1,
  MC_OP_OPEN = 2,
  MC_OP_CLOSE = 3,
  MC_OP_SEEK = 4,
  MC_OP_READ = 5,
  MC_OP_WRITE = 6,
  MC_OP_GET_DIR = 7,
  MC_OP_CHDIR = 8,
  MC_OP_MKDIR = 9,
  MC_OP_DELETE = 10,
};

// What McGetInfo reports of the card.
enum : int { MC_TYPE_CONSOLE_CARD = 2, MC_FREE_CLUSTERS = 758, MC_FORMATTED = 1 };

// One row of the file table per card file.
struct CardFileEntry {
  uint32_t fileNumber;      // 0 system file, 1 ... 20 slots
  uint32_t dataStart;       // image offset of the file's data
  uint32_t position;        // image offset of the next read or write
  int32_t currentSize;
  uint32_t capacity;        // 60 or 42,336
  uint32_t mode;            // MC_OPEN_* bits; 0 when closed
  char path[MC_PATH_SIZE];  // "/<dir>/<file>", directory and file named alike
};

// The console's 64-byte directory entry; McGetDir fills only the size and the name.
struct McDirEntry {
  uint8_t created[8];
  uint8_t modified[8];
  uint32_t fileSize;
  uint16_t attributes;
  uint16_t reserved22;
  uint32_t reserved24;
  uint32_t reserved28;
  char name[32];
};
static_assert(sizeof(McDirEntry) == 64);
static_assert(offsetof(McDirEntry, fileSize) == 16 && offsetof(McDirEntry, attributes) == 20);
static_assert(offsetof(McDirEntry, name) == 32);

// --- Card operations ---------------------------------------------------------------------------------

int McGetInfo(int port, int slot, int* type, int* free, int* format);
// Returns 1 (finished); writes the last operation code and result where given.
int McSync(int mode, int* operation, int* result);
int McOpen(int port, int slot, const char* path, uint32_t mode);
int McClose(int descriptor);
int McRead(int descriptor, void* buffer, int size);
int McWrite(int descriptor, const void* buffer, int size);
int McSeek(int descriptor, int offset, int origin);
int McGetDir(int port, int slot, const char* pattern, uint32_t flags, int maximum, McDirEntry* table);
int McChdir(int port, int slot, const char* path, char* previous);
int McMkdir(int port, int slot, const char* path);
int McDelete(int port, int slot, const char* path);
uint32_t McLastSlotGet();
void McLastSlotSet(uint32_t slot);

// --- The image ---------------------------------------------------------------------------------------

// Boot: reads "SaveData.dat" from the base directory into the image (missing or short: the rest is
// zero), clamps its size words and rebuilds the file table. What it finds wrong goes to standard
// error; a file that exists but cannot be read (or is not a regular file, which is never opened
// blocking) blocks every write.
void McLoadImage();
// The same from the bytes of a save file in memory (tests, fuzzing); the host file is not read and
// nothing is printed.
void McLoadImageFromMemory(const void* data, size_t size);
// The image in memory (MC_IMAGE_SIZE bytes) and the file table (MC_FILES rows).
const uint8_t* McImage();
const CardFileEntry* McFileTable();
// The host path of the save file.
std::string McSaveFilePath();
// What the last image load found wrong with the file (sizes clamped, length, unreadable); empty when
// nothing. Each text names the file.
const std::string& McLoadReport();
// What the last failed write of the file reported; empty after a successful write.
const std::string& McWriteError();

// The host-file calls of the image write, in the order they are made: unlink of a stale temporary
// file, open of the new one, fchmod to the old file's bits (when there is an old file), write (in
// chunks of at most MC_WRITE_CHUNK bytes), fsync, close, rename over the save file, then open, fsync
// and close of the folder; unlink of the temporary file after a failure. Tests replace them to make
// any one call fail or stop the process there. Null restores the system calls.
enum : uint32_t { MC_WRITE_CHUNK = 0x10000 };
struct McFileOps {
  int (*open)(const char* path, int flags, int mode);
  ssize_t (*write)(int fd, const void* data, size_t size);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*rename)(const char* from, const char* to);
  int (*unlink)(const char* path);
  int (*fchmod)(int fd, mode_t mode);
};
void McSetFileOps(const McFileOps* ops);
