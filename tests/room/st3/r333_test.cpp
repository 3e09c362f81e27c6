// Room 0x333: the countdown at entry (no previous room, a continue, a plain entry), the arrival and the
// ending refused at 0 hit points and taken once otherwise, the countdown stopped by the ending, the
// arrival scene's restart less its elapsed frames, the leaving area following AreaCanLeaveRoom, the
// switch's unlock and music and its return visit; the results task
// as a call trace (movie, display modes, card, call 23, records, the extra page only at count 0, the
// extras only in mode 6, message 143, the count, the completion marks, the save screen only on a yes,
// the reset either way), the completion marks as a table, and the screens skipped without their files.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "menu/screen_data.h"
#include "prog/effect/fade/fade.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/runtime/card/card.h"
#include "prog/runtime/input/pad.h"

#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/stage/stage.h"
#include "room/st3/st3_fixture.h"
#include "room/music_recorder.h"
#include "room/st3/st3k_files.h"

namespace room_st3_r333_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using scenario_test::Bytes;

constexpr uint16_t kRoom = 0x333;

// The recorder with the music on channel 3.
using Ports = room_test::MusicRecorder<scene_test::Recorder, 3>;

class R333 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    ScePortsBindAll(&ports_);
  }
  void TearDown() override {
    St3CountdownStop();
    g_SystemWork->sysFlags &= ~SYS_FLAG_CHECKPOINT;
    RoomDoorUnlockOff(115);
    St3Test::TearDown();
  }
  void Start(uint16_t from, uint32_t flags = 0) {
    InRoom(kRoom);
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    ports_.played.clear();
    ports_.controls.clear();
    Build({ScriptArea(1), ScriptArea(2), ScriptArea(4), ScriptArea(17), ScriptArea(15, false)});
    SetObjectsAt({7, 112, 113, 114});
    PlayerAway();
    StartFrom(kRoom, from, flags, room_test::St3kFile(), R333Init);
  }
  void Touch(int area) {
    PlayerTo(At(area));
    RoomFrames(R333Frame, 1);
    PlayerAway();
    RoomFrames(R333Frame, 1);
  }
  bool FlagIs(uint32_t n) { return (RoomGetState(kRoom)->flags & Flag(n)) != 0; }

  Ports ports_;
};

// The countdown a visit starts with: 3600 and room 0x331 recorded without a previous room; a continue
// (system flag 12) lifts a count below 2700 to 2700 and keeps a higher one; a plain entry keeps the
// count it carries.
TEST_F(R333, CountdownAtEntry) {
  struct Case {
    uint16_t from;
    bool resumed;
    int carried, frames;
    uint16_t previous;
  };
  const Case cases[] = {
      {0xfff, false, 1234, 3600, 0x331},
      {0x332, true, 2000, 2700, 0x332},
      {0x332, true, 3000, 3000, 0x332},
      {0x332, false, 2000, 2000, 0x332},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.carried);
    St3CountdownStart(c.carried);
    if (c.resumed) g_SystemWork->sysFlags |= SYS_FLAG_CHECKPOINT;
    else g_SystemWork->sysFlags &= ~SYS_FLAG_CHECKPOINT;
    Start(c.from);
    EXPECT_EQ(St3CountdownFrames(), c.frames);
    EXPECT_EQ(g_SystemWork->game.previousRoom, c.previous);
    EXPECT_FALSE(Faulted());
  }
}

// At 0 hit points neither the arrival nor the ending is taken, and both stay armed; with hit points
// each is taken once, and the ending stops the countdown and the room's frame step.
TEST_F(R333, ArrivalAndEndingNeedHitPoints) {
  St3CountdownStart(2000);
  Start(0x332);
  g_SystemWork->game.playerHp = 0;
  Touch(1);
  Touch(2);
  EXPECT_FALSE(FlagIs(0));
  EXPECT_FALSE(FlagIs(1));
  EXPECT_EQ(Calls("St3CountdownStop"), 0);

  g_SystemWork->game.playerHp = 100;
  Start(0x332);
  Touch(1);
  EXPECT_TRUE(FlagIs(0));
  Touch(2);
  EXPECT_TRUE(FlagIs(1));
  EXPECT_EQ(Calls("GamePlayTimeUpdate"), 0);  // 90 frames after the scene
  RoomFrames(R333Frame, 95);
  EXPECT_EQ(Calls("GamePlayTimeUpdate"), 1);
  EXPECT_EQ(Calls("MovieStart movie/r333s20.sfd"), 1) << "the results task runs";
}

