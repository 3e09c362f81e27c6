// A placed common enemy against the scripted player: its set-up and first 30 frames, the routine
// bytes and the timers frame by frame, compared with the table below. The player walks in from 20000
// running its normal routine (which holds the attack cooldown at 5) for 15 frames, then stands (the
// enemy sees him all the way and notices him as he comes within 15000: it calls out); at
// frame 20 it shoots the enemy with a weapon that kills (the least intake takes the table's damage),
// and the enemy dies: the kill is recorded, counted and the item dropped once.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "enemy/enemy_fixtures.h"
#include "prog/enemy/lib/em_set.h"

namespace enemy_common_em_common_trace_test {

namespace {

using enemy_test::EnemyTest;
using enemy_test::RandScript;
using enemy_test::ScriptedPlayer;

class EmCommonTraceTest : public EnemyTest {};

TEST_F(EmCommonTraceTest, SetUpAndThirtyFrames) {
  ScriptedPlayer* player = NewPlayer();
  player->script = [](int frame) {
    ScriptedPlayer::Pose p;
    p.position = Vec4{0, 0, 20000.0f - 500.0f * frame, 1};
    p.yaw = 3.1415927f;
    p.routine[0] = frame < 15 ? 1 : 0;
    return p;
  };
  EmCommon* u = NewCommon(0x10, 0);
  u->setNumber = 3;
  u->startKind = 0;
  u->SetDropItem(0, 0, 0, 0, 0);  // a random drop
  // The set-up's draws (the scale, the gait, the five timers) and the drop's; then 0 for every draw.
  RandScript::Set({0, 0, 64, 1, 100, 10, 20, 1, 40});
  std::ostringstream rows;
  for (int frame = 0; frame <= 30; ++frame) {
    if (frame == 20) {
      const Vec4 at{0, 900, 0, 1};
      EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, 5, &at, 0, &u->hitShape);
    }
    Frame(player);
    rows << frame << ": " << int(u->routine[0]) << " " << int(u->routine[1]) << " " << int(u->routine[2]) << " "
         << int(u->routine[3]) << " | hp " << u->hp << " pursuit " << u->pursuitTimer << " cooldown "
         << u->attackCooldown << " unseen " << u->unseenFrames << " fade " << int(u->shadowFade) << " hit "
         << int(u->hitRecord.timer) << " recent " << u->recentHitTimer << "\n";
  }
  // Frame 0 is the set-up (it runs after the frame's timers); the hit of frame 20 is taken by the intake
  // at the top of that frame's Move, before the timers count it down: the blast kills and knocks down
  // (damage sub-state 4, its motion absent from this package, so it ends at once), the corpse records
  // the kill and drops the item (21) and, in a room that keeps no corpses, sinks (23).
  const std::string expected =
      "0: 1 0 1 0 | hp 500 pursuit 250 cooldown 0 unseen 0 fade 8 hit 0 recent 0\n"
      "1: 1 0 1 0 | hp 500 pursuit 249 cooldown 5 unseen 0 fade 16 hit 0 recent 0\n"
      "2: 1 0 1 0 | hp 500 pursuit 248 cooldown 5 unseen 0 fade 24 hit 0 recent 0\n"
      "3: 1 0 1 0 | hp 500 pursuit 247 cooldown 5 unseen 0 fade 32 hit 0 recent 0\n"
      "4: 1 0 1 0 | hp 500 pursuit 246 cooldown 5 unseen 0 fade 40 hit 0 recent 0\n"
      "5: 1 0 1 0 | hp 500 pursuit 245 cooldown 5 unseen 0 fade 48 hit 0 recent 0\n"
      "6: 1 0 1 0 | hp 500 pursuit 244 cooldown 5 unseen 0 fade 56 hit 0 recent 0\n"
      "7: 1 0 1 0 | hp 500 pursuit 243 cooldown 5 unseen 0 fade 64 hit 0 recent 0\n"
      "8: 1 0 1 0 | hp 500 pursuit 242 cooldown 5 unseen 0 fade 72 hit 0 recent 0\n"
      "9: 1 0 1 0 | hp 500 pursuit 241 cooldown 5 unseen 0 fade 80 hit 0 recent 0\n"
      "10: 1 0 1 0 | hp 500 pursuit 240 cooldown 5 unseen 0 fade 88 hit 0 recent 0\n"
      "11: 1 13 0 0 | hp 500 pursuit 239 cooldown 5 unseen 0 fade 96 hit 0 recent 0\n"
      "12: 1 13 1 0 | hp 500 pursuit 238 cooldown 5 unseen 0 fade 104 hit 0 recent 0\n"
      "13: 1 13 1 0 | hp 500 pursuit 237 cooldown 5 unseen 0 fade 112 hit 0 recent 0\n"
      "14: 1 13 1 0 | hp 500 pursuit 236 cooldown 5 unseen 0 fade 120 hit 0 recent 0\n"
      "15: 1 13 1 0 | hp 500 pursuit 235 cooldown 4 unseen 0 fade 128 hit 0 recent 0\n"
      "16: 1 13 1 0 | hp 500 pursuit 234 cooldown 3 unseen 0 fade 136 hit 0 recent 0\n"
      "17: 1 13 1 0 | hp 500 pursuit 233 cooldown 2 unseen 0 fade 144 hit 0 recent 0\n"
      "18: 1 13 1 0 | hp 500 pursuit 232 cooldown 1 unseen 0 fade 152 hit 0 recent 0\n"
      "19: 1 13 1 0 | hp 500 pursuit 231 cooldown 0 unseen 0 fade 160 hit 0 recent 0\n"
      "20: 2 4 1 0 | hp 0 pursuit 230 cooldown 0 unseen 0 fade 168 hit 5 recent 299\n"
      "21: 3 0 0 1 | hp 0 pursuit 229 cooldown 0 unseen 0 fade 176 hit 2 recent 298\n"
      "22: 3 0 1 1 | hp 0 pursuit 228 cooldown 0 unseen 0 fade 184 hit 1 recent 297\n"
      "23: 3 3 0 0 | hp 0 pursuit 227 cooldown 0 unseen 0 fade 192 hit 0 recent 296\n"
      "24: 3 3 1 0 | hp 0 pursuit 226 cooldown 0 unseen 0 fade 200 hit 0 recent 295\n"
      "25: 3 3 1 0 | hp 0 pursuit 225 cooldown 0 unseen 0 fade 208 hit 0 recent 294\n"
      "26: 3 3 1 0 | hp 0 pursuit 224 cooldown 0 unseen 0 fade 216 hit 0 recent 293\n"
      "27: 3 3 1 0 | hp 0 pursuit 223 cooldown 0 unseen 0 fade 224 hit 0 recent 292\n"
      "28: 3 3 1 0 | hp 0 pursuit 222 cooldown 0 unseen 0 fade 232 hit 0 recent 291\n"
      "29: 3 3 1 0 | hp 0 pursuit 221 cooldown 0 unseen 0 fade 240 hit 0 recent 290\n"
      "30: 3 3 1 0 | hp 0 pursuit 220 cooldown 0 unseen 0 fade 248 hit 0 recent 289\n";
  EXPECT_EQ(rows.str(), expected);
  EXPECT_EQ(EmSetIsKilled(3, -1), 1);
  EXPECT_EQ(g_SystemWork->game.chapterKills, 1u);
  EXPECT_EQ(services.drops.size(), 1u);
  EXPECT_FALSE(EmFlagTest(u, EM_STATE_AWAKE));
}

}  // namespace

}  // namespace enemy_common_em_common_trace_test
