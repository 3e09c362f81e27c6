// Room 0x215 on recording fakes: the first visit plays r215s00 and, the prompt not taken, r215s02 and
// waits; a later visit plays nothing; the scene callback's fast-forward to cut 9, its refused skip in
// cut 9, its prompt in cut 10 and the skip that counts as the first part skipped.
#include <gtest/gtest.h>

#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/world/prompt/action_prompt.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r215_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x215;
// Cleared before and after each test along with flags 0 and 1; no test here sets or reads it.
constexpr uint32_t kSysWon = 21;

// Flag array, system flags and prompt list are globals that outlive a test, so they are cleared on
// both sides of each one. Flag 0 stands for a prompt still pending, flag 1 for the first part
// skipped.
class R215 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    Clear();
  }
  void TearDown() override {
    Clear();
    St2Test::TearDown();
  }
  static void Clear() {
    FlagArrayClear(0);
    FlagArrayClear(1);
    SysFlagClear(kSysWon);
    ActionPromptReset(g_ActionPrompts);
  }
  // The trace is emptied before the init runs, so the loads made by R215Init stay visible to the
  // test and a second Start counts from zero.
  void Start(uint32_t flags) {
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::BlocksFile(4, {}), R215Init);
  }
  // A failed lookup is only an EXPECT and still returns null, so callers must assert the result
  // before calling it.
  static EvtSceneFunc Scene(const char* name) {
    EvtSceneFunc f = nullptr;
    EXPECT_TRUE(EvtFindFunc(&f, name)) << name;
    return f;
  }
};

TEST_F(R215, TheFirstVisitPlaysTheSceneAndAMissedPromptItsFailureSceneThenWaits) {
  Start(0);
  EXPECT_TRUE(Traced("EvtLoad event/evd/r215s00.evd"));
  RoomFrames(R215Frame, 5);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
  EXPECT_TRUE(Traced("EvtPlay event/evd/r215s00.evd"));
  EXPECT_FALSE(Traced("EvtPlay event/evd/r215s00c.evd"));
  EXPECT_LT(Position("EvtPlay event/evd/r215s00.evd"), Position("EvtPlay event/evd/r215s02.evd"));
  EXPECT_FALSE(Traced("EvtPlay event/evd/r215s01.evd"));
  // Nothing took the prompt, so flag 0 still stands; that is the case in which r215s02 plays and
  // not r215s01.
  EXPECT_NE(FlagArrayTest(0), 0u) << "the prompt still pending";
  EXPECT_FALSE(Traced("AreaTrigger 2"));
  RoomFrames(R215Frame, 30);
  EXPECT_EQ(Calls("EvtPlay"), 2) << "the task waits";

  // Entered again: no event loaded, no script.
  EvtTaskKillAll();
  // Room flag 0, set by the first visit, is what makes this a later one.
  Start(Flag(0));
  RoomFrames(R215Frame, 5);
  EXPECT_FALSE(Traced("EvtLoad event/evd/r215s00.evd"));
  EXPECT_FALSE(Traced("RoomTaskStart"));
  EXPECT_EQ(Calls("EvtPlay"), 0);
}

TEST_F(R215, TheFirstPartSkippedAddsItsCloseAndTheCutsPlayFromCut9) {
  // Set by hand in place of a real skip; it has to be still set when the room picks what follows
  // r215s00.
  FlagArraySet(1);
  Start(0);
  RoomFrames(R215Frame, 5);
  EXPECT_LT(Position("EvtPlay event/evd/r215s00.evd"), Position("EvtPlay event/evd/r215s00c.evd"));
  EXPECT_LT(Position("EvtPlay event/evd/r215s00c.evd"), Position("EvtPlay event/evd/r215s02.evd"));

  EvtSceneFunc scene = Scene("evt_r215s00_func");
  ASSERT_NE(scene, nullptr);
  // Each pass gets a fresh instance and trace, so the request seen with flag 1 set can't come from
  // the pass before.
  for (bool skipped : {false, true}) {
    SCOPED_TRACE(skipped);
    if (skipped) FlagArraySet(1);
    else FlagArrayClear(1);
    EventInstance e;
    e.phase = EVT_PHASE_START;
    e.cut = 9;  // at its cut 9 already: the fast-forward has no step left to take
    Trace().clear();
    scene(&e, 0);
    EXPECT_EQ((e.eventFlags & EVT_FLAG_FF_TO_CUT) != 0, skipped);
    EXPECT_EQ(Traced("EvtFastForward 9"), skipped);
    if (skipped) { EXPECT_EQ(e.targetCut, 9); }
  }
}

