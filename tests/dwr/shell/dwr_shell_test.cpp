/*
 * Checks the shell layer in two halves: the byte lists that name file-system entries, and the file
 * operations that copy, move, delete and rename. The list tests turn paths into lists and back,
 * bind folders from them, and follow the shared allocator's counters to see that memory is
 * returned. The operation tests run in a fixture that points the user's data directory into a
 * temporary tree, so that trashed files land there too. Real files are made in that tree, the
 * operation runs on host paths, and the tree is read back.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "dwr/dwr_temp_tree.h"
#include "dwr/shell/dwr_shell.h"

namespace dwr_shell_dwr_shell_test {

namespace {

// Starts from an empty vector, which DwrItemIdListAppend takes as "nothing yet", and appends one
// item per name. With no names the loop leaves the vector empty, so the bare terminator is
// returned instead and the result is still a well-formed list.
DwrItemIdList Items(std::initializer_list<const char*> names) {
  DwrItemIdList list;
  for (const char* n : names) list = DwrItemIdListAppend(list, DwrItemIdListMakeItem(n));
  return list.empty() ? DwrItemIdList{0, 0} : list;
}

// A list of no items: just the two-byte zero count that ends a list. It stands for the root and
// differs from an empty vector, which stands for no list.
const DwrItemIdList kDesktop{0, 0};

TEST(DwrItemIdList, PartsOfLists) {
  const DwrItemIdList ab = Items({"a", "bc"});
  // An item is a two-byte count, low byte first, then the name without a closing zero. The count
  // includes itself: 2 + 1 = 3 for "a" and 2 + 2 = 4 for "bc". A zero count ends the list.
  EXPECT_EQ(ab, (DwrItemIdList{3, 0, 'a', 4, 0, 'b', 'c', 0, 0}));

  // A null pointer gives the empty vector, while the root's list gives itself; callers can tell
  // the two apart.
  EXPECT_EQ(DwrItemIdListFirst(nullptr), DwrItemIdList{});
  EXPECT_EQ(DwrItemIdListFirst(kDesktop.data()), kDesktop);
  EXPECT_EQ(DwrItemIdListFirst(ab.data()), Items({"a"}));

  EXPECT_EQ(DwrItemIdListAppend(kDesktop, Items({"a"})), Items({"a"}));
  // An empty vector on either side counts as nothing to add, so the other list comes back
  // unchanged.
  EXPECT_EQ(DwrItemIdListAppend(Items({"a"}), {}), Items({"a"}));
  EXPECT_EQ(DwrItemIdListAppend({}, Items({"a"})), Items({"a"}));
  EXPECT_EQ(DwrItemIdListAppend(Items({"a"}), Items({"bc"})), ab);

  EXPECT_EQ(DwrItemIdListParent(ab), Items({"a"}));
  // The parent of a single item is the root, and the root is its own parent, so a climb ends there
  // and has to be stopped by comparing with kDesktop.
  EXPECT_EQ(DwrItemIdListParent(Items({"a"})), kDesktop);
  EXPECT_EQ(DwrItemIdListParent(kDesktop), kDesktop);
  EXPECT_EQ(DwrItemIdListParent({}), DwrItemIdList{});

  EXPECT_EQ(DwrItemIdListLast(ab), Items({"bc"}));
  EXPECT_EQ(DwrItemIdListLast(kDesktop), kDesktop);
  EXPECT_EQ(DwrItemIdListLast({}), DwrItemIdList{});
}

TEST(DwrItemIdList, BrokenListsAreNeverReadPastTheirEnd) {
  const DwrItemIdList cases[] = {
      {9, 0, 'a', 0, 0},          // the last item's count runs past the vector
      {3, 0, 'a'},                // no terminator
      {1, 0, 0, 0},               // a count of 1 would never advance
      {3},                        // not even a whole count
  };
  // Validity is tested on the vector's length, not by trusting the counts, and each function has
  // to give its own "nothing" answer for a malformed list.
  for (const DwrItemIdList& list : cases) {
    EXPECT_FALSE(DwrItemIdListValid(list));
    EXPECT_EQ(DwrItemIdListLast(list), DwrItemIdList{});
    EXPECT_EQ(DwrItemIdListParent(list), DwrItemIdList{});
    // A malformed list is not treated like an empty vector: appending to {} would give back the
    // other operand, here the result is empty.
    EXPECT_EQ(DwrItemIdListAppend(list, Items({"x"})), DwrItemIdList{});
    EXPECT_EQ(DwrItemIdListGetPath(list), "");
    EXPECT_EQ(DwrItemIdListBindFolder(list), nullptr);
  }
}

TEST(DwrItemIdList, PathsRoundTripThroughLists) {
  DwrTempTree tree;
  tree.File("dir/Sub Folder/файл.bin");
  tree.Dir("dir/empty");
  for (const char* relative : {"dir", "dir/Sub Folder", "dir/Sub Folder/файл.bin", "dir/empty"}) {
    const DwrItemIdList list = DwrItemIdListFromPath(tree.Host(relative));
    // Stops the test on an empty result, since the raw pointer taken from the list below needs at
    // least a terminator to read.
    ASSERT_FALSE(list.empty()) << relative;
    EXPECT_TRUE(DwrItemIdListValid(list));
    EXPECT_EQ(DwrItemIdListGetPath(list), tree.Host(relative));
    // The pointer form gets no length and relies on the terminator, so it is run only on lists
    // that were found valid.
    EXPECT_EQ(DwrApiSHGetPathFromIDList(list.data()), tree.Host(relative));
  }
  // A game path: relative to the base directory, '\' separators, letter case ignored.
  DwrBaseScope base(tree.Root());
  EXPECT_EQ(DwrItemIdListGetPath(DwrItemIdListFromPath("DIR\\sub folder")), tree.Host("dir/Sub Folder"));
  EXPECT_EQ(DwrItemIdListGetPath(DwrItemIdListParent(DwrItemIdListFromPath("dir\\empty"))), tree.Host("dir"));
  EXPECT_EQ(DwrItemIdListGetPath(kDesktop), "/");
  // Items that name no file-system entry.
  EXPECT_EQ(DwrItemIdListGetPath(Items({"tmp", ".."})), "");
  // An item holds one path component. A name with a separator inside would otherwise reach an
  // entry two levels down.
  EXPECT_EQ(DwrApiSHGetPathFromIDList(Items({"a/b"}).data()), "");
}

TEST(DwrItemIdList, AMissingPathGivesNoListAndThePoolFreesNothing) {
  DwrTempTree tree;
  // The allocator is shared by the whole process, so its counters are compared with their values
  // at this point and not with zero.
  const uint64_t allocations = DwrShellGetMalloc()->Allocations();
  const uint64_t frees = DwrShellGetMalloc()->Frees();
  // The parse fails before anything is allocated, so neither counter may move.
  EXPECT_EQ(DwrItemIdListFromPath(tree.Host("nothing/here")), DwrItemIdList{});
  EXPECT_EQ(DwrShellGetMalloc()->Allocations(), allocations);
  EXPECT_EQ(DwrShellGetMalloc()->Frees(), frees);

  tree.File("x");
  EXPECT_FALSE(DwrItemIdListFromPath(tree.Host("x")).empty());
  EXPECT_EQ(DwrShellGetMalloc()->Allocations(), allocations + 1);
  EXPECT_EQ(DwrShellGetMalloc()->Frees(), frees + 1);  // the parsed list went back with the pool
}

TEST(DwrItemIdList, PoolFreesWhatItsCellsHold) {
  DwrShellItemList pool;
  const uint64_t frees = DwrShellGetMalloc()->Frees();
  std::unique_ptr<DwrShellFolder> desktop = DwrShellGetDesktopFolder();
  // The folder writes the address of the parsed list into the pool's slot, and from then on the
  // pool has to free it.
  ASSERT_EQ(desktop->ParseDisplayName("/", pool.NewSlot()), S_OK);
  pool.NewSlot();  // stays null
  EXPECT_EQ(pool.Size(), 2u);
  EXPECT_EQ(pool.GetMalloc(), DwrShellGetMalloc());
  pool.ReleaseAll();
  // Two slots but one free: the slot that stayed null is skipped. Releasing also empties the pool
  // and drops its allocator pointer.
  EXPECT_EQ(DwrShellGetMalloc()->Frees(), frees + 1);
  EXPECT_EQ(pool.Size(), 0u);
  EXPECT_EQ(pool.GetMalloc(), nullptr);
}

TEST(DwrItemIdList, FoldersBindAndCompare) {
  DwrTempTree tree;
  tree.File("d/a.txt");
  tree.File("d/b.txt");
  const DwrItemIdList folder = DwrItemIdListFromPath(tree.Host("d"));
  const DwrItemIdList a = DwrItemIdListFromPath(tree.Host("d/a.txt"));
  const DwrItemIdList b = DwrItemIdListFromPath(tree.Host("d/b.txt"));

  std::unique_ptr<DwrShellFolder> desktop = DwrItemIdListBindFolder(kDesktop);
  ASSERT_NE(desktop, nullptr);
  EXPECT_EQ(desktop->HostPath(), "/");
  std::unique_ptr<DwrShellFolder> bound = DwrItemIdListBindFolder(folder);
  ASSERT_NE(bound, nullptr);
  EXPECT_EQ(bound->HostPath(), tree.Host("d"));
  // Binding needs a directory; the list of a file is valid and still gives a null folder.
  EXPECT_EQ(DwrItemIdListBindFolder(a), nullptr);  // a file is no folder

  EXPECT_EQ(DwrItemIdListCompare(a, a), 0);
  // The folder's items are a prefix of the file's items, and the shorter list sorts first. For
  // siblings only the sign is checked, as the size of the difference is not fixed.
  EXPECT_EQ(DwrItemIdListCompare(folder, a), -1);
  EXPECT_EQ(DwrItemIdListCompare(a, folder), 1);
  EXPECT_LT(DwrItemIdListCompare(a, b), 0);
  EXPECT_GT(DwrItemIdListCompare(b, a), 0);
  EXPECT_EQ(DwrItemIdListCompare({}, {}), 0);
  EXPECT_EQ(DwrItemIdListCompare({}, a), -1);

  // Names, data and attributes of the entries.
  const DwrItemIdList last = DwrItemIdListLast(a);
  // A folder answers for an item relative to itself, so it is handed the last item alone and not
  // the list that starts at the root.
  EXPECT_EQ(DwrShellGetDisplayName(bound.get(), last.data()), "a.txt");
  EXPECT_EQ(DwrShellGetDisplayName(nullptr, last.data()), "");
  DwrFindData data;
  EXPECT_EQ(DwrApiSHGetDataFromIDList(bound.get(), last.data(), &data), S_OK);
  EXPECT_EQ(data.name, "a.txt");
  // The tree's File helper was called without contents here, and its default is one byte long.
  EXPECT_EQ(data.size, 1u);
  EXPECT_EQ(DwrApiSHGetDataFromIDList(bound.get(), Items({"zz"}).data(), &data), E_FAIL);

  EXPECT_EQ(DwrShellGetSmallIconIndex(folder.data(), false), DWR_ICON_FOLDER);
  // The flag asks for the opened look and matters for folders only; a file keeps its icon either
  // way, as the next check shows.
  EXPECT_EQ(DwrShellGetSmallIconIndex(folder.data(), true), DWR_ICON_FOLDER_OPEN);
  EXPECT_EQ(DwrShellGetSmallIconIndex(a.data(), true), DWR_ICON_FILE);
  const uint32_t folderBits = DwrShellGetAttributes(folder.data());
  EXPECT_TRUE(folderBits & SFGAO_FOLDER);
  // The folder holds two files and no directory, so the subfolder bit must stay clear.
  EXPECT_FALSE(folderBits & SFGAO_HASSUBFOLDER);
  EXPECT_TRUE(DwrShellGetAttributes(a.data()) & SFGAO_STREAM);
  EXPECT_EQ(DwrShellGetAttributes(Items({"no such entry here"}).data()), 0u);
}

// Redirects XDG_DATA_HOME into the temporary tree for the length of a test, so that deletes with
// undo do not fill the real trash of whoever runs it.
class DwrShellFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied into a string before setenv, because the pointer from getenv may no longer be valid
    // once the environment changes.
    saved_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    // Keeps "unset" apart from "set to an empty string"; saved_ is empty in both cases, and
    // TearDown must restore the right one.
    had_ = std::getenv("XDG_DATA_HOME") != nullptr;
    setenv("XDG_DATA_HOME", tree_.Host("data").c_str(), 1);
  }
  void TearDown() override {
    if (had_) {
      setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  DwrTempTree tree_;
  std::string saved_;
  bool had_ = false;
};

TEST_F(DwrShellFiles, CopyIntoAFolderGivesEachSourceItsOwnDestination) {
  tree_.File("a/x.txt", "one");
  tree_.File("b/y.txt", "two");
  // The folder "t" does not exist beforehand; the operation creates it and takes each file's name
  // from its source. An answer of 1 means the whole operation succeeded.
  EXPECT_EQ(DwrShellCopyInto(nullptr, tree_.Host("t"), {tree_.Host("a/x.txt"), tree_.Host("b/y.txt")}), 1);
  EXPECT_EQ(tree_.Read("t/x.txt"), "one");
  EXPECT_EQ(tree_.Read("t/y.txt"), "two");
  EXPECT_TRUE(tree_.Exists("a/x.txt"));

  EXPECT_EQ(DwrShellMoveInto(nullptr, tree_.Host("m"), {tree_.Host("a/x.txt")}), 1);
  EXPECT_FALSE(tree_.Exists("a/x.txt"));
  EXPECT_EQ(tree_.Read("m/x.txt"), "one");

  // A missing source fails the operation; the others are still done.
  EXPECT_EQ(DwrShellCopy(nullptr, {tree_.Host("c/1"), tree_.Host("c/2")}, {tree_.Host("nope"), tree_.Host("b/y.txt")}), 0);
  // The first pair had no source, yet the second was carried out: the 0 above reports a failure
  // and not that nothing changed.
  EXPECT_EQ(tree_.Read("c/2"), "two");
  // Mismatched lists do nothing.
  EXPECT_EQ(DwrShellCopy(nullptr, {tree_.Host("c/1"), tree_.Host("c/2")}, {tree_.Host("b/y.txt")}), 0);
}

TEST_F(DwrShellFiles, FoldersAreCopiedWholeWithLinksAsLinks) {
  tree_.File("src/sub/deep.txt", "d");
  tree_.File("outside/secret.txt", "s");
  tree_.Link("src/link", tree_.Host("outside"));
  tree_.Dir("dst");
  // As "dst" exists, the source goes below it under its own name, giving dst/src. Without it,
  // "dst" itself would be the name of the copy.
  EXPECT_EQ(DwrShellCopy(nullptr, {tree_.Host("dst")}, {tree_.Host("src")}), 1);  // into the existing folder
  EXPECT_EQ(tree_.Read("dst/src/sub/deep.txt"), "d");
  // Following the link instead would copy the contents of "outside" into the destination.
  EXPECT_TRUE(std::filesystem::is_symlink(tree_.Host("dst/src/link")));
  // Never into itself.
  EXPECT_EQ(DwrShellCopy(nullptr, {tree_.Host("src/sub/again")}, {tree_.Host("src")}), 0);
  EXPECT_EQ(DwrShellMove(nullptr, {tree_.Host("src/sub/again")}, {tree_.Host("src")}), 0);
  // A refused move must leave the source whole, so the deepest file is looked up again.
  EXPECT_TRUE(tree_.Exists("src/sub/deep.txt"));
}

TEST_F(DwrShellFiles, WildcardSourcesExpandIntoTheDestinationFolder) {
  tree_.File("w/a.dat", "a");
  tree_.File("w/b.DAT", "b");
  tree_.File("w/c.txt", "c");
  // The pattern ignores letter case, so "*.dat" takes b.DAT as well, while the copies keep the
  // spelling of their sources. The missing "out" is made as a folder.
  EXPECT_EQ(DwrShellCopy(nullptr, {tree_.Host("out")}, {tree_.Host("w/*.dat")}), 1);
  EXPECT_TRUE(tree_.Exists("out/a.dat"));
  EXPECT_TRUE(tree_.Exists("out/b.DAT"));
  EXPECT_FALSE(tree_.Exists("out/c.txt"));
}

TEST_F(DwrShellFiles, DeleteRemovesALinkAndNeverWhatItPointsTo) {
  tree_.File("keep/precious.txt", "p");
  tree_.File("doomed/inner/file.txt");
  tree_.Link("doomed/inner/to_keep", tree_.Host("keep"));
  tree_.Link("doomed_link", tree_.Host("keep"));
  // Covers a link met while walking a folder and a link named directly as the thing to delete. The
  // two flags turn off undo and confirmation, so the entries are removed for good.
  EXPECT_EQ(DwrShellDelete(nullptr, {tree_.Host("doomed"), tree_.Host("doomed_link")}, false, false), 1);
  EXPECT_FALSE(tree_.Exists("doomed"));
  EXPECT_FALSE(tree_.Exists("doomed_link"));
  EXPECT_EQ(tree_.Read("keep/precious.txt"), "p");
  EXPECT_EQ(DwrShellDelete(nullptr, {tree_.Host("doomed")}, false, false), 0);  // nothing left to delete
}

TEST_F(DwrShellFiles, DeleteWithUndoGoesToTheTrashWithItsRecord) {
  tree_.File("old/report.txt", "r");
  tree_.File("again/report.txt", "r2");
  // Confirmation asks with a box; without a display its first button (yes) answers.
  EXPECT_EQ(DwrShellDelete(nullptr, {tree_.Host("old/report.txt")}, true, true), 1);
  // The same file name comes from another folder. The trash must keep both, so the second one is
  // stored with ".2" after its full name.
  EXPECT_EQ(DwrShellDelete(nullptr, {tree_.Host("again/report.txt")}, true, false), 1);
  EXPECT_FALSE(tree_.Exists("old/report.txt"));
  EXPECT_EQ(DwrShellTrashDirectory(), tree_.Host("data/Trash"));
  EXPECT_EQ(tree_.Read("data/Trash/files/report.txt"), "r");
  EXPECT_EQ(tree_.Read("data/Trash/files/report.txt.2"), "r2");
  const std::string record = tree_.Read("data/Trash/info/report.txt.trashinfo");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. The date that follows changes with each run and is left out.
  EXPECT_EQ(record.rfind("[Trash Info]\nPath=" + tree_.Host("old/report.txt") + "\nDeletionDate=", 0), 0u) << record;
}

TEST_F(DwrShellFiles, RenameStaysInItsFolderAndNeverReplaces) {
  tree_.File("r/old.txt", "o");
  tree_.File("r/taken.txt", "t");
  // A bare new name is resolved in the folder of the file being renamed, not in the current
  // directory.
  EXPECT_TRUE(DwrShellRename(nullptr, "new.txt", tree_.Host("r/old.txt")));
  EXPECT_EQ(tree_.Read("r/new.txt"), "o");
  // Uses the file the first rename produced. The refusal must leave both files alone, because the
  // full-path rename further down needs r/new.txt again.
  EXPECT_FALSE(DwrShellRename(nullptr, "taken.txt", tree_.Host("r/new.txt")));
  EXPECT_EQ(tree_.Read("r/taken.txt"), "t");
  EXPECT_FALSE(DwrShellRename(nullptr, "x.txt", tree_.Host("r/missing.txt")));
  tree_.Dir("s");
  // A new name given as a full path is used as it stands, so the file changes folder here.
  EXPECT_TRUE(DwrShellRename(nullptr, tree_.Host("s/moved.txt"), tree_.Host("r/new.txt")));
  EXPECT_TRUE(tree_.Exists("s/moved.txt"));
}

}  // namespace

}  // namespace dwr_shell_dwr_shell_test
