// A common enemy against the scripted player, headless, the draws scripted (every draw 0): the routine
// bytes, the sight, hunting and partner-target bits of aiFlags and the move target, at every tenth
// frame and at every frame where the routine or a bit changes, compared with the tables below. The
// player walks in from 20000 (200 a frame), stops facing away at 8000, then runs at the enemy; the
// second run has the partner standing between them, nearer by route.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "enemy/family/family_fixtures.h"
#include "prog/enemy/family/victims.h"
#include "prog/world/maths/game_math.h"

namespace {

using enemy_test::RandScript;
using enemy_test::ScriptedPlayer;
using family_test::FamilyTest;

class FamilyTraceTest : public FamilyTest {
 protected:
  std::string Run(bool partner) {
    ScriptedPlayer* player = NewPlayer();
    player->script = [](int f) {
      ScriptedPlayer::Pose p;
      p.routine[0] = 0;
      if (f < 60) {
        p.position = Vec4{0, 0, 20000.0f - 200.0f * f, 1}, p.yaw = kMathPi, p.routine[1] = 1;
      } else if (f < 120) {
        p.position = Vec4{0, 0, 8000, 1}, p.yaw = 0.0f;
      } else {
        p.position = Vec4{0, 0, std::fmax(8000.0f - 150.0f * (f - 120), 6000.0f), 1}, p.yaw = kMathPi, p.routine[1] = 3;
      }
      return p;
    };
    if (partner) g_PartnerUnit = enemy_test::Plain(3, {1500, 0, 5000, 1}, 600);
    RandScript::Set({});
    EmCommon* u = SetUpCommon(0x10, 0, 0, 0, {0, 0, 0, 1});
    std::ostringstream rows;
    std::string last;
    for (int frame = 0; frame < 180; ++frame) {
      Frame(player);
      std::ostringstream key;
      key << int(u->routine[0]) << " " << int(u->routine[1]) << " " << int(u->routine[2]) << " " << int(u->routine[3])
          << " | sees " << ((u->aiFlags & EM_AI_SEES_PLAYER) ? 1 : 0) << " hunts "
          << ((u->aiFlags & EM_AI_HUNTING) ? 1 : 0) << " partner " << ((u->aiFlags & EM_AI_PARTNER_TARGET) ? 1 : 0);
      if (key.str() != last || frame % 10 == 0)
        rows << frame << ": " << key.str() << " | target " << std::lround(u->moveTarget.x) << " "
             << std::lround(u->moveTarget.z) << "\n";
      last = key.str();
    }
    return rows.str();
  }
};

// It notices him within 15000 and calls out; 30 frames later it closes in (he faces it); when he runs
// at it within 3500 it charges; then it hunts and reaches for him within 1100.
TEST_F(FamilyTraceTest, AnEnemyNoticesThePlayerCallsOutAndHuntsHim) {
  const std::string expected =
      "0: 1 0 0 0 | sees 1 hunts 0 partner 0 | target 0 20000\n"
      "10: 1 0 0 0 | sees 1 hunts 0 partner 0 | target 0 18000\n"
      "20: 1 0 0 0 | sees 1 hunts 0 partner 0 | target 0 16000\n"
      "26: 1 13 0 0 | sees 1 hunts 1 partner 0 | target 0 14800\n"
      "27: 1 13 1 0 | sees 1 hunts 1 partner 0 | target 0 14600\n"
      "30: 1 13 1 0 | sees 1 hunts 1 partner 0 | target 0 14000\n"
      "40: 1 13 1 0 | sees 1 hunts 1 partner 0 | target 0 12000\n"
      "50: 1 13 1 0 | sees 1 hunts 1 partner 0 | target 0 10000\n"
      "56: 1 17 0 0 | sees 1 hunts 1 partner 0 | target 0 8800\n"
      "60: 1 17 0 0 | sees 1 hunts 1 partner 0 | target 0 8000\n"
      "70: 1 17 0 0 | sees 1 hunts 1 partner 0 | target 0 8000\n"
      "80: 1 17 0 0 | sees 1 hunts 1 partner 0 | target 0 8000\n"
      "90: 1 17 0 0 | sees 1 hunts 1 partner 0 | target 0 8000\n"
      "100: 1 17 0 0 | sees 1 hunts 1 partner 0 | target 0 8000\n"
      "110: 1 17 0 0 | sees 1 hunts 1 partner 0 | target 0 8000\n"
      "120: 1 57 0 0 | sees 1 hunts 1 partner 0 | target 0 8000\n"
      "121: 1 57 1 0 | sees 1 hunts 1 partner 0 | target 0 7850\n"
      "130: 1 57 1 0 | sees 1 hunts 1 partner 0 | target 0 6500\n"
      "140: 1 57 1 0 | sees 1 hunts 1 partner 0 | target 0 6000\n"
      "150: 1 16 0 0 | sees 1 hunts 1 partner 0 | target 0 6000\n"
      "151: 1 51 0 0 | sees 1 hunts 1 partner 0 | target 0 6000\n"
      "152: 1 51 1 0 | sees 1 hunts 1 partner 0 | target 0 6000\n"
      "160: 1 51 1 0 | sees 1 hunts 1 partner 0 | target 0 6000\n"
      "170: 1 51 1 0 | sees 1 hunts 1 partner 0 | target 0 6000\n";
  EXPECT_EQ(Run(false), expected);
}

// From the first frame after the call (calling out is no waiting state) the partner is the prey; within
// 1100 of her it reaches for her (51 with argument 1), and each reach ends in the idle chooser.
TEST_F(FamilyTraceTest, WithThePartnerNearerByRouteItHuntsHer) {
  const std::string expected =
      "0: 1 0 0 0 | sees 1 hunts 0 partner 0 | target 0 20000\n"
      "10: 1 0 0 0 | sees 1 hunts 0 partner 0 | target 0 18000\n"
      "20: 1 0 0 0 | sees 1 hunts 0 partner 0 | target 0 16000\n"
      "26: 1 13 0 0 | sees 1 hunts 1 partner 0 | target 0 14800\n"
      "27: 1 13 1 0 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "30: 1 13 1 0 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "40: 1 13 1 0 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "50: 1 13 1 0 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "56: 1 17 0 0 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "60: 1 17 0 0 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "70: 1 17 0 0 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "80: 1 17 0 0 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "90: 1 17 0 0 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "100: 1 17 0 0 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "109: 1 51 0 1 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "110: 1 51 1 1 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "120: 1 51 1 1 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "130: 1 51 1 1 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "139: 1 16 0 0 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "140: 1 51 0 1 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "141: 1 51 1 1 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "150: 1 51 1 1 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "160: 1 51 1 1 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "170: 1 16 0 0 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "171: 1 51 0 1 | sees 1 hunts 1 partner 1 | target 1500 5000\n"
      "172: 1 51 1 1 | sees 1 hunts 1 partner 1 | target 1500 5000\n";
  EXPECT_EQ(Run(true), expected);
}

}  // namespace
