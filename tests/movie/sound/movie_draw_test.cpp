// A plain movie drawn by the real game loop: the frame that shows the lossless clip's picture 15
// in the screen's 16:9 band, exactly on the recording backend of the null host (the sprite draws
// into the back buffer, as tests/dwr/render/sprite_log.h reads them) and as a picture on the software
// rasteriser of the SDL host (channels within 8 on all but 1% of the pixels). GAME_UPDATE_GOLDEN=1
// rewrites both.
#include <gtest/gtest.h>

#include "dwr/render/golden.h"
#include "dwr/render/render_fixture.h"
#include "dwr/render/sprite_log.h"
#include "game_loop.h"
#include "movie/movie_fixture.h"
#include "prog/effect/fade/fade.h"
#include "prog/runtime/memory/shorthand.h"

namespace movie_sound_movie_draw_test {

namespace {

using namespace movie_test;

class MovieDraw : public GameLoop {
 protected:
  static void Boot(bool gl) {
    host::MovieUseFfmpeg();
    sound_ = new sound_test::RecordingDevice;
    GameLoop::Boot(gl, [](DwrTempTree& tree) { WriteClips(tree); });
  }
  static void TearDownTestSuite() {
    GameLoop::TearDownTestSuite();
    delete sound_;
  }
  void TearDown() override {
    MovieSkip();
    for (int i = 0; i < 10; ++i) Frame();
    GameLoop::TearDown();
  }
  // A new game, the lossless clip started and played to its picture 15 (the frame after it has the
  // picture again and is the one drawn).
  static void PlayToPicture15() {
    EnterFirstRoom();
    FrameAfterFadeCount(20, [] {}, [] {});  // the room's fade-in has ended
    ASSERT_TRUE(MovieStart("movie/r100c00.sfd", MOVIE_PLAIN));
    Frame();
    for (int i = 0; i < 15; ++i) {
      sound_->Output().Render(kMixPerFrame);
      Frame();
    }
    ASSERT_TRUE(MoviePlaying());
  }
  static sound_test::RecordingDevice* sound_;
};
sound_test::RecordingDevice* MovieDraw::sound_ = nullptr;

class MovieDrawRecorded : public MovieDraw {
 protected:
  static void SetUpTestSuite() { Boot(false); }
};

TEST_F(MovieDrawRecorded, TheMoviesSpriteDrawsItsTextureInTheBand) {
  PlayToPicture15();
  const std::vector<std::string> log = RecordedLog([] { ASSERT_EQ(Frame(), 0); }, true);
  spritelog::Names names;
  spritelog::Add(names, MovieTexture().GetD3DTexture(), "movie");
  spritelog::State state;
  // What reaches the back buffer (the render-texture slots' composition is not the movie's).
  std::vector<std::string> draws = spritelog::Draws(log, names, state);
  draws.erase(std::remove_if(draws.begin(), draws.end(), [](const std::string& d) { return d.rfind("back ", 0) != 0; }),
              draws.end());
  EXPECT_EQ(std::count_if(draws.begin(), draws.end(), [](const std::string& d) { return d.find(" movie ") != std::string::npos; }), 1);
  EXPECT_EQ(LogLines(log, "texture.update"), 0) << "the picture was uploaded when it came";
  golden::ExpectLog(draws, golden::Path(__FILE__, "movie_frame.log"));
}

// A plain movie stands in for the whole picture (the title's attract clip plays behind a fade its
// caller holds opaque black): it is drawn after that fade's screen, not under it.
TEST_F(MovieDrawRecorded, APlainMovieDrawsOverTheFadeItsCallerHoldsBlack) {
  PlayToPicture15();
  FadeToBlack(0, 1);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Frame(), 0);
  ASSERT_NE(FadeSlotFlags(0), 0u);
  const std::vector<std::string> log = RecordedLog([] { ASSERT_EQ(Frame(), 0); }, true);
  spritelog::Names names;
  spritelog::Add(names, MovieTexture().GetD3DTexture(), "movie");
  spritelog::State state;
  const std::vector<std::string> draws = spritelog::Draws(log, names, state);
  int movie = -1, fade = -1;
  for (int i = 0; i < static_cast<int>(draws.size()); ++i) {
    if (draws[size_t(i)].rfind("back ", 0) != 0) continue;
    if (draws[size_t(i)].find(" movie ") != std::string::npos) movie = i;
    if (draws[size_t(i)].find(" ff000000 ") != std::string::npos) fade = i;
  }
  ASSERT_GE(fade, 0) << "no black fade drawn";
  EXPECT_GT(movie, fade);
}

class MovieDrawOnScreen : public MovieDraw {
 protected:
  static void SetUpTestSuite() { Boot(true); }
  void SetUp() override {
    if (!gl_) GTEST_SKIP() << "no offscreen GL context";
    ASSERT_STREQ(DwrSharedDevice->GetBackend().Name(), "gl");
  }
};

TEST_F(MovieDrawOnScreen, TheMoviesPictureFillsTheBand) {
  PlayToPicture15();
  ASSERT_EQ(Frame(), 0);
  const std::vector<uint32_t> pixels = golden::BackBuffer(kWidth, kHeight);
  // Above and below the band (rows 12 to 83 of 96) black; inside it the picture's bit blocks (picture
  // 15 has bits 0 to 3 on: white at the left of its top row).
  auto at = [&](int x, int y) { return pixels[size_t(y) * kWidth + size_t(x)] & 0xFFFFFF; };
  EXPECT_EQ(at(64, 4), 0u);
  EXPECT_EQ(at(64, 90), 0u);
  EXPECT_EQ(at(3, 14), 0xFFFFFFu);
  EXPECT_EQ(at(60, 14), 0u) << "bit 4 is off";
  golden::ExpectPicture(pixels, kWidth, kHeight, golden::Path(__FILE__, "movie_frame.argb"));
}

}  // namespace

}  // namespace movie_sound_movie_draw_test
