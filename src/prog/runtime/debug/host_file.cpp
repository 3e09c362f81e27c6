/*
 * Maps host names to local paths, reads, writes, backs up and locks files there, and keeps a
 * scrolling file list. A name passes through HostOpenName, which adds the root, then
 * HostLocalPath, which has DwrHostPath resolve it; stdio does the rest. HostInit must come first,
 * as the read, write and lock calls return 0 until then; it also routes the XML node list through
 * HDread and HDwriteLocked. A lock is a text file holding a user name, which HDwriteLocked
 * consults before writing. g_host holds the service's state and g_list the list's; the list calls
 * work without HostInit.
 */
#include "prog/runtime/debug/host_file.h"

#include <fnmatch.h>
#include <pwd.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "console/sys_assert.h"
#include "dwr/files/dwr_path.h"
#include "dwr/text/dwr_xml.h"
#include "prog/runtime/debug/debug_text.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/work.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWriteErrorFrames = 210;
// Only a number for the HostInit log; no buffer of this size is allocated.
constexpr uint32_t kRequestBufferSize = 0x10000;

struct HostState {
  bool started = false;
  std::string root;
  std::string overridden;  // a lock owner the developer chose to overwrite
  HostQuestionFn question = nullptr;
  int writeErrorFrames = 0;
};

HostState g_host;

struct FileList {
  std::string folder = "\\zeph\\data\\*.*";
  std::string prefix = "/zeph/data/";
  std::vector<std::string> names;
  int current = 0;
  int top = 0;
};

FileList g_list;

bool HasDrive(const std::string& name) { return name.size() >= 2 && name[1] == ':'; }

// The local file's size, or -1 when it is not a regular file.
int64_t FileSize(const std::string& path) {
  struct stat st{};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

// A failed open or seek gives 0, and the count can fall short of the one asked for, so callers
// must go by the returned value.
uint32_t ReadAt(const std::string& path, void* buffer, uint64_t offset, uint32_t count) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
  uint32_t n = 0;
  if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) == 0) n = static_cast<uint32_t>(std::fread(buffer, 1, count, f));
  std::fclose(f);
  return n;
}

// Whole-file replacement: a temporary file beside the target, renamed over it.
bool WriteWhole(const std::string& path, const void* data, uint32_t count) {
  // Only the rename touches the target, so a failed write leaves the old file whole. The temporary
  // file shares its folder because rename cannot cross file systems.
  const std::string temp = path + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "wb");
  if (!f) return false;
  const bool written = count == 0 || std::fwrite(data, 1, count, f) == count;
  // stdio buffers the data, so a full disk may show up only when fclose flushes it.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

// A missing file and an empty one both give an empty string, which the lock calls take as
// unlocked. At most 4096 bytes are read, and trailing line ends, spaces and null characters are
// dropped, so "dev1\r\n" compares equal to the user name "dev1".
std::string ReadText(const std::string& name) {
  const std::string path = HostLocalPath(name);
  const int64_t size = FileSize(path);
  if (size <= 0) return {};
  std::string text(static_cast<size_t>(std::min<int64_t>(size, 4096)), '\0');
  text.resize(ReadAt(path, text.data(), 0, static_cast<uint32_t>(text.size())));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\0'))
    text.pop_back();
  return text;
}

bool WriteText(const std::string& name, const std::string& text) {
  const std::string path = HostLocalPath(name, true);
  if (path.empty()) return false;
  return WriteWhole(path, text.data(), static_cast<uint32_t>(text.size()));
}

size_t XmlRead(const std::string& name, void* buffer, size_t capacity) {
  return HDread(name.c_str(), buffer, static_cast<uint32_t>(std::min<size_t>(capacity, UINT32_MAX)));
}

// Goes through HDwriteLocked, so saving a node list respects the lock and backs up the old file.
size_t XmlWrite(const std::string& name, const void* data, size_t count) {
  if (count > UINT32_MAX) return 0;
  return HDwriteLocked(name.c_str(), data, static_cast<uint32_t>(count));
}

