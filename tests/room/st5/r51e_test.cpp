// Room 0x51e: the escape countdown shown (not hidden) at two minutes; its time-out ends in the game over,
// also when its scene is skipped (then the time-out music stopped on its channel); the goal disarms the
// countdown first; a skipped movie (or a fast-forwarded goal scene) sets room flag 10 and leaves the movie
// and the last scene out, also on a later visit; the results' first page only on the first completion,
// the second only with the title's mode word set and once; the count, the marks, the save screen on a
// yes and the reset either way; the entry scene left out under system flag 25.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/motion/motion_data.h"
#include "room/endings_files.h"
#include "room/music_recorder.h"

#include "prog/effect/fade/fade.h"
#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/sound/movie/movie.h"
#include "prog/world/hud/countdown.h"
#include "room/st3/st3_fixture.h"
#include "room/st5/endings_r51e_files.h"

namespace room_st5_r51e_test {

namespace {

using room_test::Flag;

constexpr uint16_t kRoom = 0x51e;

// The music on channel 2, its commands and the movies recorded; the movie started, its skip as set.
struct Sound : room_test::MusicRecorder<SceSoundLeast, 2> {
  bool MovieStart(const char* name, uint32_t) override {
    movies.emplace_back(name);
    return true;
  }
  std::vector<std::string> movies;
};
// The game over and the final results recorded (the results' steps done at once).
struct Game : SceGameLeast {
  void GameOverStart(uint32_t delay, uint32_t kind) override { overs.push_back(static_cast<int>(delay * 10 + kind)); }
  void ResultsFinalOpen(const uint8_t*, uint32_t, int variant, int hide32) override { opened.push_back(variant * 10 + hide32); }
  std::vector<int> overs, opened;
};

class R51e : public room_test::St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    options_ = *g_OptionWork;
    g_OptionWork->language = 1;
    tree_ = std::make_unique<DwrTempTree>();
    base_ = std::make_unique<DwrBaseScope>(tree_->Root());
    tree_->File("SS/eng/ysa_res.dat", scenario_test::Text(endings_test::ScreenPack()));
  }
  void TearDown() override {
    base_.reset();
    tree_.reset();
    *g_OptionWork = options_;
    g_TitleModeWord = 0;
    g_MovieRequest.flags = 0;
    g_SystemWork->sysFlags &= ~(SYS_FLAG_RESET_REQUEST | 0x40u);
    g_PadWork.TRG = 0;
    CountdownStop();
    g_CamController.mode = CAM_MODE_STILL;  // no scripted move left on the case's path
    FadeReset();
    St3Test::TearDown();
  }
  void Start(uint32_t flags = 0) {
    InRoom(kRoom);
    ClearScene();
    g_SystemWork->room.gameFlags = 0;
    g_SystemWork->stopFlags = 0;
    SysFlagClear(ROOM_SYS_FLAG_SCENE);
    g_CamController.mode = CAM_MODE_STILL;  // no camera move left from a case before
    scene_test::Recorded() = scene_test::Calls{};
    sound_ = Sound{};
    game_ = Game{};
    SceSoundPortBind(&sound_);
    SceGamePortBind(&game_);
    Build({ScriptArea(20), ScriptArea(27), ScriptArea(145)});
    PlayerAway();
    St3Test::Start(kRoom, flags, endings_test::R51eFile(), R51eInit);
  }
  void Touch(int area) {
    PlayerTo(At(area));
    RoomFrames(R51eFrame, 1);
    PlayerAway();
    RoomFrames(R51eFrame, 1);
  }
  static void Run(int n) {
    for (int i = 0; i < n; ++i) {
      RoomFrames(R51eFrame, 1);
      FadeUpdate(0);
      FadeUpdate(1);
    }
  }
  // Frames until the reset is asked for (a confirm held for the results).
  static bool RunToReset(int limit) {
    g_PadWork.TRG = PADW_CONFIRM;
    for (int i = 0; i < limit; ++i) {
      if (g_SystemWork->sysFlags & SYS_FLAG_RESET_REQUEST) return true;
      Run(1);
    }
    return false;
  }
  bool FlagIs(uint32_t n) { return (RoomGetState(kRoom)->flags & Flag(n)) != 0; }

