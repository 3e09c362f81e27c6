// Room 0x326: the three mechanisms stepped over 30 frames end where the return visit puts them at once;
// the device's lighting by status flag 37; the device waits for the last mechanism, then starts its
// motion 90 frames later; after the target's hit a return visit only lights it; the partner's message
// area only with a partner; absent device blocks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "prog/object/pool/obj_pool.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/st3_fixture.h"
#include "room/st3/st3j_files.h"

namespace room_st3_r326_test {

namespace {

using room_test::Flag;
using room_test::St3Test;

constexpr uint16_t kRoom = 0x326;
constexpr uint32_t kMechsDone = Flag(0) | Flag(1) | Flag(2), kTargetHit = Flag(3);
constexpr uint32_t kStatusLightsOut = 37;

class R326 : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
  }
  void TearDown() override {
    StatFlagClear(kStatusLightsOut);
    g_PartnerUnit = nullptr;
    St3Test::TearDown();
  }
  void Start(uint32_t flags, const std::vector<int>& absent = {}) {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    while (ModelObject* made = Device()) ObjRelease(&g_SetObjPool, made);  // the last case's device
    SceOneShotTableClear();
    scene_test::AreaDef item128 = ItemArea(128);
    item128.kind = AREA_KIND_ITEM;
    Build({ScriptArea(0, false), ScriptArea(3, false), ScriptArea(4, false), ScriptArea(5, false),
           PresenceArea(6)},
          {item128, ItemArea(129)});
    PlayerAway();
    SetObjectsAt({47, 48, 49, 50});
    AreaFind(128)->pickup.Set(SetObjGet(47));  // set object 47 stands for the item's pickup
    St3Test::Start(kRoom, flags, room_test::R326File(absent), R326Init);
  }
  // The device the room made (the set object beside 47 to 50), or null.
  static ModelObject* Device() {
    for (BaseObject* u = g_SetObjPool.LiveHead(); u; u = u->next) {
      auto* o = static_cast<ModelObject*>(u);
      if (o->id == 2 && o != SetObjGet(47) && o != SetObjGet(48) && o != SetObjGet(49) && o != SetObjGet(50)) return o;
    }
    return nullptr;
  }
  // A mechanism's pose: object 48's z, object 49's first part's yaw, object 50's first part's pitch.
  static float Pose(int kind) {
    switch (kind) {
      case 0: return SetObjGet(48)->position.z;
      case 1: return SetObjGet(49)->parts->rotation.y;
      default: return SetObjGet(50)->parts->rotation.x;
    }
  }
};

// Each mechanism worked on its area: its sound, its flag, and after 30 frames its whole motion (item area
// 128's pickup along with mechanism 0); entered again with its flag, the pose is there at once (the same
// within rounding) and its area off.
TEST_F(R326, EachMechanismStepsToThePoseAReturnVisitSetsAtOnce) {
  struct Case {
    int area, sound;
    float motion;
  };
  const Case cases[] = {{3, 27, 300.0f}, {4, 24, 160.0f * 0.0174533f}, {5, 19, 90.0f * 0.0174533f}};
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    const Case& c = cases[kind];
    Start(0);
    const float rest = Pose(kind), pickupRest = SetObjGet(47)->position.z;
    AreaTrigger(c.area);
    RoomFrames(R326Frame, 15);
    EXPECT_GT(std::abs(Pose(kind) - rest), 0.0f);
    EXPECT_LT(std::abs(Pose(kind) - rest), std::abs(c.motion)) << "still on its way";
    RoomFrames(R326Frame, 60);
    const float stepped = Pose(kind);
    EXPECT_NEAR(stepped - rest, c.motion, 1e-3f);
    const float pickupStepped = SetObjGet(47)->position.z;
    EXPECT_NEAR(pickupStepped - pickupRest, kind == 0 ? 300.0f : 0.0f, 1e-3f) << "the pickup moves with mechanism 0";
    EXPECT_EQ(scene_test::Recorded().sounds, (std::vector<std::pair<int, int>>{{6, c.sound}}));
    EXPECT_NE(RoomGetState(kRoom)->flags & Flag(kind), 0u);

    Start(Flag(kind));
    EXPECT_NEAR(Pose(kind), stepped, 1e-3f);
    EXPECT_NEAR(SetObjGet(47)->position.z, pickupStepped, 1e-3f);
    EXPECT_EQ(AreaIsEnabled(c.area), 0);
    EXPECT_TRUE(scene_test::Recorded().sounds.empty());
  }
}

