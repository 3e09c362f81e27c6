// Room 0x40b: set object 6 hidden, entries 122 to 124 the first time area 2 is
// reached, and the item of area 129 taken at area 1 under camera 6, not set up once shop flag 28 holds.
#include <gtest/gtest.h>

#include <vector>

#include "prog/enemy/lib/em_set.h"
#include "prog/room/st4/st4_rooms.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/objects/model_object.h"
#include "room/st4/side_fixture.h"
#include "room/st4/side_files.h"

namespace room_st4_r40b_test {

namespace {

using room_test::Flag;

constexpr uint16_t kRoom = 0x40b;
constexpr uint16_t kItemFlag = 41;

class R40b : public room_test::SideTest {
 protected:
  R40b() : SideTest(kRoom) {}
  void Arrange() override {
    Build({ScriptArea(1, false), PresenceArea(2)}, {TakenBy(129, kItemFlag)});
    SetObjects({{6}});
    for (int e : {122, 123, 124}) SetEntry(e);
  }
  void Start(uint32_t flags) { Enter(R40bInit, room_test::SidePlainFile(), flags, 0x40a); }
};

// Area 2 brings the three once (flag 0); entered again with flag 0 they are not asked for.
TEST_F(R40b, AreaTwoBringsItsGroupOnce) {
  Start(0);
  EXPECT_EQ(SetObjGet(6)->flags & UNIT_DATA_BOUND, 0u);
  RoomFrames(R40bFrame, 5);
  EXPECT_EQ(EmFindBySetNo(122), nullptr);
  PlayerTo(At(2));
  RoomFrames(R40bFrame, 2);
  for (int e : {122, 123, 124}) EXPECT_NE(EmFindBySetNo(e), nullptr) << e;
  EXPECT_NE(RoomFlags() & Flag(0), 0u);
  Reset();
  Start(Flag(0));
  PlayerTo(At(2));
  RoomFrames(R40bFrame, 3);
  EXPECT_EQ(Calls("ActorFindEnemy"), 0);
}

// Area 1 takes the item under camera 6 and switches itself off; with shop flag 28 the item area and
// area 1 are left as the room data has them.
TEST_F(R40b, TheItemIsTakenUnderItsCameraUntilShopFlag28) {
  Start(0);
  EXPECT_NE(AreaIsEnabled(129), 0);
  PlayerTo(At(1));
  ASSERT_TRUE(FramesUntil(R40bFrame, "CamSetById 6", 3));
  PlayerAway();
  RoomFrames(R40bFrame, 30);
  EXPECT_NE(AreaIsItemTaken(129), 0);
  EXPECT_EQ(AreaIsEnabled(1), 0);
  EXPECT_EQ(SceEventLockDepth(), 0);

  Reset();
  ShopFlagOn(28);
  AreaEnable(129, 0);
  Start(0);
  EXPECT_EQ(AreaIsEnabled(129), 0);
  PlayerTo(At(1));
  RoomFrames(R40bFrame, 5);
  EXPECT_FALSE(Traced("CamSetById 6"));
}

}  // namespace

}  // namespace room_st4_r40b_test