  // A scripted camera move under way (a long path), so that the next camera wait lasts.
  void CameraBusy() {
    path_ = worldtest::Motion(600, {});
    ASSERT_EQ(MotionDataBind(&pathData_, path_.data(), static_cast<uint32_t>(path_.size()), "path"), 1);
    const Vec4 eye{0.0f, 1000.0f, -1000.0f, 1.0f}, target{0.0f, 0.0f, 0.0f, 1.0f};
    CamPlayPath(&pathData_, &eye, &target);
    ASSERT_FALSE(CamMoveDone());
  }

  OptionWork options_{};
  Sound sound_;
  Game game_;
  std::unique_ptr<DwrTempTree> tree_;
  std::unique_ptr<DwrBaseScope> base_;
  scenario_test::Bytes path_;
  MotionData pathData_{};
};

// Area 20: two minutes shown (the display brought in, not taken away); run out, the time-out's scene
// and the game over (0, 0); skipped, the game over all the same, with its effects ended and the time-out
// music stopped on its channel.
TEST_F(R51e, TheTimeOutEndsInTheGameOverPlayedOrSkipped) {
  for (bool skipped : {false, true}) {
    SCOPED_TRACE(skipped);
    Start();
    Touch(20);
    Run(40);
    ASSERT_TRUE(CountdownRunning());
    EXPECT_TRUE(Traced("CountdownShow"));
    EXPECT_LE(CountdownGetFrames(), CountdownToFrames(2, 0, 0));
    EXPECT_GT(CountdownGetFrames(), CountdownToFrames(2, 0, 0) - 40);
    if (skipped) CameraBusy();
    CountdownSetFrames(0);
    Run(3);
    EXPECT_EQ(sound_.played, std::vector<int>{280});
    if (skipped) {
      EXPECT_TRUE(game_.overs.empty()) << "the time-out's camera holds";
      EvtSkip();
    }
    Run(5);
    EXPECT_EQ(game_.overs, std::vector<int>{0});
    EXPECT_EQ(FlagArrayTest(1) != 0, skipped);
    EXPECT_EQ(sound_.controls, skipped ? std::vector<int>{2 * 100 + BGM_CONTROL_STOP} : std::vector<int>{});
    EXPECT_FALSE(CountdownRunning());
  }
}

// The goal stops the countdown first: run out afterwards, it starts no time-out.
TEST_F(R51e, TheGoalDisarmsTheCountdownFirst) {
  Start();
  Touch(20);
  Run(40);
  ASSERT_TRUE(CountdownRunning());
  Touch(145);
  Run(2);
  CountdownSetFrames(0);
  Run(10);
  EXPECT_TRUE(game_.overs.empty());
  EXPECT_TRUE(sound_.played.empty());
  EXPECT_TRUE(Traced("EvtPlay event/evd/r51es10.evd"));
}

// The goal's movie skipped sets room flag 10: the last scene is left out, and on a later visit the
// movie too. Not skipped, both play. The goal scene fast-forwarded ("evt_r61es10_func", phase 3) sets it
// as well.
TEST_F(R51e, ASkippedMovieLeavesTheMovieAndTheLastSceneOutForGood) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    Start();
    g_MovieRequest.flags = skip ? uint32_t{MOVIE_REQ_SKIP} : 0u;
    Touch(145);
    Run(3);
    EXPECT_EQ(sound_.movies, std::vector<std::string>{"movie/r332s41.sfd"});
    EXPECT_EQ(FlagIs(10), skip);
    EXPECT_EQ(Traced("EvtPlay event/evd/r51es20.evd"), !skip);
  }
  Start(Flag(10));
  g_MovieRequest.flags = 0;
  Touch(145);
  Run(3);
  EXPECT_TRUE(sound_.movies.empty());
  EXPECT_FALSE(Traced("EvtPlay event/evd/r51es20.evd"));
  Start();
  EventInstance e{};
  ASSERT_TRUE(SceneCall("evt_r61es10_func", &e, EVT_PHASE_END));
  EXPECT_FALSE(FlagIs(10));
  ASSERT_TRUE(SceneCall("evt_r61es10_func", &e, EVT_PHASE_SKIPPED));
  EXPECT_TRUE(FlagIs(10));
}

