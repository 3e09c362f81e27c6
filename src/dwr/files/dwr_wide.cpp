/*
 * Carries out Windows-style file calls with the host's POSIX ones. The file and directory calls
 * first turn the game path into a host path, then act on that, and report failure as false, null,
 * -1 or an empty string. A search collects its matches when it starts, so later steps only walk a
 * list, which the caller must release by closing the handle. Copying is shared by the copy call
 * and by moves between file systems. Profile text is parsed into a map of folded names that
 * lookups then query.
 */
#include "dwr/files/dwr_wide.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dwr/files/dwr_fs.h"
#include "dwr/files/dwr_path.h"
#include "dwr/text/dwr_string.h"
#include "kbn/kbn_fd.h"

DwrWideApiTable DwrWideApi;

// Only the flag changes; the functions here do not consult it.
void DwrWideApiLoad() { DwrWideApi.loaded = 1; }

int DwrWideApiFree() {
  DwrWideApi.loaded = 0;
  return 1;
}

namespace {

// 134,774 days of 86,400 seconds each.
constexpr int64_t kSecondsFrom1601To1970 = 11644473600LL;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Order of listed entries: "." and ".." first, then by name ignoring case, then byte-wise.
bool ListedBefore(const std::string& a, const std::string& b) {
  auto rank = [](const std::string& s) { return s == "." ? 0 : s == ".." ? 1 : 2; };
  if (rank(a) != rank(b)) return rank(a) < rank(b);
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const char x = DwrAsciiLower(a[i]);
    const char y = DwrAsciiLower(b[i]);
    // Compared as unsigned, so UTF-8 bytes of 0x80 and up sort after ASCII whether or not the
    // host's char is signed.
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  // Names that differ only in case still need a fixed order: "A" comes before "a".
  return a < b;
}

// Matches the whole name, ASCII case ignored, remembering only the latest '*'. On a mismatch that
// star takes one more byte and matching resumes after it: with "abab" against "*ab" the star first
// takes nothing, fails at the third byte, and ends up holding the first "ab". '?' stands for one
// byte, not one UTF-8 character.
bool WildMatch(const char* name, const char* pattern) {
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      starPattern = ++pattern;
      starName = name;
    } else if (*pattern == '?' || (*pattern && DwrAsciiLower(*pattern) == DwrAsciiLower(*name))) {
      ++pattern;
      ++name;
    } else if (starPattern) {
      pattern = starPattern;
      name = ++starName;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// A trailing ".*" also accepts a name without an extension: "README" matches "*.*" because the
// second try uses "*" alone.
bool PatternMatches(const std::string& name, const std::string& pattern) {
  if (WildMatch(name.c_str(), pattern.c_str())) return true;
  if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0)
    return WildMatch(name.c_str(), pattern.substr(0, pattern.size() - 2).c_str());
  return false;
}

bool HasWildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

DwrFileTime FromStatx(const statx_timestamp& t) { return DwrFileTimeFromUnix(t.tv_sec, t.tv_nsec); }

// Fills `out` from the entry at hostPath (not following a final link).
bool FillEntry(const std::string& hostPath, const std::string& name, DwrFindData* out) {
  struct statx self;
  if (statx(AT_FDCWD, hostPath.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &self) != 0)
    return false;
  // Filled locally and moved out at the end, so a failure leaves the caller's record untouched.
  DwrFindData entry;
  entry.name = name;
  const struct statx* info = &self;
  struct statx target;
  // A link shows the type, size and times of its target, plus the reparse bit. When the target
  // cannot be reached, the link's own data stand, and it is listed as a file of size 0.
  if (S_ISLNK(self.stx_mode)) {
    entry.attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    if (statx(AT_FDCWD, hostPath.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &target) == 0) info = &target;
  }
  if (S_ISDIR(info->stx_mode)) {
    entry.attributes |= FILE_ATTRIBUTE_DIRECTORY;
  } else {
    entry.attributes |= FILE_ATTRIBUTE_ARCHIVE;
    if (S_ISREG(info->stx_mode)) entry.size = info->stx_size;
  }
  // Only the owner's write bit counts. A link that could not be followed is skipped, since its own
  // mode bits say nothing about write access.
  if (!(info->stx_mode & S_IWUSR) && !S_ISLNK(info->stx_mode)) entry.attributes |= FILE_ATTRIBUTE_READONLY;
  entry.lastAccessTime = FromStatx(info->stx_atime);
  entry.lastWriteTime = FromStatx(info->stx_mtime);
  // Not every file system records a creation time; the mask tells whether this one did, and the
  // last write time stands in otherwise.
  entry.creationTime = (info->stx_mask & STATX_BTIME) ? FromStatx(info->stx_btime) : entry.lastWriteTime;
  if (out) *out = std::move(entry);
  return true;
}

// An empty directory or "." gives the bare name, which the host takes against the current
// directory. The root's own slash is not doubled.
std::string JoinHost(const std::string& directory, const std::string& name) {
  if (directory.empty() || directory == ".") return name;
  return directory.back() == '/' ? directory + name : directory + "/" + name;
}

std::string HostFileName(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// "/a" gives "/", and "a" gives an empty string, which JoinHost accepts as the current directory.
std::string HostParent(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// Device and inode together identify an entry, so two spellings or hard links of one file compare
// equal.
bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Copies an open regular file into an open descriptor from its start.
bool CopyContents(int from, int to) {
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t got = read(from, buffer.data(), buffer.size());
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // write may take fewer bytes than asked, so the rest of the block is offered again from where
    // it stopped.
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = write(to, buffer.data() + done, static_cast<size_t>(got - done));
      if (put < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      done += put;
    }
  }
}

bool CopyHostFile(const std::string& source, const std::string& target, bool failIfExists) {
  uint64_t size = 0;
  const int from = KbnFdOpen(source.c_str(), O_RDONLY, &size);
  if (from < 0) return false;
  struct stat sourceInfo;
  if (fstat(from, &sourceInfo) != 0) {
    close(from);
    return false;
  }
  // Opened without O_TRUNC on purpose: the target may be the source under another name, and
  // truncating here would empty it before SameEntry can tell. The ftruncate below runs only once
  // the two are known to differ.
  const int to = open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : 0),
                      sourceInfo.st_mode & 07777);
  if (to < 0) {
    close(from);
    return false;
  }
  struct stat targetInfo;
  bool ok = fstat(to, &targetInfo) == 0 && !SameEntry(sourceInfo, targetInfo) && ftruncate(to, 0) == 0 &&
            CopyContents(from, to);
  // The mode given to open is cut by the umask and ignored for a file that already existed, so the
  // permissions are set again here.
  if (ok) fchmod(to, sourceInfo.st_mode & 07777);
  // close stands first so that it runs even after a failed copy; an error it reports, such as a
  // delayed write failure, makes the copy fail.
  ok = close(to) == 0 && ok;
  close(from);
  return ok;
}

}  // namespace

