// Room 0x317: the ease from the rank and the continues; each link's window by ease; the link button by its
// drawn flag and the answer clearing the pending flag; the mash's presses by ease and its button swap; the
// chain's order, its miss (the failure scene, then the game over) and the retry from scene 03; the lift
// ride played out and skipped in both directions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/object/set/set_obj_unit.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_music.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/prompt/action_prompt.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3i_files.h"

namespace room_st3_r317_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x317;

class R317 : public St3Test {
 protected:
  // The room's game flags (the first three words) all clear.
  static void GameFlagsClear() {
    for (uint32_t& w : g_SystemWork->room.roomFlagBits) w = 0;
  }
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
    Build({ScriptArea(6, false), ScriptArea(7, false), ScriptArea(8), ScriptArea(9)});
    SetObjectsAt({25, 26, 42});
    PlayerAway();
    GameFlagsClear();
  }
  void TearDown() override {
    g_PadWork = PadWork{};
    GameFlagsClear();
    for (uint32_t n : {58u, 79u}) GameProgressFlagClear(n);
    g_SystemWork->game.rank = 5;
    g_SystemWork->game.continueCount = 0;
    g_SystemWork->game.status1 &= ~STATUS1_GAME_OVER;
    g_SceRideWord = 0;
    St3Test::TearDown();
  }
  void Start(uint32_t flags = 0, int rank = 5, int continues = 0) {
    ClearScene();
    g_SystemWork->game.status1 &= ~STATUS1_GAME_OVER;
    Build({ScriptArea(6, false), ScriptArea(7, false), ScriptArea(8), ScriptArea(9)});
    g_SystemWork->game.rank = static_cast<uint8_t>(rank);
    g_SystemWork->game.continueCount = static_cast<uint16_t>(continues);
    St3Test::Start(kRoom, flags, room_test::R317File(), R317Init);
  }
  static EvtSceneFunc Scene(const char* name) {
    EvtSceneFunc f = nullptr;
    EXPECT_TRUE(EvtFindFunc(&f, name)) << name;
    return f;
  }
  // The scene's phase-0 call, then whether a frame at (cut, frame) posts a prompt (and which kind).
  static int PromptAt(EvtSceneFunc f, int cut, int frame) {
    EventInstance e{};
    e.phase = EVT_PHASE_FRAME, e.cut = cut, e.frame = frame;
    ActionPromptReset(g_ActionPrompts);
    f(&e, 0);
    return g_ActionPrompts.count ? g_ActionPrompts.entries[0].kind : 0;
  }
  static void Begin(EvtSceneFunc f) {
    EventInstance e{};
    e.phase = EVT_PHASE_START;
    f(&e, 0);
  }
  static int Ease(int rank, int continues) { return rank <= 1 || continues >= 4 ? 2 : rank <= 3 || continues >= 2; }
  static ModelObject* Lift() { return SetObjGet(42); }
  static float GearTurn(int n) { return static_cast<SetObjUnit*>(SetObjGet(n))->Param(2); }
};

// The ease by rank and continues, read off the first link's window (cut 4 from frame 3 at ease 2, from
// frame 9 at ease 1, cut 5 at ease 0).
TEST_F(R317, TheEaseFollowsTheRankAndTheContinues) {
  struct Case {
    int rank, continues, ease;
  };
  for (const Case& c : {Case{0, 0, 2}, Case{1, 0, 2}, Case{2, 0, 1}, Case{3, 1, 1}, Case{4, 0, 0}, Case{10, 1, 0},
                        Case{10, 2, 1}, Case{5, 3, 1}, Case{5, 4, 2}, Case{2, 9, 2}}) {
    SCOPED_TRACE(c.rank * 100 + c.continues);
    Start(0, c.rank, c.continues);
    EvtSceneFunc s00 = Scene("evt_r317s00_func");
    Begin(s00);
    const int ease = PromptAt(s00, 4, 3) ? 2 : PromptAt(s00, 4, 9) ? 1 : PromptAt(s00, 5, 0) ? 0 : -1;
    EXPECT_EQ(ease, c.ease);
    EXPECT_EQ(ease, Ease(c.rank, c.continues));
  }
}

