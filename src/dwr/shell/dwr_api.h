// Window, text, shell and dialog calls of the platform layer, with UTF-8 text.
//
// Window handles are DwrWindow pointers (created or not: an uncreated window still keeps its title,
// its handlers and its items). Dialog items are texts kept per window and item id. Programs are
// started with posix_spawn and an argument vector; no text ever reaches a shell. File dialogs use the
// desktop's dialog program (zenity or kdialog) and report "not available" without a desktop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "dwr/files/dwr_wide.h"

enum : uint32_t {
  MB_OK = 0x0,
  MB_OKCANCEL = 0x1,
  MB_ABORTRETRYIGNORE = 0x2,
  MB_YESNOCANCEL = 0x3,
  MB_YESNO = 0x4,
  MB_RETRYCANCEL = 0x5,
  MB_ICONHAND = 0x10,
  MB_ICONSTOP = 0x10,
  MB_ICONQUESTION = 0x20,
  MB_SYSTEMMODAL = 0x1000,
};

enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// A modal message box; the answer is one of the ID values. With no display the text goes to standard
// error and GAME_BOX_ANSWER (or the first button) answers.
int DwrApiMessageBox(const std::string& text, const std::string& caption, uint32_t style);

// --- Texts of resources, windows and dialog items ----------------------------------------------------

// The growing-buffer read of a text: `fetch` copies at most size - 1 characters and a terminator into
// the buffer and returns the count copied (0: nothing). Buffers start at 1,024 characters and double;
// a result r with r + 1 below the size is complete. The largest buffer tried has 524,288 characters;
// a text that does not fit it, or a result of 0, gives an empty string.
using DwrTextFetch = std::function<int(char* buffer, int size)>;
std::string DwrApiGrowingText(const DwrTextFetch& fetch);

// A string of the program's string table; empty for an unknown id.
std::string DwrApiLoadString(const void* instance, int id);
// The window's title. False for a null window.
bool DwrApiSetWindowText(void* window, const std::string& text);
std::string DwrApiGetWindowText(void* window);
// The text of item `item` of a window. False for a null window.
bool DwrApiSetDlgItemText(void* dialog, int item, const std::string& text);
// Empty for an item never set.
std::string DwrApiGetDlgItemText(void* dialog, int item);
// Forgets every item text of a window.
void DwrApiDestroyDlgItems(void* dialog);
// The window procedure of the window, at once; 0 for a null window.
intptr_t DwrApiSendMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// The character code of a glyph request given as a UTF-8 character: on the wide road its first UTF-16
// unit; otherwise its form in the ANSI code page: one byte gives that byte, two bytes (a double-byte
// character) first * 256 + second, any other length 0.
uint32_t DwrApiGlyphCharCode(const std::string& character, bool wide);

// --- Shell execution ---------------------------------------------------------------------------------

enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_SHOW = 5 };
enum : uint32_t { SEE_MASK_NOCLOSEPROCESS = 0x40 };
// Results of shell execution: above 32 on success.
enum : intptr_t {
  SE_ERR_OOM = 0,  // the program could not be started
  SE_ERR_FNF = 2,
  SE_ERR_NOASSOC = 31,
  SE_RESULT_OK = 42,
};

struct DwrShellExecuteInfo {
  uint32_t mask = 0;
  void* owner = nullptr;
  std::string verb;
  std::string file;
  std::string parameters;
  std::string directory;
  int32_t show = SW_SHOWNORMAL;
  intptr_t instanceResult = 0;  // written back
  const uint8_t* idList = nullptr;
  std::string className;
  void* classKey = nullptr;
  uint32_t hotKey = 0;
  void* icon = nullptr;
  intptr_t process = 0;  // written back: a process id with SEE_MASK_NOCLOSEPROCESS, else 0
};

// Opens a document with the desktop's opener, or runs an executable file with the parameters (split
// like a command line) in `directory`. An empty operation or "open" (or "explore" for a folder) is
// the default action; other verbs answer SE_ERR_NOASSOC. A relative file is taken against
// `directory` when one is given. URLs go to the opener unchecked. Missing file: SE_ERR_FNF; no opener
// program: SE_ERR_NOASSOC. Started processes are reaped in the background.
intptr_t DwrApiShellExecute(void* owner, const std::string& operation, const std::string& file,
                            const std::string& parameters, const std::string& directory, int show);
