// Room 0x517: the prompt at cut 19 after frame 80 (not when answered: the skip is allowed again); a
// skipped scene sets flag 8, which makes the next play jump to cut 16 and add r517s01c; answered,
// r317s05 and chapter end 23; missed, r317s06 and the game over, the task waiting for ever; emitter 1
// following global flag 9 within a frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/world/prompt/action_prompt.h"
#include "room/st5/fortress_files.h"
#include "room/st5/fortress_fixture.h"

namespace room_st5_r517_test {

namespace {

constexpr uint16_t kRoom = 0x517;

class R517 : public room_test::FortressTest {
 protected:
  void SetUp() override {
    FortressTest::SetUp();
    InRoom(kRoom);
  }
  void Start() {
    ClearScene();
    Build(ScriptAreas({10}));
    PlayerAway();
    StartFrom(kRoom, 0x516, 0, room_test::PlainFile(), R517Init);
  }
  static EvtSceneFunc Scene() {
    EvtSceneFunc f = nullptr;
    EXPECT_TRUE(EvtFindFunc(&f, "evt_r617s01_func"));
    return f;
  }
};

TEST_F(R517, TheSceneCallbackOffersThePromptAtCut19AfterFrame80) {
  Start();
  ASSERT_NE(Scene(), nullptr) << "registered under r617";
  struct Case {
    int cut, frame;
    bool answered, prompt, skip;
  };
  for (const Case& c : {Case{19, 80, false, false, false}, Case{19, 81, false, true, false}, Case{18, 90, false, false, false},
                        Case{19, 81, true, false, true}}) {
    SCOPED_TRACE(testing::Message() << c.cut << " " << c.frame << " " << c.answered);
    ActionPromptReset(g_ActionPrompts);
    if (c.answered) FlagArraySet(0);
    EventInstance e{};
    e.phase = EVT_PHASE_FRAME, e.cut = c.cut, e.frame = c.frame;
    Scene()(&e, 0);
    EXPECT_EQ(g_ActionPrompts.count > 0, c.prompt);
    EXPECT_EQ((e.eventFlags & EVT_FLAG_SKIP_NOW) != 0, c.skip);
    FlagArrayClear(0);
  }
}

// Flag 8 at the scene's start: the jump to cut 16 asked (the instance stands there already, so the
// player does not run) and the skip held back; without it nothing. Cut 16 holds the skip back too.
TEST_F(R517, Flag8MakesTheSceneStartAtCut16WithoutItsSkip) {
  Start();
  for (bool skipped : {false, true}) {
    SCOPED_TRACE(skipped);
    room_test::Trace().clear();
    if (skipped) FlagArraySet(8);
    EventInstance e{};
    e.phase = EVT_PHASE_START, e.cut = 16;
    Scene()(&e, 0);
    EXPECT_EQ(Traced("EvtFastForward 16"), skipped);
    EXPECT_EQ((e.eventFlags & EVT_FLAG_FF_TO_CUT) != 0, skipped);
    EXPECT_EQ(e.targetCut, skipped ? 16 : 0);
    EXPECT_EQ((e.eventFlags & EVT_FLAG_NO_SKIP) != 0, skipped);
    FlagArrayClear(8);
  }
  EventInstance e{};
  e.phase = EVT_PHASE_FRAME, e.cut = 16;
  Scene()(&e, 0);
  EXPECT_NE(e.eventFlags & EVT_FLAG_NO_SKIP, 0u) << "no skip from cut 16";
}

TEST_F(R517, ASkipSetsFlag8UnlessTheSuccessAllowedIt) {
  Start();
  EventInstance e{};
  e.phase = EVT_PHASE_SKIPPED;
  e.eventFlags = EVT_FLAG_SKIP_NOW;
  Scene()(&e, 0);
  EXPECT_EQ(FlagArrayTest(8), 0u) << "a skip the success allowed";
  e.eventFlags = 0;
  Scene()(&e, 0);
  EXPECT_NE(FlagArrayTest(8), 0u);
}

// Area 10: 125 frames of locked input, then the scene (and its continuation after a skip); answered,
// the closing scene and the chapter's end; missed, the failure scene and the game over, once.
TEST_F(R517, AnsweredEndsTheChapterMissedEndsTheGame) {
  // The answered case last: the chapter's end holds until the door takes the player out.
  for (const auto& [answered, skippedBefore] : {std::pair{false, false}, std::pair{false, true}, std::pair{true, true}}) {
    {
      SCOPED_TRACE(testing::Message() << answered << skippedBefore);
      game_.calls.clear();
      Start();
      if (skippedBefore) FlagArraySet(8);
      if (answered) FlagArraySet(0);
      PlayerTo(At(10));
      RoomFrames(R517Frame, 200);
      const std::vector<std::string> played = Lines("EvtPlay");
      std::vector<std::string> expected = {"EvtPlay event/evd/r517s01.evd"};
      if (skippedBefore) expected.push_back("EvtPlay event/evd/r517s01c.evd");
      expected.push_back(answered ? "EvtPlay event/evd/r317s05.evd" : "EvtPlay event/evd/r317s06.evd");
      EXPECT_EQ(played, expected);
      EXPECT_EQ(Traced("SceChapterEndB"), answered);
      EXPECT_EQ(game_.calls, answered ? std::vector<std::string>{} : std::vector<std::string>{"GameOverStart 0 0"});
      FlagArrayClear(0), FlagArrayClear(8);
      PlayerAway();
    }
  }
}

TEST_F(R517, EmitterOneFollowsGlobalFlag9WithinAFrame) {
  Start();
  EXPECT_TRUE(Traced("SndEmitterEnable"));
  room_test::Trace().clear();
  FlagArraySet(9);
  RoomFrames(R517Frame, 1);
  EXPECT_EQ(Count("SndEmitterEnable"), 1);
  FlagArrayClear(9);
  RoomFrames(R517Frame, 1);
  EXPECT_EQ(Count("SndEmitterEnable"), 2);
}

}  // namespace

}  // namespace room_st5_r517_test
