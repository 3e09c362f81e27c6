// The shell namespace of the platform layer and the shell's file operations.
//
// Item-ID lists name entries of the host's file system: a run of items, each a 16-bit little-endian
// byte count (its own two bytes included) and then one path component in UTF-8, ended by a count of
// 0. The empty list (two zero bytes) is the desktop: the file-system root. An item whose component is
// empty, "." or "..", or holds '/' or a zero byte names no file-system entry (a virtual item).
//
// The file operations copy, move, delete and rename on std::filesystem, taking game paths (through
// DwrHostPath); in every operation with two paths or lists the destination comes first. Deletion
// never follows a symbolic link: a link is removed itself, and a tree is removed without entering
// the links inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dwr/shell/dwr_api.h"

// A list copied by value, terminator included. An empty vector means no list.
using DwrItemIdList = std::vector<uint8_t>;

// --- The shell allocator -----------------------------------------------------------------------------

// The allocator of every list the shell hands out. Blocks carry their size; counts are kept for tests.
class DwrShellMalloc {
 public:
  virtual ~DwrShellMalloc() = default;
  virtual void* Alloc(size_t bytes);
  virtual void Free(void* block);
  uint64_t Allocations() const { return allocations_; }
  uint64_t Frees() const { return frees_; }

 private:
  uint64_t allocations_ = 0;
  uint64_t frees_ = 0;
};
// The process-wide allocator.
DwrShellMalloc* DwrShellGetMalloc();
void* DwrShellAlloc(size_t bytes);
void DwrShellFree(void* block);

// --- Folders -----------------------------------------------------------------------------------------

// A folder of the namespace: the desktop or a directory below it, named by its absolute list.
class DwrShellFolder {
 public:
  explicit DwrShellFolder(DwrItemIdList absolute);
  virtual ~DwrShellFolder() = default;

  // The absolute list of a host or game path below this folder (the desktop takes any path; a
  // relative one goes against the base directory) into a block of the shell allocator. S_OK, or
  // E_FAIL with *out null when the entry does not exist.
  virtual int32_t ParseDisplayName(const std::string& path, uint8_t** out);
  // The folder of the first item of a relative list; null when it is not a directory.
  virtual std::unique_ptr<DwrShellFolder> BindToObject(const uint8_t* relative);
  // Compares the first items of two relative lists by their names (byte order); the comparison is
  // the signed low 16 bits of a success code. A list at its end sorts first.
  virtual int32_t CompareIDs(uint32_t column, const uint8_t* a, const uint8_t* b);
  // The normal display name of the first item of a relative list; empty when there is none.
  virtual std::string GetDisplayNameOf(const uint8_t* relative);

  const DwrItemIdList& Absolute() const { return absolute_; }
  // The host path of the folder ("/" for the desktop).
  std::string HostPath() const;

 private:
  DwrItemIdList absolute_;
};

std::unique_ptr<DwrShellFolder> DwrShellGetDesktopFolder();

// --- The pool of shell-allocated lists ---------------------------------------------------------------

class DwrShellItemList {
 public:
  DwrShellItemList();
  DwrShellItemList(const DwrShellItemList&) = delete;
  DwrShellItemList& operator=(const DwrShellItemList&) = delete;
  virtual ~DwrShellItemList();

  // A new cell holding null, for a shell call to store a list into.
  uint8_t** NewSlot();
  // Frees every list held through the allocator, drops the cells and the allocator.
  virtual void ReleaseAll();
  virtual DwrShellMalloc* GetMalloc();
  size_t Size() const { return cells_.size(); }

 private:
  DwrShellMalloc* malloc_;
  std::vector<std::unique_ptr<uint8_t*>> cells_;
};

// --- Lists -------------------------------------------------------------------------------------------

// Bytes of a list held by pointer, terminator included (the list must be complete); 0 for null.
size_t DwrItemIdListSize(const uint8_t* list);
// Every item lies inside the vector, each count is 0 or at least 2, and a terminator ends the items.
bool DwrItemIdListValid(const DwrItemIdList& list);
// One item (count and component) as a list.
DwrItemIdList DwrItemIdListMakeItem(std::string_view component);

// Its first item as a one-item list; an empty vector for null; two zero bytes when the list is empty.
DwrItemIdList DwrItemIdListFirst(const uint8_t* list);
// a without its terminator followed by b; a copy of a when b is an empty vector, a copy of b when a
// is. A list that is not valid gives an empty vector.
DwrItemIdList DwrItemIdListAppend(const DwrItemIdList& a, const DwrItemIdList& b);
// All items but the last, with a terminator (the parent of a one-item list is the desktop); a copy
// of an empty vector; an empty vector for a list that is not valid.
DwrItemIdList DwrItemIdListParent(const DwrItemIdList& list);
// The last item as a one-item list (two zero bytes for the empty list); an empty vector when the
// vector is empty or an item runs past its end.
DwrItemIdList DwrItemIdListLast(const DwrItemIdList& list);
// The folder of an absolute list (the caller owns it); null when it is not a directory.
std::unique_ptr<DwrShellFolder> DwrItemIdListBindFolder(const DwrItemIdList& list);
// Negative, 0 or positive; a folder sorts before the entries inside it. Empty vectors: 0 when both
// are, else the empty one first.
int DwrItemIdListCompare(const DwrItemIdList& a, const DwrItemIdList& b);
// The absolute list of an existing entry; an empty vector when the path cannot be parsed.
DwrItemIdList DwrItemIdListFromPath(const std::string& path);
// The host path of a list; empty for an empty vector, a list that is not valid or a virtual item.
std::string DwrItemIdListGetPath(const DwrItemIdList& list);

