/*
 * Exercises the shell and window services: resource strings, window and dialog texts, glyph codes,
 * starting documents and programs, and the file and folder dialogs. Where a service starts another
 * program, a test puts a small shell script in its place that logs its arguments, prints a
 * prepared answer and exits with a chosen code. The test then compares the log with the expected
 * command line and the service's result with the prepared answer. Environment variables decide
 * whether dialogs are available at all, so tests that touch them do so through an object that
 * restores them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/entry/dwr_window.h"
#include "dwr/shell/dwr_api.h"
#include "dwr/shell/dwr_shell.h"
#include "dwr/text/dwr_string.h"

namespace dwr_shell_dwr_api_test {

namespace {

// Sets or removes environment variables for a scope.
class EnvScope {
 public:
  void Set(const char* name, const char* value) {
    Save(name);
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvScope() {
    // Undone from the newest entry to the oldest: a name set several times has several entries,
    // and the oldest, applied last, holds the value from before the scope.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  void Save(const char* name) {
    const char* v = std::getenv(name);
    // The value is copied because a later setenv or unsetenv may invalidate the pointer from
    // getenv. nullopt stands for a variable that was not set, which differs from one set to an
    // empty string.
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// A desktop as far as the dialog layer can tell.
void FakeDesktop(EnvScope& env) {
  env.Set("DISPLAY", ":99");
  // A driver setting inherited from a headless test run would make the dialogs unavailable.
  env.Set("SDL_VIDEODRIVER", nullptr);
}

// A program that writes its arguments, each ended by a zero byte, into `log`, prints `output` and
// exits with `code`.
std::string Script(const DwrTempTree& tree, const std::string& name, const std::string& log,
                   const std::string& output = "", int code = 0) {
  // The shell's printf repeats its format for each argument, and the quoted "$@" keeps every
  // argument whole, blanks included. The redirection empties the log first, so it holds the latest
  // run alone. Log path and output stand in single quotes and must not contain one themselves.
  std::string body = "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" + tree.Host(log) + "'\n";
  if (!output.empty()) body += "printf '%s\\n' '" + output + "'\n";
  body += "exit " + std::to_string(code) + "\n";
  tree.File(name, body);
  chmod(tree.Host(name).c_str(), 0755);
  return tree.Host(name);
}

std::vector<std::string> Args(const DwrTempTree& tree, const std::string& log) {
  const std::string text = tree.Read(log);
  std::vector<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    // Relies on the zero byte that the scripts write after each argument, the last one included.
    const size_t end = text.find('\0', start);
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

TEST(DwrApiText, GrowingBufferDoublesUntilTheTextFits) {
  struct Case {
    size_t length;
    int calls;
    bool returned;
  };
  // Buffers start at 1,024 bytes and double, so the tenth has 1,024 * 512 = 524,288. A text counts
  // as complete when its length is below the buffer size less one.
  const Case cases[] = {
      {0, 1, false},          // a result of 0: empty
      {1022, 1, true},        // fits the first buffer with its terminator and one to spare
      {1023, 2, true},        // fills it: tried again with 2,048
      {524286, 10, true},     // the largest buffer tried
      {524287, 10, false},    // does not fit that one either
  };
  for (const Case& c : cases) {
    const std::string text(c.length, 'q');
    int calls = 0;
    const std::string got = DwrApiGrowingText([&](char* buffer, int size) {
      ++calls;
      // Reports the number of characters stored, at most size - 1. A text of exactly that length
      // therefore looks the same as one that was cut, which is why 1,023 characters in 1,024 bytes
      // lead to a second call.
      const int n = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(size - 1)));
      std::memcpy(buffer, text.data(), static_cast<size_t>(n));
      buffer[n] = '\0';
      return n;
    });
    EXPECT_EQ(calls, c.calls) << c.length;
    EXPECT_EQ(got, c.returned ? text : std::string()) << c.length;
  }
}

TEST(DwrApiText, StringsWindowTextsAndDialogItems) {
  EXPECT_EQ(DwrApiLoadString(nullptr, 201), "Quit Game ?");
  EXPECT_EQ(DwrApiLoadString(nullptr, 9999), "");

  DwrWindow window;  // uncreated windows keep titles and items too
  EXPECT_TRUE(DwrApiSetWindowText(&window, "ブラウザ"));
  EXPECT_EQ(DwrApiGetWindowText(&window), "ブラウザ");
  EXPECT_FALSE(DwrApiSetWindowText(nullptr, "x"));

  EXPECT_TRUE(DwrApiSetDlgItemText(&window, 1, "OK"));
  // Longer than a buffer of 1,024 or 2,048 bytes, so that a cut text would show in the size.
  EXPECT_TRUE(DwrApiSetDlgItemText(&window, 2, std::string(3000, 'z')));
  EXPECT_EQ(DwrApiGetDlgItemText(&window, 1), "OK");
  EXPECT_EQ(DwrApiGetDlgItemText(&window, 2).size(), 3000u);
  EXPECT_EQ(DwrApiGetDlgItemText(&window, 3), "");
  DwrApiDestroyDlgItems(&window);
  EXPECT_EQ(DwrApiGetDlgItemText(&window, 1), "");
}

TEST(DwrApiText, GlyphCodesOfBothRoads) {
  EXPECT_EQ(DwrApiGlyphCharCode("あ", true), 0x3042u);
  // The bytes are U+1F600, which UTF-16 writes as D83D DE00.
  EXPECT_EQ(DwrApiGlyphCharCode("\xF0\x9F\x98\x80", true), 0xD83Du);  // the first unit of a pair
  EXPECT_EQ(DwrApiGlyphCharCode("", true), 0u);

  // The code page is a global setting, so the one found here is put back at the end.
  const std::string saved = DwrGetAnsiCodePage();
  ASSERT_TRUE(DwrSetAnsiCodePage("CP932"));
  EXPECT_EQ(DwrApiGlyphCharCode("あ", false), 0x82A0u);  // first byte * 256 + second
  EXPECT_EQ(DwrApiGlyphCharCode("A", false), 0x41u);
  // Three bytes are neither a single nor a double byte character and give 0.
  EXPECT_EQ(DwrApiGlyphCharCode("ABC", false), 0u);
  DwrSetAnsiCodePage(saved);
}

class DwrApiShell : public ::testing::Test {
 protected:
  // Both settings outlive the fixture and would go on naming scripts of a finished test's tree.
  void TearDown() override {
    DwrApiSetOpener("");
    DwrApiSetDialogProgram("", DwrDialogKind::Zenity);
  }
  DwrTempTree tree_;
};

TEST_F(DwrApiShell, DocumentsGoToTheOpenerAsOneArgument) {
  DwrApiSetOpener(Script(tree_, "opener.sh", "args"));
  const std::string name = "a b; echo $(id) 'q'.txt";  // no shell ever sees it
  tree_.File(name);
  DwrShellExecuteInfo info;
  // Asks for the process to be handed back in info.process, without which the test could not wait
  // for it.
  info.mask = SEE_MASK_NOCLOSEPROCESS;
  info.file = tree_.Host(name);
  ASSERT_TRUE(DwrApiShellExecuteEx(info));
  // By the convention of ShellExecute, values above 32 mean success and lower ones are error
  // codes.
  EXPECT_GT(info.instanceResult, 32);
  ASSERT_GT(info.process, 0);
  // The log can be relied on only after the script has ended, so the wait comes before Args.
  EXPECT_EQ(DwrApiWaitProcess(info.process), 0);
  EXPECT_EQ(Args(tree_, "args"), std::vector<std::string>{tree_.Host(name)});
}

TEST_F(DwrApiShell, ProgramsRunWithTheirParametersInTheDirectory) {
  tree_.Dir("work");
  // The script writes to relative names, so its files turn up under work only if it was started in
  // info.directory.
  tree_.File("run.sh", "#!/bin/sh\npwd > pwd.txt\nprintf '%s\\0' \"$@\" > args\n");
  chmod(tree_.Host("run.sh").c_str(), 0755);
  DwrShellExecuteInfo info;
  info.mask = SEE_MASK_NOCLOSEPROCESS;
  info.file = tree_.Host("run.sh");
  // The quotes hold "two three" together as one argument and are themselves removed.
  info.parameters = "one \"two three\"";
  info.directory = tree_.Host("work");
  ASSERT_TRUE(DwrApiShellExecuteEx(info));
  EXPECT_EQ(DwrApiWaitProcess(info.process), 0);
  EXPECT_EQ(Args(tree_, "work/args"), (std::vector<std::string>{"one", "two three"}));
  EXPECT_EQ(tree_.Read("work/pwd.txt"), tree_.Host("work") + "\n");
}

TEST_F(DwrApiShell, FailuresHaveTheirResults) {
  tree_.File("doc.txt");
  EXPECT_EQ(DwrApiShellExecute(nullptr, "", tree_.Host("missing.txt"), "", "", SW_SHOWNORMAL), SE_ERR_FNF);
  // The file exists, so this result comes from the verb.
  EXPECT_EQ(DwrApiShellExecute(nullptr, "print", tree_.Host("doc.txt"), "", "", SW_SHOWNORMAL), SE_ERR_NOASSOC);
  // An opener that cannot be started is reported like a missing association, and DwrShellOpen
  // turns that into 0.
  DwrApiSetOpener(tree_.Host("no-such-opener"));
  EXPECT_EQ(DwrApiShellExecute(nullptr, "open", tree_.Host("doc.txt"), "", "", SW_SHOWNORMAL), SE_ERR_NOASSOC);
  EXPECT_EQ(DwrShellOpen(nullptr, tree_.Host("doc.txt")), 0);
}

TEST_F(DwrApiShell, DialogsAreNotAvailableWithoutADesktopOrAProgram) {
  EnvScope env;
  env.Set("DISPLAY", nullptr);
  env.Set("WAYLAND_DISPLAY", nullptr);
  DwrApiSetDialogProgram(Script(tree_, "dialog.sh", "args", "/never"), DwrDialogKind::Zenity);
  // Starts with a value the call must not leave, which shows that the status is really written.
  DwrDialogStatus status = DwrDialogStatus::Chosen;
  DwrFileDialogInfo info;
  EXPECT_EQ(DwrApiGetOpenFileName(info, &status), "");
  EXPECT_EQ(status, DwrDialogStatus::NotAvailable);
  EXPECT_FALSE(tree_.Exists("args"));  // nothing was started

  FakeDesktop(env);
  env.Set("SDL_VIDEODRIVER", "offscreen");  // a headless run never opens a dialog
  EXPECT_FALSE(DwrApiDialogAvailable());
  env.Set("SDL_VIDEODRIVER", nullptr);
  // With the desktop in place, a dialog program that cannot be started still counts as not
  // available, not as cancelled.
  DwrApiSetDialogProgram(tree_.Host("no-such-dialog"), DwrDialogKind::Zenity);
  EXPECT_EQ(DwrGetSaveFileName(nullptr, {}, "", "", &status), "");
  EXPECT_EQ(status, DwrDialogStatus::NotAvailable);
}

TEST_F(DwrApiShell, OpenAndSaveDialogsTakeTheFilterAndAnswerThePath) {
  EnvScope env;
  FakeDesktop(env);
  tree_.Dir("docs");
  static constexpr char kFilter[] = "Text\0*.txt\0Images\0*.png; *.bmp\0\0\0";
  // The length is given explicitly because the filter contains zero bytes; built from the pointer
  // alone, the view would end after "Text". The - 1 leaves out the literal's own terminator.
  const std::string_view filter(kFilter, sizeof kFilter - 1);

  DwrApiSetDialogProgram(Script(tree_, "zenity.sh", "args", tree_.Host("docs/a.txt")), DwrDialogKind::Zenity);
  DwrDialogStatus status{};
  EXPECT_EQ(DwrGetOpenFileName(nullptr, filter, tree_.Host("docs"), "a.txt", &status), tree_.Host("docs/a.txt"));
  EXPECT_EQ(status, DwrDialogStatus::Chosen);
  // Folder and file name are joined into one --filename, and the semicolons between patterns
  // become blanks.
  EXPECT_EQ(Args(tree_, "args"),
            (std::vector<std::string>{"--file-selection", "--filename=" + tree_.Host("docs/a.txt"),
                                      "--file-filter=Text | *.txt", "--file-filter=Images | *.png *.bmp"}));

  // The save dialog: overwrite question, default extension, and the filter chosen written back.
  DwrApiSetDialogProgram(Script(tree_, "zenity.sh", "args", tree_.Host("docs/pic.BMP")), DwrDialogKind::Zenity);
  DwrFileDialogInfo save;
  save.filter = filter;
  save.fileName = "pic";
  save.initialDirectory = tree_.Host("docs");
  save.title = "Save picture";
  save.flags = OFN_OVERWRITEPROMPT;
  save.defaultExtension = "png";
  // The answer has an extension, so "png" is not appended. ".BMP" matches "*.bmp" regardless of
  // case, and that pattern belongs to the second filter; the index counts from 1.
  EXPECT_EQ(DwrApiGetSaveFileName(save, &status), tree_.Host("docs/pic.BMP"));
  EXPECT_EQ(save.filterIndex, 2u);
  EXPECT_EQ(Args(tree_, "args"),
            (std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite", "--title=Save picture",
                                      "--filename=" + tree_.Host("docs/pic"), "--file-filter=Text | *.txt",
                                      "--file-filter=Images | *.png *.bmp"}));
  DwrApiSetDialogProgram(Script(tree_, "zenity.sh", "args", tree_.Host("docs/notes")), DwrDialogKind::Zenity);
  save.filterIndex = 1;
  // "notes" has no extension and gets the default one. The filter index is found from the
  // completed name: "*.png" moves it from 1 to 2.
  EXPECT_EQ(DwrApiGetSaveFileName(save, &status), tree_.Host("docs/notes.png"));
  EXPECT_EQ(save.filterIndex, 2u);

  // Cancelled: empty, and the record's filter index stays.
  DwrApiSetDialogProgram(Script(tree_, "zenity.sh", "args", "", 1), DwrDialogKind::Zenity);
  save.filterIndex = 1;
  EXPECT_EQ(DwrApiGetSaveFileName(save, &status), "");
  EXPECT_EQ(status, DwrDialogStatus::Cancelled);
  EXPECT_EQ(save.filterIndex, 1u);
}

TEST_F(DwrApiShell, TheOtherDialogProgramGetsItsOwnArguments) {
  EnvScope env;
  FakeDesktop(env);
  static constexpr char kFilter[] = "Text\0*.txt;*.log\0\0\0";
  // The path does not exist, so the answer is passed on without a look at the disk.
  DwrApiSetDialogProgram(Script(tree_, "kdialog.sh", "args", "/chosen/x.log"), DwrDialogKind::KDialog);
  DwrFileDialogInfo info;
  info.filter = std::string_view(kFilter, sizeof kFilter - 1);
  info.title = "Pick";
  info.fileName = "ignored.txt";  // the open dialog does not pass the record's file name
  EXPECT_EQ(DwrApiGetOpenFileName(info), "/chosen/x.log");
  // Here the patterns come before the bar and the label after it, the reverse of the other
  // program's order. Without an initial directory the dialog starts in ".".
  EXPECT_EQ(Args(tree_, "args"), (std::vector<std::string>{"--title", "Pick", "--getopenfilename", ".", "*.txt *.log|Text"}));
}

TEST_F(DwrApiShell, FolderBrowserAppliesItsCallbackAndAnswersAList) {
  EnvScope env;
  FakeDesktop(env);
  tree_.Dir("pick/me");
  DwrApiSetDialogProgram(Script(tree_, "zenity.sh", "args", tree_.Host("pick/me")), DwrDialogKind::Zenity);
  // Allocations less frees is what is still held. The allocator is shared, so the figure is
  // compared with its earlier value and not with 0.
  const uint64_t held = DwrShellGetMalloc()->Allocations() - DwrShellGetMalloc()->Frees();
  DwrDialogStatus status{};
  EXPECT_EQ(DwrBrowseForFolder(nullptr, "Choose a folder", "ignored below a caption", "Use", tree_.Host("pick"),
                               BIF_RETURNONLYFSDIRS, &status),
            tree_.Host("pick/me"));
  EXPECT_EQ(status, DwrDialogStatus::Chosen);
  // The list came from the shell allocator and went back to it.
  EXPECT_EQ(DwrShellGetMalloc()->Allocations() - DwrShellGetMalloc()->Frees(), held);
  // The caption becomes the title, while the text below it and "Use" are not passed on. The slash
  // at the end makes the path a folder to start in, not an entry to select.
  EXPECT_EQ(Args(tree_, "args"), (std::vector<std::string>{"--file-selection", "--directory", "--title=Choose a folder",
                                                            "--filename=" + tree_.Host("pick") + "/"}));

  // Empty texts leave the browser's own; the record gets the name and the icon of the folder.
  DwrBrowseInfo info;
  info.title = "Folders";
  // The caller owns the returned list and has to give it back with DwrShellFree, after the path
  // has been read from it.
  uint8_t* list = DwrApiSHBrowseForFolder(info);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(DwrApiSHGetPathFromIDList(list), tree_.Host("pick/me"));
  EXPECT_EQ(info.displayName, "me");
  EXPECT_EQ(info.image, DWR_ICON_FOLDER);
  DwrShellFree(list);
  EXPECT_EQ(Args(tree_, "args"), (std::vector<std::string>{"--file-selection", "--directory", "--title=Folders"}));
}

}  // namespace

}  // namespace dwr_shell_dwr_api_test