// The results: the first page (variant 1, message 4) only while the scenario's completion mark is
// clear, the second (element 32 hidden, message 6) only with the title's mode word set and its mark
// clear, then set; the count and the marks (each first time bringing its progress bit), the scenario's
// progress at least 4, the save screen only on a yes, the reset either way.
TEST_F(R51e, TheResultsPagesMarksAndSaveOffer) {
  struct Case {
    uint32_t options;
    uint32_t titleWord;
    uint8_t answer;
    std::vector<int> pages;
    uint32_t progress;
  };
  const Case cases[] = {
      {0, 0, 1, {0, 10}, 0x800000u | 0x20000000u},
      {0x10000000u | 0x80000u, 1, 2, {0, 11}, 0},
      {0x10000000u | 0x80000u | 0x20000u, 2, 1, {0}, 0},
      {0, 1, 2, {0, 10, 11}, 0x800000u | 0x20000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.options << " " << c.titleWord);
    g_OptionWork->optionBits = c.options;
    g_OptionWork->progressBits = 0;
    g_OptionWork->scenarioProgress = 2;
    g_TitleModeWord = c.titleWord;
    g_SystemWork->game.playthroughCount = 98;
    Start(Flag(10));
    scene_test::Recorded().answer = c.answer;
    Touch(145);
    ASSERT_TRUE(RunToReset(2000));
    EXPECT_EQ(game_.opened, c.pages);
    EXPECT_EQ(Traced("RoomEndingPage 4"), c.pages.size() > 1 && c.pages[1] == 10);
    EXPECT_EQ(Traced("RoomEndingPage 6"), c.pages.back() == 11);
    EXPECT_EQ(g_OptionWork->progressBits, c.progress);
    EXPECT_EQ(g_OptionWork->optionBits & (0x10000000u | 0x80000u), 0x10000000u | 0x80000u);
    if (c.titleWord) { EXPECT_TRUE(g_OptionWork->optionBits & 0x20000u); }
    EXPECT_EQ(g_OptionWork->scenarioProgress, 4);
    EXPECT_EQ(g_SystemWork->game.playthroughCount, 99);
    EXPECT_EQ(scene_test::Recorded().cards.size(), c.answer == 1 ? 1u : 0u);
    EXPECT_EQ(g_SystemWork->stopFlags, ~uint32_t{0x10000u | 0x2000u | 0x800u});
    g_SystemWork->sysFlags &= ~SYS_FLAG_RESET_REQUEST;
  }
}

// Absent blocks: the figure's model and a motion are named once each, and the room runs on.
TEST_F(R51e, AbsentBlocksAreNamedAndSkipped) {
  InRoom(kRoom);
  ClearScene();
  Build({ScriptArea(20)});
  St3Test::Start(kRoom, Flag(10), endings_test::R51eFile({72, 62}), R51eInit);
  Run(10);
  EXPECT_TRUE(Traced("RoomFault blocks 72 and 73"));
  EXPECT_TRUE(Traced("RoomFault motion block 62"));
  EXPECT_EQ(Calls("RoomFault motion block 62"), 1);
}

// The entry scene plays unless system flag 25 is set; the room's music and ambience start either way.
TEST_F(R51e, SystemFlag25LeavesTheEntrySceneOut) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    if (skip) g_SystemWork->sysFlags |= 0x40u;
    else g_SystemWork->sysFlags &= ~0x40u;
    Start();
    Run(5);
    EXPECT_EQ(Traced("EvtPlay event/evd/r51es00.evd"), !skip);
    EXPECT_TRUE(Traced("BgmRoomPlay"));
    EXPECT_TRUE(Traced("SndAmbienceStart"));
  }
}

}  // namespace

}  // namespace room_st5_r51e_test
