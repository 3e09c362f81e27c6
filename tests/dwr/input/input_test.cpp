/*
 * Drives keyboard and joystick sampling through the null platform, whose keys, controller and
 * rumble the tests script or inspect. Push reads a device into its ring and Pop makes the oldest
 * snapshot the current one; the query methods answer from that snapshot, so a scripted change is
 * visible only after both. Plugging and unplugging reach the joystick as a window message, which
 * takes effect when the window is pumped. One test runs the real timer thread against the main
 * thread, and the last uses a device of its own.
 */
#include "dwr/input/dwr_input.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "dwr/entry/dwr_frame.h"
#include "dwr/entry/dwr_window.h"
#include "dwr/input/dwr_dik.h"
#include "dwr/thread/dwr_clock.h"
#include "dwr/thread/dwr_lock.h"
#include "dwr/thread/dwr_thread.h"
#include "host/host.h"
#include "null_platform.h"

namespace dwr_input_input_test {

namespace {

// The null platform with scripted keys and controller, a window for the device-change message, and
// one keyboard and one joystick of the test's own.
class Input : public ::testing::Test {
 protected:
  // The platform goes in first because the window and the keyboard are created on top of it.
  void SetUp() override {
    host::Install(host::CreateNullPlatform());
    host::NullInputReset();
    window_.Create("input");
    ASSERT_EQ(keyboard_.Create(nullptr, window_.GetHandle()), 1);
  }
  // Takes things down in reverse: devices before the window whose handle they were given, and the
  // platform last. The joystick is released even in tests that never created it.
  void TearDown() override {
    joystick_.Release();
    keyboard_.Release();
    window_.Destroy();
    host::NullInputReset();
    host::Install(nullptr);
  }
  // The state is set before plugging in, so the first sample after the message already sees it.
  void PlugWith(const host::ControllerState& state) {
    host::NullSetController(state);
    host::NullPlugController(true);
    window_.PumpMessages();
  }
  // One tick's sample taken as the frame's input.
  void Sample() {
    keyboard_.Push();
    joystick_.Push();
    keyboard_.Pop();
    joystick_.Pop();
  }
  DwrWindow window_;
  DwrKeyboard keyboard_;
  DwrJoystick joystick_;
};

TEST_F(Input, HostKeysArriveUnderTheirScanCodes) {
  const struct {
    int scancode;
    int dik;
  } cases[] = {
      {kScanA, DIK_A},
      {kScanW, DIK_W},
      {kScan0, DIK_0},
      {kScanReturn, DIK_RETURN},
      {kScanEscape, DIK_ESCAPE},
      {kScanSpace, DIK_SPACE},
      {kScanEquals, DIK_EQUALS},
      {kScanApostrophe, DIK_APOSTROPHE},
      {kScanUp, DIK_UP},
      {kScanRight, DIK_RIGHT},
      {kScanPad8, DIK_NUMPAD8},
      {kScanPad5, DIK_NUMPAD5},
      {kScanPadEnter, DIK_NUMPADENTER},
      {kScanLeftControl, DIK_LCONTROL},
      {kScanRightControl, DIK_RCONTROL},
      {kScanLeftShift, DIK_LSHIFT},
      {kScanRightShift, DIK_RSHIFT},
      {kScanInternational3, DIK_YEN},
      {kScanPreviousTrack, DIK_PREVTRACK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scancode);
    host::NullSetKey(c.scancode, true);
    Sample();
    int held = 0;
    // Each call returns 0 or 1, so the sum is the number of codes held. A sum of 1 shows that the
    // key did not also arrive under a second code.
    for (int code = 0; code < 256; ++code) held += keyboard_.IsKeyDown(code);
    EXPECT_EQ(held, 1);
    EXPECT_EQ(keyboard_.IsKeyDown(c.dik), 1);
    EXPECT_EQ(keyboard_.IsKeyPressed(c.dik), 1);
    // Released and sampled before the next row, or the next sum would count this key too.
    host::NullSetKey(c.scancode, false);
    Sample();
    EXPECT_EQ(keyboard_.IsKeyDown(c.dik), 0);
  }
  EXPECT_EQ(DwrDikFromScancode(kScanPrintScreen), DIK_SYSRQ);
  EXPECT_EQ(DwrDikFromScancode(-1), 0);
  EXPECT_EQ(DwrDikFromScancode(512), 0);
  EXPECT_EQ(keyboard_.IsKeyDown(256), 0);
  EXPECT_EQ(keyboard_.IsKeyDown(-1), 0);
}

TEST_F(Input, TheRingHoldsOneSnapshotLessThanItsCapacity) {
  host::NullSetKey(kScanA, true);
  // With a capacity of 64, 63 pushes fit and the next is refused with 0. One Pop makes room for
  // exactly one more.
  for (int i = 0; i < 63; ++i) ASSERT_EQ(keyboard_.Push(), 1) << i;
  EXPECT_EQ(keyboard_.Count(), 63);
  EXPECT_EQ(keyboard_.Push(), 0);  // full: dropped until the main thread pops
  EXPECT_EQ(keyboard_.Pop(), 1);
  EXPECT_EQ(keyboard_.Push(), 1);
  EXPECT_EQ(keyboard_.Count(), 63);
}

TEST_F(Input, AnEmptyRingKeepsTheStateWithoutANewPress) {
  host::NullSetKey(kScanA, true);
  keyboard_.Push();
  EXPECT_EQ(keyboard_.Pop(), 1);
  EXPECT_EQ(keyboard_.IsKeyPressed(DIK_A), 1);
  // Popping an empty ring returns 0 but still ends the press: the key stays down, and since it was
  // also down before, it no longer counts as newly pressed.
  EXPECT_EQ(keyboard_.Pop(), 0);
  EXPECT_EQ(keyboard_.IsKeyDown(DIK_A), 1);
  EXPECT_EQ(keyboard_.IsKeyPressed(DIK_A), 0);
}

TEST_F(Input, ControllerStatesBecomeExtendedJoystickStates) {
  host::ControllerState in;
  // Axes are scaled to -1000..1000. Both extremes reach the full value although the negative side
  // has one step more, and 16384 gives 500.
  in.axes[host::kAxisLeftX] = 32767;
  in.axes[host::kAxisLeftY] = -32768;
  in.axes[host::kAxisRightX] = 16384;
  in.axes[host::kAxisRightY] = -16384;
  in.axes[host::kAxisTriggerLeft] = 32767;
  // The trigger must exceed the threshold to count as a button; at the threshold it still moves
  // its axis, which gives ry = 244.
  in.axes[host::kAxisTriggerRight] = DWR_TRIGGER_BUTTON_THRESHOLD;  // not quite a button press
  in.buttons[host::kButtonWest] = 1;
  in.buttons[host::kButtonEast] = 1;
  in.buttons[host::kButtonStart] = 1;
  DwrJoyState out;
  DwrJoyStateFromController(in, out);
  EXPECT_EQ(out.x, 1000);
  EXPECT_EQ(out.y, -1000);
  EXPECT_EQ(out.z, 500);
  EXPECT_EQ(out.rz, -500);
  EXPECT_EQ(out.rx, 1000);
  EXPECT_EQ(out.ry, 244);
  EXPECT_EQ(out.slider[0], 0);
  const int held[] = {0, 3, 6, 11};  // west, east, left trigger, start
  int count = 0;
  // Counting the whole array shows that no button beyond the four expected ones is set.
  for (int b = 0; b < 128; ++b) count += out.buttons[b] == 0x80;
  EXPECT_EQ(count, 4);
  for (int b : held) EXPECT_EQ(out.buttons[b], 0x80) << b;

  // Angles are hundredths of a degree, clockwise from up, so up and right give 4500. Opposite
  // directions cancel: up and down are centred, and with right added they give 9000.
  const struct {
    bool up, down, left, right;
    uint32_t pov;
  } hats[] = {
      {false, false, false, false, DWR_POV_CENTRED}, {true, false, false, false, 0},
      {true, false, false, true, 4500},              {false, false, false, true, 9000},
      {false, true, false, true, 13500},             {false, true, false, false, 18000},
      {false, true, true, false, 22500},             {false, false, true, false, 27000},
      {true, false, true, false, 31500},             {true, true, false, false, DWR_POV_CENTRED},
      {true, true, false, true, 9000},
  };
  for (const auto& h : hats) {
    host::ControllerState pad;
    pad.buttons[host::kButtonDpadUp] = h.up;
    pad.buttons[host::kButtonDpadDown] = h.down;
    pad.buttons[host::kButtonDpadLeft] = h.left;
    pad.buttons[host::kButtonDpadRight] = h.right;
    DwrJoyStateFromController(pad, out);
    EXPECT_EQ(out.pov[0], h.pov) << h.up << h.down << h.left << h.right;
    EXPECT_EQ(out.pov[1], DWR_POV_CENTRED);
  }
}

TEST_F(Input, AControllerPluggedInLaterIsPickedUpAndLetGoWhenRemoved) {
  // Create reports 0 without a controller, yet the object stays usable and takes up the one that
  // is plugged in below.
  EXPECT_EQ(joystick_.Create(nullptr, window_.GetHandle()), 0);
  EXPECT_EQ(joystick_.IsValid(), 0);
  Sample();
  EXPECT_EQ(joystick_.GetPov(0), -1);  // a blank snapshot reads centred, not up

  host::ControllerState pad;
  pad.buttons[host::kButtonSouth] = 1;
  pad.axes[host::kAxisLeftX] = -16384;
  PlugWith(pad);
  EXPECT_EQ(joystick_.IsValid(), 1);
  Sample();
  EXPECT_EQ(joystick_.IsButtonDown(2), 1);
  EXPECT_EQ(joystick_.IsButtonPressed(2), 1);
  EXPECT_EQ(joystick_.GetAxis(0), -500);

  host::NullPlugController(false);
  window_.PumpMessages();
  EXPECT_EQ(joystick_.IsValid(), 0);
  // Sampling with no controller must not make the joystick valid again.
  joystick_.Push();
  EXPECT_EQ(joystick_.IsValid(), 0);

  // Plugged in again: a fresh ring; nothing of the old controller's samples is read.
  host::ControllerState idle;
  PlugWith(idle);
  // Checked before Sample, which would itself put a snapshot into the ring.
  EXPECT_EQ(joystick_.Count(), 0);
  Sample();
  EXPECT_EQ(joystick_.IsValid(), 1);
  EXPECT_EQ(joystick_.IsButtonDown(2), 0);
  EXPECT_EQ(joystick_.GetAxis(0), 0);
}

TEST_F(Input, AFailedReadRepeatsThePreviousSampleAndClearsValid) {
  host::ControllerState pad;
  pad.buttons[host::kButtonNorth] = 1;
  host::NullSetController(pad);
  host::NullPlugController(true);
  ASSERT_EQ(joystick_.Create(nullptr, window_.GetHandle()), 1);
  joystick_.Push();
  host::NullPlugController(false);  // gone, and the message not yet pumped
  // Push still succeeds because it stores the previous sample again; IsValid is what reports the
  // failed read.
  EXPECT_EQ(joystick_.Push(), 1);
  EXPECT_EQ(joystick_.IsValid(), 0);
  joystick_.Pop();
  // Two pushes, two pops: the first takes the real sample, the second the repeated one.
  joystick_.Pop();
  EXPECT_EQ(joystick_.IsButtonDown(1), 1);  // the repeated sample, not everything released
}

TEST_F(Input, ReadersRejectIndexesOutsideTheirRanges) {
  host::ControllerState pad;
  host::NullSetController(pad);
  host::NullPlugController(true);
  ASSERT_EQ(joystick_.Create(nullptr, window_.GetHandle()), 1);
  Sample();
  // Each call uses the first index past its range: 128 buttons, 6 axes, 2 sliders and 4 hats. Out
  // of range gives 0, while an existing but centred hat gives -1.
  EXPECT_EQ(joystick_.IsButtonDown(128), 0);
  EXPECT_EQ(joystick_.IsButtonDown(-1), 0);
  EXPECT_EQ(joystick_.GetAxis(6), 0);
  EXPECT_EQ(joystick_.GetSlider(2), 0);
  EXPECT_EQ(joystick_.GetPov(4), 0);
  EXPECT_EQ(joystick_.GetPov(3), -1);
}

TEST_F(Input, TheMotorReachesTheControllerAndIsRenewedWhileOn) {
  host::NullPlugController(true);
  ASSERT_EQ(joystick_.Create(nullptr, window_.GetHandle()), 1);
  joystick_.SetMotor(1);
  host::NullRumble r = host::NullLastRumble();
  EXPECT_EQ(r.count, 1u);
  EXPECT_EQ(r.low, 0xFFFF);
  EXPECT_EQ(r.ms, DWR_MOTOR_MS);
  joystick_.SetMotor(1);  // unchanged: nothing sent
  // Renewing sends the command again while the motor is on, so the count goes from 1 to 2.
  // Switching off sends zero strengths as the third command, and a later renewal sends nothing.
  joystick_.RefreshMotor();
  EXPECT_EQ(host::NullLastRumble().count, 2u);
  joystick_.SetMotor(0);
  r = host::NullLastRumble();
  EXPECT_EQ(r.count, 3u);
  EXPECT_EQ(r.low, 0);
  EXPECT_EQ(r.high, 0);
  joystick_.RefreshMotor();
  EXPECT_EQ(host::NullLastRumble().count, 3u);
}

// The real timer thread ticks the rings while the main thread takes one snapshot per frame, reads
// them, changes a ring's capacity and sees the controller come and go.
TEST_F(Input, TheTimerThreadFeedsTheRingsWhileTheMainThreadReads) {
  host::NullSetKey(kScanA, true);
  host::NullPlugController(true);
  ASSERT_EQ(joystick_.Create(nullptr, window_.GetHandle()), 1);
  DwrTimerThread timer;
  ASSERT_EQ(timer.Start(DwrTimerTick), 1);
  // The rings are handed over before Resume, so they are in place when ticking is resumed.
  DwrFrameSetInputRings(&keyboard_, &joystick_);
  timer.SetRate(1000);
  ASSERT_EQ(timer.Resume(), 1);

  int frames = 0, sampled = 0, invalid = 0;
  const uint32_t start = DwrTimeMs();
  while (DwrTimeMs() - start < 250) {
    ++frames;
    int popped = 0;
    {
      // Both pops share one hold of the global lock, so code that takes the same lock cannot run
      // between them.
      std::lock_guard<DwrCriticalSection> lock(DwrGlobalLock());
      popped = keyboard_.Pop();
      joystick_.Pop();
    }
    if (popped) ++sampled;
    // Checks start once a first snapshot has been taken, since the state before that is blank.
    // They go on in frames where the ring was empty, because the last state is kept.
    if (sampled) {
      invalid += keyboard_.IsValid() == 0;
      EXPECT_EQ(keyboard_.IsKeyDown(DIK_A), 1) << frames;
    }
    // Frame 7 sets 16, frame 14 sets 64, and so on, so the ring is resized while the timer thread
    // may be filling it.
    if (frames % 7 == 0) keyboard_.SetCapacity(frames % 14 ? 16 : 64);
    if (frames % 11 == 0) {
      // Frame 11 plugs the controller in, frame 22 pulls it out, and so on in turn.
      host::NullPlugController(frames % 22 != 0);
      window_.PumpMessages();
    }
    DwrSleepMs(1);
  }
  // The timer is closed before the rings are detached, and both happen before TearDown releases
  // the devices the rings belong to.
  timer.Close();
  DwrFrameSetInputRings(nullptr, nullptr);
  DwrFrameResetPacing();
  // Without this the test could pass with no snapshot taken, as the checks in the loop would never
  // have run.
  EXPECT_GT(sampled, 0);
  EXPECT_EQ(invalid, 0);  // a keyboard that always reads never shows as invalid
}

// A device of the test's own whose read looks at the valid flag, as the main thread may while the
// timer thread is inside the read.
class ProbeDevice final : public DwrInputDevice {
 public:
  // The 4 is the sample size in bytes and has to agree with what GetDeviceState writes.
  ProbeDevice() : DwrInputDevice(4) {}
  // Released here while the object is still a ProbeDevice; from the base destructor, virtual calls
  // no longer reach the overrides in this class.
  ~ProbeDevice() override { Release(); }
  int Acquire() override { return acquired_ = 1; }
  int Create(void* instance, void* window) override {
    if (!CreateStorage(instance, window)) return 0;
    valid_ = 1;
    return 1;
  }
  bool failing = false;
  std::vector<int> validDuringRead;

 protected:
  bool HasDevice() const override { return true; }
  int GetDeviceState(uint8_t* destination) override {
    // Recorded before the outcome is decided, so it shows the flag as left by the previous read.
    validDuringRead.push_back(IsValid());
    if (failing) return 0;
    std::memset(destination, 0x80, 4);
    return 1;
  }
  void ReleaseDevice() override {}
};

TEST(InputDevice, TheValidFlagChangesOnlyWhenAReadIsOver) {
  ProbeDevice device;
  ASSERT_EQ(device.Create(nullptr, nullptr), 1);
  EXPECT_EQ(device.Push(), 1);
  EXPECT_EQ(device.IsValid(), 1);
  device.failing = true;
  EXPECT_EQ(device.Push(), 1);  // the previous sample repeated
  EXPECT_EQ(device.IsValid(), 0);
  device.failing = false;
  EXPECT_EQ(device.Push(), 1);
  EXPECT_EQ(device.IsValid(), 1);
  // Inside each read (the failing one reads twice) the flag still held the result of the read before.
  EXPECT_EQ(device.validDuringRead, (std::vector<int>{1, 1, 1, 0}));
}

}  // namespace

}  // namespace dwr_input_input_test
