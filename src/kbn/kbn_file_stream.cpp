/*
 * Gives the library one open descriptor at a time and, on top of it, a loader that brings a whole
 * file into memory. LoadWhole() tries the path itself first; when that cannot be opened,
 * LoadFromArchive() has KbnFindArchiveFor() pick an archive from the folders of the path and
 * extracts the entry into the same buffer_ and size_, so callers read the result alike either way.
 * The two functions at the end use a stream of their own to find a checksummed block and to hash a
 * file.
 */
#include "kbn/kbn_file_stream.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <new>
#include <vector>

#include "kbn/kbn_crc32.h"
#include "kbn/kbn_endian.h"
#include "kbn/kbn_fd.h"
#include "kbn/kbn_gca_archive.h"
#include "kbn/kbn_path.h"
#include "kbn/kbn_sha1.h"
#include "kbn/kbn_support.h"

KbnFileStream::~KbnFileStream() { ReleaseBuffer(); }

uint32_t KbnFileStream::Read(void* buffer, uint32_t count) {
  if (handle_ < 0) return 0;
  const uint32_t done = KbnFdRead(handle_, buffer, count);
  if (done == 0 && count > 0) endOfData_ = 1;
  return done;
}

uint32_t KbnFileStream::Write(const void* buffer, uint32_t count) {
  if (handle_ < 0) return 0;
  return KbnFdWrite(handle_, buffer, count);
}

bool KbnFileStream::Seek(uint64_t position) { return handle_ >= 0 && KbnFdSeek(handle_, position); }

uint64_t KbnFileStream::Tell() {
  if (handle_ < 0) return ~0ULL;
  const uint64_t at = KbnFdTell(handle_);
  return at == ~0ULL ? ~0ULL : at;
}

bool KbnFileStream::Reopen(int mode) {
  if (path_.empty()) return false;
  const std::string path = path_;
  return Open(path, mode);
}

bool KbnFileStream::Open(const std::string& path, int mode) {
  path_ = path;
  mode_ = mode;
  int flags;
  switch (mode) {
    case kRead: flags = O_RDONLY; break;
    case kWrite: flags = O_WRONLY; break;
    case kReadWrite: flags = O_RDWR; break;
    case kCreate: flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case kCreateReadWrite: flags = O_RDWR | O_CREAT | O_TRUNC; break;
    default: return false;
  }
  // The previous file is closed only after the mode has been accepted. Close() keeps buffer_ and
  // size_; ReleaseBuffer() is what drops them.
  Close();
  const std::string system = KbnSystemPath(KbnPathMakeAbsolute(path));
  uint64_t size = 0;
  const int fd = KbnFdOpen(system.c_str(), flags, &size);
  if (fd < 0) return false;
  handle_ = fd;
  size_ = size;
  if (size_ != 0) endOfData_ = 0;
  return true;
}

bool KbnFileStream::Close() {
  if (handle_ >= 0) ::close(handle_);
  handle_ = -1;
  return true;
}