// The same from a record; instance result and process are written back. True on success. With
// SEE_MASK_NOCLOSEPROCESS the caller owns the process and ends it with DwrApiWaitProcess.
bool DwrApiShellExecuteEx(DwrShellExecuteInfo& info);
// Waits for a process returned by DwrApiShellExecuteEx; its exit code, or -1.
int DwrApiWaitProcess(intptr_t process);
// The opener program (found on PATH when it has no '/'); empty restores "xdg-open".
void DwrApiSetOpener(const std::string& program);

// --- File dialogs and the folder browser -------------------------------------------------------------

enum class DwrDialogStatus { Chosen, Cancelled, NotAvailable };
enum class DwrDialogKind { Zenity, KDialog };

// Whether a dialog can be shown: a desktop (DISPLAY or WAYLAND_DISPLAY, and no headless SDL video
// driver) and a dialog program.
bool DwrApiDialogAvailable();
// The dialog program to use instead of looking for zenity and kdialog on PATH (tests); an empty path
// restores the search.
void DwrApiSetDialogProgram(const std::string& program, DwrDialogKind kind);

enum : uint32_t {
  OFN_OVERWRITEPROMPT = 0x2,
  OFN_HIDEREADONLY = 0x4,
  OFN_ALLOWMULTISELECT = 0x200,
  OFN_FILEMUSTEXIST = 0x1000,
  OFN_NONETWORKBUTTON = 0x20000,
};

struct DwrFileDialogInfo {
  void* owner = nullptr;
  void* instance = nullptr;
  // Description and pattern strings, each ended by a zero byte, the list ended by three zero bytes in
  // a row ("Text\0*.txt;*.log\0\0\0"). Patterns are separated by ';'. A list without its closing
  // zeros ends where the view ends.
  std::string_view filter;
  uint32_t filterIndex = 1;  // 1-based; the save dialog writes the chosen filter back
  std::string fileName;      // the save dialog's initial name
  std::string initialDirectory;
  std::string title;
  uint32_t flags = 0;
  std::string defaultExtension;  // save dialog: added to a chosen name without an extension
  intptr_t customData = 0;
  void* hook = nullptr;
  std::string templateName;
  // Not a field of the system record: a name the open dialog selects first (the folder-and-file
  // form of the shell wrappers).
  std::string initialSelection;
};

// The chosen host path; empty when cancelled or not available (`status` tells which). With
// OFN_ALLOWMULTISELECT and several files chosen, their folder is returned.
std::string DwrApiGetOpenFileName(const DwrFileDialogInfo& info, DwrDialogStatus* status = nullptr);
std::string DwrApiGetSaveFileName(DwrFileDialogInfo& info, DwrDialogStatus* status = nullptr);

enum : uint32_t {
  BIF_RETURNONLYFSDIRS = 0x1,
  BFFM_INITIALIZED = 1,
  BFFM_SETSELECTIONA = 0x466,
  BFFM_SETSELECTIONW = 0x467,
};

// Called with BFFM_INITIALIZED before the browser opens; `window` takes DwrApiSetWindowText (the
// browser's title), DwrApiSetDlgItemText item 1 (the OK text) and DwrApiSendMessage with
// BFFM_SETSELECTIONW or A, wParam 1 and a UTF-8 path (the folder selected first).
using DwrBrowseCallbackFn = int (*)(void* window, uint32_t message, intptr_t lParam, intptr_t data);

struct DwrBrowseInfo {
  void* owner = nullptr;
  const uint8_t* root = nullptr;  // item-ID list the browser starts in, or null
  std::string displayName;        // written back: the chosen folder's name, empty when none
  std::string title;
  uint32_t flags = 0;
  DwrBrowseCallbackFn callback = nullptr;
  intptr_t callbackData = 0;
  int32_t image = 0;  // written back: the icon index of the chosen folder
};

// The item-ID list of the chosen folder, allocated with the shell allocator (the caller frees it
// with DwrShellFree), or null.
uint8_t* DwrApiSHBrowseForFolder(DwrBrowseInfo& info, DwrDialogStatus* status = nullptr);

// The file-system path of an item-ID list; empty when it has none or it is longer than 65,535 bytes.
std::string DwrApiSHGetPathFromIDList(const uint8_t* list);
// The directory entry of a folder's relative item; 0 on success, E_FAIL when the item does not exist.
class DwrShellFolder;
enum : int32_t { S_OK = 0, E_FAIL = static_cast<int32_t>(0x80004005u) };
int32_t DwrApiSHGetDataFromIDList(DwrShellFolder* folder, const uint8_t* list, DwrFindData* out);
