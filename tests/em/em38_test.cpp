// Type 0x38, the five-unit creature: the link scan in every creation order, with missing, duplicate and
// released units; the intake (the ignored kinds, the core behind the closed lid, the core's death taking
// the body, the damage by kind); the height that holds the attacks; the lid's states as a trace; the bite
// and the stun through the eye; the eye's clamps; the arms' choices and offers by rank, the landed sweep,
// the knock-out, the dormant pose and the revival; the spin records; the mount's command to type 0x25;
// the routines on the player (the throw's hit, the counters' and the dodge's 50 frames, the knock-down's
// one choice) and the guard on another unit's states.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em25.h"
#include "prog/em/em38.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/prompt/action_prompt.h"

namespace em_em38_test {

namespace {

using em_test::EmTypeTest;
using em_test::Events;
using enemy_test::EffectLog;
using enemy_test::RandScript;
using enemy_test::ScriptedPlayer;

constexpr float kPi = kMathPi;
const Vec4 kOrigin{0.0f, 0.0f, 0.0f, 1.0f};
// Sixty thousand units along z at ground height. The tests that need a player to exist but want
// him clear of the attacks stand him here.
const Vec4 kFar{0.0f, 0.0f, 60000.0f, 1.0f};

// Stands in for the player's services. Clearing his routine here really ends it, so loops that run
// while ownRoutine is set come to a stop, and the count and the voice list show how often and with
// what the units called.
class Form : public enemy_test::RecordingServices {
 public:
  void PlClearExtRoutine() override {
    ++clears;
    // The comma keeps both assignments under the one if. With no player unit the call is still
    // counted but nothing is written.
    if (auto* p = static_cast<EnemyBase*>(g_PlayerUnit)) p->ownRoutine = nullptr, p->routine[0] = 0;
  }
  uint32_t PlPlayVoice(int n) override {
    voices.push_back(n);
    return 0;
  }
  // Runs on through a whole test. A test that wants the calls of one routine keeps the count from
  // before it and compares the difference.
  int clears = 0;
  std::vector<int> voices;
};

// The fixture gives a test the type's package, a pool for room objects, the recording services and
// rank 5. A test may replace the package or the rank afterwards, but must do so before it makes
// the units that depend on it.
class Em38Test : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    ObjPoolInit(64);
    EmPortsBindAll(&form);
    g_SystemWork->game.rank = 5;
    Pack(em_test::Em38Pack());
  }
  // The status flags and the scripted random numbers are global and would outlive the test. They
  // are put back here, not at a test's end, because a failed ASSERT leaves the test body early.
  void TearDown() override {
    StatFlagClear(EM38_STAT_SHOW);
    StatFlagClear(EM38_STAT_TAKEN);
    RandScript::Off();
    ObjPoolClear();
    EmTypeTest::TearDown();
  }
  void Pack(const em_test::PackBuilder& p) { PutType(0x38, p.Build()); }
  // The variant picks which of the five units this one is. The unit stands at the origin with 3000
  // hit points unless told otherwise.
  Em38* Unit(uint8_t variant, int16_t hp = 3000) { return Spawn<Em38>(0x38, kOrigin, 0, 0, hp, 0.0f, variant); }
  // The five units in the given order (by variant), the links made by one frame.
  std::array<Em38*, EM38_UNITS> All(std::array<uint8_t, EM38_UNITS> order = {0, 1, 2, 3, 4}) {
    std::array<Em38*, EM38_UNITS> units{};
    // Stored by variant and not by order of creation, so units[EM38_CORE] is the core whatever
    // order was asked for.
    for (uint8_t v : order) units[v] = Unit(v);
    Frame();
    return units;
  }
  // The player standing still (his routine his own), hittable, his routine run by the test.
  ScriptedPlayer* Still(const Vec4& at, float radius = 400.0f) {
    ScriptedPlayer* p = PlayerAt(at);
    p->script = nullptr;
    // Both positions are set alike, so the move to the new place does not read as a step he made
    // in this frame.
    p->position = p->prevPosition = at;
    std::fill(std::begin(p->routine), std::end(p->routine), uint8_t{0});
    p->CalcMatrix();
    enemy_test::Capsule(p, 0, radius, 1800);
    // Puts the player back to 1000 hit points. A test that needs another number has to set it
    // after this call, not before.
    g_SystemWork->game.playerHp = 1000;
    return p;
  }
  // The units move first and the player's routine after them, so a routine handed to him during
  // the frame makes its first step within the same Step. It runs only while his main state is 4
  // and a routine is set.
  void Step(EnemyBase* p) {
    Frame();
    if (p && p->routine[0] == 4 && p->ownRoutine) p->ownRoutine(p);
  }
  void Steps(int n, EnemyBase* p) {
    for (int i = 0; i < n; ++i) Step(p);
  }
  // Posts a hit without any attack having to reach the unit. The timer is cleared before the post,
  // and the kind is written once more after it, so the intake reads the kind the test asked for.
  static void Hit(EnemyBase* u, uint8_t kind, const HitShape* shape) {
    EmHitSetTimer(&u->hitRecord, 0, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, shape);
    u->hitRecord.kind = kind;
  }
  static const HitShape* Shape(const Em38* u, int joint) {
    // A shape's joint number is one above the joint it is looked up by: joint 5 finds the shape
    // that says 6. The search begins with the shape inside the unit and gives null when no shape
    // matches.
    for (const HitShape* s = &u->hitShape; s; s = s->next)
      if (s->joint == joint + 1) return s;
    return nullptr;
  }
  static int Count(int number) {
    int n = 0;
    // Each comparison adds 0 or 1. The count covers the log since it was last emptied, so a test
    // that compares two passes clears it in between.
    for (const EmEffectCall& c : EffectLog::Calls()) n += c.bank == EM38_BANK && c.number == number;
    return n;
  }
  static bool In(const Em38* u, uint8_t main, uint8_t sub) { return u->routine[0] == main && u->routine[1] == sub; }
  // A kind with some damage near and far.
  static uint8_t PlainKind(const Em38* u) {
    // Tries the kinds in this order and takes the first that costs at least 20 both near and far,
    // enough for the scaled loss to stand clear of rounding. 255 means none was found, and the
    // caller asserts against it.
    for (uint8_t k : {0, 1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 14, 15, 17, 20, 21})
      if (EmGetDamage(u, k, 1) >= 20 && EmGetDamage(u, k, 0) >= 20) return k;
    return 255;
  }

