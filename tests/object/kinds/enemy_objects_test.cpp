// The enemy objects: the held, ignited and launched missile with its grace, its stand-off from the wall,
// its shootable charge and its end; the hazard's attacks, its prompts and the evading player.
#include <gtest/gtest.h>

#include <cmath>

#include "object/kinds/kind_fixtures.h"
#include "prog/object/enemy/obj_enemy_hazard.h"
#include "prog/object/enemy/obj_enemy_missile.h"
#include "prog/object/script/room_script.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/maths/game_math.h"

namespace object_kinds_enemy_objects_test {

namespace {

using kindtest::Bytes;
using kindtest::Count;
using kindtest::StillMotion;

// Flies the missile at a wall and turns the hazard's attacks on the player, then judges both by
// the recorded shots, effects and sounds and by the state of the units. A missile is either thrown
// at once or hung on a holder first, and one frame at a time carries it to its end. The hazard
// tests build on the same fixture and set the player's hit points, rank and difficulty in the
// global game state before the attack starts.
class EnemyObjects : public kindtest::KindTest {
 protected:
  // A missile at the point facing +x, thrown at once; the frames of its flight until it ends.
  ObjEnemyMissile* Throw(float x, int variant) {
    // The wall's face stands at x 200, so a start at -150 leaves 350 to fly and one at -3000
    // leaves 3200.
    const Vec4 at{x, 250, 0, 1}, facing{0, kMathHalfPi, 0, 0};
    ObjEnemyMissile* m = ObjCreateEnemyMissile(Chain(2), &at, &facing, variant);
    if (m) ObjEnemyMissileThrow(m, nullptr);
    return m;
  }
  // Counts both kinds of blast: 18 when the missile meets a wall, 19 when its charge is shot. The
  // list grows over the whole test, so a test with several throws clears it between them.
  size_t Blasts() const {
    size_t n = 0;
    for (const auto& s : services_.shots) n += s.kind == 18 || s.kind == 19;
    return n;
  }
};

TEST_F(EnemyObjects, AMissileIgnoresTheWallForThreeFramesAndEndsAfterNinetyWithoutABlast) {
  // A missile normally goes off 300 short of a wall, so from 350 away that point is passed during
  // the frames in which walls are ignored, and the missile flies on through.
  ObjEnemyMissile* m = Throw(-150, 0);  // the wall's face is 350 ahead
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->id, 56);
  Frames(15);
  EXPECT_EQ(m->routine[0], MISSILE_FLIGHT);
  EXPECT_EQ(Count(OBJ_CALL_EFFECT, 50, 4), 1) << "the ignition";
  // The 15 frames already run belong to the time before and at the ignition and are not part of
  // the 90 counted from here.
  int frames = 0;
  while (UnitIsLive(m) && frames < 200) Frames(1), ++frames;
  EXPECT_EQ(Blasts(), 0u);
  EXPECT_EQ(frames, 90 + 1) << "90 frames of flight, released the frame after";
}

TEST_F(EnemyObjects, AMissileExplodes300ShortOfTheWallItMeets) {
  ObjEnemyMissile* m = Throw(-3000, 0);
  ASSERT_NE(m, nullptr);
  for (int f = 0; f < 60 && UnitIsLive(m); ++f) Frames(1);
  ASSERT_EQ(Blasts(), 1u);
  EXPECT_EQ(services_.shots[0].kind, 18);
  EXPECT_FLOAT_EQ(services_.shots[0].radius, 8000.0f);
  ASSERT_EQ(Count(OBJ_CALL_EFFECT, 50, 7), 1);
  for (const ObjCall& c : kindtest::Log()) {
    if (c.kind == OBJ_CALL_EFFECT && c.a == 50 && c.b == 7) {
      EXPECT_NEAR(c.position.x, 200.0f - 300.0f, 0.5f);
    }
  }
  EXPECT_FALSE(UnitIsLive(m));
}

TEST_F(EnemyObjects, OnlyTheChargeCanBeShotDown) {
  for (int variant : {1, 0}) {
    services_.shots.clear();
    ObjEnemyMissile* m = Throw(-5000, variant);
    ASSERT_NE(m, nullptr);
    // One frame more than the ignition needs, so the missile is in flight. From -5000 the wall is
    // still far enough off not to set off a blast of its own.
    Frames(16);
    EnemyBase* prop = m->shootableProp.Get();
    if (variant == 0) {
      EXPECT_EQ(prop, nullptr);
      continue;
    }
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(prop->hp, 1) << "one hit destroys it in flight";
    // The hit goes to the charge and not to the missile. The blast that follows is the smaller
    // one, of radius 2000 against 8000 at a wall.
    EmHitSet(&prop->hitRecord, 0, EM_HIT_POST_TIMER, 2, &prop->position, 0, &prop->hitShape);
    Frames(1);
    ASSERT_EQ(Blasts(), 1u);
    EXPECT_EQ(services_.shots[0].kind, 19);
    EXPECT_FLOAT_EQ(services_.shots[0].radius, 2000.0f);
    EXPECT_EQ(Count(OBJ_CALL_EFFECT, 2, 5), 1);
  }
}

TEST_F(EnemyObjects, AHeldMissileGoesWithoutABlastWhenItsHolderDies) {
  const Vec4 at{0, 0, 0, 1};
  ObjEnemyMissile* m = ObjCreateEnemyMissile(Chain(2), &at, nullptr, 1);
  ASSERT_NE(m, nullptr);
  EnemyBase* holder = enemy_test::Plain(0x3A, Vec4{-2000, 0, 0, 1});
  // Joint 1 sits 1200 above the root, which is the height expected of the missile. The matrices
  // are brought up to date before the hold because the joint's world position comes from them.
  Bind(holder, {{255, 0, 0, 0}, {0, 0, 1200, 0}});
  holder->MatrixUpdate();
  ObjEnemyMissileHold(m, holder, 1, 0);
  Frames(1);
  EXPECT_NEAR(m->position.y, 1200.0f, 1e-3f) << "on the holder's joint";
  EnemyBase* prop = m->shootableProp.Get();
  ASSERT_NE(prop, nullptr);
  holder->hp = 0;
  Frames(1);
  EXPECT_FALSE(UnitIsLive(m));
  EXPECT_FALSE(UnitIsLive(prop));
  EXPECT_EQ(Blasts(), 0u);
  // The room is set before the throw because the blast itself looks at it when it sets the flag.
  g_SystemWork->game.currentRoom = 0x320;
  ObjEnemyMissile* n = Throw(-3000, 0);
  for (int f = 0; f < 60 && UnitIsLive(n); ++f) Frames(1);
  EXPECT_TRUE(FlagArrayTest(0)) << "the blast in room 0x320 sets global flag 0";
}

// ---- The hazard -------------------------------------------------------------------------------------

class Hazard : public EnemyObjects {
 protected:
  ObjEnemyHazard* Make() {
    // The simple-model creator yields the hazard in its static form. The first frame completes its
    // set-up before a test gives it an attack.
    ObjEnemyHazard* h = ObjCreateSimpleModel(Chain(3), nullptr, nullptr);
    if (h) Frames(1);
    return h;
  }
};

TEST_F(Hazard, AsAStaticModelItCarriesAShotBox) {
  ObjEnemyHazard* h = Make();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->id, 31);
  EXPECT_TRUE(h->control & HAZARD_STATIC_BIT);
  EXPECT_TRUE(h->flags & UNIT_PAUSE_RUNNER);
  ASSERT_NE(h->box, nullptr);
  EXPECT_TRUE(HitObjTakesPart(h->box));
  EXPECT_TRUE(ObjHazardIsLive(h));
}

