#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/sound/dwr_sound_stream.h"
#include "dwr/sound/sound_fixtures.h"
#include "host/audio/audio_event.h"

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
