/*
 * Checks the pad script: a text of timed steps, each with held buttons and optional stick
 * positions, that can stand in for the input devices. The parser tests compare steps and exact
 * error messages, then the text form is written out and parsed back, and scripts are loaded from
 * files. The last test installs a script globally and reads the pad frame by frame. An installed
 * script is kept by pointer to the caller's object, so it has to be uninstalled before that object
 * is of no more use.
 */
#include "dwr/input/dwr_pad_script.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/input/dwr_dik.h"
#include "dwr/input/pad_record.h"
#include "null_platform.h"

namespace dwr_input_pad_script_test {

namespace {

// Builds an expected step; sticks left out stay centred at 0. Stick values are signed offsets, not
// the record's bytes, which are centred on 127.
DwrPadStep S(uint32_t frames, uint16_t buttons, int8_t mx = 0, int8_t my = 0, int8_t sx = 0, int8_t sy = 0) {
  DwrPadStep s;
  s.frames = frames;
  s.buttons = buttons;
  s.mainX = mx;
  s.mainY = my;
  s.subX = sx;
  s.subY = sy;
  return s;
}

TEST(DwrPadScript, TextFormsParseIntoSteps) {
  // Blank and comment lines give no step, and '#' ends a line even in the middle of a word, as in
  // "select#x". The two sticks may come in either order and a leading plus sign is accepted.
  // 4294967295 is the largest count a 32-bit frame field holds.
  const struct {
    const char* text;
    std::vector<DwrPadStep> steps;
  } cases[] = {
      {"", {}},
      {"# only a comment\n\n   \n", {}},
      {"30 -", {S(30, 0)}},
      {"1 cross\n2 r1+cross\n", {S(1, DWR_PAD_BUTTON_CROSS), S(2, DWR_PAD_BUTTON_R1 | DWR_PAD_BUTTON_CROSS)}},
      {"\t4   up+up  # held twice is held\r\n", {S(4, DWR_PAD_BUTTON_UP)}},
      {"3 start main=127,-127", {S(3, DWR_PAD_BUTTON_START, 127, -127)}},
      {"3 - sub=-5,+6 main=0,9", {S(3, 0, 0, 9, -5, 6)}},
      {"4294967295 select#x", {S(4294967295u, DWR_PAD_BUTTON_SELECT)}},
      {"1 up+right+down+left+triangle+circle+cross+square+l1+r1+l2+r2+select+start",
       {S(1, DWR_PAD_BUTTONS_ALL)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DwrPadScript script;
    std::string error;
    ASSERT_TRUE(script.Parse(c.text, &error)) << error;
    EXPECT_EQ(script.Steps(), c.steps);
    // The total is 64 bits wide because a single step may already use the whole 32-bit range.
    uint64_t frames = 0;
    for (const DwrPadStep& s : c.steps) frames += s.frames;
    EXPECT_EQ(script.Frames(), frames);
  }
}

TEST(DwrPadScript, EveryFaultNamesItsLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"x -", "line 1: bad count 'x' (a whole number of frames wanted)"},
      {"-3 -", "line 1: bad count '-3' (a whole number of frames wanted)"},
      {"1.5 -", "line 1: bad count '1.5' (a whole number of frames wanted)"},
      {"4294967296 -", "line 1: bad count '4294967296' (a whole number of frames wanted)"},
      {"# head\n\n0 cross", "line 3: 0 frames"},
      {"5", "line 1: no buttons (`-` for none)"},
      {"5 # nothing held", "line 1: no buttons (`-` for none)"},
      {"2 jump", "line 1: unknown button 'jump'"},
      {"2 Cross", "line 1: unknown button 'Cross'"},
      {"2 cross+", "line 1: unknown button ''"},
      {"2 -+cross", "line 1: unknown button '-'"},
      {"1 - main=3", "line 1: bad stick 'main=3' (x,y wanted)"},
      {"1 - main=a,b", "line 1: bad stick 'main=a,b' (x,y wanted)"},
      {"1 - sub=1,2,3", "line 1: bad stick 'sub=1,2,3' (x,y wanted)"},
      {"1 - main=,", "line 1: bad stick 'main=,' (x,y wanted)"},
      {"1 - main=128,0", "line 1: stick 'main=128,0' out of range (-127 to 127)"},
      {"1 - sub=0,-128", "line 1: stick 'sub=0,-128' out of range (-127 to 127)"},
      {"1 - sub=0,99999999999", "line 1: stick 'sub=0,99999999999' out of range (-127 to 127)"},
      {"1 - extra", "line 1: unexpected 'extra' after the buttons"},
      {"1 - stick=1,1", "line 1: unexpected 'stick=1,1' after the buttons"},
      {"1 cross\n1 - main=1,1 main=2,2", "line 2: the main stick given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    DwrPadScript script;
    std::string error;
    EXPECT_FALSE(script.Parse(c.text, &error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(DwrPadScript, TheTextFormGivesTheSameStepsBack) {
  DwrPadScript script;
  script.Add(S(7, 0));
  script.Add(S(1, DWR_PAD_BUTTONS_ALL, 127, -127, -1, 1));
  script.Add(S(3, DWR_PAD_BUTTON_R1 | DWR_PAD_BUTTON_CROSS, 0, 0, 5, 0));
  // 0xFFFF has 16 bits and the text has names for 14 buttons, so the two unnamed bits go. -128
  // becomes -127, the lowest offset the text accepts. Doing this in Add() keeps each stored step
  // writable and makes the round trip below exact.
  script.Add(S(2, 0xFFFF, -128, 0, 0, -128));  // what the text cannot hold is dropped or clamped
  script.Add(0, DWR_PAD_BUTTON_UP);            // nothing
  script.Add(4294967295u, DWR_PAD_BUTTON_L2);
  // Six calls leave five steps, as the one with 0 frames adds nothing; the parser refuses such a
  // step too.
  EXPECT_EQ(script.Steps().size(), 5u);
  EXPECT_EQ(script.Steps()[3], S(2, DWR_PAD_BUTTONS_ALL, -127, 0, 0, -127));
  EXPECT_EQ(script.Frames(), uint64_t{4294967295u} + 7 + 1 + 3 + 2);

  const std::string text = script.Text();
  // The nested find() calls locate the second newline, which cuts out the first two lines. A
  // centred stick is not written, so the first step is just "7 -".
  EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1),
            "7 -\n1 up+right+down+left+triangle+circle+cross+square+l1+r1+l2+r2+select+start"
            " main=127,-127 sub=-1,1\n");
  DwrPadScript again;
  std::string error;
  ASSERT_TRUE(again.Parse(text, &error)) << error;
  EXPECT_EQ(again.Steps(), script.Steps());
  EXPECT_EQ(again.Text(), text);
}

TEST(DwrPadScript, AFileLoadsWholeOrNamesItselfAndTheFault) {
  DwrTempTree tree;
  tree.File("good.pad", "10 -\n5 start\n");
  tree.File("bad.pad", "10 -\n5 start\n2 jump\n");
  DwrPadScript script;
  std::string error;
  ASSERT_TRUE(script.LoadFile(tree.Host("good.pad"), &error)) << error;
  EXPECT_EQ(script.Steps(), (std::vector<DwrPadStep>{S(10, 0), S(5, DWR_PAD_BUTTON_START)}));
  ASSERT_TRUE(script.LoadFile(tree.Host("good.pad"), &error));
  EXPECT_EQ(script.Frames(), 15u) << "a load replaces the steps";

  // The first two lines of the file are valid, and the script still holds the steps of the earlier
  // load. Both must be gone after the failure, so a caller never runs half a script or an old one.
  EXPECT_FALSE(script.LoadFile(tree.Host("bad.pad"), &error));
  EXPECT_EQ(error, tree.Host("bad.pad") + ": line 3: unknown button 'jump'");
  EXPECT_TRUE(script.Steps().empty()) << "nothing of a bad file is kept";
  EXPECT_FALSE(script.LoadFile(tree.Host("missing.pad"), &error));
  EXPECT_EQ(error, tree.Host("missing.pad") + ": cannot be read (No such file or directory)");
  EXPECT_FALSE(script.LoadFile(tree.Root(), &error));
  EXPECT_EQ(error, tree.Root() + ": cannot be read (Is a directory)");
}

// The pad read on the null platform's devices, with and without a script.
class ScriptedPad : public ::testing::Test, protected PadRecord {
 protected:
  void SetUp() override { NullPlatformUp(NULL_PLATFORM_INPUT, "pad"); }
  // An ASSERT that fails leaves the test body early with the script still installed; uninstalling
  // here keeps it from reaching the next test.
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    NullPlatformDown();
  }
};

TEST_F(ScriptedPad, EachReadTakesTheNextFramesStepAndNoDevice) {
  DwrPadScript script;
  std::string error;
  ASSERT_TRUE(script.Parse("2 cross+start main=127,-127 sub=-127,64\n1 -\n1 up+l2", &error)) << error;
  host::NullSetKey(kScanReturn, true);  // square on the keyboard: not read while scripted
  DwrPadScriptInstall(&script);
  EXPECT_TRUE(DwrPadScripted());
  // A stick byte is 127 plus the offset: 127 gives 254, -127 gives 0 and 64 gives 191. 0x0840 is
  // start (0x0800) with cross (0x0040). The script lasts 2 + 1 + 1 = 4 frames and the table has
  // six rows, so the last two read past the end.
  const struct {
    uint16_t buttons;  // the console's button values
    uint8_t sticks[4];  // sub x, sub y, main x, main y
  } frames[] = {
      {0x0840, {0, 191, 254, 0}},
      {0x0840, {0, 191, 254, 0}},
      {0x0000, {127, 127, 127, 127}},
      {0x1001, {127, 127, 127, 127}},
      {0x0000, {127, 127, 127, 127}},  // past the end: released
      {0x0000, {127, 127, 127, 127}},
  };
  for (size_t n = 0; n < std::size(frames); ++n) {
    SCOPED_TRACE(n);
    // The frame number is that of the next read, so it equals n before Read() and goes on counting
    // past the end of the script.
    EXPECT_EQ(DwrPadScriptFrame(), n);
    Read();
    EXPECT_EQ(Buttons(), frames[n].buttons);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(record_[4 + i], frames[n].sticks[i]) << i;
    for (int i = 8; i < 32; ++i) EXPECT_EQ(record_[i], 0) << i;
  }
  uint8_t fixed[32] = {};
  // The fixed key read uses the same script and frame counter as the pad read: it takes frame 0
  // and leaves the counter at 1.
  DwrPadScriptInstall(&script);  // a new install starts from the first frame
  EXPECT_EQ(DwrKeyboardPadRead(fixed), static_cast<uint16_t>(~0x0840));
  EXPECT_EQ(DwrPadScriptFrame(), 1u);

  DwrPadScriptInstall(nullptr);
  EXPECT_FALSE(DwrPadScripted());
  Read();
  // The return key has been held since before the install, so square shows up as soon as the
  // script is gone.
  EXPECT_EQ(Buttons(), 0x0080) << "the keyboard again";
}

}  // namespace

}  // namespace dwr_input_pad_script_test
