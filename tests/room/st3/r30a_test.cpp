// Room 0x30a: the lift's rides both ways with the player and a near or far partner, the ride's end on
// both the move and the cameras, the one-time scene of area 3, the exit entry with progress flag 52 and
// the lift without its platform.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r30a_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x30a;
constexpr uint32_t kExitScene = Flag(0), kScene10 = Flag(1);
constexpr float kRise = 11656.0f;
// Where a ride to the far end puts the player; the partner's distance is measured from there.
constexpr float kStandX = 37103.0f, kStandZ = 27200.0f;

class R30a : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
    Reset();
  }
  void TearDown() override {
    GameProgressFlagClear(52);
    St3Test::TearDown();
  }
  void Reset() {
    ClearScene();
    g_PartnerUnit = nullptr;
    Build({ScriptArea(1), ScriptArea(2), ScriptArea(3), PresenceArea(5), PresenceArea(6), PresenceArea(7)});
    PlayerAway();
  }
  void Start(uint32_t flags, bool platform = true) {
    if (platform) SetObjects({{9}, {10}});
    else SetObjects({{10}});
    St3Test::Start(kRoom, flags, {}, R30aInit);
  }
  // A ride started at its area, run until its event lock is given back (at most n frames); the frames.
  int Ride(int area, int n = 400) {
    AreaTrigger(area);
    RoomFrames(R30aFrame, 1);
    int frames = 1;
    for (; frames < n && SceEventLockDepth() > 0; ++frames) RoomFrames(R30aFrame, 1);
    return frames;
  }
};