// Each link's window at each ease: open from its first frame, shut the frame before; the cut after it
// open only where the window runs on (or every later cut).
TEST_F(R317, EachLinksWindowByEase) {
  struct Window {
    int cut, from;
    char then;  // ' ' alone, 'n' the next cut too, 'l' every later cut
  };
  struct Case {
    const char* name;
    Window w[3];
  };
  const Case cases[] = {
      {"evt_r317s00_func", {{5, 0, 'l'}, {4, 9, 'l'}, {4, 3, 'l'}}},
      {"evt_r317s07_func", {{7, 77, 'n'}, {7, 71, 'n'}, {7, 65, 'n'}}},
      {"evt_r317s09_func", {{8, 16, 'n'}, {8, 10, 'n'}, {8, 4, 'n'}}},
      {"evt_r317s11_func", {{2, 74, ' '}, {2, 68, ' '}, {2, 62, ' '}}},
      {"evt_r317s01_func", {{6, 7, ' '}, {6, 1, ' '}, {5, 11, 'n'}}},
      {"evt_r317s03_func", {{20, 24, 'n'}, {20, 18, 'n'}, {20, 12, 'n'}}},
      {"evt_r317s13_func", {{10, 0, ' '}, {9, 15, 'n'}, {9, 0, 'n'}}},
  };
  const int ranks[3] = {5, 2, 0};
  for (int ease = 0; ease < 3; ++ease) {
    Start(0, ranks[ease]);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " ease " + std::to_string(ease));
      const Window& w = c.w[ease];
      EvtSceneFunc f = Scene(c.name);
      Begin(f);
      EXPECT_NE(PromptAt(f, w.cut, w.from), 0);
      EXPECT_NE(PromptAt(f, w.cut, w.from + 50), 0);
      EXPECT_EQ(PromptAt(f, w.cut, w.from - 1), 0);
      EXPECT_EQ(PromptAt(f, w.cut - 1, 200), 0);
      EXPECT_EQ(PromptAt(f, w.cut + 1, 0) != 0, w.then != ' ');
      EXPECT_EQ(PromptAt(f, w.cut + 2, 0) != 0, w.then == 'l');
    }
  }
}

// A link's button is kind 3 with its drawn flag set and 4 with it clear; its answer clears the pending
// flag and the prompt goes, while game flag 23 is still cleared in the window.
TEST_F(R317, TheLinkButtonAndItsAnswer) {
  Start();
  EvtSceneFunc s07 = Scene("evt_r317s07_func");
  Begin(s07);
  EXPECT_NE(FlagArrayTest(1), 0u) << "pending";
  FlagArraySet(11);
  EXPECT_EQ(PromptAt(s07, 8, 0), 3);
  FlagArrayClear(11);
  EXPECT_EQ(PromptAt(s07, 8, 0), 4);
  const ActionPromptEntry posted = g_ActionPrompts.entries[0];
  EXPECT_EQ(posted.caption, 48);
  EXPECT_EQ(posted.mode, PROMPT_CALL);
  ASSERT_NE(posted.callback, nullptr);
  posted.callback(posted.target, posted.user);
  EXPECT_EQ(FlagArrayTest(1), 0u);
  g_SystemWork->room.gameFlags |= 0x100u;
  EXPECT_EQ(PromptAt(s07, 8, 1), 0);
  EXPECT_EQ(g_SystemWork->room.gameFlags & 0x100u, 0u);
}

