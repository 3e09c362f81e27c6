/*
 * Converts between the library's "\" paths and the "/" paths of POSIX calls, takes paths apart,
 * and searches, creates and deletes on disk. KbnPathMakeAbsolute resolves relative names against
 * one process-wide current folder, which is read and written under the library lock. KbnSystemPath
 * turns a path back to "/" just before a system call. Searches go through KbnFindFiles, which
 * describes every match as a KbnFindData; the existence test and the tree deletion build on it.
 */
#include "kbn/kbn_path.h"

#include <dirent.h>
#include <fnmatch.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "kbn/kbn_support.h"

namespace {

std::string& CurrentFolderText() {
  static std::string text;
  return text;
}

std::string FromSystemPath(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

}  // namespace

// Returns a copy, so the text stays valid after the lock is released. The mutex is not recursive:
// a thread that holds it must not call this, nor KbnPathMakeAbsolute, which comes here for paths
// without a drive.
std::string KbnPathGetCurrentFolder() {
  std::lock_guard<std::mutex> guard(KbnLibraryLock()->mutex);
  return CurrentFolderText();
}

void KbnPathSetCurrentFolder(const std::string& folder) {
  std::lock_guard<std::mutex> guard(KbnLibraryLock()->mutex);
  CurrentFolderText() = folder;
}

void KbnPathSetCurrentFolderFromProcess() { KbnPathSetCurrentFolder(KbnPathProcessFolder()); }

void KbnPathSetCurrentFolderToProgram() { KbnPathSetCurrentFolder(KbnPathProgramFolder()); }

std::string KbnPathProgramFolder() {
  char buffer[PATH_MAX + 1];
  const ssize_t n = readlink("/proc/self/exe", buffer, PATH_MAX);
  if (n <= 0) return std::string();
  // readlink writes no terminating zero, so the length has to come from its result.
  const std::string path = FromSystemPath(std::string(buffer, static_cast<size_t>(n)));
  const int i = KbnStrFindLast(path, '\\');
  return i < 0 ? std::string() : path.substr(0, static_cast<size_t>(i));
}

std::string KbnPathProcessFolder() {
  char buffer[PATH_MAX + 1];
  if (getcwd(buffer, sizeof(buffer)) == nullptr) return std::string();
  return FromSystemPath(buffer);
}

std::string KbnPathJoin(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // Both searches give -1 when nothing is found, which cannot equal last because the folder is not
  // empty here. A 0x5C byte that is the second half of a Shift-JIS character does not count as a
  // separator.
  const int sep = KbnStrFindLast(folder, '\\');
  const int colon = KbnStrFindLast(folder, ':');
  const int last = static_cast<int>(folder.size()) - 1;
  if (sep == last || colon == last) return folder + name;
  return folder + "\\" + name;
}

// With the current folder "C:\work", "a/b" becomes "C:\work\a\b" and "\a" becomes "C:\a". Paths
// that start with "\\" or hold a colon count as complete. With an empty current folder a relative
// path stays relative.
std::string KbnPathMakeAbsolute(const std::string& input) {
  const std::string path = FromSystemPath(input);
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') return path;
  if (path.find(':') != std::string::npos) return path;
  const std::string current = KbnPathGetCurrentFolder();
  if (!path.empty() && path[0] == '\\') {
    // A rooted path borrows just the drive, up to and including the colon; without a drive it
    // stays as it is.
    const int colon = KbnStrFindLast(current, ':');
    return (colon < 0 ? std::string() : current.substr(0, static_cast<size_t>(colon) + 1)) + path;
  }
  return KbnPathJoin(current, path);
}

std::string KbnPathFileName(const std::string& path) {
  const int i = KbnStrFindLast(path, '\\');
  return i < 0 ? path : path.substr(static_cast<size_t>(i) + 1);
}

// Searches the last component alone, so a dot in a folder name is not taken for an extension.
// "a.tar.gz" gives "gz"; "a." and "a" both give empty text.
std::string KbnPathExtension(const std::string& path) {
  const std::string name = KbnPathFileName(path);
  const int dot = KbnStrFindLast(name, '.');
  return dot < 0 ? std::string() : name.substr(static_cast<size_t>(dot) + 1);
}

std::string KbnPathBaseName(const std::string& path) {
  const std::string name = KbnPathFileName(path);
  const int dot = KbnStrFindLast(name, '.');
  return dot < 0 ? name : name.substr(0, static_cast<size_t>(dot));
}

std::string KbnPathStripExtension(const std::string& path) {
  const int sep = KbnStrFindLast(path, '\\');
  const int dot = KbnStrFindLast(path, '.');
  // The dot must lie after the last separator: in "dir.d\file" the dot is at 3 and the separator
  // at 5, so the path is returned whole. With neither present both are -1 and the path is also
  // kept.
  return dot > sep ? path.substr(0, static_cast<size_t>(dot)) : path;
}

std::string KbnPathParent(const std::string& path) {
  const int i = KbnStrFindLast(path, '\\');
  if (i < 0) return std::string();
  std::string parent = path.substr(0, static_cast<size_t>(i));
  if (!parent.empty() && parent.back() == ':') parent += '\\';
  return parent;
}

// The extension is given without its dot and compared byte by byte, ignoring case. An empty one
// matches names that have none.
bool KbnPathHasExtension(const std::string& path, const std::string& extension) {
  const std::string ext = KbnPathExtension(path);
  if (ext.size() != extension.size()) return false;
  for (size_t i = 0; i < ext.size(); ++i) {
    // tolower is undefined for negative values, which bytes from 0x80 up would be where char is
    // signed.
    if (std::tolower(static_cast<unsigned char>(ext[i])) != std::tolower(static_cast<unsigned char>(extension[i])))
      return false;
  }
  return true;
}

std::string KbnPathLongName(const std::string& path) {
  // The system keeps one spelling per name, so an existing path is already its long form.
  return path;
}

bool KbnFileExists(const std::string& path) {
  std::string absolute = KbnPathMakeAbsolute(path);
  // KbnFindFiles finds nothing for an empty last component, so a path ending in "\" is tested by
  // listing the folder. An empty folder still counts, through its "." entry.
  if (!absolute.empty() && absolute.back() == '\\') absolute = KbnPathJoin(absolute, "*.*");
  std::vector<KbnFindData> found;
  return KbnFindFiles(absolute, &found);
}

static bool IsFolder(const std::string& absolute) {
  struct stat st;
  return stat(KbnSystemPath(absolute).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

static bool Exists(const std::string& absolute) {
  struct stat st;
  return stat(KbnSystemPath(absolute).c_str(), &st) == 0;
}

// Tries the folder itself first and goes up to the parents only when that fails, so the recursion
// stops at the deepest folder that exists. Something other than a folder at the path gives false.
bool KbnMakeFolders(const std::string& path) {
  const std::string absolute = KbnPathMakeAbsolute(path);
  if (IsFolder(absolute)) return true;
  if (Exists(absolute)) return false;
  if (mkdir(KbnSystemPath(absolute).c_str(), 0777) == 0) return true;
  const int sep = KbnStrFindLast(absolute, '\\');
  if (sep <= 0) return false;
  KbnMakeFolders(absolute.substr(0, static_cast<size_t>(sep)));
  // The parents' result is ignored because this attempt decides. The folder test accepts one that
  // came into being meanwhile: for "\x\y\" the recursion has already made "\x\y", so mkdir fails
  // although the folder is there.
  return mkdir(KbnSystemPath(absolute).c_str(), 0777) == 0 || IsFolder(absolute);
}

bool KbnDeleteFolderTree(const std::string& folder) {
  std::vector<KbnFindData> members;
  // The listing is complete and its handle closed before anything is removed, so deletions cannot
  // disturb it.
  if (!KbnFindFiles(KbnPathJoin(folder, "*.*"), &members)) return false;
  for (const KbnFindData& m : members) {
    // Without this the recursion would re-enter the same folder and climb into its parent.
    if (m.name == "." || m.name == "..") continue;
    const std::string child = KbnPathJoin(folder, m.name);
    if (m.attributes & KBN_ATTR_DIRECTORY) {
      KbnDeleteFolderTree(child);
    } else {
      KbnSetFileAttributes(child, KBN_ATTR_NORMAL);
      unlink(KbnSystemPath(KbnPathMakeAbsolute(child)).c_str());
    }
  }
  KbnSetFileAttributes(folder, KBN_ATTR_DIRECTORY);
  // rmdir removes only an empty folder, so it has to follow the loop. Its result does not reach
  // the caller.
  rmdir(KbnSystemPath(KbnPathMakeAbsolute(folder)).c_str());
  return true;
}

std::string KbnBrowseForFolder(void*, const std::string&, const std::string&, const std::string&) {
  return std::string();
}

std::string KbnChooseOpenFile(void*, const std::string&, const std::string&) { return std::string(); }

std::string KbnSystemPath(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// Shifts the epoch from 1970 to 1601 and counts in 100-ns ticks: 1 s and 250 ns give
// 116444736010000002. Times before 1601 become 0.
uint64_t KbnFileTimeFromUnix(int64_t seconds, int64_t nanoseconds) {
  const int64_t ticks = (seconds + 11644473600LL) * 10000000LL + nanoseconds / 100;
  return ticks < 0 ? 0 : static_cast<uint64_t>(ticks);
}

// Dates before 1970 give negative seconds, while the nanoseconds stay within 0 to 999999900, in
// steps of 100.
void KbnFileTimeToUnix(uint64_t fileTime, int64_t* seconds, int64_t* nanoseconds) {
  *seconds = static_cast<int64_t>(fileTime / 10000000ULL) - 11644473600LL;
  *nanoseconds = static_cast<int64_t>(fileTime % 10000000ULL) * 100;
}

// The size of a folder stays 0, and the link flag is left to the caller, since st describes a
// link's target.
static KbnFindData FromStat(const std::string& name, const struct stat& st) {
  KbnFindData d;
  d.name = name;
  if (S_ISDIR(st.st_mode)) {
    d.attributes = KBN_ATTR_DIRECTORY;
  } else {
    d.size = static_cast<uint64_t>(st.st_size);
    d.attributes = (st.st_mode & S_IWUSR) ? KBN_ATTR_NORMAL : KBN_ATTR_READONLY;
  }
  d.lastWriteTime = KbnFileTimeFromUnix(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
  return d;
}

bool KbnFindFiles(const std::string& pattern, std::vector<KbnFindData>* out) {
  out->clear();
  const std::string path = KbnSystemPath(pattern);
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
  std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.find_first_of("*?") == std::string::npos) {
    struct stat st;
    if (last.empty() || stat(path.c_str(), &st) != 0) return false;
    out->push_back(FromStat(last, st));
    struct stat lst;
    out->back().link = lstat(path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
    return true;
  }
  // fnmatch would demand a real dot for "*.*" and miss names such as "README".
  if (last == "*.*") last = "*";
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return false;
  while (dirent* e = readdir(dir)) {
    if (fnmatch(last.c_str(), e->d_name, 0) != 0) continue;
    struct stat st;
    const std::string child = folder + "/" + e->d_name;
    // stat follows links, so an entry whose target is gone is left out; lstat below looks at the
    // entry itself.
    if (stat(child.c_str(), &st) != 0) continue;
    out->push_back(FromStat(e->d_name, st));
    struct stat lst;
    out->back().link = lstat(child.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
  }
  closedir(dir);
  // readdir promises no order; sorting by bytes makes the results repeatable.
  std::sort(out->begin(), out->end(), [](const KbnFindData& a, const KbnFindData& b) { return a.name < b.name; });
  return !out->empty();
}

bool KbnSetFileAttributes(const std::string& path, uint32_t attributes) {
  const std::string sys = KbnSystemPath(KbnPathMakeAbsolute(path));
  struct stat st;
  if (stat(sys.c_str(), &st) != 0) return false;
  // Folders keep their mode and count as success.
  if (S_ISDIR(st.st_mode)) return true;
  mode_t mode = st.st_mode & 07777;
  if (attributes & KBN_ATTR_READONLY) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else {
    // Gives back the owner's write bit alone: 0664 made read-only is 0444, and then becomes 0644.
    mode |= S_IWUSR;
  }
  return chmod(sys.c_str(), mode) == 0;
}
