// Paths and file-system functions of the archive library. Paths are byte strings with "\" separators,
// searched with Shift-JIS awareness (KbnStrFindLast). On this platform a "/" is accepted as a separator and becomes "\"
// when a path is made absolute; a path that starts with a single "\" is rooted at "/".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The library's current folder (empty: paths stay relative to the process's current directory).
std::string KbnPathGetCurrentFolder();
void KbnPathSetCurrentFolder(const std::string& folder);
void KbnPathSetCurrentFolderFromProcess();
void KbnPathSetCurrentFolderToProgram();

std::string KbnPathProgramFolder();
std::string KbnPathProcessFolder();

// folder + "\" + name; folder + name when the folder is empty or ends in "\" or ":".
std::string KbnPathJoin(const std::string& folder, const std::string& name);
std::string KbnPathMakeAbsolute(const std::string& path);
std::string KbnPathFileName(const std::string& path);
std::string KbnPathExtension(const std::string& path);
std::string KbnPathBaseName(const std::string& path);
std::string KbnPathStripExtension(const std::string& path);
// The part before the last "\", with the "\" kept after a drive colon; empty without a separator.
std::string KbnPathParent(const std::string& path);
bool KbnPathHasExtension(const std::string& path, const std::string& extension);
std::string KbnPathLongName(const std::string& path);

bool KbnFileExists(const std::string& path);
bool KbnMakeFolders(const std::string& path);
bool KbnDeleteFolderTree(const std::string& folder);

// Folder and file pickers: this platform has no dialogs, so they answer with empty text.
std::string KbnBrowseForFolder(void* owner, const std::string& title, const std::string& caption,
                               const std::string& initialFolder);
std::string KbnChooseOpenFile(void* owner, const std::string& filter, const std::string& initialFolder);

// Windows file attributes as the library stores them.
enum : uint32_t {
  KBN_ATTR_READONLY = 0x01,
  KBN_ATTR_DIRECTORY = 0x10,
  KBN_ATTR_NORMAL = 0x80,
  KBN_ATTR_TEMPORARY = 0x100,
};

// The system layer under the library (POSIX here).
struct KbnFindData {
  std::string name;  // last component
  uint32_t attributes = 0;
  uint64_t size = 0;
  uint64_t lastWriteTime = 0;  // 100-ns units since 1601-01-01 UTC
  bool link = false;           // a symbolic link (scans do not descend into linked folders)
};

// The path as the system takes it: every "\" becomes "/". The system's names here are UTF-8, so a 0x5C
// byte that reaches the system is always a separator.
std::string KbnSystemPath(const std::string& path);
// Every match of a path or of a pattern whose last component holds "*" or "?" ("*.*" matches all
// names, "." and ".." included), in name order; false when nothing matches.
bool KbnFindFiles(const std::string& pattern, std::vector<KbnFindData>* out);
bool KbnSetFileAttributes(const std::string& path, uint32_t attributes);
uint64_t KbnFileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
void KbnFileTimeToUnix(uint64_t fileTime, int64_t* seconds, int64_t* nanoseconds);
