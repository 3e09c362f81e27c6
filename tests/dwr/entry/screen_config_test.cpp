/*
 * Writes small SetupTool.ini texts into a temporary folder, reads each into the global
 * DwrScreenConfig, and compares the four settings and the list of complaints with what is
 * expected. A second test loads the string table and looks up the title and the quit texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_main.h"

namespace dwr_entry_screen_config_test {

namespace {

// A value that cannot be used as it stands is named in one line with what is used instead.
TEST(ScreenConfig, SectionScreenGivesTheWindowNeverBelowEightHundredBySixHundred) {
  struct Case {
    const char* file;  // null: no file at all
    int sizeX, sizeY, mode, type;
    std::vector<std::string> complaints;
  };
  // A number is read as far as it goes: 0x300 gives 768, and 1024px gives 1024 with a complaint.
  // Text without a number counts as 0, which a size then raises to its minimum under a single
  // complaint, while Mode and Type have no minimum and stay 0. A trailing space, as in "601 ",
  // draws no complaint.
  const Case cases[] = {
      {nullptr, 800, 600, 1, 1, {}},
      {"[SCREEN]\r\nSizeX=640\r\nSizeY=480\r\n", 800, 600, 1, 1,
       {"SetupTool.ini: [SCREEN] SizeX=640 is below 800; 800 is used",
        "SetupTool.ini: [SCREEN] SizeY=480 is below 600; 600 is used"}},
      {"[SCREEN]\nSizeX=1920\nSizeY=1080\nMode=0\nType=3\n", 1920, 1080, 0, 3, {}},
      {"[SCREEN]\nSizeX=801\nSizeY=601 \nMode=2\n", 801, 601, 2, 1, {}},
      {"[SCREEN]\nSizeX = 1280\n", 800, 600, 1, 1, {}},  // spaces around '=' make another key
      {"[screen]\nSizeX=1280\n", 800, 600, 1, 1, {}},    // the section name is case-sensitive
      {"[KEYBOARD]\nSizeX=1280\n[SCREEN]\nSizeY=0x300\n", 800, 768, 1, 1, {}},
      {"[SCREEN]\nSizeX=-5\nSizeY=0\n", 800, 600, 1, 1,
       {"SetupTool.ini: [SCREEN] SizeX=-5 is below 800; 800 is used",
        "SetupTool.ini: [SCREEN] SizeY=0 is below 600; 600 is used"}},
      {"[SCREEN]\nSizeX=abc\nSizeY=1024px\n", 800, 1024, 1, 1,
       {"SetupTool.ini: [SCREEN] SizeX=abc is not a whole number; 800 is used",
        "SetupTool.ini: [SCREEN] SizeY=1024px is not a whole number; 1024 is used"}},
      {"[SCREEN]\nMode=window\nType=0x\n", 800, 600, 0, 0,
       {"SetupTool.ini: [SCREEN] Mode=window is not a whole number; 0 is used",
        "SetupTool.ini: [SCREEN] Type=0x is not a whole number; 0 is used"}},
  };
  for (const Case& c : cases) {
    DwrTempTree tree;
    if (c.file) tree.File("SetupTool.ini", c.file);
    // Without this a key that the file leaves out could show the value of the case before.
    DwrScreenConfig = {};
    const std::vector<std::string> complaints = DwrReadScreenConfig(tree.Host("SetupTool.ini"));
    const char* label = c.file ? c.file : "(no file)";
    EXPECT_EQ(DwrScreenConfig.SizeX, c.sizeX) << label;
    EXPECT_EQ(DwrScreenConfig.SizeY, c.sizeY) << label;
    EXPECT_EQ(DwrScreenConfig.Mode, c.mode) << label;
    EXPECT_EQ(DwrScreenConfig.Type, c.type) << label;
    EXPECT_EQ(complaints, c.complaints) << label;
  }
  DwrScreenConfig = {};
}

TEST(StringTable, QuitTextsFollowTheLanguageAndUnknownIdsAreEmpty) {
  DwrLoadStrings();
  EXPECT_EQ(DwrWindowTitle(), "vesperine 4");
  // The argument is a language number, not a string id; a language without a text gives an empty
  // string instead of an error.
  EXPECT_EQ(DwrQuitQuestion(1), "Quit Game ?");
  EXPECT_EQ(DwrQuitCaption(3), "Verlassen");
  EXPECT_EQ(DwrQuitQuestion(7), "");  // no string 207
  EXPECT_EQ(DwrQuitCaption(7), "");
  EXPECT_EQ(DwrQuitQuestion(16), "");
  EXPECT_EQ(DwrLoadString(104), "vesperine 4 Ver.1.0.0");
}

}  // namespace

}  // namespace dwr_entry_screen_config_test
