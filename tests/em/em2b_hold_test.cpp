// Type 0x2B's holds of the player: the squeeze (its counted presses, its damage, its escape and its
// death), the counter-attack (its window by rank, the stab's 70 hit points, the failure's blow), the
// world pause both keep and every way out that ends it, and the arena's kill and grab.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em2b.h"
#include "prog/em/em2b_weak.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"

namespace em_em2b_hold_test {

namespace {

using enemy_test::RandScript;
using enemy_test::ScriptedPlayer;
using em_test::EmTypeTest;

// The bits lie above 31, so the shifts need the 64-bit constant; a plain int would overflow.
constexpr uint64_t kBothKeys = (1ull << 40) | (1ull << 42);

// The player's mash counter as the player's interface keeps it: a press counted only when counted.
struct MashForm : enemy_test::RecordingServices {
  void PlMashReset() override { mash = 0; }
  // Any newly pressed key adds to mash, whichever it is, while counts grows with every call. The
  // form does no timing of its own: when presses count is up to the code that calls it.
  void PlMashCount() override {
    ++counts;
    if (g_PadWork.TRG) ++mash;
  }
  int32_t PlMashGet() override { return mash; }
  // Dropping ownRoutine also stops Step from running the giant's routine on the player. The clears
  // count lets a test see that he was let go exactly once.
  void PlClearExtRoutine() override {
    ++clears;
    if (auto* p = static_cast<EnemyBase*>(g_PlayerUnit)) p->ownRoutine = nullptr;
  }
  int32_t mash = 0, counts = 0, clears = 0;
};

class Em2bHoldTest : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    EmPortsBindAll(&form);
    RandScript::Set({});
    g_PadWork.TRG = 0;
  }
  void TearDown() override {
    g_PadWork.TRG = 0;
    EmTypeTest::TearDown();
  }
  // The giant on a package whose squeeze, climb and stab motions are long enough to watch.
  Em2b* Giant(const std::map<uint32_t, em_test::Events>& events = {}, const std::map<uint32_t, uint16_t>& extra = {}) {
    std::map<uint32_t, uint16_t> lengths = {{56, 300}, {123, 300}, {47, 100}, {118, 100}, {45, 120},
                                            {196, 120}, {198, 10}, {199, 40}};
    for (uint32_t t = 200; t <= 207; ++t) lengths[t] = 40;
    // Applied last, so a length given by a test replaces the default for the same motion.
    for (const auto& [slot, frames] : extra) lengths[slot] = frames;
    PutType(0x2B, em_test::Em2bPack(10, events, lengths).Build());
    // The player is made once and shared by all giants of a test. The lines below undo what the
    // last hold left on him, so that a stale routine or pause bit cannot make the next check pass
    // or fail.
    if (!player_) player_ = NewPlayer();
    player_->ownRoutine = nullptr;
    player_->routine[0] = 1, player_->routine[1] = player_->routine[2] = player_->routine[3] = 0;
    player_->flags &= ~UNIT_PAUSE_RUNNER;
    player_->position = Vec4{0, 0, 3000, 1};
    player_->CalcMatrix();
    return Spawn<Em2b>(0x2B, {0, 0, 0, 1}, 2, 0, 1000);
  }
  // One frame: the pad's newly pressed word, the pool's pass and the routine the giant gave the player.
  void Step(uint64_t pressed = 0) {
    // The order matters: the giant reads the pad during Frame and may give the player a routine
    // there, which then runs in the same step.
    g_PadWork.TRG = pressed;
    Frame();
    if (player_->ownRoutine) player_->ownRoutine(player_);
  }
  // Either bit counts as paused, so a false answer means that both are clear.
  static bool Paused() { return StatFlagTest(EM2B_STAT_PAUSE) || StatFlagTest(EM2B_STAT_PAUSE_B); }

  MashForm form;
  ScriptedPlayer* player_ = nullptr;
};

