/*
 * Exercises the file-system layer against real temporary directories, calling it with backslash
 * paths in changed letter case and checking the disk through the tree's own helpers. The fixture
 * makes the temporary tree the base directory, so relative paths land inside it. Tests build files
 * first, call the layer, then compare return values, contents and ordered name lists; failure
 * shows as false, -1, a null handle or an empty result. The last test uses the process-wide
 * DwrWideApi table instead of the fixture.
 */
#include "dwr/files/dwr_fs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "dwr/dwr_temp_tree.h"
#include "dwr/files/dwr_wide.h"

namespace dwr_files_dwr_fs_test {

namespace {

class DwrFsTest : public ::testing::Test {
 protected:
  // Must stay ahead of base, whose initializer calls tree.Root(): members are built in declaration
  // order and destroyed in reverse, so the base scope ends while the tree object still exists.
  DwrTempTree tree;
  DwrBaseScope base{tree.Root()};

  std::vector<std::string> PathsOf(const std::vector<DwrFileEntry>& entries) {
    std::vector<std::string> names;
    for (const DwrFileEntry& e : entries) names.push_back(e.path);
    return names;
  }
};

using Names = std::vector<std::string>;

TEST_F(DwrFsTest, ExistenceAndKind) {
  tree.File("Data/St1/R100.DAT", "room");
  tree.Dir("Empty");
  struct Case {
    std::string path;
    bool fileExists, entryExists, isDirectory;
  };
  // Directories pass DwrFileExists too, with or without a trailing separator, but that separator
  // makes DwrEntryExists and DwrIsDirectory answer false. The empty path is the reverse: no file,
  // yet an entry and a directory.
  const Case cases[] = {
      {"data\\st1\\r100.dat", true, true, false},
      {"Data\\St1", true, true, true},
      {"data\\st1\\", true, false, false},
      {"empty\\", true, false, false},
      {"Empty", true, true, true},
      {"data\\st2\\r100.dat", false, false, false},
      {"", false, true, true},  // the base directory itself
      {"/", true, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DwrFileExists(c.path), c.fileExists) << c.path;
    EXPECT_EQ(DwrEntryExists(c.path), c.entryExists) << c.path;
    EXPECT_EQ(DwrIsDirectory(c.path), c.isDirectory) << c.path;
  }
  EXPECT_TRUE(DwrPathExists("DATA\\st1\\r100.dat"));
  EXPECT_TRUE(DwrPathExists("empty\\"));
  EXPECT_FALSE(DwrPathExists(""));
  EXPECT_TRUE(DwrHasSubdirectories("data"));
  EXPECT_FALSE(DwrHasSubdirectories("data\\st1"));
}

TEST_F(DwrFsTest, SearchesMatchPatternsIgnoringCase) {
  tree.File("d/R100.DAT", "12345");
  tree.File("d/r200.dat");
  tree.File("d/readme");
  tree.Dir("d/sub");

  // Runs one whole search. The first call already fills data, hence the do-while; a null handle
  // returns the empty list before the next and close calls could see it.
  auto list = [](const std::string& pattern) {
    Names names;
    DwrFindData data;
    DwrSearchHandle h = DwrApiFindFirstFile(pattern, &data);
    if (!h) return names;
    do names.push_back(data.name);
    while (DwrApiFindNextFile(h, &data));
    EXPECT_TRUE(DwrApiFindClose(h));
    return names;
  };
  EXPECT_EQ(list("D\\*.dat"), (Names{"R100.DAT", "r200.dat"}));
  EXPECT_EQ(list("d\\r?00.*"), (Names{"R100.DAT", "r200.dat"}));
  // As on Windows, "*.*" also matches names without a dot, such as readme and sub, and it lists
  // the two dot entries. The comparison is ordered, so the sequence of names is tested as well.
  EXPECT_EQ(list("d\\*.*"), (Names{".", "..", "R100.DAT", "r200.dat", "readme", "sub"}));
  EXPECT_EQ(list("d\\readme.*"), (Names{"readme"}));
  EXPECT_EQ(list("d\\r100.dat"), (Names{"R100.DAT"})) << "a plain name finds the stored spelling";
  EXPECT_EQ(list("d\\*.txt"), Names{});
  EXPECT_EQ(list("d\\"), Names{});
  EXPECT_EQ(list("nodir\\*.*"), Names{});

  DwrFindData data;
  DwrSearchHandle h = DwrApiFindFirstFile("D\\R100.dat", &data);
  ASSERT_NE(h, nullptr);
  // The find data is the caller's own struct, so it can still be read after the handle is closed.
  DwrApiFindClose(h);
  EXPECT_EQ(data.size, 5u);
  EXPECT_EQ(data.attributes, FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_GT(data.lastWriteTime, DwrFileTimeFromUnix(0, 0));
  tree.File("big.bin", "");
  // 5,000,000,000 does not fit in 32 bits; a size cut to its low half would read 705,032,704.
  // Truncating upwards sets the length without writing the data.
  ASSERT_EQ(truncate(tree.Host("big.bin").c_str(), 5000000000LL), 0);  // sparse
  h = DwrApiFindFirstFile("BIG.BIN", &data);
  ASSERT_NE(h, nullptr);
  DwrApiFindClose(h);
  EXPECT_EQ(data.size, 5000000000ull);

  EXPECT_EQ(DwrGetAttributes("d\\sub"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(DwrGetAttributes("d\\none"), INVALID_FILE_ATTRIBUTES);
}

TEST_F(DwrFsTest, AttributesAndTimes) {
  tree.File("a.txt");
  EXPECT_TRUE(DwrSetAttributes("A.TXT", FILE_ATTRIBUTE_READONLY));
  // The archive bit is reported although the call passed read-only alone, and setting NORMAL
  // afterwards takes away just the read-only bit.
  EXPECT_EQ(DwrGetAttributes("a.txt"), FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(DwrSetAttributes("a.txt", FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(DwrGetAttributes("a.txt"), FILE_ATTRIBUTE_ARCHIVE);

  // File times count 100 ns ticks, so the nanoseconds are a multiple of 100 and survive the round
  // trip: 116444736000000000 + 1700000000 * 10,000,000 + 1,234,567 = 133444736001234567.
  const DwrFileTime stamp = DwrFileTimeFromUnix(1700000000, 123456700);
  EXPECT_TRUE(DwrSetFileTimes("A.txt", nullptr, &stamp));
  DwrFileTime creation = 0;
  DwrFileTime lastWrite = 0;
  EXPECT_TRUE(DwrGetFileTimes("a.TXT", &creation, &lastWrite));
  EXPECT_EQ(lastWrite, stamp);
  EXPECT_NE(creation, 0u);
  // Both outputs may be null; the result then just tells whether the file's times could be read.
  EXPECT_TRUE(DwrGetFileTimes("a.txt", nullptr, nullptr));
  EXPECT_FALSE(DwrGetFileTimes("b.txt", &creation, &lastWrite));
  EXPECT_FALSE(DwrSetFileTimes("b.txt", nullptr, &stamp));

  int64_t seconds, nanoseconds;
  DwrFileTimeToUnix(stamp, seconds, nanoseconds);
  EXPECT_EQ(seconds, 1700000000);
  EXPECT_EQ(nanoseconds, 123456700);
  // The Unix epoch lies 11,644,473,600 seconds after the file-time epoch, here in 100 ns ticks.
  EXPECT_EQ(DwrFileTimeFromUnix(0, 0), 116444736000000000ull);
}

TEST_F(DwrFsTest, CopyMoveAndDelete) {
  tree.File("Saves/Old.dat", "old");
  tree.File("src.bin", "new contents");

  // DwrCopyFile and DwrMoveFile take the destination first and the source second.
  EXPECT_TRUE(DwrCopyFile("saves\\old.DAT", "SRC.bin")) << "onto an existing file, found ignoring case";
  EXPECT_EQ(tree.Read("Saves/Old.dat"), "new contents");
  EXPECT_TRUE(DwrCopyFile("saves\\copy.bin", "src.bin"));
  EXPECT_EQ(tree.Read("Saves/copy.bin"), "new contents");
  // Both spellings resolve to one file. The contents are checked afterwards because opening the
  // destination for a fresh write would empty the source.
  EXPECT_FALSE(DwrCopyFile("SRC.BIN", "src.bin")) << "a file onto itself";
  EXPECT_EQ(tree.Read("src.bin"), "new contents");
  EXPECT_FALSE(DwrCopyFile("x.bin", "missing.bin"));
  EXPECT_FALSE(DwrApiCopyFile("src.bin", "saves\\copy.bin", true)) << "fail if it exists";

  EXPECT_TRUE(DwrMoveFile("Saves\\moved.bin", "saves\\copy.bin"));
  EXPECT_FALSE(tree.Exists("Saves/copy.bin"));
  EXPECT_EQ(tree.Read("Saves/moved.bin"), "new contents");
  EXPECT_FALSE(DwrMoveFile("saves\\old.dat", "saves\\moved.bin")) << "the target exists";
  EXPECT_TRUE(tree.Exists("Saves/moved.bin"));
  // Looking up the target while ignoring case finds the source itself, so the rule that an
  // existing target refuses the move must not apply here.
  EXPECT_TRUE(DwrMoveFile("saves\\MOVED.BIN", "saves\\moved.bin")) << "a change of letter case";
  EXPECT_TRUE(tree.Exists("Saves/MOVED.BIN"));
  EXPECT_FALSE(tree.Exists("Saves/moved.bin"));

  tree.File("ro.txt");
  // On a POSIX host, removing a file depends on write permission for its directory, not on the
  // file's own mode.
  chmod(tree.Host("ro.txt").c_str(), 0444);
  EXPECT_TRUE(DwrDeleteFile("RO.txt"));
  EXPECT_FALSE(tree.Exists("ro.txt"));
  EXPECT_FALSE(DwrDeleteFile("saves")) << "not a directory";
  EXPECT_FALSE(DwrDeleteFile("ro.txt"));
}

TEST_F(DwrFsTest, CreateDirectories) {
  tree.Dir("Data");
  tree.File("file.bin");
  EXPECT_TRUE(DwrCreateDirectories("a\\b\\c"));
  EXPECT_TRUE(tree.Exists("a/b/c"));
  EXPECT_TRUE(DwrCreateDirectories("data\\NEW\\Deep"));
  EXPECT_TRUE(tree.Exists("Data/NEW/Deep")) << "the existing folder is reused";
  // A directory that already exists counts as success, but a file in the way fails, whether it is
  // the last component or a parent.
  EXPECT_TRUE(DwrCreateDirectories("a\\b"));
  EXPECT_FALSE(DwrCreateDirectories("FILE.bin"));
  EXPECT_FALSE(DwrCreateDirectories("file.bin\\x"));
  EXPECT_TRUE(DwrApiRemoveDirectory("a\\B\\c"));
  EXPECT_FALSE(tree.Exists("a/b/c"));
}

TEST_F(DwrFsTest, DeleteTreeDeletesLinksAndNeverFollowsThem) {
  // The link targets live in a second tree, so a delete that followed a link would show as lost
  // contents there.
  DwrTempTree outside;
  outside.File("keep/precious.dat", "keep me");
  outside.File("lone.dat", "keep me too");

  tree.File("Doomed/a.txt");
  tree.File("Doomed/Sub/Deeper/b.txt");
  tree.File("Doomed/Sub/ro.txt");
  chmod(tree.Host("Doomed/Sub/ro.txt").c_str(), 0444);
  tree.Link("Doomed/dirlink", outside.Host("keep"));
  tree.Link("Doomed/Sub/filelink", outside.Host("lone.dat"));
  // The target does not exist, so a check that follows links would call this entry missing; left
  // behind, it would keep Doomed from being removed.
  tree.Link("Doomed/dangling", outside.Host("nothing"));
  DwrFindData data;
  DwrSearchHandle h = DwrApiFindFirstFile("doomed\\DIRLINK", &data);
  ASSERT_NE(h, nullptr);
  DwrApiFindClose(h);
  // The reparse flag is what tells a link to a directory from a real one.
  EXPECT_EQ(data.attributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);

  EXPECT_TRUE(DwrDeleteTree("doomed"));
  EXPECT_FALSE(tree.Exists("Doomed"));
  EXPECT_EQ(outside.Read("keep/precious.dat"), "keep me");
  EXPECT_EQ(outside.Read("lone.dat"), "keep me too");

  tree.Link("toplink", outside.Host("keep"));
  EXPECT_TRUE(DwrDeleteTree("TopLink")) << "a link given as the tree is removed itself";
  EXPECT_FALSE(tree.Exists("toplink"));
  EXPECT_EQ(outside.Read("keep/precious.dat"), "keep me");

  EXPECT_FALSE(DwrDeleteTree("nothing"));
}

TEST_F(DwrFsTest, Listings) {
  tree.File("top/x");
  tree.File("top/d/y");
  tree.File("top/d/e/z.txt");
  tree.File("top/a.txt");
  DwrTempTree outside;
  outside.File("w");
  tree.Link("top/link", outside.Root());

  std::vector<DwrFileEntry> out;
  // Seven entries, because the link is listed but not entered; otherwise link\w would be the
  // eighth. Names are sorted within a directory, and a directory is followed at once by its
  // contents.
  EXPECT_EQ(DwrListTree("TOP", out), 7u);
  EXPECT_EQ(PathsOf(out), (Names{"a.txt", "d", "d\\e", "d\\e\\z.txt", "d\\y", "link", "x"}));
  EXPECT_EQ(out[1].attributes, FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(out[5].attributes, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);

  out.clear();
  // The given prefix replaces the listed directory at the front of each path.
  EXPECT_EQ(DwrListTree("top\\d", "pre", out), 3u);
  EXPECT_EQ(PathsOf(out), (Names{"pre\\e", "pre\\e\\z.txt", "pre\\y"}));

  out.clear();
  // The pattern picks d from the entries of top, and then everything below d is listed whether or
  // not it matches.
  EXPECT_EQ(DwrListMatching("top\\D*", out), 4u);
  EXPECT_EQ(PathsOf(out), (Names{"d", "d\\e", "d\\e\\z.txt", "d\\y"}));

  out.clear();
  EXPECT_EQ(DwrListFiles("*", "top", out), 2u);
  EXPECT_EQ(PathsOf(out), (Names{"a.txt", "x"}));

  out.clear();
  // The first two flags choose files and directories: true, false lists files alone here, and
  // false, true lists directories alone further down. Directories that are not listed are still
  // walked, which is how d\e\z.txt is found.
  EXPECT_EQ(DwrFindEntries(out, "", "top", "*", true, false, FILE_ATTRIBUTE_ARCHIVE, true), 4u);
  EXPECT_EQ(PathsOf(out), (Names{"a.txt", "d\\e\\z.txt", "d\\y", "x"}));

  out.clear();
  EXPECT_EQ(DwrFindEntries(out, "", "top", "*", true, false, 0, true), 0u) << "files never have attributes 0";
  out.clear();
  // The link carries two attribute bits and still passes, so an entry needs to share a bit with
  // the mask, not equal it. That is also why mask 0 finds nothing.
  EXPECT_EQ(DwrFindEntries(out, "", "top", "*", false, true, FILE_ATTRIBUTE_DIRECTORY, true), 3u);
  EXPECT_EQ(PathsOf(out), (Names{"d", "d\\e", "link"}));

  std::vector<std::string> names;
  // z.txt matches the pattern, but its parent d does not, so the walk never reaches it.
  EXPECT_EQ(DwrFindFiles(names, "base", "top", "*.txt", true, false, 0xFFFFFFFFu, true), 1u);
  EXPECT_EQ(names, (Names{"base\\a.txt"})) << "only directories matching the pattern are entered";
  EXPECT_EQ(DwrListTree("none", out), 0u);
}

TEST_F(DwrFsTest, CreateFileOpensThroughTheResolver) {
  tree.Dir("Save");
  // The result is a host file descriptor, used below with write, read and close; failure is -1.
  // The new file lands in the existing Save folder.
  const int made = DwrApiCreateFile("save\\SaveData.dat", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
  ASSERT_GE(made, 0);
  EXPECT_EQ(write(made, "abc", 3), 3);
  close(made);
  EXPECT_EQ(tree.Read("Save/SaveData.dat"), "abc");

  const int again = DwrApiCreateFile("SAVE\\savedata.DAT", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0);
  ASSERT_GE(again, 0);
  char buffer[4] = {};
  EXPECT_EQ(read(again, buffer, 4), 3);
  close(again);

  EXPECT_EQ(DwrApiCreateFile("save\\none.dat", GENERIC_READ, 0, OPEN_EXISTING, 0), -1);
  EXPECT_EQ(DwrApiCreateFile("save", GENERIC_READ, 0, OPEN_EXISTING, 0), -1);
  // A directory opens only with the backup-semantics flag; the same call without it has just
  // failed.
  const int dir = DwrApiCreateFile("save", GENERIC_READ, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
  EXPECT_GE(dir, 0);
  close(dir);
  EXPECT_EQ(DwrApiCreateFile("save\\SaveData.dat", GENERIC_WRITE, 0, CREATE_NEW, 0), -1);

  std::string text;
  EXPECT_TRUE(DwrReadWholeFile("Save\\SAVEDATA.dat", text));
  EXPECT_EQ(text, "abc");
  EXPECT_FALSE(DwrReadWholeFile("save", text));
}

TEST(DwrWide, TableAndFolders) {
  DwrWideApiLoad();
  DwrWideApiLoad();
  EXPECT_EQ(DwrWideApi.loaded, 1);
  {
    // loaded is a flag, not a count: two loads leave it at 1, and the end of one scope clears it
    // even though the table was loaded before the scope began.
    DwrWideApiScope scope;
    EXPECT_EQ(DwrWideApi.loaded, 1);
  }
  EXPECT_EQ(DwrWideApi.loaded, 0);
  DwrWideApiLoad();

  // The "." is dropped, ".." cancels b, and the backslash becomes a slash. At the root, ".." has
  // nothing to cancel and stays there.
  EXPECT_EQ(DwrApiGetFullPathName("/a/./b/../c\\d"), "/a/c/d");
  EXPECT_EQ(DwrApiGetFullPathName("/.."), "/");
  EXPECT_EQ(DwrApiGetFullPathName("x"), DwrApiGetCurrentDirectory() + "/x");
  EXPECT_EQ(DwrApiGetTempPath().back(), '/');
  EXPECT_EQ(DwrApiGetModuleFileName(reinterpret_cast<void*>(1)), "");
}

}  // namespace

}  // namespace dwr_files_dwr_fs_test