// The arrival scene keeps the countdown: read at its start, restarted at its end at that count less the
// frames the scene ran (50 of its 400 here), whatever the countdown counted meanwhile.
TEST_F(R333, TheArrivalSceneRestartsTheCountdownLessItsElapsedFrames) {
  St3CountdownStart(2000);
  Start(0x332);
  St3CountdownStart(1000);
  EventInstance e{};
  ASSERT_TRUE(SceneCall("evt_r333s00_func", &e, EVT_PHASE_START));
  St3CountdownStart(700);
  e.totalFrames = 50, e.eventLength = 400;
  ASSERT_TRUE(SceneCall("evt_r333s00_func", &e, EVT_PHASE_END));
  EXPECT_EQ(St3CountdownFrames(), 950);
}

// The leaving area is on exactly while the room may be left; the switch unlocks door 115 and plays the
// room music the set-up opened (music 58, the play command on its channel), and is not armed again on
// the return visit, which opens no music.
TEST_F(R333, LeaveAreaAndSwitch) {
  g_SystemWork->game.playerHp = 100;
  St3CountdownStart(2000);
  Start(0x332);
  EXPECT_EQ(ports_.played, std::vector<int>{58});
  RoomFrames(R333Frame, 1);
  EXPECT_EQ(AreaIsEnabled(15), AreaCanLeaveRoom() == 1 ? 1 : 0);
  Touch(4);
  RoomFrames(R333Frame, 5);
  EXPECT_TRUE(RoomDoorUnlockIs(115));
  EXPECT_TRUE(FlagIs(3));
  EXPECT_EQ(ports_.controls, std::vector<int>{3 * 100 + BGM_CONTROL_PLAY});
  Start(0x332, Flag(3));
  EXPECT_TRUE(ports_.played.empty());
}

// ---- The results --------------------------------------------------------------------------------------

// The screen files of the language folder "eng" in a folder of the test's own: the chapter card and the
// results package (slots 3 and 4, the extra page in slot 5).
class R333Results : public R333 {
 protected:
  void SetUp() override {
    R333::SetUp();
    tree_ = std::make_unique<DwrTempTree>();
    base_ = std::make_unique<DwrBaseScope>(tree_->Root());
    language_ = g_OptionWork->language;
    g_OptionWork->language = 1;
    options_ = *g_OptionWork;
  }
  void TearDown() override {
    *g_OptionWork = options_;
    g_OptionWork->language = language_;
    g_SystemWork->sysFlags &= ~SYS_FLAG_RESET_REQUEST;
    g_SystemWork->game.status2 &= ~STATUS2_SYSTEM_PAUSE;
    g_PadWork.TRG = 0;
    FadeReset();
    base_.reset();
    tree_.reset();
    R333::TearDown();
  }
  void Files(bool results = true, bool page = true) {
    std::vector<Bytes> slots(6);
    slots[3] = worldtest::TexturePack();
    slots[4] = menutest::LayoutBlock(2, {menutest::Quad(1, 255, 0, 0, 10, 10)});
    tree_->File("SS/eng/id333.dat", scenario_test::Text(scenario_test::DataPack(slots)));
    if (!page) slots.resize(5);
    else slots[5] = slots[4];
    if (results) tree_->File("SS/eng/result.dat", scenario_test::Text(scenario_test::DataPack(slots)));
  }
  // The ending taken with the count and difficulty mode given; the results run with a confirm held on
  // the pad, the question answered; true once the reset is asked for.
  bool Ending(uint16_t count, uint8_t mode, uint8_t answer) {
    g_SystemWork->game.playthroughCount = count;
    g_SystemWork->game.difficultyMode = mode;
    g_SystemWork->game.playerHp = 100;
    St3CountdownStart(2000);
    Start(0x332);
    scene_test::Recorded().answer = answer;
    Touch(2);
    g_PadWork.TRG = PADW_CONFIRM;
    for (int i = 0; i < 3000; ++i) {
      if (g_SystemWork->sysFlags & SYS_FLAG_RESET_REQUEST) return true;
      RoomFrames(R333Frame, 1);
      FadeUpdate(0);  // the frame loop's two fade passes (the call's fade waits on them)
      FadeUpdate(1);
      if (StatFlagTest(SS_STAT_REQUEST_PENDING)) SsRequestEnd();  // the communicator's visit, not run here
    }
    return false;
  }
  int At(const std::string& line) { return Position(line); }

  std::unique_ptr<DwrTempTree> tree_;
  std::unique_ptr<DwrBaseScope> base_;
  uint8_t language_ = 0;
  OptionWork options_{};
};