bool Ask(const std::string& owner, const char* question) {
  SysLogPrint(" is locked by the other user [%s].\n", owner.c_str());
  SysLogPrint("%s\n", question);
  return g_host.question && g_host.question(owner, question) == 1;
}

}  // namespace

int HostInit() {
  SysLogPrint("Initializing Host I/O...");
  SysLogPrint("done.\n");
  SysLogPrint("USB server connect wait...\n");
  SysLogPrint("connect done\n");
  SysLogPrint("USB work address: 0x%x\n", 0u);
  SysLogPrint("USB buffer size:  0x%x\n", kRequestBufferSize);
  g_host.started = true;
  XmlNodeListSetFileIo(XmlRead, XmlWrite);
  return 1;
}

bool HostIsStarted() { return g_host.started; }

// Also drops the question function, the remembered override and a running write-error notice; a
// later HostInit does not bring them back.
void HostShutdown() {
  g_host = HostState{};
  g_list = FileList{};
  XmlNodeListSetFileIo(nullptr, nullptr);
}

void HostSetRoot(const char* path) {
  g_host.root = path ? path : "";
  SysLogPrint("SETROOT:%s\n", g_host.root.c_str());
}

const std::string& HostGetRoot() { return g_host.root; }

std::string HostOpenName(const std::string& name) {
  // With the root "x:\zeph", "a.txt" becomes "x:\zeph\a.txt", while "y:\a.txt" keeps its own
  // drive. An empty root still puts a backslash in front.
  std::string full = HasDrive(name) ? name : g_host.root + "\\" + name;
  // Runs after the root is joined, so the root's drive is switched too: "x:\zeph\a.txt" becomes
  // "z:\zeph\a.txt". g_SystemWork is tested so that names can be built while it is null.
  if (g_SystemWork && (g_SystemWork->sysFlags & 1u) && !full.empty() && (full[0] == 'x' || full[0] == 'X'))
    full[0] = 'z';
  return "host0:" + full;
}

std::string HostLocalPath(const std::string& name, bool create) {
  // Drops the six characters of "host0:" that HostOpenName put in front; the two must change
  // together.
  const std::string open = HostOpenName(name).substr(6);
  return DwrHostPath(open, create ? DwrPathUse::Create : DwrPathUse::Existing);
}

uint32_t HDread(const char* name, void* buffer, uint32_t capacity) {
  SysLogPrint("HDread : \"%s\"\n", name ? name : "");
  if (!name || !buffer) return 0;
  if (!g_host.started) {
    SysLogPrint("size 0\n");  // no host: every answer is 0
    return 0;
  }
  const std::string path = HostLocalPath(name);
  const int64_t size = FileSize(path);
  if (size < 0) {
    SysLogPrint("not found!!!\n");
    return 0;
  }
  if (size == 0) {
    SysLogPrint("size 0\n");
    return 0;
  }
  const uint32_t n = ReadAt(path, buffer, 0, static_cast<uint32_t>(std::min<int64_t>(size, capacity)));
  SysLogPrint("read complete...\n");
  return n;
}

uint32_t HDreadFrom(const char* name, void* buffer, uint32_t capacity, uint32_t offset) {
  SysLogPrint("HDread : \"%s\"\n", name ? name : "");
  if (!name || !buffer || !g_host.started) return 0;
  const std::string path = HostLocalPath(name);
  const int64_t size = FileSize(path);
  // Keeps size - offset above 0 in the next line: size 100, offset 90 and capacity 64 read 10
  // bytes.
  if (size < 0 || offset >= size) return 0;
  return ReadAt(path, buffer, offset, static_cast<uint32_t>(std::min<int64_t>(size - offset, capacity)));
}

uint32_t HDreadPart(const char* name, void* buffer, uint32_t offset, uint32_t count) {
  SysLogPrint("HDread : \"%s\"\n", name ? name : "");
  if (!name || !buffer || !g_host.started) return 0;
  const std::string path = HostLocalPath(name);
  const int64_t size = FileSize(path);
  if (size < 0 || offset >= size) return 0;
  return ReadAt(path, buffer, offset, static_cast<uint32_t>(std::min<int64_t>(size - offset, count)));
}

