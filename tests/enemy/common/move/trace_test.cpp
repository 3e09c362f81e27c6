// Placed enemies against the scripted player, their routine bytes frame by frame (a row where they
// change, and every 20th frame): a hidden start (19) woken by the trigger, and a gunner (39) on a gun of
// the stand-in.
#include "enemy/common/move/move_fixtures.h"

namespace enemy_common_move_trace_test {

namespace {

using move_test::MoveTest;
using move_test::TestGun;

class MoveTraceTest : public MoveTest {
 protected:
  // frames of the pool's pass with the scripted player; `each` runs before each frame.
  std::string Run(EmCommon* u, int frames, const std::function<void(int)>& each,
                  const std::function<std::string()>& extra = nullptr) {
    std::ostringstream rows;
    std::string last;
    for (int frame = 0; frame < frames; ++frame) {
      each(frame);
      Frame(player_);
      std::string key = Bytes4(u) + (extra ? " | " + extra() : "");
      if (key != last || frame % 20 == 0) rows << frame << ": " << key << "\n";
      last = key;
    }
    return rows.str();
  }
};

// Hidden (not drawn, untouchable) until the script's trigger at frame 10; then shown, touchable,
// hunting and choosing in that frame: it runs at the player 6000 ahead (17).
TEST_F(MoveTraceTest, AHiddenStartWokenByTheTrigger) {
  enemy_test::RandScript::Set({});  // every draw 0
  PlayerAt({0, 0, 6000, 1}, 3.1415927f);
  EmCommon* u = Placed(19);
  const std::string trace = Run(
      u, 60, [u](int frame) {
        if (frame == 10) u->placeFlags |= 0x1;
      },
      [u] {
        return std::string("drawn ") + ((u->flags & EM_FLAG_DRAWN) ? "1" : "0") + " hunts " +
               ((u->aiFlags & EM_AI_HUNTING) ? "1" : "0") + " hit " + std::to_string(u->hitRecord.timer);
      });
  const std::string expected =
      "0: 1 2 1 0 | drawn 0 hunts 0 hit 128\n"
      "10: 1 17 0 0 | drawn 1 hunts 1 hit 0\n"
      "11: 1 17 1 0 | drawn 1 hunts 1 hit 0\n"
      "20: 1 17 1 0 | drawn 1 hunts 1 hit 0\n"
      "40: 1 17 1 0 | drawn 1 hunts 1 hit 0\n";
  EXPECT_EQ(trace, expected);
}

// The gunner walks in from behind the gun and mounts it (arrived: the gun starts), settles for 90 frames,
// aims for 90, then fires a 150-frame burst (the sweep from its 30th frame, the shots from its 45th),
// and aims again.
TEST_F(MoveTraceTest, AGunnerOnItsGun) {
  TestGun gun;
  moves.gun = &gun;
  enemy_test::RandScript::Set({});  // every draw 0
  PlayerAt({0, -2000, 12000, 1}, 3.1415927f);
  EmCommon* u = Placed(39);
  size_t swept = 0;
  const std::string trace = Run(u, 480, [](int) {}, [&gun, &swept] {
    const bool sweeping = gun.sweeps.size() != swept;
    swept = gun.sweeps.size();
    return "starts " + std::to_string(gun.starts) + (sweeping ? " sweeping" : "");
  });
  const std::string expected =
      "0: 1 82 1 0 | starts 0\n"
      "20: 1 82 1 0 | starts 0\n"
      "40: 1 82 1 0 | starts 0\n"
      "60: 1 82 1 0 | starts 0\n"
      "72: 1 82 1 0 | starts 1\n"
      "80: 1 82 1 0 | starts 1\n"
      "100: 1 82 1 0 | starts 1\n"
      "120: 1 82 1 0 | starts 1\n"
      "140: 1 82 1 0 | starts 1\n"
      "160: 1 82 1 0 | starts 1\n"
      "163: 1 82 2 0 | starts 1\n"
      "164: 1 82 3 0 | starts 1\n"
      "180: 1 82 3 0 | starts 1\n"
      "200: 1 82 3 0 | starts 1\n"
      "220: 1 82 3 0 | starts 1\n"
      "240: 1 82 3 0 | starts 1\n"
      "255: 1 82 4 0 | starts 1\n"
      "256: 1 82 5 0 | starts 2\n"
      "260: 1 82 5 0 | starts 2\n"
      "280: 1 82 5 0 | starts 2\n"
      "287: 1 82 5 0 | starts 2 sweeping\n"
      "300: 1 82 5 0 | starts 2 sweeping\n"
      "320: 1 82 5 0 | starts 2 sweeping\n"
      "340: 1 82 5 0 | starts 2 sweeping\n"
      "360: 1 82 5 0 | starts 2 sweeping\n"
      "377: 1 82 5 0 | starts 2\n"
      "380: 1 82 5 0 | starts 2\n"
      "400: 1 82 5 0 | starts 2\n"
      "406: 1 82 2 0 | starts 2\n"
      "407: 1 82 3 0 | starts 2\n"
      "420: 1 82 3 0 | starts 2\n"
      "440: 1 82 3 0 | starts 2\n"
      "460: 1 82 3 0 | starts 2\n";
  EXPECT_EQ(trace, expected);
}

}  // namespace

}  // namespace enemy_common_move_trace_test
