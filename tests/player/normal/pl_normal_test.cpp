// The normal state on the test room: the quick turn's window and thresholds, the phase kept between
// walk and run, the turn rates, the prompts the walls, ledges, fences and windows offer, the ladder,
// the crouched look, the vault, the noise act and the camera-near fade of the wall actions.
#include "prog/player/normal/pl_normal.h"

#include <gtest/gtest.h>

#include "player/player_fixture.h"
#include "prog/player/base/pl_motion.h"

namespace pltest {
namespace player_normal_pl_normal_test {
namespace {

constexpr uint64_t kBack = PL_PAD_BACK, kPress = PL_PAD_QUICK_TURN_PRESS, kForward = PL_PAD_FORWARD;

using NormalTest = PlayerTest;

// Back held in the frame of the bit-41 press or the next gives the quick turn; two frames later not.
TEST_F(NormalTest, TheQuickTurnWindowIsTheFrameOfThePressAndTheNext) {
  for (int delay : {0, 1, 2}) {
    MakePlayer();
    Frame(kPress | (delay == 0 ? kBack : 0));
    for (int f = 1; f <= delay; ++f) Frame(f == delay ? kBack : 0);
    EXPECT_EQ(PlPlayer()->routine[1], delay < 2 ? PL_NORMAL_QUICK_TURN : PL_NORMAL_WALK_BACK) << "back " << delay;
  }
}

TEST_F(NormalTest, TheQuickTurnIsCutOnlyPastItsThresholdAndOnlyByAMove) {
  struct Case {
    uint8_t kind;
    int healthy, hurt;
  } const cases[] = {{1, 21, 23}, {2, 14, 17}, {4, 14, 19}, {0, 16, 19}, {3, 16, 19}, {5, 16, 19}};
  for (const Case& c : cases) {
    EXPECT_EQ(PlQuickTurnThreshold(c.kind, true), c.healthy) << int{c.kind};
    EXPECT_EQ(PlQuickTurnThreshold(c.kind, false), c.hurt) << int{c.kind};
  }
  for (bool healthy : {true, false}) {
    g_SystemWork->game.playerHp = healthy ? 1200 : 300;
    PlayerBase* p = MakePlayer();
    Frame(kPress | kBack);
    ASSERT_EQ(p->routine[1], PL_NORMAL_QUICK_TURN);
    // Without a move the turn runs on; with forward held it ends in the first frame past the threshold.
    Frames(10);
    EXPECT_EQ(p->routine[1], PL_NORMAL_QUICK_TURN);
    // The play position of the frame that ended the turn: the first past the threshold.
    int frame = 0;
    while (p->routine[1] == PL_NORMAL_QUICK_TURN && frame < 100) {
      frame = static_cast<int>(p->motion.position) + 1;
      Frame(kForward);
    }
    EXPECT_EQ(frame, (healthy ? 16 : 19) + 1);
    EXPECT_EQ(p->quickTurnWindow, 0);
  }
}

TEST_F(NormalTest, WalkToRunAndBackKeepThePhase) {
  PlayerBase* p = MakePlayer();
  Frames(22, kForward);
  ASSERT_EQ(p->routine[1], PL_NORMAL_WALK);
  const float walkShare = p->motion.position / 42.0f;
  Frame(kForward | PL_PAD_RUN);
  Frame(kForward | PL_PAD_RUN);
  ASSERT_EQ(p->routine[1], PL_NORMAL_RUN);
  ASSERT_EQ(Playing(), 46);
  EXPECT_NEAR(p->motion.position / 46.0f, walkShare, 2.5f / 46.0f);
  Frames(9, kForward | PL_PAD_RUN);
  const float runShare = p->motion.position / 46.0f;
  Frame(kForward);
  Frame(kForward);
  ASSERT_EQ(p->routine[1], PL_NORMAL_WALK);
  ASSERT_EQ(Playing(), 42);
  EXPECT_NEAR(p->motion.position / 42.0f, runShare, 2.5f / 42.0f);
}

TEST_F(NormalTest, AWalkOfNoFramesHandsTheRunTheFirstFrame) {
  table_[PL_MT_WALK] = MotionBlock(0, 0.0f);
  table_[PL_MT_WALK + 1] = KeyTable(0);
  PlayerBase* p = MakePlayer();
  Frames(3, kForward);
  Frame(kForward | PL_PAD_RUN);
  Frame(kForward | PL_PAD_RUN);
  ASSERT_EQ(p->routine[1], PL_NORMAL_RUN);
  EXPECT_LE(p->motion.position, 1.0f);
}

TEST_F(NormalTest, WalkAndRunTurnByTheirRates) {
  PlayerBase* p = MakePlayer();
  Frames(3, kForward);
  float before = p->rotation.y;
  Frames(10, kForward | PL_PAD_TURN_UP);
  EXPECT_NEAR(p->rotation.y - before, 10 * 0.041887905f, 1e-4f);
  Frames(3, kForward | PL_PAD_RUN);
  before = p->rotation.y;
  Frames(10, kForward | PL_PAD_RUN | PL_PAD_TURN_DOWN);
  EXPECT_NEAR(before - p->rotation.y, 10 * 1.1f * 0.041887905f, 1e-4f);
}

// Every frame of a walk, a run and a walk back goes as far as the motion's root goes in a frame,
// healthy and hurt, across the cycle's wrap: the key table beside each motion plays it frame by frame.
TEST_F(NormalTest, TheWalkTravelsEvenlyEveryFrame) {
  struct Case {
    const char* name;
    uint64_t on;
    bool hurt;
    float step;
  } const cases[] = {{"walk", kForward, false, 10.0f},      {"run", kForward | PL_PAD_RUN, false, 30.0f},
                     {"walk back", kBack, false, 5.0f},     {"hurt walk", kForward, true, 10.0f},
                     {"hurt run", kForward | PL_PAD_RUN, true, 30.0f}, {"hurt walk back", kBack, true, 5.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_SystemWork->game.playerHp = c.hurt ? 300 : 1200;
    PlayerBase* p = MakePlayer();
    Frames(3, c.on);
    std::string uneven;
    for (int f = 0; f < 100; ++f) {
      const Vec4 before = p->position;
      Frame(c.on);
      const float step = std::hypot(p->position.x - before.x, p->position.z - before.z);
      if (std::fabs(step - c.step) > 0.05f) uneven += " " + std::to_string(f) + ":" + std::to_string(step);
    }
    EXPECT_TRUE(uneven.empty()) << "frames off the step of " << c.step << ":" << uneven;
  }
}

// ---- Prompts --------------------------------------------------------------------------------------

const ActionPromptEntry* Offered(int label) {
  for (int i = 0; i < g_ActionPrompts.count; ++i)
    if (g_ActionPrompts.entries[i].caption == label) return &g_ActionPrompts.entries[i];
  return nullptr;
}
// One idle frame with the prompts of that frame kept.
void IdleFrame() {
  ActionPromptReset(g_ActionPrompts);
  PlayerTest::Frame(0);
}
void Press(const ActionPromptEntry* e) { e->callback(e->target, e->user); }

TEST_F(NormalTest, TheWallAttributesGiveTheirLabelsFirstMatchFirst) {
  struct Case {
    uint32_t attributes;
    int label, variant;
    uint8_t subState;
  } const cases[] = {{0x200000 | 0x1000, 8, 0, PL_NORMAL_WALL_A},
                     {0x200000, 8, 0, PL_NORMAL_WALL_A},
                     {0x2000 | 0x1000, 9, 0, PL_NORMAL_WALL_B},
                     {0x1000, 8, 1, PL_NORMAL_WALL_A},
                     {0x4, 0, 0, 0}};
  for (const Case& c : cases) {
    const PlWallPrompt w = PlWallPromptFor(c.attributes);
    EXPECT_EQ(w.label, c.label) << std::hex << c.attributes;
    EXPECT_EQ(w.variant, c.variant) << std::hex << c.attributes;
    if (c.label) {
      EXPECT_EQ(w.subState, c.subState) << std::hex << c.attributes;
    }
  }
  // In the room: a wall 600 ahead with both bits offers label 8, whose button starts wall action A
  // in its variant 0.
  SetRoom({{-1000, 1000, 600, 0, 2000, 0x200000 | 0x1000}});
  PlayerBase* p = MakePlayer();
  IdleFrame();
  const ActionPromptEntry* e = Offered(8);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->bucket, 2);
  EXPECT_EQ(e->kind, 1);
  p->stateWork[0] = 7;
  Press(e);
  EXPECT_EQ(Routine(), "(0,7,0,0)");
  EXPECT_EQ(p->stateWork[0], 0);
  EXPECT_EQ(p->hitRecord.timer, 10);
}

TEST_F(NormalTest, ALedgeIsOfferedOverAFloorWithin300) {
  for (float drop : {-250.0f, -400.0f}) {
    SetRoom({{-2000, 2000, 600, 0, 2000, 0x20}}, {{-8000, 600, 0.0f}, {600, 8000, drop}});
    PlayerBase* p = MakePlayer();
    IdleFrame();
    const ActionPromptEntry* e = Offered(5);
    if (drop > -300.0f) {
      ASSERT_NE(e, nullptr);
      Press(e);
      EXPECT_EQ(Routine(), "(0,12,0,0)");  // a ledge: argument 0
    } else {
      EXPECT_EQ(e, nullptr);
    }
    (void)p;
  }
}

TEST_F(NormalTest, AFenceIsOfferedWithin1500AndAlwaysInItsRoomWithAFlatLanding) {
  struct Case {
    uint16_t room;
    float far;
    bool offered;
    float drop;
  } const cases[] = {{0x120, -1400.0f, true, -1400.0f}, {0x120, -1600.0f, false, 0.0f}, {0x226, -1600.0f, true, 0.0f}};
  for (const Case& c : cases) {
    g_SystemWork->game.currentRoom = c.room;
    SetRoom({{-2000, 2000, 400, 0, 1000, 0x80000}}, {{-8000, 2000, 0.0f}, {2000, 8000, c.far}});
    PlayerBase* p = MakePlayer();
    IdleFrame();
    const ActionPromptEntry* e = Offered(5);
    EXPECT_EQ(e != nullptr, c.offered) << c.room << " " << c.far;
    if (!e) continue;
    EXPECT_FLOAT_EQ(p->ledgeDrop, c.drop);
    Press(e);
    EXPECT_EQ(Routine(), "(0,19,0,0)");
    EXPECT_EQ(p->hitRecord.timer, 128);
  }
}

TEST_F(NormalTest, TheWindowJumpLandsPastFrame20Or30ByKind) {
  for (uint8_t kind : {0, 1, 2, 3}) {
    SetRoom({{-2000, 2000, 600, 0, 2000, 0x10}});
    PlayerBase* p = MakePlayer(kind);
    IdleFrame();
    const ActionPromptEntry* e = Offered(4);
    ASSERT_NE(e, nullptr) << int{kind};
    Press(e);
    ASSERT_EQ(Routine(), "(0,14,0,0)");
    EXPECT_EQ(p->hitRecord.timer, 128);
    int landed = -1;
    for (int i = 0; i < 80 && landed < 0; ++i) {
      const float frame = p->motion.position;
      Frame();
      if (p->routine[2] == 4) landed = static_cast<int>(frame) + 1;
    }
    EXPECT_EQ(landed, kind == 1 || kind == 2 ? 31 : 21) << int{kind};
    EXPECT_EQ(Playing(), 46);  // the landing pair
  }
}

TEST_F(NormalTest, TheLadderClimbs500ThenAThousandASegmentThen1500) {
  for (int kind : {4, -4}) {
    // Up from 100 over the floor; down from 4000 onto it.
    PlayerBase* p = MakePlayer();
    const Vec4 foot{0.0f, kind > 0 ? 100.0f : 4000.0f, 0.0f, 1.0f};
    PlStartTraversal(&foot, 0.0f, kind);
    EXPECT_EQ(p->stateWork[0], 2);
    EXPECT_EQ(p->routine[2], kind > 0 ? 0 : 10);
    EXPECT_FALSE(p->body.flags & HIT_BODY_BACKGROUND);
    ASSERT_TRUE(RunTo(PL_MAIN_NORMAL, PL_NORMAL_IDLE, 2000));
    EXPECT_FLOAT_EQ(p->position.y, kind > 0 ? 100.0f + 4000.0f : 4000.0f - 4000.0f);
    EXPECT_TRUE(p->body.flags & HIT_BODY_BACKGROUND);
    EXPECT_TRUE(p->playerFlags & PL_FLAG_NEAR_FADE);
  }
}

TEST_F(NormalTest, TheCrouchedLookTurnsTheUpperBodyWithin60Degrees) {
  PlayerBase* p = MakePlayer();
  PlEnterSubState17();
  ASSERT_TRUE(RunTo(PL_MAIN_NORMAL, PL_NORMAL_CROUCH_LOOK, 5));
  for (int i = 0; i < 300 && p->routine[2] != 10; ++i) Frame();
  ASSERT_EQ(p->routine[2], 10);
  EXPECT_TRUE(p->flags & 0x40u);
  for (int i = 0; i < 60; ++i) {
    Frame(PL_PAD_TURN_UP);
    EXPECT_LE(std::fabs(p->parts->rotation.y), 1.0471976f + 1e-4f);
  }
  // The body turned the other way as far as the part did: the head looks where it looked.
  EXPECT_NEAR(MathWrapAngle(p->rotation.y + p->parts->rotation.y), 0.0f, 1e-3f);
  EXPECT_GT(p->rotation.y, 1.0f);
  for (int i = 0; i < 200 && p->routine[2] != 10; ++i) Frame();
  Frame(PL_PAD_CROUCH_LEAVE);
  EXPECT_EQ(p->routine[2], 20);
  EXPECT_FALSE(p->flags & 0x40u);
  ASSERT_TRUE(RunTo(PL_MAIN_NORMAL, PL_NORMAL_IDLE, 20));
  EXPECT_EQ(p->parts->rotation.y, 0.0f);
}

TEST_F(NormalTest, TheVaultRaisesATenthOfTheDropForCounts5To14) {
  SetRoom({}, {{-8000, 500, 0.0f}, {500, 8000, 100.0f}});
  PlayerBase* p = MakePlayer();
  p->ledgeDrop = 100.0f;
  p->routine[1] = PL_NORMAL_VAULT, p->routine[2] = 0, p->routine[3] = 0;
  Frame();
  std::vector<float> heights;
  for (int count = 1; count <= 16; ++count) {
    Frame();
    heights.push_back(p->position.y);
  }
  const std::vector<float> expected{0, 0, 0, 0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 100};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(heights[i], expected[i], 1e-3f) << "count " << i + 1;
  EXPECT_TRUE(p->climbMark);
  ASSERT_TRUE(RunTo(PL_MAIN_NORMAL, PL_NORMAL_IDLE, 200));
  EXPECT_NEAR(p->position.y, 100.0f, 1e-3f);
}

TEST_F(NormalTest, TheNoiseActSetsFlag8InTheFrameOfFrame20) {
  PlayerBase* p = MakePlayer();
  p->routine[1] = PL_NORMAL_NOISE, p->routine[2] = 0, p->routine[3] = 0;
  std::vector<int> marked;
  for (int i = 0; i < 40; ++i) {
    Frame();
    if (StatFlagTest(PL_STAT_NOISE)) marked.push_back(static_cast<int>(p->motion.currentTime));
  }
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0], 20);
  EXPECT_EQ(Playing(), 123);
}

TEST_F(NormalTest, WallActionALeavesTheNearFadeOffAndBSwitchesItOn) {
  PlayerBase* p = MakePlayer();
  const Bytes motion = MotionBlock(12);
  PlBlock hooks[12] = {};
  for (int w : {0, 8, 10}) hooks[w] = {motion.data(), static_cast<uint32_t>(motion.size())};
  PlSetEventHooks(hooks);
  for (uint8_t sub : {PL_NORMAL_WALL_A, PL_NORMAL_WALL_B}) {
    p->routine[1] = sub, p->routine[2] = 0, p->routine[3] = 0;
    p->stateWork[0] = 0;
    Frame();
    EXPECT_FALSE(p->playerFlags & PL_FLAG_NEAR_FADE);
    EXPECT_FALSE(p->body.flags & HIT_BODY_ON);
    ASSERT_TRUE(RunTo(PL_MAIN_NORMAL, PL_NORMAL_IDLE, 40));
    EXPECT_EQ(bool(p->playerFlags & PL_FLAG_NEAR_FADE), sub == PL_NORMAL_WALL_B) << int{sub};
    EXPECT_EQ(p->body.flags & HIT_BODY_ON, HIT_BODY_ON);
  }
}

// Sub-states without a routine (13, 18, a null custom routine or rider hook, a byte past the table)
// run nothing and go back to standing.
TEST_F(NormalTest, EmptySubStatesReturnToIdle) {
  PlayerBase* p = MakePlayer();
  for (uint8_t sub : {13, 18, 10, 15, 21, 200}) {
    p->routine[1] = sub, p->routine[2] = 3;
    Frame();
    EXPECT_EQ(p->routine[1], PL_NORMAL_IDLE) << int{sub};
  }
}

TEST_F(NormalTest, AnAbsentSlotSkipsItsMotionWithOneLine) {
  std::vector<Bytes> slots = PackageSlots(0);
  slots[123].clear();
  const Bytes pack = Package(slots);
  PlayerBase* p = MakePlayer();
  PlDataUse(pack.data(), static_cast<uint32_t>(pack.size()), "em/pl00.das");
  testing::internal::CaptureStderr();
  for (int round = 0; round < 2; ++round) {
    p->routine[1] = PL_NORMAL_NOISE, p->routine[2] = 0, p->routine[3] = 0;
    Frames(3);
  }
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log, "player: em\\pl00.das: slot 123 is absent; what needs it is skipped\n");
  EXPECT_EQ(p->routine[1], PL_NORMAL_IDLE);  // the empty motion ends at once
}

}  // namespace
}  // namespace player_normal_pl_normal_test
}  // namespace pltest