// The lighting every frame: with status flag 37 volume flags 0x80 and the device hidden, without it 0x10
// and shown; area 6 off until the device has been used.
TEST_F(R326, TheDeviceLightingFollowsStatusFlag37) {
  Start(0);
  ModelObject* device = Device();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(AreaIsEnabled(6), 0);
  StatFlagSet(kStatusLightsOut);
  RoomFrames(R326Frame, 2);
  EXPECT_EQ(device->volume.flags, 0x80);
  EXPECT_EQ(device->flags & UNIT_DATA_BOUND, 0u);
  StatFlagClear(kStatusLightsOut);
  RoomFrames(R326Frame, 2);
  EXPECT_EQ(device->volume.flags, 0x10);
  EXPECT_NE(device->flags & UNIT_DATA_BOUND, 0u);
}

// The device stands still until the last mechanism, then 90 frames more (of its own: it holds while the
// mechanism's event runs); then its sound 0 and looping motion, and the target (here without the core data's model: one fault line, and nothing waits on it).
TEST_F(R326, TheDeviceStartsNinetyFramesAfterTheLastMechanism) {
  Start(Flag(0) | Flag(1));
  ModelObject* device = Device();
  ASSERT_NE(device, nullptr);
  RoomFrames(R326Frame, 100);
  EXPECT_EQ(device->motion.data, nullptr) << "mechanism 2 not worked";
  AreaTrigger(5);
  RoomFrames(R326Frame, 1);
  ASSERT_NE(RoomGetState(kRoom)->flags & Flag(2), 0u);
  RoomFrames(R326Frame, 85);
  EXPECT_EQ(device->motion.data, nullptr);
  ASSERT_TRUE(FramesUntil(R326Frame, "RoomFault prop model", 150)) << "90 frames after the mechanism's event";
  EXPECT_NE(device->motion.data, nullptr);
  EXPECT_EQ(device->motion.playFlags & MOT_PLAY_LOOP, MOT_PLAY_LOOP);
  EXPECT_EQ(scene_test::Recorded().sounds.back(), (std::pair<int, int>{6, 0}));
  EXPECT_EQ(AreaIsEnabled(6), 0);
}

// After the hit: the device stands still, area 6 keeps what the data give it, the lighting goes on but
// no longer hides it.
TEST_F(R326, AReturnVisitAfterTheHitOnlyLightsTheDevice) {
  Start(kMechsDone | kTargetHit);
  ModelObject* device = Device();
  ASSERT_NE(device, nullptr);
  StatFlagSet(kStatusLightsOut);
  RoomFrames(R326Frame, 200);
  EXPECT_EQ(device->motion.data, nullptr);
  EXPECT_NE(AreaIsEnabled(6), 0);
  EXPECT_EQ(device->volume.flags, 0x80);
  EXPECT_NE(device->flags & UNIT_DATA_BOUND, 0u);
  EXPECT_FALSE(Traced("EmAnimPropCreate"));
}

// Area 0's message and the partner's event pair only with a partner.
TEST_F(R326, ThePartnersMessageAreaOnlyWithAPartner) {
  for (bool partner : {false, true}) {
    SCOPED_TRACE(partner);
    g_PartnerUnit = nullptr;
    if (partner) Partner(Vec4{0.0f, 0.0f, -60000.0f, 1.0f});
    Start(kMechsDone | kTargetHit);
    RoomFrames(R326Frame, 2);
    AreaTrigger(0);
    RoomFrames(R326Frame, 2);
    EXPECT_EQ(Traced("PartnerSetDropMotion"), partner);
    EXPECT_EQ(Traced("SceMessageEx"), partner);
  }
}

// Without the device's blocks no device (one fault line) and no step waits for it; the mechanisms work.
TEST_F(R326, WithoutTheDeviceBlocksTheMechanismsStillWork) {
  Start(0, {29});
  EXPECT_EQ(Device(), nullptr);
  EXPECT_TRUE(Traced("RoomFault blocks 29 and 30"));
  AreaTrigger(3);
  RoomFrames(R326Frame, 40);
  EXPECT_NE(RoomGetState(kRoom)->flags & Flag(0), 0u);
}

}  // namespace

}  // namespace room_st3_r326_test
