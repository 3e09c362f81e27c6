// Room 0x227: the introduction's scenes by the prompt, its quick-time callback (the layout by the
// random bit, flag 2 only after a skip), the lift's load check and its halt and resumption, the
// question's answers, the statues' fall, the riders' fall watch, the lever's spring and drop and the
// later entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/common/em_common.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/cam_shake.h"
#include "room/st2/r22x_p_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st2_r227_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x227;
constexpr uint32_t kIntro = Flag(0), kStatues = Flag(1) | Flag(2), kTop = Flag(3);

class R227 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    g_SystemWork->game.currentRoom = kRoom;
    Reset();
  }
  void TearDown() override {
    MathRandSourceSet(nullptr);
    Reset();
    St2Test::TearDown();
  }
  void Reset() {
    EvtTaskKillAll();
    ReleaseCharacters();
    while (SceEventLockDepth() > 0) SceEventUnlock(0);
    for (uint32_t n : {0u, 1u, 2u, 3u, 64u}) FlagArrayClear(n);
    ActionPromptReset(g_ActionPrompts);
    scene_test::Recorded() = scene_test::Calls{};
    Trace().clear();
    scene_test::AreaDef load = PresenceArea(14);
    load.checker = AREA_CHECK_PLAYER | AREA_CHECK_OTHERS | AREA_CHECK_PARTNER;
    Build({ScriptArea(3), ScriptArea(4), ScriptArea(5), ScriptArea(6), ScriptArea(9), ScriptArea(10), ScriptArea(11),
           ScriptArea(12), ScriptArea(13), load, ScriptArea(15), ScriptArea(16), ScriptArea(19), ScriptArea(20),
           FlagArea(64)});
    PlayerAway();
  }
  void Start(uint32_t flags) {
    // The lift at the origin, so that its areas stay where they are built.
    SetObjects({{154}, {161}, {162}, {188}, {214}, {227}});
    St2Test::Start(kRoom, flags, room_test::R227File(), R227Init);
  }
  static EvtSceneFunc Scene(const char* name) {
    EvtSceneFunc f = nullptr;
    EXPECT_TRUE(EvtFindFunc(&f, name)) << name;
    return f;
  }
  static EnemyBase* OnLift(float dx = 0.0f) { return Fighter(Vec4{At(14).x + dx, 0.0f, 0.0f, 1.0f}, false); }
  // The question in area 3 answered.
  void Ask(int answer) {
    scene_test::Recorded().answer = static_cast<uint8_t>(answer);
    PlayerTo(At(3));
    RoomFrames(R227Frame, 3);
    PlayerAway();
  }
  static float LiftY() { return SetObjGet(227)->position.y; }
  static int ShakesInUse() {
    int n = 0;
    for (uint32_t k = 0; k < CAM_SHAKE_SLOTS; ++k) n += CamShakeSlots()[k].flags & 1u;
    return n;
  }
};

// The introduction: r227s00, r227s00c only after a skip, then r227s01 with the prompt hit (fights armed,
// checkpoint) or r227s02 without (the task ends there).
TEST_F(R227, TheIntroductionFollowsThePrompt) {
  struct Row {
    bool seen, hit;
  };
  for (const Row r : {Row{false, true}, Row{false, false}, Row{true, true}}) {
    SCOPED_TRACE(std::to_string(r.seen) + std::to_string(r.hit));
    Reset();
    if (r.seen) FlagArraySet(2);
    if (r.hit) FlagArraySet(0);
    Start(0);
    RoomFrames(R227Frame, 5);
    EXPECT_TRUE(Traced("EvtPlay event/evd/r227s00.evd"));
    EXPECT_EQ(Traced("EvtPlay event/evd/r227s00c.evd"), r.seen);
    EXPECT_EQ(Traced("EvtPlay event/evd/r227s01.evd"), r.hit);
    EXPECT_EQ(Traced("EvtPlay event/evd/r227s02.evd"), !r.hit);
    EXPECT_EQ(Traced("GameSnapshotSave"), r.hit);
    EXPECT_TRUE(RoomDoorUnlockIs(70));
    EXPECT_NE(RoomGetState(kRoom)->flags & kIntro, 0u);
  }
  Reset();
  Start(kIntro);
  RoomFrames(R227Frame, 3);
  EXPECT_EQ(Calls("EvtPlay"), 0);
  EXPECT_TRUE(Traced("BgmRoomPlay"));
}

