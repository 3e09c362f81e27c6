/*
 * Keeps a table of the game's directories and files, compares it with the memory card, and runs
 * checks, loads and saves without holding up the frame. Directories, files and their data are
 * registered first; a request then fills the one shared job, and McmFrame moves it on by one step
 * per call. Each job first runs the same check sequence, which refreshes the card bits and file
 * records that its later phases rely on. A request returning 0 was merely accepted: the outcome is
 * read from McmStatus and McmErrorClass once McmBusy is false.
 */
#include "prog/runtime/card/card_manager.h"

#include <cstdio>
#include <cstring>

#include "console/libmc.h"

namespace {

constexpr int kPort = 0;
constexpr int kInfoRetries = 4;
constexpr int kScanRestarts = 4;

// An empty directory or file name marks an entry as unregistered, and the scan and save code test
// for that.
struct Directory {
  char name[MCM_NAME_SIZE];
  McmFileRecord files[MCM_FILES_PER_DIRECTORY];
};

enum class JobKind { None, Check, Load, Save };

// The check sequence that every job starts with: the card query, then, for a new card or one not
// scanned yet, the directory scan one directory per step.
struct CheckSequence {
  int step = 0;
  int retries = 0;
  int restarts = 0;
  int scanDirectory = 0;
};

// The defaults are the idle state, and JobStart assigns a fresh Job, so nothing carries over from
// the job before. The caller's buffers are held as plain pointers and must stay valid until the
// job ends.
struct Job {
  JobKind kind = JobKind::None;
  uint32_t status = MCM_STATUS_IDLE;
  int phase = 0;
  int errorClass = 0;
  CheckSequence check;
  int directory = 0;
  int file = 0;
  void* readBuffer = nullptr;
  const void* writeData = nullptr;
  uint32_t size = 0;
  int writeMode = MCM_WRITE_ALL;
  int fileIndex = 0;  // the file being written
  int descriptor = -1;
};

Directory g_dirs[MCM_DIRECTORIES];
uint32_t g_cardState = 0;
int g_cardFree = 0;
Job g_job;

// Fetches the result of the card call issued just before, so each caller pairs it with its own
// request.
int SyncResult() {
  int result = 0;
  McSync(1, nullptr, &result);
  return result;
}

bool ValidDirectory(int d) { return d >= 0 && d < MCM_DIRECTORIES; }
bool ValidFile(int f) { return f >= 0 && f < MCM_FILES_PER_DIRECTORY; }

// Rounds up to whole kilobytes: 0 gives 0, 1 and 1024 give 1, 1025 gives 2.
uint32_t RoundKb(uint32_t bytes) { return (bytes + 1023) / 1024; }

// Callers pass 2 * MCM_NAME_SIZE + 4 bytes, which holds two full names, the two slashes and the
// terminator.
void FilePath(int d, int f, char* out, size_t size) {
  std::snprintf(out, size, "/%s/%s", g_dirs[d].name, g_dirs[d].files[f].name);
}

void ClearFileStates() {
  for (Directory& d : g_dirs) {
    for (McmFileRecord& f : d.files) f.state = 0;
  }
}

// Rebuilds the room bits from the free space in kilobytes. With needs of 10 for directory 0 and
// 100 for directory 1, a free count of 105 sets the system and save bits but not the one for both,
// which takes 110.
void SetRoomBits(int free) {
  g_cardState &= ~(MCM_CARD_SPACE | MCM_CARD_ROOM_SYSTEM | MCM_CARD_ROOM_SAVE | MCM_CARD_ROOM_BOTH);
  const int system = McmSpaceNeeded(0);
  const int save = McmSpaceNeeded(1);
  if (free >= system) g_cardState |= MCM_CARD_SPACE | MCM_CARD_ROOM_SYSTEM;
  if (free >= save) g_cardState |= MCM_CARD_SPACE | MCM_CARD_ROOM_SAVE;
  if (free >= system + save) g_cardState |= MCM_CARD_SPACE | MCM_CARD_ROOM_BOTH;
}

// Forgets the card and what was found on it. The registered names, sizes and data stay, and
// MCM_CARD_CHANGED is left set so that McmTakeChanged can still report it.
void CardAbsent() {
  g_cardState &= ~(MCM_CARD_PRESENT | MCM_CARD_SCANNED | MCM_CARD_FORMATTED | MCM_CARD_SPACE |
                   MCM_CARD_ROOM_SYSTEM | MCM_CARD_ROOM_SAVE | MCM_CARD_ROOM_BOTH);
  ClearFileStates();
}

// Compares directory d's records with one listing of the card.
void ScanDirectory(int d, const McDirEntry* entries, int count) {
  // Registered files are looked up in the listing, not the other way round, so extra files on the
  // card go unnoticed. MCM_CARD_DIFFERS is only ever set here; CheckStep clears it before the
  // first directory.
  for (McmFileRecord& f : g_dirs[d].files) {
    if (f.name[0] == '\0') continue;
    const McDirEntry* found = nullptr;
    for (int i = 0; i < count; ++i) {
      if (std::strncmp(entries[i].name, f.name, sizeof entries[i].name) == 0) found = &entries[i];
    }
    if (!found) {
      f.state = 0;
      f.cardSize = 0;
      g_cardState |= MCM_CARD_DIFFERS;
      continue;
    }
    // A plain assignment drops the size bits of an earlier scan before the new comparison adds its
    // own.
    f.state = MCM_FILE_EXISTS;
    f.cardSize = found->fileSize;
    std::memcpy(f.modified, found->modified, sizeof f.modified);
    if (f.cardSize > f.expectedSize) f.state |= MCM_FILE_LARGER;
    if (f.cardSize < f.expectedSize) f.state |= MCM_FILE_SMALLER;
    if (f.cardSize != f.expectedSize) g_cardState |= MCM_CARD_DIFFERS;
  }
}

// One step of the check sequence: MCM_SEQ_RUNNING until the card is known.
int CheckStep(CheckSequence& c) {
  if (c.step == 0) {
    int type = 0, free = 0, format = 0;
    McGetInfo(kPort, 0, &type, &free, &format);
    const int result = SyncResult();
    if (result != 0 && result != -1 && result != -2) {
      // Each failed query is repeated on the next step; the fifth in a row gives up.
      if (++c.retries <= kInfoRetries) return MCM_SEQ_RUNNING;
      CardAbsent();
      return MCM_SEQ_REFUSED;
    }
    c.retries = 0;
    if (type != MC_TYPE_CONSOLE_CARD) {
      CardAbsent();
      return MCM_SEQ_REFUSED;
    }
    g_cardState |= MCM_CARD_PRESENT;
    if (format) g_cardState |= MCM_CARD_FORMATTED;
    g_cardFree = free;
    SetRoomBits(free);
    // A result of -1 is treated as a changed card. The scanned bit must go here, before the test
    // below, or the old records would be taken for the new card's.
    if (result == -1) {
      g_cardState &= ~MCM_CARD_SCANNED;
      g_cardState |= MCM_CARD_CHANGED;
      ClearFileStates();
    }
    // A card already scanned finishes in this single step, without listing its directories again.
    if (g_cardState & MCM_CARD_SCANNED) return MCM_SEQ_DONE;
    g_cardState &= ~MCM_CARD_DIFFERS;
    c.step = 1;
    c.scanDirectory = 0;
    return MCM_SEQ_RUNNING;
  }
  // Directory scan, one directory per step.
  char pattern[MCM_NAME_SIZE + 8];
  std::snprintf(pattern, sizeof pattern, "/%s/*", g_dirs[c.scanDirectory].name);
  McDirEntry entries[MCM_FILES_PER_DIRECTORY] = {};
  McGetDir(kPort, 0, pattern, 0, MCM_FILES_PER_DIRECTORY, entries);
  const int result = SyncResult();
  // These results abandon the scan and go back to the card query, which starts again at directory
  // 0. Restarts are counted over the whole sequence, and the fifth is refused.
  if (result == -2 || result < -10) {
    if (++c.restarts > kScanRestarts) {
      CardAbsent();
      return MCM_SEQ_REFUSED;
    }
    c.step = 0;
    return MCM_SEQ_RUNNING;
  }
  // Other negative results, such as -4, count as an empty listing: the directory's files are
  // marked missing and the scan goes on.
  ScanDirectory(c.scanDirectory, entries, result > 0 ? result : 0);
  if (++c.scanDirectory < MCM_DIRECTORIES) return MCM_SEQ_RUNNING;
  // Set only after the last directory, so an interrupted scan is never taken for a complete one.
  g_cardState |= MCM_CARD_SCANNED;
  return MCM_SEQ_DONE;
}

// Setting the kind to None frees the manager for the next request, while status and error class
// stay readable until then. The descriptor is just forgotten, so an open file has to be closed
// before this call.
void JobEnd(uint32_t status, int errorClass = 0) {
  g_job.kind = JobKind::None;
  g_job.status = status;
  g_job.errorClass = errorClass;
  g_job.descriptor = -1;
}

void JobStart(JobKind kind, uint32_t status) {
  g_job = Job{};
  g_job.kind = kind;
  g_job.status = status;
}

void CheckJobStep() {
  const int r = CheckStep(g_job.check);
  if (r == MCM_SEQ_RUNNING) return;
  JobEnd(r == MCM_SEQ_DONE ? MCM_STATUS_IDLE : MCM_STATUS_NOTICE_NO_CARD);
}

// A failed file access ends the job with the status and the class of the card's result.
void FileFailure(uint32_t status, int result) {
  if (g_job.descriptor >= 0) McClose(g_job.descriptor);
  if (result < -10) CardAbsent();
  JobEnd(status, result < 0 ? McmErrorClassOf(result) : 1);
}

// Phases: 0 checks the card and the file, 1 opens, 2 reads, 3 closes. The status stays as McmLoad
// set it until the check is over.
void LoadJobStep() {
  Job& j = g_job;
  McmFileRecord& f = g_dirs[j.directory].files[j.file];
  switch (j.phase) {
    case 0: {
      const int r = CheckStep(j.check);
      if (r == MCM_SEQ_RUNNING) return;
      if (r != MCM_SEQ_DONE || !(g_cardState & MCM_CARD_PRESENT)) return JobEnd(MCM_STATUS_NO_CARD, 3);
      if (!(f.state & MCM_FILE_EXISTS)) return JobEnd(MCM_STATUS_FILE_MISSING, 5);
      // The size found by the scan must equal the registered one, so a file of the wrong length is
      // refused before it is opened.
      if (f.state & (MCM_FILE_LARGER | MCM_FILE_SMALLER)) return JobEnd(MCM_STATUS_WRONG_SIZE, 4);
      j.status = MCM_STATUS_READING;
      j.phase = 1;
      return;
    }
    case 1: {
      char path[2 * MCM_NAME_SIZE + 4];
      FilePath(j.directory, j.file, path, sizeof path);
      McOpen(kPort, 0, path, MC_OPEN_READ);
      const int result = SyncResult();
      if (result < 0) return FileFailure(MCM_STATUS_READ_FAILED, result);
      j.descriptor = result;
      j.status = MCM_STATUS_TRANSFER_READ;
      j.phase = 2;
      return;
    }
    case 2: {
      McRead(j.descriptor, j.readBuffer, static_cast<int>(j.size));
      const int result = SyncResult();
      if (result < 0) return FileFailure(MCM_STATUS_READ_FAILED, result);
      // Fewer bytes than requested is a failure too: asking for 1000 and getting 800 ends with the
      // wrong-size status.
      if (static_cast<uint32_t>(result) != j.size) return FileFailure(MCM_STATUS_WRONG_SIZE, 0);
      j.phase = 3;
      return;
    }
    default:
      McClose(j.descriptor);
      j.descriptor = -1;
      return JobEnd(MCM_STATUS_IDLE);
  }
}

// Whether file f of the save job's directory is written in its write mode.
bool SaveWrites(int f) {
  const Job& j = g_job;
  if (g_dirs[j.directory].files[f].name[0] == '\0') return false;
  if (j.writeMode == MCM_WRITE_MAIN_AND_RECORD) return f == 0 || f == 3;
  return !(j.directory == 0 && f == 2);
}

// Returns MCM_FILES_PER_DIRECTORY when nothing is left, which phase 3 of the save takes as the
// end.
int NextSaveFile(int from) {
  for (int f = from; f < MCM_FILES_PER_DIRECTORY; ++f) {
    if (SaveWrites(f)) return f;
  }
  return MCM_FILES_PER_DIRECTORY;
}

// Phases 0 to 2 prepare the card and directory; phases 3, 4 and 5 then open, write and close one
// file and repeat for the next. A failure part way leaves the files already written on the card.
void SaveJobStep() {
  Job& j = g_job;
  Directory& dir = g_dirs[j.directory];
  switch (j.phase) {
    case 0:  // an icon file changed: the old one goes first
      // The mode that writes just files 0 and 3 must skip this, because it would not write file 1
      // again afterwards.
      if (j.directory != 0 && j.writeMode != MCM_WRITE_MAIN_AND_RECORD &&
          (dir.files[1].state & MCM_FILE_EXISTS)) {
        char path[2 * MCM_NAME_SIZE + 4];
        FilePath(j.directory, 1, path, sizeof path);
        McDelete(kPort, 0, path);
        dir.files[1].state = 0;
      }
      j.status = MCM_STATUS_CHECKING;
      j.phase = 1;
      return;
    case 1: {
      const int r = CheckStep(j.check);
      if (r == MCM_SEQ_RUNNING) return;
      if (r != MCM_SEQ_DONE || !(g_cardState & MCM_CARD_PRESENT)) return JobEnd(MCM_STATUS_WRITE_FAILED, 1);
      if (!(g_cardState & MCM_CARD_FORMATTED)) {
        // The card image is always formatted; a card that is not counts as formatted now.
        j.status = MCM_STATUS_FORMATTING;
        g_cardState |= MCM_CARD_FORMATTED | MCM_CARD_SPACE;
      }
      j.phase = 2;
      return;
    }
    case 2:
      // The main file stands for its directory: if it exists, no directory needs creating. A
      // result of -4 passes like 0, so a directory that is there without its main file does not
      // stop the save.
      if (!(dir.files[0].state & MCM_FILE_EXISTS)) {
        j.status = MCM_STATUS_WRITING;
        char path[MCM_NAME_SIZE + 2];
        std::snprintf(path, sizeof path, "/%s", dir.name);
        McMkdir(kPort, 0, path);
        const int result = SyncResult();
        if (result != 0 && result != -4) return JobEnd(MCM_STATUS_MKDIR_FAILED, McmErrorClassOf(result));
      }
      j.status = MCM_STATUS_WRITING;
      j.fileIndex = NextSaveFile(0);
      j.phase = 3;
      return;
    case 3: {  // open the next file
      if (j.fileIndex >= MCM_FILES_PER_DIRECTORY) return JobEnd(MCM_STATUS_WRITE_DONE);
      char path[2 * MCM_NAME_SIZE + 4];
      FilePath(j.directory, j.fileIndex, path, sizeof path);
      McOpen(kPort, 0, path, MC_OPEN_WRITE | MC_OPEN_CREATE);
      const int result = SyncResult();
      if (result < 0) return FileFailure(MCM_STATUS_WRITE_FAILED, result);
      j.descriptor = result;
      j.phase = 4;
      return;
    }
    case 4: {  // write it
      McmFileRecord& f = dir.files[j.fileIndex];
      // File 0 takes the buffer given to McmSave; the others take the data registered with
      // McmSetData at their registered size. A file registered without data is created and written
      // with 0 bytes.
      const void* data = j.fileIndex == 0 ? j.writeData : f.data;
      uint32_t size = j.fileIndex == 0 ? j.size : f.expectedSize;
      if (!data) size = 0;
      // Outside MCM_WRITE_ALL just the title part of the icon record is replaced. File position
      // and source pointer move by the same offset, so the bytes around it on the card stay as
      // they were.
      if (f.kind == MCM_KIND_ICON_RECORD && j.writeMode != MCM_WRITE_ALL && data) {
        McSeek(j.descriptor, MCM_ICON_TITLE_OFFSET, 0);
        data = static_cast<const uint8_t*>(data) + MCM_ICON_TITLE_OFFSET;
        size = MCM_ICON_TITLE_SIZE;
      }
      j.status = MCM_STATUS_TRANSFER_WRITE;
      McWrite(j.descriptor, data, static_cast<int>(size));
      const int result = SyncResult();
      if (result < 0) return FileFailure(MCM_STATUS_WRITE_FAILED, result);
      if (static_cast<uint32_t>(result) != size) return FileFailure(MCM_STATUS_WRITE_FAILED, 0);
      j.status = MCM_STATUS_WRITING;
      j.phase = 5;
      return;
    }
    default: {  // close it
      McClose(j.descriptor);
      j.descriptor = -1;
      McmFileRecord& f = dir.files[j.fileIndex];
      // Records the file as present and of the right size without a new scan, clearing any size
      // bits.
      f.state = MCM_FILE_EXISTS;
      f.cardSize = f.expectedSize;
      if (j.fileIndex == 3 && j.directory != 0) g_cardState |= MCM_CARD_SCANNED;
      j.fileIndex = NextSaveFile(j.fileIndex + 1);
      j.phase = 3;
      return;
    }
  }
}

}  // namespace

