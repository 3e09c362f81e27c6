/*
 * Carries out Windows-style shell and user interface calls on a Linux host: message boxes, window
 * and dialog texts, program launches, file and folder dialogs. Launches and dialogs both go
 * through Spawn, which starts an external program: the target itself, an opener, or zenity or
 * kdialog. A dialog call fills a DialogRequest, DialogArgs translates it into options, and
 * RunDialog turns the printed lines into paths. Program overrides are guarded by g_programMutex
 * and dialog item texts by a mutex of their own. A process handle is a plain pid.
 */
#include "dwr/shell/dwr_api.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <spawn.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "dwr/entry/dwr_main.h"
#include "dwr/entry/dwr_window.h"
#include "dwr/files/dwr_path.h"
#include "dwr/shell/dwr_shell.h"
#include "dwr/text/dwr_string.h"
#include "host/host.h"

extern char** environ;

// Only the low four bits, the button set in Windows message box styles, are passed on; icon and
// default button bits are dropped. 0x34 (yes/no with a warning icon) becomes 4.
int DwrApiMessageBox(const std::string& text, const std::string& caption, uint32_t style) {
  return host::Current().MessageBox(text, caption, style & 0xF);
}

// --- Texts -------------------------------------------------------------------------------------------

namespace {

constexpr int kFirstTextBuffer = 1024;
constexpr int kTextBufferLimit = 1048576;

// Copies a text the way a system call fills a caller's buffer.
int CopyOut(const std::string& text, char* buffer, int size) {
  // The size counts the closing zero, so a buffer of 1024 takes at most 1023 bytes. The result is
  // the number of bytes copied without the zero, and a longer text is cut silently.
  if (size <= 0) return 0;
  const int n = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(size - 1)));
  std::memcpy(buffer, text.data(), static_cast<size_t>(n));
  buffer[n] = '\0';
  return n;
}

// The dialog pointer serves only as a key and is never dereferenced. Entries stay until
// DwrApiDestroyDlgItems, so a later dialog at the same address would otherwise find the old texts.
struct ItemStore {
  std::mutex mutex;
  std::map<std::pair<void*, int>, std::string> texts;
};

ItemStore& Items() {
  static ItemStore store;
  return store;
}

}  // namespace

// A fetch that fills its buffer cannot be told from one that was cut, so a result is accepted only
// with a byte to spare; otherwise the buffer doubles. 1023 bytes in 1024 are fetched again with
// 2048. The last size tried is 524288, so a text of 524287 bytes or more gives an empty string, as
// does a fetch returning 0 or less.
std::string DwrApiGrowingText(const DwrTextFetch& fetch) {
  for (int size = kFirstTextBuffer; size < kTextBufferLimit; size *= 2) {
    std::vector<char> buffer(static_cast<size_t>(size), '\0');
    const int r = fetch(buffer.data(), size);
    if (r <= 0) return {};
    if (r + 1 < size) return std::string(buffer.data(), static_cast<size_t>(std::min(r, size - 1)));
  }
  return {};
}

// The first argument is ignored: the id alone selects the string.
std::string DwrApiLoadString(const void*, int id) {
  const std::string text = DwrLoadString(id);
  return DwrApiGrowingText([&](char* buffer, int size) { return CopyOut(text, buffer, size); });
}

bool DwrApiSetWindowText(void* window, const std::string& text) {
  if (!window) return false;
  static_cast<DwrWindow*>(window)->SetTitle(text);
  return true;
}

std::string DwrApiGetWindowText(void* window) {
  if (!window) return {};
  const std::string text = static_cast<DwrWindow*>(window)->Title();
  return DwrApiGrowingText([&](char* buffer, int size) { return CopyOut(text, buffer, size); });
}

bool DwrApiSetDlgItemText(void* dialog, int item, const std::string& text) {
  if (!dialog) return false;
  ItemStore& store = Items();
  std::lock_guard<std::mutex> lock(store.mutex);
  store.texts[{dialog, item}] = text;
  return true;
}