TEST_F(Hazard, ItsBlowLeavesAPlayerAbove500AtOneHitPointAtLeast) {
  g_SystemWork->game.rank = 10;  // one and a half times the damage
  g_SystemWork->game.difficultyMode = 3;
  // The two values lie on either side of 500: from 600 the same blow leaves 1, from 290 it leaves
  // 0.
  for (int16_t hp : {600, 290}) {
    ObjEnemyHazard* h = Make();
    ASSERT_NE(h, nullptr);
    ObjHazardSetSweepMotion(h, Keep(StillMotion(40)));
    g_SystemWork->game.playerHp = hp;
    // The same player is struck in both passes, so the record of the first blow is cleared before
    // the second.
    EmHitClear(&player_->hitRecord);
    player_->position = ObjJointPoint(h, 1, Vec4{0, -500, 0, 1});
    player_->MatrixUpdate();
    const Vec4 from{0, 0, -3000, 1};
    ObjHazardSweep(h, &from, ObjBlock{}, ObjBlock{});
    Frames(2);
    if (hp > 500)
      EXPECT_EQ(g_SystemWork->game.playerHp, 1);
    else
      EXPECT_EQ(g_SystemWork->game.playerHp, 0);
    EXPECT_EQ(h->evaded, 1);
    // The log is not emptied between the passes, so one sound for each blow adds up to 2 in the
    // second.
    EXPECT_EQ(Count(OBJ_CALL_SOUND, OBJ_SOUND_ENEMY, 37), hp > 500 ? 1 : 2);
    ObjRelease(&g_ObjPool, h);
  }
}