uint32_t HDreadAllocFrom(const char* name, uint32_t offset, void** out, int allocator) {
  // Cleared before the checks so that the early returns leave the caller a null pointer.
  if (out) *out = nullptr;
  SysLogPrint("HDread : \"%s\"\n", name ? name : "");
  if (!name || !out || !g_host.started) return 0;
  const std::string path = HostLocalPath(name);
  const int64_t size = FileSize(path);
  if (size < 0) {
    SysLogPrint("not found!!!\n");
    return 0;
  }
  // Also turns away an empty file, as offset 0 is not below size 0. Only the remainder has to fit
  // 32 bits, so the file itself may be larger.
  if (offset >= size || size - offset > UINT32_MAX) return 0;
  const auto count = static_cast<uint32_t>(size - offset);
  void* block = allocator == HOST_ALLOC_TOOL ? MemAllocTool(count, 0) : MemAlloc(count, "HDread", 0, 0, MEM_AREA_CURRENT, 16);
  if (!block) {
    SysLogPrint("malloc failed!!!\n");
    return 0;
  }
  const uint32_t n = ReadAt(path, block, offset, count);
  *out = block;
  SysLogPrint("read complete...\n");
  return n;
}

uint32_t HDreadAlloc(const char* name, void** out, int allocator, int area) {
  // The tool path ignores area. Work memory is allocated below instead, because HDreadAllocFrom
  // takes the current area.
  if (allocator == HOST_ALLOC_TOOL) return HDreadAllocFrom(name, 0, out, allocator);
  if (out) *out = nullptr;
  SysLogPrint("HDread : \"%s\"\n", name ? name : "");
  if (!name || !out || !g_host.started) return 0;
  const std::string path = HostLocalPath(name);
  const int64_t size = FileSize(path);
  if (size <= 0 || size > UINT32_MAX) {
    SysLogPrint(size < 0 ? "not found!!!\n" : "size 0\n");
    return 0;
  }
  void* block = MemAlloc(static_cast<uint32_t>(size), "HDread", 0, 0, area, 16);
  if (!block) {
    SysLogPrint("malloc failed!!!\n");
    return 0;
  }
  const uint32_t n = ReadAt(path, block, 0, static_cast<uint32_t>(size));
  *out = block;
  SysLogPrint("read complete...\n");
  return n;
}

uint32_t HDwrite(const char* name, uint32_t count, const void* buffer) {
  SysLogPrint("HDwrite: \"%s\"\n", name ? name : "");
  // A null buffer is accepted with a count of 0, which creates or empties the file; the return is
  // then 0 on success too.
  if (!name || (count && !buffer) || !g_host.started) return 0;
  const std::string path = HostLocalPath(name, true);
  if (path.empty()) {
    SysLogPrint("write failed!\n");
    return 0;
  }
  if (!WriteWhole(path, buffer, count)) {
    SysLogPrint("ret %x\n", 0xFFFFFFFFu);
    g_host.writeErrorFrames = kWriteErrorFrames;
    return 0;
  }
  SysLogPrint("write complete...\n");
  return count;
}

