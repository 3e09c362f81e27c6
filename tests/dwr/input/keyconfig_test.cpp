/*
 * Exercises the key configuration from value text to the finished pad record. The first tests
 * parse single values and turn bindings into amounts on a hand-made joystick state; the next ones
 * load whole INI texts and check which binding each action ends up with, including the fallback to
 * defaults and the complaints. The emulation tests then bring up the null platform, set keys or
 * controller state, call Read() and compare the 32-byte record and the per-bit State() values.
 * Those tests go through the global key config, joystick and window, so the input has to be set
 * before each Read() and cleared between cases.
 */
#include "dwr/input/dwr_keyconfig.h"

#include <gtest/gtest.h>

#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/input/dwr_dik.h"
#include "dwr/input/pad_record.h"
#include "null_platform.h"

namespace dwr_input_keyconfig_test {

namespace {

// Spares the tables below a braced DwrBinding with its two fields, and gives a temporary that can
// be compared inside an EXPECT_EQ.
DwrBinding B(int32_t kind, int32_t code) { return DwrBinding{kind, code}; }

TEST(DwrKeyConfig, ValuesParseByFormInOrder) {
  // The axis forms are read by their first three characters: group, index, sign. So "az+junk" is
  // still axis 2 plus, just as "12abc" is button 12, while "ax" is too short and "ax*" has no
  // sign. "s/+" probes the lower edge of the slider digit, since '/' is the character just before
  // '0'. "99999999999" does not fit an int32_t and is refused rather than cut down.
  const struct {
    const char* text;
    int ok;
    DwrBinding binding;
  } cases[] = {
      {"none", 1, B(DWR_BIND_NONE, -1)},
      {"DIK_W", 1, B(DWR_BIND_KEY, DIK_W)},
      {"DIK_RIGHT", 1, B(DWR_BIND_KEY, DIK_RIGHT)},
      {"DIK_APOSTROPHE", 1, B(DWR_BIND_KEY, DIK_APOSTROPHE)},
      {"dik_w", 0, {}},  // names are case-sensitive
      {"DIK_F1", 0, {}},  // not in the key table
      {"DIK_NUMPAD8", 0, {}},
      {"3", 1, B(DWR_BIND_BUTTON, 3)},
      {"0", 1, B(DWR_BIND_BUTTON, 0)},
      {"12abc", 1, B(DWR_BIND_BUTTON, 12)},
      {"99999999999", 0, {}},
      {"ax+", 1, B(DWR_BIND_AXIS_PLUS, 0)},
      {"ay-", 1, B(DWR_BIND_AXIS_MINUS, 1)},
      {"az+junk", 1, B(DWR_BIND_AXIS_PLUS, 2)},
      {"rz-", 1, B(DWR_BIND_ROTATION_MINUS, 2)},
      {"rx+", 1, B(DWR_BIND_ROTATION_PLUS, 0)},
      {"s1+", 1, B(DWR_BIND_SLIDER_PLUS, 1)},
      {"s0-", 1, B(DWR_BIND_SLIDER_MINUS, 0)},
      {"s/+", 0, {}},
      {"ax", 0, {}},
      {"aw+", 0, {}},
      {"ax*", 0, {}},
      {"Ax+", 0, {}},
      {"bx+", 0, {}},
      {"", 0, {}},
      {"None", 0, {}},
  };
  for (const auto& c : cases) {
    // Both fields start at 99, which no row expects, so a parse that reports success without
    // writing its result fails the comparison below.
    DwrBinding out{99, 99};
    EXPECT_EQ(DwrKeyConfig::ParseValue(c.text, out), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(out, c.binding) << c.text;
    }
  }
}

TEST(DwrKeyConfig, SliderBindingsGiveAmountsLikeTheAxes) {
  DwrJoyState s{};
  // Amounts run from 0 to 127 for a slider range of -1000 to 1000, and each direction has its own
  // binding: 500 * 127 / 1000 is 63.5, cut to 63 for plus, while minus gets 0. The value -8 lies
  // in the dead zone around the centre and gives 0 on both sides.
  const struct {
    int32_t slider;
    int32_t plus, minus;
  } cases[] = {{500, 63, 0}, {-500, 0, 63}, {1000, 127, 0}, {-1000, 0, 127}, {-8, 0, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    s.slider[1] = c.slider;
    EXPECT_EQ(DwrBindingAmount(B(DWR_BIND_SLIDER_PLUS, 1), s), c.plus) << c.slider;
    EXPECT_EQ(DwrBindingAmount(B(DWR_BIND_SLIDER_MINUS, 1), s), c.minus) << c.slider;
    // Slider index 2 is past the last one a binding can reach, so it gives 0 whatever slider 1
    // holds.
    EXPECT_EQ(DwrBindingAmount(B(DWR_BIND_SLIDER_PLUS, 2), s), 0);
  }
  // Button bindings count from 1: number 128 reads buttons[127], the last one tested as reachable,
  // and 129 gives 0 instead of reading further. A held button gives the full 127, the same as a
  // stick pushed all the way.
  s.buttons[127] = 0x80;
  EXPECT_EQ(DwrBindingAmount(B(DWR_BIND_BUTTON, 128), s), 127);
  EXPECT_EQ(DwrBindingAmount(B(DWR_BIND_BUTTON, 129), s), 0);
  // A joystick state says nothing about keys, so a key binding amounts to 0 here.
  EXPECT_EQ(DwrBindingAmount(B(DWR_BIND_KEY, DIK_W), s), 0);
}

// A fixture file in the base directory, read through the profile-string rules.
class KeyConfigFile : public ::testing::Test {
 protected:
  // base_ is built from the root of tree_, so tree_ must stay declared before it. Destruction runs
  // the other way round, and the base directory scope ends before the tree goes.
  KeyConfigFile() : base_(tree_.Root()) {}
  DwrTempTree tree_;
  DwrBaseScope base_;
  DwrKeyConfig config_;
};

TEST_F(KeyConfigFile, BindingsComeFromTheFileAndFallBackActionByAction) {
  // The file name differs in case from the "SetupTool.ini" that the config reports as its path,
  // and the load must still find it. The text also packs in the profile-string rules: blanks
  // around section names, keys and values are dropped, section names match without regard to case,
  // one pair of single or double quotes is stripped, and lines starting with ';' are skipped.
  tree_.File("setuptool.INI",
             "[SCREEN]\r\n"
             "SizeX=1024\r\n"
             "; bindings of the keyboard\r\n"
             "[ keyboard ]\r\n"
             "  Action = DIK_SPACE  \r\n"
             "Run=none\r\n"
             "Status=3\r\n"
             "Map=\"DIK_TAB\"\r\n"
             "Foward='DIK_UP'\r\n"
             "Option=DIK_ESCAPE\r\n"
             "Option=DIK_Q\r\n"
             "[PAD]\r\n"
             "Action=none\r\n"
             "Status=DIK_SPACE\r\n"
             "Run=0\r\n"
             "CameraUp=r\r\n"
             "CameraDown=aw+\r\n"
             "RightTurn=rx+\r\n"
             "Map=Error\r\n"
             ";Option=7\r\n");
  ASSERT_EQ(config_.Load(), 1);
  // Each row names the section, the pad bit and the binding expected after the load. Fallback is
  // per action: a bad Map in "KEYBOARD" brings back DIK_M for that one action and leaves its
  // neighbours as the file set them. The commented-out Option in "PAD" counts as absent, so button
  // 11 stays.
  const struct {
    bool keyboard;
    int bit;
    DwrBinding binding;
  } cases[] = {
      {true, DWR_PAD_SQUARE, B(DWR_BIND_KEY, DIK_SPACE)},
      {true, DWR_PAD_CROSS, B(DWR_BIND_KEY, DIK_RCONTROL)},   // "none" is no key: default
      {true, DWR_PAD_TRIANGLE, B(DWR_BIND_KEY, DIK_I)},      // a button is no key: default
      {true, DWR_PAD_START, B(DWR_BIND_KEY, DIK_M)},         // not in the key table
      {true, DWR_PAD_UP, B(DWR_BIND_KEY, DIK_UP)},
      {true, DWR_PAD_SELECT, B(DWR_BIND_KEY, DIK_ESCAPE)},   // the first occurrence wins
      {true, DWR_PAD_LEFT, B(DWR_BIND_KEY, DIK_A)},
      {true, DWR_PAD_MAIN_UP, B(DWR_BIND_KEY, 0)},           // no action: unbound
      {false, DWR_PAD_SQUARE, B(DWR_BIND_NONE, -1)},
      {false, DWR_PAD_TRIANGLE, B(DWR_BIND_BUTTON, 2)},      // a key in "PAD": default
      {false, DWR_PAD_CROSS, B(DWR_BIND_BUTTON, 0)},
      {false, DWR_PAD_SUB_UP, B(DWR_BIND_ROTATION_MINUS, 2)},
      {false, DWR_PAD_SUB_DOWN, B(DWR_BIND_ROTATION_PLUS, 2)},
      {false, DWR_PAD_MAIN_RIGHT, B(DWR_BIND_ROTATION_PLUS, 0)},
      {false, DWR_PAD_START, B(DWR_BIND_BUTTON, 12)},        // "Error" counts as absent
      {false, DWR_PAD_SELECT, B(DWR_BIND_BUTTON, 11)},
      {false, DWR_PAD_UP, B(DWR_BIND_KEY, 0)},
  };
  for (const auto& c : cases) {
    const DwrBinding& got = c.keyboard ? config_.KeyboardBinding(c.bit) : config_.PadBinding(c.bit);
    EXPECT_EQ(got, c.binding) << (c.keyboard ? "KEYBOARD " : "PAD ") << c.bit;
  }
  // GetKeyCode() answers with the button number alone, so 0 can mean button 0, as here, or no
  // button at all, as for square, which is bound to none. Callers that must tell these apart need
  // PadBinding().
  EXPECT_EQ(config_.GetKeyCode(DWR_PAD_CROSS), 0);  // button number 0
  EXPECT_EQ(config_.GetKeyCode(DWR_PAD_SQUARE), 0);
  EXPECT_EQ(config_.GetKeyCode(DWR_PAD_TRIANGLE), 2);
}

// A value present but unfit for its section says so in one line, and the default is used.
TEST(DwrKeyConfig, AnUnfitValueIsNamedInOneLineWithTheDefaultUsed) {
  DwrKeyConfig config;
  std::vector<std::string> complaints;
  // The valid lines are mixed in to show what stays silent: Foward=DIK_UP, none and button 0 in
  // "PAD", and Map=Error, which is treated as if the line were not there.
  ASSERT_EQ(config.LoadText("[KEYBOARD]\nAction=DIK_SPCE\nRun=none\nStatus=3\nFoward=DIK_UP\n"
                            "[PAD]\nAction=none\nStatus=DIK_SPACE\nCameraUp=r\nRun=0\nMap=Error\n",
                            &complaints),
            1);
  // The complaints come in the loader's own order of actions, not in file order: Status is
  // reported before Action although the text has it last. The vector comparison checks this order
  // as well as the wording.
  const std::vector<std::string> expected = {
      "SetupTool.ini: [KEYBOARD] Status=3 is not a key name; DIK_I is used",
      "SetupTool.ini: [KEYBOARD] Action=DIK_SPCE is not a key name; DIK_RETURN is used",
      "SetupTool.ini: [KEYBOARD] Run=none is not a key name; DIK_RCONTROL is used",
      "SetupTool.ini: [PAD] Status=DIK_SPACE is not a button number, an axis or none; 2 is used",
      "SetupTool.ini: [PAD] CameraUp=r is not a button number, an axis or none; rz- is used",
  };
  EXPECT_EQ(complaints, expected);
  EXPECT_EQ(config.KeyboardBinding(DWR_PAD_SQUARE), B(DWR_BIND_KEY, DIK_RETURN));
  EXPECT_EQ(config.PadBinding(DWR_PAD_TRIANGLE), B(DWR_BIND_BUTTON, 2));
}

TEST_F(KeyConfigFile, AMissingFileGivesTheDefaults) {
  // A file that does not exist is no failure: Load() still returns 1, and the bindings must equal
  // those of LoadDefaults() for each pad bit.
  ASSERT_EQ(config_.Load(), 1);
  EXPECT_EQ(config_.Path(), tree_.Root() + "\\SetupTool.ini");
  DwrKeyConfig defaults;
  ASSERT_EQ(defaults.LoadDefaults(), 1);
  for (int b = 0; b < DWR_PAD_BITS; ++b) {
    EXPECT_EQ(config_.KeyboardBinding(b), defaults.KeyboardBinding(b)) << b;
    EXPECT_EQ(config_.PadBinding(b), defaults.PadBinding(b)) << b;
  }
  // The comparison above would also pass if both sides were wrong in the same way, so the default
  // keys and buttons are spelled out here as well.
  const int keys[][2] = {{DWR_PAD_L1, DIK_LSHIFT},    {DWR_PAD_R1, DIK_RSHIFT},   {DWR_PAD_TRIANGLE, DIK_I},
                         {DWR_PAD_CIRCLE, DIK_F},      {DWR_PAD_SQUARE, DIK_RETURN}, {DWR_PAD_CROSS, DIK_RCONTROL},
                         {DWR_PAD_SELECT, DIK_ESCAPE}, {DWR_PAD_START, DIK_M},     {DWR_PAD_SUB_UP, DIK_UP},
                         {DWR_PAD_SUB_DOWN, DIK_DOWN}, {DWR_PAD_SUB_LEFT, DIK_LEFT}, {DWR_PAD_SUB_RIGHT, DIK_RIGHT},
                         {DWR_PAD_UP, DIK_W},          {DWR_PAD_DOWN, DIK_S},      {DWR_PAD_RIGHT, DIK_D},
                         {DWR_PAD_LEFT, DIK_A}};
  for (const auto& k : keys) EXPECT_EQ(config_.KeyboardBinding(k[0]), B(DWR_BIND_KEY, k[1])) << k[0];
  const int buttons[][2] = {{DWR_PAD_SQUARE, 1}, {DWR_PAD_TRIANGLE, 2}, {DWR_PAD_CROSS, 3}, {DWR_PAD_CIRCLE, 4},
                            {DWR_PAD_L1, 5},     {DWR_PAD_R1, 6},       {DWR_PAD_SELECT, 11}, {DWR_PAD_START, 12}};
  for (const auto& b : buttons) EXPECT_EQ(config_.GetKeyCode(b[0]), b[1]) << b[0];
  EXPECT_EQ(config_.PadBinding(DWR_PAD_MAIN_UP), B(DWR_BIND_AXIS_MINUS, 1));
  EXPECT_EQ(config_.PadBinding(DWR_PAD_SUB_LEFT), B(DWR_BIND_AXIS_MINUS, 2));
  // The right direction of the main stick is bound to an axis, so it has no button number and
  // gives 0. The bits 26 and -1 also give 0.
  EXPECT_EQ(config_.GetKeyCode(DWR_PAD_MAIN_RIGHT), 0);
  EXPECT_EQ(config_.GetKeyCode(26), 0);
  EXPECT_EQ(config_.GetKeyCode(-1), 0);
}

// The emulation on the global devices, with the default bindings, fed by the null platform.
class PadEmulation : public ::testing::Test, protected PadRecord {
 protected:
  void SetUp() override { NullPlatformUp(NULL_PLATFORM_INPUT, "pad"); }
  void TearDown() override { NullPlatformDown(); }
  // The state is set before the controller is plugged in, and the messages are pumped last so that
  // the window can handle the arrival. Once plugged, later states need only NullSetController(),
  // as the axis test does in its loop.
  void Plug(const host::ControllerState& pad) {
    host::NullSetController(pad);
    host::NullPlugController(true);
    DwrTheWindow().PumpMessages();
  }
  int32_t State(int bit) const { return DwrTheKeyConfig().State(bit); }
};

TEST_F(PadEmulation, NothingHeldGivesARestingRecord) {
  // Read() presets the stick bytes to 128, so finding 127 proves that the pad read wrote them. The
  // bytes from 8 up must keep the zeros of the preset.
  Read();
  EXPECT_EQ(record_[2], 0xFF);
  EXPECT_EQ(record_[3], 0xFF);
  for (int i = 4; i < 8; ++i) EXPECT_EQ(record_[i], 127) << i;
  for (int i = 8; i < 32; ++i) EXPECT_EQ(record_[i], 0) << i;
}

TEST_F(PadEmulation, KeysDriveButtonsAndTheSecondStick) {
  // Unused scancode slots are 0 and are skipped by the loop. The button word is the complement of
  // record bytes 2 and 3, so held buttons show as ones: 0x5000 is up (0x1000) with down (0x4000),
  // and 0xC080 is down, left (0x8000) and square (0x0080). Opposite directions are both kept as
  // buttons but cancel on a stick, where the byte is 127 plus right minus left.
  const struct {
    int scancodes[3];
    uint16_t buttons;
    uint8_t subX, subY;
  } cases[] = {
      {{kScanReturn}, 0x0080, 127, 127},                                // Action, square
      {{kScanM, kScanEscape}, 0x0900, 127, 127},                        // start and select
      {{kScanLeftShift, kScanRightShift}, 0x000C, 127, 127},            // L1 and R1
      {{kScanI, kScanF, kScanRightControl}, 0x0070, 127, 127},          // triangle, circle, cross
      {{kScanW, kScanS}, 0x5000, 127, 127},                             // up and down buttons both
      {{kScanD, kScanA}, 0xA000, 127, 127},
      {{kScanRight}, 0, 254, 127},                                      // camera right
      {{kScanRight, kScanLeft}, 0, 127, 127},                           // right and left cancel
      {{kScanUp}, 0, 127, 0},                                           // camera up
      {{kScanDown}, 0, 127, 254},
      {{kScanPad8, kScanPad6}, 0x3000, 127, 127},  // up and right, whatever the bindings
      {{kScanPad5, kScanPad4, kScanPadEnter}, 0xC080, 127, 127}
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buttons);
    for (int s : c.scancodes)
      if (s) host::NullSetKey(s, true);
    Read();
    EXPECT_EQ(Buttons(), c.buttons);
    EXPECT_EQ(record_[4], c.subX);
    EXPECT_EQ(record_[5], c.subY);
    EXPECT_EQ(record_[6], 127);
    EXPECT_EQ(record_[7], 127);
    // Without this, the keys of one row would still be held in the next and add their bits to it.
    host::NullInputReset();
  }
  // One key that is bound to the second stick must show in that bit's State() at full amount and
  // leave the d-pad bit at 0.
  host::NullSetKey(kScanRight, true);
  Read();
  EXPECT_EQ(State(DWR_PAD_SUB_RIGHT), 127);
  EXPECT_EQ(State(DWR_PAD_UP), 0);
}

TEST_F(PadEmulation, AxesGiveStickAmountsAndBytes) {
  // Each row follows one raw value through the chain. For 16384 the joystick axis reads 500, the
  // right direction amounts to 63 and the byte is 127 + 63 = 190; for -16384 the left direction
  // gets 63 and the byte is 127 - 63 = 64. The rows for -8 and -9 mark the edge of the dead zone:
  // the first leaves the stick at 127, the second moves it to 126.
  const struct {
    int16_t raw;  // the host's left stick X
    int32_t axis, right, left;
    uint8_t byte6;
  } cases[] = {
      {16384, 500, 63, 0, 190}, {-16384, -500, 0, 63, 64}, {-263, -8, 0, 0, 127},  // -8 counts as 0
      {-295, -9, 0, 1, 126},    {32767, 1000, 127, 0, 254}, {-32768, -1000, 0, 127, 0},
      {0, 0, 0, 0, 127},
  };
  Plug(host::ControllerState{});
  for (const auto& c : cases) {
    host::ControllerState pad;
    pad.axes[host::kAxisLeftX] = c.raw;
    host::NullSetController(pad);
    Read();
    EXPECT_EQ(DwrTheJoystick().GetAxis(0), c.axis) << c.raw;
    EXPECT_EQ(State(DWR_PAD_MAIN_RIGHT), c.right) << c.raw;
    EXPECT_EQ(State(DWR_PAD_MAIN_LEFT), c.left) << c.raw;
    EXPECT_EQ(record_[6], c.byte6) << c.raw;
  }
}

TEST_F(PadEmulation, ControllerButtonsHatAndSticksTogether) {
  host::ControllerState pad;
  pad.buttons[host::kButtonWest] = 1;          // button 1: Action
  pad.buttons[host::kButtonBack] = 1;          // button 11: Option
  pad.buttons[host::kButtonDpadUp] = 1;
  pad.buttons[host::kButtonDpadLeft] = 1;      // hat 31500: up and left
  pad.axes[host::kAxisLeftY] = -32768;         // Foward on the main stick
  pad.axes[host::kAxisRightY] = 32767;         // CameraDown
  Plug(pad);
  host::NullSetKey(kScanW, true);              // and Foward on the keyboard
  Read();
  // Up comes from both the hat and the W key and is still one bit, 0x1000. The rest is left from
  // the hat (0x8000), square (0x0080) and select (0x0100). The sticks add nothing to the button
  // word.
  EXPECT_EQ(Buttons(), 0x1000 | 0x8000 | 0x0080 | 0x0100);
  EXPECT_EQ(State(DWR_PAD_UP), 127);
  EXPECT_EQ(State(DWR_PAD_MAIN_UP), 127);
  EXPECT_EQ(record_[7], 0);    // main stick fully up
  EXPECT_EQ(record_[5], 254);  // second stick fully down
  EXPECT_EQ(record_[6], 127);
  EXPECT_EQ(record_[4], 127);

  // The keyboard and the controller add on the same stick and are clamped.
  host::NullInputReset();
  pad = {};
  pad.axes[host::kAxisRightX] = 32767;
  Plug(pad);
  host::NullSetKey(kScanRight, true);
  Read();
  // Key and controller each give 127. Their sum has to be cut back to 127 before it reaches the
  // record: 127 + 127 is 254, while an uncut 127 + 254 = 381 would not fit the byte.
  EXPECT_EQ(State(DWR_PAD_SUB_RIGHT), 127);
  EXPECT_EQ(record_[4], 254);
}

TEST_F(PadEmulation, TheFixedKeyReadGivesTheActiveLowButtonWordWhateverTheBindings) {
  const struct {
    std::vector<int> keys;
    uint16_t held;  // the bits before the complement
  } cases[] = {
      {{}, 0},
      {{kScanQ}, 0x0001},
      {{kScanO, kScanW, kScanI}, 0x000E},
      {{kScanJ, kScanK, kScanM, kScanN}, 0x00F0},
      {{kScanF, kScanG}, 0x0900},
      {{kScanS, kScanX, kScanZ, kScanA}, 0xF000},
      {{kScanReturn, kScanD, kScanEscape}, 0},  // bound keys of the emulation count for nothing here
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.held);
    host::NullInputReset();
    for (int key : c.keys) host::NullSetKey(key, true);
    uint8_t record[32] = {};
    // The filler 0x5A differs from the bytes expected in any row, so a button byte left unwritten
    // shows up.
    record[2] = record[3] = 0x5A;
    const uint16_t word = DwrKeyboardPadRead(record);
    EXPECT_EQ(word, static_cast<uint16_t>(~c.held));
    EXPECT_EQ(record[2], static_cast<uint8_t>(word >> 8));
    EXPECT_EQ(record[3], static_cast<uint8_t>(word & 0xFF));
    EXPECT_EQ(record[4], 0) << "only the button bytes are written";
  }
}

TEST_F(PadEmulation, APadBindingOfNoneOrButtonZeroIsNeverHeld) {
  DwrTempTree tree;
  // Declared after the tree, so the base directory scope ends first. The load that follows
  // replaces the bindings of the global config, which both Read() and State() use.
  DwrBaseScope base(tree.Root());
  tree.File("SetupTool.ini", "[PAD]\nAction=none\nRun=0\nStatus=DIK_SPACE\n");
  ASSERT_EQ(DwrTheKeyConfig().Load(), 1);
  host::ControllerState pad;
  // With all controller buttons down, a binding to any real button would read as held, so the
  // zeros below can only come from the bindings themselves.
  for (uint8_t& b : pad.buttons) b = 1;
  Plug(pad);
  Read();
  EXPECT_EQ(State(DWR_PAD_SQUARE), 0);
  EXPECT_EQ(State(DWR_PAD_CROSS), 0);
  EXPECT_EQ(State(DWR_PAD_TRIANGLE), 127);  // "DIK_SPACE" left button 2 bound
}

}  // namespace

}  // namespace dwr_input_keyconfig_test