// The mash counts each new press of its button: 17, 13 or 8 by ease clear the pending flag, the prompt
// stays up after; the button is 2 (high 0x100) with flag 16 set before cut 10 frame 40 and 13 (high
// 0x400) from there, the other way round with the flag clear; the other button counts nothing.
TEST_F(R317, TheMashCountsPressesByEaseAndSwapsItsButton) {
  const int ranks[3] = {5, 2, 0}, presses[3] = {17, 13, 8};
  for (int ease = 0; ease < 3; ++ease) {
    SCOPED_TRACE(ease);
    Start(0, ranks[ease]);
    EvtSceneFunc s13 = Scene("evt_r317s13_func");
    Begin(s13);
    ASSERT_NE(FlagArrayTest(6), 0u);
    FlagArraySet(16);
    EXPECT_EQ(PromptAt(s13, 10, 39), 2);
    EXPECT_EQ(PromptAt(s13, 10, 40), 13);
    FlagArrayClear(16);
    EXPECT_EQ(PromptAt(s13, 10, 39), 13);
    EXPECT_EQ(PromptAt(s13, 10, 40), 2);
    Trace().clear();
    g_PadWork.TRG = PROMPT_BUTTON_B;  // button 13's, not this frame's
    PromptAt(s13, 10, 40);
    EXPECT_EQ(Calls("Mash"), 0);
    int n = 0;
    g_PadWork.TRG = PROMPT_BUTTON_A;
    while (FlagArrayTest(6) && n < 40) {
      PromptAt(s13, 10, 40 + n);
      ++n;
    }
    EXPECT_EQ(n, presses[ease]);
    EXPECT_EQ(PromptAt(s13, 10, 90), 2) << "still shown";
    g_PadWork.TRG = 0;
  }
}

// Without a miss the chain plays 00, 07, 09, 11, 01, 03 (the snapshot after it), 13 and 05, and ends done;
// a retry after scene 03 starts there at once, its music then stream 117.
TEST_F(R317, TheChainRunsThroughAndARetryStartsAtScene03) {
  Start();
  PlayerTo(At(8));
  ASSERT_TRUE(FramesUntil(R317Frame, "SsCommCall", 30));
  const std::vector<std::string> scenes = {"EvtPlay event/evd/r317s00.evd", "EvtPlay event/evd/r317s07.evd",
                                           "EvtPlay event/evd/r317s09.evd", "EvtPlay event/evd/r317s11.evd",
                                           "EvtPlay event/evd/r317s01.evd", "EvtPlay event/evd/r317s03.evd",
                                           "EvtPlay event/evd/r317s13.evd", "EvtPlay event/evd/r317s05.evd"};
  EXPECT_EQ(Lines("EvtPlay"), scenes);
  EXPECT_LT(Position("EvtPlay event/evd/r317s03.evd"), Position("GameSnapshotSave"));
  EXPECT_LT(Position("GameSnapshotSave"), Position("EvtPlay event/evd/r317s13.evd"));
  EXPECT_EQ(RoomGetState(kRoom)->flags & (Flag(0) | Flag(2)), Flag(0) | Flag(2));
  EXPECT_NE(GameProgressFlagTest(58), 0);

  PlayerAway();
  Start(Flag(2));
  RoomFrames(R317Frame, 3);
  EXPECT_EQ(Lines("EvtPlay").front(), "EvtPlay event/evd/r317s03.evd");
  EXPECT_FALSE(Traced("EvtPlay event/evd/r317s00.evd"));
  EventInstance e{};
  e.phase = EVT_PHASE_START;
  Scene("evt_r317s03_func")(&e, 0);
  EXPECT_EQ(EvtMusicOverride(&e), 117);
  EvtSetMusicOverride(nullptr, 0);
  Start(0);
  e = EventInstance{};
  e.phase = EVT_PHASE_START;
  Scene("evt_r317s03_func")(&e, 0);
  EXPECT_EQ(EvtMusicOverride(&e), 0) << "the first time through";
}

