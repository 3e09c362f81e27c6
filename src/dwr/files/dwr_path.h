// Path strings of the platform layer. Game paths are UTF-8 with backslash separators and arrive in any
// letter case ("St1\r100.dat", "XFile\Tex\wall.argb"); a relative path is taken against one
// process-wide base directory. On this host '/' separates components as well as '\' (no name can hold
// a '/'), and a path that begins with '/' is already absolute.
//
// DwrHostPath is the one road from a game path to the host's file system: every part of the platform
// layer that touches a file goes through it.
#pragma once

#include <string>

// --- Name helpers (pure string operations) -----------------------------------------------------------

// The part after the last separator; the whole path when it has none.
std::string DwrGetFileName(const std::string& path);
// The part of the file name after its last '.'; empty when it has none.
std::string DwrGetExtension(const std::string& path);
// The extension with A to Z lowered: what loaders choose their reader by.
std::string DwrStringToLower(const std::string& path);
// The file name cut before its last '.'.
std::string DwrGetFileStem(const std::string& path);
bool DwrIsUncPath(const std::string& path);
// "\\?\" before any path that is not a UNC path. DwrHostPath takes the prefix off again.
std::string DwrLongPathPrefix(const std::string& path);
// directory + '\' + name; no separator added after a trailing separator or drive colon; either side
// empty gives the other.
std::string DwrPathJoin(const std::string& directory, const std::string& name);
// Cut before the last separator; a root keeps its separator (C:\games gives C:\, /games gives /);
// empty without a separator.
std::string DwrGetParentDir(const std::string& path);
// The whole path cut at the last '.' of its file name; unchanged when the file name has none.
std::string DwrRemoveExtension(const std::string& path);
// The extension equals `extension` (given without its dot), letter case ignored.
bool DwrHasExtension(const std::string& path, const std::string& extension);
// C:\ (a separator right after the last colon, ending the path), or the host root /.
bool DwrIsDriveRoot(const std::string& path);
// The part before the last ':'; empty without a colon.
std::string DwrGetDrive(const std::string& path);

inline std::string DwrGetFileTitle(const std::string& path) { return DwrGetFileStem(path); }
inline std::string DwrGetParentDirectory(const std::string& path) { return DwrGetParentDir(path); }
inline std::string DwrPathDirectory(const std::string& path) { return DwrGetParentDir(path); }
inline std::string DwrPathExtension(const std::string& path) { return DwrGetExtension(path); }

// --- Base directory and program folders --------------------------------------------------------------

void DwrSetBaseDirectory(const std::string& directory);
std::string DwrGetBaseDirectory();
// The program's folder, or the folder named by GAME_BASE_DIR when that is set (a relative one is taken
// against the current directory).
void DwrSetBaseDirectoryToExeDir();
void DwrSetBaseDirectoryToCurrentDir();

// UNC paths, paths holding ':' and host-absolute paths come back unchanged; \x takes the drive of the
// base directory (none here, so it stays \x: the host root); anything else is joined to the base.
std::string DwrMakeAbsolutePath(const std::string& path);

// Empty when the host cannot tell.
std::string DwrGetCurrentDirectory();
std::string DwrGetModulePath();
// The host path of an existing entry, as the file system spells it; empty when it does not exist.
std::string DwrGetShellLongPath(const std::string& path);
// The program's folder; / for a program in the root.
std::string DwrGetExeDirectory();
inline std::string DwrGetExePath() { return DwrGetModulePath(); }
inline std::string DwrGetCurrentDir() { return DwrGetCurrentDirectory(); }
inline std::string DwrGetModuleDir() { return DwrGetExeDirectory(); }

// Every component spelled as the file system stores it; a path whose entry cannot be found comes back
// unchanged.
std::string DwrGetTruePath(const std::string& path);

// --- Host paths --------------------------------------------------------------------------------------

enum class DwrPathUse {
  Existing,  // the entry must exist: empty result when any component is missing
  Create,    // existing directories matched, missing components kept as given
};

// Turns a game path into a host path: made absolute (DwrMakeAbsolutePath), a long-path prefix
// dropped, a drive letter taken as the host root, '\' and '/' both separators, and each component
// matched against the names that exist, letter case ignored (ASCII). An exact match is preferred; of
// several names that differ only in case, the byte-wise smallest is taken. "." and ".." pass through.
std::string DwrHostPath(const std::string& path, DwrPathUse use = DwrPathUse::Existing);
