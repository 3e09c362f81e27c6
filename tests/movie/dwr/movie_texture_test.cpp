// The movie texture on the recording device and the recording sound device: what it answers while
// closed, the picture it holds for the clock (uploaded once per new picture, at the video's own
// size), the time in whole seconds, a stop and a seek, an open over an open movie, and the device's
// loss and reset.
#include <gtest/gtest.h>

#include "dwr/render/render_fixture.h"
#include "movie/movie_fixture.h"

namespace movie_dwr_movie_texture_test {

namespace {

using namespace movie_test;

class MovieTexture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host::MovieUseFfmpeg();
    tree_ = new DwrTempTree;
    WriteClips(*tree_);
  }
  static void TearDownTestSuite() { delete tree_; }
  void SetUp() override { ASSERT_TRUE(device_.Created()); }

  // `seconds` of game frames: each the mixer's share of a frame, then the texture drawn.
  void Mix(double seconds, DwrMovieTexture& t) {
    for (int i = 0; i < int(std::lround(seconds * 30)); ++i) {
      sound_.Output().Render(kMixPerFrame);
      t.GetD3DTexture();
    }
  }
  // The picture in the texture: whether it is the lossless clip's picture k.
  static bool Shows(DwrMovieTexture& t, int k) {
    host::d3d::Texture* d = t.GetD3DTexture();
    if (!d) return false;
    host::d3d::D3DLOCKED_RECT locked{};
    if (host::d3d::FAILED(d->LockRect(0, &locked, nullptr, host::d3d::D3DLOCK_READONLY))) return false;
    bool same = true;
    const ClipDef c;
    for (int y = 0; y < c.height && same; y += 7)
      for (int x = 0; x < c.width && same; x += 5)
        same = static_cast<const uint32_t*>(locked.pBits)[size_t(y) * (locked.Pitch / 4) + x] == ClipPixel(c, k, x, y);
    d->UnlockRect(0);
    return same;
  }

  static DwrTempTree* tree_;
  DwrBaseScope base_{tree_->Root()};
  RecordedDwrDevice device_;
  sound_test::RecordingDevice sound_;
};
DwrTempTree* MovieTexture::tree_ = nullptr;

TEST_F(MovieTexture, WhileClosedItAnswersFalseAndZero) {
  DwrMovieTexture t;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(t.Open("movie\\missing.mpg"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "movie: movie\\missing.mpg: no such file\n");
  EXPECT_FALSE(t.Play());
  EXPECT_EQ(t.IsPlaying(), 1) << "the flag is set all the same";
  EXPECT_FALSE(t.Stop());
  EXPECT_FALSE(t.SetPosition(1));
  EXPECT_EQ(t.GetPosition(), 0);
  EXPECT_EQ(t.GetDuration(), 0);
  EXPECT_EQ(t.GetD3DTexture(), nullptr);
  EXPECT_EQ(t.OnLostDevice(), 1);
  EXPECT_EQ(t.OnResetDevice(), 1);
  EXPECT_EQ(t.GetGraph(), nullptr) << "nothing to restore";
}

TEST_F(MovieTexture, ItHoldsThePictureOfTheClockUploadedOncePerPicture) {
  DwrMovieTexture t;
  ASSERT_TRUE(t.Open("MOVIE/R100C00.MPG"));
  EXPECT_EQ(t.GetDuration(), 2);
  EXPECT_EQ(t.GetWidth(), 318u);
  EXPECT_EQ(t.GetHeight(), 240u);
  ASSERT_TRUE(t.Play());
  device_.Backend().EnableLog(true);
  device_.Take();
  ASSERT_NE(t.GetD3DTexture(), nullptr);
  host::d3d::D3DSURFACE_DESC desc{};
  t.GetD3DTexture()->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.Width, 318u);
  EXPECT_EQ(desc.Height, 240u);
  EXPECT_EQ(desc.Format, host::d3d::D3DFMT_X8R8G8B8);
  EXPECT_EQ(LogLines(device_.Take(), "texture.update"), 1);
  EXPECT_TRUE(Shows(t, 0));
  EXPECT_EQ(LogLines(device_.Take(), "texture.update"), 0) << "the same picture is not uploaded again";
  Mix(0.5, t);
  EXPECT_EQ(LogLines(device_.Take(), "texture.update"), 15) << "one upload for each new picture";
  EXPECT_TRUE(Shows(t, 15));
  device_.Backend().EnableLog(false);

  // A stop stands the clock; a seek moves it and the picture.
  ASSERT_TRUE(t.Stop());
  Mix(0.7, t);
  EXPECT_EQ(t.GetPosition(), 0);
  EXPECT_TRUE(Shows(t, 15));
  ASSERT_TRUE(t.SetPosition(1));
  EXPECT_EQ(t.GetPosition(), 1);
  EXPECT_TRUE(Shows(t, 30));
  ASSERT_TRUE(t.Play());
  Mix(1.2, t);
  EXPECT_EQ(t.GetPosition(), 2);
  EXPECT_TRUE(Shows(t, 59)) << "the last picture stays";
  t.Close();
  EXPECT_EQ(t.GetD3DTexture(), nullptr);
  EXPECT_EQ(t.GetPosition(), 0);
}

TEST_F(MovieTexture, AnOpenOverAnOpenMovieClosesItFirst) {
  DwrMovieTexture t;
  const uint32_t before = DwrSoundHost()->LiveBuffers();
  ASSERT_TRUE(t.Open("movie/r100c00.mpg"));
  ASSERT_TRUE(t.Play());
  Mix(0.5, t);
  ASSERT_TRUE(t.Open("movie/r503s10.mpg"));
  EXPECT_EQ(DwrSoundHost()->LiveBuffers(), before + 1) << "one movie's voice";
  EXPECT_EQ(t.GetPosition(), 0);
  EXPECT_TRUE(Shows(t, 0)) << "the new movie's first picture";
}

TEST_F(MovieTexture, ADeviceResetReopensTheMovieAtTheSecondItReached) {
  for (bool playing : {true, false}) {
    SCOPED_TRACE(playing ? "playing" : "stopped");
    DwrMovieTexture t;
    ASSERT_TRUE(t.Open("movie/r100c00.mpg"));
    ASSERT_TRUE(t.Play());
    Mix(1.6, t);
    if (!playing) t.Stop();
    ASSERT_TRUE(Shows(t, 48));
    // The device's reset walks every texture: this one closes before and reopens after.
    ASSERT_EQ(DwrTheDevice().Reset(), 1);
    ASSERT_NE(t.GetGraph(), nullptr);
    EXPECT_EQ(t.GetPosition(), 1) << "the fraction is lost";
    EXPECT_EQ(t.IsPlaying(), playing ? 1 : 0);
    EXPECT_TRUE(Shows(t, 30));
    Mix(0.5, t);
    EXPECT_EQ(t.GetPosition(), 1);
    EXPECT_TRUE(Shows(t, playing ? 45 : 30));
  }
}

}  // namespace

}  // namespace movie_dwr_movie_texture_test