// Wipes the registrations too, so directories and files have to be registered again afterwards.
void McmInit() {
  std::memset(g_dirs, 0, sizeof g_dirs);
  for (Directory& d : g_dirs) {
    for (McmFileRecord& f : d.files) f.kind = MCM_KIND_UNSET;
  }
  g_cardState = 0;
  g_cardFree = 0;
  g_job = Job{};
}

// Drops the current job and its status but keeps the registrations and what is known of the card.
void McSequenceClear() { g_job = Job{}; }

// Names longer than MCM_NAME_SIZE - 1 characters are cut. Renaming does not clear the file states,
// which keep describing the earlier scan.
int McmSetDir(int directory, const char* name) {
  if (!ValidDirectory(directory) || !name) return -5;
  std::snprintf(g_dirs[directory].name, MCM_NAME_SIZE, "%s", name);
  return 0;
}

int McmSetFile(int directory, int file, const char* name, uint32_t size, int kind) {
  if (!ValidDirectory(directory) || !ValidFile(file) || !name) return -5;
  McmFileRecord& f = g_dirs[directory].files[file];
  std::snprintf(f.name, MCM_NAME_SIZE, "%s", name);
  f.expectedSize = size;
  f.kind = kind;
  return 0;
}

// Keeps the pointer, not a copy: the data must stay valid, with at least the registered size in
// bytes, through any save that writes this file.
int McmSetData(int directory, int file, const void* data) {
  if (!ValidDirectory(directory) || !ValidFile(file)) return -5;
  g_dirs[directory].files[file].data = data;
  return 0;
}