TEST_F(Em2bHoldTest, TheSqueezeCountsPressesOnlyAfterSeventyFramesAndLetsGoAtThirtyOne) {
  Em2b* u = Giant();
  ASSERT_NE(u, nullptr);
  g_SystemWork->game.playerHp = 1000;
  Em2bTo(u, EM2B_SQUEEZE);
  int frame = 0;
  // Keys are pressed on every one of these frames, so the zero below shows that they were ignored
  // and not that there were none.
  for (; frame < 70; ++frame) Step(kBothKeys);
  EXPECT_EQ(form.mash, 0) << "no press counts in the first 70 frames";
  EXPECT_EQ(g_SystemWork->game.playerHp, 1000);
  EXPECT_TRUE(StatFlagTest(EM2B_STAT_PAUSE) && StatFlagTest(EM2B_STAT_PAUSE_B));
  // Giant and player both carry the runner bit during the pause, and both have to be checked:
  // without it a unit would stop with the rest of the world.
  EXPECT_TRUE(u->flags & UNIT_PAUSE_RUNNER);
  EXPECT_TRUE(player_->flags & UNIT_PAUSE_RUNNER);
  while (u->routine[2] == 1 && frame < 300) {
    Step(kBothKeys);
    ++frame;
  }
  // One press counts per frame from frame 71 on, so the 31st falls on frame 101. Each of those
  // frames also costs 15 hit points, the last included: 31 x 15 = 465, leaving 535 of 1000.
  EXPECT_EQ(frame, 70 + 31);
  EXPECT_EQ(u->routine[2], 3) << "the let-go";
  EXPECT_EQ(g_SystemWork->game.playerHp, 1000 - 31 * 15);
  EXPECT_EQ(u->flinchDamage, 200);
  EXPECT_FALSE(Paused());
  EXPECT_FALSE(player_->flags & UNIT_PAUSE_RUNNER);
}

TEST_F(Em2bHoldTest, TheSqueezeLeavesOneHitPointThenKills) {
  Em2b* u = Giant();
  ASSERT_NE(u, nullptr);
  g_SystemWork->game.playerHp = 200;
  Em2bTo(u, EM2B_SQUEEZE);
  // One step is run before the loop, so that the state is past its entry when the loop starts
  // testing for step 1.
  Step();
  int frame = 1;
  std::vector<int16_t> hp;
  while (u->routine[2] == 1 && frame < 300) {
    Step();
    ++frame;
    if (frame > 70) hp.push_back(g_SystemWork->game.playerHp);
  }
  // 15 a frame down to 5, then the last one kept, then the kill.
  ASSERT_GE(hp.size(), 2u);
  EXPECT_EQ(hp.front(), 185);
  // The loss starts on frame 71 with 200 - 15 = 185. After 13 such frames, at frame 83, 200 - 195
  // = 5 are left, and the hold ends on frame 84.
  EXPECT_EQ(frame, 70 + 14);
  EXPECT_EQ(g_SystemWork->game.playerHp, 0);
  EXPECT_EQ(u->routine[2], 5) << "the death branch";
  EXPECT_FALSE(Paused());
}