TEST_F(R215, Cut9RefusesTheSkipAndCut10OffersThePromptUntilItIsTaken) {
  // As a later visit the room plays no event of its own, and the callback is driven by hand alone.
  Start(Flag(0));
  EvtSceneFunc scene = Scene("evt_r215s00_func");
  ASSERT_NE(scene, nullptr);
  EventInstance e;
  e.phase = EVT_PHASE_FRAME;
  e.cut = 9;
  scene(&e, 0);
  EXPECT_NE(e.eventFlags & EVT_FLAG_NO_SKIP, 0u);
  EXPECT_EQ(g_ActionPrompts.count, 0);

  FlagArraySet(0);
  e.cut = 10;
  scene(&e, 0);
  ASSERT_EQ(g_ActionPrompts.count, 1);
  // A copy, so the entry stays usable whatever the callback or the reset below does to the list.
  const ActionPromptEntry prompt = g_ActionPrompts.entries[0];
  EXPECT_EQ(prompt.caption, 48);
  EXPECT_EQ(prompt.bucket, 5);
  EXPECT_NE(e.eventFlags & EVT_FLAG_NO_SKIP, 0u) << "no skip while the prompt is pending";
  ASSERT_NE(prompt.callback, nullptr);
  prompt.callback(prompt.target, prompt.user);
  EXPECT_EQ(FlagArrayTest(0), 0u);
  // Emptied so that a count of 0 after the next call means that no new prompt was offered, not
  // that the old one was left.
  ActionPromptReset(g_ActionPrompts);
  // The same instance still carries EVT_FLAG_NO_SKIP from the calls before, so this call itself
  // must take it off.
  scene(&e, 0);
  EXPECT_EQ(g_ActionPrompts.count, 0);
  EXPECT_EQ(e.eventFlags & EVT_FLAG_NO_SKIP, 0u);
  EXPECT_NE(e.eventFlags & EVT_FLAG_SKIP_NOW, 0u) << "the skip allowed again";

  // After the fast-forward: a skip the prompt allowed is no skip of the first part.
  struct Case {
    uint32_t flags;
    bool skipped;
  };
  // With flags 0 the skip sets flag 1; with EVT_FLAG_SKIP_NOW already on the instance flag 1 stays
  // clear.
  for (const Case& c : {Case{0, true}, Case{EVT_FLAG_SKIP_NOW, false}}) {
    FlagArrayClear(1);
    EventInstance s;
    s.phase = EVT_PHASE_SKIPPED;
    s.eventFlags = c.flags;
    scene(&s, 0);
    EXPECT_EQ(FlagArrayTest(1) != 0, c.skipped) << c.flags;
  }
}

// Frames 89 and 90 bracket the start of the fade: nothing at 89, the request at 90. The trace
// isn't cleared between them, so the first check must come before the second call.
TEST_F(R215, TheSuccessSceneFadesToBlackAtCut18Frame90) {
  Start(Flag(0));
  EvtSceneFunc scene = Scene("evt_r215s01_func");
  ASSERT_NE(scene, nullptr);
  EventInstance e;
  e.phase = EVT_PHASE_FRAME;
  e.cut = 18;
  e.frame = 89;
  scene(&e, 0);
  EXPECT_FALSE(Traced("FadeToBlack 2 30"));
  e.frame = 90;
  scene(&e, 0);
  EXPECT_TRUE(Traced("FadeToBlack 2 30"));
}

}  // namespace

}  // namespace room_st2_r215_test