// Up with a partner within 3000 of where the ride puts the player: both ride, the platform ends 11656 higher, area 5 on and 6 off,
// the texture scrolls while it runs; the partner gets commands 6 then 1 and its background collision
// back. Back again, the platform stands at its rest height and areas 5 and 6 swap again.
TEST_F(R30a, ARideCarriesPlayerAndNearPartnerBothWays) {
  Start(0);
  EnemyBase* partner = Partner(Vec4{kStandX + 2000.0f, -3971.0f, kStandZ, 1.0f});
  PlayerTo(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  const float rest = SetObjGet(9)->position.y;
  EXPECT_EQ(AreaIsEnabled(5), 0);
  EXPECT_NE(AreaIsEnabled(6), 0);
  AreaTrigger(1);
  RoomFrames(R30aFrame, 20);
  EXPECT_NE(g_SceRideWord & SCE_RIDE_RUNNING, 0u);
  EXPECT_NE(SetObjGet(10)->dataList->uvScroll[2], 0.0f);
  EXPECT_EQ(partner->body.flags & HIT_BODY_BACKGROUND, 0) << "off during the ride";
  EXPECT_GT(player_->position.y, -3971.0f) << "carried up";
  RoomFrames(R30aFrame, 300);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_FLOAT_EQ(SetObjGet(9)->position.y, rest + kRise);
  EXPECT_NEAR(player_->position.y, -3971.0f + kRise, 1.0f);
  EXPECT_NEAR(partner->position.y, -3971.0f + kRise, 1.0f);
  EXPECT_EQ(g_SceRideWord & SCE_RIDE_RUNNING, 0u);
  EXPECT_EQ(SetObjGet(10)->dataList->uvScroll[2], 0.0f);
  EXPECT_NE(partner->body.flags & HIT_BODY_BACKGROUND, 0);
  EXPECT_NE(AreaIsEnabled(5), 0);
  EXPECT_EQ(AreaIsEnabled(6), 0);
  EXPECT_EQ(Lines("PartnerCommand"), (std::vector<std::string>{"PartnerCommand 6", "PartnerCommand 1"}));
  EXPECT_EQ(Lines("CamSetById"), std::vector<std::string>{"CamSetById 4"});
  EXPECT_LT(Position("SndSeRequest 6 0"), Position("SndSeRequest 6 1"));

  Trace().clear();
  Ride(2);
  EXPECT_FLOAT_EQ(SetObjGet(9)->position.y, rest);
  EXPECT_NEAR(player_->position.y, 7741.0f - kRise, 1.0f);
  EXPECT_EQ(Lines("CamSetById"), (std::vector<std::string>{"CamSetById 6", "CamSetById 7"}));
  EXPECT_EQ(AreaIsEnabled(5), 0);
  EXPECT_NE(AreaIsEnabled(6), 0);
}

// A partner farther than 3000 from the player's ride place stays: not moved, no command 6, but command 1 and its background collision
// at the end.
TEST_F(R30a, AFarPartnerStaysBehind) {
  Start(0);
  EnemyBase* partner = Partner(Vec4{kStandX + 3100.0f, -3971.0f, kStandZ, 1.0f});
  partner->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  PlayerTo(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
  Ride(1);
  EXPECT_FLOAT_EQ(partner->position.x, kStandX + 3100.0f);
  EXPECT_FLOAT_EQ(partner->position.y, -3971.0f);
  EXPECT_EQ(Lines("PartnerCommand"), std::vector<std::string>{"PartnerCommand 1"});
  EXPECT_NE(partner->body.flags & HIT_BODY_BACKGROUND, 0);
}

// The ride waits for the cameras' flag even when the move is over: game flag 0 cleared again after the
// cameras set it holds the ride until it is set once more.
TEST_F(R30a, TheRideEndsOnlyWhenMoveAndCamerasAreDone) {
  Start(0);
  AreaTrigger(1);
  RoomFrames(R30aFrame, 20);
  ASSERT_NE(FlagArrayTest(0), 0u) << "the camera is done early here";
  FlagArrayClear(0);
  RoomFrames(R30aFrame, 300);
  EXPECT_GT(SceEventLockDepth(), 0) << "the move is over, the cameras not";
  EXPECT_FALSE(Traced("SndSeRequest 6 1"));
  FlagArraySet(0);
  RoomFrames(R30aFrame, 2);
  EXPECT_EQ(SceEventLockDepth(), 0);
  EXPECT_TRUE(Traced("SndSeRequest 6 1"));
}

// Area 3's scene plays once (flag 1) and puts the player at its end; entered again it is not armed.
TEST_F(R30a, Area3PlaysItsSceneOnce) {
  Start(0);
  AreaTrigger(3);
  RoomFrames(R30aFrame, 3);
  EXPECT_EQ(Count("EvtPlay event/evd/r30as10.evd"), 1);
  EXPECT_NE(RoomGetState(kRoom)->flags & kScene10, 0u);
  EXPECT_TRUE(SysFlagTest(ROOM_SYS_FLAG_SCENE));
  Reset();
  Start(kScene10);
  AreaTrigger(3);
  RoomFrames(R30aFrame, 3);
  EXPECT_FALSE(Traced("EvtPlay event/evd/r30as10.evd"));
}

// Progress flag 52: the exit scene plays once and the player goes to room 0x316; the flag is consumed,
// no lift is set up and areas 1 to 3 do nothing. With flag 0 already set only the flag goes.
TEST_F(R30a, TheExitEntryPlaysOnceAndSetsNoLift) {
  for (uint32_t flags : {0u, kExitScene}) {
    SCOPED_TRACE(flags);
    Reset();
    GameProgressFlagSet(52);
    Start(flags);
    const float rest = SetObjGet(9)->position.y;
    RoomFrames(R30aFrame, 3);
    EXPECT_FALSE(GameProgressFlagTest(52));
    const bool plays = flags == 0;
    EXPECT_EQ(Traced("EvtPlay event/evd/r30as00.evd"), plays);
    EXPECT_EQ(Traced("SceJumpRoom"), plays);
    if (plays) {
      EXPECT_EQ(g_SystemWork->nextRoom, 0x316);
      EXPECT_FLOAT_EQ(g_SystemWork->nextPos[0], 12717.0f);
      EXPECT_FLOAT_EQ(g_SystemWork->nextPos[1], 2000.0f);
      EXPECT_FLOAT_EQ(g_SystemWork->nextPos[2], 7351.0f);
      EXPECT_FLOAT_EQ(g_SystemWork->nextAngle, 1.466f);
    }
    EXPECT_NE(RoomGetState(kRoom)->flags & kExitScene, 0u);
    for (int area : {1, 2, 3}) AreaTrigger(area);
    RoomFrames(R30aFrame, 20);
    EXPECT_FLOAT_EQ(SetObjGet(9)->position.y, rest);
    EXPECT_FALSE(Traced("EvtPlay event/evd/r30as10.evd"));
    EXPECT_EQ(SceEventLockDepth(), 0);
  }
}

// Without set object 9 no mover starts (one fault line) and area 7 stays as the data have it; a ride
// still ends on its cameras.
TEST_F(R30a, WithoutThePlatformNothingMoves) {
  AreaEnable(7, 0);
  Start(0, false);
  EXPECT_EQ(Calls("RoomFault"), 1);
  EXPECT_EQ(AreaIsEnabled(7), 0);
  EXPECT_LT(Ride(1), 50);
  EXPECT_EQ(SceEventLockDepth(), 0);
}

}  // namespace

}  // namespace room_st3_r30a_test
