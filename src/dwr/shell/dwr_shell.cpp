/*
 * Turns host paths into shell item-ID lists and back, and carries out file requests and folder or
 * file dialogs. A list is a row of items, each a 16-bit little-endian count that includes its own
 * two bytes, then one path component; a zero count ends the row. An empty vector stands for
 * failure, while the two bytes {0, 0} stand for the root, which is also the desktop folder. Copy,
 * move, delete and rename requests meet in one operation function, which resolves names and passes
 * entries to helpers answering true or false.
 */
#include "dwr/shell/dwr_shell.h"

#include <fcntl.h>
#include <pwd.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "dwr/files/dwr_fs.h"
#include "dwr/files/dwr_path.h"
#include "dwr/files/dwr_stream.h"
#include "dwr/text/dwr_string.h"

namespace fs = std::filesystem;

// --- The shell allocator -----------------------------------------------------------------------------

void* DwrShellMalloc::Alloc(size_t bytes) {
  // A request for zero bytes still asks for one, because malloc(0) may return null and callers
  // read null as failure.
  void* block = std::malloc(bytes ? bytes : 1);
  if (block) ++allocations_;
  return block;
}

void DwrShellMalloc::Free(void* block) {
  // Null returns before the counter, so the frees counted match real blocks, just as failed
  // allocations are not counted.
  if (!block) return;
  ++frees_;
  std::free(block);
}

DwrShellMalloc* DwrShellGetMalloc() {
  static DwrShellMalloc allocator;
  return &allocator;
}

namespace {
// Held by the two wrappers below, so that a block and its counter change together when several
// threads allocate.
std::mutex g_mallocMutex;
}

void* DwrShellAlloc(size_t bytes) {
  std::lock_guard<std::mutex> lock(g_mallocMutex);
  return DwrShellGetMalloc()->Alloc(bytes);
}

void DwrShellFree(void* block) {
  std::lock_guard<std::mutex> lock(g_mallocMutex);
  DwrShellGetMalloc()->Free(block);
}

// --- Items -------------------------------------------------------------------------------------------