// Counts 100-nanosecond units from 1601, dropping any finer remainder. Unix time 0 gives
// 116444736000000000; moments before 1601 give 0.
DwrFileTime DwrFileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  const int64_t s = seconds + kSecondsFrom1601To1970;
  if (s < 0) return 0;
  return static_cast<DwrFileTime>(s) * 10000000ull + static_cast<DwrFileTime>(nanoseconds / 100);
}

// The split is made before the epoch is shifted, so nanoseconds stay within 0 to 999,999,900 even
// for times before 1970, where the seconds are negative.
void DwrFileTimeToUnix(DwrFileTime time, int64_t& seconds, int64_t& nanoseconds) {
  seconds = static_cast<int64_t>(time / 10000000ull) - kSecondsFrom1601To1970;
  nanoseconds = static_cast<int64_t>(time % 10000000ull) * 100;
}

// --- Directory search --------------------------------------------------------------------------------

struct DwrSearch {
  std::vector<DwrFindData> entries;
  // Index of the entry that DwrApiFindNextFile hands out next; entry 0 has already gone out with
  // the handle.
  size_t next = 0;
};

// Splits the pattern at its last separator and accepts wildcards only in the final component. A
// wildcard name lists the directory; a plain name is looked up directly and yields at most one
// entry. The result is null when nothing matches, so a valid handle has at least one entry.
DwrSearchHandle DwrApiFindFirstFile(const std::string& pattern, DwrFindData* out) {
  size_t sep = std::string::npos;
  for (size_t i = pattern.size(); i-- > 0;)
    if (IsSeparator(pattern[i])) {
      sep = i;
      break;
    }
  const std::string name = sep == std::string::npos ? pattern : pattern.substr(sep + 1);
  if (name.empty()) return nullptr;
  // "St1\*.dat" searches "St1". A separator at index 0 is kept, because "\*.dat" means the root
  // and an empty directory part would not.
  const std::string directoryPart = sep == std::string::npos ? "" : pattern.substr(0, sep == 0 ? 1 : sep);

  auto search = std::make_unique<DwrSearch>();
  if (HasWildcards(name)) {
    const std::string directory = DwrHostPath(directoryPart);
    if (directory.empty()) return nullptr;
    DIR* dir = opendir(directory.c_str());
    if (!dir) return nullptr;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir))
      if (PatternMatches(entry->d_name, name)) names.emplace_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end(), ListedBefore);
    for (const std::string& n : names) {
      DwrFindData data;
      // An entry that disappears between the listing and this call is left out.
      if (FillEntry(JoinHost(directory, n), n, &data)) search->entries.push_back(std::move(data));
    }
  } else if (name == "." || name == "..") {
    const std::string directory = DwrHostPath(directoryPart);
    DwrFindData data;
    if (!directory.empty() && FillEntry(JoinHost(directory, name), name, &data))
      search->entries.push_back(std::move(data));
  } else {
    const std::string host = DwrHostPath(pattern);
    DwrFindData data;
    // The name reported is the one stored on disk, not the one typed. The root is excluded because
    // it has no file name to report.
    if (!host.empty() && host != "/" && FillEntry(host, HostFileName(host), &data))
      search->entries.push_back(std::move(data));
  }
  if (search->entries.empty()) return nullptr;
  if (out) *out = search->entries[0];
  search->next = 1;
  // Ownership passes to the caller, who gives it back through DwrApiFindClose.
  return search.release();
}

