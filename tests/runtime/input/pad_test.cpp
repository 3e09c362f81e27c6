#include "prog/runtime/input/pad.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dwr/files/dwr_path.h"
#include "null_platform.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/work.h"

namespace runtime_input_pad_test {

namespace {

// ON bits of square (Action).
constexpr uint64_t kSquareBits = 1ull << 7 | 1ull << 10 | 1ull << 16 | 1ull << 31 | 1ull << 40;

uint64_t Bit(int k) { return uint64_t{1} << k; }

// A host stick value whose pad amount (axis x 127 / 1000) is `amount`.
int16_t RawFor(int amount, bool negative) {
  const int top = negative ? 32768 : 32767;
  for (int h = 0; h <= top; ++h) {
    const int axis = h * 1000 / top;
    if (negative && axis == 8) continue;  // -8 reads as 0
    if (axis * 127 / 1000 == amount) return static_cast<int16_t>(negative ? -h : h);
  }
  ADD_FAILURE() << "no stick value gives " << amount;
  return 0;
}

// Host raw values that put a main or second stick at (x, y) after the pad layer's clamp (|v| > 0).
int16_t RawX(int v) { return v > 0 ? RawFor(v + 65, false) : v < 0 ? RawFor(-v + 63, true) : 0; }
int16_t RawY(int v) { return v > 0 ? RawFor(v + 64, true) : v < 0 ? RawFor(-v + 64, false) : 0; }

// The game's pad road on the null platform: keys and controller scripted, one timer tick per frame,
// the frame pacer's snapshot, then PadRead.
class PadWords : public ::testing::Test {
 protected:
  void SetUp() override {
    NullPlatformUp(NULL_PLATFORM_ALL, "pad");
    WorkRecordsClear();
    g_OptionWork->optionBits = OPTION_VIBRATION;
    FrameStepSet(2);
    g_PadWork = {};
    for (PadChannel& c : g_PadChannels) c = {};
    PadInit();
    for (int i = 0; i < 11; ++i) Frame();  // the port's bring-up, then the first ready frame
    ASSERT_EQ(g_PadChannels[0].status, 0);
  }
  void TearDown() override {
    NullPlatformDown();
    WorkRecordsClear();
  }
  static void Frame() {
    DwrTimerTick(0);
    DwrFrameEnd();
    PadRead();
  }
  // The controller's state; plugged in first when it is not yet (opened before the next tick).
  static void Controller(const host::ControllerState& pad) {
    host::NullSetController(pad);
    host::NullPlugController(true);
    DwrTheWindow().PumpMessages();
  }
  static void Stick(int mainX, int mainY, int subX = 0, int subY = 0) {
    host::ControllerState pad;
    pad.axes[host::kAxisLeftX] = RawX(mainX);
    pad.axes[host::kAxisLeftY] = RawY(mainY);
    pad.axes[host::kAxisRightX] = RawX(subX);
    pad.axes[host::kAxisRightY] = RawY(subY);
    Controller(pad);
  }
};

TEST_F(PadWords, AHeldKeyShowsOnceInTrgAndRepeatsAtBothSpeeds) {
  const struct {
    int8_t step;
    std::vector<int> rep, rep2;  // frames after the press
  } cases[] = {
      {2, {0, 12, 15, 18, 21, 24, 27}, {0, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27}},
      {1, {0, 24}, {0, 18, 21, 24, 27}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.step);
    FrameStepSet(c.step);
    host::NullSetKey(kScanReturn, true);
    std::vector<int> rep, rep2, trg, channelRep;
    for (int f = 0; f < 28; ++f) {
      Frame();
      ASSERT_EQ(g_PadWork.ON, kSquareBits) << f;
      if (g_PadWork.TRG) trg.push_back(f);
      if (g_PadWork.REP) {
        rep.push_back(f);
        EXPECT_EQ(g_PadWork.REP, kSquareBits);
      }
      if (g_PadWork.REP2) rep2.push_back(f);
      if (g_PadChannels[0].REP & PAD_SQUARE) channelRep.push_back(f);
      EXPECT_EQ(g_PadWork.REL, 0u);
    }
    EXPECT_EQ(trg, std::vector<int>{0});
    EXPECT_EQ(rep, c.rep);
    EXPECT_EQ(rep2, c.rep2);
    EXPECT_EQ(channelRep, c.rep);
    host::NullSetKey(kScanReturn, false);
    Frame();
    EXPECT_EQ(g_PadWork.ON, 0u);
    EXPECT_EQ(g_PadWork.REL, kSquareBits);
    EXPECT_EQ(g_PadChannels[0].REL, PAD_SQUARE);
    Frame();
    EXPECT_EQ(g_PadWork.REL, 0u);
  }
}

// A key (or a controller's button) that goes down and up between two samples is still one press:
// held in the next pad word, so its TRG is seen once, and released in the one after. A late frame drops its oldest snapshots; a
// press in them is carried into the frame's own.
TEST_F(PadWords, APressShorterThanASampleShowsOnceAlsoWhenItsSnapshotIsDropped) {
  for (int late : {1, 5}) {
    SCOPED_TRACE(late);
    host::NullSetKey(kScanReturn, true);
    host::NullSetKey(kScanReturn, false);
    for (int tick = 1; tick < late; ++tick) DwrTimerTick(0);  // the press in the oldest of them
    Frame();
    EXPECT_EQ(g_PadWork.ON, kSquareBits);
    EXPECT_EQ(g_PadWork.TRG, kSquareBits);
    Frame();
    EXPECT_EQ(g_PadWork.ON, 0u);
    EXPECT_EQ(g_PadWork.REL, kSquareBits);
    for (int f = 0; f < 3; ++f) Frame();  // the late frame's skipped ones
    EXPECT_EQ(g_PadWork.TRG, 0u);
  }
  // A controller's button likewise (button 1 acts).
  host::ControllerState pad;
  Controller(pad);
  Frame();
  pad.buttons[host::kButtonWest] = 1;
  host::NullSetController(pad);
  pad.buttons[host::kButtonWest] = 0;
  host::NullSetController(pad);
  Frame();
  EXPECT_EQ(g_PadWork.ON, kSquareBits);
  EXPECT_EQ(g_PadWork.TRG, kSquareBits);
  Frame();
  EXPECT_EQ(g_PadWork.ON, 0u);
}

TEST_F(PadWords, KeysAndButtonsReachTheirWordBits) {
  const struct {
    std::vector<int> keys;
    uint32_t channel;
    uint64_t on;
  } cases[] = {
      {{kScanW}, PAD_UP, Bit(0) | Bit(24) | Bit(35)},
      {{kScanS}, PAD_DOWN, Bit(1) | Bit(25) | Bit(34)},
      {{kScanD}, PAD_RIGHT, Bit(2) | Bit(26) | Bit(33)},
      {{kScanA}, PAD_LEFT, Bit(3) | Bit(27) | Bit(32)},
      {{kScanW, kScanS}, PAD_UP | PAD_DOWN, 0},  // opposites cancel in ON, not in the channel word
      {{kScanW, kScanD}, PAD_UP | PAD_RIGHT, Bit(0) | Bit(24) | Bit(35) | Bit(2) | Bit(26) | Bit(33)},
      {{kScanM}, PAD_START, Bit(12) | Bit(21)},
      {{kScanEscape}, PAD_SELECT, Bit(13) | Bit(28) | Bit(29)},
      {{225}, PAD_L1, Bit(5) | Bit(11) | Bit(22)},
      {{229}, PAD_R1, Bit(4) | Bit(23)},
      {{12}, PAD_TRIANGLE, Bit(17) | Bit(20)},
      {{9}, PAD_CIRCLE, Bit(9) | Bit(19) | Bit(38)},
      {{228}, PAD_CROSS, Bit(6) | Bit(18) | Bit(30) | Bit(41) | Bit(42)},
      {{82}, PAD_SUB_UP, Bit(14)},
      {{81}, PAD_SUB_DOWN, Bit(15)},
      {{79}, PAD_SUB_RIGHT, Bit(36)},
      {{80}, PAD_SUB_LEFT, Bit(37)},
      {{79, 80}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    for (int k : c.keys) host::NullSetKey(k, true);
    Frame();
    EXPECT_EQ(g_PadChannels[0].button, c.channel);
    EXPECT_EQ(g_PadWork.ON, c.on);
    host::NullInputReset();
    Frame();
  }
}

TEST_F(PadWords, SticksGiveDirectionsOutsideTheirDeadZones) {
  const struct {
    int x, y, subX, subY;
    uint32_t bits;
    int8_t keptSubX, keptSubY;
  } cases[] = {
      {30, 0, 0, 0, 0, 0, 0},                                // radius 30: nothing
      {31, 0, 0, 0, PAD_STICK_RIGHT, 0, 0},
      {-31, 0, 0, 0, PAD_STICK_LEFT, 0, 0},
      {0, 40, 0, 0, PAD_STICK_UP, 0, 0},
      {0, -40, 0, 0, PAD_STICK_DOWN, 0, 0},
      {40, 40, 0, 0, PAD_STICK_UP | PAD_STICK_RIGHT, 0, 0},  // 45 degrees: two bits
      {-40, -40, 0, 0, PAD_STICK_DOWN | PAD_STICK_LEFT, 0, 0},
      {62, 10, 0, 0, PAD_STICK_RIGHT, 0, 0},                  // within 10 degrees of right
      {0, 0, -10, 10, 0, 0, 0},                               // the second stick's dead band reads 0
      {0, 0, -11, 11, PAD_SUB_LEFT | PAD_SUB_UP, -11, 11},
      {0, 0, 11, -11, PAD_SUB_RIGHT | PAD_SUB_DOWN, 11, -11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " " << c.subX << "," << c.subY);
    Stick(c.x, c.y, c.subX, c.subY);
    Frame();
    const PadChannel& ch = g_PadChannels[0];
    EXPECT_EQ(ch.STICK_X, c.x);
    EXPECT_EQ(ch.STICK_Y, c.y);
    EXPECT_EQ(ch.SUB_STICK_X, c.keptSubX);
    EXPECT_EQ(ch.SUB_STICK_Y, c.keptSubY);
    EXPECT_EQ(ch.button, c.bits);
    EXPECT_EQ(g_PadWork.STICK_X, c.x);
    EXPECT_EQ(g_PadWork.SUB_STICK_X, c.keptSubX);
  }
  // Full deflection up is 63 after the clamp; the stick reaches ON bits 0 and 24 but not 35.
  Stick(0, 63);
  Frame();
  EXPECT_EQ(g_PadChannels[0].STICK_Y, 63);
  EXPECT_EQ(g_PadWork.ON, Bit(0) | Bit(24));
}

TEST_F(PadWords, TheHatAndTheControllerButtonsDriveTheSameBits) {
  host::ControllerState pad;
  pad.buttons[host::kButtonDpadUp] = 1;
  pad.buttons[host::kButtonDpadRight] = 1;
  pad.buttons[host::kButtonSouth] = 1;  // button 3: Run, cross
  pad.buttons[host::kButtonStart] = 1;  // button 12: Map, start
  Controller(pad);
  Frame();
  EXPECT_EQ(g_PadChannels[0].button, PAD_UP | PAD_RIGHT | PAD_CROSS | PAD_START);
  EXPECT_EQ(g_PadWork.TRG & Bit(6), Bit(6));
  EXPECT_EQ(g_PadWork.ON & (Bit(0) | Bit(2) | Bit(35) | Bit(33)), Bit(0) | Bit(2) | Bit(35) | Bit(33));
}

TEST_F(PadWords, AControllerPluggedInMidRunIsReadFromTheNextFrame) {
  Frame();
  EXPECT_EQ(g_PadWork.ON, 0u);
  host::ControllerState pad;
  pad.buttons[host::kButtonWest] = 1;  // button 1: Action
  host::NullSetController(pad);
  host::NullPlugController(true);
  Frame();  // the tick came before the pump that opens the controller
  EXPECT_EQ(DwrTheJoystick().IsValid(), 1);
  EXPECT_EQ(g_PadWork.ON, 0u);
  Frame();
  EXPECT_EQ(g_PadWork.ON, kSquareBits);
  EXPECT_EQ(g_PadWork.TRG, kSquareBits);
  host::NullPlugController(false);
  Frame();
  EXPECT_EQ(g_PadWork.ON, 0u);
  EXPECT_EQ(g_PadWork.REL, kSquareBits);
}

TEST_F(PadWords, BindingsComeFromTheConfigurationFileOrTheDefaults) {
  char pattern[] = "/tmp/pad_test_XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  const std::string saved = DwrGetBaseDirectory();
  DwrSetBaseDirectory(dir);

  ASSERT_EQ(DwrTheKeyConfig().Load(), 1);  // no file: the defaults
  host::NullSetKey(kScanReturn, true);
  Frame();
  EXPECT_EQ(g_PadWork.ON, kSquareBits);
  host::NullInputReset();
  Frame();

  FILE* f = std::fopen((dir + "/SetupTool.ini").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("[KEYBOARD]\nAction=DIK_SPACE\nRun=none\n[PAD]\nAction=none\n", f);
  std::fclose(f);
  ASSERT_EQ(DwrTheKeyConfig().Load(), 1);
  host::NullSetKey(kScanReturn, true);
  host::NullSetKey(kScanRightControl, true);  // right Control: Run stays on its default
  Frame();
  EXPECT_EQ(g_PadWork.ON & kSquareBits, 0u);
  EXPECT_EQ(g_PadChannels[0].button, PAD_CROSS);
  host::NullSetKey(kScanSpace, true);
  host::ControllerState pad;
  pad.buttons[host::kButtonWest] = 1;  // button 1 no longer acts
  Controller(pad);
  Frame();
  EXPECT_EQ(g_PadChannels[0].button, PAD_CROSS | PAD_SQUARE);
  host::NullSetKey(kScanSpace, false);
  Frame();
  EXPECT_EQ(g_PadChannels[0].button, PAD_CROSS);

  std::remove((dir + "/SetupTool.ini").c_str());
  rmdir(dir.c_str());
  DwrSetBaseDirectory(saved);
}

TEST_F(PadWords, LockAndMaskCutTheWordsEveryFrame) {
  host::NullSetKey(kScanReturn, true);
  host::NullSetKey(kScanW, true);
  Stick(40, 0, 20, 0);
  Frame();
  ASSERT_EQ(g_PadWork.ON, kSquareBits | Bit(0) | Bit(24) | Bit(35) | Bit(2) | Bit(26) | Bit(36));
  EXPECT_EQ(g_PadWork.STICK_X, 40);

  SystemWork& sw = *g_SystemWork;
  sw.game.status1 = 0x40000000u | 0x20000000u | 0x4000u | 0x1u;
  PadLock(static_cast<uint32_t>(Bit(7) | Bit(0)), static_cast<uint32_t>(Bit(40) >> 32));
  EXPECT_TRUE(sw.room.gameFlags & 0x80000000u);
  EXPECT_EQ(g_PadWork.ON, Bit(7) | Bit(0) | Bit(40));
  EXPECT_EQ(sw.game.status1, 0x1u);

  Stick(-40, 0, 20, 0);
  sw.game.status1 = 0x4000u;
  Frame();
  EXPECT_EQ(g_PadWork.ON, Bit(7) | Bit(0) | Bit(40));
  EXPECT_EQ(g_PadWork.STICK_X, 40);  // as in the last unlocked frame
  EXPECT_EQ(g_PadWork.SUB_STICK_X, 0);
  EXPECT_EQ(g_PadChannels[0].STICK_X, -40);  // the channel is never masked
  EXPECT_EQ(sw.game.status1, 0u);

  PadSetMask(0, 0);  // two zero masks: the remembered ones
  EXPECT_EQ(g_PadWork.ON, Bit(7) | Bit(0) | Bit(40));
  uint32_t low = 0, high = 0;
  PadRememberedMasks(low, high);
  EXPECT_EQ(low, static_cast<uint32_t>(Bit(7) | Bit(0)));

  sw.room.gameFlags = 0;
  Frame();
  EXPECT_EQ(g_PadWork.ON, kSquareBits | Bit(0) | Bit(24) | Bit(35) | Bit(3) | Bit(27) | Bit(36));
  EXPECT_EQ(g_PadWork.STICK_X, -40);
  EXPECT_EQ(g_PadWork.SUB_STICK_X, 20);
}

TEST_F(PadWords, ChannelsTwoAndThreeReadTheirRecordsAsTheyStand) {
  // The pad layer never writes these records; whatever stands in them is read like channel 0's.
  g_PadStatus[2] = {};
  g_PadStatus[2].TRIGGER_LEFT = 5;
  g_PadStatus[2].TRIGGER_RIGHT = 1;
  g_PadStatus[2].STICK_X = -31;
  g_PadStatus[2].SUB_STICK_Y = 10;
  g_PadStatus[3] = {};
  g_PadStatus[3].status = -2;
  g_PadChannels[3].button = PAD_SQUARE;
  Frame();
  const PadChannel& c2 = g_PadChannels[2];
  EXPECT_EQ(c2.button, PAD_L1 | PAD_R1 | PAD_STICK_LEFT);
  EXPECT_EQ(c2.TRIGGER_LEFT, 5);
  EXPECT_EQ(c2.SUB_STICK_Y, 0);
  EXPECT_EQ(g_PadChannels[3].status, -2);
  EXPECT_EQ(g_PadChannels[3].button, 0u);
  EXPECT_EQ(g_PadWork.ON, 0u);  // only channel 0 makes the pad words
  EXPECT_EQ(g_PadWork.TRIGGER_LEFT, 0);
  g_PadStatus[2] = {};
  g_PadStatus[3] = {};
  Frame();
}

TEST_F(PadWords, GameFlag3ClearsTheStatusFlagsEveryFrame) {
  SystemWork& sw = *g_SystemWork;
  sw.game.status1 = 0x40000000u | 0x20000000u | 0x4000u | 0x8u;
  Frame();
  EXPECT_EQ(sw.game.status1, 0x40000000u | 0x20000000u | 0x4000u | 0x8u);  // untouched without it
  sw.room.gameFlags = 0x10000000u;
  Frame();
  EXPECT_EQ(sw.game.status1, 0x8u);
  host::NullSetKey(kScanReturn, true);
  Frame();
  EXPECT_EQ(g_PadWork.ON, kSquareBits);  // the words are not masked
}

TEST_F(PadWords, NotReadyChannelsReadEmptyAndLoseTheirVibration) {
  host::NullSetKey(kScanReturn, true);
  PadVibrateConst(100, 255, 0, 1);
  Frame();
  EXPECT_EQ(g_PadChannels[0].motor, PAD_MOTOR_ON);
  EXPECT_EQ(DwrTheJoystick().Motor(), 1);
  PadInit();  // a soft reset: the port's bring-up again
  for (int f = 0; f < 10; ++f) {
    Frame();
    EXPECT_EQ(g_PadChannels[0].status, -2);
    EXPECT_EQ(g_PadWork.ON, 0u);
    EXPECT_EQ(g_PadChannels[0].slots[0].remaining, 0);
  }
  EXPECT_EQ(DwrTheJoystick().Motor(), 0);  // the motor was stopped, not left running
  Frame();
  EXPECT_EQ(g_PadWork.ON, kSquareBits);
  EXPECT_EQ(g_PadWork.TRG, kSquareBits);
}

// --- Vibration -----------------------------------------------------------------------------------------

std::vector<uint8_t> PatternTable(const std::vector<std::vector<uint16_t>>& steps) {
  // Table: count 1, offset 8; pattern: step count, then {flags, delay, duration, start | end << 8}.
  std::vector<uint8_t> t;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) t.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    t.push_back(static_cast<uint8_t>(v));
    t.push_back(static_cast<uint8_t>(v >> 8));
  };
  u32(1);
  u32(8);
  u32(static_cast<uint32_t>(steps.size()));
  for (const auto& s : steps) {
    u16(s[0]);
    u16(s[1]);
    u16(s[2]);
    t.push_back(static_cast<uint8_t>(s[3]));
    t.push_back(static_cast<uint8_t>(s[4]));
  }
  return t;
}

int FreeSlots() {
  int n = 0;
  for (const PadVibrationSlot& s : g_PadChannels[0].slots) n += s.remaining == 0;
  return n;
}

// Motor states over the next frames.
std::string MotorRun(int frames) {
  std::string out;
  for (int f = 0; f < frames; ++f) {
    DwrTimerTick(0);
    DwrFrameEnd();
    PadRead();
    out += static_cast<char>('0' + g_PadChannels[0].motor);
  }
  return out;
}

TEST_F(PadWords, VibrationRequestsTakeFreeSlotsOnlyWhileTheOptionIsOn) {
  const std::vector<uint8_t> table = PatternTable({{1, 0, 10, 8, 8}, {1, 10, 10, 8, 0}});
  g_OptionWork->optionBits = 0;
  PadVibratePattern(table.data(), 0, 0);
  PadVibrateConst(10, 255, 0, 1);
  EXPECT_EQ(PadVibrateFindFree(), nullptr);
  EXPECT_EQ(FreeSlots(), PAD_VIBRATION_SLOTS);

  g_OptionWork->optionBits = OPTION_VIBRATION;
  PadVibratePattern(table.data(), 0, 0x8000);
  EXPECT_EQ(FreeSlots(), 8);
  const PadVibrationSlot& s = g_PadChannels[0].slots[1];
  EXPECT_EQ(s.flags, 0x8001);
  EXPECT_EQ(s.delay, 10);
  EXPECT_EQ(s.level, 8u * 4096);
  EXPECT_EQ(s.step, -8 * 4096 / 10);
  PadVibratePattern(table.data(), 1, 0);  // past the table's count: nothing
  EXPECT_EQ(FreeSlots(), 8);

  for (int i = 0; i < 7; ++i) PadVibrateConst(300, 1, 0, 2);
  EXPECT_EQ(g_PadChannels[0].slots[2].remaining, 255);  // 300 frames run 255
  PadVibratePattern(table.data(), 0, 0);  // one slot left: the first step fits, the second is dropped
  EXPECT_EQ(FreeSlots(), 0);
  EXPECT_EQ(g_PadChannels[0].slots[9].delay, 0);
  PadVibrateConst(5, 5, 0, 1);  // an eleventh request is dropped
  EXPECT_EQ(g_PadChannels[0].slots[9].level, 8u * 4096);

  g_OptionWork->optionBits = 0;
  PadVibrateStop(2);  // works with the option off
  EXPECT_EQ(FreeSlots(), 7);
  PadVibrateReset();
  EXPECT_EQ(FreeSlots(), PAD_VIBRATION_SLOTS);
  EXPECT_EQ(g_PadChannels[0].motor, PAD_MOTOR_RESET);
  EXPECT_EQ(PadVibrateAccumulator(), 0u);
}

TEST_F(PadWords, TheAccumulatorTurnsTheStrongestLevelIntoMotorFrames) {
  PadVibrateConst(12, 128, 0, 1);  // 16384 per frame: about every second frame
  EXPECT_EQ(MotorRun(12), "010101010101");
  EXPECT_EQ(MotorRun(2), "00");

  PadVibrateConst(12, 255, 5, 1);  // a delay of 5 changes nothing for 5 frames
  EXPECT_EQ(MotorRun(8), "00000111");

  PadVibrateReset();
  MotorRun(1);
  PadVibrateConst(9, 100, 0, 1);
  PadVibrateConst(9, 200, 0, 1);
  const std::string both = MotorRun(9);
  PadVibrateReset();
  MotorRun(1);
  PadVibrateConst(9, 200, 0, 1);
  EXPECT_EQ(MotorRun(9), both);  // the maximum, not the sum
}

TEST_F(PadWords, AStrongPatternStopsTheMotorWhenItEnds) {
  Controller(host::ControllerState{});
  const std::vector<uint8_t> table = PatternTable({{1, 0, 30, 255, 255}});
  PadVibratePattern(table.data(), 0, 0);
  EXPECT_EQ(MotorRun(30), std::string(30, '1'));
  EXPECT_EQ(MotorRun(5), "00000");
  const host::NullRumble r = host::NullLastRumble();
  EXPECT_GE(r.count, 30u);  // on, then renewed every frame
  EXPECT_EQ(r.low, 0);      // and told to stop
}

TEST_F(PadWords, ZeroDurationsTakeNoSlotAndDivideNothing) {
  PadVibrateRamp(0, 0, 255, 0, 1);
  EXPECT_EQ(FreeSlots(), PAD_VIBRATION_SLOTS);
  const std::vector<uint8_t> table = PatternTable({{1, 0, 0, 0, 255}, {1, 0, 4, 0, 255}});
  PadVibratePattern(table.data(), 0, 0);
  EXPECT_EQ(FreeSlots(), PAD_VIBRATION_SLOTS - 1);
  EXPECT_EQ(g_PadChannels[0].slots[0].step, 255 * 4096 / 4);

  PadVibrateRamp(4, 300, 0, 0, 1);  // the start is clamped to 255
  EXPECT_EQ(g_PadChannels[0].slots[1].level, 255u * 128);
  EXPECT_EQ(g_PadChannels[0].slots[1].step, -255 * 128 / 4);
}

TEST_F(PadWords, JitterStaysWithinTheLevel) {
  PadVibrateConst(20, 10, 0, PAD_VIBRATE_JITTER | 1);
  uint32_t before = PadVibrateAccumulator();
  for (int f = 0; f < 20; ++f) {
    MotorRun(1);
    const uint32_t now = PadVibrateAccumulator();
    ASSERT_GE(now, before);
    ASSERT_LE(now - before, 1280u);
    before = now;
  }
}

TEST_F(PadWords, GameFlag16ResetsAllVibrationEveryFrame) {
  PadVibrateConst(20, 255, 0, 1);
  g_SystemWork->room.gameFlags = 0x8000u;
  EXPECT_EQ(MotorRun(3), "222");
  EXPECT_EQ(FreeSlots(), PAD_VIBRATION_SLOTS);
  EXPECT_EQ(PadVibrateAccumulator(), 0u);
  EXPECT_EQ(DwrTheJoystick().Motor(), 0);
}

}  // namespace

}  // namespace runtime_input_pad_test