int HDbackup(const char* name) {
  if (!name || !g_host.started) return 0;
  const std::string path = HostLocalPath(name);
  const int64_t size = FileSize(path);
  if (size < 0 || size > UINT32_MAX) {
    SysLogPrint("backup failed!\n");
    return 0;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  const uint32_t n = ReadAt(path, bytes.data(), 0, static_cast<uint32_t>(size));
  // A short read counts as failure, so a partial copy does not replace the previous backup.
  if (n != size || !WriteWhole(path + ".bak", bytes.data(), n)) {
    SysLogPrint("backup failed!\n");
    return 0;
  }
  SysLogPrint("backup complete...\n");
  return 1;
}

uint32_t HDwriteLocked(const char* name, const void* buffer, uint32_t count) {
  if (HostLockCheck(name) == 1) {
    SysLogPrint("not write...\n");
    return 0;
  }
  // A new file has no existing path and so nothing to back up. The backup must come before
  // HDwrite, which replaces the old contents.
  if (!HostLocalPath(name).empty()) HDbackup(name);
  return HDwrite(name, count, buffer);
}

int HostWriteErrorFrames() { return g_host.writeErrorFrames; }

void HostDrawWriteError() {
  if (g_host.writeErrorFrames <= 0) return;
  // The first frame has 210 left and draws at y 16, the next has 209 and draws at y 32.
  const int line = kWriteErrorFrames - g_host.writeErrorFrames;
  SysDbgPrint(16, 16 + line * HOST_LIST_PITCH, 1, 0, "<<< FILE WRITE ERROR. >>>");
  --g_host.writeErrorFrames;
}

// --- Locks -------------------------------------------------------------------------------------------

std::string HostLockName(const std::string& data) {
  size_t at = std::string::npos;
  // find gives npos, the largest size_t, for an absent word, so min keeps the earliest hit of the
  // three spellings. Each has four characters, hence the fixed length below: "Room12.dat" becomes
  // "lock12.dat.lock", and "x.dat" just "x.dat.lock".
  for (const char* word : {"room", "Room", "ROOM"}) at = std::min(at, data.find(word));
  std::string name = data;
  if (at != std::string::npos) name.replace(at, 4, "lock");
  return name + ".lock";
}

// USER comes first, so setting it changes whose locks count as one's own; the account database is
// asked only when it is unset or empty.
std::string HostUserName() {
  const char* user = std::getenv("USER");
  if (user && *user) return user;
  if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_name) return pw->pw_name;
  return "unknown";
}

void HostSetQuestion(HostQuestionFn question) { g_host.question = question; }

int HostLockCheck(const char* name) {
  if (!name || !g_host.started) return 0;
  const std::string owner = ReadText(HostLockName(name));
  if (owner.empty() || owner == HostUserName() || owner == g_host.overridden) return 0;
  return 1;
}

int HostLockTake(const char* name) {
  if (!name || !g_host.started) return 0;
  const std::string lock = HostLockName(name);
  const std::string owner = ReadText(lock);
  if (!owner.empty() && owner != HostUserName() && owner != g_host.overridden) {
    if (!Ask(owner, " OVER WRITE?")) return 0;
    // Remembers one owner only. HostLockCheck then passes that owner's locks on other files too,
    // until HostShutdown or another override.
    g_host.overridden = owner;
  }
  const std::string path = HostLocalPath(lock, true);
  if (path.empty()) return 0;
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  return WriteText(lock, HostUserName()) ? 1 : 0;
}

int HostLockRelease(const char* name) {
  if (!name || !g_host.started) return 0;
  const std::string lock = HostLockName(name);
  const std::string owner = ReadText(lock);
  if (owner.empty()) return 0;
  // The remembered override is not consulted here, so another user's lock brings up the question
  // again.
  if (owner != HostUserName() && !Ask(owner, " UNLOCKED?")) return 0;
  // The file stays but is emptied, which ReadText's callers take as unlocked.
  return WriteText(lock, "") ? 1 : 0;
}

// --- File list ---------------------------------------------------------------------------------------