// At the end of the list `out` is left as it was.
bool DwrApiFindNextFile(DwrSearchHandle search, DwrFindData* out) {
  if (!search || search->next >= search->entries.size()) return false;
  if (out) *out = search->entries[search->next];
  ++search->next;
  return true;
}

bool DwrApiFindClose(DwrSearchHandle search) {
  if (!search) return false;
  delete search;
  return true;
}

// --- Files and directories ---------------------------------------------------------------------------

bool DwrApiCopyFile(const std::string& existing, const std::string& target, bool failIfExists) {
  const std::string source = DwrHostPath(existing);
  if (source.empty()) return false;
  return CopyHostFile(source, DwrHostPath(target, DwrPathUse::Create), failIfExists);
}

// Never replaces a different existing entry. It tries a rename first and falls back to copy and
// delete when source and target lie on different file systems.
bool DwrApiMoveFile(const std::string& existing, const std::string& target) {
  const std::string source = DwrHostPath(existing);
  if (source.empty()) return false;
  // Matching ignores case, so moving "a.dat" to "A.DAT" yields the path of the existing a.dat.
  // That is why the requested spelling has to be put back below before the rename.
  std::string destination = DwrHostPath(target, DwrPathUse::Create);
  struct stat sourceInfo;
  struct stat targetInfo;
  if (lstat(source.c_str(), &sourceInfo) != 0) return false;
  if (lstat(destination.c_str(), &targetInfo) == 0) {
    if (!SameEntry(sourceInfo, targetInfo)) {
      errno = EEXIST;
      return false;
    }
    // The same entry under another spelling: a change of letter case.
    destination = JoinHost(HostParent(destination), DwrGetFileName(target));
    return rename(source.c_str(), destination.c_str()) == 0;
  }
  // RENAME_NOREPLACE lets the kernel check for a target and rename in one step, so an entry
  // created since the lstat above is not overwritten.
  if (renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) == 0) return true;
  // EINVAL or ENOSYS can mean that the flag is not supported here; a separate check and a plain
  // rename take its place. If that rename fails, its errno is what the EXDEV test below sees.
  if (errno == EINVAL || errno == ENOSYS) {
    if (lstat(destination.c_str(), &targetInfo) == 0) return false;
    if (rename(source.c_str(), destination.c_str()) == 0) return true;
  }
  // A rename cannot cross file systems. Only regular files are carried over by copying; folders
  // and links fail. The source is removed only after the copy has succeeded.
  if (errno != EXDEV || !S_ISREG(sourceInfo.st_mode)) return false;
  if (!CopyHostFile(source, destination, true)) return false;
  return unlink(source.c_str()) == 0;
}

bool DwrApiCreateDirectory(const std::string& path) {
  // Creates the last component only, so a missing parent makes it fail, as does an entry that
  // already exists. The umask reduces the permissions.
  return mkdir(DwrHostPath(path, DwrPathUse::Create).c_str(), 0777) == 0;
}