  Form form;
};

// ---- The links ---------------------------------------------------------------------------------------------

TEST_F(Em38Test, TheFiveFindEachOtherInEveryCreationOrder) {
  Still(kFar);
  // It has to start in ascending order. next_permutation returns false when it wraps round to the
  // sorted order, so starting there visits each of the 5! = 120 orders once.
  std::array<uint8_t, EM38_UNITS> order = {0, 1, 2, 3, 4};
  int orders = 0;
  do {
    SCOPED_TRACE(testing::Message() << "order " << int(order[0]) << int(order[1]) << int(order[2]) << int(order[3])
                                    << int(order[4]));
    const auto units = All(order);
    for (uint8_t a = 0; a < EM38_UNITS; ++a) {
      ASSERT_NE(units[a], nullptr);
      // A unit's link to its own variant stays null; the other four must point at exactly the
      // units made in this pass.
      for (uint8_t b = 0; b < EM38_UNITS; ++b) EXPECT_EQ(Em38Link(units[a], b), a == b ? nullptr : units[b]);
    }
    // The pool is emptied of this pass's units, or the next order would find the old ones and link
    // to them.
    for (Em38* u : units) g_EnemyPool.ReleaseNow(u);
    ++orders;
  } while (std::next_permutation(order.begin(), order.end()));
  EXPECT_EQ(orders, 120);
}

// Units are added and released one at a time, with frames between, because the links are made and
// dropped by the scan inside a frame. Variant 7 serves as the second body.
TEST_F(Em38Test, LinksToleratesMissingDuplicateAndReleasedUnitsAndAVariantPastFourIsTheBody) {
  Still(kFar);
  // No core: the body's core link stays empty, its first voice never comes.
  Em38* body = Unit(EM38_BODY);
  Em38* arm = Unit(EM38_ARM);
  // Three times the first voice's delay of 10. A countdown that ran without the core would have
  // left 10 long before the check.
  Frames(30);
  EXPECT_EQ(Em38Link(body, EM38_CORE), nullptr);
  EXPECT_EQ(Em38Link(arm, EM38_BODY), body);
  EXPECT_EQ(body->firstVoiceDelay, 10) << "no core: the first voice waits";
  // A second body: the first stays.
  Em38* second = Unit(7);
  // The new body finds the arm, while the arm keeps the body it already has: a valid link is not
  // replaced by a later unit of the same kind.
  Frames(2);
  EXPECT_EQ(Em38Link(arm, EM38_BODY), body);
  EXPECT_EQ(Em38Link(second, EM38_ARM), arm);
  // The first released: the link drops and the other is taken.
  g_EnemyPool.ReleaseNow(body);
  Frame();
  EXPECT_EQ(Em38Link(arm, EM38_BODY), second);
  // A unit in the freed slot is not answered by a stale link.
  Em38* core = Unit(EM38_CORE);
  Frame();
  EXPECT_EQ(Em38Link(core, EM38_BODY), second);
  EXPECT_EQ(Em38Link(second, EM38_CORE), core);
}

TEST_F(Em38Test, AMissingModelReleasesTheUnitInItsFirstFrame) {
  em_test::PackBuilder p = em_test::Em38Pack();
  // Empties one slot of an otherwise complete package, so the release can come from nothing else.
  // The message has to name that slot.
  p.Slot(5, enemy_test::Bytes{});
  Pack(p);
  std::string err;
  EXPECT_TRUE(ReleasedInFirstMove(0x38, EM38_CORE, &err));
  EXPECT_NE(err.find("slot 5"), std::string::npos) << err;
}

TEST_F(Em38Test, AStateOfAnotherUnitRunsNothingWithOneLine) {
  Still(kFar);
  const auto u = All();
  testing::internal::CaptureStderr();
  // Both units get a state that belongs to another variant: the body an arm's sweep, the core the
  // mount's idle. The step count in routine[2] would leave 0 if the sweep had begun.
  EmSetRoutine(u[EM38_BODY], EM_ROUTINE_NORMAL, EM38_ARM_SWEEP);
  EmSetRoutine(u[EM38_CORE], EM_ROUTINE_NORMAL, EM38_MOUNT_IDLE);
  Frames(3);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(u[EM38_BODY]->routine[2], 0) << "the sweep never started on the body";
  EXPECT_NE(err.find("belongs to another unit"), std::string::npos) << err;
}

// ---- The intake -----------------------------------------------------------------------------------------------