std::string DwrApiGetDlgItemText(void* dialog, int item) {
  if (!dialog) return {};
  std::string text;
  {
    // The lock covers only the lookup and the copy, and is released before the text goes through
    // the buffer loop.
    ItemStore& store = Items();
    std::lock_guard<std::mutex> lock(store.mutex);
    const auto it = store.texts.find({dialog, item});
    if (it == store.texts.end()) return {};
    text = it->second;
  }
  return DwrApiGrowingText([&](char* buffer, int size) { return CopyOut(text, buffer, size); });
}

void DwrApiDestroyDlgItems(void* dialog) {
  ItemStore& store = Items();
  std::lock_guard<std::mutex> lock(store.mutex);
  // The map is ordered by dialog first and item second, so the entries of one dialog are adjacent.
  // Starting at INT32_MIN includes negative item numbers.
  for (auto it = store.texts.lower_bound({dialog, INT32_MIN}); it != store.texts.end() && it->first.first == dialog;)
    it = store.texts.erase(it);
}

// The window procedure runs directly on the calling thread, with no queue between; its result is
// returned at once.
intptr_t DwrApiSendMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  if (!window) return 0;
  return static_cast<DwrWindow*>(window)->WindowProc(message, wParam, lParam);
}

// The wide form takes the first unit only. The other builds the code with the lead byte on top:
// bytes 0x82 0xA0 give 0x82A0. An ANSI text of any length other than one or two bytes gives 0.
uint32_t DwrApiGlyphCharCode(const std::string& character, bool wide) {
  if (wide) {
    const DwrWideString units = DwrUtf8ToWide(character);
    return units.empty() ? 0u : units[0];
  }
  const std::string ansi = DwrUtf8ToAnsi(character);
  if (ansi.size() == 1) return static_cast<uint8_t>(ansi[0]);
  if (ansi.size() == 2) return static_cast<uint8_t>(ansi[0]) * 256u + static_cast<uint8_t>(ansi[1]);
  return 0;
}

// --- Processes ---------------------------------------------------------------------------------------