bool DwrApiRemoveDirectory(const std::string& path) {
  const std::string host = DwrHostPath(path);
  if (host.empty()) return false;
  struct stat info;
  if (lstat(host.c_str(), &info) != 0) return false;
  // rmdir does not accept a link, so a link to a folder is unlinked, which leaves the folder and
  // its contents alone. Links to anything else, and broken ones, are refused.
  if (S_ISLNK(info.st_mode)) {
    struct stat target;
    if (stat(host.c_str(), &target) != 0 || !S_ISDIR(target.st_mode)) return false;
    return unlink(host.c_str()) == 0;
  }
  return rmdir(host.c_str()) == 0;
}

bool DwrApiDeleteFile(const std::string& path) {
  const std::string host = DwrHostPath(path);
  if (host.empty()) return false;
  struct stat info;
  // lstat judges the entry itself, so a link to a folder is deleted as a file here and its target
  // stays.
  if (lstat(host.c_str(), &info) != 0) return false;
  if (S_ISDIR(info.st_mode)) {
    errno = EISDIR;
    return false;
  }
  return unlink(host.c_str()) == 0;
}

// Returns a descriptor that the caller must close, or -1 with errno set. The share mode has no
// effect.
int DwrApiCreateFile(const std::string& path, uint32_t access, uint32_t /*shareMode*/, uint32_t disposition,
                     uint32_t flags) {
  const bool mustExist = disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING;
  const std::string host = DwrHostPath(path, mustExist ? DwrPathUse::Existing : DwrPathUse::Create);
  if (host.empty()) {
    errno = ENOENT;
    return -1;
  }
  int mode = O_CLOEXEC;
  const bool reads = access & GENERIC_READ;
  const bool writes = access & GENERIC_WRITE;
  // Access with neither the read nor the write bit opens for reading.
  mode |= writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW:
      mode |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      mode |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      mode |= O_CREAT;
      break;
    case TRUNCATE_EXISTING:
      mode |= O_TRUNC;
      break;
    default:
      errno = EINVAL;
      return -1;
  }
  // Opened without waiting; a folder is taken with FILE_FLAG_BACKUP_SEMANTICS, anything else that is
  // not a regular file (a FIFO, a device) is refused.
  const int fd = open(host.c_str(), mode | O_NONBLOCK, 0666);
  if (fd < 0) return -1;
  struct stat info;
  // The type is taken from the open descriptor, not from the path, so it describes exactly what
  // was opened even if the path has changed since.
  const bool known = fstat(fd, &info) == 0;
  const bool folder = known && S_ISDIR(info.st_mode);
  if (!known || (folder ? !(flags & FILE_FLAG_BACKUP_SEMANTICS) : !S_ISREG(info.st_mode))) {
    close(fd);
    errno = folder ? EISDIR : EINVAL;
    return -1;
  }
  // The flag was needed only so that open would not wait, as it would for a FIFO without a writer;
  // the caller gets an ordinary blocking descriptor.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

uint32_t DwrApiGetFileAttributes(const std::string& path) {
  const std::string host = DwrHostPath(path);
  DwrFindData data;
  // The name is left empty because only the attributes are used.
  if (host.empty() || !FillEntry(host, {}, &data)) return INVALID_FILE_ATTRIBUTES;
  return data.attributes;
}

bool DwrApiSetFileAttributes(const std::string& path, uint32_t attributes) {
  const std::string host = DwrHostPath(path);
  if (host.empty()) return false;
  struct stat info;
  if (lstat(host.c_str(), &info) != 0) return false;
  // chmod would follow the link and change its target, so a link reports success and nothing is
  // changed.
  if (S_ISLNK(info.st_mode)) return true;
  mode_t mode = info.st_mode & 07777;
  // Only the read-only bit is acted on. Setting it turns 0664 into 0444; clearing it again gives
  // 0644, since only the owner's write permission comes back.
  if (attributes & FILE_ATTRIBUTE_READONLY)
    mode &= static_cast<mode_t>(~0222);
  else
    mode |= S_IWUSR;
  return chmod(host.c_str(), mode) == 0;
}

// --- Folders -----------------------------------------------------------------------------------------