// Returns -1 while a job runs and -2 if any directory is still unnamed, since the scan builds its
// search pattern from each name.
int McmCheck() {
  if (McmBusy()) return -1;
  for (const Directory& d : g_dirs) {
    if (d.name[0] == '\0') return -2;
  }
  JobStart(JobKind::Check, MCM_STATUS_CHECKING);
  return 0;
}

// Asks the card at once, outside the job, and so refuses with 1 while one runs; the answer is then
// left untouched.
int McmQuickCheck(int port, int* answer) {
  if (McmBusy()) return 1;
  int type = 0;
  McGetInfo(port, 0, &type, nullptr, nullptr);
  const int result = SyncResult();
  int a = MCM_QUICK_SAME;
  if (result == -1 || result == -2) {
    if (type == MC_TYPE_CONSOLE_CARD) {
      a = MCM_QUICK_NEW_CARD;
      g_cardState |= MCM_CARD_CHANGED;
      // Clearing the scanned bit makes the next job list the directories again.
      g_cardState &= ~MCM_CARD_SCANNED;
    }
  } else if (result != 0 && (g_cardState & MCM_CARD_PRESENT)) {
    // CardAbsent clears the present bit, so a removal is answered once; later calls say
    // MCM_QUICK_SAME until a check has found a card again.
    a = MCM_QUICK_REMOVED;
    CardAbsent();
  }
  if (answer) *answer = a;
  return 0;
}

