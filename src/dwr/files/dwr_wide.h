// The system-call layer of the platform library. Every text crossing into the system is UTF-8; on this
// host the calls go straight to POSIX with UTF-8 text, so there is one road instead of a wide and an
// ANSI one. Every path goes through DwrHostPath (relative paths against the base directory, letter case
// ignored, '\' a separator).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

enum : uint32_t {
  FILE_ATTRIBUTE_READONLY = 0x1,
  FILE_ATTRIBUTE_HIDDEN = 0x2,
  FILE_ATTRIBUTE_SYSTEM = 0x4,
  FILE_ATTRIBUTE_DIRECTORY = 0x10,
  FILE_ATTRIBUTE_ARCHIVE = 0x20,
  FILE_ATTRIBUTE_NORMAL = 0x80,
  FILE_ATTRIBUTE_TEMPORARY = 0x100,
  FILE_ATTRIBUTE_REPARSE_POINT = 0x400,
  INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu,
};

enum : uint32_t {
  GENERIC_READ = 0x80000000u,
  GENERIC_WRITE = 0x40000000u,
  FILE_SHARE_READ = 0x1,
  FILE_SHARE_WRITE = 0x2,
  CREATE_NEW = 1,
  CREATE_ALWAYS = 2,
  OPEN_EXISTING = 3,
  OPEN_ALWAYS = 4,
  TRUNCATE_EXISTING = 5,
  FILE_FLAG_BACKUP_SEMANTICS = 0x02000000u,
};

// 100-nanosecond intervals since 1601-01-01 UTC.
using DwrFileTime = uint64_t;
DwrFileTime DwrFileTimeFromUnix(int64_t seconds, int64_t nanoseconds);
// Seconds and nanoseconds since 1970-01-01 UTC.
void DwrFileTimeToUnix(DwrFileTime time, int64_t& seconds, int64_t& nanoseconds);

// The wide-call table. Nothing is looked up on this host; the flag keeps the load/free protocol.
struct DwrWideApiTable {
  int32_t loaded = 0;
};
extern DwrWideApiTable DwrWideApi;

void DwrWideApiLoad();
int DwrWideApiFree();

class DwrWideApiScope {
 public:
  DwrWideApiScope() { DwrWideApiLoad(); }
  ~DwrWideApiScope() { DwrWideApiFree(); }
  DwrWideApiScope(const DwrWideApiScope&) = delete;
  DwrWideApiScope& operator=(const DwrWideApiScope&) = delete;
};

// One directory entry. Attributes: DIRECTORY for directories (and links to them), ARCHIVE for files,
// READONLY when the owner may not write, REPARSE_POINT for a symbolic link (whose size is its
// target's). Creation time is the birth time where the file system keeps one, else the last write.
struct DwrFindData {
  std::string name;
  uint64_t size = 0;
  uint32_t attributes = 0;
  DwrFileTime creationTime = 0;
  DwrFileTime lastAccessTime = 0;
  DwrFileTime lastWriteTime = 0;
};

struct DwrSearch;
using DwrSearchHandle = DwrSearch*;

// A path whose file name holds '*' or '?' lists the matching entries of its directory ('*' any run,
// '?' one character, letter case ignored, a trailing ".*" also matching names without a dot, so "*.*"
// matches everything, "." and ".." included). Other paths find the one entry they name. Entries come
// "." and ".." first, then by name ignoring case. Null when nothing is found; `out` is filled on
// every success.
DwrSearchHandle DwrApiFindFirstFile(const std::string& pattern, DwrFindData* out);
bool DwrApiFindNextFile(DwrSearchHandle search, DwrFindData* out);
bool DwrApiFindClose(DwrSearchHandle search);

bool DwrApiCopyFile(const std::string& existing, const std::string& target, bool failIfExists);
// Fails when the target exists (unless it is the same entry, as in a change of letter case). A file
// moved to another file system is copied and removed.
bool DwrApiMoveFile(const std::string& existing, const std::string& target);
bool DwrApiCreateDirectory(const std::string& path);
// A link to a directory is removed itself.
bool DwrApiRemoveDirectory(const std::string& path);
// Files and links (never what a link points to); not directories.
bool DwrApiDeleteFile(const std::string& path);
// A POSIX descriptor, or -1. The share mode is not enforced on this host. Directories open only with
// FILE_FLAG_BACKUP_SEMANTICS and only for reading.
int DwrApiCreateFile(const std::string& path, uint32_t access, uint32_t shareMode, uint32_t disposition,
                     uint32_t flags);
uint32_t DwrApiGetFileAttributes(const std::string& path);
// Only READONLY has a meaning here (it clears or restores the write permissions); links are left alone.
bool DwrApiSetFileAttributes(const std::string& path, uint32_t attributes);

std::string DwrApiGetCurrentDirectory();
// Only the program itself (a null module) is known.
std::string DwrApiGetModuleFileName(const void* module = nullptr);
// The path made absolute against the current directory, "." and ".." folded, '/' separators.
std::string DwrApiGetFullPathName(const std::string& path);
// The temporary folder (TMPDIR or /tmp), with a trailing '/'.
std::string DwrApiGetTempPath();

// The profile-string service over an INI file: section and key names ignore letter case and the
// spaces around them, the value loses its surrounding spaces and one pair of matching quotes, lines
// that begin with ';' are comments, the first matching section and key win. A missing file, section or
// key, or an empty value, gives `fallback`; so does a value of 1,048,574 characters or more.
std::string DwrApiGetPrivateProfileString(const std::string& section, const std::string& key,
                                          const std::string& fallback, const std::string& file);

// The same rules over a text read once: Parse indexes every section and key in one pass, so a caller
// that asks for many keys reads and scans the file a single time.
class DwrProfile {
 public:
  void Parse(std::string_view text);
  std::string Get(const std::string& section, const std::string& key, const std::string& fallback) const;

 private:
  // By section, then by key, both with ASCII letters folded to lower case; an empty or oversized value
  // is kept as absent, so that it still hides a later line with the same key.
  std::map<std::string, std::map<std::string, std::optional<std::string>>> sections_;
};