TEST_F(Em38Test, TheDamageOfAHitByKindAndTheKindsThatCostNothing) {
  Still(kFar);
  const auto u = All();
  Em38* arm = u[EM38_ARM];
  const uint8_t kind = PlainKind(arm);
  ASSERT_NE(kind, 255);
  // The cast lets the test write the shape's last distance, by which the intake chooses near or
  // far damage. The unit itself is not const, so the write is allowed.
  HitShape* shape = const_cast<HitShape*>(Shape(arm, 5));
  ASSERT_NE(shape, nullptr);
  // distance2 is a squared distance: 4.0e7 stands for about 6325 units. timer is what the hit
  // record must hold after the intake.
  struct Case {
    const char* what;
    uint8_t kind;
    float distance2;
    int lost;
    uint8_t timer;
  };
  const Case cases[] = {
      {"near", kind, 0.0f, EmGetDamage(arm, kind, 1), 1},
      {"far", kind, 4.0e7f, EmGetDamage(arm, kind, 0), 1},
      {"kind 49 and above: 20", 60, 0.0f, 20, 1},
      {"kind 16: the timer 17", 16, 0.0f, EmGetDamage(arm, 16, 1), 17},
      {"kind 25: nothing", 25, 0.0f, 0, 9},
      {"kind 31: nothing", 31, 0.0f, 0, 9},
      {"kind 32: nothing", 32, 0.0f, 0, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    arm->hp = 10000;
    shape->lastDistance[0] = c.distance2;
    Hit(arm, c.kind, shape);
    // 9 is a mark. A hit that counts writes over it, with 1 or with 17 for kind 16, while the
    // kinds that cost nothing must leave it standing.
    arm->hitRecord.timer = 9;
    Em38TakeHit(arm);
    EXPECT_EQ(arm->hitRecord.state & EM_HIT_PENDING, 0);
    EXPECT_EQ(arm->hitRecord.timer, c.timer);
    // The rank may scale the loss, so it is allowed two percent and one point more. For a loss of
    // 20 that is 20 / 50 + 1 = 1, so 19 to 21 pass; for 1000 it is 21.
    EXPECT_NEAR(10000 - arm->hp, c.lost, c.lost / 50 + 1) << "rank-scaled";
  }
  // Kind 46 deals 29999 and the unit keeps 1.
  arm->hp = 200;
  Hit(arm, EM_KIND_WEAPON_MODE, shape);
  Em38TakeHit(arm);
  // 200 - 29999 would be far below zero. The arm is held at 1, from which it can be knocked out
  // but does not die.
  EXPECT_EQ(arm->hp, 1);
}

// The same kind of hit is given to the core behind the closed lid, to an arm, to the core with the
// lid open and to the dead core. What differs is only who takes it and when.
TEST_F(Em38Test, TheCoreIgnoresHitsWhileTheLidIsClosedAndItsDeathTakesTheBodyButAnArmsDoesNot) {
  Still(kFar);
  const auto u = All();
  Em38 *body = u[EM38_BODY], *core = u[EM38_CORE], *arm = u[EM38_ARM];
  // The lid comes to its closed loop: the core takes nothing.
  Frames(30);
  ASSERT_EQ(body->lidState, EM38_LID_CLOSED_LOOP);
  ASSERT_TRUE(body->typeFlags & EM38_LID_CLOSED);
  const int16_t hp = core->hp;
  Hit(core, EM_KIND_WEAPON_MODE, &core->hitShape);
  Frame();
  EXPECT_EQ(core->hp, hp);
  EXPECT_TRUE(In(core, EM_ROUTINE_NORMAL, EM38_CORE_IDLE));
  // An arm beaten to 1 HP is knocked out; the body fights on.
  Hit(arm, EM_KIND_WEAPON_MODE, &arm->hitShape);
  Frames(2);
  EXPECT_EQ(arm->hp, 1);
  EXPECT_TRUE(In(arm, EM_ROUTINE_NORMAL, EM38_ARM_KNOCKED_OUT));
  EXPECT_GT(body->hp, 0);
  // The lid opened: the core at 1 HP dies and the body with it, in the same frame.
  body->lidState = EM38_LID_START_OPEN;
  // The lid needs this frame to go from its start state to open. A hit posted before it would
  // still meet the closed lid and be ignored.
  Frame();
  Hit(core, EM_KIND_WEAPON_MODE, &core->hitShape);
  Frame();
  EXPECT_EQ(core->hp, 0);
  EXPECT_TRUE(In(core, EM_ROUTINE_DYING, EM38_CORE_DIE));
  EXPECT_EQ(body->hp, 0);
  EXPECT_TRUE(In(body, EM_ROUTINE_DYING, EM38_BODY_DIE));
  // A dead core takes no second death.
  Hit(core, EM_KIND_WEAPON_MODE, &core->hitShape);
  // The step of the death is kept before the frame. A second death would start the routine over
  // and change it.
  const uint8_t step = core->routine[2];
  Frame();
  EXPECT_EQ(core->routine[2], step);
  // The arms go down with the body.
  Frames(2);
  // The mirrored arm was never hit in this test, so its knock-out can only have come from the
  // body's death.
  EXPECT_TRUE(In(u[EM38_ARM_MIRRORED], EM_ROUTINE_NORMAL, EM38_ARM_KNOCKED_OUT));
}

TEST_F(Em38Test, APlayerBetweenTheHeightsKeepsEveryAttackWaiting) {
  Still({0.0f, 2000.0f, 20000.0f, 1.0f});
  g_SystemWork->game.rank = 10;
  const auto u = All();
  // 600 frames outlast the longest attack pause, 330, so a pause that ran down would let an attack
  // out within the loop. The pause staying at 119 or more shows that it is held up and does not
  // run down.
  for (int f = 0; f < 600; ++f) {
    Frame();
    ASSERT_GE(u[EM38_ARM]->attackPause, 119) << "frame " << f;
    ASSERT_TRUE(In(u[EM38_ARM], EM_ROUTINE_NORMAL, EM38_ARM_IDLE)) << "frame " << f;
    ASSERT_TRUE(In(u[EM38_ARM_MIRRORED], EM_ROUTINE_NORMAL, EM38_ARM_IDLE)) << "frame " << f;
    ASSERT_NE(u[EM38_BODY]->routine[1], EM38_BODY_BITE) << "frame " << f;
  }
}

// ---- The body ------------------------------------------------------------------------------------------------

TEST_F(Em38Test, TheLidRunsItsStatesAsATrace) {
  Still(kFar);
  EffectLog::On();
  const auto u = All();
  Em38* body = u[EM38_BODY];
  std::vector<int> trace;
  auto Run = [&](int frames) {
    for (int f = 0; f < frames; ++f) {
      Frame();
      // Notes the state at the end of a frame and folds repeats into one entry. A start state that
      // is used up within the frame is therefore not in the trace: after START_OPENING is set, the
      // first entry is OPENING.
      if (trace.empty() || trace.back() != body->lidState) trace.push_back(body->lidState);
    }
  };
  // Set-up closes it: closing, then the closed loop. A running state that ends leaves the next start
  // state for the frame after.
  Run(20);
  EXPECT_EQ(trace, (std::vector<int>{EM38_LID_CLOSING, EM38_LID_START_CLOSED, EM38_LID_CLOSED_LOOP}));
  // Forced open (the bite's 150 frames): opening, open loop, closing again, closed.
  trace.clear();
  body->lidState = EM38_LID_START_OPENING;
  body->lidOpenTime = 150;
  // 200 frames leave room for the 150 of the open lid and for the opening and closing motions on
  // either side.
  Run(200);
  EXPECT_EQ(trace, (std::vector<int>{EM38_LID_OPENING, EM38_LID_START_OPEN, EM38_LID_OPEN_LOOP, EM38_LID_START_CLOSING,
                                     EM38_LID_CLOSING, EM38_LID_START_CLOSED, EM38_LID_CLOSED_LOOP}));
  // The first opening with its own effect, back to the open loop.
  trace.clear();
  body->lidState = EM38_LID_START_FIRST;
  // Far longer than the 20 frames run, so the trace has to end in the open loop and no closing can
  // follow.
  body->lidOpenTime = 500;
  Run(20);
  EXPECT_EQ(trace, (std::vector<int>{EM38_LID_OPENING_FIRST, EM38_LID_START_OPEN, EM38_LID_OPEN_LOOP}));
  EXPECT_EQ(Count(36), 1);
  // The dead pose holds.
  trace.clear();
  body->lidState = EM38_LID_START_DEAD;
  Run(30);
  EXPECT_EQ(trace, (std::vector<int>{EM38_LID_DEAD}));
  // With the body at 0 HP the closed lid opens and stays open.
  trace.clear();
  body->lidState = EM38_LID_START_CLOSED;
  body->hp = 0;
  Run(40);
  EXPECT_EQ(trace, (std::vector<int>{EM38_LID_START_OPENING, EM38_LID_OPENING, EM38_LID_START_OPEN,
                                     EM38_LID_OPEN_LOOP}));
}

TEST_F(Em38Test, TheBiteCatchesThePlayerOnlyWithALiveCoreAndKillsHimWhateverHisHitPoints) {
  // The bite's key table has its catch on from frame 1; joint 25 stands at the body's origin.
  Pack(em_test::Em38Pack(10, {{15, {{1, 1}, {2, 1}, {3, 1}}}}));
  ScriptedPlayer* p = Still({0.0f, 0.0f, 500.0f, 1.0f});
  for (bool liveCore : {false, true}) {
    SCOPED_TRACE(liveCore ? "a live core" : "a beaten core");
    const auto u = All();
    Em38* body = u[EM38_BODY];
    // The core stays in the pool and linked but has no hit points left, so this pass tests a
    // beaten core and not a missing one.
    if (!liveCore) u[EM38_CORE]->hp = 0;
    // Set after Still, which gives 1000. With 30000 no ordinary damage could bring him to 0 in
    // eight frames, so a 0 shows that the swallow kills outright.
    g_SystemWork->game.playerHp = 30000;
    EmSetMoveState(body, EM38_BODY_BITE);
    Steps(8, p);
    if (liveCore) {
      EXPECT_EQ(g_SystemWork->game.playerHp, 0);
      EXPECT_TRUE(In(body, EM_ROUTINE_NORMAL, EM38_BODY_SWALLOW));
      EXPECT_EQ(p->ownRoutine, &Em38PlSwallowed);
      EXPECT_TRUE(In(u[EM38_CORE], EM_ROUTINE_NORMAL, EM38_CORE_ALARM)) << "the bite alarms the core";
    } else {
      EXPECT_GT(g_SystemWork->game.playerHp, 0);
      EXPECT_NE(body->routine[1], EM38_BODY_SWALLOW);
    }
    // The same player serves both passes. Without this he would enter the second with the routine
    // from the first still set.
    p->ownRoutine = nullptr, p->routine[0] = 0;
    for (Em38* x : u) g_EnemyPool.ReleaseNow(x);
  }
}

TEST_F(Em38Test, EyeDamageOf200StunsAndTheFirstStunOpensThroughTheFirstOpening) {
  Still({60000.0f, 0.0f, 0.0f, 1.0f});  // aside: the body roars but never bites
  EffectLog::On();
  const auto u = All();
  Em38* body = u[EM38_BODY];
  const HitShape* eye = Shape(body, EM38_EYE_JOINT);
  ASSERT_NE(eye, nullptr);
  // Shape looks for the joint plus one, so the eye joint is 58 and its shape carries 59.
  ASSERT_EQ(eye->joint, 59);
  // The second pass goes on with the same units. What the first stun left on the body, above all
  // the opened flag, is what makes the second one differ.
  for (int stun = 0; stun < 2; ++stun) {
    SCOPED_TRACE(stun == 0 ? "the first stun" : "the second stun");
    EffectLog::Calls().clear();
    Frames(20);
    ASSERT_EQ(body->lidState, EM38_LID_CLOSED_LOOP);
    // One point short of the 200 that stun, so whatever small damage the hit does takes the sum
    // over the limit. The sum has to be back at 0 afterwards, or the next hit would stun again.
    body->eyeDamage = 199;
    Hit(body, 16, eye);
    Frame();
    EXPECT_TRUE(In(body, EM_ROUTINE_DAMAGE, EM38_BODY_STUNNED));
    EXPECT_EQ(body->eyeDamage, 0);
    EXPECT_EQ(body->IsBodyStunned(), 1);
    EXPECT_TRUE(EmTypePortGet().Em38IsBodyStunned(body));
    // The stun's first motion ends, the eye opens.
    int opened = -1;
    // Stops at the first lid state that is not the closed loop. If the lid does not move in 30
    // frames, opened stays -1 and the comparison fails.
    for (int f = 0; f < 30 && opened < 0; ++f) {
      Frame();
      if (body->lidState != EM38_LID_CLOSED_LOOP) opened = body->lidState;
    }
    EXPECT_EQ(opened, stun == 0 ? EM38_LID_OPENING_FIRST : EM38_LID_OPENING);
    EXPECT_EQ(Count(36), stun == 0 ? 1 : 0);
    // Effect 36 goes with the first opening and effect 5 with the plain one. The counts are
    // swapped between the passes, so neither opening may show both.
    EXPECT_EQ(Count(5), stun == 0 ? 0 : 1);
    EXPECT_TRUE(body->typeFlags & EM38_EYE_OPENED);
    // The stun ends in the idle after its 190 frames.
    Frames(240);
    EXPECT_EQ(body->routine[0], EM_ROUTINE_NORMAL);
    EXPECT_FALSE(body->IsBodyStunned());
    Frames(300);  // the lid closes again
  }
}

TEST_F(Em38Test, TheEyeTurnsAtMost60DegreesAsideAnd45UpOrDown) {
  const auto u = All();
  Em38* body = u[EM38_BODY];
  const Vec4 eye = Em38Joint(body, EM38_EYE_JOINT);
  struct Case {
    const char* what;
    Vec4 at;
    // In radians: 60 degrees is 1.0471976 and 45 degrees is 0.7853982. The sign is left out, since
    // above and below have the same limit.
    float yaw, pitch;  // expected limits (0: within)
  };
  // Each target is 20000 off the axis and only 100 ahead of the eye, an angle of about 89.7
  // degrees, well past either limit. The angle must therefore stop at the clamp and not at the
  // target.
  const Case cases[] = {
      {"far aside", {eye.x + 20000.0f, eye.y, eye.z + 100.0f, 1}, 1.0471976f, 0.0f},
      {"far above", {eye.x, eye.y + 20000.0f, eye.z + 100.0f, 1}, 0.0f, 0.7853982f},
      {"far below", {eye.x, eye.y - 20000.0f, eye.z + 100.0f, 1}, 0.0f, 0.7853982f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Still(c.at);
    // Starts each case from rest. Otherwise the pitch reached for the target above would still be
    // there when the one below is tried.
    body->eyeYaw = body->eyePitch = 0.0f;
    Frames(40);
    if (c.yaw > 0) {
      EXPECT_NEAR(std::fabs(body->eyeYaw), c.yaw, 1e-3f);
    }
    if (c.pitch > 0) {
      EXPECT_NEAR(std::fabs(body->eyePitch), c.pitch, 1e-3f);
    }
    // Checked in each case and for both angles, also where the table gives 0 and the exact value
    // is not compared.
    EXPECT_LE(std::fabs(body->eyeYaw), 1.0471976f + 1e-5f);
    EXPECT_LE(std::fabs(body->eyePitch), 0.7853982f + 1e-5f);
  }
}

TEST_F(Em38Test, TheEyeObjectShowsOnlyUnderItsStatusFlagWhileTheBodyLives) {
  Still(kFar);
  const auto u = All();
  ModelObject* o = u[EM38_BODY]->eyeObject.Get();
  ASSERT_NE(o, nullptr);
  Frame();
  EXPECT_FALSE(o->flags & EM_OBJ_DRAWN);
  EXPECT_EQ(o->modelKind, 1);
  StatFlagSet(EM38_STAT_SHOW);
  Frame();
  EXPECT_TRUE(o->flags & EM_OBJ_DRAWN);
  EXPECT_EQ(o->modelKind, 0);
  EXPECT_EQ(u[EM38_CORE]->volume.flags, 0x80);
  // The status flag is still set here, so the object's going can only be due to the body having no
  // hit points.
  u[EM38_BODY]->hp = 0;
  Frame();
  EXPECT_FALSE(o->flags & EM_OBJ_DRAWN);
}

// ---- The arms -----------------------------------------------------------------------------------------------

TEST_F(Em38Test, TheArmsChooseByThePlayersHeightAndTheRank) {
  struct Case {
    float height;
    uint8_t rank;
    bool roaring;
    uint32_t draw;  // the random byte of the reach-low test
    uint8_t expected;
  };
  // With the player at 5000 a roaring body gives the high reach, even at rank 0. Otherwise at rank
  // 5 draw 1 gives the low reach and draw 5 the sweep, while at rank 1 draw 1 gives the sweep too.
  // With him at 0 the arm slams from rank 2 and stays idle below it.
  const Case cases[] = {
      {5000.0f, 5, true, 0, EM38_ARM_REACH_HIGH},   {5000.0f, 5, false, 1, EM38_ARM_REACH_LOW},
      {5000.0f, 5, false, 5, EM38_ARM_SWEEP},       {5000.0f, 1, false, 1, EM38_ARM_SWEEP},
      {5000.0f, 0, true, 1, EM38_ARM_REACH_HIGH},   {0.0f, 5, false, 0, EM38_ARM_SLAM},
      {0.0f, 2, false, 0, EM38_ARM_SLAM},           {0.0f, 1, false, 0, EM38_ARM_IDLE},
      {0.0f, 0, false, 0, EM38_ARM_IDLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "height " << c.height << " rank " << int(c.rank) << (c.roaring ? " roaring" : ""));
    Still({0.0f, c.height, 20000.0f, 1.0f});
    g_SystemWork->game.rank = c.rank;
    Em38* body = Unit(EM38_BODY);
    Em38* arm = Unit(EM38_ARM);
    Frame();
    // The roar is set after the first frame, when the units have linked, and gets a frame of its
    // own before the arm is asked to choose.
    if (c.roaring) EmSetMoveState(body, EM38_BODY_ROAR);
    Frame();
    // The same value four times, so the choice reads the draw the case names even if other draws
    // come before it in the move.
    RandScript::Set({c.draw, c.draw, c.draw, c.draw});
    arm->attackPause = 0;
    // Moves the arm alone. A whole frame would let the body take numbers from the script as well.
    arm->Move();
    RandScript::Off();
    EXPECT_EQ(arm->routine[1], c.expected);
    g_EnemyPool.ReleaseNow(body);
    g_EnemyPool.ReleaseNow(arm);
  }
}

TEST_F(Em38Test, ThePromptOffersByRankAndTheAttackPause) {
  struct Case {
    uint8_t rank;
    int32_t sweep, low, high, pause;
  };
  // Offers and pause do not step at the same ranks. From rank 1 to 2 the offers fall from 27 to 25
  // while the pause stays 330; from 8 to 10 they fall from 22 to 19 while the pause stays 210.
  const Case cases[] = {{0, 27, 27, 33, 330}, {1, 27, 27, 33, 330}, {2, 25, 25, 30, 330}, {5, 25, 25, 30, 270},
                        {8, 22, 22, 27, 210}, {10, 19, 19, 24, 210}};
  Em38* arm = Unit(EM38_ARM);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rank " << int(c.rank));
    g_SystemWork->game.rank = c.rank;
    EXPECT_EQ(Em38PromptOffers(0), c.sweep);
    EXPECT_EQ(Em38PromptOffers(1), c.low);
    EXPECT_EQ(Em38PromptOffers(2), c.high);
    Em38SetAttackPause(arm);
    EXPECT_EQ(arm->attackPause, c.pause);
  }
}

TEST_F(Em38Test, TheSweepOffersItsDodgeOnTheArmsSideUntilABlowLands) {
  // The sweep's blows from frame 5; the player on the arm's side, out of reach, then struck.
  Pack(em_test::Em38Pack(40, {{52, {{5, 1}, {6, 1}, {7, 1}, {8, 1}}}}));
  for (bool struck : {false, true}) {
    SCOPED_TRACE(struck ? "struck" : "out of reach");
    // To be struck he stands at the origin with a radius of 5000, so the sweep cannot miss him.
    // Out of reach he is 20000 aside and 30000 ahead with a radius of 400.
    ScriptedPlayer* p = Still({struck ? 0.0f : 20000.0f, 5000.0f, struck ? 0.0f : 30000.0f, 1.0f}, struck ? 5000.0f : 400.0f);
    Em38* arm = Unit(EM38_ARM);
    Frame();
    EmSetMoveState(arm, EM38_ARM_SWEEP);
    int offered = 0;
    for (int f = 0; f < 30; ++f) {
      // Emptied before each step, so that count holds what this frame offered and the sum is the
      // number of offers.
      ActionPromptReset(g_ActionPrompts);
      Step(p);
      offered += g_ActionPrompts.count;
    }
    if (struck) {
      EXPECT_EQ(arm->attackLanded, 1);
      EXPECT_EQ(p->ownRoutine, &Em38PlKnockedDown);
      EXPECT_LE(offered, 6) << "no offer after the blow landed";
      EXPECT_GT(arm->counter, 0);
    } else {
      // At rank 5 the sweep has 25 offers. The loop runs 30 frames, so it is the offers that run
      // out and not the time.
      EXPECT_EQ(offered, 25) << "one a frame while offers are left";
      EXPECT_EQ(arm->counter, 0);
    }
    p->ownRoutine = nullptr, p->routine[0] = 0;
    g_EnemyPool.ReleaseNow(arm);
  }
}

TEST_F(Em38Test, AReachCountsThePlayerTakenDuringItsWaitAndOffersNothingAfter) {
  // The player taken (status flag 48) for one frame of the reach's 10-frame wait before its first offer.
  Pack(em_test::Em38Pack(60));
  for (bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "taken in the wait" : "never taken");
    ScriptedPlayer* p = Still({20000.0f, 5000.0f, 30000.0f, 1.0f});
    Em38* arm = Unit(EM38_ARM);
    Frame();
    EmSetMoveState(arm, EM38_ARM_REACH_LOW);
    int offered = 0;
    // 10 frames of waiting and 25 offers make 35, so 40 frames leave a few in which a further
    // offer would show.
    for (int f = 0; f < 40; ++f) {
      if (taken && f == 3) StatFlagSet(EM38_STAT_TAKEN);
      if (f == 4) StatFlagClear(EM38_STAT_TAKEN);
      ActionPromptReset(g_ActionPrompts);
      Step(p);
      offered += g_ActionPrompts.count;
    }
    EXPECT_EQ(offered, taken ? 0 : 25);
    // The flag was up for a single frame and is long down again. The arm must have kept what it
    // saw, as it makes no offers once the wait is over.
    EXPECT_EQ(arm->counterTaken, taken ? 1 : 0);
    g_EnemyPool.ReleaseNow(arm);
  }
}

