// Room 0x50b: the carrier bound only inside the cut-in (flag 0), taking the item kills the glow and
// records flag 1; a return after the item: no cut-in, sound set 1 at once, area 0 runs its own handler,
// area 26 binds entries 162 and 164; a return after the cut-in before the item: area 26 brings in 161,
// 163, 165, 166; progress flag 194 from shop flag 149 once the item is taken.
#include <gtest/gtest.h>

#include <vector>

#include "prog/room/st5/st5_rooms.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/scenario/area/area.h"
#include "room/st5/st5mid_fixture.h"
#include "room/st5/st5mid_files.h"

namespace {

using room_test::Flag;
using room_test::St5MidTest;

constexpr uint16_t kRoom = 0x50b;

class R50b : public St5MidTest {
 protected:
  void SetUp() override {
    St5MidTest::SetUp();
    InRoom(kRoom);
  }
  void TearDown() override {
    GameProgressFlagClear(194);
    St5MidTest::TearDown();
  }
  void Start(uint32_t flags) {
    ClearScene();
    Build({ScriptArea(0), ScriptArea(25), ScriptArea(26)});
    PlayerAway();
    for (int n = 0; n < 170; ++n) g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE] = 0;
    EntryRange(160, 168);
    St3Test::Start(kRoom, flags, room_test::R50bFile(), R50bInit);
  }
};

// The cut-in binds the carrier (flag 0), plays on camera 12 and arms areas 26 and 0 at its end.
TEST_F(R50b, TheCutInBindsTheCarrierAndArmsTheLaterAreas) {
  Start(0);
  EXPECT_FALSE(Created(160)) << "bound only inside the cut-in";
  PlayerTo(At(25));
  RoomFrames(R50bFrame, 20);
  EXPECT_EQ(RoomGetState(kRoom)->flags & (Flag(0) | Flag(2)), Flag(0) | Flag(2));
  EXPECT_TRUE(Created(160));
  EXPECT_TRUE(Created(167) && Created(168));
  EXPECT_TRUE(Traced("CamSetById 12"));
  EXPECT_FALSE(FlagArrayTest(2)) << "the cut-in's flag cleared at its end";
  PlayerTo(At(26));
  RoomFrames(R50bFrame, 8);
  EXPECT_EQ(CreatedOf({161, 162, 163, 164, 165, 166}), (std::vector<int>{161, 163, 165, 166}));
}

// Entered again after the item was taken: no cut-in, sound set 1 at once, area 26 binds 162 and 164,
// area 0 runs its own handler; shop flag 149 then gives progress flag 194.
TEST_F(R50b, AReturnAfterTheItemRebuildsTheLaterRoom) {
  Start(Flag(0) | Flag(1) | Flag(2));
  EXPECT_TRUE(Traced("BgmSetRoomSoundSet"));
  PlayerTo(At(25));
  RoomFrames(R50bFrame, 4);
  EXPECT_FALSE(Created(160));
  PlayerTo(At(26));
  RoomFrames(R50bFrame, 6);
  EXPECT_EQ(CreatedOf({161, 162, 163, 164, 165, 166}), (std::vector<int>{162, 164}));
  PlayerTo(At(0));
  RoomFrames(R50bFrame, 4);
  EXPECT_TRUE(Traced("AreaTrigger"));
  EXPECT_EQ(GameProgressFlagTest(194), 0u);
  ShopFlagSet(149);
  RoomFrames(R50bFrame, 1);
  EXPECT_NE(GameProgressFlagTest(194), 0u);
  for (uint32_t& w : g_SystemWork->game.shopFlags) w = 0;
}

// Entered again after the cut-in but before the item: the carrier is not bound again, the door area
// shows message 0.
TEST_F(R50b, AReturnBeforeTheItemBindsNoCarrier) {
  scene_test::Recorded() = scene_test::Calls{};
  Start(Flag(0) | Flag(2));
  PlayerTo(At(25));
  RoomFrames(R50bFrame, 4);
  EXPECT_FALSE(Created(160));
  PlayerTo(At(0));
  RoomFrames(R50bFrame, 4);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{0});
  EXPECT_FALSE(Traced("AreaTrigger"));
}

}  // namespace
