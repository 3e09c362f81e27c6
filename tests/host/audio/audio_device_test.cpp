/*
 * Checks the host audio layer: voices are created, filled with samples, played and mixed, and the
 * mixed output is compared with sums worked out by hand. The fixture opens a device on a recording
 * output, where time passes only when a test asks for frames, so cursor positions and
 * notifications can be checked to the exact frame. The event tests use real threads and need a
 * worker to be seen waiting before its results are read. The last test plays through SDL's dummy
 * driver and collects the mixed blocks through a tap called while the test polls.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "host/audio/audio_device.h"
#include "host/audio/audio_event.h"

namespace host_audio_audio_device_test {

namespace {

using host::AudioBuffer;
using host::AudioDevice;
using host::AudioEvent;

// Derives the block align and byte rate from the other fields: 16-bit stereo at 44100 Hz gives 4
// bytes a frame and 176,400 bytes a second. Nothing is checked here, so the refusal test can also
// build formats that a device must reject.
host::WaveFormat Format(uint16_t channels, uint32_t rate, uint16_t bits = 16) {
  host::WaveFormat f;
  f.formatTag = 1;
  f.channels = channels;
  f.samplesPerSec = rate;
  f.bitsPerSample = bits;
  f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
  f.avgBytesPerSec = rate * f.blockAlign;
  return f;
}

// The controls a test voice gets unless it asks for fewer; calling a setter whose flag is absent
// gives kAudioInvalidCall.
constexpr uint32_t kAll = host::kBufferCtrlFrequency | host::kBufferCtrlPan | host::kBufferCtrlVolume | host::kBufferCtrlNotify;

// A recording device with helpers to make voices from samples.
class AudioTest : public ::testing::Test {
 protected:
  // The output has to be selected before Open, which takes no argument for it.
  void SetUp() override {
    AudioDevice::SelectOutput(AudioDevice::Output::kRecording);
    device_ = AudioDevice::Open();
    ASSERT_TRUE(device_);
    recording_ = device_->Recording();
    ASSERT_NE(recording_, nullptr);
  }
  // The selection is static and outlives the fixture's device, so it is put back for the tests
  // that follow.
  void TearDown() override { AudioDevice::SelectOutput(AudioDevice::Output::kSdl); }

  // Makes a 16-bit buffer exactly as long as the samples (two bytes each) and fills it. The
  // creation is checked with EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  std::shared_ptr<AudioBuffer> Voice(const std::vector<int16_t>& samples, uint16_t channels = 2,
                                     uint32_t rate = 44100, uint32_t flags = kAll) {
    host::BufferDesc desc;
    desc.flags = flags;
    desc.bytes = static_cast<uint32_t>(samples.size() * 2);
    desc.format = Format(channels, rate);
    std::shared_ptr<AudioBuffer> b;
    EXPECT_EQ(device_->CreateBuffer(desc, &b), host::kAudioOk);
    Write(*b, samples);
    return b;
  }

  static void Write(AudioBuffer& b, const std::vector<int16_t>& samples) {
    void* p = nullptr;
    uint32_t n = 0;
    // The size of 0 together with the final true asks for the entire buffer; the copy below is
    // still limited to the n bytes the lock gives.
    ASSERT_EQ(b.Lock(0, 0, &p, &n, nullptr, nullptr, true), host::kAudioOk);
    std::memcpy(p, samples.data(), std::min<size_t>(n, samples.size() * 2));
    b.Unlock();
  }

  // The recording keeps growing from call to call, so the length before the mix marks where this
  // call's samples begin. The result holds two values a frame: frame i has its left sample at 2 *
  // i and its right one at 2 * i + 1.
  std::vector<int16_t> Render(uint32_t frames) {
    const size_t before = recording_->Frames().size();
    recording_->Render(frames);
    const std::vector<int16_t> all = recording_->Frames();
    return std::vector<int16_t>(all.begin() + static_cast<long>(before), all.end());
  }

  std::shared_ptr<AudioDevice> device_;
  // Obtained from device_ and not owned here; it is used only while that device lives.
  host::AudioRecording* recording_ = nullptr;
};

// Each channel is offset by its own number, so swapped channels show up as wrong values: Ramp(64,
// 100, 3) begins 100, 101, 103, 104.
std::vector<int16_t> Ramp(size_t frames, int start, int step, int channels = 2) {
  std::vector<int16_t> s;
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) s.push_back(static_cast<int16_t>(start + step * static_cast<int>(i) + c));
  return s;
}

// The voices differ in length, so three stretches are checked: both until frame 32, the first
// alone until 64, then silence. At frame 10 the left channel is 130 + 20 = 150 and the right 131 +
// 21 = 152.
TEST_F(AudioTest, TwoVoicesMixToTheirSumAndStopAtTheirEnd) {
  auto a = Voice(Ramp(64, 100, 3));
  auto b = Voice(Ramp(32, -50, 7));
  ASSERT_EQ(a->Play(false), host::kAudioOk);
  ASSERT_EQ(b->Play(false), host::kAudioOk);
  const std::vector<int16_t> out = Render(80);
  for (int i = 0; i < 80; ++i) {
    for (int c = 0; c < 2; ++c) {
      const int expected = (i < 64 ? 100 + 3 * i + c : 0) + (i < 32 ? -50 + 7 * i + c : 0);
      ASSERT_EQ(out[2 * i + c], expected) << "frame " << i << " channel " << c;
    }
  }
  // The position starts at 1 so that a call that wrote nothing could not pass for a rewound
  // cursor.
  uint32_t status = 0, play = 1;
  a->GetStatus(&status);
  a->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(status & host::kStatusPlaying, 0u);
  EXPECT_EQ(play, 0u) << "a voice that ran out is rewound";
}

TEST_F(AudioTest, VolumeAndPanFollowTheHundredthsOfDecibelLaw) {
  // Gain is 10 to the power of value / 2000: -602 about halves 10000 to 5000, and -2000 leaves
  // 1000. At -10000 the formula would still give 0.1, which the tolerance of 1 accepts as silence.
  const std::vector<int16_t> loud(2 * 16, 10000);
  struct Case {
    int32_t volume, pan;
    double left, right;
  } cases[] = {
      {0, 0, 1.0, 1.0},
      {-602, 0, std::pow(10.0, -602 / 2000.0), std::pow(10.0, -602 / 2000.0)},
      {0, -2000, 1.0, 0.1},   // negative pan attenuates the right channel
      {0, 2000, 0.1, 1.0},
      {-10000, 0, 0.0, 0.0},
      {0, -10000, 1.0, 0.0},
  };
  for (const Case& c : cases) {
    auto v = Voice(loud);
    ASSERT_EQ(v->SetVolume(c.volume), host::kAudioOk);
    ASSERT_EQ(v->SetPan(c.pan), host::kAudioOk);
    v->Play(false);
    const std::vector<int16_t> out = Render(4);
    EXPECT_NEAR(out[0], 10000 * c.left, 1.0) << c.volume << " " << c.pan;
    EXPECT_NEAR(out[1], 10000 * c.right, 1.0) << c.volume << " " << c.pan;
    // Only 4 of the 16 frames have been mixed, so the voice is stopped before the next case
    // listens.
    v->Stop();
  }
}

TEST_F(AudioTest, ValuesOutOfRangeAreRefusedAndTheOldOnesStay) {
  auto v = Voice(Ramp(8, 0, 1));
  v->SetVolume(-500);
  v->SetPan(300);
  v->SetFrequency(22050);
  // Volume runs from -10000 to 0, so these two calls are one step beyond either end. The getters
  // below must still return the values set before the refused calls.
  EXPECT_EQ(v->SetVolume(1), host::kAudioInvalidParam);
  EXPECT_EQ(v->SetVolume(-10001), host::kAudioInvalidParam);
  EXPECT_EQ(v->SetPan(-19980), host::kAudioInvalidParam);
  EXPECT_EQ(v->SetPan(10001), host::kAudioInvalidParam);
  EXPECT_EQ(v->SetFrequency(99), host::kAudioInvalidParam);
  EXPECT_EQ(v->SetFrequency(200001), host::kAudioInvalidParam);
  int32_t volume = 0, pan = 0;
  uint32_t hz = 0;
  v->GetVolume(&volume);
  v->GetPan(&pan);
  v->GetFrequency(&hz);
  EXPECT_EQ(volume, -500);
  EXPECT_EQ(pan, 300);
  EXPECT_EQ(hz, 22050u);
  // A control the buffer was not made with is refused.
  auto plain = Voice(Ramp(8, 0, 1), 2, 44100, host::kBufferCtrlVolume);
  EXPECT_EQ(plain->SetPan(0), host::kAudioInvalidCall);
}

TEST_F(AudioTest, FrequencySetsHowFastTheSourceAdvances) {
  auto v = Voice(Ramp(100, 0, 100, 1), 1, 22050);
  v->Play(false);
  const std::vector<int16_t> out = Render(220);
  // Each source frame lasts two output frames, the second halfway to the next.
  EXPECT_EQ(out[2 * 10], 500);
  // The source moves half a frame per output frame, so output frame 11 reads position 5.5, midway
  // between 500 and 600.
  EXPECT_EQ(out[2 * 11], 550);
  EXPECT_EQ(out[2 * 11 + 1], 550) << "mono plays on both channels";
  // Output frame 199 is at source position 99.5, still inside the last frame.
  EXPECT_NE(out[2 * 199], 0);
  EXPECT_EQ(out[2 * 200], 0) << "100 frames at half rate last 200 output frames";
}

TEST_F(AudioTest, DuplicatesShareMemoryButNotTheirState) {
  auto a = Voice(std::vector<int16_t>(2 * 32, 1000));
  std::shared_ptr<AudioBuffer> d;
  ASSERT_EQ(device_->DuplicateBuffer(a, &d), host::kAudioOk);
  // Written after the duplication, through the original alone; the duplicate can give 2000 below
  // only if both read the same memory.
  Write(*a, std::vector<int16_t>(2 * 32, 2000));
  d->SetVolume(-10000);
  d->Play(true);
  a->Play(false);
  std::vector<int16_t> out = Render(4);
  // Both voices are playing here. If the volume were shared, the original would be silent too; if
  // it were ignored, the sum would be 4000.
  EXPECT_EQ(out[0], 2000) << "the duplicate hears the new data but is silent";
  a->Stop();
  d->SetVolume(0);
  out = Render(4);
  EXPECT_EQ(out[0], 2000);
  uint32_t status = 0;
  d->GetStatus(&status);
  EXPECT_EQ(status, host::kStatusPlaying | host::kStatusLooping);
}

TEST_F(AudioTest, NotificationsFireAsTheCursorPassesAndAtStop) {
  auto v = Voice(Ramp(400, 0, 1));  // 1,600 bytes
  AudioEvent first, second, stopped;
  // Positions are byte offsets. At 4 bytes a frame, 399 is the last byte of frame 99, so 99 frames
  // (396 bytes) do not reach it and the hundredth does.
  const host::AudioNotify table[] = {{399, &first}, {1599, &second}, {host::kNotifyAtStop, &stopped}};
  ASSERT_EQ(v->SetNotificationPositions(3, table), host::kAudioOk);
  v->Play(true);
  EXPECT_EQ(v->SetNotificationPositions(3, table), host::kAudioInvalidCall) << "only while stopped";
  Render(99);
  EXPECT_FALSE(first.IsSet());
  Render(1);
  EXPECT_TRUE(first.IsSet());
  EXPECT_FALSE(second.IsSet());
  // Brings the total to 400 frames, which is the whole buffer; the cursor wraps to 0. The wrap is
  // not a stop, so the stop event stays unset until Stop is called.
  Render(300);
  EXPECT_TRUE(second.IsSet()) << "the last byte of a looping buffer";
  first.Reset();
  Render(100);
  EXPECT_TRUE(first.IsSet()) << "again after the wrap";
  EXPECT_FALSE(stopped.IsSet());
  v->Stop();
  EXPECT_TRUE(stopped.IsSet());
  uint32_t play = 0;
  v->GetCurrentPosition(&play, nullptr);
  // The 100 frames mixed since the wrap put the cursor at byte 400. A voice that runs out by
  // itself goes back to 0 instead.
  EXPECT_EQ(play, 400u) << "stop does not rewind";
}

TEST_F(AudioTest, ALostBufferRefusesPlayAndLockUntilRestored) {
  // The ramp starts at 1, not 0, so that the silent first sample at the end proves the contents
  // are gone.
  auto v = Voice(Ramp(8, 1, 1));
  AudioEvent stopped;
  const host::AudioNotify atStop{host::kNotifyAtStop, &stopped};
  ASSERT_EQ(v->SetNotificationPositions(1, &atStop), host::kAudioOk);
  v->Play(true);
  device_->LoseAll();
  EXPECT_TRUE(stopped.IsSet()) << "a playing voice that is lost stops";
  uint32_t status = 0;
  v->GetStatus(&status);
  // Compared as a whole: the playing and looping bits must be cleared, not just the lost bit
  // added.
  EXPECT_EQ(status, host::kStatusLost);
  void* p = nullptr;
  uint32_t n = 0;
  EXPECT_EQ(v->Play(false), host::kAudioBufferLost);
  EXPECT_EQ(v->Lock(0, 4, &p, &n, nullptr, nullptr), host::kAudioBufferLost);
  EXPECT_EQ(v->Restore(), host::kAudioOk);
  EXPECT_EQ(v->Play(false), host::kAudioOk);
  EXPECT_EQ(Render(1)[0], 0) << "the memory was lost with the buffer";
}

TEST_F(AudioTest, BadDescriptionsAreRefused) {
  host::BufferDesc desc;
  desc.flags = kAll;
  desc.bytes = 64;
  std::shared_ptr<AudioBuffer> b;
  for (host::WaveFormat f : {Format(3, 44100), Format(2, 44100, 24), Format(2, 50), Format(1, 44100)}) {
    desc.format = f;
    if (f.channels == 1) {
      // A mono frame has 2 bytes, so 63 bytes end in the middle of one.
      desc.bytes = 63;  // not whole frames
    }
    EXPECT_EQ(device_->CreateBuffer(desc, &b), host::kAudioInvalidParam);
    EXPECT_FALSE(b);
  }
  // The format is valid again, so the size of 0 is the one reason left for the refusal.
  desc.format = Format(2, 44100);
  desc.bytes = 0;
  EXPECT_EQ(device_->CreateBuffer(desc, &b), host::kAudioInvalidParam);
}

TEST_F(AudioTest, TheRecordingLogsEveryVoiceChange) {
  // Drops what was logged before, so the list below can be compared exactly.
  recording_->Clear();
  {
    // The voice lives in its own block so that its release is logged before the log is read.
    // Filling it with samples leaves no entry.
    auto v = Voice(Ramp(8, 0, 1));
    v->SetVolume(-100);
    v->SetVolume(5);  // refused: not logged
    v->Play(true);
    v->Stop();
  }
  std::vector<host::AudioOp> ops;
  for (const host::AudioLogEntry& e : recording_->Log()) ops.push_back(e.op);
  EXPECT_EQ(ops, (std::vector<host::AudioOp>{host::AudioOp::kCreate, host::AudioOp::kVolume, host::AudioOp::kPlayLooping,
                                             host::AudioOp::kStop, host::AudioOp::kRelease}));
}

// Paced: the output hears silence and the voices move only by the frames' mixes, so a sound of half a
// second plays for 15 frames of 1/30 s; its notifications fire in those mixes.
TEST_F(AudioTest, APacedDeviceMovesItsVoicesOnlyByTheFramesMixes) {
  // A step of 0 gives a constant 100 on the left and 101 on the right, so any output that is heard
  // differs from silence.
  std::shared_ptr<AudioBuffer> voice = Voice(Ramp(22050, 100, 0));
  AudioEvent half, stopped;
  // Byte 44,100 is frame 11,025. Seven mixes of 1470 frames reach 10,290 and the eighth 11,760, so
  // the event is first seen set at the check for frame 8.
  const host::AudioNotify table[] = {{22050 * 2, &half}, {host::kNotifyAtStop, &stopped}};
  ASSERT_EQ(voice->SetNotificationPositions(2, table), host::kAudioOk);
  device_->SetPaced(true);
  ASSERT_TRUE(device_->Paced());
  voice->Play(false);
  // A full second, twice the length of the sound: enough to end the voice if the output's mixing
  // moved it.
  const std::vector<int16_t> heard = Render(44100);
  EXPECT_TRUE(std::all_of(heard.begin(), heard.end(), [](int16_t v) { return v == 0; })) << "the output hears silence";
  EXPECT_EQ(voice->PlayedFrames(), 0u) << "the output's mixing moves nothing";
  uint32_t status = 0;
  for (int frame = 0; frame < 15; ++frame) {
    voice->GetStatus(&status);
    EXPECT_EQ(status & host::kStatusPlaying, host::kStatusPlaying) << frame;
    EXPECT_EQ(half.IsSet(), frame >= 8) << frame;
    // Fifteen mixes of 1470 frames are exactly the 22,050 frames of the voice.
    device_->MixPaced(1470);
  }
  voice->GetStatus(&status);
  EXPECT_EQ(status & host::kStatusPlaying, 0u) << "ended with the 15th frame";
  EXPECT_TRUE(stopped.IsSet());
  EXPECT_EQ(voice->PlayedFrames(), 22050u);

  device_->SetPaced(false);
  device_->MixPaced(1470);  // does nothing once the device is not paced
  voice->Play(false);
  EXPECT_NE(Render(100)[0], 0) << "heard again";

  std::shared_ptr<AudioDevice> silent = AudioDevice::OpenSilent();
  ASSERT_TRUE(silent);
  EXPECT_STREQ(silent->OutputName(), "silent");
}

TEST(AudioEvent, SignalsCoalesceAndWaitAnyTakesTheFirstSet) {
  AudioEvent a, b;
  AudioEvent* both[] = {&a, &b};
  b.Set();
  b.Set();
  a.Set();
  // The order in the list decides, not the order of the Set calls: a was set last but has index 0.
  // A wait that returns an event also consumes it, so the next call finds b.
  EXPECT_EQ(AudioEvent::WaitAny(both, 2, 0), 0);
  EXPECT_EQ(AudioEvent::WaitAny(both, 2, 0), 1);
  EXPECT_EQ(AudioEvent::WaitAny(both, 2, 10), -1) << "two sets of b are one signal";
  EXPECT_EQ(AudioEvent::WaitAny(both, 0, 0), -1);
}

TEST(AudioEvent, WaitQuietSeesAWaiterBlockAgainAfterItsWakeUp) {
  AudioEvent e, stop;
  AudioEvent* list[] = {&e, &stop};
  int wakeUps = 0;
  // The loop goes on only for index 0; the stop event (1) or a timeout (-1) ends the thread.
  std::thread worker([&] {
    while (AudioEvent::WaitAny(list, 2, 2000) == 0) ++wakeUps;
  });
  ASSERT_TRUE(AudioEvent::WaitQuiet(1, 2000));
  e.Set();
  // Returns once one waiter is blocked again, so the count read next already includes this
  // wake-up.
  ASSERT_TRUE(AudioEvent::WaitQuiet(1, 2000));
  EXPECT_EQ(wakeUps, 1);
  e.Set();
  ASSERT_TRUE(AudioEvent::WaitQuiet(1, 2000));
  EXPECT_EQ(wakeUps, 2);
  stop.Set();
  worker.join();
}

// A paced mix returns only once the workers it woke have done their work and wait again (or ended).
TEST(AudioEvent, WaitIdleWaitsForTheWorkersAWakeUpStarted) {
  AudioEvent e, stop;
  AudioEvent* list[] = {&e, &stop};
  std::atomic<int> done{0};
  std::thread worker([&] {
    while (AudioEvent::WaitAny(list, 2) == 0) {
      // Makes the work last long enough that a WaitIdle returning too early would read the count
      // before its increment.
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      ++done;
    }
    // Delays the end in the same way, so the last WaitIdle must also cover a worker that leaves
    // without waiting again.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    done = 100;
  });
  // Sees the worker waiting before the first Set, so WaitIdle cannot mistake a thread that has not
  // started for an idle one.
  ASSERT_TRUE(AudioEvent::WaitForWaiter(&e, 2000));
  for (int i = 1; i <= 3; ++i) {
    e.Set();
    ASSERT_TRUE(AudioEvent::WaitIdle(2000));
    EXPECT_EQ(done, i);
  }
  stop.Set();
  ASSERT_TRUE(AudioEvent::WaitIdle(2000));
  EXPECT_EQ(done, 100) << "a worker that ends is idle once its thread has gone";
  worker.join();
  // Nobody waits on the event after the join, so this runs into its 10 ms timeout.
  EXPECT_FALSE(AudioEvent::WaitForWaiter(&e, 10));
}

// The SDL output on the dummy driver: the mixed blocks seen by the tap are the sum of the voices.
TEST(SdlAudio, TheDummyDriverMixesTwoVoicesIntoTheirSum) {
  // The final 0 keeps a driver that the environment already names.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  AudioDevice::SelectOutput(AudioDevice::Output::kSdl);
  std::shared_ptr<AudioDevice> device = AudioDevice::Open();
  ASSERT_TRUE(device) << "no SDL audio on the dummy driver";
  EXPECT_STREQ(device->OutputName(), "sdl");
  // Guards the collected samples, which the tap appends to while the test polls them.
  std::mutex m;
  std::vector<int16_t> seen;
  device->SetTap([&](const int16_t* frames, uint32_t count) {
    std::lock_guard lock(m);
    seen.insert(seen.end(), frames, frames + 2 * count);
  });
  auto make = [&](int base, int step) {
    host::BufferDesc desc;
    desc.flags = kAll;
    desc.bytes = 2000 * 4;
    desc.format = Format(2, 44100);
    std::shared_ptr<AudioBuffer> b;
    EXPECT_EQ(device->CreateBuffer(desc, &b), host::kAudioOk);
    void* p = nullptr;
    uint32_t n = 0;
    b->Lock(0, 0, &p, &n, nullptr, nullptr, true);
    auto* s = static_cast<int16_t*>(p);
    for (int i = 0; i < 2000; ++i) s[2 * i] = s[2 * i + 1] = static_cast<int16_t>(base + step * i);
    b->Unlock();
    return b;
  };
  auto a = make(1, 3), b = make(5, -2);
  b->SetVolume(-602);
  // The same gain function is used for the expected values, so they follow the volume law exactly.
  const float gb = host::AudioGain(-602);
  {
    // Keeps the mixer out between the two Play calls, so both voices start on the same frame; a
    // block mixed between them would shift one against the other.
    auto hold = device->Hold();
    a->Play(false);
    b->Play(false);
  }
  // Blocks mixed before the voices started are silent: wait for the whole sound after its first sample
  // (and the silence that follows it), however many silent blocks came first.
  auto heard = [&] {
    std::lock_guard lock(m);
    size_t first = 0;
    while (first < seen.size() && seen[first] == 0) ++first;
    // Asks for at least one value beyond the 2000 stereo frames, so the silence after the sound
    // can be checked too.
    return first < seen.size() && seen.size() > first + 2 * 2000;
  };
  // Polls every 5 ms for at most about 10 seconds, then leaves the failure to the assertion below.
  for (int i = 0; i < 2000 && !heard(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  device->SetTap({});
  device->Close();
  std::lock_guard lock(m);
  size_t start = 0;
  while (start < seen.size() && seen[start] == 0) ++start;
  ASSERT_LT(start + 2 * 2000, seen.size()) << "the voices were not heard";
  for (int i = 0; i < 2000; ++i) {
    // At frame 0 this is 1 + 5 * 0.50003, about 3.5002, which rounds to 4. The sum is about 3.5 +
    // 2 * i and so never 0, which is why the first non-zero sample marks the start.
    const int expected = static_cast<int>(std::lrintf(static_cast<float>(1 + 3 * i) + (5 - 2 * i) * gb));
    ASSERT_EQ(seen[start + 2 * i], expected) << "frame " << i;
  }
  EXPECT_EQ(seen[start + 2 * 2000], 0);
}

}  // namespace

}  // namespace host_audio_audio_device_test
