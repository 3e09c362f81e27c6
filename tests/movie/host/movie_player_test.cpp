// The movie player over the FFmpeg decoder: its clock without a sound device (monotonic time, here a
// fake one) and with one (what the mixer has played of its voice), the picture due, stops and seeks,
// the voice's sound, which is the movie's own, and a stepped clock's wait for a slow decoder.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "host/movie/ffmpeg/ffmpeg_decoder.h"
#include "host/movie/movie_player.h"
#include "movie/movie_fixture.h"

namespace movie_host_movie_player_test {

namespace {

using namespace movie_test;

double g_now = 100.0;
double FakeNow() { return g_now; }

std::unique_ptr<host::MovieDecoder> Decoder() {
  std::string error;
  return host::FfmpegMovieOpen(host::MovieMemoryInput(ClipBytes(ClipDef{})), &error);
}

int Index(const host::MovieFrame* f) { return f ? int(std::lround(f->time * 30.0)) : -1; }

// Game frames on the fake clock, each asking for its picture.
void Frames(host::MoviePlayer& p, int n) {
  for (int i = 0; i < n; ++i) {
    g_now += 1.0 / 30.0;
    p.DueFrame(nullptr);
  }
}

TEST(MoviePlayer, WithoutASoundDeviceTheClockIsMonotonicTimePlayed) {
  host::MoviePlayer p(Decoder(), nullptr, FakeNow, host::MoviePace::kStepped);
  EXPECT_FALSE(p.HasVoice());
  uint64_t serial = 0;
  EXPECT_EQ(Index(p.DueFrame(&serial)), 0) << "the first picture waits on screen";
  g_now += 5.0;
  EXPECT_EQ(p.Clock(), 0.0) << "stopped";
  p.Play();
  const uint64_t before = serial;
  Frames(p, 15);
  EXPECT_NEAR(p.Clock(), 0.5, 1e-9);
  EXPECT_EQ(Index(p.DueFrame(&serial)), 15);
  EXPECT_NE(serial, before);
  p.Stop();
  g_now += 3.0;
  EXPECT_NEAR(p.Clock(), 0.5, 1e-9);
  p.Seek(1.5);
  EXPECT_DOUBLE_EQ(p.Clock(), 1.5);
  EXPECT_EQ(Index(p.DueFrame(&serial)), 45);
  p.Play();
  Frames(p, 7);
  EXPECT_NEAR(p.Clock(), 1.5 + 7.0 / 30.0, 1e-9);
  EXPECT_EQ(Index(p.DueFrame(&serial)), 52);
  Frames(p, 30);
  EXPECT_EQ(Index(p.DueFrame(&serial)), 59) << "past the end the last picture stays";
}

TEST(MoviePlayer, TheVoicePlaysTheMoviesSoundAtFullVolumeAndIsTheClock) {
  host::AudioDevice::SelectOutput(host::AudioDevice::Output::kRecording);
  const std::shared_ptr<host::AudioDevice> audio = host::AudioDevice::Open();
  host::AudioDevice::SelectOutput(host::AudioDevice::Output::kSdl);
  ASSERT_NE(audio, nullptr);
  std::vector<int16_t> want;
  {
    auto d = Decoder();
    double t = 0;
    while (d->NextSound(want, &t)) {
    }
  }
  host::MoviePlayer p(Decoder(), audio.get(), FakeNow);
  ASSERT_TRUE(p.HasVoice());
  int32_t volume = -1;
  p.Voice()->GetVolume(&volume);
  EXPECT_EQ(volume, host::kVolumeFull);
  EXPECT_EQ(p.Clock(), 0.0);
  p.Play();
  uint32_t status = 0;
  p.Voice()->GetStatus(&status);
  EXPECT_EQ(status, host::kStatusPlaying | host::kStatusLooping);
  host::AudioRecording& out = *audio->Recording();
  out.Clear();
  // In game-frame pieces, past the end of the sound: the mixer gets the movie's sound, then silence.
  for (int i = 0; i < 75; ++i) {
    EXPECT_DOUBLE_EQ(p.Clock(), double(i * kMixPerFrame) / 44100.0);
    p.DueFrame(nullptr);
    out.Render(kMixPerFrame);
  }
  const std::vector<int16_t> got = out.Frames();
  ASSERT_EQ(got.size(), size_t(75) * kMixPerFrame * 2);
  ASSERT_LE(want.size(), got.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
  EXPECT_TRUE(std::all_of(got.begin() + std::ptrdiff_t(want.size()), got.end(), [](int16_t s) { return s == 0; }));
  EXPECT_EQ(Index(p.DueFrame(nullptr)), 59);
  // Stopped, the mixer passes it by and the clock stands.
  p.Stop();
  out.Render(44100);
  EXPECT_DOUBLE_EQ(p.Clock(), 2.5);
}

// The decoder, taking far longer than a running clock's wait over its second picture.
class SlowSecondPicture : public host::MovieDecoder {
 public:
  const host::MovieInfo& Info() const override { return inner_->Info(); }
  bool NextFrame(host::MovieFrame& frame) override {
    if (pictures_++ == 1) std::this_thread::sleep_for(std::chrono::milliseconds(4 * host::MoviePlayer::kWaitMs));
    return inner_->NextFrame(frame);
  }
  bool NextSound(std::vector<int16_t>& samples, double* time) override { return inner_->NextSound(samples, time); }
  bool Seek(double seconds) override { return inner_->Seek(seconds); }

 private:
  std::unique_ptr<host::MovieDecoder> inner_ = Decoder();
  int pictures_ = 0;
};

TEST(MoviePlayer, ASteppedClockShowsThePictureDueAtEveryStepHoweverSlowTheDecoder) {
  host::MoviePlayer p(std::make_unique<SlowSecondPicture>(), nullptr, FakeNow, host::MoviePace::kStepped);
  p.Play();
  EXPECT_EQ(Index(p.DueFrame(nullptr)), 0);
  Frames(p, 1);
  EXPECT_EQ(Index(p.DueFrame(nullptr)), 1) << "the step waited for the picture due at it";
}

}  // namespace

}  // namespace movie_host_movie_player_test