namespace {

uint16_t Count(const uint8_t* p) { return DwrLoadLE16(p); }

// The count at an offset of a vector, or -1 when the count itself lies outside it.
int CountAt(const DwrItemIdList& list, size_t offset) {
  if (offset + 2 > list.size()) return -1;
  return Count(list.data() + offset);
}

// The offset of the terminator of a valid list.
size_t TerminatorOffset(const DwrItemIdList& list) {
  // This walk has no bounds check, so callers run DwrItemIdListValid first.
  size_t offset = 0;
  while (Count(list.data() + offset) != 0) offset += Count(list.data() + offset);
  return offset;
}

// One item must stay one path component: a slash would add levels, "." and ".." would change them,
// and a zero byte would cut the path short in C calls.
bool ValidComponent(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The components of a host path, "." dropped and ".." folded.
std::vector<std::string> Components(const std::string& host) {
  std::vector<std::string> out;
  for (const fs::path& part : fs::path(host).lexically_normal()) {
    const std::string s = part.string();
    // Iterating "/a/b/" yields "/", "a", "b" and an empty last part; just the two names may become
    // items.
    if (s.empty() || s == "/" || s == ".") continue;
    // lexically_normal has already folded the inner "..", so one that is left leads a relative
    // path and is dropped.
    if (s == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(s);
  }
  return out;
}

// Joins the items under a single terminator: "a" and "bc" give 3,0,'a',4,0,'b','c',0,0. No
// components give {0, 0}, the root, while a component too long for an item gives an empty vector.
DwrItemIdList ListOfComponents(const std::vector<std::string>& components) {
  DwrItemIdList list;
  for (const std::string& c : components) {
    const DwrItemIdList item = DwrItemIdListMakeItem(c);
    if (item.empty()) return {};
    // Each made item carries its own terminator; those two bytes are left out here, or the list
    // would end after its first item.
    list.insert(list.end(), item.begin(), item.end() - 2);
  }
  list.push_back(0);
  list.push_back(0);
  return list;
}

// Follows links, so a link to a folder counts as a folder. Errors and missing paths give false.
bool IsDirectoryHost(const std::string& host) {
  std::error_code ec;
  return fs::is_directory(host, ec);
}

}  // namespace

// Byte size including the terminator, 0 for null. Items of 3 and 4 bytes give 3 + 4 + 2 = 9.
// Nothing bounds the walk, so the pointer must lead to a terminated list.
size_t DwrItemIdListSize(const uint8_t* list) {
  if (!list) return 0;
  size_t offset = 0;
  for (;;) {
    const uint16_t c = Count(list + offset);
    if (c < 2) return offset + 2;  // the terminator (a count of 1 ends the walk as well)
    offset += c;
  }
}

// Walks the counts without reading past the vector. An empty vector fails, since it lacks even a
// terminator; bytes after the terminator are not looked at.
bool DwrItemIdListValid(const DwrItemIdList& list) {
  size_t offset = 0;
  for (;;) {
    const int c = CountAt(list, offset);
    if (c < 0) return false;
    if (c == 0) return true;
    // The extra 2 demands room for the next count as well. An item of 3 bytes at offset 0
    // therefore needs a vector of at least 5. A count of 1 is refused because it cannot cover its
    // own two bytes.
    if (c < 2 || offset + static_cast<size_t>(c) + 2 > list.size()) return false;
    offset += static_cast<size_t>(c);
  }
}

// Builds a complete one-item list, so "bc" becomes 4,0,'b','c',0,0. The count must fit 16 bits,
// which limits a component to 65,533 bytes; a longer one gives an empty vector.
DwrItemIdList DwrItemIdListMakeItem(std::string_view component) {
  if (component.size() > 0xFFFF - 2) return {};
  const size_t count = component.size() + 2;
  DwrItemIdList item;
  item.resize(2);
  item.reserve(count + 2);
  DwrStoreLE16(item.data(), static_cast<uint16_t>(count));
  item.insert(item.end(), component.begin(), component.end());
  item.push_back(0);
  item.push_back(0);
  return item;
}

// Copies the first item out as a list of its own. Null gives an empty vector and a list without
// items gives {0, 0}; BindToObject rejects both by their size of at most 2.
DwrItemIdList DwrItemIdListFirst(const uint8_t* list) {
  if (!list) return {};
  const uint16_t c = Count(list);
  if (c < 2) return {0, 0};
  DwrItemIdList out(list, list + c);
  out.push_back(0);
  out.push_back(0);
  return out;
}

// An empty vector is neutral here, which lets DwrItemIdListFromPath start from one and append item
// by item. If both sides are filled and either is malformed, the result is empty.
DwrItemIdList DwrItemIdListAppend(const DwrItemIdList& a, const DwrItemIdList& b) {
  if (b.empty()) return a;
  if (a.empty()) return b;
  if (!DwrItemIdListValid(a) || !DwrItemIdListValid(b)) return {};
  DwrItemIdList out(a.begin(), a.begin() + static_cast<ptrdiff_t>(TerminatorOffset(a)));
  // The terminator of `a` was left out above; the + 2 takes over that of `b`, so the result has
  // exactly one.
  out.insert(out.end(), b.begin(), b.begin() + static_cast<ptrdiff_t>(TerminatorOffset(b) + 2));
  return out;
}

// Cuts the list at the start of its last item, so the list of /a/bc becomes that of /a. A single
// item and the root both give {0, 0}; a malformed list gives an empty vector.
DwrItemIdList DwrItemIdListParent(const DwrItemIdList& list) {
  if (list.empty()) return {};
  if (!DwrItemIdListValid(list)) return {};
  size_t offset = 0, last = 0;
  while (Count(list.data() + offset) != 0) {
    last = offset;
    offset += Count(list.data() + offset);
  }
  DwrItemIdList out(list.begin(), list.begin() + static_cast<ptrdiff_t>(last));
  out.push_back(0);
  out.push_back(0);
  return out;
}

// Checks and walks in one pass, remembering where the latest item began. The root has no last item
// and gives {0, 0}; a broken count anywhere before the terminator gives an empty vector.
DwrItemIdList DwrItemIdListLast(const DwrItemIdList& list) {
  if (list.empty()) return {};
  size_t offset = 0;
  const uint8_t* last = nullptr;
  for (;;) {
    const int c = CountAt(list, offset);
    if (c < 0) return {};
    if (c == 0) break;
    if (c < 2 || offset + static_cast<size_t>(c) + 2 > list.size()) return {};
    last = list.data() + offset;
    offset += static_cast<size_t>(c);
  }
  return last ? DwrItemIdListFirst(last) : DwrItemIdList{0, 0};
}

// Writes '/' and the name for each item, and "/" when there are none. One unusable name voids the
// whole path, so callers can take an empty string as "no path".
std::string DwrItemIdListGetPath(const DwrItemIdList& list) {
  if (list.empty() || !DwrItemIdListValid(list)) return {};
  std::string path;
  size_t offset = 0;
  while (Count(list.data() + offset) != 0) {
    const uint16_t c = Count(list.data() + offset);
    // The name is not zero-terminated in the list; its length is the count less the two count
    // bytes.
    const std::string_view name(reinterpret_cast<const char*>(list.data() + offset + 2), c - 2u);
    if (!ValidComponent(name)) return {};
    path += '/';
    path += name;
    offset += c;
  }
  return path.empty() ? std::string("/") : path;
}

// --- Folders -----------------------------------------------------------------------------------------

DwrShellFolder::DwrShellFolder(DwrItemIdList absolute) : absolute_(std::move(absolute)) {
  // An empty vector has no terminator to stop a walk, so it is replaced by the desktop's list.
  if (absolute_.empty()) absolute_ = {0, 0};
}

std::string DwrShellFolder::HostPath() const { return DwrItemIdListGetPath(absolute_); }

// Produces a list relative to this folder, in a block the caller releases with DwrShellFree.
// `*out` is cleared before the other checks, so it is null after each later failure.
int32_t DwrShellFolder::ParseDisplayName(const std::string& path, uint8_t** out) {
  if (!out) return E_FAIL;
  *out = nullptr;
  if (path.empty()) return E_FAIL;
  const std::string base = HostPath();
  if (base.empty()) return E_FAIL;
  const bool desktop = base == "/";
  // A leading slash or backslash, or a colon anywhere, marks a path that is not joined to this
  // folder. The desktop joins nothing either.
  const bool relative = path[0] != '/' && path[0] != '\\' && path.find(':') == std::string::npos;
  const std::string host = DwrHostPath(!desktop && relative ? DwrPathJoin(base, path) : path);
  if (host.empty()) return E_FAIL;
  std::vector<std::string> components = Components(host);
  if (!desktop) {
    const std::vector<std::string> own = Components(base);
    // Compares whole components rather than text, so /home/user is not taken to lie under
    // /home/us.
    if (components.size() < own.size() || !std::equal(own.begin(), own.end(), components.begin())) return E_FAIL;
    // Removes the folder's own part. With base /home/u and path docs/a, the four components home,
    // u, docs, a shrink to docs, a. A path equal to the base leaves none, which is the valid list
    // {0, 0}.
    components.erase(components.begin(), components.begin() + static_cast<ptrdiff_t>(own.size()));
  }
  const DwrItemIdList list = ListOfComponents(components);
  if (list.empty()) return E_FAIL;
  auto* block = static_cast<uint8_t*>(DwrShellAlloc(list.size()));
  if (!block) return E_FAIL;
  std::memcpy(block, list.data(), list.size());
  *out = block;
  return S_OK;
}

// Uses just the first item of `relative`, so callers may pass the tail of a longer list and
// descend one level per call. The result is null unless the child is an existing directory.
std::unique_ptr<DwrShellFolder> DwrShellFolder::BindToObject(const uint8_t* relative) {
  const DwrItemIdList item = DwrItemIdListFirst(relative);
  if (item.size() <= 2) return nullptr;
  DwrItemIdList child = DwrItemIdListAppend(absolute_, item);
  const std::string path = DwrItemIdListGetPath(child);
  if (path.empty() || !IsDirectoryHost(path)) return nullptr;
  return std::make_unique<DwrShellFolder>(std::move(child));
}

// Compares the first items of both lists by name, byte by byte. A list without items sorts first.
// Order travels in the low 16 bits of the result, while null arguments give the negative E_FAIL.
int32_t DwrShellFolder::CompareIDs(uint32_t, const uint8_t* a, const uint8_t* b) {
  if (!a || !b) return E_FAIL;
  const uint16_t ca = Count(a), cb = Count(b);
  int result;
  if (ca < 2 || cb < 2) {
    result = (ca < 2 && cb < 2) ? 0 : (ca < 2 ? -1 : 1);
  } else {
    const std::string_view na(reinterpret_cast<const char*>(a + 2), ca - 2u);
    const std::string_view nb(reinterpret_cast<const char*>(b + 2), cb - 2u);
    const int c = na.compare(nb);
    result = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  // Going through uint16_t keeps the result non-negative: -1 becomes 0xFFFF, or 65535, which
  // callers can tell from E_FAIL. DwrItemIdListCompare casts the low half back to int16_t and gets
  // -1 again.
  return static_cast<int32_t>(static_cast<uint16_t>(static_cast<int16_t>(result)));
}

std::string DwrShellFolder::GetDisplayNameOf(const uint8_t* relative) {
  if (!relative) return {};
  const uint16_t c = Count(relative);
  // A list without items names the folder itself. The root has no last component, so its path
  // serves as its name.
  if (c < 2) {
    const std::string own = HostPath();
    return own == "/" ? own : DwrGetFileName(own);
  }
  const std::string_view name(reinterpret_cast<const char*>(relative + 2), c - 2u);
  return ValidComponent(name) ? std::string(name) : std::string();
}

std::unique_ptr<DwrShellFolder> DwrShellGetDesktopFolder() { return std::make_unique<DwrShellFolder>(DwrItemIdList{0, 0}); }

// --- The pool ----------------------------------------------------------------------------------------

DwrShellItemList::DwrShellItemList() : malloc_(DwrShellGetMalloc()) {}

DwrShellItemList::~DwrShellItemList() { ReleaseAll(); }

uint8_t** DwrShellItemList::NewSlot() {
  // Each cell is allocated on its own, so a slot address handed out earlier stays valid when the
  // vector grows. The slot starts as null, which ReleaseAll skips.
  cells_.push_back(std::make_unique<uint8_t*>(nullptr));
  return cells_.back().get();
}

// Frees the blocks stored in the slots, so these must come from DwrShellAlloc. Slot addresses are
// dead afterwards and GetMalloc returns null.
void DwrShellItemList::ReleaseAll() {
  for (auto& cell : cells_)
    if (*cell) DwrShellFree(*cell);
  cells_.clear();
  cells_.shrink_to_fit();
  malloc_ = nullptr;
}

DwrShellMalloc* DwrShellItemList::GetMalloc() { return malloc_; }

// --- List operations ---------------------------------------------------------------------------------

std::unique_ptr<DwrShellFolder> DwrItemIdListBindFolder(const DwrItemIdList& list) {
  if (list.empty() || !DwrItemIdListValid(list)) return nullptr;
  std::unique_ptr<DwrShellFolder> current = DwrShellGetDesktopFolder();
  size_t offset = 0;
  while (Count(list.data() + offset) != 0) {
    // BindToObject finishes before the assignment destroys the old folder, so each level can be
    // replaced by its child in place.
    current = current->BindToObject(list.data() + offset);
    if (!current) return nullptr;
    offset += Count(list.data() + offset);
  }
  return current;
}

// Orders two lists level by level and gives -1, 0 or 1. Empty vectors come first, and a list that
// ends earlier precedes one that goes on, so /a comes before /a/b.
int DwrItemIdListCompare(const DwrItemIdList& a, const DwrItemIdList& b) {
  if (a.empty() && b.empty()) return 0;
  if (a.empty()) return -1;
  if (b.empty()) return 1;
  if (!DwrItemIdListValid(a) || !DwrItemIdListValid(b)) {
    // Malformed lists cannot be walked, so their raw bytes decide, and then their lengths.
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return c != 0 ? (c < 0 ? -1 : 1) : (a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0));
  }
  std::unique_ptr<DwrShellFolder> folder = DwrShellGetDesktopFolder();
  size_t pa = 0, pb = 0;
  for (;;) {
    const uint16_t ca = Count(a.data() + pa), cb = Count(b.data() + pb);
    if (ca == 0) return cb == 0 ? 0 : -1;
    if (cb == 0) return 1;
    const int32_t hr = folder->CompareIDs(0, a.data() + pa, b.data() + pb);
    if (hr < 0) return 0;
    const auto code = static_cast<int16_t>(hr & 0xFFFF);
    if (code != 0) return code;
    // Reached when the names at this level are equal, so the folder bound from `a` serves both
    // lists. If it cannot be bound, as with a plain file, the comparison ends with 0.
    folder = folder->BindToObject(a.data() + pa);
    if (!folder) return 0;
    pa += ca;
    pb += cb;
  }
}

// Gives the absolute list of a path, or an empty vector when parsing fails. The block from the
// parser belongs to the pool, whose destructor frees it on each return.
DwrItemIdList DwrItemIdListFromPath(const std::string& path) {
  std::unique_ptr<DwrShellFolder> desktop = DwrShellGetDesktopFolder();
  DwrShellItemList pool;
  uint8_t** slot = pool.NewSlot();
  const int32_t hr = desktop->ParseDisplayName(path, slot);
  desktop.reset();
  DwrItemIdList result;
  if (hr == S_OK && *slot) {
    const uint8_t* p = *slot;
    // The loop below would leave `result` empty for the root, which would read as failure.
    if (Count(p) == 0) return {0, 0};
    while (Count(p) != 0) {
      result = DwrItemIdListAppend(result, DwrItemIdListFirst(p));
      p += Count(p);
    }
  }
  return result;
}

std::string DwrShellGetDisplayName(DwrShellFolder* folder, const uint8_t* relative) {
  if (!folder || !relative) return {};
  return folder->GetDisplayNameOf(relative);
}

int DwrShellGetSmallIconIndex(const uint8_t* list, bool open) {
  const std::string path = DwrApiSHGetPathFromIDList(list);
  // A path that is missing or cannot be formed gets the file icon, since just an existing
  // directory takes the other branch.
  if (path.empty() || !IsDirectoryHost(path)) return DWR_ICON_FILE;
  return open ? DWR_ICON_FOLDER_OPEN : DWR_ICON_FOLDER;
}

// Works out the bits from the file system at the moment of the call. A result of 0 means that
// there is no path or no such entry.
uint32_t DwrShellGetAttributes(const uint8_t* list) {
  const std::string path = DwrApiSHGetPathFromIDList(list);
  if (path.empty()) return 0;
  struct stat link{};
  // lstat looks at the entry itself, so a link with a missing target still has attributes.
  // IsDirectoryHost and access follow the link: one to a folder gets both the link and folder
  // bits, a broken one the link, stream and read-only bits.
  if (lstat(path.c_str(), &link) != 0) return 0;
  uint32_t bits = SFGAO_FILESYSTEM;
  if (path != "/") bits |= SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANRENAME | SFGAO_CANDELETE;
  if (S_ISLNK(link.st_mode)) bits |= SFGAO_LINK;
  if (IsDirectoryHost(path)) {
    bits |= SFGAO_FOLDER | SFGAO_FILESYSANCESTOR;
    if (DwrHasSubdirectories(path)) bits |= SFGAO_HASSUBFOLDER;
  } else {
    bits |= SFGAO_STREAM;
  }
  if (access(path.c_str(), W_OK) != 0) bits |= SFGAO_READONLY;
  const std::string name = DwrGetFileName(path);
  if (!name.empty() && name[0] == '.') bits |= SFGAO_HIDDEN;
  return bits;
}

// --- File operations ---------------------------------------------------------------------------------

namespace {

// Looks at the last component only; a '*' in a folder name higher up does not start a search.
bool HasWildcard(const std::string& path) {
  return DwrGetFileName(path).find_first_of("*?") != std::string::npos;
}

bool EntryExists(const std::string& host) {
  std::error_code ec;
  // Does not follow links, so a broken link counts as an existing entry and its name as taken.
  return fs::exists(fs::symlink_status(host, ec));
}

// The host paths a source names; empty when it names nothing.
std::vector<std::string> ExpandSource(const std::string& source) {
  std::vector<std::string> out;
  if (source.empty()) return out;
  if (!HasWildcard(source)) {
    std::string host = DwrHostPath(source);
    // A plain name is passed on without a check that it exists; the copy, move, trash and remove
    // helpers fail on a missing one.
    if (!host.empty()) out.push_back(std::move(host));
    return out;
  }
  const std::string dir = DwrHostPath(DwrGetParentDir(source));
  if (dir.empty()) return out;
  DwrFindData data;
  DwrSearchHandle search = DwrApiFindFirstFile(source, &data);
  if (!search) return out;
  do {
    // The search returns bare names, so the folder is put back in front. For the root an empty
    // string is used, giving "/x" instead of "//x".
    if (data.name != "." && data.name != "..") out.push_back((dir == "/" ? "" : dir) + "/" + data.name);
  } while (DwrApiFindNextFile(search, &data));
  DwrApiFindClose(search);
  return out;
}

bool Inside(const std::string& path, const std::string& folder) {
  const std::string a = fs::path(path).lexically_normal().string();
  std::string b = fs::path(folder).lexically_normal().string();
  if (a == b) return true;
  // The closing slash stops a false match: /a/bc starts with /a/b but not with /a/b/. Equal paths
  // were already answered with true.
  if (!b.empty() && b.back() != '/') b += '/';
  return a.rfind(b, 0) == 0;
}

bool RemoveEntry(const std::string& host) {
  std::error_code ec;
  // The type is that of the entry itself, so a link to a folder takes the last line and the
  // folder's contents stay.
  const fs::file_status st = fs::symlink_status(host, ec);
  if (ec || !fs::exists(st)) return false;
  if (fs::is_directory(st)) return fs::remove_all(host, ec) != static_cast<std::uintmax_t>(-1) && !ec;
  return fs::remove(host, ec) && !ec;  // a link is removed itself
}

bool CopyEntry(const std::string& source, const std::string& target) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(source, ec);
  if (ec || !fs::exists(st)) return false;
  // Copying a folder into itself would keep meeting its own output; the same test refuses copying
  // an entry onto itself.
  if (Inside(target, source)) return false;
  fs::create_directories(fs::path(target).parent_path(), ec);
  // Failure to create the parent is not reported here, since the copy that follows fails and sets
  // the error anew.
  ec.clear();
  if (fs::is_symlink(st)) {
    // copy_symlink does not replace an existing name, so an old file or link is removed first. A
    // directory is left alone and makes the copy fail.
    if (EntryExists(target) && !fs::is_directory(fs::symlink_status(target, ec))) fs::remove(target, ec);
    ec.clear();
    fs::copy_symlink(source, target, ec);
    return !ec;
  }
  if (fs::is_directory(st)) {
    fs::create_directories(target, ec);
    if (ec) return false;
    // An existing target folder is merged: files of the same name are replaced and others stay.
    // Links inside are copied as links.
    fs::copy(source, target,
             fs::copy_options::recursive | fs::copy_options::copy_symlinks | fs::copy_options::overwrite_existing, ec);
    return !ec;
  }
  // With a link in place, copy_file would overwrite the file it points to. Removing the link first
  // makes the target a file of its own.
  if (EntryExists(target) && fs::is_symlink(fs::symlink_status(target, ec))) fs::remove(target, ec);
  ec.clear();
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  return !ec;
}

bool MoveEntry(const std::string& source, const std::string& target) {
  std::error_code ec;
  if (!EntryExists(source) || Inside(target, source)) return false;
  fs::create_directories(fs::path(target).parent_path(), ec);
  ec.clear();
  fs::rename(source, target, ec);
  if (!ec) return true;
  // rename cannot cross file systems, so just that error leads to copy and delete. The source is
  // removed only after a complete copy; if removal fails, the answer is false and the copy
  // remains.
  if (ec != std::errc::cross_device_link) return false;
  return CopyEntry(source, target) && RemoveEntry(source);
}

std::string PercentEncode(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken as unsigned because isalnum does not accept negative values and the shift must
  // give an index from 0 to 15. A space, 0x20, becomes "%20".
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Into the desktop's trash with its restore record; false (and the entry kept) when that cannot be.
bool MoveToTrash(const std::string& host) {
  const std::string trash = DwrShellTrashDirectory();
  if (trash.empty()) return false;
  const std::string files = trash + "/files", info = trash + "/info";
  std::error_code ec;
  fs::create_directories(files, ec);
  fs::create_directories(info, ec);
  chmod(trash.c_str(), 0700);
  const std::string name = fs::path(host).filename().string();
  // A path with a closing slash has no file name, so it ends here and the entry stays.
  if (name.empty()) return false;

  char date[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
  const std::string record = "[Trash Info]\nPath=" + PercentEncode(fs::absolute(host).lexically_normal().string()) +
                             "\nDeletionDate=" + date + "\n";

  for (int n = 1; n < 10000; ++n) {
    // The first try uses the plain name, later ones a number: "x", "x.2", "x.3", up to "x.9999".
    const std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
    const std::string infoPath = info + "/" + candidate + ".trashinfo";
    // O_EXCL makes creating the record claim the name: if another process holds it, the open fails
    // with EEXIST and the next name is tried. The record therefore has to come before the move.
    const int fd = open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    const bool written = write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    close(fd);
    const std::string target = files + "/" + candidate;
    // The name may be taken in the files folder without having a record. Our record is then
    // withdrawn, or it would describe someone else's entry.
    if (!written || EntryExists(target)) {
      unlink(infoPath.c_str());
      if (!written) return false;
      continue;
    }
    if (rename(host.c_str(), target.c_str()) == 0) return true;
    // The move failed, for instance because the trash is on another file system. The record is
    // removed so that none is left without an entry.
    unlink(infoPath.c_str());
    return false;
  }
  return false;
}

bool RenameEntry(const std::string& newName, const std::string& oldName) {
  const std::string from = DwrHostPath(oldName);
  if (from.empty() || newName.empty()) return false;
  // A new name without separators stays in the old folder: /t/a renamed to "b" becomes /t/b.
  // Otherwise it is resolved as a path of its own.
  const bool bare = newName.find_first_of("/\\") == std::string::npos;
  const std::string to = bare ? fs::path(from).parent_path().string() + "/" + newName
                              : DwrHostPath(newName, DwrPathUse::Create);
  if (to.empty() || EntryExists(to)) return false;
  // RENAME_NOREPLACE lets the kernel refuse a taken name in the same step, closing the gap after
  // the check above. EINVAL or ENOSYS mean that the flag is not supported, and then a second check
  // and a plain rename take over.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  return !EntryExists(to) && rename(from.c_str(), to.c_str()) == 0;
}

bool ConfirmDelete(size_t count, bool undo) {
  const std::string text = undo ? DwrStringFormat("Move %zu item(s) to the trash?", count)
                                : DwrStringFormat("Delete %zu item(s) for good?", count);
  return DwrApiMessageBox(text, "Delete", MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

std::string DwrShellTrashDirectory() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored, as the XDG base directory rules ask. HOME comes next,
  // then the user database; an empty result makes MoveToTrash fail.
  if (data && data[0] == '/') return std::string(data) + "/Trash";
  const char* home = std::getenv("HOME");
  std::string h = home && *home ? home : "";
  if (h.empty()) {
    if (const passwd* pw = getpwuid(getuid())) h = pw->pw_dir ? pw->pw_dir : "";
  }
  return h.empty() ? std::string() : h + "/.local/share/Trash";
}

// Returns 1 when everything succeeded, and 0 for any failure, a declined question or arguments
// that do not fit. A 0 does not mean that nothing changed, since the delete, copy and move loops
// carry on after a failed entry.
int DwrShellOperation(void*, uint32_t function, const std::vector<std::string>& destinations,
                      const std::vector<std::string>& sources, uint32_t flags) {
  if (sources.empty()) return 0;
  if (function == FO_RENAME) {
    if (destinations.empty()) return 0;
    return RenameEntry(destinations[0], sources[0]) ? 1 : 0;
  }
  if (function == FO_DELETE) {
    std::vector<std::string> entries;
    bool ok = true;
    // All sources are expanded before anything is removed, so the question shows the real number
    // of entries and a "no" leaves them all in place.
    for (const std::string& s : sources) {
      std::vector<std::string> found = ExpandSource(s);
      if (found.empty()) ok = false;
      entries.insert(entries.end(), found.begin(), found.end());
    }
    const bool undo = (flags & FOF_ALLOWUNDO) != 0;
    if (!entries.empty() && !(flags & FOF_NOCONFIRMATION) && !ConfirmDelete(entries.size(), undo)) return 0;
    // The action stands to the left of `&& ok`; the other way round, the first failure would skip
    // all remaining entries.
    for (const std::string& e : entries) ok = (undo ? MoveToTrash(e) : RemoveEntry(e)) && ok;
    return ok ? 1 : 0;
  }
  if (function != FO_COPY && function != FO_MOVE) return 0;
  // Equal counts pair each source with its own destination; otherwise a single destination serves
  // them all. The counts alone decide, not FOF_MULTIDESTFILES.
  const bool pairwise = destinations.size() == sources.size();
  if (!pairwise && destinations.size() != 1) return 0;

  bool ok = true;
  for (size_t i = 0; i < sources.size(); ++i) {
    const std::string& destination = pairwise ? destinations[i] : destinations[0];
    const std::vector<std::string> found = ExpandSource(sources[i]);
    if (found.empty()) {
      ok = false;
      continue;
    }
    const std::string target = DwrHostPath(destination, DwrPathUse::Create);
    if (target.empty()) {
      ok = false;
      continue;
    }
    // Decides whether the target is a folder to fill or the new name itself. Two sources x and y
    // with target /b give /b/x and /b/y. One plain source x gives /b, or /b/x when /b is already a
    // directory.
    const bool intoFolder = !pairwise || HasWildcard(sources[i]) || found.size() > 1;
    for (const std::string& source : found) {
      std::string to = target;
      if (intoFolder || IsDirectoryHost(target)) to = (target == "/" ? "" : target) + "/" + fs::path(source).filename().string();
      ok = (function == FO_COPY ? CopyEntry(source, to) : MoveEntry(source, to)) && ok;
    }
  }
  return ok ? 1 : 0;
}

int DwrShellFileOperation(void* owner, const std::vector<std::string>& destinations,
                          const std::vector<std::string>& sources, uint32_t function) {
  return DwrShellOperation(owner, function, destinations, sources, FOF_ALLOWUNDO | FOF_MULTIDESTFILES);
}

int DwrShellCopy(void* owner, const std::vector<std::string>& destinations, const std::vector<std::string>& sources) {
  return DwrShellFileOperation(owner, destinations, sources, FO_COPY);
}

int DwrShellMove(void* owner, const std::vector<std::string>& destinations, const std::vector<std::string>& sources) {
  return DwrShellFileOperation(owner, destinations, sources, FO_MOVE);
}

namespace {
// Makes one destination per source, the folder joined with the source's last name, so the counts
// match and DwrShellOperation pairs them.
std::vector<std::string> JoinedInto(const std::string& folder, const std::vector<std::string>& sources) {
  std::vector<std::string> out;
  out.reserve(sources.size());
  for (const std::string& s : sources) out.push_back(DwrPathJoin(folder, DwrGetFileName(s)));
  return out;
}
}  // namespace

int DwrShellCopyInto(void* owner, const std::string& folder, const std::vector<std::string>& sources) {
  return DwrShellFileOperation(owner, JoinedInto(folder, sources), sources, FO_COPY);
}

int DwrShellMoveInto(void* owner, const std::string& folder, const std::vector<std::string>& sources) {
  return DwrShellFileOperation(owner, JoinedInto(folder, sources), sources, FO_MOVE);
}

int DwrShellDelete(void* owner, const std::vector<std::string>& list, bool allowUndo, bool confirm) {
  // Without FOF_ALLOWUNDO the entries are removed for good instead of moved to the trash. The
  // confirm switch is inverted, because the flag suppresses the question.
  const uint32_t flags = (allowUndo ? FOF_ALLOWUNDO : 0u) | (confirm ? 0u : FOF_NOCONFIRMATION);
  return DwrShellOperation(owner, FO_DELETE, {}, list, flags);
}

bool DwrShellRename(void* owner, const std::string& newName, const std::string& oldName) {
  return DwrShellOperation(owner, FO_RENAME, {newName}, {oldName}, FOF_ALLOWUNDO) == 1;
}

int DwrShellOpen(void* owner, const std::string& file) {
  // Shell execution reports success by values above 32: SE_RESULT_OK, 42, gives 1 and
  // SE_ERR_NOASSOC, 31, gives 0.
  return DwrApiShellExecute(owner, "", file, "", "", SW_SHOWNORMAL) > 32 ? 1 : 0;
}

// --- Dialogs -----------------------------------------------------------------------------------------

int DwrBrowseCallback(void* window, uint32_t message, intptr_t, intptr_t data) {
  if (message != BFFM_INITIALIZED || data == 0) return 0;
  // The pointer leads to the DwrBrowseData on the stack of DwrBrowseForFolder, so it holds only
  // while that call runs. Empty fields send nothing and leave the browser's own settings.
  const auto* d = reinterpret_cast<const DwrBrowseData*>(data);
  if (!d->caption.empty()) DwrApiSetWindowText(window, d->caption);
  if (!d->okText.empty()) DwrApiSetDlgItemText(window, 1, d->okText);
  if (!d->initialFolder.empty())
    DwrApiSendMessage(window, DwrIsNT() ? BFFM_SETSELECTIONW : BFFM_SETSELECTIONA, 1,
                      reinterpret_cast<intptr_t>(d->initialFolder.c_str()));
  return 0;
}

std::string DwrBrowseForFolder(void* owner, const std::string& caption, const std::string& title,
                               const std::string& okText, const std::string& initialFolder, uint32_t flags,
                               DwrDialogStatus* status) {
  DwrBrowseData data{caption, okText, initialFolder};
  DwrBrowseInfo info;
  info.owner = owner;
  info.title = title;
  info.flags = flags;
  info.callback = DwrBrowseCallback;
  info.callbackData = reinterpret_cast<intptr_t>(&data);
  uint8_t* list = DwrApiSHBrowseForFolder(info, status);
  if (!list) return {};
  // The path must be read before the list is freed. Freeing it is this function's duty, and the
  // caller gets just the string.
  const std::string path = DwrApiSHGetPathFromIDList(list);
  DwrShellFree(list);
  return path;
}

std::string DwrBrowseForFolder(void* owner, const std::string& caption, const std::string& title,
                               const std::string& initialFolder, DwrDialogStatus* status) {
  // The empty button text makes DwrBrowseCallback leave the OK button as it is.
  return DwrBrowseForFolder(owner, caption, title, "", initialFolder, BIF_RETURNONLYFSDIRS, status);
}

std::string DwrGetOpenFileName(void* owner, std::string_view filter, const std::string& initialFolder,
                               const std::string& initialFile, DwrDialogStatus* status) {
  DwrFileDialogInfo info;
  info.owner = owner;
  info.filter = filter;
  info.filterIndex = 1;
  info.initialDirectory = initialFolder;
  // The open dialog takes its preselected name from this field, while the save dialog below takes
  // it from fileName.
  info.initialSelection = initialFile;
  info.flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_NONETWORKBUTTON;
  return DwrApiGetOpenFileName(info, status);
}

std::string DwrGetSaveFileName(void* owner, std::string_view filter, const std::string& initialFolder,
                               const std::string& initialFile, DwrDialogStatus* status) {
  DwrFileDialogInfo info;
  info.owner = owner;
  info.filter = filter;
  info.filterIndex = 1;
  info.fileName = initialFile;
  info.initialDirectory = initialFolder;
  info.flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NONETWORKBUTTON;
  // The dialog writes the chosen filter back into `info`, which is local, so callers of this
  // wrapper receive just the path and the status.
  return DwrApiGetSaveFileName(info, status);
}
