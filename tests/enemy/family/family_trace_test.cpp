// A common enemy against the scripted player, headless, the draws scripted (every draw 0), through the
// family's real checks and victim routines: the routine bytes, the sight, hunting and partner-target
// bits of aiFlags, the victim's routine bytes (the player's; the partner's in the second run) and the
// move target, at every tenth frame and at every frame where one of them changes, compared with the
// tables below. The player walks in from 20000 (200 a frame), stops facing away at 8000, then runs at
// the enemy; the second run has the partner standing between them, nearer by route. A victim runs the
// routine an enemy handed it (main routine 4), else its script.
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
  // The victim's own frame: the routine an enemy handed it (main routine 4), else its script.
  static void VictimFrame(EnemyBase* v) {
    if (v->routine[0] == 4 && v->ownRoutine)
      v->ownRoutine(v);
    else if (auto* p = dynamic_cast<ScriptedPlayer*>(v))
      p->Step();
  }
  static std::string Bytes4(const EnemyBase* u) {
    std::ostringstream b;
    b << int(u->routine[0]) << " " << int(u->routine[1]) << " " << int(u->routine[2]) << " " << int(u->routine[3]);
    return b.str();
  }
  std::string Run(bool partner, int frames) {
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
    EnemyBase* her = partner ? enemy_test::Plain(3, {1500, 0, 5000, 1}, 600) : nullptr;
    g_PartnerUnit = her;
    RandScript::Set({});
    EmCommon* u = SetUpCommon(0x10, 0, 0, 0, {0, 0, 0, 1});
    std::ostringstream rows;
    std::string last;
    for (int frame = 0; frame < frames; ++frame) {
      VictimFrame(player);
      if (her) VictimFrame(her);
      g_EnemyPool.MoveAll();
      std::ostringstream key;
      key << Bytes4(u) << " | sees " << ((u->aiFlags & EM_AI_SEES_PLAYER) ? 1 : 0) << " hunts "
          << ((u->aiFlags & EM_AI_HUNTING) ? 1 : 0) << " partner " << ((u->aiFlags & EM_AI_PARTNER_TARGET) ? 1 : 0)
          << " | " << (her ? "her " + Bytes4(her) : "him " + Bytes4(player));
      if (key.str() != last || frame % 10 == 0)
        rows << frame << ": " << key.str() << " | target " << std::lround(u->moveTarget.x) << " "
             << std::lround(u->moveTarget.z) << "\n";
      last = key.str();
    }
    return rows.str();
  }
};

// It notices him within 15000 and calls out; 30 frames later it runs toward him (17) on its real run
// state, charges (57) when he runs at it within 3500, walks (16) and reaches for him (51) within 1100.
// The reach's grab frame seizes him once he stands in its box (192): he faces it, so the front hold (52)
// hands him the bite's routine; he does not mash, so at the hold's frame 35 (228) it finishes him (step
// 2) and his routine follows it into the bite (step 3); when the bite ends (289) it moves off (18) and
// holds (27), letting him go.
TEST_F(FamilyTraceTest, AnEnemyNoticesThePlayerCallsOutAndHuntsHim) {
  const std::string expected =
      "0: 1 0 1 0 | sees 1 hunts 0 partner 0 | him 0 1 0 0 | target 0 20000\n"
      "10: 1 0 1 0 | sees 1 hunts 0 partner 0 | him 0 1 0 0 | target 0 18000\n"
      "20: 1 0 1 0 | sees 1 hunts 0 partner 0 | him 0 1 0 0 | target 0 16000\n"
      "26: 1 13 0 0 | sees 1 hunts 1 partner 0 | him 0 1 0 0 | target 0 14800\n"
      "27: 1 13 1 0 | sees 1 hunts 1 partner 0 | him 0 1 0 0 | target 0 14600\n"
      "30: 1 13 1 0 | sees 1 hunts 1 partner 0 | him 0 1 0 0 | target 0 14000\n"
      "40: 1 13 1 0 | sees 1 hunts 1 partner 0 | him 0 1 0 0 | target 0 12000\n"
      "50: 1 13 1 0 | sees 1 hunts 1 partner 0 | him 0 1 0 0 | target 0 10000\n"
      "56: 1 17 0 0 | sees 1 hunts 1 partner 0 | him 0 1 0 0 | target 0 8800\n"
      "57: 1 17 1 0 | sees 1 hunts 1 partner 0 | him 0 1 0 0 | target 0 8600\n"
      "60: 1 17 1 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target 0 8000\n"
      "70: 1 17 1 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target 0 8000\n"
      "80: 1 17 1 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target 0 8000\n"
      "90: 1 17 1 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target 0 8000\n"
      "100: 1 17 1 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target 0 8000\n"
      "110: 1 17 1 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target 0 8000\n"
      "120: 1 17 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 8000\n"
      "130: 1 17 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6500\n"
      "131: 1 57 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6350\n"
      "132: 1 57 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6200\n"
      "140: 1 57 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "150: 1 57 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "160: 1 57 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "161: 1 16 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "162: 1 51 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "163: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "170: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "180: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "190: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "192: 1 52 1 0 | sees 1 hunts 1 partner 0 | him 4 0 0 0 | target 0 6000\n"
      "193: 1 52 1 0 | sees 1 hunts 1 partner 0 | him 4 0 1 0 | target -27 5984\n"
      "200: 1 52 1 0 | sees 1 hunts 1 partner 0 | him 4 0 1 0 | target -85 5950\n"
      "210: 1 52 1 0 | sees 1 hunts 1 partner 0 | him 4 0 1 0 | target -90 5947\n"
      "220: 1 52 1 0 | sees 1 hunts 1 partner 0 | him 4 0 1 0 | target -90 5947\n"
      "228: 1 52 2 0 | sees 1 hunts 1 partner 0 | him 4 0 1 0 | target -90 5947\n"
      "229: 1 52 3 0 | sees 1 hunts 1 partner 0 | him 4 0 3 0 | target -90 5947\n"
      "230: 1 52 3 0 | sees 1 hunts 1 partner 0 | him 4 0 3 0 | target -90 5947\n"
      "240: 1 52 3 0 | sees 1 hunts 1 partner 0 | him 4 0 3 0 | target -90 5947\n"
      "250: 1 52 3 0 | sees 1 hunts 1 partner 0 | him 4 0 3 0 | target -90 5947\n"
      "260: 1 52 3 0 | sees 1 hunts 1 partner 0 | him 4 0 3 0 | target -90 5947\n"
      "270: 1 52 3 0 | sees 1 hunts 1 partner 0 | him 4 0 3 0 | target -90 5947\n"
      "280: 1 52 3 0 | sees 1 hunts 1 partner 0 | him 4 0 3 0 | target -90 5947\n"
      "289: 1 18 0 0 | sees 1 hunts 1 partner 0 | him 4 0 3 0 | target -90 5947\n"
      "290: 1 27 0 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target -90 5947\n"
      "291: 1 27 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n";
  EXPECT_EQ(Run(false, 300), expected);
}