int McmLoad(int directory, int file, void* buffer, uint32_t size) {
  if (McmBusy()) return -1;
  if (!ValidDirectory(directory) || !ValidFile(file)) return -5;
  // JobStart resets the whole job, so the fields below must be filled in after it.
  JobStart(JobKind::Load, MCM_STATUS_STARTED);
  g_job.directory = directory;
  g_job.file = file;
  g_job.readBuffer = buffer;
  // Without a buffer the size becomes 0: the file is still checked, opened and closed, but nothing
  // is read into memory.
  g_job.size = buffer ? size : 0;
  return 0;
}

int McmSave(int directory, int file, const void* buffer, uint32_t size, int writeMode) {
  if (McmBusy()) return -1;
  if (!ValidDirectory(directory) || file != 0) return -5;
  // A save without data (or into a directory with no main file registered) would store an empty file,
  // or nothing, and still end as written: it is refused.
  if (!buffer || size == 0 || g_dirs[directory].name[0] == '\0' || g_dirs[directory].files[0].name[0] == '\0') {
    return -5;
  }
  JobStart(JobKind::Save, MCM_STATUS_STARTED);
  g_job.directory = directory;
  g_job.writeData = buffer;
  g_job.size = size;
  const Directory& d = g_dirs[directory];
  const McmFileRecord& icon2 = d.files[2];
  const bool icon2Bad = !(icon2.state & MCM_FILE_EXISTS) || (icon2.state & (MCM_FILE_LARGER | MCM_FILE_SMALLER));
  // A partial write needs a complete set on the card. If the main file is missing, or file 2 is
  // missing, unregistered or of the wrong size, the requested mode gives way to MCM_WRITE_ALL.
  // This uses the records as they stand before the job's own check.
  g_job.writeMode = (!(d.files[0].state & MCM_FILE_EXISTS) || icon2Bad) ? MCM_WRITE_ALL : writeMode;
  return 0;
}

