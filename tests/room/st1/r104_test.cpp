// Room 0x104 on recording fakes: the intro or, on re-entry or with the skip combination held at the
// load, the patrols and waves at once; the group picked by the player's part of the room (the far one
// first, only below 7 alive), area 3 finishing group 1, and the prompt scene fast-forwarded to cut 30
// once its prompt part has been reached.
#include <gtest/gtest.h>

#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r104_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x104;
constexpr uint32_t kEntered = Flag(1), kReinforced = Flag(15);

class R104 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    Build({PresenceArea(3), PresenceArea(4), PresenceArea(5), PresenceArea(6), PresenceArea(8)});
    ClearGlobals();
    PlayerAway();
  }
  void TearDown() override {
    g_PadChannels[0] = PadChannel{};
    ClearGlobals();
    St2Test::TearDown();
  }
  static void ClearGlobals() {
    for (uint32_t n : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 64u}) FlagArrayClear(n);
  }
  void Start(uint32_t flags) {
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::BlocksFile(4, {}), R104Init);
  }
  static EnemyBase* Fighting(float x) {
    EnemyBase* e = Character(0x11, Vec4{x, 0.0f, -60000.0f, 1.0f});
    if (e) e->stateBits |= 1u << 5;
    return e;
  }
};

TEST_F(R104, ReentryOrTheSkipHeldAtTheLoadStartsThePatrolsAndWavesAtOnce) {
  Start(0);
  EXPECT_TRUE(Traced("Start IntroTask"));
  EXPECT_TRUE(Traced("EvtPlay event/evd/r104s00.evd"));
  // The scene that does not start ends the intro at once: the doors back, the patrols and waves on.
  EXPECT_LT(Position("EvtPlay event/evd/r104s00.evd"), Position("Start WaveTask"));
  EXPECT_FALSE(Traced("EvtPlay event/evd/r104s01.evd"));

  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    if (skip) g_PadChannels[0].button = 0x40u | 0x200u | 0x400u;
    Start(skip ? 0 : kEntered);
    g_PadChannels[0] = PadChannel{};
    EXPECT_EQ(Traced("RoomFlagSet 1"), skip);
    EXPECT_NE(RoomGetState(kRoom)->flags & kEntered, 0u);
    EXPECT_FALSE(Traced("Start IntroTask"));
    EXPECT_TRUE(Traced("Start PatrolTask"));
    EXPECT_TRUE(Traced("Start WaveTask"));
  }
}

TEST_F(R104, TheGroupIsPickedByThePlayersPartAndOnlyBelowSevenAlive) {
  struct Case {
    int area;          // where the player stands
    int live;          // of the common family
    uint32_t done;     // room flags of finished groups
    const char* line;  // the group bound, or none
  };
  const Case cases[] = {
      {4, 0, 0, "Group 2 bound"},         {5, 0, 0, "Group 3 bound"}, {6, 0, 0, "Group 0 bound"},
      {8, 0, 0, "Group 1 bound"},         {4, 6, 0, "Group 2 bound"}, {4, 7, 0, nullptr},
      {4, 0, Flag(26), "Group 3 bound"},  // the far group finished: the other of the part
      {8, 0, Flag(25) | Flag(24), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.area) + " " + std::to_string(c.live));
    ReleaseCharacters();
    ClearGlobals();
    for (int i = 0; i < c.live; ++i) Fighting(-30000.0f + 1000.0f * i);
    PlayerTo(At(c.area));
    Start(kEntered | kReinforced | c.done);
    RoomFrames(R104Frame, 3);
    const std::vector<std::string> bound = Lines("Group ");
    if (c.line) {
      ASSERT_FALSE(bound.empty());
      EXPECT_EQ(bound.front(), c.line);
    } else {
      EXPECT_TRUE(bound.empty());
    }
  }
}

TEST_F(R104, TheWavesWaitForTheReinforcementAndArea3FinishesGroup1) {
  PlayerTo(At(4));
  Start(kEntered);
  RoomFrames(R104Frame, 5);
  EXPECT_EQ(Calls("Group "), 0);  // room flag 15 not yet set

  PlayerTo(At(3));
  Start(kEntered | kReinforced);
  RoomFrames(R104Frame, 2);
  for (int f : {5, 6, 7}) EXPECT_NE(RoomGetState(kRoom)->flags & Flag(f), 0u) << f;
  PlayerTo(At(8));  // group 1 first, then group 0
  RoomFrames(R104Frame, 2);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(25), 0u);
  EXPECT_EQ(Lines("Group ").front(), "Group 0 bound");
}

TEST_F(R104, ThePromptSceneIsFastForwardedToCut30OnceItsPromptPartWasReached) {
  Start(kEntered);
  EvtSceneFunc scene = nullptr;
  ASSERT_TRUE(EvtFindFunc(&scene, "evt_r104s00_func"));
  for (bool seen : {false, true}) {
    SCOPED_TRACE(seen);
    if (seen) FlagArraySet(8);
    EventInstance e;  // standing at its cut 30 already: the fast-forward has no step left to take
    e.phase = EVT_PHASE_START;
    e.cut = 30;
    Trace().clear();
    scene(&e, 0);
    EXPECT_EQ((e.eventFlags & EVT_FLAG_FF_TO_CUT) != 0, seen);
    EXPECT_EQ(Traced("EvtFastForward 30"), seen);
    if (seen) {
      EXPECT_EQ(e.targetCut, 30);
    }
  }
  // Skipped past the prompt (the skip not re-enabled): the part counts as reached.
  FlagArrayClear(8);
  EventInstance e;
  e.phase = EVT_PHASE_SKIPPED;
  scene(&e, 0);
  EXPECT_NE(FlagArrayTest(8), 0u);
}

}  // namespace

}  // namespace room_st1_r104_test