TEST_F(Em38Test, AKnockedOutArmLiesDownAtItsFirstPoseUntilTheMountRevivesIt) {
  Still({0.0f, 2000.0f, 60000.0f, 1.0f});  // the player at the height that holds the attacks
  const auto u = All();
  Em38* arm = u[EM38_ARM_MIRRORED];
  Em38* mount = u[EM38_MOUNT];
  // The first record drives the mirrored arm; the second, used in the next test, drives the other
  // one.
  Em38Spin& s = mount->spins[0];
  EXPECT_EQ(s.state, EM38_SPIN_COAST) << "the records start in state 4 and coast";
  EXPECT_EQ(mount->spins[1].state, EM38_SPIN_COAST);
  EXPECT_EQ(s.jointA, 15);
  EXPECT_EQ(mount->spins[1].jointA, 17);
  arm->hp = 1;
  Frames(15);
  ASSERT_TRUE(In(arm, EM_ROUTINE_NORMAL, EM38_ARM_DOWN));
  EXPECT_FALSE(arm->typeFlags & EM38_ARM_UP);
  // Down: the pose stays at frame 0 of slot 47.
  for (int f = 0; f < 5; ++f) {
    Frame();
    EXPECT_LE(arm->motion.position, 1.01f);
  }
  // The record has gone through the unwind and waits; its wind revives the arm at 30 frames left.
  EXPECT_EQ(s.state, EM38_SPIN_UNWIND);
  // The timers are cut to 1 here and for the wait below, so the test passes through the record's
  // states without running their hundreds of frames.
  s.stepTimer = 1;
  Frames(2);
  EXPECT_EQ(s.state, EM38_SPIN_WAIT);
  // The wait has no fixed length, so only its range is checked.
  EXPECT_GE(s.waitTimer, 749);
  EXPECT_LE(s.waitTimer, 1049);
  s.waitTimer = 1;
  Frames(2);
  ASSERT_EQ(s.state, EM38_SPIN_WIND);
  EXPECT_EQ(s.hitPoints, 200);
  while (s.stepTimer > 31) Frame();
  // With 31 frames left the arm must still lie there. The next frame brings the timer to 30, and
  // only then does it rise.
  EXPECT_TRUE(In(arm, EM_ROUTINE_NORMAL, EM38_ARM_DOWN));
  Frame();
  EXPECT_TRUE(In(arm, EM_ROUTINE_NORMAL, EM38_ARM_REVIVE));
  EXPECT_EQ(arm->hp, 200);
  Frames(15);
  EXPECT_TRUE(In(arm, EM_ROUTINE_NORMAL, EM38_ARM_IDLE));
  EXPECT_TRUE(arm->typeFlags & EM38_ARM_UP);
  // A revive in the wind touches only a dormant arm.
  s.state = EM38_SPIN_START_WIND;
  // Runs a second wind while the arm is up. It must neither restart the revival nor change the
  // arm's 200 hit points.
  Frames(120);
  EXPECT_EQ(arm->hp, 200);
  EXPECT_EQ(arm->routine[0], EM_ROUTINE_NORMAL);
  EXPECT_NE(arm->routine[1], EM38_ARM_REVIVE);
}