TEST_F(Hazard, TheChargeOffersItsPromptUntilItHasPassedThePlayer) {
  ObjEnemyHazard* h = Make();
  ASSERT_NE(h, nullptr);
  player_->position = Vec4{3000, 0, 6000, 1};  // beside its path
  ObjHazardCharge(h, Keep(StillMotion(40)), Keep(StillMotion(200)), Keep(StillMotion(20)), ObjBlock{}, ObjBlock{});
  int last = -1, offered = 0;
  for (int f = 0; f < 60; ++f) {
    // Emptying the prompts before each frame makes the count tell what this frame offered and not
    // what an earlier one left.
    ActionPromptReset(g_ActionPrompts);
    Frames(1);
    if (g_ActionPrompts.count) {
      EXPECT_EQ(g_ActionPrompts.entries[0].caption, 37);
      EXPECT_EQ(g_ActionPrompts.entries[0].callback, ObjHazardJumpStart);
      last = f, ++offered;
    }
  }
  EXPECT_GT(offered, 5);
  EXPECT_LT(last, 30) << "none once it has passed";
  EXPECT_EQ(h->evaded, 1);
  EXPECT_EQ(g_SystemWork->game.playerHp, 1000) << "it passed him by";
}

TEST_F(Hazard, OnlyTheSweepsDodgeIsARankEvent) {
  g_SystemWork->game.difficultyMode = 3;
  ObjEnemyHazard* h = Make();
  ASSERT_NE(h, nullptr);
  g_SystemWork->game.rankPoints = 5000;
  ObjHazardJumpStart(h, 0);
  EXPECT_EQ(g_SystemWork->game.rankPoints, 5000);
  EXPECT_EQ(player_->ownRoutine, ObjHazardJumpRoutine);
  EXPECT_EQ(h->routine[0], HAZARD_RIDE);
  ObjEnemyHazard* k = Make();
  ASSERT_NE(k, nullptr);
  ObjHazardDodgeStart(k, 0);
  EXPECT_NE(g_SystemWork->game.rankPoints, 5000);
  EXPECT_EQ(player_->ownRoutine, ObjHazardDodgeRoutine);
  // The routine is called by hand, so the count is exact: 49 calls keep the player bound and the
  // fiftieth releases him.
  for (int f = 0; f < 49; ++f) ObjHazardDodgeRoutine(player_);
  EXPECT_EQ(services_.playerReleases, 0);
  ObjHazardDodgeRoutine(player_);
  EXPECT_EQ(services_.playerReleases, 1) << "control returns after 50 frames";
  GameProgressFlagSet(54);
  // The jump has put h into its ride, while k was only dodged and keeps its static form, so the
  // flag ends the first and spares the second.
  Frames(1);
  EXPECT_FALSE(UnitIsLive(h)) << "progress flag 54 cancels it";
  EXPECT_TRUE(UnitIsLive(k)) << "a static model stays";
  // The flag is global state, so it is cleared again and cannot cancel a hazard made later.
  GameProgressFlagClear(54);
}

}  // namespace

}  // namespace object_kinds_enemy_objects_test
