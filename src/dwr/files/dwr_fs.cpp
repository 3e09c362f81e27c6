/*
 * Answers questions about files and directories, changes them and lists them, mostly by running
 * pattern searches through the DwrApi calls. The Search class holds one search, and the loops over
 * it share a shape: take the current entry, skip "." and "..", handle it, move on. Tree operations
 * call themselves for each subdirectory but do not enter links. Setting times and reading a whole
 * file instead turn the path into a host path and use system calls directly.
 */
#include "dwr/files/dwr_fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dwr/files/dwr_path.h"
#include "kbn/kbn_fd.h"

namespace {

bool EndsWithSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '\\' || path.back() == '/');
}

bool IsDotEntry(const std::string& name) { return name == "." || name == ".."; }

bool IsDirectory(const DwrFindData& data) { return data.attributes & FILE_ATTRIBUTE_DIRECTORY; }
// Symbolic links carry this bit. The recursive walks test it, since a link to a folder above would
// lead them round in a circle.
bool IsLink(const DwrFindData& data) { return data.attributes & FILE_ATTRIBUTE_REPARSE_POINT; }

// One search, closed at the end of the scope.
class Search {
 public:
  explicit Search(const std::string& pattern) : handle_(DwrApiFindFirstFile(pattern, &data_)) {}
  ~Search() { DwrApiFindClose(handle_); }
  // A copy would close the same handle a second time.
  Search(const Search&) = delete;
  Search& operator=(const Search&) = delete;

  bool Found() const { return handle_ != nullptr; }
  // Refers to the single record that Next overwrites; whatever must outlive the step has to be
  // copied, as EntryFor does.
  const DwrFindData& Entry() const { return data_; }
  bool Next() { return DwrApiFindNextFile(handle_, &data_); }

 private:
  // Must be declared before handle_: members are initialised in this order, and the search that
  // initialises handle_ writes its first result into data_.
  DwrFindData data_;
  DwrSearchHandle handle_;
};

// The temporary Search lives until the end of the statement, so the handle is closed before the
// caller goes on.
bool Finds(const std::string& pattern) { return Search(pattern).Found(); }

DwrFileEntry EntryFor(const std::string& path, const DwrFindData& data) {
  DwrFileEntry entry;
  entry.path = path;
  entry.attributes = data.attributes;
  entry.size = data.size;
  entry.lastWriteTime = data.lastWriteTime;
  entry.creationTime = data.creationTime;
  return entry;
}

std::string Relative(const std::string& prefix, const std::string& name) {
  return prefix.empty() ? name : prefix + "\\" + name;
}

// The walk behind DwrFindEntries and DwrFindFiles, which differ only in what `add` stores. The
// same pattern is used at every level and also selects the directories to enter: "*.txt" with
// recursion does not look into a folder named "maps".
template <typename Add>
uint32_t FindEach(const std::string& prefix, const std::string& directory, const std::string& pattern, bool files,
                  bool directories, uint32_t mask, bool recurse, const Add& add) {
  Search search(DwrPathJoin(directory, pattern));
  if (!search.Found()) return 0;
  uint32_t count = 0;
  do {
    const DwrFindData& data = search.Entry();
    // In a do-while loop `continue` jumps to the condition, so Next still runs.
    if (IsDotEntry(data.name)) continue;
    const std::string full = DwrPathJoin(directory, data.name);
    const std::string rel = DwrPathJoin(prefix, data.name);
    // An entry without any attribute bits passes every mask; the others need at least one bit in
    // common with it.
    const bool passes = data.attributes == 0 || (data.attributes & mask) != 0;
    if (!IsDirectory(data)) {
      if (files && passes) {
        add(rel, data);
        ++count;
      }
      continue;
    }
    if (directories && passes) {
      add(rel, data);
      ++count;
    }
    // A directory is entered even when it was not reported itself, because directories were not
    // wanted or the mask left it out.
    if (recurse && !IsLink(data))
      count += FindEach(rel, full, pattern, files, directories, mask, recurse, add);
  } while (search.Next());
  return count;
}

}  // namespace

bool DwrFileExists(const std::string& path) {
  // Without this test an empty path would become the base directory and be reported as existing.
  if (path.empty()) return false;
  std::string a = DwrMakeAbsolutePath(path);
  if (EndsWithSeparator(a)) a = DwrPathJoin(a, "*.*");
  // The search does not look at the kind of entry, so a directory named without a trailing
  // separator counts as found too.
  return Finds(a);
}

bool DwrEntryExists(const std::string& path) {
  const std::string a = DwrMakeAbsolutePath(path);
  if (DwrGetAttributes(a) == INVALID_FILE_ATTRIBUTES) return false;
  return Finds(a);
}

