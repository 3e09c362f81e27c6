#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/files/dwr_path.h"
#include "dwr/sound/dwr_ogg.h"
#include "dwr/sound/dwr_sound_stream.h"
#include "dwr/sound/sound_fixtures.h"
#include "host/audio/audio_event.h"

namespace dwr_sound_dwr_sound_stream_test {

namespace {

using namespace sound_test;

// Mono samples whose value names their frame: frame i is i & 0x7fff, kept apart from silence.
std::vector<int16_t> Numbered(size_t frames) {
  std::vector<int16_t> s(frames);
  for (size_t i = 0; i < frames; ++i) s[i] = static_cast<int16_t>(1 + (i % 30000));
  return s;
}

class SoundStreamTest : public ::testing::Test {
 protected:
  // Mixes frames in blocks, letting the stream's worker refill after each block.
  std::vector<int16_t> Play(DwrSoundStream& s, uint32_t frames, uint32_t block = 2048) {
    std::vector<int16_t> out;
    for (uint32_t done = 0; done < frames; done += block) {
      const std::vector<int16_t> part = device_.Render(std::min(block, frames - done));
      out.insert(out.end(), part.begin(), part.end());
      for (int i = 0; i < 400 && s.WorkerRunning() && !host::AudioEvent::WaitQuiet(1, 5); ++i) {
      }
    }
    return out;
  }