// A link still pending after its scene: its failure scene, held, then the game over, and nothing after.
TEST_F(R317, AMissPlaysTheFailureSceneThenTheGameOver) {
  struct Case {
    uint32_t roomFlags, pending;
    const char* scene;
    const char* failure;
  };
  for (const Case& c : {Case{0, 0, "r317s00", "r317s08"}, Case{0, 4, "r317s01", "r317s04"},
                        Case{Flag(2), 5, "r317s03", "r317s14"}, Case{Flag(2), 6, "r317s13", "r317s06"}}) {
    SCOPED_TRACE(c.failure);
    GameFlagsClear();
    FlagArraySet(c.pending);
    Start(c.roomFlags);
    PlayerTo(At(8));
    RoomFrames(R317Frame, 30);
    const std::vector<std::string> played = Lines("EvtPlay");
    ASSERT_GE(played.size(), 2u);
    EXPECT_EQ(played[played.size() - 2], std::string("EvtPlay event/evd/") + c.scene + ".evd");
    EXPECT_EQ(played.back(), std::string("EvtPlay event/evd/") + c.failure + ".evd");
    EXPECT_EQ(Calls("GameOverStart 0 0"), 1);
    EXPECT_EQ(RoomGetState(kRoom)->flags & Flag(0), 0u);
    PlayerAway();
  }
}

// Area 9 takes the snapshot once; the set-up places the lift by room flag 3.
TEST_F(R317, TheCheckpointAndTheLiftsPlaceAtSetUp) {
  Start();
  PlayerTo(At(9));
  RoomFrames(R317Frame, 2);
  EXPECT_EQ(Count("GameSnapshotSave"), 1);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(1), 0u);
  EXPECT_FLOAT_EQ(Lift()->position.y, 0.0f);
  PlayerAway();
  Start(Flag(1) | Flag(3));
  PlayerTo(At(9));
  RoomFrames(R317Frame, 2);
  EXPECT_EQ(Count("GameSnapshotSave"), 0);
  EXPECT_FLOAT_EQ(Lift()->position.y, 10825.0f);
}

// A ride up (area 6) and down (area 7), played out or skipped early: lift and player at the end, the
// gears still, the stop sound played, flag 3 by the direction, the ride word and the lock released.
TEST_F(R317, ALiftRidePlayedOrSkippedEndsAtItsEnd) {
  struct Case {
    int area;
    bool skip;
    float liftY, playerY;
    bool up;
  };
  for (const Case& c : {Case{6, false, 10825.0f, 6016.0f, true}, Case{6, true, 10825.0f, 6016.0f, true},
                        Case{7, false, 0.0f, -4775.0f, false}, Case{7, true, 0.0f, -4775.0f, false}}) {
    SCOPED_TRACE(c.area * 10 + c.skip);
    Start(c.up ? 0 : Flag(3));
    PlayerTo(At(c.area));
    RoomFrames(R317Frame, 1);
    PlayerAway();
    ASSERT_NE(g_SceRideWord & SCE_RIDE_RUNNING, 0u);
    EXPECT_EQ((RoomGetState(kRoom)->flags & Flag(3)) != 0, c.up);
    if (c.skip) {
      RoomFrames(R317Frame, 15);
      EXPECT_NE(Lift()->position.y, c.liftY) << "on its way";
      EvtSkip();
      RoomFrames(R317Frame, 2);
    } else {
      ASSERT_TRUE(FramesUntil(R317Frame, "SndSeRequest 6 3", 900));
      EXPECT_TRUE(Traced("SndSeRequest 6 4")) << "the run sound";
      RoomFrames(R317Frame, 12);
    }
    EXPECT_TRUE(Traced("SndSeRequest 6 3"));
    EXPECT_FLOAT_EQ(Lift()->position.y, c.liftY);
    EXPECT_FLOAT_EQ(g_PlayerUnit->position.y, c.playerY);
    EXPECT_FLOAT_EQ(g_PlayerUnit->position.x, 6860.0f);
    EXPECT_FLOAT_EQ(GearTurn(25), 0.0f);
    EXPECT_FLOAT_EQ(GearTurn(26), 0.0f);
    EXPECT_EQ(g_SceRideWord & SCE_RIDE_RUNNING, 0u);
    EXPECT_EQ(SceEventLockDepth(), 0);
  }
}

}  // namespace

}  // namespace room_st3_r317_test