TEST_F(Em38Test, ShootingASpinJointInTheWindOrCoastKnocksItsArmOut) {
  Still(kFar);
  const auto u = All();
  Em38* mount = u[EM38_MOUNT];
  struct Case {
    uint8_t state;
    bool knocks;
  };
  for (const Case& c : {Case{EM38_SPIN_WIND, true}, Case{EM38_SPIN_COAST, true}, Case{EM38_SPIN_WAIT, false}}) {
    SCOPED_TRACE(testing::Message() << "record state " << int(c.state));
    Em38* arm = u[EM38_ARM];
    // Undoes the last pass: the arm may still be at 1 hit point and on its way down.
    arm->hp = 200;
    EmSetMoveState(arm, EM38_ARM_IDLE);
    Em38Spin& s = mount->spins[1];
    s.state = c.state, s.hitPoints = 30, s.stepTimer = 100, s.waitTimer = 500;
    Hit(mount, EM_KIND_WEAPON_MODE, Shape(mount, 17));
    Frame();
    // The record loses its hit points in each of the three states. Only in the wind and the coast
    // does that pass on to the arm, which otherwise keeps its 200.
    EXPECT_EQ(s.hitPoints, 0);
    EXPECT_EQ(arm->hp, c.knocks ? 1 : 200);
    // The first frame brings the arm to 1 hit point; the arm acts on that in its own move, so the
    // knock-out is looked for one frame later.
    Frame();
    EXPECT_EQ(arm->routine[1] == EM38_ARM_KNOCKED_OUT, c.knocks);
  }
}

