/*
 * Checks path handling in two layers. The string helpers run over tables of Windows and host
 * spellings, with no files needed; the resolver tests then turn such paths into real host paths
 * inside a temporary tree. Relative paths depend on a process-wide base directory, which the tests
 * set through DwrBaseScope or the GAME_BASE_DIR variable before calling.
 */
#include "dwr/files/dwr_path.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include "dwr/dwr_temp_tree.h"

namespace dwr_files_dwr_path_test {

namespace {

// One path and what six helpers must return for it. Rows are filled by position, so the field
// order has to match the table.
struct NameCase {
  std::string path;
  std::string fileName, extension, lowerExtension, stem, parent, withoutExtension;
};

TEST(DwrPath, NameHelpers) {
  // The last dot of the last component decides: the dot in data.old is ignored, archive.tar.gz
  // gives gz, and .profile is all extension with an empty stem. A parent that is a root keeps its
  // separator, as C:\games gives C:\. Separators inside the results are left as given.
  const NameCase cases[] = {
      {"C:\\games\\a.txt", "a.txt", "txt", "txt", "a", "C:\\games", "C:\\games\\a"},
      {"C:\\games", "games", "", "", "games", "C:\\", "C:\\games"},
      {"C:\\", "", "", "", "", "C:\\", "C:\\"},
      {"\\games", "games", "", "", "games", "\\", "\\games"},
      {"a.txt", "a.txt", "txt", "txt", "a", "", "a"},
      {"C:\\data.old\\readme", "readme", "", "", "readme", "C:\\data.old", "C:\\data.old\\readme"},
      {"archive.tar.gz", "archive.tar.gz", "gz", "gz", "archive.tar", "", "archive.tar"},
      {".profile", ".profile", "profile", "profile", "", "", ""},
      {"C:\\Tex\\Wall.ARGB", "Wall.ARGB", "ARGB", "argb", "Wall", "C:\\Tex", "C:\\Tex\\Wall"},
      {"C:\\a.b\\c", "c", "", "", "c", "C:\\a.b", "C:\\a.b\\c"},
      {"C:\\a\\c.tar.gz", "c.tar.gz", "gz", "gz", "c.tar", "C:\\a", "C:\\a\\c.tar"},
      {"SS/___/title.dat", "title.dat", "dat", "dat", "title", "SS/___", "SS/___/title"},
      {"/home/u/game\\St1\\R100.DAT", "R100.DAT", "DAT", "dat", "R100", "/home/u/game\\St1",
       "/home/u/game\\St1\\R100"},
      {"/game", "game", "", "", "game", "/", "/game"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(DwrGetFileName(c.path), c.fileName) << c.path;
    EXPECT_EQ(DwrGetExtension(c.path), c.extension) << c.path;
    // The expected value is the lower-cased extension alone, not the whole path: Wall.ARGB gives
    // argb.
    EXPECT_EQ(DwrStringToLower(c.path), c.lowerExtension) << c.path;
    EXPECT_EQ(DwrGetFileStem(c.path), c.stem) << c.path;
    EXPECT_EQ(DwrGetParentDir(c.path), c.parent) << c.path;
    EXPECT_EQ(DwrRemoveExtension(c.path), c.withoutExtension) << c.path;
  }
}

TEST(DwrPath, JoinPrefixAndTests) {
  // No separator goes in after a bare drive, after an existing separator, or when either side is
  // empty; otherwise a backslash is added.
  EXPECT_EQ(DwrPathJoin("C:", "file.bin"), "C:file.bin");
  EXPECT_EQ(DwrPathJoin("C:\\data\\", "file.bin"), "C:\\data\\file.bin");
  EXPECT_EQ(DwrPathJoin("C:\\data", "file.bin"), "C:\\data\\file.bin");
  EXPECT_EQ(DwrPathJoin("/srv/", "file.bin"), "/srv/file.bin");
  EXPECT_EQ(DwrPathJoin("", "file.bin"), "file.bin");
  EXPECT_EQ(DwrPathJoin("dir", ""), "dir");

  EXPECT_EQ(DwrLongPathPrefix("data\\a.bin"), "\\\\?\\data\\a.bin");
  EXPECT_EQ(DwrLongPathPrefix("C:\\a"), "\\\\?\\C:\\a");
  // A path that starts with two backslashes comes back without the prefix.
  EXPECT_EQ(DwrLongPathPrefix("\\\\server\\share\\a.txt"), "\\\\server\\share\\a.txt");
  EXPECT_FALSE(DwrIsUncPath("\\"));

  EXPECT_TRUE(DwrHasExtension("C:\\a\\B.OGG", "ogg"));
  // The whole extension must match, so a leading part of it is not enough; letter case is ignored.
  EXPECT_FALSE(DwrHasExtension("C:\\a\\B.OGG", "og"));
  EXPECT_TRUE(DwrIsDriveRoot("C:\\"));
  EXPECT_TRUE(DwrIsDriveRoot("/"));
  EXPECT_FALSE(DwrIsDriveRoot("C:\\x\\"));
  EXPECT_FALSE(DwrIsDriveRoot("C:"));
  EXPECT_EQ(DwrGetDrive("C:\\x"), "C");
  EXPECT_EQ(DwrGetDrive("\\\\server\\x"), "");
}

TEST(DwrPath, MakeAbsolutePath) {
  struct Case {
    std::string base, path, expected;
  };
  // A path starting with a single backslash takes the drive of the base, so \data\a.dat becomes
  // C:\data\a.dat, but a host base has no drive to give and leaves it alone. A colon anywhere, as
  // in data\a:b, also leaves the path unchanged. Joining does not fold ".." or turn separators.
  const Case cases[] = {
      {"C:\\game", "data\\a.dat", "C:\\game\\data\\a.dat"},
      {"C:\\game", "\\data\\a.dat", "C:\\data\\a.dat"},
      {"C:\\game", "D:\\x", "D:\\x"},
      {"C:\\game", "\\\\server\\share\\x", "\\\\server\\share\\x"},
      {"C:\\game", "data\\a:b", "data\\a:b"},
      {"C:\\game", "..\\up/x", "C:\\game\\..\\up/x"},
      {"C:\\", "data\\a.dat", "C:\\data\\a.dat"},
      {"", "data\\a.dat", "data\\a.dat"},
      {"/home/u/game", "St1\\r100.dat", "/home/u/game\\St1\\r100.dat"},
      {"/home/u/game", "/etc/x", "/etc/x"},
      {"/home/u/game", "\\data\\x", "\\data\\x"},
      {"/home/u/game", "", "/home/u/game"},
  };
  for (const Case& c : cases) {
    DwrBaseScope base(c.base);
    EXPECT_EQ(DwrMakeAbsolutePath(c.path), c.expected) << c.base << " + " << c.path;
  }
}

TEST(DwrPath, ProgramFoldersAndTheBaseDirectoryVariable) {
  const std::string exe = DwrGetModulePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe[0], '/');
  const std::string folder = DwrGetExeDirectory();
  EXPECT_EQ(folder, exe.substr(0, exe.rfind('/')));
  EXPECT_NE(folder.back(), '/');
  EXPECT_FALSE(DwrGetCurrentDirectory().empty());

  DwrBaseScope keep("");
  const char* saved = getenv("GAME_BASE_DIR");
  // The value is copied because setenv and unsetenv may invalidate the pointer from getenv. The
  // pointer itself later serves just to tell whether the variable was set.
  const std::string savedValue = saved ? saved : "";
  // The trailing slash is dropped from the result, a relative value is taken from the current
  // directory, and with the variable unset the program's folder is used.
  setenv("GAME_BASE_DIR", "/srv/data/", 1);
  DwrSetBaseDirectoryToExeDir();
  EXPECT_EQ(DwrGetBaseDirectory(), "/srv/data");
  setenv("GAME_BASE_DIR", "rel", 1);
  DwrSetBaseDirectoryToExeDir();
  EXPECT_EQ(DwrGetBaseDirectory(), DwrGetCurrentDirectory() + "/rel");
  unsetenv("GAME_BASE_DIR");
  DwrSetBaseDirectoryToExeDir();
  EXPECT_EQ(DwrGetBaseDirectory(), folder);
  DwrSetBaseDirectoryToCurrentDir();
  EXPECT_EQ(DwrGetBaseDirectory(), DwrGetCurrentDirectory());
  if (saved) setenv("GAME_BASE_DIR", savedValue.c_str(), 1);
}

class DwrHostPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree.File("Data/St1/r100.dat", "room");
    tree.File("XFile/Tex/Wall.ARGB");
    tree.File("SS/eng/title.dat");
    // Two names that differ only in case need a case-sensitive host file system; they let the
    // resolver's choice between them be tested.
    tree.File("dup/abc.txt", "lower");
    tree.File("dup/ABC.txt", "upper");
    tree.Dir("Empty");
  }
  // Declared before base because base is initialised from tree.Root(). SetUp runs after both are
  // built.
  DwrTempTree tree;
  DwrBaseScope base{tree.Root()};
};