// The item's normal display name, or empty.
std::string DwrShellGetDisplayName(DwrShellFolder* folder, const uint8_t* relative);

enum : int { DWR_ICON_FILE = 0, DWR_ICON_FOLDER = 3, DWR_ICON_FOLDER_OPEN = 4 };
// The small icon of an absolute list's entry: file, folder, or open folder with the open flag.
int DwrShellGetSmallIconIndex(const uint8_t* list, bool open);

enum : uint32_t {
  SFGAO_CANCOPY = 0x1,
  SFGAO_CANMOVE = 0x2,
  SFGAO_CANRENAME = 0x10,
  SFGAO_CANDELETE = 0x20,
  SFGAO_LINK = 0x10000,
  SFGAO_READONLY = 0x40000,
  SFGAO_HIDDEN = 0x80000,
  SFGAO_STREAM = 0x400000,
  SFGAO_FILESYSANCESTOR = 0x10000000,
  SFGAO_FOLDER = 0x20000000,
  SFGAO_FILESYSTEM = 0x40000000,
  SFGAO_HASSUBFOLDER = 0x80000000u,
};
// The attribute bits of an absolute list's entry; 0 when it does not exist.
uint32_t DwrShellGetAttributes(const uint8_t* list);

// --- File operations ---------------------------------------------------------------------------------

enum : uint32_t { FO_MOVE = 1, FO_COPY = 2, FO_DELETE = 3, FO_RENAME = 4 };
enum : uint32_t { FOF_MULTIDESTFILES = 0x1, FOF_NOCONFIRMATION = 0x10, FOF_ALLOWUNDO = 0x40 };

// One operation over lists of game paths. Sources may hold '*' and '?' in their file names. Copy and
// move: with as many destinations as sources each source goes to its own destination, with one
// destination for several sources that destination is a folder; a destination that is an existing
// folder receives the source inside it; missing folders are made; existing files are replaced;
// folders are copied whole, links as links; a folder is never copied or moved into itself. Delete:
// with FOF_ALLOWUNDO into the desktop's trash, else for good; without FOF_NOCONFIRMATION a box asks
// first. 1 when every entry succeeded, else 0 (the others are still done).
int DwrShellOperation(void* owner, uint32_t function, const std::vector<std::string>& destinations,
                      const std::vector<std::string>& sources, uint32_t flags);
// DwrShellOperation with FOF_ALLOWUNDO | FOF_MULTIDESTFILES.
int DwrShellFileOperation(void* owner, const std::vector<std::string>& destinations,
                          const std::vector<std::string>& sources, uint32_t function);
int DwrShellCopy(void* owner, const std::vector<std::string>& destinations, const std::vector<std::string>& sources);
int DwrShellMove(void* owner, const std::vector<std::string>& destinations, const std::vector<std::string>& sources);
// Each source to the folder joined with its file name, in one operation.
int DwrShellCopyInto(void* owner, const std::string& folder, const std::vector<std::string>& sources);
int DwrShellMoveInto(void* owner, const std::string& folder, const std::vector<std::string>& sources);
int DwrShellDelete(void* owner, const std::vector<std::string>& list, bool allowUndo, bool confirm);
// A new name without a separator stays in the old name's folder. False when the old name does not
// exist or the new one does.
bool DwrShellRename(void* owner, const std::string& newName, const std::string& oldName);
// The file's default action (DwrApiShellExecute); 1 when it was started, else 0.
int DwrShellOpen(void* owner, const std::string& file);

// The trash folder of the desktop: $XDG_DATA_HOME/Trash, else ~/.local/share/Trash.
std::string DwrShellTrashDirectory();

// --- Dialogs -----------------------------------------------------------------------------------------

// The chosen folder's host path; empty when cancelled or not available. Empty texts leave the
// browser's own.
std::string DwrBrowseForFolder(void* owner, const std::string& caption, const std::string& title,
                               const std::string& okText, const std::string& initialFolder, uint32_t flags,
                               DwrDialogStatus* status = nullptr);
std::string DwrBrowseForFolder(void* owner, const std::string& caption, const std::string& title,
                               const std::string& initialFolder, DwrDialogStatus* status = nullptr);
// The browser callback: on BFFM_INITIALIZED with data (a DwrBrowseData), sets the caption, the OK
// text and the selection that are not empty. Returns 0.
struct DwrBrowseData {
  std::string caption;
  std::string okText;
  std::string initialFolder;
};
int DwrBrowseCallback(void* window, uint32_t message, intptr_t lParam, intptr_t data);

// Filter lists as DwrFileDialogInfo describes them.
std::string DwrGetOpenFileName(void* owner, std::string_view filter, const std::string& initialFolder,
                               const std::string& initialFile, DwrDialogStatus* status = nullptr);
std::string DwrGetSaveFileName(void* owner, std::string_view filter, const std::string& initialFolder,
                               const std::string& initialFile, DwrDialogStatus* status = nullptr);
