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

namespace enemy_family_family_trace_test {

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

// It notices him within 15000 and shouts (13); at the end of the shout's motion it chooses its walk
// (16), runs toward him (17) and charges (57) when he runs at it within 3500; he stands beyond the
// leap's box at its grab frame, so the leap misses and draws the grab cooldown: its reaches (51) within
// 1100 miss too while the cooldown runs, each ending in the walk (16), and once it turns round (21).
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
      "60: 1 13 1 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target 0 8000\n"
      "70: 1 13 1 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target 0 8000\n"
      "80: 1 13 1 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target 0 8000\n"
      "86: 1 16 0 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target 0 8000\n"
      "87: 1 16 1 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target 0 8000\n"
      "90: 1 16 1 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target 0 8000\n"
      "100: 1 16 1 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target 0 8000\n"
      "110: 1 16 1 0 | sees 1 hunts 1 partner 0 | him 0 0 0 0 | target 0 8000\n"
      "120: 1 16 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 8000\n"
      "130: 1 16 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6500\n"
      "140: 1 16 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "146: 1 17 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "147: 1 17 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "150: 1 17 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "152: 1 57 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "153: 1 57 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "160: 1 57 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "170: 1 57 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "180: 1 57 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "184: 1 16 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "185: 1 16 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "190: 1 16 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "195: 1 51 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "196: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "200: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "210: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "220: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "227: 1 16 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "228: 1 51 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "229: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "230: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "240: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "250: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8247 -1069\n"
      "260: 1 16 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8247 -1069\n"
      "261: 1 51 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8247 -1069\n"
      "262: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8247 -1069\n"
      "270: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8247 -1069\n"
      "280: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8247 -1069\n"
      "290: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8247 -1069\n"
      "293: 1 16 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8247 -1069\n"
      "294: 1 51 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8247 -1069\n"
      "295: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8247 -1069\n"
      "300: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8229 -1054\n"
      "310: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8229 -1054\n"
      "320: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "326: 1 21 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "327: 1 51 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "328: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "330: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "340: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "350: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "359: 1 16 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "360: 1 51 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "361: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "370: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 0 6000\n"
      "380: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8229 -1054\n"
      "390: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8229 -1054\n"
      "392: 1 16 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8229 -1054\n"
      "393: 1 51 0 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8229 -1054\n"
      "394: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8229 -1054\n"
      "400: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8229 -1054\n"
      "410: 1 51 1 0 | sees 1 hunts 1 partner 0 | him 0 3 0 0 | target 8229 -1054\n";
  EXPECT_EQ(Run(false, 420), expected);
}

// From the first frame after the call (calling out is no waiting state) the partner is the prey; after
// the shout it walks (16), runs toward her (17), walks (16) and reaches (51) within 1100; the player,
// who stands in its box at a grab frame (235), is caught first: the front hold (52) finishes him at its
// frame 35 (271) and follows into the bite (step 3).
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
      "60: 1 13 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "70: 1 13 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "80: 1 13 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "86: 1 16 0 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "87: 1 16 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "90: 1 16 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "100: 1 16 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "110: 1 16 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "120: 1 16 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "130: 1 16 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "140: 1 16 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "146: 1 17 0 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "147: 1 17 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "150: 1 17 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "160: 1 17 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "170: 1 17 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "172: 1 16 0 212 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "173: 1 16 1 212 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "180: 1 16 1 212 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "186: 1 51 0 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "187: 1 51 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "190: 1 51 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "200: 1 51 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "210: 1 51 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "218: 1 16 0 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "219: 1 51 0 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "220: 1 51 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "230: 1 51 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "235: 1 52 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "240: 1 52 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "250: 1 52 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "260: 1 52 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "270: 1 52 1 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "271: 1 52 2 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "272: 1 52 3 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "280: 1 52 3 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n"
      "290: 1 52 3 0 | sees 1 hunts 1 partner 1 | her 0 0 0 0 | target 1500 5000\n";
  EXPECT_EQ(Run(true, 300), expected);
}

}  // namespace

}  // namespace enemy_family_family_trace_test