TEST_F(Em38Test, TheMountSendsTheFirstIdleHelperEvery240FramesAndSearchesEveryFrameWithoutOne) {
  Still(kFar);
  PutType(0x25, em_test::TypePack(em_test::Em25Layout()).Build());
  Em38* mount = Unit(EM38_MOUNT);
  Em38* body = Unit(EM38_BODY);
  Frames(2);
  // 0 means a search is due. With no helper in the pool it must stay there and not start a new
  // 240.
  mount->mountTimer = 0;
  Frames(5);
  EXPECT_EQ(mount->mountTimer, 0) << "no helper: the search repeats";
  Em25* a = Spawn<Em25>(0x25, {9000, 0, 9000, 1}, 0, 0, 300);
  Em25* b = Spawn<Em25>(0x25, {9000, 0, 9000, 1}, 0, 0, 300);
  ASSERT_TRUE(a && b && a->IsDormant() && b->IsDormant());
  auto Placed = [&] { return int(!a->IsDormant()) + int(!b->IsDormant()); };
  Frame();
  ASSERT_EQ(Placed(), 1) << "the first idle one in the pool's order";
  Em25* first = a->IsDormant() ? b : a;
  // The helper may be put in either of two places, straight behind the mount at z -12450 or aside
  // at x 3540 and z -15050. The test takes both.
  const bool ahead = std::fabs(first->position.z + 12450.0f) < 1.0f && std::fabs(first->position.x) < 1.0f;
  const bool aside = std::fabs(first->position.z + 15050.0f) < 1.0f && std::fabs(first->position.x - 3540.0f) < 1.0f;
  EXPECT_TRUE(ahead || aside) << first->position.x << " " << first->position.z;
  EXPECT_EQ(mount->mountTimer, 240);
  // Leaves the timer at 1, so the second helper must still be dormant here and be sent by the
  // frame that follows.
  Frames(239);
  EXPECT_EQ(Placed(), 1);
  Frame();
  EXPECT_EQ(Placed(), 2) << "the next one 240 frames later";
  (void)body;
}

