// The grab attempts and grab holds: a lunge into the front hold the player breaks free of, traced
// frame by frame; the lunge's direction classes and tracking rate; the hold its check chooses; the
// leap's miss and its cooldown; the struggle hold's drain after its grace and the mash that frees; the
// bomb hold's blast that takes the enemy with it, and the mash that frees; the partner of kind 4 who
// frees herself.
#include <gtest/gtest.h>

#include <sstream>

#include "enemy/common/move/attack_fixtures.h"
#include "prog/enemy/common/damage/em_react_frame.h"
#include "prog/enemy/common/move/grab.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/family/victims.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace enemy_common_move_grab_test {

namespace {

using attack_test::AttackTest;
using attack_test::ScriptedPlayer;
using attack_test::Bytes4;
using enemy_test::RandScript;

class GrabTest : public AttackTest {
 protected:
  void TearDown() override {
    CamSetOverride(nullptr);
    AttackTest::TearDown();
  }
};

// The lunge from 1000 walks him into its box by its grab frame (14): its check takes him into the
// front hold (52), whose bite routine he runs, losing 10 a frame; he mashes a press a frame, so at the
// hold's frame 35 he throws it off (step 4) and is let go; his 36 presses kill it: it dies (3) at the
// end of its fall.
TEST_F(GrabTest, ALungeIntoTheFrontHoldThatThePlayerBreaksFree) {
  ScriptedPlayer* p = Standing({0, 0, 1000, 1}, kMathPi);
  g_SystemWork->game.playerHp = 1000;
  attack.mashPerFrame = 1;
  EmCommon* u = WithEntries({{0x218, 30, {{2, 0x8}, {8, 0x8}, {14, 0x2}}, true}});
  u->aiFlags |= EM_AI_HUNTING;
  u->grabCooldown = 0;  // the set-up draws 0 to 149; the grab test waits for 45
  RandScript::Set({});
  EmSetMove(u, 51);
  std::ostringstream rows;
  std::string last;
  for (int frame = 0; frame < 120; ++frame) {
    Step(p);
    std::ostringstream key;
    key << Bytes4(u) << " | him " << Bytes4(p);
    if (key.str() != last) rows << frame << ": " << key.str() << " | hp " << g_SystemWork->game.playerHp << "\n";
    last = key.str();
    if (u->routine[1] == EM_MOVE_LYING || u->routine[0] != EM_ROUTINE_NORMAL) break;
  }
  EXPECT_EQ(rows.str(),
            "0: 1 51 1 0 | him 0 0 0 0 | hp 1000\n"
            "15: 1 52 1 0 | him 4 0 0 0 | hp 1000\n"
            "16: 1 52 1 0 | him 4 0 1 0 | hp 990\n"
            "51: 1 52 4 0 | him 4 0 1 0 | hp 640\n"
            "52: 1 52 5 1 | him 0 0 0 0 | hp 640\n"
            "112: 3 0 0 1 | him 0 0 0 0 | hp 640\n");
}

TEST_F(GrabTest, TheLungeChoosesItsMotionByTheBearingAndTracksAtARateByRank) {
  struct Case {
    float bearing;
    int cls;
  } cases[] = {{0.0f, 0}, {1.30f, 0}, {1.31f, 2}, {-1.31f, 1}, {1.96f, 2}, {-1.97f, 3}, {3.0f, 3}};
  for (const Case& c : cases) EXPECT_EQ(EmGrabLungeClass(c.bearing), c.cls) << c.bearing;

  // 100 degrees to the negative side: the mirrored side motion, bodyYaw a quarter turn less.
  const float s = -100.0f * kMathPi / 180.0f;
  Standing({1000.0f * std::sin(s), 0, 1000.0f * std::cos(s), 1}, 0.0f);
  EmCommon* u = WithEntries({{0x220, 30}});
  EmSetMove(u, 51);
  SetRank(3);
  g_EnemyPool.MoveAll();
  EXPECT_EQ(u->stateWord, 1);
  EXPECT_TRUE(u->motion.playFlags & MOT_PLAY_MIRRORED);
  EXPECT_NEAR(u->bodyYaw, -kMathHalfPi, 1e-5f);
  EXPECT_NEAR(u->yawStep, kMathPi / 30.0f, 1e-6f) << "a third below rank 4";
  SetRank(4);
  EXPECT_NEAR(EmGrabLungeRate(), kMathPi / 10.0f, 1e-6f);
}

// The lunge's check at its grab frame: player kind 1 struggles (54); else the front hold (52) unless
// the enemy stands behind him with the partner about, or holds a kind-9 object: then the bomb hold
// (56) with the fuse burning, the rear hold (55) without.
TEST_F(GrabTest, TheLungesCheckChoosesTheHold) {
  struct Case {
    float hisYaw;  // 0: he faces away (the enemy is behind him)
    bool partner;
    uint8_t held;
    int32_t fuse;
    uint8_t playerKind;
    uint8_t hold;
  } cases[] = {
      {kMathPi, false, 0, 0, 0, 52}, {0.0f, false, 0, 0, 0, 52}, {0.0f, true, 0, 0, 0, 55},
      {0.0f, true, 9, 100, 0, 56},   {kMathPi, false, 9, 100, 0, 56}, {kMathPi, false, 9, 0, 0, 55},
      {kMathPi, true, 0, 0, 1, 54},
  };
  EnemyBase* her = enemy_test::Plain(3, {0, 0, -8000, 1}, 600);
  for (const Case& c : cases) {
    ScriptedPlayer* p = Standing({0, 0, 400, 1}, c.hisYaw);
    EmCommon* u = WithEntries({});
    g_PartnerUnit = c.partner ? her : nullptr;
    g_SystemWork->game.playerKind = c.playerKind;
    u->aiFlags |= EM_AI_SEES_PLAYER;
    u->grabCooldown = 0;
    u->heldKind = c.held, u->fuseTimer = c.fuse;
    u->routine[1] = 51, u->routine[2] = 1;
    u->motion.current.events = 0x2;
    EmCommonCheckSeize(u);
    EXPECT_EQ(u->routine[1], c.hold) << c.hisYaw << " " << c.partner << " " << int(c.held) << " " << c.fuse;
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
  }
  g_PartnerUnit = nullptr;
  g_SystemWork->game.playerKind = 0;
}

// A leap that finds nobody in its box at its grab frame ends in the chooser with a cooldown of 300
// plus a draw.
TEST_F(GrabTest, AMissedLeapDrawsItsGrabCooldown) {
  Standing({0, 0, 9000, 1}, kMathPi);
  EmCommon* u = WithEntries({{0x238, 20, {{14, 0x2}}}});
  EmSetMove(u, 57);
  RandScript::Set({77, 77, 77, 77, 77, 77, 77, 77, 77, 77});
  for (int i = 0; i < 30 && u->routine[1] == 57; ++i) g_EnemyPool.MoveAll();
  EXPECT_NE(u->routine[1], 57);
  EXPECT_EQ(u->grabCooldown, 377);
}

// Player kind 1's struggle hold: 40 frames of grace, then 10 a frame until he mashes past 10.
TEST_F(GrabTest, TheStruggleHoldDrainsAfterItsGraceUnlessHeMashesPastTen) {
  struct Case {
    int32_t perFrame;
    int freedAt;  // frame of step 4, -1 never within 80
    int16_t hpAt80;
  } cases[] = {{0, -1, 610}, {1, 51, 890}};
  for (const Case& c : cases) {
    ScriptedPlayer* p = Standing({0, 0, 415, 1}, kMathPi);
    g_SystemWork->game.playerHp = 1000;
    attack.mashPerFrame = c.perFrame;
    EmCommon* u = WithEntries({{0x6a0, 200}, {0x6a4, 200}});
    EmSetMove(u, 54);
    int freed = -1;
    for (int frame = 0; frame < 80; ++frame) {
      Step(p);
      if (freed < 0 && u->routine[2] >= 4) freed = frame;
      if (freed >= 0) break;
    }
    EXPECT_EQ(freed, c.freedAt) << c.perFrame;
    if (c.freedAt < 0) { EXPECT_EQ(g_SystemWork->game.playerHp, c.hpAt80); }
    if (c.freedAt >= 0) { EXPECT_EQ(g_SystemWork->game.playerHp, c.hpAt80) << "eleven frames of drain: the eleventh press frees"; }
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
  }
}

// The bomb hold resets the burning fuse to 150; not freed within 80 frames the object goes off: the
// enemy dies in the blast and vanishes 3 frames later. Mashing past 15 frees him instead.
TEST_F(GrabTest, TheBombHoldBlowsUpTheEnemyUnlessThePlayerMashesPastFifteen) {
  for (int32_t perFrame : {0, 1}) {
    ScriptedPlayer* p = Standing({0, 0, -190, 1}, 0.0f);
    g_SystemWork->game.playerHp = 1000;
    attack.mashPerFrame = perFrame;
    attack.removed.clear();
    EmCommon* u = WithEntries({{0xa50, 200}, {0xa54, 30}});
    ModelObject* bomb = enemy_test::Plain(0x52, {0, 0, 0, 1});
    u->heldObject.Set(bomb), u->heldKind = 9, u->fuseTimer = 400;
    EmSetMove(u, 56);
    Step(p);
    EXPECT_EQ(u->fuseTimer, 149) << "150, counted once";
    EXPECT_TRUE(StatFlagTest(48) && StatFlagTest(50));
    for (int frame = 0; frame < 120 && u->routine[1] == 56 && !u->vanished; ++frame) Step(p);
    if (perFrame == 0) {
      EXPECT_EQ(u->hp, 0);
      EXPECT_EQ(u->vanished, 1);
      EXPECT_FALSE(u->flags & EM_FLAG_DRAWN);
      EXPECT_TRUE(u->aiFlags & EM_AI_INACTIVE);
      ASSERT_EQ(attack.removed.size(), 1u);
      EXPECT_EQ(attack.removed[0], bomb);
      EXPECT_EQ(u->heldObject.Get(), nullptr);
    } else {
      EXPECT_EQ(u->routine[1], EM_MOVE_LYING) << "thrown off, it lies";
      EXPECT_GT(u->hp, 0);
      EXPECT_TRUE(attack.removed.empty());
    }
    StatFlagClear(48), StatFlagClear(50);
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
  }
}

// Partner kind 4 is caught, frees herself with a blow (event 0x1) and knocks the enemy down.
TEST_F(GrabTest, PartnerKindFourFreesHerselfAndKnocksTheEnemyDown) {
  EnemyBase* her = enemy_test::Plain(4, {0, 0, 470, 1}, 600);
  g_PartnerUnit = her;
  EmCommon* u = WithEntries({{0xa3c, 20}, {0xa48, 20, {{8, 0x1}}}});
  EmSetMove(u, 53);
  g_EnemyPool.MoveAll();
  EXPECT_EQ(her->routine[0], 4) << "caught";
  EXPECT_EQ(her->ownRoutine, &PartnerRoutineHeld);
  for (int i = 0; i < 80 && u->routine[1] == 53; ++i) g_EnemyPool.MoveAll();
  EXPECT_EQ(u->routine[1], EM_MOVE_LYING);
  EXPECT_TRUE(u->aiFlags & EM_AI_LYING_ALT);
  EXPECT_FALSE(u->aiFlags & EM_AI_SCALE_ONE);
  g_PartnerUnit = nullptr;
}

}  // namespace

}  // namespace enemy_common_move_grab_test
