/*
 * Gives a stream over one open descriptor and loads or saves whole files. LoadWhole first opens
 * the loose file; when that fails without a refusal, LoadFromArchive looks for an archive named
 * after a folder of the path and extracts the entry into the same buffer_ and size_ that a loose
 * file would fill. Opened archives can be shared by all streams through one cache behind a mutex.
 * SaveWhole is static and uses no stream state.
 */
#include "dwr/files/dwr_file_stream.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "dwr/entry/dwr_config.h"
#include "dwr/files/dwr_fs.h"
#include "dwr/files/dwr_path.h"
#include "dwr/text/dwr_string.h"
#include "kbn/kbn_fd.h"
#include "kbn/kbn_gca_archive.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The test runs before the decrement, so index 0 is examined too and the unsigned index ends the
// loop without wrapping.
size_t FindLastSeparator(const std::string& s) {
  for (size_t i = s.size(); i-- > 0;) {
    if (IsSeparator(s[i])) return i;
  }
  return std::string::npos;
}

// Open archives by host path. The mutex guards the map and also the use of a cached handle:
// LoadFromArchive holds it through the extraction, so ClearArchiveCache cannot free a handle that
// is being read.
struct ArchiveCache {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<KbnGCAArchiveHandle>> archives;
};

ArchiveCache& Cache() {
  static ArchiveCache cache;
  return cache;
}

// The archive for an absolute path: the first "<folder>.dat" or "<folder>.gca" that exists, folders
// taken nearest first and only below root (the program's folder). Gives its game path and the entry
// name below the archive's folder, with '\' separators.
bool FindArchive(const std::string& absolute, const std::string& root, std::string* archive, std::string* entry) {
  // Trailing separators are dropped so that a root given as "C:\Game" or "C:\Game\" passes the
  // same comparison.
  std::string floor = root;
  while (!floor.empty() && IsSeparator(floor.back())) floor.pop_back();
  size_t minCut = 1;
  if (!root.empty()) {
    // The separator after the prefix is checked so that "C:\Game2\a" does not count as below
    // "C:\Game". The prefix itself is compared byte for byte, letter case included.
    if (absolute.size() <= floor.size() + 1 || absolute.compare(0, floor.size(), floor) != 0 ||
        !IsSeparator(absolute[floor.size()]))
      return false;
    // With root "C:\Game" this is 8. For "C:\Game\data\a.bin" the first cut is at 12 and tries
    // data.dat, then data.gca; the next is at 7, below 8, and ends the search before the root's
    // own name is tried.
    minCut = floor.size() + 1;
  }
  std::string d = absolute;
  for (;;) {
    const size_t i = FindLastSeparator(d);
    if (i == std::string::npos || i < minCut) return false;
    const std::string folder = d.substr(0, i);
    // The candidate replaces the path, so the next round cuts at the separator before its name and
    // moves one folder up.
    d = folder + ".dat";
    if (!DwrFileExists(d)) d = folder + ".gca";
    if (DwrFileExists(d)) break;
  }
  *archive = d;
  *entry = absolute.substr(FindLastSeparator(d) + 1);
  // The entry name still begins with the folder the archive is named after: when data.dat is found
  // for "C:\Game\data\a.bin", it is "data\a.bin".
  for (char& c : *entry) {
    if (c == '/') c = '\\';
  }
  return true;
}

}  // namespace

DwrFileStream::~DwrFileStream() { Release(); }

uint32_t DwrFileStream::Read(void* destination, uint32_t count) {
  if (handle_ < 0) return 0;
  const uint32_t done = KbnFdRead(handle_, destination, count);
  // Only a read that asked for bytes and got none sets the state; a request for 0 bytes leaves it
  // alone.
  if (done == 0 && count > 0) state_ = 1;
  return done;
}

uint32_t DwrFileStream::Write(const void* source, uint32_t count) {
  if (handle_ < 0) return 0;
  return KbnFdWrite(handle_, source, count);
}

bool DwrFileStream::Seek(uint64_t position) { return handle_ >= 0 && KbnFdSeek(handle_, position); }