bool DwrIsDirectory(const std::string& path) {
  const std::string a = DwrMakeAbsolutePath(path);
  if (DwrGetAttributes(a) == INVALID_FILE_ATTRIBUTES) return false;
  // The kind is taken from the search record; the attribute query before it only rules out a
  // missing path.
  Search search(a);
  return search.Found() && IsDirectory(search.Entry());
}

bool DwrHasSubdirectories(const std::string& directory) {
  Search search(DwrPathJoin(DwrMakeAbsolutePath(directory), "*.*"));
  if (!search.Found()) return false;
  do {
    if (IsDirectory(search.Entry()) && !IsDotEntry(search.Entry().name)) return true;
  } while (search.Next());
  return false;
}

uint32_t DwrGetAttributes(const std::string& path) { return DwrApiGetFileAttributes(path); }

bool DwrSetAttributes(const std::string& path, uint32_t attributes) {
  return DwrApiSetFileAttributes(path, attributes);
}

bool DwrGetFileTimes(const std::string& path, DwrFileTime* creation, DwrFileTime* lastWrite) {
  Search search(EndsWithSeparator(path) ? DwrPathJoin(path, "*.*") : path);
  if (!search.Found()) return false;
  if (creation) *creation = search.Entry().creationTime;
  if (lastWrite) *lastWrite = search.Entry().lastWriteTime;
  return true;
}

bool DwrSetFileTimes(const std::string& path, const DwrFileTime* /*creation*/, const DwrFileTime* lastWrite) {
  if (DwrGetAttributes(path) == INVALID_FILE_ATTRIBUTES) return false;
  const std::string host = DwrHostPath(path);
  if (host.empty()) return false;
  // utimensat takes the access time first and the modification time second. UTIME_OMIT leaves a
  // time as it is, so the access time is not touched here.
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  if (lastWrite) {
    int64_t seconds;
    int64_t nanoseconds;
    DwrFileTimeToUnix(*lastWrite, seconds, nanoseconds);
    times[1].tv_sec = static_cast<time_t>(seconds);
    times[1].tv_nsec = static_cast<long>(nanoseconds);
  } else {
    // With no write time given both times are omitted, and the call changes nothing.
    times[1].tv_sec = 0;
    times[1].tv_nsec = UTIME_OMIT;
  }
  return utimensat(AT_FDCWD, host.c_str(), times, 0) == 0;
}

bool DwrCopyFile(const std::string& destination, const std::string& source) {
  // The arguments change places, since the call below takes the source first. The final false lets
  // an existing destination be overwritten.
  return DwrApiCopyFile(source, destination, false);
}

bool DwrMoveFile(const std::string& destination, const std::string& source) {
  return DwrApiMoveFile(source, destination);
}

bool DwrDeleteFile(const std::string& path) {
  // Clears a read-only attribute that could block the deletion. Its result is ignored; the
  // deletion decides.
  DwrApiSetFileAttributes(path, FILE_ATTRIBUTE_NORMAL);
  return DwrApiDeleteFile(path);
}

bool DwrCreateDirectories(const std::string& path) {
  const std::string a = DwrMakeAbsolutePath(path);
  const uint32_t attributes = DwrApiGetFileAttributes(a);
  // Something that already exists is a success only if it is a directory; a file in its place
  // gives false.
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (DwrApiCreateDirectory(a)) return true;
  const size_t sep = path.find_last_of("\\/");
  if (sep == std::string::npos || sep == 0) return false;
  // Reached when the direct attempt failed, usually for want of a parent. For "a\b\c" with only
  // "a" present, the first attempt fails, this call makes "a\b", and the attempt below then makes
  // "c". The result here is ignored because that last attempt decides.
  DwrCreateDirectories(path.substr(0, sep));
  return DwrApiCreateDirectory(a);
}

bool DwrDeleteTree(const std::string& directory) {
  const uint32_t own = DwrApiGetFileAttributes(directory);
  // Comes before any listing, so a link given as the directory is removed without touching what it
  // points to.
  if (own != INVALID_FILE_ATTRIBUTES && (own & FILE_ATTRIBUTE_REPARSE_POINT)) return DwrApiDeleteFile(directory);
  // Children of a directory without write permission cannot go, whatever their own attributes.
  DwrApiSetFileAttributes(directory, FILE_ATTRIBUTE_DIRECTORY);
  {
    // The enclosing block closes this search before the directory itself is removed.
    Search search(DwrPathJoin(directory, "*.*"));
    if (!search.Found()) return false;
    do {
      const DwrFindData& data = search.Entry();
      // Following ".." would delete the parent directory's contents.
      if (IsDotEntry(data.name)) continue;
      const std::string full = directory + "\\" + data.name;
      // A link to a directory takes the other branch and is deleted like a file.
      if (IsDirectory(data) && !IsLink(data)) {
        DwrDeleteTree(full);
      } else {
        DwrApiSetFileAttributes(full, FILE_ATTRIBUTE_NORMAL);
        DwrApiDeleteFile(full);
      }
    } while (search.Next());
  }
  DwrApiSetFileAttributes(directory, FILE_ATTRIBUTE_DIRECTORY);
  DwrApiRemoveDirectory(directory);
  return true;
}

