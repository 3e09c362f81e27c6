#include <gtest/gtest.h>

#include "dwr/dwr_temp_tree.h"
#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_main.h"

namespace {

TEST(ScreenConfig, SectionScreenGivesTheWindowNeverBelowEightHundredBySixHundred) {
  struct Case {
    const char* file;  // null: no file at all
    int sizeX, sizeY, mode, type;
  };
  const Case cases[] = {
      {nullptr, 800, 600, 1, 1},
      {"[SCREEN]\r\nSizeX=640\r\nSizeY=480\r\n", 800, 600, 1, 1},
      {"[SCREEN]\nSizeX=1920\nSizeY=1080\nMode=0\nType=3\n", 1920, 1080, 0, 3},
      {"[SCREEN]\nSizeX=801\nSizeY=601\nMode=2\n", 801, 601, 2, 1},
      {"[SCREEN]\nSizeX = 1280\n", 800, 600, 1, 1},       // spaces around '=' make another key
      {"[screen]\nSizeX=1280\n", 800, 600, 1, 1},         // the section name is case-sensitive
      {"[KEYBOARD]\nSizeX=1280\n[SCREEN]\nSizeY=0x300\n", 800, 768, 1, 1},
      {"[SCREEN]\nSizeX=-1\n", 800, 600, 1, 1},           // -1 is at most 800
  };
  for (const Case& c : cases) {
    DwrTempTree tree;
    if (c.file) tree.File("SetupTool.ini", c.file);
    DwrScreenConfig = {};
    DwrReadScreenConfig(tree.Host("SetupTool.ini"));
    const char* label = c.file ? c.file : "(no file)";
    EXPECT_EQ(DwrScreenConfig.SizeX, c.sizeX) << label;
    EXPECT_EQ(DwrScreenConfig.SizeY, c.sizeY) << label;
    EXPECT_EQ(DwrScreenConfig.Mode, c.mode) << label;
    EXPECT_EQ(DwrScreenConfig.Type, c.type) << label;
  }
  DwrScreenConfig = {};
}

TEST(StringTable, QuitTextsFollowTheLanguageAndUnknownIdsAreEmpty) {
  DwrLoadStrings();
  EXPECT_EQ(DwrWindowTitle(), "vesperine 4");
  EXPECT_EQ(DwrQuitQuestion(1), "Quit Game ?");
  EXPECT_EQ(DwrQuitCaption(3), "Verlassen");
  EXPECT_EQ(DwrQuitQuestion(7), "");  // no string 207
  EXPECT_EQ(DwrQuitCaption(7), "");
  EXPECT_EQ(DwrQuitQuestion(16), "");
  EXPECT_EQ(DwrLoadString(104), "vesperine 4 Ver.1.0.0");
}

}  // namespace