// The sequence in order; the extra page only on the first completion, the extras only in mode 6
// while unseen, the save screen only on a yes; the count raised (98 to 99, 99 kept) and the reset
// asked for either way.
TEST_F(R333Results, TheResultsRunInOrderAndEndInTheReset) {
  struct Case {
    uint16_t count;
    uint8_t mode, answer;
    bool page, extras, save;
    uint16_t after;
  };
  const Case cases[] = {
      {0, 3, 1, true, false, true, 1},
      {98, 3, 2, false, false, false, 99},
      {99, 6, 1, false, true, true, 99},
  };
  Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    g_OptionWork->optionBits &= ~OPTION_EXTRAS_SEEN;
    ClearScene();
    ASSERT_TRUE(Ending(c.count, c.mode, c.answer));
    const std::vector<std::string> order = {"EvtPlay event/evd/r333s10.evd", "SysSetDisplayMode 512 448",
                                            "MovieStart movie/r333s20.sfd", "SysSetDisplayMode 640 448",
                                            "LayoutLoadPackSlot", "SsCommCall",
                                            "RoomEndingResults", "SceMessage 143", "SysFlagSet 5"};
    for (size_t i = 1; i < order.size(); ++i) EXPECT_LT(At(order[i - 1]), At(order[i])) << order[i];
    EXPECT_EQ(Traced("RoomEndingPage 1"), c.page);
    EXPECT_EQ(Traced("Extras"), c.extras);
    EXPECT_EQ(scene_test::Recorded().cards.size(), c.save ? 1u : 0u);
    if (c.save) {
      EXPECT_EQ(scene_test::Recorded().cards[0], CARD_MODE_SAVE);
    }
    EXPECT_EQ(g_SystemWork->game.playthroughCount, c.after);
    EXPECT_TRUE(FlagArrayTest(1)) << "the frame step stops";
    EXPECT_EQ(g_SystemWork->stopFlags, ~uint32_t{0x10000u | 0x2000u | 0x800u});
    EXPECT_FALSE(Faulted());
    g_SystemWork->sysFlags &= ~SYS_FLAG_RESET_REQUEST;
  }
}

// The completion marks: a first completion brings its six progress bits once; mode 5 or 6 brings the
// high mode's mark and, outside language 1 on its first time, progress bit 0; the four records are
// cleared the first time only.
TEST_F(R333Results, CompletionMarksByCompletionModeAndLanguage) {
  struct Case {
    bool first;
    uint8_t mode, language;
    bool recordsMarked;
    uint32_t progress;
    uint32_t option;
  };
  constexpr uint32_t kFirst = 0x40000000u | 0x10000000u | 0x8000000u | 0x4000000u | 0x2000000u | 0x1000000u;
  constexpr uint32_t kAlways = 0x800000u | 0x400000u | 0x100000u | 0x80000000u;
  const Case cases[] = {
      {true, 3, 1, false, kFirst, kAlways},
      {false, 3, 1, true, 0, kAlways},
      {true, 5, 0, false, kFirst | 0x80000000u, kAlways | 0x40000000u},
      {true, 6, 1, true, kFirst, kAlways | 0x40000000u},
      {false, 5, 0, false, 0x80000000u, kAlways | 0x40000000u},
  };
  Files(false);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.first << " " << int{c.mode} << " " << int{c.language});
    ClearScene();
    g_OptionWork->optionBits = c.first ? 0u : 0x80000000u;
    if (c.recordsMarked) g_OptionWork->optionBits |= 0x400000u;
    g_OptionWork->optionBits |= OPTION_EXTRAS_SEEN;
    g_OptionWork->progressBits = 0;
    g_OptionWork->language = c.language;
    for (uint32_t& w : g_OptionWork->recordWords) w = 0x12345678u;
    ASSERT_TRUE(Ending(5, c.mode, 2));
    EXPECT_FALSE(Traced("Extras")) << "seen before";
    EXPECT_EQ(g_OptionWork->progressBits, c.progress);
    EXPECT_EQ(g_OptionWork->optionBits & ~OPTION_EXTRAS_SEEN, c.option);
    for (uint32_t w : g_OptionWork->recordWords) EXPECT_EQ(w, c.recordsMarked ? 0x12345678u : 0u);
    g_SystemWork->sysFlags &= ~SYS_FLAG_RESET_REQUEST;
  }
}

// Without the results file (or with one that lacks the page's slot) the screens are skipped with a line
// naming the file; the count, the marks, the save offer and the reset still come.
TEST_F(R333Results, AMissingScreenFileSkipsItsScreenOnly) {
  for (bool results : {false, true}) {
    SCOPED_TRACE(results);
    ClearScene();
    Files(results, false);
    g_OptionWork->optionBits = 0;
    ASSERT_TRUE(Ending(0, 3, 1));
    EXPECT_TRUE(Traced(results ? "RoomEndingSkipped SS/eng/result.dat 5" : "RoomEndingSkipped SS/eng/result.dat"));
    EXPECT_EQ(Traced("RoomEndingResults"), results);
    EXPECT_FALSE(Traced("RoomEndingPage 1"));
    EXPECT_EQ(g_SystemWork->game.playthroughCount, 1);
    EXPECT_TRUE(g_OptionWork->optionBits & 0x80000000u);
    EXPECT_EQ(scene_test::Recorded().cards.size(), 1u);
    g_SystemWork->sysFlags &= ~SYS_FLAG_RESET_REQUEST;
  }
}

}  // namespace

}  // namespace room_st3_r333_test