// `directory` is where the search runs and `prefix` is what the results are called; both grow by
// the same name at each level. With an empty prefix, a folder "maps" holding "a.bin" gives "maps"
// and then "maps\a.bin".
uint32_t DwrListTree(const std::string& directory, const std::string& prefix, std::vector<DwrFileEntry>& out) {
  Search search(DwrPathJoin(directory, "*.*"));
  if (!search.Found()) return 0;
  uint32_t count = 0;
  do {
    const DwrFindData& data = search.Entry();
    if (IsDotEntry(data.name)) continue;
    const std::string rel = Relative(prefix, data.name);
    if (IsDirectory(data)) {
      out.push_back(EntryFor(rel, data));
      ++count;
      if (!IsLink(data)) count += DwrListTree(directory + "\\" + data.name, rel, out);
    } else if (!(data.attributes & FILE_ATTRIBUTE_TEMPORARY)) {
      out.push_back(EntryFor(rel, data));
      ++count;
    }
  } while (search.Next());
  return count;
}

uint32_t DwrListTree(const std::string& directory, std::vector<DwrFileEntry>& out) {
  return DwrListTree(directory, std::string(), out);
}

uint32_t DwrListMatching(const std::string& pattern, std::vector<DwrFileEntry>& out) {
  Search search(pattern);
  if (!search.Found()) return 0;
  size_t cut = pattern.find_last_of("\\/");
  const size_t colon = pattern.rfind(':');
  // A colon after the last separator also ends the directory part: "C:*.txt" gives "C:", and
  // "C:\maps\*" gives "C:\maps\". The separator or colon is kept, so a found name can be appended
  // directly.
  if (colon != std::string::npos && (cut == std::string::npos || colon > cut)) cut = colon;
  const std::string directoryPart = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
  uint32_t count = 0;
  do {
    const DwrFindData& data = search.Entry();
    if (IsDotEntry(data.name)) continue;
    if (IsDirectory(data)) {
      out.push_back(EntryFor(data.name, data));
      ++count;
      // The matched name becomes the prefix, so the tree's paths stay relative to the pattern's
      // directory.
      if (!IsLink(data)) count += DwrListTree(directoryPart + data.name, data.name, out);
    } else if (!(data.attributes & FILE_ATTRIBUTE_TEMPORARY)) {
      out.push_back(EntryFor(data.name, data));
      ++count;
    }
  } while (search.Next());
  return count;
}

uint32_t DwrListFiles(const std::string& pattern, const std::string& directory, std::vector<DwrFileEntry>& out) {
  Search search(DwrPathJoin(directory, pattern));
  if (!search.Found()) return 0;
  uint32_t count = 0;
  do {
    const DwrFindData& data = search.Entry();
    if (IsDirectory(data) || (data.attributes & FILE_ATTRIBUTE_TEMPORARY)) continue;
    out.push_back(EntryFor(data.name, data));
    ++count;
  } while (search.Next());
  return count;
}

uint32_t DwrFindEntries(std::vector<DwrFileEntry>& out, const std::string& prefix, const std::string& directory,
                        const std::string& pattern, bool files, bool directories, uint32_t mask, bool recurse) {
  // The callback keeps the full record; DwrFindFiles uses the same walk and keeps only the
  // relative path.
  return FindEach(prefix, directory, pattern, files, directories, mask, recurse,
                  [&](const std::string& rel, const DwrFindData& data) { out.push_back(EntryFor(rel, data)); });
}

bool DwrPathExists(const std::string& path) {
  if (path.empty()) return false;
  return Finds(EndsWithSeparator(path) ? DwrPathJoin(path, "*.*") : path);
}

uint32_t DwrFindFiles(std::vector<std::string>& list, const std::string& base, const std::string& directory,
                      const std::string& pattern, bool files, bool directories, uint32_t mask, bool recurse) {
  return FindEach(base, directory, pattern, files, directories, mask, recurse,
                  [&](const std::string& rel, const DwrFindData&) { list.push_back(rel); });
}

bool DwrReadWholeFile(const std::string& path, std::string& out) {
  const std::string host = DwrHostPath(path);
  if (host.empty()) return false;
  uint64_t size = 0;
  const int fd = KbnFdOpen(host.c_str(), O_RDONLY, &size);
  if (fd < 0) return false;
  std::string text;
  // The size seen at opening only saves reallocations. The loop reads until the end is reported,
  // so a file that has grown or shrunk meanwhile still comes out whole.
  text.reserve(static_cast<size_t>(size));
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      close(fd);
      return false;
    }
    text.append(buffer, static_cast<size_t>(got));
  }
  close(fd);
  // Assigned only after a complete read, so `out` keeps its old contents on every failure.
  out = std::move(text);
  return true;
}