uint64_t DwrFileStream::Tell() {
  if (handle_ < 0) return kNoPosition;
  const uint64_t at = KbnFdTell(handle_);
  return at == ~0ULL ? kNoPosition : at;
}

bool DwrFileStream::Reopen(int32_t mode) {
  if (path_.empty()) return false;
  return Open(path_, mode);
}

bool DwrFileStream::Open(std::string path, int32_t mode) {
  // Path and mode are stored before anything can fail, so Reopen can try the same path again after
  // a failed open.
  path_ = path;
  mode_ = mode;
  int flags;
  switch (mode) {
    case kModeRead: flags = O_RDONLY; break;
    case kModeWrite: flags = O_WRONLY; break;
    case kModeReadWrite: flags = O_RDWR; break;
    case kModeCreate: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case kModeCreateReadWrite: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    default: return false;
  }
  Close();
  lastError_.clear();
  refused_ = false;
  // Relies on the order of the mode numbers: 0 to 2 need an existing file, 3 and 4 may name a new
  // one.
  const std::string host = DwrHostPath(path, mode <= kModeReadWrite ? DwrPathUse::Existing : DwrPathUse::Create);
  if (host.empty()) return false;
  uint64_t size = 0;
  std::string refusal;
  const int fd = KbnFdOpen(host.c_str(), flags, &size, &refusal);
  if (fd < 0) {
    // A refusal text means that something is there but is not read. LoadWhole checks this flag
    // before it turns to an archive.
    refused_ = !refusal.empty();
    if (refused_) lastError_ = refusal + "; it is not read";
    return false;
  }
  handle_ = fd;
  size_ = size;
  if (size_ != 0) state_ = 0;
  return true;
}

bool DwrFileStream::Close() {
  if (handle_ >= 0) ::close(handle_);
  // With -1 stored, a second Close does nothing; the old number may by then belong to another
  // file.
  handle_ = -1;
  return true;
}