// ---- The routines on the player ---------------------------------------------------------------------------

TEST_F(Em38Test, TheThrowsHitAtFrame88CanKillAndAKilledPlayerStaysInItsFirstMotion) {
  // The last list gives motion slots their length in frames. With 100 for slot 70 the hit at 88
  // falls inside the throw's first motion.
  Pack(em_test::Em38Pack(10, {}, {{70, 100}, {61, 120}}));
  for (int16_t hp : {int16_t{30000}, int16_t{300}}) {
    SCOPED_TRACE(testing::Message() << "hp " << hp);
    ScriptedPlayer* p = Still(kFar);
    g_SystemWork->game.playerHp = hp;
    Em38* arm = Unit(EM38_ARM_MIRRORED);
    Frame();
    EmSetMoveState(arm, EM38_ARM_THROW);
    Step(p);
    ASSERT_EQ(p->ownRoutine, &Em38PlThrown);
    EXPECT_EQ(p->routine[3], 1) << "the mirrored throw";
    int16_t before = g_SystemWork->game.playerHp;
    int hitAt = -1;
    // 110 steps go past the end of the 100-frame motion. By then a living player has moved on to
    // step 2 or later, and a killed one is still in step 1.
    for (int f = 0; f < 110; ++f) {
      Step(p);
      // Takes the position in the player's motion and not the loop's count, and only for the first
      // loss.
      if (hitAt < 0 && g_SystemWork->game.playerHp < before) hitAt = static_cast<int>(p->motion.position);
      before = g_SystemWork->game.playerHp;
    }
    EXPECT_NEAR(hitAt, 88, 1);
    if (hp == 300) {
      EXPECT_LE(g_SystemWork->game.playerHp, 0);
      EXPECT_EQ(p->routine[2], 1) << "stays in the throw's first motion";
      EXPECT_EQ(p->ownRoutine, &Em38PlThrown);
    } else {
      EXPECT_GT(g_SystemWork->game.playerHp, 0);
      EXPECT_GE(p->routine[2], 2);
    }
    p->ownRoutine = nullptr, p->routine[0] = 0;
    g_EnemyPool.ReleaseNow(arm);
  }
}

