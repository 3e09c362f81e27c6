// Room 0x30e: progress flag 77 swaps the first set of enemies for the second; the music starts at once
// before it, and afterwards follows the fight.
#include <gtest/gtest.h>

#include <string>

#include "prog/enemy/lib/em_set.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r30e_test {

namespace {

using room_test::St3Test;

constexpr uint16_t kRoom = 0x30e;

class R30e : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
    ClearScene();
    for (int n = 112; n <= 123; ++n) SetEntry(n);
  }
  void TearDown() override {
    GameProgressFlagClear(77);
    St3Test::TearDown();
  }
  void Start() { St3Test::Start(kRoom, 0, {}, R30eInit); }
  static bool Placed(int n) { return g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] & 1u; }
};

// Before item 131: both sets keep their placement bits, none of the second is made, the music at once.
// After it: 112 to 117 lose bit 0, 118 to 123 are made in order, and the music waits.
TEST_F(R30e, ProgressFlag77SwapsTheSets) {
  for (bool taken : {false, true}) {
    SCOPED_TRACE(taken ? "taken" : "not taken");
    ClearScene();
    for (int n = 112; n <= 123; ++n) SetEntry(n);
    if (taken) GameProgressFlagSet(77);
    else GameProgressFlagClear(77);
    Start();
    RoomFrames(R30eFrame, 2);
    for (int n = 112; n <= 117; ++n) EXPECT_EQ(Placed(n), !taken) << n;
    EXPECT_EQ(Calls("ActorFindEnemy"), taken ? 6 : 0);
    if (taken) {
      EXPECT_EQ(Lines("ActorFindEnemy").front(), "ActorFindEnemy 118 made");
      EXPECT_EQ(Lines("ActorFindEnemy").back(), "ActorFindEnemy 123 made");
    }
    EXPECT_EQ(Traced("BgmRoomPlay"), !taken);
  }
}

// The second state's music: not before frame 30 even with an enemy there, not without a live one, then
// faded out once no enemy of types 16 to 32 is left.
TEST_F(R30e, TheFightMusicWaitsForAnEnemyAndEndsWithTheLast) {
  GameProgressFlagSet(77);
  for (int n = 118; n <= 123; ++n) SetEntry(n, 0);  // entries that make nobody
  Start();
  RoomFrames(R30eFrame, 40);
  EXPECT_FALSE(Traced("BgmRoomPlay")) << "no live enemy";
  EnemyBase* e = Fighter(Vec4{500.0f, 0.0f, 0.0f, 1.0f}, true);
  ASSERT_NE(e, nullptr);
  ASSERT_TRUE(FramesUntil(R30eFrame, "BgmRoomPlay", 3));
  RoomFrames(R30eFrame, 5);
  EXPECT_FALSE(Traced("BgmRoomStop"));
  ReleaseCharacters();
  EXPECT_TRUE(FramesUntil(R30eFrame, "BgmRoomStop", 3));


  ClearScene();
  Start();
  Fighter(Vec4{500.0f, 0.0f, 0.0f, 1.0f}, true);
  RoomFrames(R30eFrame, 29);
  EXPECT_FALSE(Traced("BgmRoomPlay")) << "30 frames first";
  EXPECT_TRUE(FramesUntil(R30eFrame, "BgmRoomPlay", 3));
}

}  // namespace

}  // namespace room_st3_r30e_test