// The quick-time callback: cut 10 refuses the skip; cut 11 from frame 16 offers prompt 37 of kind 4 or
// 3 by the layout flag until the hit; a skip sets flag 2, the skip the hit allows again does not.
TEST_F(R227, ThePromptByLayoutAndTheSceneSeenOnlyAfterASkip) {
  Start(0);
  EvtSceneFunc scene = Scene("evt_r227s00_func");
  ASSERT_NE(scene, nullptr);
  EventInstance e;
  e.phase = EVT_PHASE_FRAME;
  e.cut = 10;
  scene(&e, 0);
  EXPECT_NE(e.eventFlags & EVT_FLAG_NO_SKIP, 0u);
  for (bool layout : {false, true}) {
    if (layout) FlagArraySet(1);
    else FlagArrayClear(1);
    FlagArrayClear(0);
    ActionPromptReset(g_ActionPrompts);
    e.cut = 11, e.frame = 15;
    scene(&e, 0);
    EXPECT_EQ(g_ActionPrompts.count, 0) << "not before frame 16";
    e.frame = 16;
    scene(&e, 0);
    ASSERT_EQ(g_ActionPrompts.count, 1);
    const ActionPromptEntry p = g_ActionPrompts.entries[0];
    EXPECT_EQ(p.caption, 37);
    EXPECT_EQ(p.kind, layout ? 3 : 4);
    EXPECT_EQ(p.flags, 66u);
    p.callback(p.target, p.user);
    EXPECT_NE(FlagArrayTest(0), 0u);
  }
  ActionPromptReset(g_ActionPrompts);
  scene(&e, 0);
  EXPECT_EQ(g_ActionPrompts.count, 0);
  EXPECT_NE(e.eventFlags & EVT_FLAG_SKIP_NOW, 0u);
  for (const uint32_t flags : {0u, uint32_t{EVT_FLAG_SKIP_NOW}}) {
    FlagArrayClear(2);
    EventInstance s;
    s.phase = EVT_PHASE_SKIPPED;
    s.eventFlags = flags;
    scene(&s, 0);
    EXPECT_EQ(FlagArrayTest(2) != 0, flags == 0);
  }
  FlagArraySet(2);
  EventInstance f;
  f.phase = EVT_PHASE_START;
  f.cut = 10;
  scene(&f, 0);
  EXPECT_EQ(f.targetCut, 10);
  EXPECT_TRUE(Traced("EvtFastForward 10"));
}

// The load check at the question (both statues down): crates count 1, characters in area 14 count 2,
// the sum below 4 climbs.
TEST_F(R227, TheLoadCheckAndTheAnswers) {
  struct Row {
    int characters, crates;
    bool climbs;
  };
  for (const Row r : {Row{0, 3, true}, Row{1, 1, true}, Row{1, 2, false}, Row{2, 0, false}}) {
    SCOPED_TRACE(std::to_string(r.characters) + " characters, crates " + std::to_string(r.crates));
    Reset();
    EtcReset();
    for (int k = 0; k < r.crates; ++k) ItemBoxAt(6 + k);
    for (int k = 0; k < r.characters; ++k) ASSERT_NE(OnLift(300.0f * k), nullptr);
    Start(kIntro | kStatues);
    RoomFrames(R227Frame, 1);
    Ask(1);
    EXPECT_EQ(AreaIsEnabled(13) != 0, r.climbs);
    EXPECT_EQ(AreaIsEnabled(3) != 0, !r.climbs);
  }
}

// Answers other than the first (or a cancel) put area 3 back on; with statue B still up the first
// climbs nothing either.
TEST_F(R227, OtherAnswersAndAStandingStatueClimbNothing) {
  for (int answer : {2, 3, 255}) {
    SCOPED_TRACE(answer);
    Reset();
    Start(kIntro | kStatues);
    Ask(answer);
    EXPECT_EQ(AreaIsEnabled(3), 1);
    EXPECT_EQ(AreaIsEnabled(13), 0);
  }
  Reset();
  Start(kIntro | Flag(1));
  Ask(1);
  EXPECT_EQ(AreaIsEnabled(13), 0) << "statue B still up";
}