std::string DwrApiGetCurrentDirectory() {
  std::vector<char> buffer(4096);
  // ERANGE means the buffer is too small: it doubles from 4,096 bytes up to 1 MiB, and any other
  // error ends the attempt.
  while (!getcwd(buffer.data(), buffer.size())) {
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
  return buffer.data();
}

std::string DwrApiGetModuleFileName(const void* module) {
  // Only the running program, asked for with null, has an answer.
  if (module) return {};
  std::vector<char> buffer(4096);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    // readlink cuts a long path without an error and adds no terminator. A completely filled
    // buffer may therefore hold a shortened path, and a larger one is tried.
    if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
    if (buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// Works on the text alone: nothing is looked up or matched for case, and a relative path is taken
// against the current directory, not the base directory. In /games, "St1\..\100.dat" gives
// /games/100.dat.
std::string DwrApiGetFullPathName(const std::string& path) {
  if (path.empty()) return {};
  std::string full = path;
  std::replace(full.begin(), full.end(), '\\', '/');
  if (full[0] != '/') {
    const std::string current = DwrApiGetCurrentDirectory();
    if (current.empty()) return {};
    full = current + "/" + full;
  }
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < full.size()) {
    const size_t slash = full.find('/', i);
    const size_t stop = slash == std::string::npos ? full.size() : slash;
    const std::string part = full.substr(i, stop - i);
    if (part == "..") {
      // ".." at the root has nothing to remove and is dropped.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = stop + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  if (out.empty()) out.push_back('/');
  // A trailing separator in the input is kept, so "St1\" in /games gives /games/St1/.
  if (full.back() == '/' && out != "/") out += '/';
  return out;
}

std::string DwrApiGetTempPath() {
  const char* dir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset, which also ensures that back() below has a character to look
  // at.
  std::string path = (dir && *dir) ? dir : "/tmp";
  if (path.back() != '/') path += '/';
  return path;
}

// --- Profile strings ---------------------------------------------------------------------------------

std::string DwrApiGetPrivateProfileString(const std::string& section, const std::string& key,
                                          const std::string& fallback, const std::string& file) {
  // The text is parsed anew for each call. A file that cannot be read gives the fallback, just
  // like a missing key.
  std::string text;
  if (!DwrReadWholeFile(file, text)) return fallback;
  DwrProfile profile;
  profile.Parse(text);
  return profile.Get(section, key, fallback);
}

namespace {

constexpr size_t kProfileValueLimit = 1048574;

std::string_view TrimSpacesView(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// Lowers ASCII letters only. Parse and Get must fold names the same way, or stored entries would
// not be found.
std::string Folded(std::string name) {
  for (char& c : name) c = DwrAsciiLower(c);
  return name;
}

// A section or key name of the file (ANSI) as the index holds it.
std::string ProfileName(std::string_view ansi) { return Folded(DwrAnsiToUtf8(std::string(ansi))); }

}  // namespace

// Replaces whatever was parsed before. Lines are trimmed; blank lines, comments starting with ';'
// and lines without '=' are skipped.
void DwrProfile::Parse(std::string_view text) {
  sections_.clear();
  // The section being filled. Null before the first header and under a repeated one, so the lines
  // there are ignored. The pointer stays valid as sections are added, because std::map does not
  // move its elements.
  std::map<std::string, std::optional<std::string>>* current = nullptr;
  size_t i = 0;
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    const std::string_view line = TrimSpacesView(text.substr(i, end - i));
    // Steps over one line-end character. A CR LF pair thus yields an extra empty line, which the
    // next test skips.
    i = end + 1;
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      // Only the first occurrence of a section counts.
      const size_t close = line.find(']');
      // In "[ Video ]" the bracket closes at index 8, so seven characters are taken, trimmed and
      // folded to "video". Without a ']' the rest of the line is the name.
      const std::string name =
          ProfileName(TrimSpacesView(line.substr(1, close == std::string_view::npos ? close : close - 1)));
      const auto [at, made] = sections_.try_emplace(name);
      current = made ? &at->second : nullptr;
      continue;
    }
    if (!current) continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    // The key is entered before its value is examined, so a first line with an empty value still
    // blocks later lines for the same key.
    const auto [at, made] = current->try_emplace(ProfileName(TrimSpacesView(line.substr(0, eq))));
    if (!made) continue;  // the first line of a key wins
    std::string_view value = TrimSpacesView(line.substr(eq + 1));
    // Removes one matching pair of quotes, keeping the spaces inside them. The length test stops a
    // lone quote from counting as both ends.
    if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
      value = value.substr(1, value.size() - 2);
    // An empty value, or one at or over the limit, leaves the key without a value, and Get then
    // answers with the fallback.
    if (!value.empty() && value.size() < kProfileValueLimit) at->second = DwrAnsiToUtf8(std::string(value));
  }
}

// The fallback is returned for an unknown section, an unknown key, or a key stored without a
// value.
std::string DwrProfile::Get(const std::string& section, const std::string& key, const std::string& fallback) const {
  const auto s = sections_.find(Folded(section));
  if (s == sections_.end()) return fallback;
  const auto k = s->second.find(Folded(key));
  return k == s->second.end() || !k->second ? fallback : *k->second;
}