TEST_F(DwrHostPathTest, ResolvesEachComponentIgnoringCase) {
  struct Case {
    std::string path;
    DwrPathUse use;
    std::string expected;  // relative to the tree, "" for not found
  };
  // An exact name wins over one that differs in case. Abc.TXT equals neither stored name and must
  // give ABC.txt, the first in byte order. Existing requires each component to be there, while
  // Create uses the stored spelling as far as components exist and the caller's spelling from
  // there on: data\NewDir\Sub\x.dat gives Data/NewDir/Sub/x.dat. The ".." and a trailing separator
  // are kept.
  const Case cases[] = {
      {"Data\\St1\\r100.dat", DwrPathUse::Existing, "Data/St1/r100.dat"},
      {"data\\st1\\R100.DAT", DwrPathUse::Existing, "Data/St1/r100.dat"},
      {"DATA/st1\\r100.dat", DwrPathUse::Existing, "Data/St1/r100.dat"},
      {"xfile\\TEX\\wall.argb", DwrPathUse::Existing, "XFile/Tex/Wall.ARGB"},
      {"ss/ENG/Title.dat", DwrPathUse::Existing, "SS/eng/title.dat"},
      {"Data\\\\St1\\\\r100.dat", DwrPathUse::Existing, "Data/St1/r100.dat"},
      {"data\\..\\xfile\\tex", DwrPathUse::Existing, "Data/../XFile/Tex"},
      {"data\\", DwrPathUse::Existing, "Data/"},
      {"dup\\abc.txt", DwrPathUse::Existing, "dup/abc.txt"},
      {"dup\\ABC.txt", DwrPathUse::Existing, "dup/ABC.txt"},
      {"dup\\Abc.TXT", DwrPathUse::Existing, "dup/ABC.txt"},
      {"Data\\missing\\r100.dat", DwrPathUse::Existing, ""},
      {"Data\\St1\\r101.dat", DwrPathUse::Existing, ""},
      {"data\\st1\\r100.dat\\x", DwrPathUse::Existing, ""},
      {"data\\st1\\New.dat", DwrPathUse::Create, "Data/St1/New.dat"},
      {"DATA\\st1\\R100.DAT", DwrPathUse::Create, "Data/St1/r100.dat"},
      {"data\\NewDir\\Sub\\x.dat", DwrPathUse::Create, "Data/NewDir/Sub/x.dat"},
      {"empty\\SaveData.dat", DwrPathUse::Create, "Empty/SaveData.dat"},
  };
  for (const Case& c : cases) {
    // An empty expectation means not found and must stay empty instead of being joined to the
    // tree's root.
    const std::string expected = c.expected.empty() ? "" : tree.Host(c.expected);
    EXPECT_EQ(DwrHostPath(c.path, c.use), expected) << c.path;
  }
}