// Two characters stepping on during the climb halt it; it goes on 30 frames after one leaves, reaches
// 15015 and sets flag 3; entered again the lift stands at the top.
TEST_F(R227, TwoCharactersHaltTheClimbUntil30FramesAfterOneLeaves) {
  Start(kIntro | kStatues);
  CamShakeReset();
  Ask(1);
  ASSERT_EQ(AreaIsEnabled(13), 1);
  EXPECT_EQ(ShakesInUse(), 0) << "the climb's start only sounds";
  EnemyBase* a = OnLift();
  EnemyBase* b = OnLift(300.0f);
  ASSERT_TRUE(FramesUntil(R227Frame, "LiftHalted 4", 3));
  EXPECT_EQ(ShakesInUse(), 1) << "the halt shakes";
  const float held = LiftY();
  RoomFrames(R227Frame, 10);
  EXPECT_FLOAT_EQ(LiftY(), held);
  b->position.x = -50000.0f;
  RoomFrames(R227Frame, 30);
  EXPECT_FALSE(Traced("LiftResumed"));
  EXPECT_TRUE(FramesUntil(R227Frame, "LiftResumed", 3));
  a->position.x = -50000.0f;
  RoomFrames(R227Frame, 1600);
  EXPECT_NE(RoomGetState(kRoom)->flags & kTop, 0u);
  EXPECT_FLOAT_EQ(LiftY(), 15015.0f);
  EXPECT_EQ(StatFlagTest(64 + 17), 0);

  Reset();
  Start(kIntro | kStatues | kTop);
  RoomFrames(R227Frame, 3);
  EXPECT_FLOAT_EQ(LiftY(), 15015.0f);
  EXPECT_EQ(AreaIsEnabled(16), 0);
}

// A statue off the lift sets its flag, tips, falls more than 10000 and breaks.
TEST_F(R227, AStatueOffTheLiftFallsAndBreaks) {
  EnemyBase* statue = TopplerAt(5);
  ASSERT_NE(statue, nullptr);
  Start(kIntro | Flag(2));
  ASSERT_TRUE(FramesUntil(R227Frame, "RoomFlagSet 1", 3));
  RoomFrames(R227Frame, 10);
  ASSERT_NE(RoomModelPart(statue, 0), nullptr);
  EXPECT_LT(RoomModelPart(statue, 0)->rotation.x, -0.3f) << "tipping about x";
  // One turn a frame, also across the tip where the fall begins.
  for (int f = 0; f < 80 && !Traced("EmTopplerCollapse"); ++f) {
    const float before = RoomModelPart(statue, 0)->rotation.x;
    RoomFrames(R227Frame, 1);
    EXPECT_LE(before - RoomModelPart(statue, 0)->rotation.x, 0.0349066f + 1e-5f) << "frame " << f;
  }
  ASSERT_TRUE(Traced("EmTopplerCollapse"));
  EXPECT_LT(statue->position.y, -10000.0f);
  EXPECT_LT(RoomModelPart(statue, 0)->rotation.x, -1.5f);
}

// The lever springs back on and drops the cart when pulled; the climb's first climbers are tracked and
// one 200 below the player loses its hit points, one level with him keeps them.
TEST_F(R227, TheLeverSpringsAndARiderBelowFalls) {
  EnemyBase* lever = LeverAt(4);
  EnemyBase* low = Placed(129, Vec4{-30000.0f, -500.0f, 0.0f, 1.0f});
  EnemyBase* level = Placed(130, Vec4{-30000.0f, 0.0f, 3000.0f, 1.0f});
  ASSERT_NE(low, nullptr);
  ASSERT_NE(level, nullptr);
  low->hp = level->hp = 100;
  Start(kIntro | kStatues);
  const EmLever* l = LeverOf(lever);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->mode, LEVER_MODE_SPRINGS_ON);
  EXPECT_EQ(l->cartLaunch, 1);
  Ask(1);
  ASSERT_TRUE(FramesUntil(R227Frame, "Bind 21 130 made", 400));
  RoomFrames(R227Frame, 2);
  EXPECT_EQ(low->hp, 0);
  EXPECT_EQ(level->hp, 100);
}