uint64_t KbnFileStream::GetSize() {
  // A file open for writing can grow after Open(), so the size cached there holds for kRead only.
  if (mode_ >= kWrite && mode_ <= kCreateReadWrite && handle_ >= 0) {
    struct stat st;
    size_ = fstat(handle_, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
  }
  return size_;
}

void KbnFileStream::ReleaseBuffer() {
  Close();
  buffer_.reset();
  size_ = 0;
}

bool KbnFileStream::LoadWhole(const std::string& path) {
  if (!OpenRead(path)) return LoadFromArchive(path);
  const uint32_t low = static_cast<uint32_t>(size_);
  // An empty file still gets one byte, so that a null buffer always means failure. On success the
  // file stays open with its position at the end.
  buffer_.reset(new (std::nothrow) uint8_t[low == 0 ? 1 : low]);
  if (buffer_ && (size_ >> 32) == 0 && Read(buffer_.get(), low) == low) return true;
  Close();
  return false;
}

bool KbnFindArchiveFor(const std::string& absolutePath, const std::string& root,
                       bool (*exists)(const std::string& path), std::string* archivePath,
                       std::string* entryName) {
  std::string floor = root;
  while (!floor.empty() && floor.back() == '\\') floor.pop_back();
  size_t minCut = 1;
  if (!floor.empty()) {
    // The separator after the root is part of the test: with root C:\game, the path C:\game2\a.bin
    // shares the prefix but does not lie below it.
    if (absolutePath.size() <= floor.size() + 1 || absolutePath.compare(0, floor.size(), floor) != 0 ||
        absolutePath[floor.size()] != '\\')
      return false;
    minCut = floor.size() + 1;
  }
  std::string s = absolutePath;
  // Climbs one folder a turn. With root C:\game and path C:\game\data\img\a.bin it tries
  // C:\game\data\img.dat and .gca, then C:\game\data.dat and .gca. If data.dat exists, the entry
  // name is data\img\a.bin. The next separator, at index 7, is below minCut = 8, which ends the
  // search before the root itself is tried.
  for (;;) {
    const int i = KbnStrFindLast(s, '\\');
    if (i < 0 || static_cast<size_t>(i) < minCut) return false;
    const std::string folder = s.substr(0, static_cast<size_t>(i));
    s = folder + ".dat";
    if (!exists(s)) s = folder + ".gca";
    if (exists(s)) {
      *archivePath = s;
      const int cut = KbnStrFindLast(s, '\\');
      *entryName = absolutePath.substr(static_cast<size_t>(cut + 1));
      return true;
    }
  }
}

static bool LibraryFileExists(const std::string& path) { return KbnFileExists(path); }

bool KbnFileStream::LoadFromArchive(const std::string& path) {
  lastError_.clear();
  const std::string absolute = KbnPathMakeAbsolute(path);
  std::string root = KbnPathGetCurrentFolder();
  // A path that is still relative after KbnPathMakeAbsolute() has no root to compare with, so the
  // search gets an empty one and may climb through all of its folders.
  const bool relative = !(absolute.size() >= 1 && absolute[0] == '\\') && absolute.find(':') == std::string::npos;
  if (root.empty() && !relative) root = KbnPathProcessFolder();
  std::string archivePath, entryName;
  if (!KbnFindArchiveFor(absolute, relative ? std::string() : root, LibraryFileExists, &archivePath, &entryName))
    return false;

  KbnGCAArchive archive;
  if (!archive.InitCodec()) return false;
  archive.SetArchivePath(archivePath);
  // Makes a CRC mismatch fail the load; otherwise it would only be reported and the bytes handed
  // out. A stored CRC of 0 is still let through.
  archive.SetStrictCrc(1);
  if (!archive.Open()) {
    lastError_ = archivePath + ": cannot open the archive";
    return false;
  }
  const int count = archive.GetEntryCount();
  int index = -1;
  for (int i = 0; i < count; ++i) {
    if (archive.GetEntryName(i) == entryName) {
      index = i;
      break;
    }
  }
  if (index < 0) {
    lastError_ = archivePath + ": no entry " + entryName;
    return false;
  }
  const uint64_t size = archive.GetEntrySize(index);
  if ((size >> 32) != 0) {
    lastError_ = archivePath + ": entry " + entryName + " is too large";
    return false;
  }
  size_ = size;
  buffer_.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : static_cast<size_t>(size)]);
  if (!buffer_) {
    Close();
    return false;
  }
  bool ok = false;
  try {
    // ExtractToMemory() returns 0 for some failures and throws for short or damaged data. In both
    // cases the archive object holds the reason, which is copied into lastError_ below.
    ok = archive.ExtractToMemory(index, buffer_.get()) != 0;
  } catch (const KbnException&) {
    ok = false;
  }
  if (!ok) {
    lastError_ = archivePath + ": entry " + entryName + ": " + archive.GetLastError();
    return false;
  }
  archive.Close();
  archive.FreeCodec();
  Close();
  return true;
}

uint32_t KbnFindMarkerBlock(const std::string& path) {
  KbnFileStream file;
  if (!file.OpenRead(path)) return 0;
  const uint32_t size = static_cast<uint32_t>(file.GetSize());
  if (size < 4) return 0;
  const uint32_t scan = size < (1u << 20) ? size : (1u << 20);
  std::vector<uint8_t> head(scan);
  if (file.Read(head.data(), scan) != scan) return 0;
  // Stops where marker and length no longer fit into the scanned part; a block that starts there
  // may still reach beyond it, which is why it is read from the file again.
  for (uint32_t i = 0; i + 7 < scan; ++i) {
    if (head[i] != 'G' || head[i + 1] != 'C' || head[i + 2] != 'A' || head[i + 3] != 'S') continue;
    const uint32_t length = KbnLoadU32(&head[i + 4]);
    // The length counts from the marker and includes the CRC in the last four bytes. A block at
    // offset 100 of length 40 has its CRC at 136, taken over bytes 100 to 135, and gives the
    // result 140.
    if (length < 8 || length >= size || length > size - i) continue;
    std::vector<uint8_t> block(length);
    if (!file.Seek(i) || file.Read(block.data(), length) != length) continue;
    if (KbnCrc32Compute(block.data(), length - 4) == KbnLoadU32(&block[length - 4])) return i + length;
  }
  return 0;
}

bool KbnFileDigest(const std::string& path, std::string* text) {
  KbnFileStream file;
  if (!file.OpenRead(path)) return false;
  KbnSha1 sha;
  std::vector<uint8_t> chunk(65536);
  for (;;) {
    const uint32_t n = file.Read(chunk.data(), static_cast<uint32_t>(chunk.size()));
    if (n == 0) break;
    sha.Update(chunk.data(), n);
  }
  sha.Final();
  *text = sha.HexDigest();
  return true;
}