// From the first frame after the call (calling out is no waiting state) the partner is the prey; it runs
// toward her (17), walks (16) and within 1100 of her reaches (51) until its grab frame finds her in the
// seizing box (186): the carry (58) hands her the carried routine, and she rides on its shoulder,
// struggling (step 2), while the carry lasts; the player is no prey then.
TEST_F(FamilyTraceTest, WithThePartnerNearerByRouteItHuntsHer) {
  const std::string expected =
      "0: 1 0 1 0 | sees 1 hunts 0 partner 0 | her 0 0 0 0 | target 0 20000\n"
      "10: 1 0 1 0 | sees 1 hunts 0 partner 0 | her 0 0 0 0 | target 0 18000\n"
      "20: 1 0 1 0 | sees 1 hunts 0 partner 0 | her 0 0 0 0 | target 0 16000\n"
      "26: 1 13 0 0 | sees 1 hunts 1 partner 0 | her 0 0 0 0 | target 0 14800\n"
      "27: 1 13 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "30: 1 13 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "40: 1 13 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "50: 1 13 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "56: 1 17 0 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "57: 1 17 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "60: 1 17 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "70: 1 17 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "80: 1 17 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "90: 1 17 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "100: 1 17 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "110: 1 17 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "120: 1 17 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "130: 1 17 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "140: 1 17 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "141: 1 16 0 204 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "142: 1 16 1 204 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "150: 1 16 1 204 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "156: 1 51 0 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "157: 1 51 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "160: 1 51 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "170: 1 51 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "180: 1 51 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "186: 1 58 1 0 | sees 1 hunts 1 partner 1 | her 4 0 0 0 | target 1500 5000\n"
      "187: 1 58 1 0 | sees 1 hunts 1 partner 0 | her 4 0 2 0 | target 0 6000\n"
      "190: 1 58 1 0 | sees 1 hunts 1 partner 0 | her 4 0 2 0 | target 0 6000\n"
      "200: 1 58 1 0 | sees 1 hunts 1 partner 0 | her 4 0 2 0 | target 0 6000\n"
      "210: 1 58 1 0 | sees 1 hunts 1 partner 0 | her 4 0 2 0 | target 0 6000\n"
      "220: 1 58 1 0 | sees 1 hunts 1 partner 0 | her 4 0 2 0 | target 0 6000\n"
      "230: 1 58 1 0 | sees 1 hunts 1 partner 0 | her 4 0 2 0 | target 0 6000\n"
      "240: 1 58 1 0 | sees 1 hunts 1 partner 0 | her 4 0 2 0 | target 0 6000\n"
      "250: 1 58 1 0 | sees 1 hunts 1 partner 0 | her 4 0 2 0 | target 0 6000\n"
      "260: 1 58 1 0 | sees 1 hunts 1 partner 0 | her 4 0 2 0 | target 0 6000\n"
      "270: 1 58 1 0 | sees 1 hunts 1 partner 0 | her 4 0 2 0 | target 0 6000\n"
      "280: 1 58 1 0 | sees 1 hunts 1 partner 0 | her 4 0 2 0 | target 0 6000\n"
      "290: 1 58 1 0 | sees 1 hunts 1 partner 0 | her 4 0 2 0 | target 0 6000\n";
  EXPECT_EQ(Run(true, 300), expected);
}

}  // namespace
