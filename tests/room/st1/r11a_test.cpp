// Room 0x11a: the pair placed at set-up follows the previous room, and the two waves come by global
// flags 1 and 0, one entry a step, held back while more than eight enemies live.
#include <gtest/gtest.h>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/room/st1/st1_rooms.h"
#include "room/room_fixture.h"

namespace room_st1_r11a_test {

namespace {

using room_test::RoomTest;
using room_test::Trace;

constexpr uint16_t kRoom = 0x11a;

class R11a : public RoomTest {
 protected:
  void Start(uint16_t previous) {
    Enter(kRoom);
    RoomGetState(kRoom)->flags = 0;
    g_SystemWork->game.previousRoom = previous;
    FlagArrayClear(0), FlagArrayClear(1);
    Init(R11aInit);
  }
  static uint32_t Steps() { return RoomGetState(kRoom)->flags >> 28; }  // room flags 0 to 3
};

TEST_F(R11a, ThePairAtSetUpFollowsThePreviousRoom) {
  Start(0x119);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"ActorFindEnemy 28", "ActorFindEnemy 29"}));
  Trace().clear();
  Start(0x118);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"ActorFindEnemy 22", "ActorFindEnemy 24"}));
}

TEST_F(R11a, EachGlobalFlagReleasesItsWaveOneEntryAFrame) {
  Start(0x118);
  Trace().clear();
  RoomFrames(R11aFrame, 3);
  EXPECT_TRUE(Trace().empty());
  FlagArraySet(1);
  RoomFrames(R11aFrame, 4);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"ActorFindEnemy 22", "ActorFindEnemy 24"}));
  EXPECT_EQ(Steps(), 0xCu);  // room flags 0 and 1
  Trace().clear();
  FlagArraySet(0);
  RoomFrames(R11aFrame, 4);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"ActorFindEnemy 28", "ActorFindEnemy 29"}));
  EXPECT_EQ(Steps(), 0xFu);
  // The steps survive a re-entry: nothing is released twice.
  Trace().clear();
  Init(R11aInit);
  Trace().clear();
  RoomFrames(R11aFrame, 3);
  EXPECT_TRUE(Trace().empty());
}

TEST_F(R11a, NineLiveEnemiesHoldBothWavesBackAndEightDoNot) {
  Start(0x118);
  std::vector<EnemyBase*> enemies;
  for (int i = 0; i < 9; ++i) {
    enemies.push_back(Character(static_cast<uint8_t>(0x10 + 2 * i), Vec4{0, 0, 0, 1}));
    EmFlagSet(enemies.back(), 5);  // active
  }
  Trace().clear();
  FlagArraySet(0), FlagArraySet(1);
  RoomFrames(R11aFrame, 4);
  EXPECT_TRUE(Trace().empty());
  EXPECT_EQ(Steps(), 0u);
  g_EnemyPool.Release(enemies.back());
  g_EnemyPool.Sweep();
  RoomFrames(R11aFrame, 1);
  EXPECT_EQ(Trace(), (std::vector<std::string>{"ActorFindEnemy 22", "ActorFindEnemy 28"}));
}

}  // namespace

}  // namespace room_st1_r11a_test