TEST_F(DwrHostPathTest, AbsoluteFormsReachTheSameFile) {
  const std::string file = tree.Host("Data/St1/r100.dat");
  EXPECT_EQ(DwrHostPath(tree.Root() + "\\DATA\\st1\\r100.dat"), file);
  // The long-path prefix is ignored when resolving.
  EXPECT_EQ(DwrHostPath(DwrLongPathPrefix(tree.Root() + "\\data\\ST1\\r100.dat")), file);
  EXPECT_EQ(DwrHostPath(DwrMakeAbsolutePath("data\\st1\\r100.dat")), file);
  EXPECT_EQ(DwrHostPath("C:" + tree.Root() + "\\data\\st1\\r100.dat"), file) << "a drive is the host root";
  EXPECT_EQ(DwrHostPath(""), tree.Root());
}

TEST_F(DwrHostPathTest, TruePathSpellsComponentsAsStored) {
  const std::string root = tree.Root();
  // The result keeps the backslashes and corrects just the letter case, whereas
  // DwrGetShellLongPath below returns the host form with slashes.
  EXPECT_EQ(DwrGetTruePath(root + "\\data\\st1\\R100.DAT"), root + "\\Data\\St1\\r100.dat");
  // One missing component leaves the whole path as given: xfile is not corrected although XFile
  // exists.
  EXPECT_EQ(DwrGetTruePath(root + "\\xfile\\nothere\\x"), root + "\\xfile\\nothere\\x") << "missing: unchanged";
  EXPECT_EQ(DwrGetTruePath("noseparator"), "noseparator");
  EXPECT_EQ(DwrGetShellLongPath("data\\st1\\r100.DAT"), tree.Host("Data/St1/r100.dat"));
  EXPECT_EQ(DwrGetShellLongPath("data\\none"), "");
}

}  // namespace

}  // namespace dwr_files_dwr_path_test
