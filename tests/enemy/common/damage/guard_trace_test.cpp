// A guard against the scripted player, headless, every draw 0, through the real intake, choosers,
// damage and death routines: he walks in and stops 6000 away, and the test shoots it in the body every
// 20 frames until it dies. The routine bytes and hit points at every change are compared with the table.
#include <gtest/gtest.h>

#include <sstream>

#include "enemy/common/react_fixtures.h"
#include "prog/world/maths/game_math.h"

namespace enemy_common_damage_guard_trace_test {

namespace {

using enemy_test::ScriptedPlayer;
using react_test::Bytes4;
using react_test::RandScript;
using react_test::ReactTest;

class GuardTraceTest : public ReactTest {};

TEST_F(GuardTraceTest, AGuardShotEveryTwentyFramesUntilItDies) {
  ScriptedPlayer* player = NewPlayer();
  player->script = [](int f) {
    ScriptedPlayer::Pose p;
    p.routine[0] = 0;
    p.position = Vec4{0, 0, std::fmax(20000.0f - 200.0f * f, 6000.0f), 1}, p.yaw = kMathPi;
    return p;
  };
  RandScript::Set({});
  EmCommon* u = WithMotions({{37, 12}, {39, 12}, {86, 12}, {88, 12}, {102, 80}});
  u->hp = u->hpMax = 500;
  u->SetDropItem(44, 1, 0, 0, 0);
  std::ostringstream rows;
  std::string last;
  for (int frame = 1; frame <= 400; ++frame) {
    if (frame % 20 == 0 && u->hp > 0) {
      const Vec4 from = player->position;
      Hit(u, 2, 2, EmDist2(from, u->position), Vec4{from.x, 1000, from.z, 1});
    }
    player->Step();
    g_EnemyPool.MoveAll();
    std::ostringstream key;
    key << Bytes4(u) << " | hp " << u->hp << " hunts " << ((u->aiFlags & EM_AI_HUNTING) ? 1 : 0);
    if (key.str() != last) rows << frame << ": " << key.str() << "\n";
    last = key.str();
    if (u->routine[0] == EM_ROUTINE_DYING && u->routine[1] == 3) break;
  }
  // The first shot (20) makes it flinch and hunt; each flinch ends in the action choice, which runs at
  // him (17), so the next shots meet it on the move and it flinches running (damage 2); the fourth
  // kills: it collapses where it stands (death 2, 80 frames), records the kill and drops the item as a
  // corpse (160) and, in a room that keeps no corpses, sinks (162).
  EXPECT_EQ(rows.str(),
            "1: 1 0 1 0 | hp 500 hunts 0\n"
            "20: 2 0 1 0 | hp 351 hunts 1\n"
            "32: 1 17 0 0 | hp 351 hunts 1\n"
            "33: 1 17 1 0 | hp 351 hunts 1\n"
            "40: 2 2 1 0 | hp 206 hunts 1\n"
            "52: 1 17 0 0 | hp 206 hunts 1\n"
            "53: 1 17 1 0 | hp 206 hunts 1\n"
            "60: 2 2 1 0 | hp 61 hunts 1\n"
            "72: 1 17 0 0 | hp 61 hunts 1\n"
            "73: 1 17 1 0 | hp 61 hunts 1\n"
            "80: 3 2 1 0 | hp 0 hunts 1\n"
            "160: 3 0 0 1 | hp 0 hunts 1\n"
            "161: 3 0 1 1 | hp 0 hunts 1\n"
            "162: 3 3 0 0 | hp 0 hunts 1\n");
  EXPECT_EQ(react.drops.size(), 1u) << "the item, once";
}

}  // namespace

}  // namespace enemy_common_damage_guard_trace_test
