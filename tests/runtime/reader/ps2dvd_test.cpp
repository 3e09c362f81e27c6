/*
 * Checks the lookups between disc file names and numbers against fixed entries of the lists, the
 * assert raised for an archive without a list, and how the file table's module names lead to
 * module numbers. The tests need no data folder or reader; the only shared state is the assert
 * handler and the text it keeps.
 */
#include "prog/runtime/reader/ps2dvd.h"

#include <gtest/gtest.h>

#include <string>

#include "console/sys_assert.h"
#include "prog/runtime/reader/dvdreq.h"

namespace runtime_reader_ps2dvd_test {

namespace {

TEST(DiscNames, LookupsIgnoreCaseAndSeparatorAndPreferTheDatList) {
  EXPECT_EQ(DiscNameIndex(DISC_ARCHIVE_DAT, "rel/sscrn.rel"), 372);
  EXPECT_EQ(DiscNameIndex(DISC_ARCHIVE_DAT, "REL\\SSCRN.REL"), 372);
  EXPECT_EQ(DiscNameFind("Bgm\\BGM\\st000.adx"), 1);
  // This gives 0 just as the unknown names below do, so a caller cannot tell a miss from the
  // number alone.
  EXPECT_EQ(DiscNameFind("datinfo.dat"), 0);
  EXPECT_EQ(DiscNameFind("no/such.file"), 0);
  EXPECT_EQ(DiscNameFind(""), 0);
  EXPECT_EQ(DiscNameFind(std::string(300, 'x').c_str()), 0) << "long names simply match nothing";
  EXPECT_EQ(DiscNameFind("movie/demo1.avi"), 2628);
  EXPECT_STREQ(DiscNameAt(0, 2628), "");
  EXPECT_STREQ(DiscNameAt(0, 2627), "St5\\r534.dat");
  EXPECT_STREQ(DiscNameAt(3, 0), "");
  EXPECT_STREQ(DiscNameOf(372), "rel\\sscrn.rel");
  EXPECT_STREQ(DiscNameOf(0x1000), "movinfo.dat");
  EXPECT_EQ(DiscNameCount(2), 153);
  EXPECT_EQ(DiscNameCount(3), 0);
  // The limit lies one behind the first empty entry: 2627 is the last name, 2628 is not yet past
  // the end, 2629 is.
  EXPECT_TRUE(DiscNamePastEnd(2629));
  EXPECT_FALSE(DiscNamePastEnd(2628));
  EXPECT_EQ(DiscMusicIndex(0, 0), 1);
  EXPECT_EQ(DiscMusicIndex(1, 0), 82);
  EXPECT_STREQ(DiscNameAt(0, DiscMusicIndex(1, 0)), "Bgm\\EVENT\\r205_water.adx");
  // The folder brings its own separator; the join adds none.
  EXPECT_STREQ(DiscPathJoin("ogg\\", "a.ogg"), "ogg\\a.ogg");
}

std::string g_assertText;
// Keeps the text for the test to search and lets the run go on after the assert.
int KeepAssert(const char*, const char* text) {
  g_assertText = text;
  return 5;  // ignore
}

TEST(DiscNames, AListOfAnotherArchiveAssertsZeroAtItsFixedLine) {
  g_assertText.clear();
  SysAssertSetHandler(KeepAssert);
  EXPECT_EQ(DiscNameList(3), nullptr);
  // Unbound before the checks, so later asserts do not land in this text.
  SysAssertSetHandler(nullptr);
  EXPECT_NE(g_assertText.find("Cond : 0\n"), std::string::npos) << g_assertText;
  EXPECT_NE(g_assertText.find("ps2dvd.cpp"), std::string::npos) << g_assertText;
  EXPECT_NE(g_assertText.find("Line : 220\n"), std::string::npos) << g_assertText;
  EXPECT_NE(DiscNameList(DISC_ARCHIVE_MOV2), nullptr);
}

TEST(DiscNames, EveryModuleRowOfTheFileTableThatTheRegistryKnowsHasItsNumber) {
  int known = 0, modules = 0;
  for (uint32_t fno = 0; fno < FILE_NUMBERS; ++fno) {
    // The name is null at FILE_NUMBERS, as checked below, and a std::string must not be built from
    // null, so the loop bound has to stay strict.
    const std::string name = FileNumberName(fno);
    // The length is tested first because size() - 4 would wrap for shorter names and substr would
    // throw.
    if (name.size() < 4 || name.substr(name.size() - 4) != ".rel") continue;
    ++modules;
    // Keeps the low twelve bits of the disc number: 372 for rel/sscrn.rel gives module 10372. A
    // name that is not found gives 10000.
    const int number = 10000 + (DiscNameFind(name.c_str()) & 0xFFF);
    if (ModuleNumberKnown(number)) ++known;
  }
  EXPECT_EQ(modules, 138);
  EXPECT_GT(known, 120);
  EXPECT_EQ(FileNumberName(FILE_NUMBERS), nullptr);
}

}  // namespace

}  // namespace runtime_reader_ps2dvd_test
