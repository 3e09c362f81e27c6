// The FFmpeg decoder on clips made by the test: pictures exact for the lossless clip and equal to a
// bare decode for the MPEG one, the sound's bursts where the pictures change, seeks, and the files
// it refuses with their faults.
#include <gtest/gtest.h>

#include <map>

#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "movie/movie_clips.h"

namespace movie_host_ffmpeg_decoder_test {

namespace {

using movie_test::ClipDef;

std::unique_ptr<host::MovieDecoder> Open(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
  std::string ignored;
  return host::FfmpegMovieOpen(host::MovieMemoryInput(bytes), error ? error : &ignored);
}

ClipDef Mpeg() {
  ClipDef c;
  c.kind = ClipDef::kMpeg1System;
  return c;
}

const std::vector<uint8_t>& Clip(const ClipDef& c) {
  static std::map<int, std::vector<uint8_t>> made;
  const int key = c.kind * 16 + c.soundChannels * 4 + c.video * 2 + c.sound;
  auto it = made.find(key);
  if (it == made.end()) it = made.emplace(key, movie_test::MakeClip(c)).first;
  return it->second;
}

// Where the bursts start in 44,100 Hz stereo sound: the first sample of each run above a level
// after at least 10 ms below it.
std::vector<double> BurstOnsets(const std::vector<int16_t>& stereo, double start) {
  std::vector<double> onsets;
  int quiet = 441;
  for (size_t i = 0; i + 1 < stereo.size(); i += 2) {
    if (std::abs(stereo[i]) > 3000) {
      if (quiet >= 441) onsets.push_back(start + double(i / 2) / 44100.0);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return onsets;
}

TEST(FfmpegDecoder, TheLosslessClipGivesItsPicturesExactlyAndItsBurstsOnTheChanges) {
  const ClipDef c;
  const std::vector<uint8_t>& bytes = Clip(c);
  ASSERT_FALSE(bytes.empty());
  auto d = Open(bytes);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->Info().width, 318u);
  EXPECT_EQ(d->Info().height, 240u);
  EXPECT_NEAR(d->Info().duration, 2.0, 0.05);
  EXPECT_TRUE(d->Info().hasSound);
  host::MovieFrame f;
  int k = 0;
  for (; d->NextFrame(f); ++k) {
    ASSERT_NEAR(f.time, double(k) / 30.0, 0.0005) << k;  // the container keeps milliseconds
    ASSERT_EQ(f.pixels.size(), 318u * 240u);
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 318; ++x)
        ASSERT_EQ(f.pixels[size_t(y) * 318 + x], movie_test::ClipPixel(c, k, x, y)) << k << " at " << x << "," << y;
  }
  EXPECT_EQ(k, 60);
  std::vector<int16_t> sound;
  double first = -1, t = 0;
  while (d->NextSound(sound, &t))
    if (first < 0) first = t;
  EXPECT_NEAR(first, 0.0, 1e-3);
  const std::vector<double> onsets = BurstOnsets(sound, first);
  ASSERT_EQ(int(onsets.size()), movie_test::BurstCount(c));
  for (int n = 0; n < int(onsets.size()); ++n) EXPECT_NEAR(onsets[n], movie_test::BurstTime(c, n), 0.002) << n;
}

TEST(FfmpegDecoder, TheMpegClipGivesWhatABareDecodeGives) {
  const ClipDef c = Mpeg();
  const std::vector<uint8_t>& bytes = Clip(c);
  ASSERT_FALSE(bytes.empty());
  const std::vector<movie_test::BareFrame> bare = movie_test::BareDecode(bytes, host::kFfmpegMovieScaleFlags);
  ASSERT_EQ(bare.size(), 60u);
  auto d = Open(bytes);
  ASSERT_NE(d, nullptr);
  EXPECT_NEAR(d->Info().duration, 2.0, 0.1);
  host::MovieFrame f;
  size_t k = 0;
  for (; d->NextFrame(f); ++k) {
    ASSERT_LT(k, bare.size());
    EXPECT_NEAR(f.time, bare[k].time, 1e-6);
    ASSERT_TRUE(f.pixels == bare[k].pixels) << k;
  }
  EXPECT_EQ(k, bare.size());
  std::vector<int16_t> sound;
  double first = -1, t = 0;
  while (d->NextSound(sound, &t))
    if (first < 0) first = t;
  const std::vector<double> onsets = BurstOnsets(sound, first);
  ASSERT_EQ(int(onsets.size()), movie_test::BurstCount(c));
  for (int n = 0; n < int(onsets.size()); ++n) EXPECT_NEAR(onsets[n], movie_test::BurstTime(c, n), 0.02) << n;
}

TEST(FfmpegDecoder, ASeekGivesThePictureShownThenAndTheSoundFromThere) {
  for (const ClipDef& c : {ClipDef{}, Mpeg()}) {
    const std::vector<movie_test::BareFrame> bare = movie_test::BareDecode(Clip(c), host::kFfmpegMovieScaleFlags);
    ASSERT_EQ(bare.size(), 60u);
    auto d = Open(Clip(c));
    ASSERT_NE(d, nullptr);
    host::MovieFrame f;
    ASSERT_TRUE(d->NextFrame(f));
    for (double target : {1.0, 1.05, 0.0, 1.9, 0.5}) {
      SCOPED_TRACE(testing::Message() << c.kind << " to " << target);
      ASSERT_TRUE(d->Seek(target));
      // The picture shown at the target: the last that starts at or before it.
      size_t k = 0;
      while (k + 1 < bare.size() && bare[k + 1].time <= target + 1e-6) ++k;
      ASSERT_TRUE(d->NextFrame(f));
      EXPECT_NEAR(f.time, bare[k].time, 1e-6);
      EXPECT_TRUE(f.pixels == bare[k].pixels);
      ASSERT_TRUE(d->NextFrame(f));
      EXPECT_NEAR(f.time, bare[k + 1].time, 1e-6);
      std::vector<int16_t> sound;
      double t = -1;
      ASSERT_TRUE(d->NextSound(sound, &t));
      EXPECT_GE(t, target - 1e-3);
      EXPECT_LE(t, target + 0.03);
    }
  }
}

// Two MPEG system streams one after the other, the second's sound in mono: the sound stream changes
// its layout half way, and each piece is resampled from its own.
TEST(FfmpegDecoder, SoundThatChangesItsLayoutIsResampledFromEach) {
  ClipDef mono = Mpeg();
  mono.soundChannels = 1;
  std::vector<uint8_t> bytes = Clip(Mpeg());
  const std::vector<uint8_t> second = movie_test::MakeClip(mono);
  ASSERT_FALSE(second.empty());
  bytes.insert(bytes.end(), second.begin(), second.end());
  auto d = Open(bytes);
  ASSERT_NE(d, nullptr);
  std::vector<int16_t> sound;
  double t = 0;
  while (d->NextSound(sound, &t)) {
  }
  EXPECT_NEAR(double(sound.size()) / 2 / 44100.0, 4.0, 0.1);
  // Both clips' bursts are there, the mono clip's as loud on both sides.
  const std::vector<double> onsets = BurstOnsets(sound, 0.0);
  ASSERT_EQ(int(onsets.size()), 2 * movie_test::BurstCount(Mpeg()));
  const size_t at = size_t(onsets.back() * 44100.0 + 100) * 2;
  ASSERT_LT(at + 1, sound.size());
  EXPECT_NE(sound[at], 0);
  EXPECT_EQ(sound[at], sound[at + 1]);
}

TEST(FfmpegDecoder, FilesItCannotPlayAreRefusedWithTheirFault) {
  ClipDef silent;
  silent.video = false;
  silent.kind = ClipDef::kMpeg1System;
  std::vector<uint8_t> truncated(Clip(ClipDef{}).begin(), Clip(ClipDef{}).begin() + 2000);
  struct Case {
    std::vector<uint8_t> bytes;
    const char* fault;
  } cases[] = {
      {std::vector<uint8_t>(4000, 0x5A), "not a movie container"},
      {Clip(silent), "no video stream"},
      {truncated, "no picture could be decoded"},
      {{}, "not a movie container"},
  };
  for (const Case& k : cases) {
    std::string error;
    EXPECT_EQ(Open(k.bytes, &error), nullptr) << k.fault;
    EXPECT_EQ(error, k.fault);
  }
  std::string error;
  EXPECT_EQ(host::FfmpegMovieOpen(nullptr, &error), nullptr);
  EXPECT_EQ(error, "cannot be read");
}

}  // namespace

}  // namespace movie_host_ffmpeg_decoder_test