TEST_F(Em2bHoldTest, EveryWayOutOfTheSqueezeEndsThePause) {
  enum Way { kPlace, kForceDown, kRelease, kRoomLeave };
  for (Way way : {kPlace, kForceDown, kRelease, kRoomLeave}) {
    SCOPED_TRACE(way);
    Em2b* u = Giant();
    ASSERT_NE(u, nullptr);
    Em2bTo(u, EM2B_SQUEEZE);
    Step();
    ASSERT_TRUE(Paused());
    const Vec4 at{0, 0, -5000, 1};
    switch (way) {
      case kPlace: EmTypePortGet().Em2bPlaceAndWalk(u, &at, 0.0f); break;
      case kForceDown: EmTypePortGet().Em2bForceDown(u); break;
      case kRelease: g_EnemyPool.ReleaseNow(u); break;
      case kRoomLeave: SystemWorkClearRoom(); break;
    }
    // A released giant gets no further frame, so its release has to end the pause by itself. The
    // other ways are given one step to do it.
    if (way != kRelease) Step();
    EXPECT_FALSE(Paused());
    // The giant is read only where it still exists; after kRelease the pointer must not be
    // followed.
    if (way == kPlace || way == kForceDown) {
      EXPECT_FALSE(u->pauseHeld);
      EXPECT_EQ(form.clears, 1) << "he is let go";
      EXPECT_EQ(player_->ownRoutine, nullptr);
    }
    // The form outlives each pass, so its count starts again from zero for the next way.
    form.clears = 0;
    if (way != kRoomLeave) {
      EXPECT_FALSE(player_->flags & UNIT_PAUSE_RUNNER);
    }
    // In the kRelease pass the giant is already gone and must not be released a second time.
    if (way != kRelease) g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(Em2bHoldTest, TheCounterAttacksWindowWaitsByRank) {
  for (const auto& [rank, window] : {std::pair<uint8_t, int>{2, 40}, {5, 45}, {8, 50}, {10, 55}}) {
    SCOPED_TRACE(rank);
    SetRank(rank);
    Em2b* u = Giant();
    ASSERT_NE(u, nullptr);
    Em2bStabPromptTaken(u, 0);
    EXPECT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
    EXPECT_EQ(u->routine[1], EM2B_COUNTER);
    int frames = 0;
    // Steps 0 and 1 are the wait and its window; the loop stops at the first step beyond them.
    while (u->routine[2] <= 1 && frames < 200) {
      Step(kBothKeys);
      ++frames;
    }
    // Keys are pressed on every frame, so the count equals the frames past the wait. At rank 2, a
    // loop that ended after 60 frames would have to show 60 - 40 = 20 presses.
    EXPECT_EQ(u->pressCount, frames - window) << "a press a frame after the window";
    EXPECT_EQ(u->routine[2], 3) << "pressed: the stab";
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(Em2bHoldTest, TheStabSpeedLevelAndItsStepByRank) {
  // The values sit on the edges: level 1 starts at 10, 110 gives 2 and 610 gives 7, one level per
  // 100. Negative counters stay at 0 and large ones are held at 7.
  for (const auto& [counter, level] : {std::pair<int, int>{-100, 0}, {0, 0}, {9, 0}, {10, 1}, {110, 2}, {610, 7}, {5000, 7}})
    EXPECT_EQ(Em2bStabLevel(counter), level) << counter;
  // The ranks are the two ends of each band: 10 up to rank 3, 8 for 4 to 6, 6 for 7 to 9, and 4 at
  // rank 10.
  for (const auto& [rank, step] : {std::pair<uint8_t, int>{0, 10}, {3, 10}, {4, 8}, {6, 8}, {7, 6}, {9, 6}, {10, 4}})
    EXPECT_EQ(Em2bStabStep(rank), step) << int(rank);
}

TEST_F(Em2bHoldTest, EachStabTakesSeventyHitPoints) {
  Em2b* u = Giant();
  ASSERT_NE(u, nullptr);
  Em2bStabPromptTaken(u, 0);
  const int16_t before = u->hp;
  int frames = 0;
  while (u->routine[0] == EM_ROUTINE_DAMAGE && u->routine[2] <= 3 && frames < 400) {
    Step(kBothKeys);
    ++frames;
  }
  ASSERT_EQ(u->routine[2], 5) << "the success";
  const int taken = before - u->hp;
  EXPECT_GT(taken, 0);
  // The number of stabs depends on the mashing, so only a whole multiple of 70 above zero is asked
  // for.
  EXPECT_EQ(taken % 70, 0) << taken;
  EXPECT_FALSE(Paused()) << "the success ends the pause";
}

TEST_F(Em2bHoldTest, ACounterAttackWithNoPressFailsAndTheBlowFallsAtFrameEightySeven) {
  Em2b* u = Giant();
  ASSERT_NE(u, nullptr);
  g_SystemWork->game.playerHp = 1000;
  Em2bStabPromptTaken(u, 0);
  int frames = 0;
  while (u->routine[2] <= 1 && frames < 200) {
    Step();
    ++frames;
  }
  EXPECT_EQ(u->routine[2], 7) << "the failure";
  EXPECT_FALSE(Paused());
  EXPECT_EQ(player_->routine[2], 8);
  int16_t hp = g_SystemWork->game.playerHp;
  // A negative value means the blow has not fallen yet, and it also ends the loop once a frame is
  // stored.
  float at = -1.0f;
  for (int i = 0; i < 120 && at < 0.0f; ++i) {
    Step();
    if (g_SystemWork->game.playerHp != hp) at = player_->motion.position;
  }
  // The loop stops at the first change of the hit points, so this also shows that the 800 fall in
  // one blow and not in parts.
  EXPECT_EQ(hp - g_SystemWork->game.playerHp, 800);
  EXPECT_NEAR(at, 87.0f, 0.5f);
}

// ---- The arena ------------------------------------------------------------------------------------------

class Em2bArenaTest : public Em2bHoldTest {
 protected:
  void SetUp() override {
    Em2bHoldTest::SetUp();
    g_SystemWork->game.currentRoom = EM2B_ROOM_ARENA;
  }
  void TearDown() override {
    // The flag is global, so it is cleared here to keep the arena's state out of later tests.
    FlagArrayClear(0);
    Em2bHoldTest::TearDown();
  }
};

TEST_F(Em2bArenaTest, TheArenaKillsWithinFiveThousandAndPushesOutToEight) {
  struct Case {
    float distance;
    bool flag, killed;
    float after;
  };
  // With the flag set, 4000 is inside the killing range, 6000 is pushed out to 8000, and 9000 is
  // already beyond and stays. Without the flag, even 4000 changes nothing.
  for (const Case& c : {Case{4000, true, true, 4000}, Case{6000, true, false, 8000}, Case{9000, true, false, 9000},
                        Case{4000, false, false, 4000}}) {
    SCOPED_TRACE(c.distance);
    if (c.flag) FlagArraySet(0);
    else FlagArrayClear(0);
    Em2b* u = Giant();
    ASSERT_NE(u, nullptr);
    // The factors 0.6 and 0.8 form a direction of length 1, so c.distance is the true flat
    // distance: 4000 gives offsets of 2400 and 3200.
    u->position = Vec4{EM2B_ARENA_X + c.distance * 0.6f, 300.0f, EM2B_ARENA_Z + c.distance * 0.8f, 1.0f};
    EXPECT_EQ(EmTypePortGet().Em2bArenaCheck(u), c.killed);
    EXPECT_EQ(u->hp <= 0, c.killed);
    if (c.killed) {
      EXPECT_EQ(u->routine[1], EM2B_ARENA_FALL);
    }
    const float dx = u->position.x - EM2B_ARENA_X, dz = u->position.z - EM2B_ARENA_Z;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), c.after, 0.5f);
    EXPECT_NEAR(dz / dx, 0.8f / 0.6f, 1e-3f) << "along the same direction";
    g_EnemyPool.ReleaseNow(u);
  }
}

TEST_F(Em2bArenaTest, TheArenaGiantGrabsOnlyWhileFlagZeroIsSet) {
  for (bool flag : {false, true}) {
    SCOPED_TRACE(flag);
    if (flag) FlagArraySet(0);
    else FlagArrayClear(0);
    Em2b* u = Giant({{230, {{3, 0x1}}}});
    ASSERT_NE(u, nullptr);
    g_SystemWork->game.playerHp = 1000;
    EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2B_ARENA);
    // The player stands about 283 from the arena's centre, 200 along each axis, in both passes, so
    // the flag alone decides whether he is grabbed.
    player_->position = Vec4{EM2B_ARENA_X + 200.0f, 0, EM2B_ARENA_Z + 200.0f, 1};
    player_->CalcMatrix();
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(g_SystemWork->game.playerHp == 0, flag);
    EXPECT_EQ(form.handOvers > 0, flag);
    if (flag) {
      EXPECT_EQ(player_->routine[3], 1) << "held, never handed back";
    }
    // The giant ends in the same step with or without the grab, so the flag changes what happens
    // to the player and not where the routine stops.
    EXPECT_EQ(u->routine[2], 2) << "the empty step";
    g_EnemyPool.ReleaseNow(u);
    form.handOvers = 0;
  }
}

}  // namespace

}  // namespace em_em2b_hold_test