// Meant to be called once a frame; with no calls a started job stays busy and new requests are
// refused.
void McmFrame() {
  switch (g_job.kind) {
    case JobKind::Check: CheckJobStep(); break;
    case JobKind::Load: LoadJobStep(); break;
    case JobKind::Save: SaveJobStep(); break;
    case JobKind::None:
      // A finished write is reported for one frame, then the manager is idle again.
      if (g_job.status == MCM_STATUS_WRITE_DONE) g_job.status = MCM_STATUS_IDLE;
      break;
  }
}

uint32_t McmStatus() { return g_job.status; }

int McmErrorClass() { return (g_job.status & MCM_STATUS_ERROR_BIT) ? g_job.errorClass : 0; }

bool McmBusy() { return g_job.kind != JobKind::None; }

int McmCardPresent(int port) { return port == kPort && (g_cardState & MCM_CARD_PRESENT) ? 1 : 0; }
int McmFormatted(int port) { return port == kPort && (g_cardState & MCM_CARD_FORMATTED) ? 1 : 0; }
int McmScanned(int port) { return port == kPort && (g_cardState & MCM_CARD_SCANNED) ? 1 : 0; }
// Tells whether the last scan found a registered file missing or of another size. A swapped card
// is a separate bit, read through McmTakeChanged.
int McmChanged(int port) { return port == kPort && (g_cardState & MCM_CARD_DIFFERS) ? 1 : 0; }

