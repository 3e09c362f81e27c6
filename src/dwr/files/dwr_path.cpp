/*
 * Takes paths apart and joins them as plain text, keeps the base directory, and turns game paths
 * into host paths. DwrMakeAbsolutePath puts relative paths under the base directory, so that
 * should be set first; while it is empty they stay relative. DwrHostPath builds on this, drops the
 * drive and replaces each name by the spelling found on disk. The text helpers accept both
 * separators, except where a drive root or a UNC prefix is meant.
 */
#include "dwr/files/dwr_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "dwr/files/dwr_wide.h"
#include "dwr/text/dwr_string.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

size_t LastSeparator(const std::string& path) {
  const size_t pos = path.find_last_of("\\/");
  return pos;
}

// Guards g_baseDirectory. The getter returns a copy, so no caller holds a reference that a later
// set could change.
std::mutex g_baseMutex;
std::string g_baseDirectory;

}  // namespace

// --- Name helpers ------------------------------------------------------------------------------------

std::string DwrGetFileName(const std::string& path) {
  const size_t sep = LastSeparator(path);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

std::string DwrGetExtension(const std::string& path) {
  // Looking only in the file name keeps a dot in a folder out of it: "maps.old\a" has no
  // extension.
  const std::string name = DwrGetFileName(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Returns only the extension, in lower case, and not the whole path: "C:\Maps\A.TXT" gives "txt".
std::string DwrStringToLower(const std::string& path) {
  std::string ext = DwrGetExtension(path);
  for (char& c : ext) c = DwrAsciiLower(c);
  return ext;
}

std::string DwrGetFileStem(const std::string& path) {
  const std::string name = DwrGetFileName(path);
  // Cuts at the last dot: "a.tar.gz" gives "a.tar", and ".cfg" gives an empty stem.
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

bool DwrIsUncPath(const std::string& path) { return path.size() >= 2 && path[0] == '\\' && path[1] == '\\'; }

std::string DwrLongPathPrefix(const std::string& path) {
  // A path that already has the prefix begins with two backslashes too, so it comes back unchanged
  // and is not prefixed twice.
  return DwrIsUncPath(path) ? path : "\\\\?\\" + path;
}

std::string DwrPathJoin(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (name.empty()) return directory;
  const char last = directory.back();
  // Nothing is inserted after a colon: "C:" and "a" give "C:a".
  if (IsSeparator(last) || last == ':') return directory + name;
  return directory + "\\" + name;
}

std::string DwrGetParentDir(const std::string& path) {
  const size_t sep = LastSeparator(path);
  if (sep == std::string::npos) return {};
  std::string parent = path.substr(0, sep);
  // The separator is put back when the parent is a root: "C:\a" gives "C:\" and "/a" gives "/",
  // where a bare "C:" or an empty string would mean something else.
  if (parent.empty() || parent.back() == ':') parent += path[sep];
  return parent;
}

std::string DwrRemoveExtension(const std::string& path) {
  const size_t sep = LastSeparator(path);
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return path;
  return path.substr(0, dot);
}

bool DwrHasExtension(const std::string& path, const std::string& extension) {
  return DwrAsciiEqualsIgnoreCase(DwrGetExtension(path), extension);
}

bool DwrIsDriveRoot(const std::string& path) {
  if (path == "/") return true;
  const size_t backslash = path.rfind('\\');
  const size_t colon = path.rfind(':');
  // The backslash must be last and directly follow the colon: "C:\" is a root, "C:" and "C:\maps\"
  // are not.
  return backslash != std::string::npos && backslash + 1 == path.size() && colon != std::string::npos &&
         colon + 1 == backslash;
}

std::string DwrGetDrive(const std::string& path) {
  const size_t colon = path.rfind(':');
  return colon == std::string::npos ? std::string() : path.substr(0, colon);
}

// --- Base directory and program folders --------------------------------------------------------------

void DwrSetBaseDirectory(const std::string& directory) {
  std::lock_guard<std::mutex> lock(g_baseMutex);
  g_baseDirectory = directory;
}

std::string DwrGetBaseDirectory() {
  std::lock_guard<std::mutex> lock(g_baseMutex);
  return g_baseDirectory;
}

void DwrSetBaseDirectoryToExeDir() {
  const char* chosen = std::getenv("GAME_BASE_DIR");
  // A non-empty GAME_BASE_DIR takes precedence over the program's own folder; an empty value
  // counts as unset.
  if (chosen && *chosen) {
    std::string base = chosen;
    // A relative value is fixed to the current directory now, so a later change of that directory
    // does not move the base.
    if (base[0] != '/') {
      const std::string current = DwrGetCurrentDirectory();
      if (!current.empty()) base = current + "/" + base;
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    DwrSetBaseDirectory(base);
    return;
  }
  DwrSetBaseDirectory(DwrGetExeDirectory());
}

void DwrSetBaseDirectoryToCurrentDir() { DwrSetBaseDirectory(DwrGetCurrentDirectory()); }

std::string DwrMakeAbsolutePath(const std::string& path) {
  // Any colon marks the path as complete, so "C:a" is returned as it is.
  if (DwrIsUncPath(path) || path.find(':') != std::string::npos) return path;
  if (!path.empty() && path[0] == '/') return path;
  // A single leading backslash means the root of the base directory's drive: with base "C:\Game",
  // "\a" becomes "C:\a". A base without a drive leaves the path alone.
  if (!path.empty() && path[0] == '\\') {
    const std::string base = DwrGetBaseDirectory();
    const size_t colon = base.rfind(':');
    if (colon == std::string::npos) return path;
    return base.substr(0, colon + 1) + path;
  }
  return DwrPathJoin(DwrGetBaseDirectory(), path);
}

std::string DwrGetCurrentDirectory() { return DwrApiGetCurrentDirectory(); }

std::string DwrGetModulePath() { return DwrApiGetModuleFileName(); }

std::string DwrGetShellLongPath(const std::string& path) { return DwrHostPath(path, DwrPathUse::Existing); }

std::string DwrGetExeDirectory() {
  std::string path = DwrGetModulePath();
  const size_t sep = LastSeparator(path);
  if (sep == std::string::npos) return path;
  if (sep == 0) return path.substr(0, 1);
  path.resize(sep);
  // For "C:\game.exe" the cut leaves "C:", and the backslash makes it the drive's root again.
  if (path.back() == ':') path += '\\';
  return path;
}

// Corrects the spelling from the outermost folder inwards: each call first has its parent
// corrected, then adds the name the search reports. "C:\GAME\maps" becomes "C:\Game\Maps" if those
// are the stored names. When a level is not found, the path up to that level is returned as it was
// given.
std::string DwrGetTruePath(const std::string& path) {
  const size_t sep = LastSeparator(path);
  if (sep == std::string::npos) return path;
  const std::string parent = DwrGetTruePath(path.substr(0, sep));
  DwrFindData found;
  DwrSearchHandle search = DwrApiFindFirstFile(path, &found);
  if (!search) return path;
  DwrApiFindClose(search);
  return parent + path[sep] + found.name;
}

// --- Host paths --------------------------------------------------------------------------------------

namespace {

// The name in `directory` equal to `name` but for letter case; of several, the byte-wise smallest.
bool FindIgnoringCase(const std::string& directory, const std::string& name, std::string& match) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return false;
  bool found = false;
  while (const dirent* entry = readdir(dir)) {
    const std::string candidate = entry->d_name;
    if (!DwrAsciiEqualsIgnoreCase(candidate, name)) continue;
    // Directory order is not defined, so taking the smallest name gives the same choice on every
    // run.
    if (!found || candidate < match) match = candidate;
    found = true;
  }
  closedir(dir);
  return found;
}

}  // namespace

// First tries the path exactly as spelt, then goes through it name by name, ignoring case where
// needed. With "/data/save" on disk, "C:\Data\SAVE\new.bin" becomes "/data/save/new.bin" for
// Create, and an empty string for Existing if there is no such file.
std::string DwrHostPath(const std::string& path, DwrPathUse use) {
  std::string a = DwrMakeAbsolutePath(path);
  if (a.rfind("\\\\?\\", 0) == 0) {
    // Removes the four characters of the long-path prefix. "UNC\server\x" after it is turned back
    // into "\\server\x".
    a.erase(0, 4);
    if (a.size() >= 4 && DwrAsciiEqualsIgnoreCase(std::string_view(a).substr(0, 3), "unc") && IsSeparator(a[3]))
      a = "\\" + a.substr(3);
  }

  size_t i = 0;
  bool rooted = false;
  // The drive letter is dropped and the path starts at "/". "C:a" does not qualify, as no
  // separator follows the colon, and stays an ordinary name.
  if (a.size() >= 2 && a[1] == ':' && ((a[0] >= 'A' && a[0] <= 'Z') || (a[0] >= 'a' && a[0] <= 'z')) &&
      (a.size() == 2 || IsSeparator(a[2]))) {
    rooted = true;
    i = 2;
  }
  if (i < a.size() && IsSeparator(a[i])) rooted = true;

  std::vector<std::string> parts;
  while (i < a.size()) {
    while (i < a.size() && IsSeparator(a[i])) ++i;
    const size_t start = i;
    while (i < a.size() && !IsSeparator(a[i])) ++i;
    // Empty pieces are skipped, so a run of separators counts as one.
    if (i > start) parts.emplace_back(a, start, i - start);
  }
  const bool trailing = !parts.empty() && IsSeparator(a.back());

  // The walk below ends each name with "/", so the last one is taken off unless the caller's path
  // had it. An empty result becomes the root or the current directory.
  auto finish = [&](std::string result) {
    if (result.empty()) return std::string(rooted ? "/" : ".");
    if (result.size() > 1 && result.back() == '/' && !trailing) result.pop_back();
    return result;
  };

  std::string exact = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) exact += (k ? "/" : "") + parts[k];
  struct stat st;
  // An exact match needs no directory to be read. lstat does not follow links, so a link whose
  // target is gone still counts as existing.
  if (lstat(exact.empty() ? "." : exact.c_str(), &st) == 0) return finish(trailing ? exact + "/" : exact);

  std::string current = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    const std::string& part = parts[k];
    const std::string next = current + part;
    if (part == "." || part == ".." || lstat(next.c_str(), &st) == 0) {
      current = next + "/";
      continue;
    }
    std::string match;
    if (FindIgnoringCase(current, part, match)) {
      current += match + "/";
      continue;
    }
    if (use == DwrPathUse::Existing) return {};
    // Nothing below a missing name can be matched on disk, so the remaining names are kept as
    // spelt.
    for (; k < parts.size(); ++k) current += parts[k] + "/";
    break;
  }
  return finish(current);
}
