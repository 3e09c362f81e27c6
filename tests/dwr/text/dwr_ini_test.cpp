/*
 * Holds the ini readers and the tokenizer to exact results, edge cases included. DwrIniFile is the
 * strict reader: it keeps the pairs of one section, matches section names and keys to the letter,
 * and gives the caller's default for a key it did not store. DwrApiGetPrivateProfileString and
 * DwrProfile are lenient: they trim, ignore case and must agree with each other. Tests that need
 * files build a temporary tree first and make it the base that relative names resolve against.
 */
#include "dwr/text/dwr_ini.h"

#include <gtest/gtest.h>

#include "dwr/dwr_temp_tree.h"
#include "dwr/files/dwr_file_stream.h"
#include "dwr/files/dwr_wide.h"
#include "kbn/gca_builders.h"

namespace dwr_text_dwr_ini_test {

namespace {

// Load has to come before Parse, because Parse takes no section name and keeps only the pairs of
// the section already stored.
DwrIniFile ParseScreen(const std::string& text) {
  DwrIniFile ini;
  ini.Load("", "SCREEN");  // no file: only stores the section
  ini.Parse(text.data(), static_cast<uint32_t>(text.size()));
  return ini;
}

// The odd default tells a key that was not stored from a value that reads as 0: "Mode=" is dropped
// and gives -7, while "SizeX=wide" is stored and gives 0.
TEST(DwrIni, StrictScreenRules) {
  struct Case {
    const char* what;
    std::string text;
    const char* key;
    int32_t expected;  // GetInt with the default -7
  };
  // Numbers take C's prefixes, so 0x400 is 1024 and 010 is 8. Values above 32 bits stop at
  // 0xFFFFFFFF, which reads as -1 in the signed result, the same as a written -1. In "SizeX==5"
  // the value is "=5", which does not start with a digit and so gives 0.
  const Case cases[] = {
      {"plain pairs", "[SCREEN]\nSizeX=1024\nSizeY=768\n", "SizeY", 768},
      {"CRLF lines", "[SCREEN]\r\nSizeX=1024\r\n", "SizeX", 1024},
      {"CR lines", "[SCREEN]\rSizeX=1024\r", "SizeX", 1024},
      {"no final line end", "[SCREEN]\nMode=0", "Mode", 0},
      {"spaces around = make another key", "[SCREEN]\nSizeX = 1024\n", "SizeX", -7},
      {"space before the key", "[SCREEN]\n SizeX=1024\n", "SizeX", -7},
      {"section names are case-sensitive", "[screen]\nSizeX=1024\n", "SizeX", -7},
      {"space before the header", " [SCREEN]\nSizeX=1024\n", "SizeX", -7},
      {"space after the header", "[SCREEN] \nSizeX=1024\n", "SizeX", -7},
      {"keys are case-sensitive", "[SCREEN]\nsizex=1024\n", "SizeX", -7},
      {"empty value ignored", "[SCREEN]\nMode=\n", "Mode", -7},
      {"empty key ignored", "[SCREEN]\n=1\n", "", -7},
      {"quoted value", "[SCREEN]\nMode=\"0\"\n", "Mode", 0},
      {"hexadecimal", "[SCREEN]\nSizeX=0x400\n", "SizeX", 1024},
      {"octal", "[SCREEN]\nSizeX=010\n", "SizeX", 8},
      {"stops at the first non-digit", "[SCREEN]\nSizeX=12px\n", "SizeX", 12},
      {"no digits gives 0", "[SCREEN]\nSizeX=wide\n", "SizeX", 0},
      {"-1 wraps", "[SCREEN]\nType=-1\n", "Type", -1},
      {"too large saturates", "[SCREEN]\nType=99999999999\n", "Type", -1},
      {"no comment syntax", "[SCREEN]\n;SizeX=5\n", ";SizeX", 5},
      {"a later key overwrites", "[SCREEN]\nMode=2\nMode=3\n", "Mode", 3},
      {"other sections ignored", "[PAD]\nMode=2\n[SCREEN]\n[KEYBOARD]\nMode=4\n", "Mode", -7},
      {"lines before any section ignored", "Mode=2\n[SCREEN]\n", "Mode", -7},
      {"a repeated section contributes both parts", "[SCREEN]\nSizeX=900\n[PAD]\n[SCREEN]\nSizeY=700\n",
       "SizeX", 900},
      {"value keeps its own '='", "[SCREEN]\nSizeX==5\n", "SizeX", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseScreen(c.text).GetInt(c.key, -7), c.expected) << c.what;
}

TEST(DwrIni, StringsBytesAndClear) {
  // A pair of quotes around a value is removed, a single quote stays, and spaces in a value are
  // kept.
  DwrIniFile ini = ParseScreen("[SCREEN]\nName=\"a b\"\nRaw= x \nQuote=\"\nHex=0aFf10\nCafe=caf\xE9\n");
  EXPECT_EQ(ini.GetString("Name", "?"), "a b");
  EXPECT_EQ(ini.GetString("Raw", "?"), " x ");
  EXPECT_EQ(ini.GetString("Quote", "?"), "\"");
  EXPECT_EQ(ini.GetString("Cafe", "?"), "caf\xC3\xA9") << "read in the ANSI code page";
  EXPECT_EQ(ini.GetString("Missing", "dflt"), "dflt");

  uint8_t bytes[4] = {7, 7, 7, 7};
  // The result 1 says that the key was found, not how many bytes were written: six digits fill
  // three of the four bytes, and the last keeps its 7.
  EXPECT_EQ(ini.GetBytes("Hex", bytes, 4), 1);
  EXPECT_EQ(bytes[0], 0x0A);
  EXPECT_EQ(bytes[1], 0xFF);
  EXPECT_EQ(bytes[2], 0x10);
  EXPECT_EQ(bytes[3], 7) << "stops at the end of the text";
  EXPECT_EQ(ini.GetBytes("Missing", bytes, 4), 0);

  EXPECT_EQ(ini.Clear(), 1);
  // Hex was present until Clear, so getting the default back shows that the pairs are gone.
  EXPECT_EQ(ini.GetInt("Hex", 3), 3);
}

TEST(DwrIni, LoadFindsTheFileIgnoringCaseAndKeepsPairsOnFailure) {
  DwrTempTree tree;
  DwrBaseScope base(tree.Root());
  tree.File("setuptool.ini", "[SCREEN]\r\nSizeX=1280\r\nSizeY=720\r\n[PAD]\r\nSQUARE=BUTTON1\r\n");

  DwrIniFile ini;
  ASSERT_EQ(ini.Load("SetupTool.ini", "SCREEN"), 1);
  EXPECT_EQ(ini.GetInt("SizeX", 800), 1280);
  EXPECT_EQ(ini.GetInt("SizeY", 600), 720);
  EXPECT_EQ(ini.GetInt("Mode", 1), 1);

  // A failed load still records the new path, but leaves the section and the pairs of the last
  // good load in place.
  EXPECT_EQ(ini.Load("Missing.ini", ""), 0);
  EXPECT_EQ(ini.Path(), "Missing.ini");
  EXPECT_EQ(ini.Section(), "SCREEN");
  EXPECT_EQ(ini.GetInt("SizeX", 800), 1280);

  ASSERT_EQ(ini.Load("SETUPTOOL.INI", "PAD"), 1);
  EXPECT_EQ(ini.GetString("SQUARE", ""), "BUTTON1");
  // A successful load replaces the pairs instead of adding to them, so SizeX from the SCREEN
  // section is no longer known.
  EXPECT_EQ(ini.GetInt("SizeX", 800), 800);

  // Section names are appended after what the vector already holds, and the result counts only the
  // added ones: 2 here, though the vector ends with three.
  std::vector<std::string> sections{"kept"};
  EXPECT_EQ(DwrIniListSections(sections, "SetupTool.ini"), 2u);
  EXPECT_EQ(sections, (std::vector<std::string>{"kept", "SCREEN", "PAD"}));
  EXPECT_EQ(DwrIniListSections(sections, "none.ini"), 0u);
}

TEST(DwrIni, ALooseFileMissingFromItsFolderIsReadFromTheFoldersArchive) {
  DwrTempTree tree;
  DwrBaseScope base(tree.Root());
  tree.File("src/cfg/Video.ini", "[SCREEN]\r\nSizeX=1024\r\nMode=0\r\n");
  // The only loose copy lies under src/cfg, so the load below can succeed only through cfg.gca.
  // The requested name also differs in case and uses a backslash.
  kbntest::MakeArchive(tree.Host("cfg.gca"), tree.Host("src/cfg"));
  DwrIniFile ini;
  ASSERT_EQ(ini.Load("CFG\\video.ini", "SCREEN"), 1);
  EXPECT_EQ(ini.GetInt("SizeX", 800), 1024);
  EXPECT_EQ(ini.GetInt("Mode", 1), 0);
  EXPECT_EQ(ini.Text(), "[SCREEN]\r\nSizeX=1024\r\nMode=0\r\n");

  // The loose file, once there, comes first; an entry the archive lacks fails and keeps the pairs.
  tree.File("cfg/video.ini", "[SCREEN]\nSizeX=1600\n");
  // 1600 can come only from the loose file, since the archive's entry says 1024.
  ASSERT_EQ(ini.Load("cfg/video.ini", ""), 1);
  EXPECT_EQ(ini.GetInt("SizeX", 800), 1600);
  EXPECT_EQ(ini.Load("cfg/other.ini", ""), 0);
  EXPECT_EQ(ini.GetInt("SizeX", 800), 1600);
  // Must run before the tree leaves scope, so that later tests do not meet an archive cached from
  // this one.
  DwrFileStream::ClearArchiveCache();
}

TEST(DwrIni, ProfileStringsAreLenient) {
  DwrTempTree tree;
  DwrBaseScope base(tree.Root());
  // The text sets traps for the lookup. Up appears twice in a section and the first one wins; a
  // second [keyboard] section is not merged with the first, so its Right is not found. The two
  // long values differ by one character around the longest that is accepted: 1048573 characters
  // are returned whole, 1048574 give the default, and the later "Huge=after" does not take the
  // place of the refused line.
  tree.File("SetupTool.ini",
            "; bindings\n"
            "[ Keyboard ]\n"
            "  Up = DIK_UP  \n"
            "Down=\"DIK_DOWN\"\n"
            "Left='DIK_LEFT'\n"
            ";Right=DIK_X\n"
            "Empty=\n"
            "Up=DIK_W\n"
            "[PAD]\n"
            "Up=AXIS1-\n"
            "[keyboard]\n"
            "Right=DIK_RIGHT\n"
            "[LONG]\n"
            "Huge=" + std::string(1048574, 'x') + "\n"
            "Fits=" + std::string(1048573, 'y') + "\n"
            "Huge=after\n"
            "Next=1\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  // "Error" is the default passed in, so it marks each lookup that must fail: a commented-out key,
  // an empty value, an absent section or a value that is too long.
  const Case cases[] = {
      {"KEYBOARD", "up", "DIK_UP"},       {"KEYBOARD", "Down", "DIK_DOWN"}, {"KEYBOARD", "Left", "DIK_LEFT"},
      {"KEYBOARD", "Right", "Error"},     {"KEYBOARD", "Empty", "Error"},   {"pad", "UP", "AXIS1-"},
      {"JOYSTICK", "Up", "Error"},        {"KEYBOARD", ";Right", "Error"},   {"LONG", "Huge", "Error"},
      {"long", "next", "1"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DwrApiGetPrivateProfileString(c.section, c.key, "Error", "setuptool.INI"), c.expected)
        << c.section << "/" << c.key;
  EXPECT_EQ(DwrApiGetPrivateProfileString("PAD", "Up", "Error", "nofile.ini"), "Error");
  EXPECT_EQ(DwrApiGetPrivateProfileString("LONG", "Fits", "Error", "SetupTool.ini").size(), 1048573u);

  // The same answers from the text read once.
  DwrProfile profile;
  profile.Parse(tree.Read("SetupTool.ini"));
  for (const Case& c : cases) EXPECT_EQ(profile.Get(c.section, c.key, "Error"), c.expected) << c.key;

}

TEST(DwrTokenizer, AlternatesRunsAndSingleDelimiters) {
  // Neither '@' nor '_' is a delimiter, which is why "a_b" below stays one token.
  EXPECT_EQ(DwrTokenizer::DefaultDelimiters().size(), 34u);
  EXPECT_EQ(DwrTokenizer::DefaultDelimiters().find('@'), std::string::npos);
  EXPECT_EQ(DwrTokenizer::DefaultDelimiters().find('_'), std::string::npos);

  const std::string text = "a_b=c;\n{ 1.5 }";
  DwrTokenizer t;
  EXPECT_EQ(t.SetText(text.data(), static_cast<uint32_t>(text.size())), 1);
  std::vector<std::pair<std::string, int>> tokens;
  while (!t.AtEnd()) {
    // The token is taken in its own statement because Next sets the flag that WasDelimiter
    // reports, and the order in which call arguments are evaluated is not fixed.
    std::string token = t.Next();
    tokens.emplace_back(token, t.WasDelimiter());
  }
  // Delimiters are returned too, one character at a time, so ";" and the line end after it are two
  // tokens and 1.5 becomes "1", "." and "5".
  const std::vector<std::pair<std::string, int>> expected = {
      {"a_b", 0}, {"=", 1}, {"c", 0}, {";", 1}, {"\n", 1}, {"{", 1}, {" ", 1},
      {"1", 0},   {".", 1}, {"5", 0}, {" ", 1}, {"}", 1},
  };
  EXPECT_EQ(tokens, expected);
  EXPECT_EQ(t.Next(), "");
  // The flag is also 1 after the empty token at the end, so loops should test AtEnd and not the
  // flag.
  EXPECT_EQ(t.WasDelimiter(), 1);

  DwrTokenizer own;
  own.Attach("x-y z", 5);
  // The delimiters belong to the call, not to the tokenizer: with only a space given, "x-y" stays
  // whole. The next calls go on from the same position, whichever set they use.
  EXPECT_EQ(own.NextToken(" "), "x-y");
  EXPECT_EQ(own.LastWasDelimiter(), 0);
  EXPECT_EQ(own.NextToken(" "), " ");
  EXPECT_EQ(own.NextTokenDefault(), "z");
}

TEST(DwrTokenizer, PeekMovesNothing) {
  const char text[] = "key tail";
  DwrTokenizer t;
  t.SetText(text, 8);
  t.Next();
  t.Next();
  // The last token read was the space, so the flag is 1; a Peek that let its own result through
  // would turn it to 0, as "tail" is not a delimiter.
  const int32_t flag = t.WasDelimiter();
  EXPECT_EQ(t.Peek(), "tail");
  EXPECT_EQ(t.Peek(" "), "tail");
  EXPECT_EQ(t.WasDelimiter(), flag);
  EXPECT_EQ(t.Next(), "tail");
  EXPECT_TRUE(t.AtEnd());
  EXPECT_EQ(t.Peek(), "");
}

}  // namespace

}  // namespace dwr_text_dwr_ini_test
