/*
 * Checks that the language byte of the shared option record selects the folder and letter used in
 * file names and the European flag, and that option bits are set and cleared by number.
 */
#include "prog/runtime/memory/option_lang.h"

#include <gtest/gtest.h>

#include <string>

#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "runtime/work_records_kept.h"

namespace runtime_memory_option_lang_test {

namespace {

TEST(OptionLang, EveryLanguageByteWritesItsFolderAndLetter) {
  WorkRecordsKept kept;
  struct Case {
    uint8_t language;
    const char* folder;
    char letter;
    bool european;
  };
  // Languages 1, 2 and 7 share a folder and letter, and only 2 counts as European. From 8 up the
  // path still reads ___ and the letter is NUL.
  const Case cases[] = {{0, "jpn", 'j', false}, {1, "eng", 'e', false}, {2, "eng", 'e', true}, {3, "ger", 'g', true},
                        {4, "fra", 'f', true},  {5, "esp", 's', true},  {6, "ita", 'i', true}, {7, "eng", 'e', false},
                        {8, "___", '\0', false}, {9, "___", '\0', false}, {255, "___", '\0', false}};
  for (const Case& c : cases) {
    g_OptionWork->language = c.language;
    char path[] = "SS/___/omk_s0.dat";
    // Skipping "SS/" leaves the pointer on the three placeholder characters, which are overwritten
    // in place with no terminator, so "/omk_s0.dat" survives.
    OptionLangFolder(path + 3);
    EXPECT_EQ(std::string(path), std::string("SS/") + c.folder + "/omk_s0.dat") << int{c.language};
    EXPECT_EQ(OptionLangLetter(), c.letter) << int{c.language};
    EXPECT_EQ(OptionLangIsEuropean(), c.european) << int{c.language};
  }
  char map[] = "cmn/map_obj1.dat";
  OptionVariantFolder(map);
  EXPECT_EQ(std::string(map), "esy/map_obj1.dat");
}

TEST(OptionLang, OptionBitsAreSetAndClearedByNumber) {
  WorkRecordsKept kept;
  g_OptionWork->optionBits = 0;
  OptionFlagSet(OPTION_BIT_WEAPON_STYLE);
  OptionFlagSet(OPTION_BIT_EXTRAS_SEEN);
  EXPECT_EQ(g_OptionWork->optionBits, OPTION_WEAPON_STYLE | OPTION_EXTRAS_SEEN);
  OptionFlagClear(OPTION_BIT_WEAPON_STYLE);
  EXPECT_EQ(g_OptionWork->optionBits, OPTION_EXTRAS_SEEN);
}

}  // namespace

}  // namespace runtime_memory_option_lang_test