namespace {

// Guards the opener, the dialog program and its kind, which the setters may replace while another
// thread starts a program.
std::mutex g_programMutex;
std::string g_opener;
std::string g_dialogProgram;
DwrDialogKind g_dialogKind = DwrDialogKind::Zenity;

bool IsExecutableFile(const std::string& path) {
  struct stat st{};
  // Directories usually carry the execute bit too, so the regular file test is needed as well.
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A program name with a '/' as it is; otherwise the first executable of that name on PATH.
std::string FindProgram(const std::string& name) {
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // With <= an empty entry after a trailing colon is still visited: "/usr/bin:" gives "/usr/bin"
  // and then "", which by PATH convention means the current directory.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    const std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

// Starts `program` with the argument vector (argv[0] included); standard input from /dev/null. With
// `output`, standard output goes to a pipe whose read end is returned there and standard error to
// /dev/null. -1 when the program could not be started.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& directory,
            int* output) {
  // The pointers refer to the strings in args, which must stay unchanged until posix_spawn
  // returns. The list ends with a null pointer, as exec requires.
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int pipeFds[2] = {-1, -1};
  // Close-on-exec keeps both pipe ends out of other children started meanwhile; one holding the
  // write end would delay end of file for the reader. The copy made by dup2 as descriptor 1 does
  // not inherit the flag, so the program keeps its output.
  if (output && pipe2(pipeFds, O_CLOEXEC) != 0) return -1;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output) {
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  // The change of directory happens in the child only, before the program is executed, so a
  // relative program path is resolved from the new directory.
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (output) {
    // The parent must give up its write end, or its reads would never reach end of file. The read
    // end is closed on failure and otherwise passes to the caller.
    close(pipeFds[1]);
    if (rc != 0) {
      close(pipeFds[0]);
    } else {
      *output = pipeFds[0];
    }
  }
  return rc == 0 ? pid : -1;
}

// A child nobody waits for would remain a zombie until this process ends. The detached thread
// collects it and discards its exit code.
void ReapInBackground(pid_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

bool IsUrl(const std::string& file) {
  // The rfind with position 0 tests the start only, so "mailto:" counts just as a prefix, while
  // "://" may stand anywhere.
  return file.find("://") != std::string::npos || file.rfind("mailto:", 0) == 0;
}

bool VerbIs(const std::string& verb, const char* name) { return strcasecmp(verb.c_str(), name) == 0; }

// Returns SE_RESULT_OK or an SE_ERR code, and sets the process to 0 unless the caller asked to
// keep it. An empty verb means open, and other verbs such as print end as SE_ERR_NOASSOC. The
// target is then a URL, an executable or a document; only an executable receives the parameters,
// the other two go to the opener as its single argument.
intptr_t Execute(const DwrShellExecuteInfo& info, intptr_t* process) {
  *process = 0;
  if (info.file.empty()) return SE_ERR_FNF;
  const bool open = info.verb.empty() || VerbIs(info.verb, "open") || VerbIs(info.verb, "explore");
  if (!open) return SE_ERR_NOASSOC;

  std::string directory;
  if (!info.directory.empty()) {
    directory = DwrHostPath(info.directory);
    if (directory.empty()) return SE_ERR_FNF;
  }

  std::string program;
  std::vector<std::string> args;
  if (IsUrl(info.file)) {
    std::lock_guard<std::mutex> lock(g_programMutex);
    program = FindProgram(g_opener.empty() ? "xdg-open" : g_opener);
    args = {program, info.file};
  } else {
    // A file counts from the given directory only if it has no leading slash or backslash and no
    // colon, which would mark a drive path such as C:\data.
    const bool relative = !info.directory.empty() && info.file[0] != '/' && info.file[0] != '\\' &&
                          info.file.find(':') == std::string::npos;
    const std::string host = DwrHostPath(relative ? DwrPathJoin(info.directory, info.file) : info.file);
    if (host.empty()) return SE_ERR_FNF;
    if (IsExecutableFile(host)) {
      program = host;
      args = {host};
      for (std::string& a : DwrSplitCommandLine(info.parameters)) args.push_back(std::move(a));
    } else {
      std::lock_guard<std::mutex> lock(g_programMutex);
      program = FindProgram(g_opener.empty() ? "xdg-open" : g_opener);
      args = {program, host};
    }
  }
  if (program.empty()) return SE_ERR_NOASSOC;
  const pid_t pid = Spawn(program, args, directory, nullptr);
  if (pid < 0) return SE_ERR_OOM;
  // The pid has exactly one collector: the caller, through DwrApiWaitProcess, when the mask asks
  // for it, otherwise the background thread. Waiting in both places would make one of the waits
  // fail.
  if (info.mask & SEE_MASK_NOCLOSEPROCESS) {
    *process = pid;
  } else {
    ReapInBackground(pid);
  }
  return SE_RESULT_OK;
}

}  // namespace

intptr_t DwrApiShellExecute(void* owner, const std::string& operation, const std::string& file,
                            const std::string& parameters, const std::string& directory, int show) {
  DwrShellExecuteInfo info;
  info.owner = owner;
  info.verb = operation;
  info.file = file;
  info.parameters = parameters;
  info.directory = directory;
  info.show = show;
  intptr_t process = 0;
  return Execute(info, &process);
}

bool DwrApiShellExecuteEx(DwrShellExecuteInfo& info) {
  intptr_t process = 0;
  info.instanceResult = Execute(info, &process);
  info.process = process;
  // By the ShellExecute convention, results of 32 and below are errors.
  return info.instanceResult > 32;
}

int DwrApiWaitProcess(intptr_t process) {
  // waitpid gives 0 and negative numbers special meanings, such as any child, so they are refused
  // here. -1 also stands for a child ended by a signal. A process can be waited for only once.
  if (process <= 0) return -1;
  int status = 0;
  pid_t r;
  while ((r = waitpid(static_cast<pid_t>(process), &status, 0)) < 0 && errno == EINTR) {
  }
  if (r < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void DwrApiSetOpener(const std::string& program) {
  std::lock_guard<std::mutex> lock(g_programMutex);
  g_opener = program;
}

// --- Dialogs -----------------------------------------------------------------------------------------

namespace {

enum class DialogMode { Open, Save, Folder };

struct FilterEntry {
  std::string description;
  std::vector<std::string> patterns;
};

struct DialogRequest {
  DialogMode mode = DialogMode::Open;
  std::string title;
  std::string start;  // a folder (with a trailing '/') or a file
  std::vector<FilterEntry> filters;
  bool multiple = false;
  bool confirmOverwrite = false;
};

bool HasDesktop() {
  const char* x = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A dialog needs an X or Wayland display. SDL's offscreen and dummy drivers show no window, so
  // they rule dialogs out even where a display is set.
  if (!(x && *x) && !(wayland && *wayland)) return false;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  return !(driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0));
}

// The dialog program and its kind; empty when there is none.
std::pair<std::string, DwrDialogKind> DialogProgram() {
  {
    std::lock_guard<std::mutex> lock(g_programMutex);
    // A configured program that cannot be found gives an empty name; there is no fallback to
    // zenity or kdialog.
    if (!g_dialogProgram.empty()) return {FindProgram(g_dialogProgram), g_dialogKind};
  }
  if (std::string found = FindProgram("zenity"); !found.empty()) return {found, DwrDialogKind::Zenity};
  if (std::string found = FindProgram("kdialog"); !found.empty()) return {found, DwrDialogKind::KDialog};
  return {};
}

std::vector<std::string> SplitPatterns(const std::string& text) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string p = text.substr(start, end - start);
    const size_t a = p.find_first_not_of(' ');
    const size_t b = p.find_last_not_of(' ');
    // Blanks around a pattern are trimmed and empty ones dropped: "*.png; *.jpg;" gives "*.png"
    // and "*.jpg".
    if (a != std::string::npos) out.push_back(p.substr(a, b - a + 1));
    start = end + 1;
  }
  return out;
}

// Pairs of description and patterns up to the empty string that ends the list (or the view's end).
std::vector<FilterEntry> ParseFilter(std::string_view filter) {
  std::vector<FilterEntry> out;
  size_t pos = 0;
  // Reads the next zero-terminated piece and moves past its zero; false at the end of the view.
  // "Images\0*.png;*.jpg\0\0" yields one entry, and the empty piece after it stops the loop. A
  // description without a pattern string is dropped.
  auto next = [&](std::string& s) {
    if (pos >= filter.size()) return false;
    size_t end = filter.find('\0', pos);
    if (end == std::string_view::npos) end = filter.size();
    s.assign(filter.substr(pos, end - pos));
    pos = end + 1;
    return true;
  };
  std::string description, patterns;
  while (next(description) && !description.empty() && next(patterns))
    out.push_back({description, SplitPatterns(patterns)});
  return out;
}

std::vector<std::string> DialogArgs(const std::string& program, DwrDialogKind kind, const DialogRequest& r) {
  std::vector<std::string> args{program};
  if (kind == DwrDialogKind::Zenity) {
    args.push_back("--file-selection");
    if (r.mode == DialogMode::Folder) args.push_back("--directory");
    if (r.mode == DialogMode::Save) {
      args.push_back("--save");
      if (r.confirmOverwrite) args.push_back("--confirm-overwrite");
    }
    if (r.multiple) {
      args.push_back("--multiple");
      // zenity separates several paths with "|" by default; a line break matches the way RunDialog
      // splits the output.
      args.push_back("--separator=\n");
    }
    if (!r.title.empty()) args.push_back("--title=" + r.title);
    if (!r.start.empty()) args.push_back("--filename=" + r.start);
    for (const FilterEntry& f : r.filters) {
      // The zenity form puts the description first: "Images | *.png *.jpg".
      std::string line = "--file-filter=" + f.description + " |";
      for (const std::string& p : f.patterns) line += " " + p;
      args.push_back(line);
    }
    return args;
  }
  if (!r.title.empty()) {
    args.push_back("--title");
    args.push_back(r.title);
  }
  switch (r.mode) {
    case DialogMode::Open: args.push_back("--getopenfilename"); break;
    case DialogMode::Save: args.push_back("--getsavefilename"); break;
    case DialogMode::Folder: args.push_back("--getexistingdirectory"); break;
  }
  // kdialog takes the start path by position and the filter after it, so "." holds the place when
  // there is no start.
  args.push_back(r.start.empty() ? "." : r.start);
  if (r.mode != DialogMode::Folder && !r.filters.empty()) {
    // The kdialog form puts the patterns first, one filter to a line: "*.png *.jpg|Images".
    std::string filter;
    for (const FilterEntry& f : r.filters) {
      if (!filter.empty()) filter += "\n";
      for (size_t i = 0; i < f.patterns.size(); ++i) filter += (i ? " " : "") + f.patterns[i];
      filter += "|" + f.description;
    }
    args.push_back(filter);
  }
  if (r.multiple) {
    args.push_back("--multiple");
    args.push_back("--separate-output");
  }
  return args;
}

// The lines the dialog printed; empty unless it ended with code 0.
std::vector<std::string> RunDialog(const DialogRequest& request, DwrDialogStatus* status) {
  DwrDialogStatus ignored;
  DwrDialogStatus& s = status ? *status : ignored;
  // The status follows the progress: NotAvailable until a dialog has run, Cancelled once it has
  // ended, Chosen only with at least one path. Each early return leaves the right value behind.
  s = DwrDialogStatus::NotAvailable;
  if (!HasDesktop()) return {};
  const auto [program, kind] = DialogProgram();
  if (program.empty()) return {};
  int out = -1;
  const pid_t pid = Spawn(program, DialogArgs(program, kind, request), {}, &out);
  if (pid < 0) return {};
  std::string text;
  char chunk[4096];
  // The output is read to its end before the wait. In the other order a dialog that filled the
  // pipe would block on writing while this side waited for it to exit.
  for (;;) {
    const ssize_t n = read(out, chunk, sizeof chunk);
    if (n > 0) {
      text.append(chunk, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(out);
  const int code = DwrApiWaitProcess(pid);
  s = DwrDialogStatus::Cancelled;
  if (code != 0) return {};
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (lines.empty()) return {};
  s = DwrDialogStatus::Chosen;
  return lines;
}

// The trailing slash marks a folder as the start: "/data" alone gives "/data/", and with "a.txt"
// it gives "/data/a.txt".
std::string StartOf(const std::string& directory, const std::string& file) {
  std::string dir;
  if (!directory.empty()) {
    dir = DwrHostPath(directory);
    if (!dir.empty() && dir.back() != '/') dir += '/';
  }
  if (file.empty()) return dir;
  if (dir.empty() && (file[0] == '/' || file[0] == '\\')) return file;
  return dir + file;
}

DialogRequest FileRequest(const DwrFileDialogInfo& info, DialogMode mode) {
  DialogRequest r;
  r.mode = mode;
  r.title = info.title;
  r.filters = ParseFilter(info.filter);
  r.multiple = mode == DialogMode::Open && (info.flags & OFN_ALLOWMULTISELECT) != 0;
  r.confirmOverwrite = (info.flags & OFN_OVERWRITEPROMPT) != 0;
  // The open dialog starts in the folder only; the save dialog with its initial name.
  r.start = StartOf(info.initialDirectory, mode == DialogMode::Save ? info.fileName : info.initialSelection);
  return r;
}

}  // namespace

bool DwrApiDialogAvailable() { return HasDesktop() && !DialogProgram().first.empty(); }

void DwrApiSetDialogProgram(const std::string& program, DwrDialogKind kind) {
  std::lock_guard<std::mutex> lock(g_programMutex);
  g_dialogProgram = program;
  g_dialogKind = kind;
}

std::string DwrApiGetOpenFileName(const DwrFileDialogInfo& info, DwrDialogStatus* status) {
  const std::vector<std::string> lines = RunDialog(FileRequest(info, DialogMode::Open), status);
  if (lines.empty()) return {};
  // Several chosen files give the folder of the first one, not a file path; the single names are
  // not passed on.
  if (lines.size() > 1) return DwrGetParentDir(lines[0]);
  return lines[0];
}

std::string DwrApiGetSaveFileName(DwrFileDialogInfo& info, DwrDialogStatus* status) {
  const std::vector<std::string> lines = RunDialog(FileRequest(info, DialogMode::Save), status);
  if (lines.empty()) return {};
  std::string path = lines[0];
  // The default extension is added only to a name that has none: "level" with "dat" becomes
  // "level.dat". The filter match below uses the completed name.
  if (!info.defaultExtension.empty() && DwrGetExtension(path).empty()) path += "." + info.defaultExtension;
  // The filter chosen is the first whose patterns match the name.
  const std::vector<FilterEntry> filters = ParseFilter(info.filter);
  const std::string name = DwrGetFileName(path);
  // The index counts from 1, so a match in the second filter stores 2. Case is ignored, and
  // without a match the caller's index stays as it was.
  for (size_t i = 0; i < filters.size(); ++i) {
    bool match = false;
    for (const std::string& p : filters[i].patterns)
      match = match || fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
    if (match) {
      info.filterIndex = static_cast<uint32_t>(i + 1);
      break;
    }
  }
  return path;
}

namespace {

struct BrowseSetup {
  std::string selection;
};

// Receives the selection message that the browse callback sends. A non-zero wParam means lParam is
// a path string, zero means it is an item list; either ends up as a path in the BrowseSetup held
// in the window's user value.
int SelectFolder(DwrWindow* window, uint32_t, uintptr_t wParam, intptr_t lParam) {
  auto* setup = reinterpret_cast<BrowseSetup*>(window->GetUserValue());
  if (!setup || lParam == 0) return 0;
  setup->selection = wParam ? std::string(reinterpret_cast<const char*>(lParam))
                            : DwrApiSHGetPathFromIDList(reinterpret_cast<const uint8_t*>(lParam));
  return 0;
}

}  // namespace

uint8_t* DwrApiSHBrowseForFolder(DwrBrowseInfo& info, DwrDialogStatus* status) {
  BrowseSetup setup;
  DwrWindow browser;  // never created: it only collects what the callback sets
  browser.SetUserValue(reinterpret_cast<uint64_t>(&setup));
  browser.AddHandler(BFFM_SETSELECTIONA, SelectFolder);
  browser.AddHandler(BFFM_SETSELECTIONW, SelectFolder);
  if (info.callback) info.callback(&browser, BFFM_INITIALIZED, 0, info.callbackData);
  // The window lives on the stack, so its address will be used again; item texts the callback
  // stored under it must not outlast this call.
  DwrApiDestroyDlgItems(&browser);

  DialogRequest request;
  request.mode = DialogMode::Folder;
  request.title = browser.Title().empty() ? info.title : browser.Title();
  // A selection from the callback takes precedence over the root folder.
  std::string start = setup.selection;
  if (start.empty() && info.root) start = DwrApiSHGetPathFromIDList(info.root);
  request.start = StartOf(start, {});

  const std::vector<std::string> lines = RunDialog(request, status);
  info.displayName.clear();
  if (lines.empty()) return nullptr;
  const DwrItemIdList list = DwrItemIdListFromPath(lines[0]);
  if (list.empty()) {
    // RunDialog has already reported Chosen, so a path that yields no item list has to change the
    // status back.
    if (status) *status = DwrDialogStatus::Cancelled;
    return nullptr;
  }
  info.displayName = DwrGetFileName(lines[0]);
  if (info.displayName.empty()) info.displayName = lines[0];
  info.image = DWR_ICON_FOLDER;
  // The block comes from DwrShellAlloc and passes to the caller.
  auto* block = static_cast<uint8_t*>(DwrShellAlloc(list.size()));
  if (block) std::memcpy(block, list.data(), list.size());
  return block;
}

std::string DwrApiSHGetPathFromIDList(const uint8_t* list) {
  if (!list) return {};
  // The length is read from the list itself, so the list must be well formed. A path of 65536
  // bytes or more gives an empty string.
  const size_t size = DwrItemIdListSize(list);
  const std::string path = DwrItemIdListGetPath(DwrItemIdList(list, list + size));
  return path.size() < 65536 ? path : std::string();
}

int32_t DwrApiSHGetDataFromIDList(DwrShellFolder* folder, const uint8_t* list, DwrFindData* out) {
  if (!folder || !list || !out) return E_FAIL;
  // Only the first item of the list counts, taken relative to the folder. The search is opened
  // just for its first result, which fills the output, and is closed at once.
  const DwrItemIdList item = DwrItemIdListFirst(list);
  const std::string path = DwrItemIdListGetPath(DwrItemIdListAppend(folder->Absolute(), item));
  if (path.empty()) return E_FAIL;
  DwrSearchHandle search = DwrApiFindFirstFile(path, out);
  if (!search) return E_FAIL;
  DwrApiFindClose(search);
  return S_OK;
}