namespace {

bool MatchesPattern(const std::string& pattern, const std::string& name) {
  if (pattern.empty() || pattern == "*" || pattern == "*.*") return true;
  if (fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
  // A trailing ".*" also matches names without a dot.
  if (pattern.size() > 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 && name.find('.') == std::string::npos)
    return fnmatch(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str(), FNM_CASEFOLD) == 0;
  return false;
}

// Names differing only in case fall back to a plain comparison, so "ROOM" sorts before "room"
// whatever order the directory gave.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  const int c = strcasecmp(a.c_str(), b.c_str());
  return c != 0 ? c < 0 : a < b;
}

// Folders more than 64 levels below the start are skipped. A read error ends that folder's loop
// through ec without throwing, and the names gathered so far are kept.
void Walk(const fs::path& dir, const std::string& pattern, std::vector<std::string>& out, int depth) {
  if (depth > 64) return;
  std::vector<std::string> files, folders;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code e2;
    // is_directory follows links, so both tests are needed: a link to a folder could lead back up
    // and loop, while a link to a file goes on to the pattern test.
    if (it->is_symlink(e2) && it->is_directory(e2)) continue;  // not entered, and not a file
    if (it->is_directory(e2)) {
      folders.push_back(name);
    } else if (MatchesPattern(pattern, name)) {
      files.push_back(name);
    }
  }
  std::sort(files.begin(), files.end(), LessIgnoringCase);
  std::sort(folders.begin(), folders.end(), LessIgnoringCase);
  for (const std::string& f : files) out.push_back((dir / f).string());
  for (const std::string& f : folders) Walk(dir / f, pattern, out, depth + 1);
}

}  // namespace

void HostFileListSetup(const char* folder, const char* prefix) {
  g_list.folder = folder ? folder : "\\zeph\\data\\*.*";
  g_list.prefix = prefix ? prefix : "/zeph/data/";
}

int HostFileListBuild() {
  // Cleared first, so a folder that does not resolve leaves an empty list rather than the old one.
  g_list.names.clear();
  g_list.current = g_list.top = 0;
  const std::string pattern = DwrGetFileName(g_list.folder);
  const std::string dir = DwrHostPath(DwrGetParentDir(g_list.folder));
  if (dir.empty()) return 0;
  std::vector<std::string> paths;
  Walk(dir, pattern, paths, 0);
  for (std::string& line : paths) {
    std::replace(line.begin(), line.end(), '\\', '/');
    // The prefix is searched anywhere in the line because the walk puts the local directory in
    // front: "/home/dev/zeph/data/room/a.dat" becomes "room/a.dat". A line without the prefix
    // stays whole.
    const size_t at = g_list.prefix.empty() ? std::string::npos : line.find(g_list.prefix);
    if (at != std::string::npos) line.erase(0, at + g_list.prefix.size());
    g_list.names.push_back(std::move(line));
  }
  return static_cast<int>(g_list.names.size());
}

int HostFileListFromNames(const char* const* names, int count) {
  g_list.names.clear();
  g_list.current = g_list.top = 0;
  for (int i = 0; names && i < count; ++i)
    if (names[i]) g_list.names.emplace_back(names[i]);
  return static_cast<int>(g_list.names.size());
}

int HostFileListCount() { return static_cast<int>(g_list.names.size()); }

// The pointer goes into the list's own string, so it is good only until the list is rebuilt or
// HostShutdown runs.
const char* HostFileListName(int index) {
  if (index < 0 || index >= HostFileListCount()) return nullptr;
  return g_list.names[static_cast<size_t>(index)].c_str();
}

int HostFileListCurrent() { return g_list.current; }
int HostFileListTop() { return g_list.top; }

const char* HostFileListDraw(uint32_t trigger, int x, int y) {
  const int count = HostFileListCount();
  if (count == 0) return nullptr;
  int current = g_list.current;
  if (trigger & PAD_UP) current -= 1;
  if (trigger & PAD_DOWN) current += 1;
  if (trigger & PAD_L1) current -= HOST_LIST_VISIBLE / 2;
  if (trigger & PAD_R1) current += HOST_LIST_VISIBLE / 2;
  current = std::clamp(current, 0, count - 1);
  int top = g_list.top;
  if (current < top) top = current;
  if (current >= top + HOST_LIST_VISIBLE) top = current - HOST_LIST_VISIBLE + 1;
  top = std::clamp(top, 0, std::max(0, count - HOST_LIST_VISIBLE));
  g_list.current = current;
  g_list.top = top;
  for (int i = 0; i < HOST_LIST_VISIBLE && top + i < count; ++i)
    SysDbgPrint(x, y + i * HOST_LIST_PITCH, top + i == current ? 3 : 7, 0, "%s", HostFileListName(top + i));
  return HostFileListName(current);
}