  DwrTempTree tree_;
  DwrBaseScope base_{tree_.Root()};
  RecordingDevice device_;
};

TEST_F(SoundStreamTest, SegmentsAreAnEighthOfASecondInABufferOfThirtyTwo) {
  tree_.File("a.wav", Wav(Ramp(1000)));
  DwrSoundStream s;
  ASSERT_TRUE(s.Open("a.wav")) << s.LastError();
  EXPECT_EQ(s.SegmentSize(), 22048u);
  EXPECT_EQ(s.BufferSize(), 705536u);
  EXPECT_EQ(s.Buffer()->Bytes(), 705536u);
}

TEST_F(SoundStreamTest, ALoopingStreamRefillsInOrderAndLoopsWithoutAGapOrARepeat) {
  constexpr uint32_t kFrames = 220500, kLoop = 12345;  // five seconds, more than the buffer holds
  tree_.File("m.wav", Wav(Numbered(kFrames), 1));
  DwrSoundStream s;
  ASSERT_TRUE(s.Open("m.wav"));
  s.SetLoop(1);
  s.SetLoopStart(kLoop);
  ASSERT_TRUE(s.Play());
  const uint32_t total = kFrames + 2 * (kFrames - kLoop) + 5000;
  const std::vector<int16_t> out = Play(s, total);
  const std::vector<int16_t> source = Numbered(kFrames);
  for (uint32_t k = 0; k < total; ++k) {
    const uint32_t frame = k < kFrames ? k : kLoop + (k - kFrames) % (kFrames - kLoop);
    ASSERT_EQ(out[2 * k], source[frame]) << "output frame " << k;
  }
  EXPECT_TRUE(s.IsPlaying());
  EXPECT_TRUE(s.Stop());
  EXPECT_FALSE(s.WorkerRunning());
}

TEST_F(SoundStreamTest, AStreamShorterThanASegmentStopsOnceItWasPlayed) {
  tree_.File("short.wav", Wav(Numbered(1000), 1));
  DwrSoundStream s;
  ASSERT_TRUE(s.Open("short.wav"));
  ASSERT_TRUE(s.Play());
  const std::vector<int16_t> out = Play(s, 12000);
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_FALSE(s.WorkerRunning());
  EXPECT_EQ(out[2 * 999], 1000);
  EXPECT_EQ(out[2 * 1000], 0) << "silence after the data";
  EXPECT_EQ(s.Played(), 0u);
}

TEST_F(SoundStreamTest, AStreamThatDoesNotLoopPlaysItsLastSegmentBeforeItStops) {
  // One frame short of nine segments: the end lies just before a segment boundary.
  constexpr uint32_t kFrames = 9 * 5512 - 1;
  tree_.File("end.wav", Wav(Numbered(kFrames), 1));
  DwrSoundStream s;
  ASSERT_TRUE(s.Open("end.wav"));
  ASSERT_EQ(s.SegmentSize(), 5512u * 2);
  ASSERT_TRUE(s.Play());
  const std::vector<int16_t> out = Play(s, kFrames + 3 * 5512);
  const std::vector<int16_t> source = Numbered(kFrames);
  for (uint32_t k = kFrames - 6000; k < kFrames; ++k) ASSERT_EQ(out[2 * k], source[k]) << "output frame " << k;
  EXPECT_EQ(out[2 * kFrames], 0) << "silence after the data";
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_FALSE(s.WorkerRunning());
}

// On a paced device the worker that a frame's mix wakes has refilled (or stopped the stream) when the
// mix returns: a second of sound stops at the same frame every time, the 30th of 1,470 frames, whose
// mix plays the last of the data and passes the end of the eighth segment of 5,512 frames.
TEST_F(SoundStreamTest, APacedStreamEndsAtTheFrameItsLengthGives) {
  tree_.File("second.wav", Wav(Numbered(44100), 1));
  DwrSoundHost()->SetPaced(true);
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    DwrSoundStream s;
    ASSERT_TRUE(s.Open("second.wav"));
    ASSERT_TRUE(s.Play());
    int frames = 0;
    while (s.IsPlaying() && frames < 100) {
      DwrSoundHost()->MixPaced(1470);
      ++frames;
    }
    EXPECT_EQ(frames, 30);
    EXPECT_FALSE(s.WorkerRunning());
  }
  DwrSoundHost()->SetPaced(false);
}

TEST_F(SoundStreamTest, AChainedOggStreamThatChangesItsRateEndsWithItsFirstLink) {
  tree_.File("chain.ogg", Ogg(Tone(10000, 1, 440, 44100), 1, 44100, 1) + Ogg(Tone(40000, 1, 220, 22050), 1, 22050, 2));
  DwrSoundStream s;
  ASSERT_TRUE(s.Open("chain.ogg")) << s.LastError();
  EXPECT_EQ(s.Format().samplesPerSec, 44100u);
  EXPECT_EQ(s.DataSize(), 10000u * 2) << "the first link's data";
  ASSERT_TRUE(s.Play());
  const std::vector<int16_t> out = Play(s, 30000);
  int peak = 0;
  for (uint32_t k = 0; k < 9000; ++k) peak = std::max(peak, std::abs(static_cast<int>(out[2 * k])));
  EXPECT_GT(peak, 6000) << "the first link is heard";
  EXPECT_EQ(out[2 * 25000], 0);
  EXPECT_FALSE(s.IsPlaying()) << "ended where its data end";
}

// Opens a stream whose buffer is lost again once the notifications are set and cannot be restored,
// so that the buffer's play fails after the worker started.
class UnplayableStream : public DwrSoundStream {
 protected:
  bool SetupNotifications() override {
    const bool ok = DwrSoundStream::SetupNotifications();
    buffer_->MarkLost();
    return ok;
  }
  bool Restore() override { return false; }
};

TEST_F(SoundStreamTest, APlayThatFailsEndsItsWorker) {
  tree_.File("m.wav", Wav(Numbered(100000), 1));
  UnplayableStream s;
  ASSERT_TRUE(s.Open("m.wav"));
  auto play = std::async(std::launch::async, [&] { return s.Play(); });
  if (play.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {  // a hang, not a slow machine
    // Let the worker go, so that the failure is reported instead of hanging the test.
    s.Buffer()->Restore();
    s.Buffer()->Play(true);
    s.Buffer()->Stop();
    play.wait();
    FAIL() << "Play waits for a worker that nothing ends";
  }
  EXPECT_FALSE(play.get());
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_FALSE(s.WorkerRunning());
}

TEST_F(SoundStreamTest, ALoopStartPastTheEndPlaysOnceInsteadOfSpinning) {
  tree_.File("short.wav", Wav(Numbered(3000), 1));
  for (uint32_t loopStart : {3000u, 100000u}) {
    DwrSoundStream s;
    ASSERT_TRUE(s.Open("short.wav"));
    s.SetLoop(1);
    s.SetLoopStart(loopStart);
    ASSERT_TRUE(s.Play());
    const std::vector<int16_t> out = Play(s, 12000);
    EXPECT_FALSE(s.IsPlaying()) << loopStart;
    EXPECT_EQ(out[2 * 3000], 0) << loopStart;
  }
}

TEST_F(SoundStreamTest, StopPauseResumeAndPlayAgain) {
  tree_.File("m.wav", Wav(Numbered(100000), 1));
  DwrSoundStream s;
  ASSERT_TRUE(s.Open("m.wav"));
  EXPECT_FALSE(s.Stop()) << "not playing";
  EXPECT_EQ(s.Played(), 0u);
  ASSERT_TRUE(s.Play());
  Play(s, 20000, 1000);
  ASSERT_TRUE(s.Pause());
  EXPECT_FALSE(s.Pause()) << "already paused";
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_EQ(s.Played(), 40000u);
  ASSERT_TRUE(s.Resume());
  std::vector<int16_t> out = Play(s, 10);
  EXPECT_EQ(out[0], Numbered(100000)[20000]) << "resumes where it paused";
  // Play on a playing stream stops it first, which sets the played count back: it starts over.
  ASSERT_TRUE(s.Play());
  out = Play(s, 10);
  EXPECT_EQ(out[0], 1);
  s.Close();
  EXPECT_FALSE(s.Play()) << "closed";
}

TEST_F(SoundStreamTest, ALostBufferEndsTheWorkerAndTheStreamPlaysAgainOnceRestored) {
  tree_.File("m.wav", Wav(Numbered(100000), 1));
  DwrSoundStream s;
  ASSERT_TRUE(s.Open("m.wav"));
  ASSERT_TRUE(s.Play());
  Play(s, 4096);
  DwrSoundHost()->LoseAll();
  // The worker ends on its own time; the bound only catches one that never does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (s.WorkerRunning() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  if (s.WorkerRunning()) {
    // Let the worker go, so that the failure is reported instead of hanging the stream's close.
    s.Buffer()->Restore();
    s.Buffer()->Play(true);
    s.Buffer()->Stop();
    FAIL() << "the worker still waits on a buffer that was lost";
  }
  EXPECT_FALSE(s.IsPlaying());
  ASSERT_TRUE(s.Play()) << "the prefill restores the buffer";
  EXPECT_NE(Play(s, 10)[0], 0);
  EXPECT_TRUE(s.Stop());
}

TEST_F(SoundStreamTest, AnOggStreamDecodesAsItPlays) {
  tree_.File("ogg/t.ogg", Ogg(Tone(44100, 2, 440, 44100), 2, 44100));
  DwrSoundStream s;
  ASSERT_TRUE(s.Open("ogg\\T.OGG")) << s.LastError();
  EXPECT_EQ(s.Format().channels, 2);
  EXPECT_EQ(s.DataSize(), 44100u * 4);
  ASSERT_TRUE(s.Play());
  const std::vector<int16_t> out = Play(s, 30000);
  int peak = 0;
  for (int16_t v : out) peak = std::max(peak, std::abs(static_cast<int>(v)));
  EXPECT_GT(peak, 6000);
  EXPECT_LT(peak, 10000);
}

TEST_F(SoundStreamTest, AnOggSourceAnswersNothingForAReadThatMeetsADecodeError) {
  // Noise, so that the audio takes many pages.
  std::vector<int16_t> noise(4 * 44100);
  uint32_t seed = 1;
  for (int16_t& v : noise) v = static_cast<int16_t>((seed = seed * 1103515245u + 12345u) >> 16);
  std::string file = Ogg(noise, 1, 44100);
  std::vector<size_t> pages;
  for (size_t at = file.find("OggS"); at != std::string::npos; at = file.find("OggS", at + 1)) pages.push_back(at);
  ASSERT_GT(pages.size(), 6u);
  // A damaged audio page in the middle: its checksum fails and the decoder meets a hole there.
  const size_t page = pages[pages.size() / 2];
  file[page + 40] = static_cast<char>(file[page + 40] ^ 0x5a);
  tree_.File("hole.ogg", file);
  DwrOggFileStream source;
  ASSERT_TRUE(source.OpenRead(DwrMakeAbsolutePath("hole.ogg"))) << source.GetOggError();
  uint64_t size = 0;
  ASSERT_TRUE(source.GetFormat(nullptr, nullptr, &size));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(source.Read(out.data(), static_cast<uint32_t>(size)), 0u);
  EXPECT_GT(source.Tell(), 0u) << "the bytes before the error were decoded and are passed over";
  // The stream goes on after a seek.
  ASSERT_TRUE(source.Seek(0));
  EXPECT_EQ(source.Read(out.data(), 4096), 4096u);
}

TEST_F(SoundStreamTest, OpenRefusesWhatItCannotPlay) {
  tree_.File("bad.wav", Riff(Chunk("fmt ", FmtData(3, 2, 44100, 32)) + Chunk("data", "abcdefgh")));
  tree_.File("bad.ogg", std::string(100, 'z'));
  DwrSoundStream s;
  EXPECT_FALSE(s.Open("missing.wav"));
  EXPECT_NE(s.LastError().find("cannot be read"), std::string::npos);
  EXPECT_FALSE(s.Open("bad.wav"));
  EXPECT_NE(s.LastError().find("not PCM"), std::string::npos);
  EXPECT_FALSE(s.Open("bad.ogg"));
  EXPECT_NE(s.LastError().find("not an Ogg Vorbis file"), std::string::npos);
  EXPECT_FALSE(s.Play());
}

}  // namespace

}  // namespace dwr_sound_dwr_sound_stream_test
