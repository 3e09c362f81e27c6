// The movie task in the game loop on the null platform, with clips made by the test: the picture the
// clock asks for at every frame (exact for the lossless clip, a bare decode's for the MPEG one), the
// bursts on the mixer, the end by the clip's length and grace steps, by the skip button or a skip
// request, the game's words around the movie, the names and the failing files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "dwr/entry/dwr_frame.h"
#include "dwr/input/dwr_pad_script.h"
#include "dwr/thread/dwr_clock.h"
#include "movie/movie_fixture.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/input/pad.h"
#include "prog/game/states/gameover.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/stage/stage.h"

namespace movie_sound_movie_task_test {

namespace {

using namespace movie_test;

constexpr uint32_t kMovieStatus = STATUS1_MOVIE_PLAYS | STATUS1_MOVIE_RUNS;

class MovieTaskGame : public MovieGame {
 protected:
  void SetUp() override {
    StartNewGame();
    Frame();
  }
  void TearDown() override {
    StepUntilIdle();
    MovieGame::TearDown();
  }
  // The skip button reaches a locked pad through the masks the pad was last locked with (with none
  // ever set the locked pad reads nothing): as a door's lock leaves them.
  static void PressSkip() {
    PadSetMask(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
    host::NullSetKey(kScanEscape, true);
    Step();
    host::NullSetKey(kScanEscape, false);
  }
  // The sprite the movie added to the screen list this frame (on any of its layers), or null.
  static const DwrSprite* DrawnSprite() {
    const DwrNodeList* list = GameNodeListGet(OT_RUN_TABLES - 1);
    for (int layer = 0; list && layer < list->LayerCount(); ++layer)
      for (size_t i = 0; i < list->NodeCount(layer); ++i)
        if (list->NodeAt(layer, i) == static_cast<DwrNode*>(&MovieSprite())) return &MovieSprite();
    return nullptr;
  }
};

// The first sample of each run of the left channel above a level after 10 ms below it.
std::vector<size_t> Onsets(const std::vector<int16_t>& stereo, size_t from) {
  std::vector<size_t> onsets;
  int quiet = 441;
  for (size_t i = from * 2; i + 1 < stereo.size(); i += 2) {
    if (std::abs(stereo[i]) > 3000) {
      if (quiet >= 441) onsets.push_back(i / 2);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return onsets;
}

// Plays a movie to its end, checking at every frame that the texture holds the picture the clock
// asks for (the last one whose time the clock has reached), and that every burst reaches the mixer
// within 40 ms of the first frame showing the picture of its change.
void PlaysInStep(const ClipDef& c, const char* name, const std::vector<BareFrame>& pictures) {
  const size_t start = MovieGame::Recorded();
  ASSERT_TRUE(MovieStart(name, MOVIE_PLAIN));
  std::vector<size_t> shownAt(pictures.size(), SIZE_MAX);  // the mixer's frame when each first showed
  int steps = 0;
  while (MoviePlaying() && steps < 200) {
    MovieGame::Frame();
    if (MoviePlaying() && MovieTexture().GetGraph()) {
      const double clock = MovieTexture().GetGraph()->Player()->Clock();
      size_t k = 0;
      while (k + 1 < pictures.size() && pictures[k + 1].time <= clock + host::MoviePlayer::kDueSlack) ++k;
      const std::vector<uint32_t> words = MovieGame::TextureWords();
      ASSERT_TRUE(words == pictures[k].pixels) << "step " << steps << " clock " << clock << " picture " << k;
      if (shownAt[k] == SIZE_MAX) shownAt[k] = MovieGame::Recorded();
    }
    MovieGame::Mix();
    ++steps;
  }
  EXPECT_FALSE(MoviePlaying());
  EXPECT_EQ(g_MovieRequest.duration, 2);
  // Every picture was shown, each from the frame its time came.
  for (size_t k = 0; k < pictures.size(); ++k) EXPECT_NE(shownAt[k], SIZE_MAX) << k;
  const std::vector<size_t> onsets = Onsets(MovieGame::Recording().Frames(), start);
  ASSERT_EQ(int(onsets.size()), BurstCount(c));
  for (int n = 0; n < BurstCount(c); ++n) {
    const size_t k = size_t(n * c.changeEvery);
    const double apart = std::abs(double(onsets[n]) - double(shownAt[k])) / 44100.0;
    EXPECT_LE(apart, 0.040) << "burst " << n;
  }
}

TEST_F(MovieTaskGame, TheLosslessClipShowsEveryPictureExactlyWhenTheClockAsksForIt) {
  const ClipDef c;
  std::vector<BareFrame> pictures;
  for (int k = 0; k < c.frames; ++k) {
    BareFrame f{double(k) / c.fps, std::vector<uint32_t>(size_t(c.width) * c.height)};
    f.time = std::round(f.time * 1000.0) / 1000.0;  // the container keeps milliseconds
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) f.pixels[size_t(y) * c.width + x] = ClipPixel(c, k, x, y);
    pictures.push_back(std::move(f));
  }
  PlaysInStep(c, "movie/r100c00.sfd", pictures);
}

TEST_F(MovieTaskGame, TheMpegClipShowsWhatABareDecodeGivesWhenTheClockAsksForIt) {
  const std::vector<BareFrame> pictures = BareDecode(ClipBytes(Mpeg()), host::kFfmpegMovieScaleFlags);
  ASSERT_EQ(pictures.size(), 60u);
  PlaysInStep(Mpeg(), "movie/r101c00.sfd", pictures);
}

TEST_F(MovieTaskGame, APlainMovieHoldsTheGameAndPutsItsWordsBack) {
  SystemWork& sw = *g_SystemWork;
  const uint32_t game = sw.room.gameFlags, stop = sw.stopFlags, sys = sw.sysFlags & ~SYS_FLAG_QUICK_DOOR;
  sw.sysFlags = sys;
  ASSERT_TRUE(MovieStart("movie/r100c00.sfd", MOVIE_PLAIN));
  Step();  // the task's first turn
  EXPECT_EQ(sw.game.status1 & kMovieStatus, kMovieStatus);
  EXPECT_EQ(sw.room.gameFlags, GAME_FLAGS_ALL);
  EXPECT_EQ(sw.stopFlags, stop) << "a plain movie leaves the stop flags";
  EXPECT_TRUE(sw.sysFlags & SYS_FLAG_NO_DRAW);
  EXPECT_TRUE(sw.sysFlags & SYS_FLAG_QUICK_DOOR);
  EXPECT_FALSE(MovieStart("movie/r101c00.sfd", MOVIE_PLAIN)) << "refused while it plays";
  EXPECT_EQ(std::string(g_MovieRequest.name), "movie/r100c00.sfd");
  EXPECT_EQ(StepWhilePlaying(), 91) << "60 to the end, 31 of grace";
  EXPECT_EQ(sw.game.status1 & kMovieStatus, 0u);
  EXPECT_EQ(sw.room.gameFlags, game);
  EXPECT_EQ(sw.stopFlags, stop);
  EXPECT_EQ(sw.sysFlags & (SYS_FLAG_NO_DRAW | SYS_FLAG_QUICK_DOOR | SYS_FLAG_DISPLAY_SUSPENDED), 0u);
  // The last picture stays two more frames (from the ending one), then the texture closes and the
  // request clears.
  EXPECT_NE(DrawnSprite(), nullptr);
  Step();
  EXPECT_NE(DrawnSprite(), nullptr);
  Step();
  EXPECT_EQ(DrawnSprite(), nullptr);
  EXPECT_EQ(MovieTexture().GetGraph(), nullptr);
  EXPECT_EQ(g_MovieRequest.flags, 0u);
  EXPECT_EQ(TaskGetState(MOVIE_TASK_LEVEL), 0);
}

TEST_F(MovieTaskGame, TheFlagsDecideSystemFlag21AndWhatTheInGameMovieHolds) {
  SystemWork& sw = *g_SystemWork;
  const struct {
    uint32_t flags;
    bool before, after;
  } cases[] = {
      {MOVIE_PLAIN, true, false},
      {MOVIE_FLAG_KEEP_SYS21, false, true},
      {MOVIE_FLAG_IN_GAME, false, true},
      {MOVIE_FLAGS_COMPANION, false, false},
      {MOVIE_FLAGS_COMPANION, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.flags << " with flag 21 " << c.before);
    const uint32_t game = sw.room.gameFlags, stop = sw.stopFlags;
    if (c.before)
      sw.sysFlags |= SYS_FLAG_QUICK_DOOR;
    else
      sw.sysFlags &= ~SYS_FLAG_QUICK_DOOR;
    ASSERT_TRUE(MovieStart("movie/r102c00.sfd", c.flags));
    Step();
    if (c.flags & MOVIE_FLAG_IN_GAME) {
      EXPECT_EQ(TaskGetState(MOVIE_TASK_LEVEL_IN_GAME) != 0, true);
      EXPECT_EQ(sw.room.gameFlags, MOVIE_IN_GAME_GAME_FLAGS);
      EXPECT_EQ(sw.stopFlags, MOVIE_IN_GAME_STOP_FLAGS);
      EXPECT_FALSE(sw.sysFlags & SYS_FLAG_NO_DRAW);
    }
    MovieSkip();
    Step();
    EXPECT_FALSE(MoviePlaying());
    EXPECT_EQ((sw.sysFlags & SYS_FLAG_QUICK_DOOR) != 0, c.after);
    EXPECT_EQ(sw.room.gameFlags, game);
    EXPECT_EQ(sw.stopFlags, stop);
    StepUntilIdle();
  }
}

TEST_F(MovieTaskGame, TheSkipButtonEndsAPlainMovieAtOnceAndIsIgnoredInGame) {
  ASSERT_TRUE(MovieStart("movie/r100c00.sfd", MOVIE_PLAIN));
  Step();

  PressSkip();  // the first step after the start
  EXPECT_FALSE(MoviePlaying());
  EXPECT_TRUE(g_MovieRequest.flags & MOVIE_REQ_SKIP);
  EXPECT_EQ(g_MovieRequest.position, 0);
  EXPECT_NE(DrawnSprite(), nullptr) << "the last picture, once by the task's end";
  Step();
  EXPECT_NE(DrawnSprite(), nullptr) << "and once more";
  Step();
  EXPECT_EQ(DrawnSprite(), nullptr);
  StepUntilIdle();

  ASSERT_TRUE(MovieStart("movie/r100c00.sfd", MOVIE_FLAG_IN_GAME));
  Step();
  PressSkip();
  Step();
  EXPECT_TRUE(MoviePlaying()) << "an in-game movie ignores the button";
  MovieSkip();
  Step();
  EXPECT_FALSE(MoviePlaying());
}

TEST_F(MovieTaskGame, AMovieShorterThanASecondCountsItsGraceFromTheFirstStep) {
  ASSERT_TRUE(MovieStart("movie/r102c00.sfd", MOVIE_PLAIN));
  Step();
  EXPECT_EQ(g_MovieRequest.duration, 0);
  EXPECT_EQ(StepWhilePlaying(), 32) << "31 steps of grace, the next one ends it";
  EXPECT_EQ(MovieGraceCounter(), MOVIE_GRACE_STEPS);
}

TEST_F(MovieTaskGame, APausedMovieStandsStillAndGoesOn) {
  ASSERT_TRUE(MovieStart("movie/r100c00.sfd", MOVIE_PLAIN));
  for (int i = 0; i < 40; ++i) Step();
  EXPECT_EQ(g_MovieRequest.position, 1);
  MoviePause(1);
  EXPECT_TRUE(g_MovieRequest.flags & MOVIE_REQ_PAUSED);
  const double at = MovieTexture().GetGraph()->Player()->Clock();
  for (int i = 0; i < 40; ++i) Step();
  EXPECT_EQ(MovieTexture().GetGraph()->Player()->Clock(), at);
  EXPECT_EQ(g_MovieRequest.position, 1);
  MoviePause(0);
  EXPECT_FALSE(g_MovieRequest.flags & MOVIE_REQ_PAUSED);
  for (int i = 0; i < 30; ++i) Step();
  EXPECT_EQ(g_MovieRequest.position, 2);
}

TEST_F(MovieTaskGame, NamesInOtherCaseOrWithBackslashesPlayTheSameFile) {
  for (const char* name : {"movie/r100c00.sfd", "MOVIE/R100C00.SFD", "movie\\r100c00.avi", "Movie/r100C00.m2v"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(MovieStart(name, MOVIE_PLAIN));
    Step();
    EXPECT_EQ(MovieTexture().GetPath(), "movie\\r100c00.mpg");
    EXPECT_NE(MovieTexture().GetGraph(), nullptr);
    EXPECT_EQ(g_MovieRequest.duration, 2);
    MovieSkip();
    StepUntilIdle();
  }
}

TEST_F(MovieTaskGame, NamesThatDoNotFitTheRequestAreRefusedWithALine) {
  const std::string longest = "movie/" + std::string(21, 'a') + ".sfd";  // 31 characters
  ASSERT_EQ(longest.size(), 31u);
  ASSERT_EQ(MovieNameFault(longest.c_str()), nullptr);
  for (const std::string& name :
       std::vector<std::string>{longest + "x", "movie/r100c00", "movie/r100c00.sf", "movie/r100.c00/"}) {
    SCOPED_TRACE(name);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(MovieStart(name.c_str(), MOVIE_PLAIN));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find(name), std::string::npos) << said;
    EXPECT_EQ(g_MovieRequest.flags, 0u);
  }
}

TEST_F(MovieTaskGame, TheLetterboxEventsTakeTheSmallerWindow) {
  const float s = g_Screen2D.scaleX, off = g_Screen2D.offsetY;
  const struct {
    const char* name;
    float x, y, w, h;
  } cases[] = {
      {"movie/r100c00.sfd", 0, 60 * s + off, 640 * s, 360 * s},
      {"movie/R503S10.sfd", 120 * s, 129 * s + off, 400 * s, 222 * s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(MovieStart(c.name, MOVIE_PLAIN));
    Step();
    Step();
    const DwrSprite* sprite = DrawnSprite();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetTexture(), &MovieTexture());
    EXPECT_FLOAT_EQ(sprite->GetX(), c.x);
    EXPECT_FLOAT_EQ(sprite->GetY(), c.y);
    EXPECT_FLOAT_EQ(sprite->GetW(), c.w);
    EXPECT_FLOAT_EQ(sprite->GetH(), c.h);
    EXPECT_EQ(sprite->Vertex(DWR_SPRITE_BOTTOM_RIGHT).u, 1.0f);
    EXPECT_EQ(sprite->Vertex(DWR_SPRITE_BOTTOM_RIGHT).diffuse, 0xFFFFFFFFu);
    EXPECT_EQ(MovieTexture().GetWidth(), 318u) << "the video's own size";
    MovieSkip();
    StepUntilIdle();
  }
}

TEST_F(MovieTaskGame, FilesThatCannotPlayEndAtTheFirstStepWithOneLineAndTheGameGoesOn) {
  SystemWork& sw = *g_SystemWork;
  const uint32_t game = sw.room.gameFlags;
  const struct {
    const char* name;
    const char* line;
  } cases[] = {
      {"movie/r1ffc00.sfd", "movie: movie\\r1ffc00.mpg: no such file\n"},
      {"movie/r104c00.sfd", "movie: movie\\r104c00.mpg: no picture could be decoded\n"},
      {"movie/r105c00.sfd", "movie: movie\\r105c00.mpg: no video stream\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(MovieStart(c.name, MOVIE_PLAIN));
    testing::internal::CaptureStderr();
    Step();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_TRUE(MoviePlaying());
    Step();
    EXPECT_FALSE(MoviePlaying()) << "ended at the first step";
    EXPECT_TRUE(g_MovieRequest.flags & MOVIE_REQ_ENDED);
    EXPECT_EQ(sw.room.gameFlags, game);
    EXPECT_EQ(DrawnSprite(), nullptr);
    StepUntilIdle();
    EXPECT_EQ(DrawnSprite(), nullptr) << "nothing to show";
  }
  EnterRoom(0x121);
  EXPECT_EQ(sw.game.currentRoom, 0x121);
}

// Asked for again and again (a room that replays its scene), a file that cannot play gives its line
// once; every request still ends at its first step. A file that plays is not remembered.
TEST_F(MovieTaskGame, AFileThatCannotPlayIsTriedOnceAndEveryRequestForItEnds) {
  std::string said;
  for (int request = 0; request < 3; ++request) {
    SCOPED_TRACE(request);
    ASSERT_TRUE(MovieStart("movie/r1fec00.sfd", MOVIE_PLAIN));
    testing::internal::CaptureStderr();
    Step();
    said += testing::internal::GetCapturedStderr();
    Step();
    EXPECT_FALSE(MoviePlaying());
    EXPECT_TRUE(g_MovieRequest.flags & MOVIE_REQ_ENDED);
    StepUntilIdle();
  }
  EXPECT_EQ(said, "movie: movie\\r1fec00.mpg: no such file\n");
  for (int request = 0; request < 2; ++request) {
    ASSERT_TRUE(MovieStart("movie/r102c00.sfd", MOVIE_PLAIN));
    Step();
    EXPECT_NE(MovieTexture().GetGraph(), nullptr) << request;
    StepUntilIdle();
  }
}

// While a pad script drives, a movie plays silent on the game clock: it ends at the frame its length
// gives (60 frames for two seconds, then the grace), however the mixer and the wall clock go.
TEST_F(MovieTaskGame, UnderAScriptAMovieEndsAtTheFrameItsLengthGives) {
  const DwrPadScript script;
  struct Installed {
    explicit Installed(const DwrPadScript& s) { DwrPadScriptInstall(&s); }
    ~Installed() { DwrPadScriptInstall(nullptr); }
  } installed(script);
  for (const int sleepy : {0, 1}) {
    SCOPED_TRACE(sleepy);
    ASSERT_TRUE(MovieStart("movie/r100c00.sfd", MOVIE_PLAIN));
    int frames = 0;
    while (MoviePlaying() && frames < 400) {
      Frame();  // no mixing: the clock is the frames
      if (sleepy && frames % 20 == 0) DwrSleepMs(30);
      if (frames == 1) {
        ASSERT_NE(MovieTexture().GetGraph(), nullptr);
        EXPECT_FALSE(MovieTexture().GetGraph()->Player()->HasVoice()) << "silent";
      }
      ++frames;
    }
    EXPECT_EQ(frames, 92) << "the task's first turn, 60 to the end, 31 of grace";
    StepUntilIdle();
  }
}

TEST_F(MovieTaskGame, AnAbortedMovieLeavesNoRequestForTheNextToWaitOn) {
  SystemWork& sw = *g_SystemWork;
  ASSERT_TRUE(MovieStart("movie/r100c00.sfd", MOVIE_PLAIN));
  Step();
  Step();
  MovieAbort();
  EXPECT_EQ(g_MovieRequest.flags, 0u);
  EXPECT_EQ(sw.game.status1 & kMovieStatus, 0u);
  EXPECT_EQ(MovieTexture().GetGraph(), nullptr);
  // The next movie starts at once (before the mend it waited for ever on the running bit).
  EXPECT_TRUE(MovieStart("movie/r100c00.sfd", MOVIE_PLAIN));
  Step();
  EXPECT_TRUE(MoviePlaying());
  EXPECT_NE(MovieTexture().GetGraph(), nullptr);
}

TEST_F(MovieTaskGame, AKilledMovieTaskStillEndsItsMovie) {
  SystemWork& sw = *g_SystemWork;
  const uint32_t game = sw.room.gameFlags;
  ASSERT_TRUE(MovieStart("movie/r100c00.sfd", MOVIE_PLAIN));
  Step();
  Step();
  ASSERT_EQ(sw.room.gameFlags, GAME_FLAGS_ALL);
  TaskKill(MOVIE_TASK_LEVEL);  // as the game over's start does
  EXPECT_EQ(sw.game.status1 & kMovieStatus, 0u);
  EXPECT_EQ(sw.room.gameFlags, game);
  EXPECT_FALSE(sw.sysFlags & SYS_FLAG_NO_DRAW);
  EXPECT_EQ(MovieTexture().GetGraph(), nullptr);
  EXPECT_EQ(g_MovieRequest.flags, 0u);
  EXPECT_TRUE(MovieStart("movie/r100c00.sfd", MOVIE_PLAIN));
}

// Stage 3's escape running out of time: the game over's task takes the movie's level a frame after
// the timeout starts the movie, but the plain movie holds the room code and with it the event task,
// so the game over starts only after the movie has ended; its kill of the movie's task (left with
// its exit) still runs the task's end.
TEST_F(MovieTaskGame, TheEscapesTimeoutPlaysItsMovieBeforeTheGameOver) {
  SystemWork& sw = *g_SystemWork;
  tree_->File("movie/r333_ev.mpg", Text(ClipBytes(Short())));
  sw.game.scenarioWords[2] = 0;
  St3CountdownResume();  // a countdown at 0 frames
  St3CountdownCheck();   // as a stage 3 room's frame does: the timeout's event task starts
  int movieSteps = 0;
  for (int i = 0; i < 200 && !(sw.game.status1 & STATUS1_GAME_OVER); ++i) {
    Step();
    if (MoviePlaying()) ++movieSteps;
    if (sw.game.status1 & STATUS1_GAME_OVER) {
      EXPECT_FALSE(MoviePlaying()) << "the game over waits for the movie";
    }
  }
  ASSERT_TRUE(sw.game.status1 & STATUS1_GAME_OVER);
  EXPECT_GE(movieSteps, 32) << "the half-second movie and its grace steps";
  EXPECT_EQ(g_MovieRequest.flags, 0u);
  EXPECT_EQ(MovieTexture().GetGraph(), nullptr);
  EXPECT_TRUE(sw.sysFlags & SYS_FLAG_QUICK_DOOR) << "its flags keep system flag 21";
  EXPECT_EQ(sw.game.playerHp, 0);
}

}  // namespace

}  // namespace movie_sound_movie_task_test