// The climb entries 129 to 132 placed far off as common-family characters that answer every ask.
class R227Climb : public R227 {
 protected:
  void Place() {
    for (int n = 129; n <= 132; ++n) {
      SetEntry(n, 0x11)[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
      const Vec4 far{-30000.0f, 0.0f, 3000.0f * (n - 129), 1.0f};
      EmCommon* c = Fighter(far, false);
      ASSERT_NE(c, nullptr);
      c->setNumber = static_cast<uint8_t>(n);
      c->homePosition = far;
      c->hpMax = 100;
      climbers_.push_back(c);
    }
  }
  // Frames until the line is traced, every climber answering; false after n frames.
  bool Until(const std::string& line, int n) {
    for (int f = 0; f < n; ++f) {
      for (EmCommon* c : climbers_) c->vanished = 1;
      RoomFrames(R227Frame, 1);
      if (Traced(line)) return true;
    }
    return false;
  }
  std::vector<EmCommon*> climbers_;
};

// With every draw 0 the second phase still asks handle 20 first and, once it answers, the others: the
// count goes past the 6 of the phase's start.
TEST_F(R227Climb, TheSecondPhaseAsksItsFirstHandleWhateverTheDraw) {
  MathRandSourceSet([]() -> uint32_t { return 0; });
  Place();
  Start(kIntro | kStatues);
  Ask(1);
  EXPECT_TRUE(Until("Climber 7", 900));
  EXPECT_TRUE(Traced("Bind 23 132 made")) << "the second phase began";
}

// While more than two characters stand in area 14 nobody is asked; once they leave, the next look
// (at most 90 frames on) sends a climber.
TEST_F(R227Climb, NoClimberWhileMoreThanTwoStandOnTheLift) {
  Place();
  Start(kIntro | kStatues);
  Ask(1);
  std::vector<EnemyBase*> standing{OnLift(), OnLift(150.0f), OnLift(300.0f)};
  ASSERT_TRUE(Until("Bind 21 130 made", 400));
  EXPECT_FALSE(Until("Climber 3", 400));
  for (EnemyBase* e : standing) e->position.x = -50000.0f;
  EXPECT_TRUE(Until("Climber 3", 91));
}

}  // namespace

namespace {

using room_test::Flag;

// The short lift from area 5: entry 239 bound on its first use only, the player carried 6850 up with
// set object 162 and let go at the stop, room flag 6, the lock given back; from area 6 it comes down.
TEST_F(R227, TheShortLiftCarriesThePlayerAndBindsEntry239Once) {
  SetEntry(239, 0x11);
  Start(Flag(0) | Flag(1) | Flag(2));
  const float base = SetObjGet(162)->position.y;
  PlayerTo(At(5));
  ASSERT_TRUE(FramesUntil(R227Frame, "RoomFlagSet 6", 200));
  RoomFrames(R227Frame, 2);
  EXPECT_NEAR(SetObjGet(162)->position.y - base, 6850.0f, 1.0f);
  EXPECT_NEAR(player_->position.y, 6850.0f, 1.0f) << "carried";
  EXPECT_EQ(Calls("Bind 1 239"), 1);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_TRUE(Traced("CamSetById 3"));
  PlayerTo(At(6));
  ASSERT_TRUE(FramesUntil(R227Frame, "CamSetById 4", 5));
  RoomFrames(R227Frame, 160);
  EXPECT_NEAR(SetObjGet(162)->position.y, base, 1.0f);
  EXPECT_EQ(Calls("Bind 1 239"), 1) << "bound once";
  EXPECT_EQ(SceEventLockDepth(), 0);
}

}  // namespace

namespace {

using room_test::Flag;

// Area 9's ambush: flag 8, entries 240, 241, 242, 248 and 249 bound, camera 5, the lock given back,
// the reinforcements 247 then 245 while fewer than 7 stand and flag 64 is clear; later visits bind the
// group at once and start no camera.
TEST_F(R227, TheElevatorAmbushOnceThenItsRepeat) {
  for (int n : {240, 241, 242, 245, 247, 248, 249}) SetEntry(n, 0x11);
  Start(Flag(0));
  PlayerTo(At(9));
  RoomFrames(R227Frame, 5);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(8), 0u);
  for (const char* bind : {"Bind 5 240", "Bind 6 241", "Bind 7 242", "Bind 10 248", "Bind 11 249"})
    EXPECT_EQ(Calls(bind), 1) << bind;
  EXPECT_TRUE(Traced("CamSetById 5"));
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_EQ(Calls("Bind 9 247"), 1);
  EXPECT_EQ(Calls("Bind 8 245"), 1);
  const std::vector<std::string> binds = Lines("Bind ");
  ASSERT_GE(binds.size(), 2u);
  EXPECT_EQ(binds[binds.size() - 2].rfind("Bind 9 247", 0), 0u) << "247 before 245";

  Reset();
  PlayerTo(FlagAt(64));  // in the room data's flag area that raises flag 64
  Start(Flag(0) | Flag(8));
  RoomFrames(R227Frame, 5);
  EXPECT_FALSE(Traced("CamSetById 5"));
  EXPECT_EQ(Calls("Bind 9"), 0) << "held back by flag 64";
  EXPECT_EQ(Calls("Bind 5"), 0) << "the repeat binds without the trace of a first binding";
}

}  // namespace

}  // namespace room_st2_r227_test
