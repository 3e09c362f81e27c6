// The grab-hold and scripted head-burst move states of the common family: the hold's damage by variant
// and placement, the player's hit points over a whole front hold with the bite of its victim routine,
// the dying player who cannot break free, the damage of a throw-off by the mash count, the rear hold
// broken from outside, and the head burst at frame 201.
#include <gtest/gtest.h>

#include <sstream>

#include "enemy/common/react_fixtures.h"
#include "prog/enemy/common/move/holds.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"

namespace enemy_common_move_holds_test {

namespace {

using enemy_test::ScriptedPlayer;
using react_test::Bytes4;
using react_test::RandScript;
using react_test::ReactTest;

class HoldsTest : public ReactTest {
 protected:
  void TearDown() override {
    SysFlagClear(EM_SYS_FLAG_FULL_BLOW);
    StatFlagClear(48);
    StatFlagClear(50);
    CamSetOverride(nullptr);  // the holds' close-up cameras are the frame's override
    ReactTest::TearDown();
  }
  // The player standing in front of the enemy, facing it; his script keeps the hit points he has.
  ScriptedPlayer* Held(float z = 470.0f) {
    ScriptedPlayer* p = NewPlayer();
    p->script = [z](int) {
      ScriptedPlayer::Pose pose;
      pose.position = Vec4{0, 0, z, 1}, pose.yaw = kMathPi;
      pose.routine[0] = 0;
      pose.hp = g_SystemWork->game.playerHp;
      return pose;
    };
    p->Step();
    return p;
  }
  // The victim's own frame: the routine the enemy handed him, else his script.
  static void VictimFrame(ScriptedPlayer* p) {
    if (p->routine[0] == 4 && p->ownRoutine)
      p->ownRoutine(p);
    else
      p->Step();
  }
  EmCommon* Holder(uint8_t sub) {
    EmCommon* u = WithMotions({{654, 60}, {655, 60}, {657, 60}, {659, 60}, {660, 60}, {662, 60}, {663, 60}, {664, 60}});
    EmSetMove(u, sub);
    return u;
  }
};

TEST_F(HoldsTest, TheHoldHurtsByTheGrabRate) {
  EmCommon* u = Standing();
  struct Case {
    uint8_t variant;
    uint32_t placeFlags;
    bool fullBlow;
    int damage;
  } cases[] = {
      {0, 0, false, 10}, {7, 0, false, 11}, {8, 0, false, 15}, {9, 0, false, 13}, {14, 0, false, 16}, {25, 0, false, 16},
      {22, 0, false, 10}, {0, 0x4, false, 6}, {8, 0x4, false, 8}, {0, 0x4, true, 10},
  };
  for (const Case& c : cases) {
    u->variant = c.variant, u->placeFlags = c.placeFlags;
    if (c.fullBlow)
      SysFlagSet(EM_SYS_FLAG_FULL_BLOW);
    else
      SysFlagClear(EM_SYS_FLAG_FULL_BLOW);
    EXPECT_EQ(EmGrabHoldDamage(u), c.damage) << int(c.variant) << " " << c.placeFlags;
  }
}

TEST_F(HoldsTest, TheThrowOffDamageFollowsTheMashCount) {
  EmCommon* u = Standing();
  struct Case {
    int32_t presses, low, high;
    std::initializer_list<uint32_t> draws;
    int damage;
  } cases[] = {
      {20, 21, 31, {}, 100}, {21, 21, 31, {1}, 9999}, {30, 21, 31, {0}, 100}, {31, 21, 31, {}, 9999},
      {30, 31, 41, {}, 100}, {31, 31, 41, {1}, 9999}, {40, 31, 41, {0}, 100}, {41, 31, 41, {}, 9999},
  };
  for (const Case& c : cases) {
    RandScript::Set(c.draws);
    EXPECT_EQ(EmGrabBreakDamage(u, c.presses, c.low, c.high), c.damage) << c.presses;
  }
  RandScript::Off();
  u->aiFlags |= EM_AI_HEAD_DESTROYED;
  EXPECT_EQ(EmGrabBreakDamage(u, 50, 21, 31), 100) << "a headless enemy always takes 100";
}

// The player's hit points over a whole front hold he does not fight: 10 a frame (keeping 1) until
// the hold's frame 35, then the enemy finishes him (step 2) and his bite victim routine, following it,
// bites 180 at its frame 37; the enemy's hold ends itself (the victim writes none of its bytes).
TEST_F(HoldsTest, ThePlayersHitPointsOverAWholeFrontHold) {
  ScriptedPlayer* p = Held();
  g_SystemWork->game.playerHp = 1000;
  EmCommon* u = Holder(52);
  RandScript::Set({});
  std::ostringstream rows;
  std::string last;
  for (int frame = 0; frame < 200; ++frame) {
    VictimFrame(p);
    g_EnemyPool.MoveAll();
    std::ostringstream key;
    key << Bytes4(u) << " | him " << Bytes4(p);
    if (key.str() != last || frame % 10 == 0) rows << frame << ": " << key.str() << " | hp " << g_SystemWork->game.playerHp << "\n";
    last = key.str();
    if (u->routine[1] != 52) break;
  }
  EXPECT_EQ(rows.str(),
            "0: 1 52 1 0 | him 4 0 0 0 | hp 1000\n"
            "1: 1 52 1 0 | him 4 0 1 0 | hp 990\n"
            "10: 1 52 1 0 | him 4 0 1 0 | hp 900\n"
            "20: 1 52 1 0 | him 4 0 1 0 | hp 800\n"
            "30: 1 52 1 0 | him 4 0 1 0 | hp 700\n"
            "36: 1 52 2 0 | him 4 0 1 0 | hp 640\n"
            "37: 1 52 3 0 | him 4 0 3 0 | hp 640\n"
            "40: 1 52 3 0 | him 4 0 3 0 | hp 640\n"
            "50: 1 52 3 0 | him 4 0 3 0 | hp 640\n"
            "60: 1 52 3 0 | him 4 0 3 0 | hp 640\n"
            "70: 1 52 3 0 | him 4 0 3 0 | hp 640\n"
            "80: 1 52 3 0 | him 4 0 3 0 | hp 460\n"
            "90: 1 52 3 0 | him 4 0 3 0 | hp 460\n"
            "97: 1 18 0 0 | him 4 0 3 0 | hp 460\n");
}

TEST_F(HoldsTest, ADyingPlayerCannotBreakFree) {
  ScriptedPlayer* p = Held();
  g_SystemWork->game.playerHp = 150;
  react.mashPerFrame = 2;
  EmCommon* u = Holder(52);
  for (int frame = 0; frame < 60 && u->routine[2] < 2; ++frame) {
    VictimFrame(p);
    g_EnemyPool.MoveAll();
    if (u->routine[2] == 1) { EXPECT_GE(g_SystemWork->game.playerHp, 1) << "the hold alone keeps one"; }
  }
  EXPECT_GE(react.mash, 10) << "he mashed well";
  EXPECT_EQ(u->routine[2], 2) << "finished, not broken free";
  EXPECT_EQ(g_SystemWork->game.playerHp, 0);
}

TEST_F(HoldsTest, MashingBreaksTheFrontHoldAndThirtyOnePressesKill) {
  struct Case {
    int32_t perFrame;
    bool killed;
  } cases[] = {{1, true}, {0, false}};
  for (const Case& c : cases) {
    ScriptedPlayer* p = Held();
    g_SystemWork->game.playerHp = 1000;
    react.mashPerFrame = c.perFrame;
    EmCommon* u = Holder(52);
    u->hp = 5000;
    int frame = 0;
    for (; frame < 60 && u->routine[2] < 2; ++frame) {
      VictimFrame(p);
      g_EnemyPool.MoveAll();
    }
    VictimFrame(p);
    g_EnemyPool.MoveAll();
    if (c.perFrame) {
      EXPECT_EQ(u->routine[2], 5) << "broken free";
      EXPECT_EQ(u->hp, 0) << "36 presses";
    } else {
      EXPECT_EQ(u->routine[2], 3) << "no presses: finished";
      EXPECT_EQ(u->hp, 5000);
    }
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(p);
  }
}

TEST_F(HoldsTest, TheRearHoldEndsWhenItsStatusFlagIsClearedFromOutside) {
  ScriptedPlayer* p = Held(-190.0f);
  g_SystemWork->game.playerHp = 1000;
  EmCommon* u = Holder(55);
  VictimFrame(p);
  g_EnemyPool.MoveAll();
  ASSERT_EQ(u->routine[2], 1);
  EXPECT_TRUE(StatFlagTest(50));
  StatFlagClear(50);  // cleared from outside (the victim routine sets it again in its own frame)
  g_EnemyPool.MoveAll();
  EXPECT_EQ(u->routine[2], 4) << "released";
}

TEST_F(HoldsTest, TheScriptedHeadBurstsAtFrame201) {
  EmCommon* u = WithMotions({{4, 240}});
  EmSetMove(u, 74);
  u->hp = 500;
  int burst = -1;
  for (int frame = 0; frame < 300 && burst < 0; ++frame) {
    if (frame == 10) u->placeFlags |= 0x1;
    EmMoveScriptedHeadBurst(u);
    EXPECT_EQ(u->hitRecord.timer, 2) << "no hits";
    if (u->aiFlags & EM_AI_HEAD_DESTROYED) burst = frame;
  }
  EXPECT_EQ(u->hp, 3000) << "the revival";
  EXPECT_GE(burst, 10) << "not before the cue";
  EXPECT_NEAR(MotGetTime(&u->motion), 201.0f, 0.5f);
}

}  // namespace

}  // namespace enemy_common_move_holds_test