uint64_t DwrFileStream::GetFileSize() {
  // Writing can change the length, so an open writable file is asked again. After an archive load
  // no handle is open and the entry's size is returned.
  if (mode_ != kModeRead && handle_ >= 0) {
    struct stat st;
    size_ = fstat(handle_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }
  return size_;
}

void DwrFileStream::Release() {
  Close();
  buffer_.reset();
  size_ = 0;
}

bool DwrFileStream::LoadWhole(std::string path) {
  // Only a missing file is looked for in an archive; one that is there but refused stays refused.
  if (!OpenRead(path)) return !refused_ && LoadFromArchive(path);
  // Read counts in 32 bits, so a file of 4 GiB or more is turned away instead of having its size
  // cut.
  if ((size_ >> 32) != 0) {
    Close();
    return false;
  }
  const uint32_t n = static_cast<uint32_t>(size_);
  // An empty file still gets one byte, so a null buffer here can only mean that the allocation
  // failed.
  buffer_.reset(new (std::nothrow) uint8_t[n == 0 ? 1 : n]);
  if (buffer_ && Read(buffer_.get(), n) == n) return true;
  Close();
  return false;
}

bool DwrFileStream::SaveWhole(const std::string& path, const void* data, size_t size, std::string* error) {
  auto fail = [&](const char* step) {
    if (error) *error = "\"" + path + "\": " + step + " (" + std::strerror(errno) + ")";
    return false;
  };
  const std::string host = DwrHostPath(path, DwrPathUse::Create);
  if (host.empty()) return fail("no such folder");
  // Being in the same folder keeps the temporary file on the same file system, which rename needs.
  const std::string temporary = host + ".tmp";
  ::unlink(temporary.c_str());
  // O_EXCL insists on a newly created file, and O_NOFOLLOW refuses a symbolic link under that
  // name.
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return fail("cannot be created");
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so one is supplied for the message.
      if (n == 0) errno = ENOSPC;
      ::close(fd);
      ::unlink(temporary.c_str());
      return fail("cannot be written");
    }
    done += static_cast<size_t>(n);
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the new name on
  // incomplete contents.
  if (::fsync(fd) != 0) {
    ::close(fd);
    ::unlink(temporary.c_str());
    return fail("cannot be flushed");
  }
  // Some file systems report a delayed write error only at close, so the old file is not replaced
  // until this has succeeded.
  if (::close(fd) != 0) {
    ::unlink(temporary.c_str());
    return fail("cannot be closed");
  }
  if (::rename(temporary.c_str(), host.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return fail("cannot replace the old file");
  }
  return true;
}

bool DwrFileStream::LoadFromArchive(std::string path) {
  lastError_.clear();
  const std::string absolute = DwrMakeAbsolutePath(path);
  std::string archive, entry;
  if (!FindArchive(absolute, DwrGetBaseDirectory(), &archive, &entry)) return false;
  const std::string host = DwrHostPath(archive, DwrPathUse::Existing);
  if (host.empty()) return false;

  ArchiveCache& cache = Cache();
  // With the cache on, the lock is held until the function returns, because the handle is shared.
  // Loads through cached archives therefore run one at a time.
  std::unique_lock<std::mutex> lock(cache.mutex);
  std::unique_ptr<KbnGCAArchiveHandle> local;
  KbnGCAArchiveHandle* handle = nullptr;
  const bool cached = GetArchiveCache();
  if (cached) {
    const auto it = cache.archives.find(host);
    if (it != cache.archives.end()) handle = it->second.get();
  }
  if (handle == nullptr) {
    auto made = std::make_unique<KbnGCAArchiveHandle>();
    made->SetPath(host);
    if (!made->Prepare() || !made->Open()) {
      lastError_ = made->GetLastError().empty() ? host + ": cannot open the archive" : made->GetLastError();
      std::fprintf(stderr, "%s\n", lastError_.c_str());
      made->ReleaseBuffers();
      return false;
    }
    handle = made.get();
    if (cached) {
      // Moving the unique_ptr does not move the archive object, so `handle` stays valid.
      cache.archives[host] = std::move(made);
    } else {
      local = std::move(made);
      // This handle belongs to the current call alone, so other threads need not wait for its
      // extraction.
      lock.unlock();
    }
  }

  const int count = handle->GetEntryCount();
  int index = -1;
  for (int i = 0; i < count; ++i) {
    if (DwrAsciiEqualsIgnoreCase(handle->GetEntryName(i), entry)) {
      index = i;
      break;
    }
  }
  bool ok = false;
  if (index < 0) {
    lastError_ = host + ": no entry " + entry;
  } else {
    const uint64_t size = handle->GetEntrySize(index);
    // An entry of 4 GiB or more gives a null buffer and so takes the same path as a failed
    // allocation.
    buffer_.reset((size >> 32) == 0 ? new (std::nothrow) uint8_t[size == 0 ? 1 : static_cast<size_t>(size)] : nullptr);
    if (!buffer_) {
      lastError_ = host + ": entry " + entry + ": no memory for " + std::to_string(size) + " bytes";
      Close();
    } else {
      size_ = size;
      ok = handle->Extract(index, buffer_.get());
      if (!ok) {
        lastError_ = handle->GetLastError();
        std::fprintf(stderr, "%s\n", lastError_.c_str());
      }
    }
  }
  if (local) {
    local->Close();
    local->ReleaseBuffers();
  }
  // A file still open from earlier is closed, so GetFileSize reports the entry's size and not that
  // file's.
  if (ok) Close();
  return ok;
}

// Switching the cache off leaves the archives already in it open; they go with ClearArchiveCache.
void DwrFileStream::SetArchiveCache(bool on) { DwrPlatformSettings.archiveCache = on ? 1 : 0; }

bool DwrFileStream::GetArchiveCache() { return DwrPlatformSettings.archiveCache != 0; }

void DwrFileStream::ClearArchiveCache() {
  ArchiveCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  for (auto& [path, handle] : cache.archives) handle->ReleaseBuffers();
  cache.archives.clear();
}

size_t DwrFileStream::ArchiveCacheSize() {
  ArchiveCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  return cache.archives.size();
}