TEST_F(Em38Test, CounterAAndTheDodgeEndAfter50FramesAndTheDodgeRunsItsCloseCamera) {
  // The motions are 200 frames long, so a routine that ends after 50 was ended by its own count
  // and not by the motion running out.
  Pack(em_test::Em38Pack(10, {}, {{73, 200}, {74, 200}, {77, 200}}));
  ScriptedPlayer* p = Still(kFar);
  Em38* arm = Unit(EM38_ARM);
  Frame();
  // Counter A has to come first. The dodge leaves closeCamera at 1 on the same arm, and counter A
  // is checked for leaving it at 0.
  for (auto prompt : {&Em38PromptCounterA, &Em38PromptDodge}) {
    SCOPED_TRACE(prompt == &Em38PromptDodge ? "the dodge" : "counter A");
    arm->counterTaken = 0;
    // Calls the prompt's action directly, as if the player had answered the offer, so no attack
    // has to be running.
    prompt(arm, 0);
    EXPECT_EQ(arm->counterTaken, 1);
    ASSERT_NE(p->ownRoutine, nullptr);
    const int clears = form.clears;
    int frames = 0;
    while (p->ownRoutine && frames < 100) {
      p->ownRoutine(p);
      ++frames;
    }
    EXPECT_EQ(frames, 50);
    EXPECT_EQ(form.clears, clears + 1);
    EXPECT_EQ(arm->closeCamera, prompt == &Em38PromptDodge ? 1 : 0);
  }
}

TEST_F(Em38Test, TheKnockDownPicksItsMotionOnceByTheHitPointsAtItsStart) {
  // The two motions have different lengths, 20 and 30 frames, so the frame count alone tells which
  // one was chosen.
  Pack(em_test::Em38Pack(10, {}, {{71, 20}, {72, 30}}));
  ScriptedPlayer* p = Still(kFar);
  Em38* arm = Unit(EM38_ARM);
  Frame();
  for (int16_t hp : {int16_t{500}, int16_t{0}}) {
    SCOPED_TRACE(testing::Message() << "hp " << hp);
    g_SystemWork->game.playerHp = hp;
    form.voices.clear();
    Em38HandPlayer(arm, Em38PlKnockedDown);
    p->ownRoutine(p);
    EXPECT_EQ(form.voices, (std::vector<int>{hp > 0 ? 0 : 13}));
    const float frames = MotGetFrameCount(&p->motion);
    EXPECT_NEAR(frames, hp > 0 ? 20.0f : 30.0f, 1.0f);
    // Hit points lost or gained later change nothing of the motion; only a living player leaves.
    g_SystemWork->game.playerHp = hp > 0 ? 0 : 500;
    // 40 more calls outlast either motion, so a routine still set afterwards is being held and is
    // not merely unfinished.
    for (int f = 0; f < 40 && p->ownRoutine; ++f) p->ownRoutine(p);
    EXPECT_NEAR(MotGetFrameCount(&p->motion), frames, 0.01f);
    // The hit points were swapped after the start. He who began with 500 now has 0 and stays down;
    // he who began with 0 now has 500 and gets away, though still in the motion chosen at 0.
    EXPECT_EQ(p->ownRoutine == nullptr, hp == 0) << "leaves only with hit points at the end";
    p->ownRoutine = nullptr, p->routine[0] = 0;
  }
}

}  // namespace

}  // namespace em_em38_test
