/*
 * Drives the pad layer from two sides: through the null platform, where a frame is sample, read,
 * then clamp, and by calling the convert and clamp functions on hand-made records. The first way
 * shows the bring-up sequence and the motor, the second pins the axis, button and dead-band
 * arithmetic. The port state lives outside the fixture, so PadStatusInit has to run before frames
 * are counted.
 */
#include "console/libpad2.h"

#include <gtest/gtest.h>

#include "null_platform.h"

namespace console_libpad2_test {

namespace {

class PadPorts : public ::testing::Test {
 protected:
  void SetUp() override {
    NullPlatformUp(NULL_PLATFORM_INPUT, "pad");
    PadStatusInit();
  }
  void TearDown() override { NullPlatformDown(); }
  // One frame, in the order the data needs: the sample is taken first, the read turns it into
  // status_, and the clamp then changes status_ in place.
  void Read() {
    NullPlatformSample();
    PadStatusRead(status_);
    PadStatusClamp(status_);
  }
  PadStatus status_[4] = {};
};

TEST_F(PadPorts, PortsRunTenFramesOfBringUpThenDeliver) {
  // The key is down from the first frame, so the zero buttons in the loop show input being
  // withheld, not missing.
  host::NullSetKey(kScanReturn, true);
  for (int frame = 1; frame <= 10; ++frame) {
    Read();
    ASSERT_EQ(status_[0].status, -2) << frame;
    ASSERT_EQ(status_[1].status, -2) << frame;
    EXPECT_EQ(status_[0].buttons, 0) << frame;
  }
  const PadPortState& st = PadPortStateGet(0);
  EXPECT_EQ(st.flags, PAD_PORT_READY | PAD_PORT_IDENTIFIED | PAD_PORT_EXTENDED_ID | PAD_PORT_MAIN_MODE |
                          PAD_PORT_ACTUATOR_ALIGN | PAD_PORT_PRESSURE);
  EXPECT_EQ(st.controllerId, 4);
  EXPECT_EQ(st.phase, 0);
  EXPECT_EQ(st.actuatorAlign[0], 0);
  EXPECT_EQ(st.actuatorAlign[5], 0xFF);

  // Frame 11 is the first to deliver: status moves from -2 to 0 and the held key appears as
  // 0x0800.
  Read();
  EXPECT_EQ(status_[0].status, 0);
  EXPECT_EQ(status_[0].buttons, 0x0800);
  EXPECT_EQ(status_[0].STICK_X, 0);
  EXPECT_EQ(status_[0].STICK_Y, 0);
  // Port 1 reads the preset record: ready, nothing pressed, sticks 0 after the clamp.
  EXPECT_EQ(status_[1].status, 0);
  EXPECT_EQ(status_[1].buttons, 0);
  EXPECT_EQ(status_[1].STICK_Y, 0);
  EXPECT_EQ(status_[1].SUB_STICK_X, 0);

  PadStatusInit();  // a soft reset restarts the sequence
  Read();
  EXPECT_EQ(status_[0].status, -2);
}

TEST(PadRecord, RawBytesBecomeSignedSticks) {
  // Y is 127 minus the raw byte, so 190 gives -63. X is the raw byte minus 128, so 190 gives 62,
  // except that 127 gives 0 and not -1.
  const struct {
    uint8_t raw;
    int8_t x, y;  // from bytes 6 (and 4) and 7 (and 5)
  } cases[] = {{254, 126, -127}, {0, -128, 127}, {127, 0, 0}, {128, 0, -1}, {190, 62, -63}, {255, 127, -128}};
  for (const auto& c : cases) {
    ConsolePadRecord r{};
    // Buttons are active low: 0xFF is nothing pressed, while bytes left at 0 would report all
    // sixteen.
    r.bytes[2] = r.bytes[3] = 0xFF;
    for (int i = 4; i < 8; ++i) r.bytes[i] = c.raw;
    r.bytes[16] = 9;
    r.bytes[17] = 200;
    PadStatus s{};
    PadRecordConvert(r, s);
    EXPECT_EQ(s.STICK_X, c.x) << int(c.raw);
    EXPECT_EQ(s.SUB_STICK_X, c.x) << int(c.raw);
    EXPECT_EQ(s.STICK_Y, c.y) << int(c.raw);
    EXPECT_EQ(s.SUB_STICK_Y, c.y) << int(c.raw);
    EXPECT_EQ(s.TRIGGER_LEFT, 9);
    EXPECT_EQ(s.TRIGGER_RIGHT, 200);
    EXPECT_EQ(s.buttons, 0);
  }
  EXPECT_EQ(PadAxisConvert(0x80, false), 0);
  EXPECT_EQ(PadAxisConvert(0, false), 127);
  EXPECT_EQ(PadAxisConvert(0, true), -128);
}

TEST(PadRecord, ActiveLowBitsBecomeGameButtons) {
  const struct {
    int byte;
    uint8_t bit;
    uint16_t button;
  } cases[] = {
      {2, 0x80, 0x0001}, {2, 0x40, 0x0004}, {2, 0x20, 0x0002}, {2, 0x10, 0x0008},
      {2, 0x08, 0x1000}, {2, 0x04, 0x4000}, {2, 0x02, 0x2000}, {2, 0x01, 0x0010},
      {3, 0x80, 0x0800}, {3, 0x40, 0x0200}, {3, 0x20, 0x0100}, {3, 0x10, 0x0400},
      {3, 0x08, 0x0020}, {3, 0x04, 0x0040}, {3, 0x02, 0x8000}, {3, 0x01, 0x0080},
  };
  for (const auto& c : cases) {
    ConsolePadRecord r{};
    r.bytes[2] = r.bytes[3] = 0xFF;
    // Clears one bit, 0x80 giving 0x7F, so the exact match below also proves that no other button
    // is set.
    r.bytes[c.byte] = static_cast<uint8_t>(~c.bit);
    PadStatus s{};
    PadRecordConvert(r, s);
    EXPECT_EQ(s.buttons, c.button) << c.byte << " " << int(c.bit);
  }
}

TEST(PadRecord, TheClampCutsADeadBandOf64) {
  // Values from -64 to 64 become 0 and the rest move 64 towards 0, so the output runs from -64 to
  // 63.
  const struct {
    int8_t in, out;
  } cases[] = {{64, 0}, {-64, 0}, {65, 1}, {-65, -1}, {126, 62}, {127, 63}, {-127, -63}, {-128, -64}, {0, 0}};
  for (const auto& c : cases) {
    PadStatus s[4] = {};
    s[1].STICK_X = s[1].STICK_Y = s[1].SUB_STICK_X = s[1].SUB_STICK_Y = c.in;
    s[2].STICK_X = c.in;  // records 2 and 3 are not clamped
    PadStatusClamp(s);
    EXPECT_EQ(s[1].STICK_X, c.out) << int(c.in);
    EXPECT_EQ(s[1].STICK_Y, c.out) << int(c.in);
    EXPECT_EQ(s[1].SUB_STICK_X, c.out) << int(c.in);
    EXPECT_EQ(s[1].SUB_STICK_Y, c.out) << int(c.in);
    EXPECT_EQ(s[2].STICK_X, c.in);
  }
}

TEST_F(PadPorts, Port0sActuatorDrivesTheControllerMotor) {
  PadActuatorSet(1, 1);
  EXPECT_EQ(DwrTheJoystick().Motor(), 0);
  PadActuatorSet(0, 1);
  EXPECT_EQ(DwrTheJoystick().Motor(), 1);
  PadActuatorSet(0, 2);
  EXPECT_EQ(DwrTheJoystick().Motor(), 0);
}

}  // namespace

}  // namespace console_libpad2_test
