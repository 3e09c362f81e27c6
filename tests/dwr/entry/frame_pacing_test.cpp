#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_exception.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/entry/dwr_window.h"
#include "dwr/input/dwr_pad_script.h"
#include "dwr/sound/dwr_sound_device.h"
#include "dwr/render/dwr_device.h"
#include "dwr/render/dwr_node.h"
#include "dwr/thread/dwr_clock.h"
#include "dwr/thread/dwr_thread.h"
#include "dwr/thread/fake_frame_clock.h"
#include "host/host.h"
#include "dwr/sound/sound_fixtures.h"
#include "null_platform.h"

namespace dwr_entry_frame_pacing_test {

namespace {

// A ring that only counts what is pushed and taken.
class CountingRing : public DwrRingBuffer {
 public:
  int Allocate() override { return 1; }
  void Clear() override {}
  int Push() override {
    const int slot = NextWriteSlot();
    if (slot < 0) return 0;
    CommitWrite();
    ++pushes;
    return 1;
  }
  int Pop() override {
    const int slot = NextReadSlot();
    if (slot < 0) return 0;
    CommitRead();
    ++pops;
    return 1;
  }
  int pushes = 0;
  int pops = 0;
};

class FramePacing : public ::testing::Test {
 protected:
  void SetUp() override {
    NullPlatformUp(NULL_PLATFORM_DEVICE);
    DwrFrameSetInputRings(&keyboard_, &joystick_);
  }
  void TearDown() override {
    DwrFrameSetInputRings(nullptr, nullptr);
    NullPlatformDown();
  }
  CountingRing keyboard_, joystick_;
};

TEST_F(FramePacing, TicksFoundDecideWhichFramesAreDrawnAndWhichSnapshotsAreTaken) {
  struct Case {
    uint32_t ticks;
    // For the frame that finds the ticks and the frames after it (which find one tick each when
    // they wait): drawn or not, and snapshots taken per ring by each frame end.
    std::vector<bool> drawn;
    std::vector<int> taken;
    std::vector<bool> presented;
  };
  const Case cases[] = {
      {1, {true, true}, {1, 1}, {true, true}},
      {2, {false, true, true}, {1, 1, 1}, {true, false, true}},
      {3, {false, false, true, true}, {1, 1, 1, 1}, {true, false, false, true}},
      // Five ticks: two snapshots dropped and one taken; this frame and the next are not drawn,
      // the one after is, and the next two frame ends return at once with one snapshot each.
      {5, {false, false, true, true}, {3, 1, 1, 1}, {true, false, false, true}},
  };
  for (const Case& c : cases) {
    DwrFrameResetPacing();
    keyboard_ = CountingRing{};
    joystick_ = CountingRing{};
    for (size_t frame = 0; frame < c.drawn.size(); ++frame) {
      const uint32_t ticks = frame == 0 ? c.ticks : 1;
      const auto state = DwrFrameGetPacing();
      // Only a frame end that waits takes ticks; feed them when it will.
      if (state.framesLeftToSkip == 0)
        for (uint32_t i = 0; i < ticks; ++i) DwrTimerTick(0);
      const int popsBefore = keyboard_.pops;
      const uint32_t presentsBefore = DwrTheDevice().PresentCount();
      DwrFrameEnd();
      EXPECT_EQ(keyboard_.pops - popsBefore, c.taken[frame]) << c.ticks << " frame " << frame;
      EXPECT_EQ(joystick_.pops, keyboard_.pops);
      EXPECT_EQ(DwrTheDevice().PresentCount() - presentsBefore, c.presented[frame] ? 1u : 0u)
          << c.ticks << " frame " << frame;
      EXPECT_EQ(DwrFrameGetPacing().skipDraw == 0, c.drawn[frame]) << c.ticks << " frame " << frame;
    }
  }
}

TEST_F(FramePacing, TheEndOfTheMessageLoopEndsTheGameThroughTheExitException) {
  DwrTimerTick(0);
  DwrFrameEnd();
  DwrTheWindow().Post(WM_CLOSE);  // no handler: the default processing closes the window
  try {
    DwrFrameEnd();
    FAIL() << "no exception";
  } catch (const DwrException& e) {
    EXPECT_EQ(e.GetMessage(), "EXIT");
  }
  EXPECT_FALSE(DwrTheWindow().IsCreated());
}

// A frame that finds several ticks makes the next ones skip, and a skipped frame pumps no messages:
// the unattended quit still ends the game in the frame that reaches its count.
TEST_F(FramePacing, AnUnattendedQuitEndsInItsOwnFrameEvenWhenThatFrameIsSkipped) {
  DwrFrameResetPacing();
  DwrFrameSetQuitAfter(2);
  for (int i = 0; i < 3; ++i) DwrTimerTick(0);
  DwrFrameEnd();  // takes three ticks: the next two frames are skipped
  ASSERT_NE(DwrFrameGetPacing().framesLeftToSkip, 0u);
  EXPECT_THROW(DwrFrameEnd(), DwrException);
  EXPECT_EQ(DwrFrameCount(), 2u);
  EXPECT_FALSE(DwrTheWindow().IsCreated());
  DwrFrameSetQuitAfter(0);
}

int g_pumps = 0;
void CountPump() { ++g_pumps; }

TEST_F(FramePacing, AFrameEndSleepsUntilTheTickAndPumpsOnceForIt) {
  DwrTheWindow().SetPumpHook(CountPump);
  g_pumps = 0;
  std::thread timer([] {
    DwrSleepMs(15);
    DwrTimerTick(0);
  });
  DwrFrameEnd();
  timer.join();
  DwrTheWindow().SetPumpHook(nullptr);
  EXPECT_EQ(g_pumps, 1);
  EXPECT_EQ(DwrFrameGetPacing().ticksTaken, 1u);
  EXPECT_EQ(keyboard_.pops, 1);
}

// The program's timer has no thread: a frame end that finds no tick sleeps on the timer's clock to the
// tick's time and ticks; a late one finds the intervals it missed at once; a paused timer leaves the
// wait to ticks from elsewhere.
TEST_F(FramePacing, AFrameEndThatFindsNoTickDrivesATimerWithoutAThread) {
  FakeClock clock;
  DwrTimerThread timer;
  timer.SetClock(&clock);
  timer.SetCallback(DwrTimerTick);
  timer.SetRate(30);
  ASSERT_EQ(timer.Resume(), 1);
  DwrFrameSetTimer(&timer);
  DwrFrameResetPacing();

  DwrFrameEnd();
  EXPECT_EQ(clock.sleeps, std::vector<uint32_t>{33});
  EXPECT_EQ(DwrFrameGetPacing().ticksTaken, 1u);
  EXPECT_EQ(keyboard_.pushes, 1);
  EXPECT_EQ(keyboard_.pops, 1);

  clock.now += 100;  // a long frame: three intervals (33, 34, 33 ms) have passed
  DwrFrameEnd();
  EXPECT_EQ(clock.sleeps.size(), 1u) << "a late frame end does not sleep";
  EXPECT_EQ(DwrFrameGetPacing().ticksTaken, 3u);
  EXPECT_EQ(DwrFrameGetPacing().skipDraw, 1u);
  EXPECT_EQ(keyboard_.pushes, 4);

  timer.Pause();
  DwrFrameResetPacing();
  std::thread ticker([] {
    DwrSleepMs(15);
    DwrTimerTick(0);
  });
  DwrFrameEnd();
  ticker.join();
  EXPECT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(DwrFrameGetPacing().ticksTaken, 1u);
  DwrFrameSetTimer(nullptr);
}

struct Recorder : DwrNode {
  uint32_t Phase0(uint32_t a) override { return calls.push_back(0), a; }
  uint32_t Phase1(uint32_t a) override { return calls.push_back(1), a + 1; }
  uint32_t Phase2(uint32_t a) override { return calls.push_back(2), a + 2; }
  uint32_t Phase3(uint32_t a) override { return calls.push_back(3), a + 3; }
  std::vector<int> calls;
};

TEST_F(FramePacing, FrameDrawRunsPhaseThreeInTheLetterboxUnlessTheFrameIsSkipped) {
  Recorder root;
  EXPECT_EQ(root.Invoke(3, 10), 13u);
  EXPECT_EQ(root.Invoke(1), 1u);
  root.calls.clear();

  DwrScreenConfig.SizeX = 800;
  DwrScreenConfig.SizeY = 600;
  DwrTimerTick(0);
  DwrFrameEnd();
  DwrFrameDraw(&root);
  EXPECT_EQ(root.calls, std::vector<int>{3});
  host::d3d::D3DVIEWPORT9 vp{};
  DwrSharedDevice->GetViewport(&vp);
  EXPECT_EQ(vp.X, 0u);
  EXPECT_EQ(vp.Y, 75u);  // 800 * 9 / 16 = 450 lines, centred in 600
  EXPECT_EQ(vp.Width, 800u);
  EXPECT_EQ(vp.Height, 450u);

  DwrTimerTick(0);
  DwrTimerTick(0);
  DwrFrameEnd();
  DwrFrameDraw(&root);
  EXPECT_EQ(root.calls.size(), 1u);

  int y = 0, h = 0;
  DwrLetterbox(1921, 1080, y, h);
  EXPECT_EQ(h, 1080);
  EXPECT_EQ(y, 0);
  DwrLetterbox(1024, 768, y, h);
  EXPECT_EQ(h, 576);
  EXPECT_EQ(y, 96);
}

// A scripted run: the game clock is the frame ends since the install / 30 however long the frames
// take, a late frame still draws, and the paced sound device mixes 1/30 s at every frame end.
TEST_F(FramePacing, WhileScriptedTheGameClockIsTheFramesAndEveryFrameIsDrawnAndMixed) {
  const double wall = DwrTimeMs() / 1000.0;
  EXPECT_NEAR(DwrGameSeconds(), wall, 0.5) << "the wall clock without a script";
  DwrTimerTick(0);
  DwrFrameEnd();  // frame ends before the install do not count

  DwrPadScript script;
  script.Add(1, DWR_PAD_BUTTON_START);
  DwrPadScriptInstall(&script);
  const sound_test::RecordingDevice sound;
  ASSERT_TRUE(DwrSoundHost()->Paced());
  host::BufferDesc desc;
  desc.flags = host::kBufferCtrlVolume;
  desc.bytes = 44100 * 4;
  desc.format = host::WaveFormat{1, 2, 44100, 44100 * 4, 4, 16, 0};
  std::shared_ptr<host::AudioBuffer> voice;
  ASSERT_EQ(DwrSoundHost()->CreateBuffer(desc, &voice), host::kAudioOk);
  voice->Play(true);
  EXPECT_EQ(DwrGameSeconds(), 0.0);
  for (int frame = 0; frame < 90; ++frame) {
    SCOPED_TRACE(frame);
    // Every tenth frame is late: it finds five ticks, and the clock stands still a while.
    const int ticks = frame % 10 == 3 ? 5 : 1;
    for (int i = 0; i < ticks; ++i) DwrTimerTick(0);
    if (frame % 30 == 0) DwrSleepMs(20);
    const uint32_t presents = DwrTheDevice().PresentCount();
    DwrFrameEnd();
    EXPECT_EQ(DwrFrameGetPacing().skipDraw, 0u);
    EXPECT_EQ(DwrTheDevice().PresentCount(), presents + 1);
  }
  EXPECT_EQ(DwrGameSeconds(), 3.0);
  EXPECT_EQ(voice->PlayedFrames(), 90u * 1470u);
  EXPECT_EQ(DwrSoundHost()->Recording()->Frames().size(), 0u) << "nothing reaches the output";

  DwrPadScriptInstall(nullptr);
  EXPECT_FALSE(DwrSoundHost()->Paced());
  EXPECT_NEAR(DwrGameSeconds(), DwrTimeMs() / 1000.0, 0.5);
}

}  // namespace

}  // namespace dwr_entry_frame_pacing_test
