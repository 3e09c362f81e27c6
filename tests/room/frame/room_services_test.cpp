// The scenario services the stage-2 rooms reach that no room of stage 1 did: an area tied to a placed
// scenery object (AreaLinkEtc) and the leave callback, which every room's set-up clears.
#include <gtest/gtest.h>

#include "prog/object/etc/etc_slots.h"
#include "prog/scenario/area/area_etc.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "room/room_fixture.h"

namespace room_frame_room_services_test {

namespace {

using room_test::RoomTest;

class RoomServices : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    EtcReset();
    record_.assign(64, 0);
    scenario_test::PutLE16(record_, ETS_INSTANCE, kInstance);
    unit_ = Character(0x55, Vec4{0, 0, 0, 1});
    EtcSlotRecord(kInstance, record_.data(), unit_);
    scene_test::AreaDef a;
    a.id = kArea;
    a.x = 5000.0f;  // away from the player
    Build({a});
    Enter(0x204);
    *Word() = 0;
  }
  void TearDown() override {
    EtcReset();
    RoomTest::TearDown();
  }
  static uint16_t* Word() { return RoomGetEtcWord(kInstance, 0x204); }
  static constexpr uint16_t kInstance = 43;
  static constexpr int kArea = 8;
  scenario_test::Bytes record_;
  EnemyBase* unit_ = nullptr;
};

TEST_F(RoomServices, AnAreaTiedInModeOneStaysOffUntilItsInstanceIsUsedUpThenComesOn) {
  AreaLinkEtc(kArea, kInstance, 1);
  EXPECT_EQ(AreaIsEnabled(kArea), 0);
  Frames(2);
  EXPECT_EQ(AreaIsEnabled(kArea), 0);
  *Word() |= 0x1;  // the instance's end (a panel broken, a crate opened)
  Frame();
  EXPECT_NE(AreaIsEnabled(kArea), 0);
  AreaEnable(kArea, 0);
  Frame();
  EXPECT_EQ(AreaIsEnabled(kArea), 0) << "untied once it switched";
}

TEST_F(RoomServices, TheOtherModeIsTheOtherWayRoundAndAUsedUpInstanceSwitchesAtOnce) {
  AreaLinkEtc(kArea, kInstance, 0);
  EXPECT_NE(AreaIsEnabled(kArea), 0);
  *Word() |= 0x1;
  Frame();
  EXPECT_EQ(AreaIsEnabled(kArea), 0);
  AreaEnable(kArea, 0);
  AreaLinkEtc(kArea, kInstance, 1);  // already used up: on at once, nothing left to wait for
  EXPECT_NE(AreaIsEnabled(kArea), 0);
}

TEST_F(RoomServices, AMissingAreaOrInstanceChangesNothing) {
  AreaLinkEtc(kArea, 44, 1);  // no such instance
  EXPECT_NE(AreaIsEnabled(kArea), 0);
  AreaLinkEtc(99, kInstance, 1);  // no such area
  g_EnemyPool.Release(unit_);
  AreaLinkEtc(kArea, kInstance, 1);  // its unit is gone
  EXPECT_NE(AreaIsEnabled(kArea), 0);
}

int g_left = 0;
void Left(uint32_t value) { g_left += static_cast<int>(value); }

TEST_F(RoomServices, TheLeaveCallbackRunsOnceAtTheLeaveAndEveryRoomSetUpClearsIt) {
  g_left = 0;
  SceSetLeaveHook(Left, 5);
  RoomExitCallbacksRun();
  RoomExitCallbacksRun();
  EXPECT_EQ(g_left, 5);
  SceSetLeaveHook(Left, 7);
  SceSetupRoom();  // the next room's set-up: the last room's hook is gone
  RoomExitCallbacksRun();
  EXPECT_EQ(g_left, 5);
}

}  // namespace

}  // namespace room_frame_room_services_test