// Reading clears the bit, so one card change is reported to one caller.
int McmTakeChanged(int port) {
  if (port != kPort) return 0;
  const int changed = (g_cardState & MCM_CARD_CHANGED) ? 1 : 0;
  g_cardState &= ~MCM_CARD_CHANGED;
  return changed;
}

uint32_t McmCardState(int port) { return port == kPort ? g_cardState : 0; }

int McmCardFree(int port) { return port == kPort ? g_cardFree : 0; }

int McmFileExists(int directory, int file) {
  return ValidDirectory(directory) && ValidFile(file) && (g_dirs[directory].files[file].state & MCM_FILE_EXISTS);
}

int McmFileBad(int directory, int file) {
  return ValidDirectory(directory) && ValidFile(file) &&
         (g_dirs[directory].files[file].state & (MCM_FILE_LARGER | MCM_FILE_SMALLER));
}

const McmFileRecord* McmFile(int directory, int file) {
  return ValidDirectory(directory) && ValidFile(file) ? &g_dirs[directory].files[file] : nullptr;
}

// Kilobytes for a directory: a fixed 4 plus each file rounded up by itself. Files of 1000 and 1025
// bytes need 4 + 1 + 2 = 7. It uses registered sizes, so it works before any scan.
int McmSpaceNeeded(int directory) {
  if (!ValidDirectory(directory)) return 0;
  uint32_t kb = 4;
  for (const McmFileRecord& f : g_dirs[directory].files) kb += RoundKb(f.expectedSize);
  return static_cast<int>(kb);
}

// The pointer leads into the live record, so a later scan can change the bytes; copy them to keep
// them. An index out of range gives eight zero bytes.
const uint8_t* McmFileTime(int directory, int file) {
  static const uint8_t kNone[8] = {};
  return ValidDirectory(directory) && ValidFile(file) ? g_dirs[directory].files[file].modified : kNone;
}

// Negative results without a case of their own, such as -6, give class 1; zero and positive
// results give 0. Class 4 never comes from here: the load job sets it for a file of the wrong
// size.
int McmErrorClassOf(int result) {
  switch (result) {
    case -8: case -7: case -5: case -4: return 5;
    case -3: return 3;
    case -2: return 2;
    default: return result < 0 ? 1 : 0;
  }
}
